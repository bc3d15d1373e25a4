#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

class QLocale;

namespace orbly {

// One argument of a printf-style format: a text for %@ (and %s), an integer for
// %d/%ld/%lld/%u/%x, a floating-point number for %f/%e/%g.
class FormatArg {
public:
    FormatArg(const QString& text) : value_(text) {}
    FormatArg(const char* text) : value_(QString::fromUtf8(text)) {}
    FormatArg(int n) : value_(std::int64_t{n}) {}
    FormatArg(long n) : value_(std::int64_t{n}) {}
    FormatArg(long long n) : value_(std::int64_t{n}) {}
    FormatArg(unsigned n) : value_(std::int64_t{n}) {}
    FormatArg(double x) : value_(x) {}

    const std::variant<QString, std::int64_t, double>& value() const { return value_; }

private:
    std::variant<QString, std::int64_t, double> value_;
};

// A printf-style format with the specifiers the app's texts use: %@, %s, %d, %i, %u,
// %x, %X, %o, %c, %f, %e, %g (with h, l, ll, q, z, j, t lengths), flags, width,
// precision, %% and positional forms (%1$@). With a locale, the decimal separator
// follows it; without one (machine keys such as dates in file names) the C form is
// used. Gives nothing when the format is malformed or asks for an argument that is
// missing.
std::optional<QString> formatPrintf(const QString& format, const QList<FormatArg>& args,
                                    const QLocale* locale);

// The conversion letters of a format, in argument order (positional forms resolved),
// with length modifiers folded: "%1$@ %2$lld" gives "@d". Nothing when malformed.
std::optional<QString> formatSignature(const QString& format);

}  // namespace orbly
