#include "kit/dictation/dictation_locale.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace orbly {
namespace {

TEST(DictationLocale, HoldsTheIdentifierWithHyphens) {
    const struct {
        const char16_t* given;
        const char16_t* identifier;
    } cases[] = {
        {u"en_US", u"en-US"},      {u"en-US", u"en-US"}, {u"zh_Hant_TW", u"zh-Hant-TW"},
        {u"es-419", u"es-419"},    {u"en", u"en"},       {u"xx_YY", u"xx-YY"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictationLocale(c.given).identifier(), QString::fromUtf16(c.identifier))
            << QString::fromUtf16(c.given).toStdString();
    }
    EXPECT_EQ(DictationLocale().identifier(), u"en-US");
}

// Unlike QLocale, the region and an unknown language survive, and equality is by text.
TEST(DictationLocale, ComparesAsText) {
    EXPECT_EQ(DictationLocale(u"en_US"), DictationLocale(u"en-US"));
    EXPECT_NE(DictationLocale(u"en-US"), DictationLocale(u"en"));
    EXPECT_NE(DictationLocale(u"en-US"), DictationLocale(u"en-us"));
    EXPECT_NE(DictationLocale(u"xx-YY"), DictationLocale(u"en-US"));
}

// The C locale (a machine without LANG, or LC_ALL=C.UTF-8) names no language: English
// rather than no model at all.
TEST(DictationLocale, OfTheSystemReadsTheCLocaleAsTheDefault) {
    const struct {
        QLocale system;
        QString expected;
    } cases[] = {
        {QLocale::c(), QStringLiteral("en-US")},
        {QLocale(QStringLiteral("POSIX")), QStringLiteral("en-US")},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("en-US")},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QStringLiteral("en-GB")},
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("de-DE")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictationLocale::ofSystem(c.system).identifier().toStdString(), c.expected.toStdString())
            << c.system.name().toStdString();
    }
}

}  // namespace
}  // namespace orbly
