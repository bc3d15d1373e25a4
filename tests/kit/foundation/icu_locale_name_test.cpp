/*
 * Checks that IcuFormat::localeDisplayName turns a locale identifier into a readable name in a
 * given display language, and gives an empty string for identifiers that are malformed, unknown or
 * too long.
 */
#include "kit/foundation/icu_format.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

TEST(IcuLocaleName, NamesIdentifiersInTheDisplayLanguage) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        // Hyphens and underscores both work as separators, and a script or a numeric region such
        // as 419 is named as well.
        const char16_t* identifier;
        QLocale display;
        const char16_t* name;
    } cases[] = {
        {u"de-CH", english, u"German (Switzerland)"},
        {u"de-CH", german, u"Deutsch (Schweiz)"},
        {u"en_GB", english, u"English (United Kingdom)"},
        {u"es-419", english, u"Spanish (Latin America)"},
        {u"zh-Hant-TW", english, u"Chinese (Traditional, Taiwan)"},
        {u"fr", german, u"Französisch"},
        // The C locale names in English.
        {u"ja-JP", QLocale::c(), u"Japanese (Japan)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IcuFormat::localeDisplayName(c.identifier, c.display), QString::fromUtf16(c.name))
            << QString::fromUtf16(c.identifier).toStdString();
    }
}

TEST(IcuLocaleName, NoNameWhereIcuKnowsNoLanguage) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Some of these are well formed but name no known language, like qq; others hold characters an
    // identifier cannot have, such as a space or an accented letter.
    for (const char16_t* identifier : {u"", u"qq", u"xx-YY", u"-_-", u"!!", u"de CH", u"dé-CH"}) {
        EXPECT_EQ(IcuFormat::localeDisplayName(identifier, english), QString())
            << QString::fromUtf16(identifier).toStdString();
    }
    // An identifier longer than ICU's buffers is refused before ICU reads it.
    EXPECT_EQ(IcuFormat::localeDisplayName(QStringLiteral("de-") + QString(300, u'A'), english), QString());
}

}  // namespace
}  // namespace orbly
