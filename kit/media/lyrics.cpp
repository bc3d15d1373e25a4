/*
 * Reads lyrics from LRC text, plain text and player metadata, and finds the line that belongs to a
 * playback position. The LRC parser splits the text into lines, peels the bracketed tags off the
 * front of each, strips word timings from what remains and hands the lines to SyncedLyrics, whose
 * constructor sorts them. The lookups by time rely on that order, so code that changes the lines
 * directly must keep it. For files beside a track, the metadata reader can supply the path, the
 * sidecar functions build the names to try and decode the bytes, and the text then suits the
 * parser.
 */
#include "kit/media/lyrics.h"

#include "kit/foundation/c_number.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

QStringView trimmedSpacesAndTabs(QStringView text) {
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t')) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t')) {
        text.chop(1);
    }
    return text;
}

QStringList splitLines(QStringView text) {
    QString unified = text.toString();
    // The pair has to go first; otherwise each "\r\n" would become two newlines and add a blank
    // line.
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return unified.split(QLatin1Char('\n'));
}

bool isDigits(QStringView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// ASCII digits as a number; long runs grow as a double instead of overflowing.
double digitsValue(QStringView digits) {
    double value = 0;
    for (const QChar c : digits) {
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Digits with at most one "." or "," and at least one digit.
std::optional<double> secondsField(QStringView text) {
    bool separator = false;
    bool digit = false;
    QByteArray normalised;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            digit = true;
            normalised.append(static_cast<char>(c.unicode()));
        } else if ((c == u'.' || c == u',') && !separator) {
            // A comma is stored as a point, so "2,5" reaches the number parser as "2.5". A second
            // separator of either sort makes the field invalid.
            separator = true;
            normalised.append('.');
        } else {
            return std::nullopt;
        }
    }
    if (!digit) {
        return std::nullopt;
    }
    return parseCDouble(std::string_view(normalised.constData(), static_cast<std::size_t>(normalised.size())));
}

}  // namespace

SyncedLyrics::SyncedLyrics(QList<LyricLine> lines) : lines(std::move(lines)) {
    // `this->` is needed, because the parameter of the same name has already been moved from.
    std::stable_sort(this->lines.begin(), this->lines.end(),
                     [](const LyricLine& a, const LyricLine& b) { return a.time < b.time; });
}

std::optional<qsizetype> SyncedLyrics::lineIndex(double time) const {
    if (!std::isfinite(time) || lines.isEmpty() || time < lines.front().time) {
        return std::nullopt;
    }
    // Finds the first line later than `time`; the one before it is current, and the check above
    // guarantees that it exists. With line times 1, 5, 5, 9, a time of 5 gives 3 − 1 = 2, the
    // later of the equal lines.
    const auto after = std::upper_bound(lines.begin(), lines.end(), time,
                                        [](double t, const LyricLine& line) { return t < line.time; });
    return static_cast<qsizetype>(after - lines.begin()) - 1;
}

std::optional<double> SyncedLyrics::nextTime(double time) const {
    // The lines are sorted, so the first later one is also the nearest. A NaN compares false with
    // each line and gives none.
    for (const LyricLine& line : lines) {
        if (line.time > time) {
            return line.time;
        }
    }
    return std::nullopt;
}

PlainLyrics::PlainLyrics(QStringView text) {
    for (const QString& raw : splitLines(text)) {
        const QString line = trimmedSpacesAndTabs(raw).toString();
        // A blank line is kept only after a non-blank one, which drops leading blanks and shrinks
        // runs. One may still be left at the end, which the loop below removes.
        if (!line.isEmpty() || (!lines.isEmpty() && !lines.back().isEmpty())) {
            lines.append(line);
        }
    }
    while (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
    }
}

qsizetype PlainLyrics::lineIndex(double fraction) const {
    // Zero is no valid index here, so a caller must check for an empty list before using the
    // result.
    if (lines.isEmpty()) {
        return 0;
    }
    // A non-finite fraction counts as the start. With 4 lines, 0.5 gives index 2, while 1.0 gives
    // 4 and is held to 3 below.
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    const auto index = static_cast<qsizetype>(f * static_cast<double>(lines.size()));
    return std::min(index, lines.size() - 1);
}

