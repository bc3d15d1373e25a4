/*
 * Checks text lookup by key and the printf-style formatter beneath it. The lookup tests install a
 * global bundle whose tables come from an in-memory map and then read it through L10n::string and
 * L10n::format, so the bundle has to be set before the first lookup and replaced once the test is
 * done. The language and formatter tests pass their input straight to the function under test and
 * do not use the fixture.
 */
#include "kit/foundation/l10n.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace orbly {
namespace {

// Installs a bundle for one test and restores English afterwards.
class L10nTest : public ::testing::Test {
protected:
    // Tables are keyed "language/table", as in "de/Extras". The loader closure owns the map, so a
    // lookup made after this method has returned still finds its data.
    void install(const QString& language, const QLocale& locale,
                 QHash<QString, L10nBundle::Table> tables) {
        L10n::setBundle(std::make_shared<L10nBundle>(
            language, locale,
            [tables = std::move(tables)](const QString& lang,
                                         const QString& table) -> std::optional<L10nBundle::Table> {
                // A table that is not in the map gives nullopt, which keeps "no such table"
                // distinct from a table without entries.
                const auto it = tables.constFind(lang + QLatin1Char('/') + table);
                if (it == tables.constEnd()) {
                    return std::nullopt;
                }
                return *it;
            }));
    }
    // With no tables at all every lookup falls back to its key, and the keys are the English
    // texts. This also runs after a failed assertion, so a German bundle cannot leak into the next
    // test.
    void TearDown() override {
        install(QStringLiteral("en"), QLocale::c(), {});
    }
};

TEST_F(L10nTest, MissingEntriesGiveTheKey) {
    install(QStringLiteral("de"), QLocale(QLocale::German),
            {{QStringLiteral("de/Extras"), {{QStringLiteral("Copy"), QStringLiteral("Kopieren")}}}});
    EXPECT_EQ(L10n::string(QStringLiteral("Unknown text")), QStringLiteral("Unknown text"));
    // "Copy" does have a translation in Extras, but a lookup stays in the table it names.
    EXPECT_EQ(L10n::string(QStringLiteral("NoSuchTable"), QStringLiteral("Copy")),
              QStringLiteral("Copy"));
    EXPECT_EQ(L10n::string(QStringLiteral("Extras"), QStringLiteral("Copy")),
              QStringLiteral("Kopieren"));
    // A key returned for want of a table is still used as a format, so %@ is filled in.
    EXPECT_EQ(L10n::format(QStringLiteral("CallTranscript"), QStringLiteral("Call transcript: %@"),
                           {QStringLiteral("Standup")}),
              QStringLiteral("Call transcript: Standup"));
}

TEST_F(L10nTest, TranslationFollowsLocaleAndFallsBackWhenArgumentsDiffer) {
    install(QStringLiteral("de"), QLocale(QLocale::German, QLocale::Germany),
            {{QStringLiteral("de/Localizable"),
              {{QStringLiteral("%.1f MB left"), QStringLiteral("%.1f MB übrig")},
               {QStringLiteral("%@ of %lld"), QStringLiteral("%2$lld: %1$@")},
               {QStringLiteral("%lld files"), QStringLiteral("%@ Dateien")}}}});
    // 2.25 is exact in binary and lies halfway between 2.2 and 2.3. The tie goes to the even
    // digit, and the locale supplies the comma.
    EXPECT_EQ(L10n::format(QStringLiteral("%.1f MB left"), {2.25}), QStringLiteral("2,2 MB übrig"));
    // The translation swaps the order with numbered arguments. Both texts have the signature "@d",
    // because it follows argument positions and not the order in the text, so the translation is
    // accepted.
    EXPECT_EQ(L10n::format(QStringLiteral("%@ of %lld"), {QStringLiteral("a"), 3}),
              QStringLiteral("3: a"));
    // The translation takes a text where the key takes an integer: the key is used.
    EXPECT_EQ(L10n::format(QStringLiteral("%lld files"), {12}), QStringLiteral("12 files"));
}

// Preferences are tried in order: zh-TW has no match and gives way to fr_FR, which is accepted
// with an underscore. English is the result when nothing matches or the list is empty.
TEST(L10nLanguage, ResolvesPreferredLanguages) {
    const struct {
        QStringList preferred;
        const char* expected;
    } cases[] = {
        {{QStringLiteral("de-DE"), QStringLiteral("en")}, "de"},
        {{QStringLiteral("en-GB"), QStringLiteral("de")}, "en"},
        {{QStringLiteral("zh-CN")}, "zh-Hans"},
        {{QStringLiteral("zh-TW"), QStringLiteral("fr_FR")}, "fr"},
        {{QStringLiteral("pt-BR")}, "pt-BR"},
        {{QStringLiteral("sv-SE")}, "en"},
        {{}, "en"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(L10nBundle::resolveLanguage(c.preferred), QLatin1String(c.expected))
            << c.preferred.join(QLatin1Char(',')).toStdString();
    }
}

TEST(PrintfFormat, FillsEverySpecifierTheTextsUse) {
    const QLocale german(QLocale::German, QLocale::Germany);
    // 9007199254740993 is 2^53 + 1, which would lose its last digit if integers passed through a
    // double. In "%04d" the sign counts towards the width, so -42 becomes -042. 1.25 is an exact
    // tie and rounds to 1.2, while 99.95 is stored slightly above its decimal value and rounds up
    // to 100.0.
    const struct {
        const char* format;
        QList<FormatArg> args;
        const QLocale* locale;
        const char* expected;
    } cases[] = {
        {"%@ and %@", {QStringLiteral("a"), QStringLiteral("b")}, nullptr, "a and b"},
        {"%lld items", {9007199254740993LL}, nullptr, "9007199254740993 items"},
        {"%ld/%d", {-4L, 7}, nullptr, "-4/7"},
        {"%02d:%02d", {5, 7}, nullptr, "05:07"},
        {"%04d", {42}, nullptr, "0042"},
        {"%04d", {-42}, nullptr, "-042"},
        {"%.1f", {1.25}, nullptr, "1.2"},
        {"%.1f", {1.25}, &german, "1,2"},
        {"%.1f%%", {99.95}, nullptr, "100.0%"},
        {"%2$@ %1$@", {QStringLiteral("world"), QStringLiteral("hello")}, nullptr, "hello world"},
        {"%1$lld of %1$lld", {3}, nullptr, "3 of 3"},
        {"%@", {12}, nullptr, "12"},
        {"%@", {1.5}, &german, "1,5"},
        {"%5@|%-5@|", {QStringLiteral("ab"), QStringLiteral("cd")}, nullptr, "   ab|cd   |"},
        {"%x %X %o", {255, 255, 8}, nullptr, "ff FF 10"},
        {"%e", {1500.0}, nullptr, "1.500000e+03"},
        {"%g", {0.0001}, nullptr, "0.0001"},
        {"%+d", {3}, nullptr, "+3"},
        {"100%%", {}, nullptr, "100%"},
    };
    for (const auto& c : cases) {
        const auto text = formatPrintf(QString::fromUtf8(c.format), c.args, c.locale);
        // Stops here on a refused format, since the next line dereferences the optional.
        ASSERT_TRUE(text.has_value()) << c.format;
        EXPECT_EQ(*text, QString::fromUtf8(c.expected)) << c.format;
    }
}

TEST(PrintfFormat, RefusesMalformedFormatsAndMissingArguments) {
    // The argument list is empty for each of these, so even the well-formed "%lld" is refused, not
    // filled with a default.
    for (const char* format : {"%", "%lld", "%2$@", "%q", "50% off"}) {
        EXPECT_FALSE(formatPrintf(QString::fromUtf8(format), {}, nullptr).has_value()) << format;
    }
    // The signature has one letter per argument: @ for text, d for an integer, f for a
    // floating-point number. The unnumbered %.1f counts as the third argument here.
    EXPECT_EQ(formatSignature(QStringLiteral("%1$@ %2$lld %.1f")), QStringLiteral("@df"));
    EXPECT_EQ(formatSignature(QStringLiteral("%2$lld %1$@")), QStringLiteral("@d"));
    // Nothing in the text uses argument 1, so its type is unknown and there is no signature.
    EXPECT_FALSE(formatSignature(QStringLiteral("%2$@")).has_value());
}

}  // namespace
}  // namespace orbly
