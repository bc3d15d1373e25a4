// Fuzzes the printf-style formatter of localised texts. The first input byte picks the
// locale (none for the C form, or one of four with other separators and digits), the
// next bytes feed the arguments; the rest is the format. Besides the sanitizers' checks
// it asserts that a format with a signature formats with arguments of that signature,
// and that arguments of the wrong kinds give nothing or a text, never a crash.

#include "fuzz/fuzz_support.h"
#include "kit/foundation/printf_format.h"

#include <QLocale>

#include <cstring>
#include <limits>

namespace {

using orbly::FormatArg;
using orbly::fuzz::require;

constexpr const char* kTarget = "printf format fuzzer";

// Arguments of the signature's kinds, their values taken from the input.
QList<FormatArg> argumentsFor(const QString& signature, orbly::fuzz::Input& input) {
    static const double doubles[] = {0.0, -0.0, 1.5, -2.25e-300, 1e308, std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN(), 123456.789};
    static const long long integers[] = {0, -1, 42, std::numeric_limits<long long>::min(),
                                         std::numeric_limits<long long>::max(), 0x10FFFF, 0xD800, 65};
    static const char* const texts[] = {"", "Zoë", "日本語 🇯🇵", "%d %@", "a\u0301\u200d"};
    QList<FormatArg> args;
    for (const QChar kind : signature) {
        const std::uint8_t pick = input.byte();
        if (kind == u'@') {
            args.append(FormatArg(texts[pick % 5]));
        } else if (kind == u'd') {
            args.append(FormatArg(integers[pick % 8]));
        } else {
            args.append(FormatArg(doubles[pick % 8]));
        }
    }
    return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orbly::fuzz::Input input(data, size);
    static const QLocale locales[] = {QLocale(QStringLiteral("en_US")), QLocale(QStringLiteral("de_DE")),
                                      QLocale(QStringLiteral("fr_CH")), QLocale(QStringLiteral("ar_EG"))};
    const std::uint8_t localeChoice = input.byte();
    const QLocale* locale = localeChoice % 5 == 4 ? nullptr : &locales[localeChoice % 5];
    const std::uint8_t argumentSeed[4] = {input.byte(), input.byte(), input.byte(), input.byte()};
    const QString format = input.restAsText();

    const auto signature = orbly::formatSignature(format);
    if (signature) {
        orbly::fuzz::Input seed(argumentSeed, sizeof argumentSeed);
        const QList<FormatArg> args = argumentsFor(*signature, seed);
        require(orbly::formatPrintf(format, args, locale).has_value(), kTarget,
                "a format with a signature fails with its arguments");
    }
    // Arguments of fixed kinds, usually the wrong ones.
    const QList<FormatArg> mixed = {FormatArg(QStringLiteral("x")), FormatArg(7), FormatArg(2.5), FormatArg("y")};
    orbly::formatPrintf(format, mixed, locale);
    orbly::formatPrintf(format, {}, locale);
    return 0;
}
