#include "kit/clipboard/clipboard_text_util.h"

#include "kit/foundation/text.h"

namespace orbly::clipboard_text {

qsizetype utf8Length(QStringView text) {
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            length += 1;
        } else if (unit < 0x800) {
            length += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            length += 4;
            ++i;
        } else {
            length += 3;
        }
    }
    return length;
}

QByteArray utf8(QStringView text) {
    bool lone = false;
    for (qsizetype i = 0; i < text.size() && !lone; ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
        } else {
            lone = QChar::isSurrogate(unit);
        }
    }
    if (!lone) {
        return text.toUtf8();
    }
    QByteArray out;
    out.reserve(text.size());
    std::string buffer;
    forEachCodePoint(text, [&](char32_t cp) {
        if (cp < 0x80) {
            out.append(static_cast<char>(cp));
        } else {
            buffer.clear();
            text::appendUtf8(buffer, cp);
            out.append(buffer.data(), static_cast<qsizetype>(buffer.size()));
        }
    });
    return out;
}

bool containsWhitespace(QStringView text) {
    // Every white-space character lies in the Basic Multilingual Plane.
    for (const QChar c : text) {
        if (!c.isSurrogate() && text::isWhitespace(c.unicode())) {
            return true;
        }
    }
    return false;
}

bool containsNewline(QStringView text) {
    for (const QChar c : text) {
        if (text::isNewline(c.unicode())) {
            return true;
        }
    }
    return false;
}

QList<QStringView> lines(QStringView text) {
    QList<QStringView> result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (!text::isNewline(unit)) {
            continue;
        }
        result.append(text.sliced(start, i - start));
        if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
        }
        start = i + 1;
    }
    result.append(text.sliced(start));
    return result;
}

namespace {
bool isHorizontalSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}
}  // namespace

QStringView trimmedHorizontally(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && isHorizontalSpace(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

bool isAscii(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace orbly::clipboard_text