namespace LRCParser {

namespace {

// The time of a tag's pieces as the table of forms reads them, infinite for runs of
// digits no double holds.
std::optional<double> timeOfPieces(const QList<QStringView>& pieces) {
    if (pieces.size() < 2 || pieces.size() > 3) {
        return std::nullopt;
    }
    for (const QStringView piece : pieces) {
        if (piece.isEmpty()) {
            return std::nullopt;
        }
    }
    // Minutes and seconds. Only the seconds are limited, so "75:30" is valid and gives 4530.
    if (pieces.size() == 2) {
        if (!isDigits(pieces[0])) {
            return std::nullopt;
        }
        const auto seconds = secondsField(pieces[1]);
        if (!seconds || *seconds >= 60) {
            return std::nullopt;
        }
        return digitsValue(pieces[0]) * 60 + *seconds;
    }
    // Three fields can mean two things, and the digit counts decide. "01:02:50" has the hundredths
    // shape and gives 60 + 2 + 0.5 = 62.5. "1:02:03" has a single digit in front, so it is read as
    // hours below: 3600 + 120 + 3 = 3723. A fraction in the last field, as in "01:02:03.5", also
    // leads to the hours form.
    const bool hundredthsShape = isDigits(pieces[0]) && isDigits(pieces[1]) && isDigits(pieces[2]) &&
                                 pieces[0].size() >= 2 && pieces[1].size() == 2 && pieces[2].size() == 2;
    if (hundredthsShape) {
        const double seconds = digitsValue(pieces[1]) + digitsValue(pieces[2]) / 100;
        if (seconds >= 60) {
            return std::nullopt;
        }
        return digitsValue(pieces[0]) * 60 + seconds;
    }
    if (!isDigits(pieces[0]) || !isDigits(pieces[1])) {
        return std::nullopt;
    }
    const auto seconds = secondsField(pieces[2]);
    if (!seconds || *seconds >= 60) {
        return std::nullopt;
    }
    return digitsValue(pieces[0]) * 3600 + digitsValue(pieces[1]) * 60 + *seconds;
}

}  // namespace

std::optional<double> time(QStringView tag) {
    const auto seconds = timeOfPieces(tag.split(u':'));
    // A minutes field of hundreds of digits is no time: line times stay finite.
    if (!seconds || !std::isfinite(*seconds)) {
        return std::nullopt;
    }
    return seconds;
}

std::optional<double> offset(QStringView tag) {
    // Lower-casing makes the tag name match in any case and also turns an exponent's "E" into the
    // "e" that the check below accepts.
    const QString lowered = text::lowercased(tag);
    if (!lowered.startsWith(QLatin1String("offset:"))) {
        return std::nullopt;
    }
    const QStringView rest = trimmedSpacesAndTabs(QStringView(lowered).sliced(7));
    // A plain decimal: sign, digits, a point and an exponent; no hex, no inf or nan.
    for (const QChar c : rest) {
        if (!(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.' && c != u'e') {
            return std::nullopt;
        }
    }
    // The loop above has let through ASCII only, so the conversion to Latin-1 loses nothing.
    const QByteArray bytes = rest.toLatin1();
    const auto milliseconds = parseCDouble(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!milliseconds || !std::isfinite(*milliseconds)) {
        return std::nullopt;
    }
    return *milliseconds / 1000;
}

QString stripWordTimings(QStringView text) {
    QString result;
    qsizetype index = 0;
    while (index < text.size()) {
        const qsizetype open = text.indexOf(u'<', index);
        if (open < 0) {
            result += text.sliced(index);
            break;
        }
        result += text.sliced(index, open - index);
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close < 0) {
            result += text.sliced(open);
            break;
        }
        // Only brackets whose inside is a valid time vanish; others are copied whole, so "a <b>
        // <00:01.00>c" gives "a <b> c". A "<" that is never closed keeps the rest of the text as
        // it is.
        if (!time(text.sliced(open + 1, close - open - 1))) {
            result += text.sliced(open, close - open + 1);
        }
        index = close + 1;
    }
    return result;
}

std::optional<SyncedLyrics> parse(QStringView text) {
    // A leading byte-order mark would hide the first "[" from the tag loop.
    if (text.startsWith(QChar(0xFEFF))) {
        text = text.sliced(1);
    }
    double fileOffset = 0;
    QList<LyricLine> lines;
    for (const QString& raw : splitLines(text)) {
        QStringView rest = trimmedSpacesAndTabs(raw);
        QList<double> times;
        // A line may carry several time tags and is then repeated for each:
        // "[00:10.00][00:50.00]Hi" gives "Hi" at 10 and at 50. Tags that are neither a time nor an
        // offset are dropped. Other text between tags, even a space, ends the loop, and a later
        // tag stays in the lyric text.
        while (rest.startsWith(u'[')) {
            const qsizetype close = rest.indexOf(u']', 1);
            if (close < 0) {
                break;
            }
            const QStringView tag = rest.sliced(1, close - 1);
            rest = rest.sliced(close + 1);
            if (const auto at = time(tag)) {
                times.append(*at);
            } else if (const auto shift = offset(tag)) {
                // Applied only after the loop, so the offset also moves lines above its tag; if
                // there are several, the last one wins.
                fileOffset = *shift;
            }
        }
        if (times.isEmpty()) {
            continue;
        }
        const QString lineText = trimmedSpacesAndTabs(stripWordTimings(rest)).toString();
        for (const double at : times) {
            lines.append({at, lineText});
        }
    }
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    if (fileOffset != 0) {
        for (LyricLine& line : lines) {
            // An offset of 500 ms moves a line from 10 to 9.5, and one at 0.2 to 0 instead of
            // below it.
            line.time = std::max(line.time - fileOffset, 0.0);
        }
        // A time near the largest double that a negative offset pushes past it.
        lines.removeIf([](const LyricLine& line) { return !std::isfinite(line.time); });
        if (lines.isEmpty()) {
            return std::nullopt;
        }
    }
    return SyncedLyrics(std::move(lines));
}

}  // namespace LRCParser

