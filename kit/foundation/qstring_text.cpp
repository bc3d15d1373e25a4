#include "kit/foundation/qstring_text.h"

#include "kit/foundation/text.h"

#include <QStringDecoder>

#include <string>
#include <string_view>

namespace orbly::text {

QString fromUtf8(std::string_view bytes) {
    // Stateless: a sequence cut off at the end becomes U+FFFD instead of waiting for more.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    return decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

char32_t nextCodePoint(QStringView text, qsizetype& index) {
    const char16_t unit = text[index++].unicode();
    if (QChar::isHighSurrogate(unit) && index < text.size() &&
        QChar::isLowSurrogate(text[index].unicode())) {
        return QChar::surrogateToUcs4(unit, text[index++].unicode());
    }
    if (QChar::isSurrogate(unit)) {
        return kReplacementCharacter;
    }
    return unit;
}

namespace {


// Calls `onStart(index)` at the UTF-16 index where each character starts; stops early when it
// returns false.
template <typename OnStart>
void forEachClusterStart(QStringView text, OnStart onStart) {
    GraphemeBreaker breaker;
    qsizetype index = 0;
    while (index < text.size()) {
        const qsizetype start = index;
        if (breaker.startsCluster(nextCodePoint(text, index)) && !onStart(start)) {
            return;
        }
    }
}

qsizetype clusterIndex(QStringView text, qsizetype character) {
    qsizetype found = text.size();
    qsizetype seen = 0;
    forEachClusterStart(text, [&](qsizetype start) {
        if (seen++ == character) {
            found = start;
            return false;
        }
        return true;
    });
    return found;
}

template <typename Transform>
QString viaUtf8(QStringView text, Transform transform) {
    // Not QStringView::toUtf8: it turns a lone surrogate into '?', the core expects U+FFFD.
    std::string utf8;
    utf8.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype index = 0; index < text.size();) {
        appendUtf8(utf8, nextCodePoint(text, index));
    }
    const std::string out = transform(std::string_view(utf8));
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace

qsizetype graphemeCount(QStringView text) {
    qsizetype count = 0;
    forEachClusterStart(text, [&count](qsizetype) {
        ++count;
        return true;
    });
    return count;
}

QStringList graphemes(QStringView text) {
    QStringList clusters;
    qsizetype begin = 0;
    forEachClusterStart(text, [&](qsizetype start) {
        if (start > 0) {
            clusters.append(text.sliced(begin, start - begin).toString());
            begin = start;
        }
        return true;
    });
    if (!text.isEmpty()) {
        clusters.append(text.sliced(begin).toString());
    }
    return clusters;
}

QString graphemePrefix(QStringView text, qsizetype maxCharacters) {
    if (maxCharacters <= 0) {
        return {};
    }
    return text.first(clusterIndex(text, maxCharacters)).toString();
}

QString graphemeSuffix(QStringView text, qsizetype maxCharacters) {
    if (maxCharacters <= 0) {
        return {};
    }
    const qsizetype total = graphemeCount(text);
    if (total <= maxCharacters) {
        return text.toString();
    }
    return text.sliced(clusterIndex(text, total - maxCharacters)).toString();
}

QString lowercased(QStringView text) {
    return viaUtf8(text, [](std::string_view s) { return lowercased(s); });
}

QString uppercased(QStringView text) {
    return viaUtf8(text, [](std::string_view s) { return uppercased(s); });
}

QString caseFolded(QStringView text) {
    return viaUtf8(text, [](std::string_view s) { return caseFolded(s); });
}

QString foldedForSearch(QStringView text) {
    return viaUtf8(text, [](std::string_view s) { return foldedForSearch(s); });
}

QString nfc(QStringView text) {
    return viaUtf8(text, [](std::string_view s) { return nfc(s); });
}

QString nfd(QStringView text) {
    return viaUtf8(text, [](std::string_view s) { return nfd(s); });
}

QString nfkc(QStringView text) {
    return viaUtf8(text, [](std::string_view s) { return nfkc(s); });
}

QString nfkd(QStringView text) {
    return viaUtf8(text, [](std::string_view s) { return nfkd(s); });
}

QString trimmed(QStringView text) {
    // Every White_Space code point is in the BMP, so one UTF-16 unit each.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhitespace(text[begin].unicode())) {
        ++begin;
    }
    while (end > begin && isWhitespace(text[end - 1].unicode())) {
        --end;
    }
    return text.sliced(begin, end - begin).toString();
}

}  // namespace orbly::text
