/*
 * Measures, encodes, splits, trims and searches copied text without changing the input. Most
 * functions walk a UTF-16 view unit by unit and treat a surrogate pair as one code point where
 * that matters. For a search, foldedForSearch turns text into UTF-8 bytes and containsBytes looks
 * for one byte string in another; it compares exactly, so both sides must have been folded the
 * same way. The functions share no state.
 */
#include "kit/clipboard/clipboard_text_util.h"

#include "kit/foundation/text.h"

#include <cstring>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orbly::clipboard_text {

// Counts without encoding: "aé€😀" is five UTF-16 units and gives 1 + 2 + 3 + 4 = 10 bytes. A lone
// surrogate counts as three.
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
            // The low half is already counted in the four bytes; visiting it again would add three
            // more.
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
            // Low halves of proper pairs are skipped above, so a surrogate seen here has no
            // partner, and the loop stops at the first one.
            lone = QChar::isSurrogate(unit);
        }
    }
    if (!lone) {
        return text.toUtf8();
    }
    QByteArray out;
    out.reserve(text.size());
    std::string buffer;
    // Text with a lone surrogate is encoded code point by code point instead of by Qt's converter.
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

// The views point into `text`, which must outlive them. There is one more line than there are
// breaks: "a\nb\n" gives "a", "b" and "", and an empty text gives one empty line.
QList<QStringView> lines(QStringView text) {
    QList<QStringView> result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (!text::isNewline(unit)) {
            continue;
        }
        result.append(text.sliced(start, i - start));
        // CR LF is one break; otherwise "a\r\nb" would gain an empty line in the middle.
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
    // Separator_Space also covers the no-break space, but not line breaks, so trimming never
    // crosses a line end.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}
}  // namespace

QStringView trimmedHorizontally(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin])) {
        ++begin;
    }
    // Stopping at `begin` makes a text of blanks only come out as an empty view.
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

std::string foldedForSearch(QStringView text) {
    std::string out;
    // Folding keeps most text at its UTF-8 length.
    out.reserve(static_cast<std::size_t>(utf8Length(text)));
    std::unordered_map<char32_t, std::string> folds;
    std::string single;
    for (qsizetype i = 0; i < text.size();) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            // ASCII skips the table: 'A' is 65, and 65 + 32 = 97 is 'a'.
            out.push_back(static_cast<char>(unit >= u'A' && unit <= u'Z' ? unit + 32 : unit));
            ++i;
            continue;
        }
        // nextCodePoint has to move `i` on, as the loop header does not.
        const char32_t cp = text::nextCodePoint(text, i);
        auto it = folds.find(cp);
        // Each distinct code point is folded once per call and then reused, which pays off in long
        // non-ASCII text. Folding them singly means that neighbours do not affect the result.
        if (it == folds.end()) {
            single.clear();
            text::appendUtf8(single, cp);
            it = folds.emplace(cp, text::foldedForSearch(single)).first;
        }
        out.append(it->second);
    }
    return out;
}

bool containsBytes(std::string_view haystack, std::string_view needle) {
    const std::size_t n = needle.size();
    if (n == 0) {
        return true;
    }
    if (n > haystack.size()) {
        return false;
    }
    if (n == 1) {
        return std::memchr(haystack.data(), needle[0], haystack.size()) != nullptr;
    }
    const char* const data = haystack.data();
    // Candidates start in [0, last].
    const std::size_t last = haystack.size() - n;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen starts at a time: only where both the first and the last byte of the needle
    // fit is the rest compared (a needle's two ends rarely fit together by chance).
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i lastByte = _mm_set1_epi8(needle.back());
    // Every one of the sixteen starts must be at most `last`, which also keeps the load of the end
    // bytes inside the haystack. With 40 bytes and a needle of 5, `last` is 35: blocks run at 0
    // and 16, the second reading end bytes 20 to 35, and starts 32 to 35 are left for the plain
    // loop.
    for (; i + 16 <= last + 1; i += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + n - 1));
        // Bit k is set when the start at i + k fits both ends of the needle.
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, lastByte))));
        while (mask != 0) {
            const unsigned lane = static_cast<unsigned>(__builtin_ctz(mask));
            // Both ends already match, so only the n - 2 bytes between them are compared; for a
            // two-byte needle that is none, and memcmp returns 0.
            if (std::memcmp(data + i + lane + 1, needle.data() + 1, n - 2) == 0) {
                return true;
            }
            // Clears the lowest set bit, for example 0110 to 0100, to move on to the next
            // candidate.
            mask &= mask - 1;
        }
    }
#endif
    // Carries on from where the blocks stopped, or from 0 when there were none.
    for (; i <= last; ++i) {
        if (data[i] == needle.front() && std::memcmp(data + i + 1, needle.data() + 1, n - 1) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace orbly::clipboard_text
