/*
 * Turns typed text into a duration in seconds, and seconds back into short display texts.
 * parseDuration trims and lower-cases the input, then takes one of three routes: the clock form if
 * there is a colon, plain minutes if the text reads as a number, else parseUnits, which walks the
 * text with the scan helpers. Those helpers share one index and move it past what they accepted.
 * On the display side, countdown, stopwatch and label each round in their own way before the text
 * is built. Nothing is kept between calls, and input that cannot be read comes back as an empty
 * optional.
 */
#include "kit/timers/timer_format.h"

#include "kit/calls/meeting_progress.h"
#include "kit/foundation/c_number.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <cmath>

namespace orbly::TimerFormat {
namespace {

// Typed numbers beyond this magnitude are refused before any arithmetic: no duration in
// range is written with them.
constexpr double kMaximumTypedMagnitude = 1e9;

// Tests the ASCII range because QChar::isDigit also accepts digits of other scripts, which
// subtracting u'0' would not turn into their values.
bool isAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// "m:ss" or "h:mm:ss", every field ASCII digits, fields after the first below 60.
std::optional<double> parseClockForm(QStringView text) {
    const QList<QStringView> pieces = text.split(u':');
    if (pieces.size() < 2 || pieces.size() > 3) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QStringView piece = pieces[i];
        // Splitting keeps empty pieces, so "1:" and ":30" arrive here with one and are refused.
        if (piece.isEmpty()) {
            return std::nullopt;
        }
        std::int64_t field = 0;
        for (const QChar c : piece) {
            if (!isAsciiDigit(c)) {
                return std::nullopt;
            }
            // A field above the longest duration makes the whole value too long; stop
            // growing it there so long digit runs never overflow.
            if (field <= static_cast<std::int64_t>(maximumDuration)) {
                field = field * 10 + (c.unicode() - u'0');
            }
        }
        if (i > 0 && field >= 60) {
            return std::nullopt;
        }
        if (field > static_cast<std::int64_t>(maximumDuration)) {
            return std::nullopt;
        }
        // Each step shifts the earlier fields by 60: "1:30:00" goes 1, 90, 5400. The first field
        // may exceed 59, so "90:00" is 5400 as well.
        value = value * 60 + field;
    }
    return static_cast<double>(value);
}

// The scanner's decimal number: sign, digits, optional fraction and exponent.
std::optional<double> scanNumber(QStringView text, qsizetype& index) {
    // Works on a copy, so the caller's index stays put when no number is found.
    qsizetype i = index;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        ++i;
    }
    qsizetype digits = 0;
    while (i < text.size() && isAsciiDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && isAsciiDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point are counted, so "5." and ".5" get past this test while a
    // lone sign or point does not.
    if (digits == 0) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype e = i + 1;
        if (e < text.size() && (text[e] == u'+' || text[e] == u'-')) {
            ++e;
        }
        // The exponent is taken only with a digit behind it; otherwise the "e" stays unread and is
        // left for scanLetters.
        if (e < text.size() && isAsciiDigit(text[e])) {
            while (e < text.size() && isAsciiDigit(text[e])) {
                ++e;
            }
            i = e;
        }
    }
    const auto value = parseCDouble(text.sliced(index, i - index).toLatin1().toStdString());
    if (!value) {
        return std::nullopt;
    }
    index = i;
    return value;
}

void skipSpaces(QStringView text, qsizetype& index) {
    while (index < text.size()) {
        const char16_t unit = text[index].unicode();
        // Newlines are not skipped, so "1h" and "30m" on separate lines are refused: scanNumber
        // meets the line break and finds no digit.
        if (!text::isWhitespace(unit) || text::isNewline(unit)) {
            return;
        }
        ++index;
    }
}

QStringView scanLetters(QStringView text, qsizetype& index) {
    const qsizetype start = index;
    while (index < text.size()) {
        qsizetype next = index;
        // Reads whole code points and commits the index only after a letter, so a surrogate pair
        // is not cut in half.
        if (!text::isLetter(text::nextCodePoint(text, next))) {
            break;
        }
        index = next;
    }
    return text.sliced(start, index - start);
}

