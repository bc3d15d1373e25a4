/*
 * Formats printf-style text from typed arguments without the C library's printf. parse cuts a
 * format into literal texts and conversions, or gives nothing when it is malformed. formatPrintf
 * walks these pieces and picks a formatter by the kind of the conversion and the type the argument
 * really holds, so a mismatch is converted or shown as text. The formatters build the body and
 * leave the width to pad. formatSignature runs the same parse but reports only which kind of
 * argument each position needs.
 */
#include "kit/foundation/printf_format.h"

#include "kit/foundation/c_number.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <map>
#include <vector>

namespace orbly {
namespace {

// One parsed conversion. Position 0 exists only inside parse, which replaces it before the piece
// is stored, so later code can index with position - 1.
struct Spec {
    int position = 0;  // 1-based argument number
    bool leftAlign = false;
    bool plus = false;
    bool space = false;
    bool zeroPad = false;
    bool alternate = false;
    int width = 0;
    // -1 means none was written, which differs from 0: "%f" falls back to 6 digits, "%.f" prints
    // none.
    int precision = -1;
    QChar conversion;
};

// Pieces keep the order of the format. A "%%" is folded into the literal around it, so "50%% off"
// is a single literal piece.
struct Piece {
    QString literal;  // used when !isSpec
    bool isSpec = false;
    Spec spec;
};

// Folds a conversion to the kind of argument it takes.
QChar argumentKind(QChar conversion) {
    // Relies on parse having let through only known conversions: what reaches the default is one
    // of the floating-point letters. %c counts as an integer because it takes a code point.
    switch (conversion.unicode()) {
    case '@':
    case 's':
    case 'S':
        return QLatin1Char('@');
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 'c':
    case 'C':
        return QLatin1Char('d');
    default:
        return QLatin1Char('f');
    }
}

// Scans once from left to right, with j running ahead of i through positional number, flags,
// width, precision and length, in that order. A "*" width is not supported: it lands on the
// conversion check and makes the format malformed.
std::optional<std::vector<Piece>> parse(const QString& format) {
    std::vector<Piece> pieces;
    QString literal;
    int nextPosition = 1;
    const int n = format.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            literal.append(c);
            continue;
        }
        // Has to come before the conversion is read, since "%" is not in the list of conversions
        // and would be rejected there.
        if (i + 1 < n && format.at(i + 1) == QLatin1Char('%')) {
            literal.append(QLatin1Char('%'));
            ++i;
            continue;
        }
        Spec spec;
        int j = i + 1;
        // Positional argument: digits followed by '$'.
        int k = j;
        int number = 0;
        // The cap keeps number at 9999 or less, so it cannot overflow. The digits are only a look
        // ahead: in "%05d" no "$" follows, j stays where it was, and the same characters are read
        // again as flag 0 and width 5.
        while (k < n && format.at(k).isDigit() && number < 1000) {
            number = number * 10 + format.at(k).digitValue();
            ++k;
        }
        if (k > j && k < n && format.at(k) == QLatin1Char('$')) {
            if (number < 1) {
                return std::nullopt;
            }
            spec.position = number;
            j = k + 1;
        }
        for (; j < n; ++j) {
            const char f = format.at(j).toLatin1();
            if (f == '-') {
                spec.leftAlign = true;
            } else if (f == '+') {
                spec.plus = true;
            } else if (f == ' ') {
                spec.space = true;
            } else if (f == '0') {
                spec.zeroPad = true;
            } else if (f == '#') {
                spec.alternate = true;
            } else if (f == '\'') {
                // Grouping is not applied; accepted so the text still formats.
            } else {
                break;
            }
        }
        // Stops once the value has reached 1000, so at most four significant digits are taken. In
        // "%12345d" the width becomes 1234, the 5 is then taken for the conversion, and the format
        // is rejected.
        while (j < n && format.at(j).isDigit() && spec.width < 1000) {
            spec.width = spec.width * 10 + format.at(j).digitValue();
            ++j;
        }
        if (j < n && format.at(j) == QLatin1Char('.')) {
            ++j;
            // A dot without digits means precision 0, as in C.
            spec.precision = 0;
            while (j < n && format.at(j).isDigit() && spec.precision < 1000) {
                spec.precision = spec.precision * 10 + format.at(j).digitValue();
                ++j;
            }
        }
        // Lengths are skipped without effect because integers are held as 64 bits: "%hhd" with 300
        // prints 300.
        while (j < n && QStringLiteral("hlqLzjt").contains(format.at(j))) {
            ++j;
        }
        // The format ended inside a conversion, as in "100%" or "%5".
        if (j >= n) {
            return std::nullopt;
        }
        const QChar conversion = format.at(j);
        if (!QStringLiteral("@sSdiuxXocCfFeEgGaA").contains(conversion)) {
            return std::nullopt;
        }
        spec.conversion = conversion;
        if (spec.position == 0) {
            spec.position = nextPosition;
        }
        // A conversion without a number continues after the last one used, even a positional one:
        // in "%2$@ %@" the second takes argument 3.
        nextPosition = spec.position + 1;
        if (!literal.isEmpty()) {
            pieces.push_back(Piece{literal, false, {}});
            literal.clear();
        }
        pieces.push_back(Piece{{}, true, spec});
        // The loop's own increment then steps past the conversion letter.
        i = j;
    }
    if (!literal.isEmpty()) {
        pieces.push_back(Piece{literal, false, {}});
    }
    return pieces;
}