namespace LyricsSidecar {

QStringList candidates(const QString& audioPath) {
    QString path = audioPath;
    // Trailing slashes would leave an empty file name; the size check keeps a lone "/" intact.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    if (path.isEmpty()) {
        return {};
    }
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot must lie within the file name and be neither its first nor its last character, so
    // "/a.b/song", "/a/.hidden" and "/a/song." have no extension. "/a/song.mp3" gives
    // "/a/song.lrc", "/a/song.LRC" and "/a/song.mp3.lrc", in that order.
    const bool hasExtension = dot > nameStart && dot + 1 < path.size();
    const QString base = hasExtension ? path.first(dot) : path;
    QStringList result{base + QLatin1String(".lrc"), base + QLatin1String(".LRC")};
    if (hasExtension) {
        result.append(path + QLatin1String(".lrc"));
    }
    return result;
}

std::optional<QString> decode(const QByteArray& bytes) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        const bool littleEndian = byte(0) == 0xFF;
        // An odd length would leave half a code unit, and the loop below would read past the end.
        if (bytes.size() % 2 != 0) {
            return std::nullopt;
        }
        QString result;
        result.reserve((bytes.size() - 2) / 2);
        for (qsizetype i = 2; i < bytes.size(); i += 2) {
            // Put together from single bytes, so the machine's own byte order does not matter: FF
            // FE 41 00 gives 0x0041, "A".
            const char16_t unit = littleEndian ? static_cast<char16_t>(byte(i) | (byte(i + 1) << 8))
                                               : static_cast<char16_t>((byte(i) << 8) | byte(i + 1));
            result.append(QChar(unit));
        }
        // Every surrogate must be half of a pair.
        for (qsizetype i = 0; i < result.size(); ++i) {
            if (result[i].isHighSurrogate() && i + 1 < result.size() && result[i + 1].isLowSurrogate()) {
                // Steps over the low half, which the next round would otherwise take for an
                // unpaired surrogate.
                ++i;
            } else if (result[i].isSurrogate()) {
                return std::nullopt;
            }
        }
        return result;
    }
    // UTF-8 has to be tried first, because Latin-1 accepts any bytes and would never let it have a
    // turn.
    if (text::isValidUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        return QString::fromUtf8(bytes);
    }
    return QString::fromLatin1(bytes);
}

}  // namespace LyricsSidecar

namespace MprisLyrics {

std::optional<Result> read(const QVariantMap& metadata) {
    const auto textOf = [&](const char* key) -> QString {
        const QVariant value = metadata.value(QLatin1String(key));
        // The type is checked because toString() would also turn a number into text; a missing key
        // gives an empty string too.
        return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
    };
    Result result;
    result.title = textOf("xesam:title");
    const QUrl url(textOf("xesam:url"));
    if (url.isValid() && url.isLocalFile()) {
        const QString path = text::trimmed(url.toLocalFile());
        if (!path.isEmpty()) {
            result.path = path;
        }
    }
    const QString lyrics = textOf("xesam:asText");
    if (!text::trimmed(lyrics).isEmpty()) {
        result.lyrics = lyrics;
    }
    // A title alone is not enough, since it leads to no lyrics.
    if (!result.path && !result.lyrics) {
        return std::nullopt;
    }
    return result;
}

}  // namespace MprisLyrics

}  // namespace orbly