std::optional<double> unitFactor(QStringView word) {
    static const struct {
        const char16_t* word;
        double factor;
    } kUnits[] = {
        {u"h", 3600}, {u"hr", 3600},     {u"hrs", 3600},    {u"hour", 3600},  {u"hours", 3600},
        {u"m", 60},   {u"min", 60},      {u"mins", 60},     {u"minute", 60},  {u"minutes", 60},
        {u"s", 1},    {u"sec", 1},       {u"secs", 1},      {u"second", 1},   {u"seconds", 1},
    };
    for (const auto& unit : kUnits) {
        // The match is exact and the table is lower case, which is why the text has to be
        // lower-cased beforehand.
        if (word == QStringView(unit.word)) {
            return unit.factor;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> parseDuration(QStringView text) {
    const QString normalised = text::lowercased(text::trimmed(text));
    if (normalised.isEmpty()) {
        return std::nullopt;
    }
    std::optional<double> value;
    if (normalised.contains(u':')) {
        value = parseClockForm(normalised);
    } else if (const auto minutes = parseCDouble(normalised.toStdString())) {
        // A number that fails this test leaves value empty and is refused below; it is not tried
        // again as unit text.
        if (std::isfinite(*minutes) && std::fabs(*minutes) <= kMaximumTypedMagnitude) {
            value = *minutes * 60.0;
        }
    } else {
        value = parseUnits(normalised);
    }
    // The negated range test makes NaN fail too. It runs before the rounding, so 0.6 seconds is
    // refused instead of becoming 1.
    if (!value || !(*value >= minimumDuration && *value <= maximumDuration)) {
        return std::nullopt;
    }
    return std::round(*value);
}

std::optional<double> parseUnits(QStringView text) {
    qsizetype index = 0;
    skipSpaces(text, index);
    if (index == text.size()) {
        return std::nullopt;
    }
    double total = 0;
    double previousFactor = 0;  // none yet
    // A pass either reads at least one digit or returns, so the loop ends.
    while (index < text.size()) {
        const auto number = scanNumber(text, index);
        if (!number || !(std::fabs(*number) <= kMaximumTypedMagnitude)) {
            return std::nullopt;
        }
        skipSpaces(text, index);
        const QStringView word = scanLetters(text, index);
        double factor = 0;
        if (word.isEmpty()) {
            // A bare number after hours means minutes, after minutes seconds.
            if (previousFactor <= 1) {
                return std::nullopt;
            }
            // "1h 30" gets 3600 / 60 = 60 here, so the total is 3600 + 1800 = 5400. A further bare
            // number would count as seconds, and one after that is refused because the factor has
            // reached 1.
            factor = previousFactor / 60;
        } else if (const auto unit = unitFactor(word)) {
            factor = *unit;
        } else {
            return std::nullopt;
        }
        // Units may repeat and come in any order, and signs count: "1h -15m" gives 3600 - 900 =
        // 2700.
        total += *number * factor;
        previousFactor = factor;
        skipSpaces(text, index);
    }
    return total;
}

QString twoDigits(std::int64_t value) {
    if (value < 0) {
        value = 0;
    }
    QString digits = QString::number(value);
    if (value <= 9) {
        digits.prepend(u'0');
    }
    return digits;
}

QString clock(std::int64_t seconds) {
    if (seconds < 0) {
        seconds = 0;
    }
    if (seconds < 3600) {
        return QString::number(seconds / 60) + u':' + twoDigits(seconds % 60);
    }
    // 3725 becomes "1:02:05": 3725 / 3600 is 1, the remaining 125 / 60 is 2, and 3725 % 60 is 5.
    return QString::number(seconds / 3600) + u':' + twoDigits((seconds % 3600) / 60) + u':' +
           twoDigits(seconds % 60);
}

QString countdown(double secondsLeft) {
    // Written as a negated test so that NaN also shows as zero.
    if (!(secondsLeft > 0)) {
        return clock(0);
    }
    // With 0.2 seconds left this still shows "0:01"; "0:00" appears only once no time is left.
    return clock(saturatingInt64(std::ceil(secondsLeft)));
}

QString stopwatch(double elapsedSeconds) {
    if (!(elapsedSeconds > 0)) {
        elapsedSeconds = 0;
    }
    // Rounding down keeps a tenth from showing before it has passed: 65.47 gives 654 tenths, shown
    // as "1:05" and ".4".
    const std::int64_t tenths = saturatingInt64(std::floor(elapsedSeconds * 10));
    return clock(tenths / 10) + u'.' + QString::number(tenths % 10);
}

QString label(double seconds) {
    // Rounding comes before the choice of form, so 59.6 counts as 60 and is shown as a whole
    // minute, not in seconds.
    const std::int64_t whole = saturatingInt64(std::round(seconds));
    if (whole < 60) {
        const QList<FormatArg> args{FormatArg(whole)};
        return L10n::format(QStringLiteral("%lld s"), args);
    }
    if (whole % 60 != 0) {
        return clock(whole);
    }
    return MeetingProgress::durationText(static_cast<double>(whole));
}

}  // namespace orbly::TimerFormat