// Fills up to the width, counted in UTF-16 units, and never shortens. Left alignment wins over
// zero padding, and zeros are used only for numbers.
QString pad(QString body, const Spec& spec, bool numeric) {
    const int missing = spec.width - int(body.size());
    if (missing <= 0) {
        return body;
    }
    if (spec.leftAlign) {
        return body + QString(missing, QLatin1Char(' '));
    }
    if (numeric && spec.zeroPad) {
        // Zeros go after a sign or a hex prefix.
        int at = 0;
        if (!body.isEmpty() && (body.at(0) == QLatin1Char('-') || body.at(0) == QLatin1Char('+') ||
                                body.at(0) == QLatin1Char(' '))) {
            at = 1;
        }
        if (body.mid(at, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
            at += 2;
        }
        // "%06d" with -42 has 3 characters missing and at = 1, giving "-00042"; "%#08x" with 31
        // skips the prefix and gives "0x00001f".
        body.insert(at, QString(missing, QLatin1Char('0')));
        return body;
    }
    return QString(missing, QLatin1Char(' ')) + body;
}

// A minus wins over the plus flag, and plus wins over space.
QString signPrefix(bool negative, const Spec& spec) {
    if (negative) {
        return QStringLiteral("-");
    }
    if (spec.plus) {
        return QStringLiteral("+");
    }
    if (spec.space) {
        return QStringLiteral(" ");
    }
    return {};
}

QString formatInteger(std::int64_t value, const Spec& spec) {
    const char conversion = spec.conversion.toLatin1();
    if (conversion == 'c' || conversion == 'C') {
        // A value outside the Unicode range becomes U+FFFD; the check comes first because the cast
        // to 32 bits would fold a large value onto some other character.
        const char32_t scalar = value >= 0 && value <= 0x10FFFF ? char32_t(value) : U'\uFFFD';
        return pad(QString::fromUcs4(&scalar, 1), spec, false);
    }
    char buffer[80];
    QString digits;
    QString prefix;
    if (conversion == 'd' || conversion == 'i') {
        const bool negative = value < 0;
        // Negated as unsigned, where wrapping is defined: the lowest int64_t has no positive
        // counterpart, and -value would overflow.
        const std::uint64_t magnitude =
            negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
        auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
        digits = QString::fromLatin1(buffer, int(end - buffer));
        prefix = signPrefix(negative, spec);
    } else {
        const int base = conversion == 'o' ? 8 : (conversion == 'u' ? 10 : 16);
        // Unsigned conversions show the 64-bit two's complement pattern, so -1 with "%x" gives
        // sixteen f's. The sign flags have no effect here.
        auto end = std::to_chars(buffer, buffer + sizeof buffer, std::uint64_t(value), base).ptr;
        digits = QString::fromLatin1(buffer, int(end - buffer));
        if (conversion == 'X') {
            digits = digits.toUpper();
        }
        if (spec.alternate && value != 0 && base == 16) {
            prefix = conversion == 'X' ? QStringLiteral("0X") : QStringLiteral("0x");
        } else if (spec.alternate && base == 8) {
            prefix = QStringLiteral("0");
        }
    }
    // For integers the precision is a minimum number of digits, filled with zeros before the
    // prefix is added.
    if (spec.precision >= 0 && digits.size() < spec.precision) {
        digits.prepend(QString(spec.precision - digits.size(), QLatin1Char('0')));
    }
    Spec padded = spec;
    // A precision switches the zero flag off, as in C: "%08.3d" with 5 gives five spaces and
    // "005".
    if (spec.precision >= 0) {
        padded.zeroPad = false;
    }
    return pad(prefix + digits, padded, true);
}

QString formatFloating(double value, const Spec& spec, const QLocale* locale) {
    const char conversion = spec.conversion.toLatin1();
    const bool upper = conversion == 'F' || conversion == 'E' || conversion == 'G' || conversion == 'A';
    // signbit also catches negative zero, so -0.0 prints as "-0.000000". The digits come from the
    // magnitude, and the sign is put back at the end. NaN gets no minus.
    const bool negative = std::signbit(value) && !std::isnan(value);
    const double magnitude = std::fabs(value);
    QString body;
    if (std::isnan(value) || std::isinf(value)) {
        body = std::isnan(value) ? QStringLiteral("nan") : QStringLiteral("inf");
        if (upper) {
            body = body.toUpper();
        }
        Spec noZeros = spec;
        // Otherwise the zero flag would give texts like "00inf".
        noZeros.zeroPad = false;
        return pad(signPrefix(negative, spec) + body, noZeros, true);
    }
    const int precision = spec.precision < 0 ? 6 : spec.precision;
    std::chars_format style = std::chars_format::fixed;
    switch (conversion) {
    case 'e':
    case 'E':
        style = std::chars_format::scientific;
        break;
    case 'g':
    case 'G':
        style = std::chars_format::general;
        break;
    case 'a':
    case 'A':
        style = std::chars_format::hex;
        break;
    default:
        break;
    }
    // to_chars never looks at the process locale, unlike snprintf.
    char buffer[400];
    std::to_chars_result result;
    // Without a precision, %a takes the shortest exact hex digits instead of the default of 6.
    if (style == std::chars_format::hex && spec.precision < 0) {
        result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, style);
    } else {
        // For %g the precision counts significant digits, and C reads 0 there as 1.
        result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, style,
                               style == std::chars_format::general && precision == 0 ? 1 : precision);
    }
    // The largest double has 309 digits before the point, so fixed form fits the buffer up to
    // precision 90 (309 + 1 + 90 = 400). A longer result gives empty text, without sign or
    // padding.
    if (result.ec != std::errc()) {
        return {};
    }
    body = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (style == std::chars_format::hex) {
        // to_chars writes hex digits without a prefix. It is added before the upper-casing, so %A
        // gives "0X", and pad finds either form when it places zeros.
        body.prepend(QStringLiteral("0x"));
    }
    if (spec.alternate && !body.contains(QLatin1Char('.')) && style == std::chars_format::fixed) {
        body.append(QLatin1Char('.'));
    }
    if (upper) {
        body = body.toUpper();
    }
    // Comes after the "#" point is added, so that one follows the locale too, and before padding,
    // so the width counts the separator actually printed.
    if (locale) {
        body.replace(QLatin1Char('.'), locale->decimalPoint());
    }
    return pad(signPrefix(negative, spec) + body, spec, true);
}

// The precision is a maximum length here and is applied before the width: "%5.2s" with "abc" gives
// three spaces and "ab".
QString formatText(const QString& text, const Spec& spec) {
    QString body = text;
    if (spec.precision >= 0 && body.size() > spec.precision) {
        body.truncate(spec.precision);
    }
    return pad(body, spec, false);
}

// Plain text of an argument of any type, for %@ and %s and for a text given to a number
// conversion. A double 2.0 becomes "2", without the six decimals of %f.
QString describe(const FormatArg& arg, const QLocale* locale) {
    return std::visit(
        [&](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                return v;
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return QString::number(v);
            } else {
                // Shortest text that reads back to the same number.
                char buffer[64];
                auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
                QString text = QString::fromLatin1(buffer, int(end - buffer));
                if (locale) {
                    text.replace(QLatin1Char('.'), locale->decimalPoint());
                }
                return text;
            }
        },
        arg.value());
}

}  // namespace

std::optional<QString> formatPrintf(const QString& format, const QList<FormatArg>& args,
                                    const QLocale* locale) {
    const auto pieces = parse(format);
    if (!pieces) {
        return std::nullopt;
    }
    QString out;
    out.reserve(format.size() + 16 * int(args.size()));
    for (const Piece& piece : *pieces) {
        if (!piece.isSpec) {
            out += piece.literal;
            continue;
        }
        const Spec& spec = piece.spec;
        // Too few arguments fail the whole call, dropping what was built so far; surplus arguments
        // are ignored.
        if (spec.position > args.size()) {
            return std::nullopt;
        }
        const FormatArg& arg = args.at(spec.position - 1);
        const QChar kind = argumentKind(spec.conversion);
        if (kind == QLatin1Char('@')) {
            out += formatText(describe(arg, locale), spec);
        } else if (kind == QLatin1Char('d')) {
            if (const auto* n = std::get_if<std::int64_t>(&arg.value())) {
                out += formatInteger(*n, spec);
            } else if (const auto* x = std::get_if<double>(&arg.value())) {
                // A plain cast of a double outside the int64_t range would be undefined behaviour.
                out += formatInteger(saturatingInt64(*x), spec);
            } else {
                out += formatText(describe(arg, locale), spec);
            }
        } else {
            if (const auto* x = std::get_if<double>(&arg.value())) {
                out += formatFloating(*x, spec, locale);
            } else if (const auto* n = std::get_if<std::int64_t>(&arg.value())) {
                // Integers beyond 2^53 may be rounded by this conversion.
                out += formatFloating(double(*n), spec, locale);
            } else {
                out += formatText(describe(arg, locale), spec);
            }
        }
    }
    return out;
}

std::optional<QString> formatSignature(const QString& format) {
    const auto pieces = parse(format);
    if (!pieces) {
        return std::nullopt;
    }
    // Sorted by position, so "%2$d %1$@" gives "@d".
    std::map<int, QChar> kinds;
    for (const Piece& piece : *pieces) {
        if (!piece.isSpec) {
            continue;
        }
        const QChar kind = argumentKind(piece.spec.conversion);
        auto [it, inserted] = kinds.emplace(piece.spec.position, kind);
        // One argument may be used twice only with the same kind: "%1$d %1$x" is accepted, "%1$d
        // %1$f" is not.
        if (!inserted && it->second != kind) {
            return std::nullopt;
        }
    }
    QString signature;
    int expected = 1;
    for (const auto& [position, kind] : kinds) {
        if (position != expected) {
            return std::nullopt;  // a gap in the positions: the arguments cannot line up
        }
        signature.append(kind);
        ++expected;
    }
    // A valid format without conversions gives an empty signature, not nullopt.
    return signature;
}

}  // namespace orbly
