#include "kit/dictation/dictation_locale.h"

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

}  // namespace
}  // namespace orbly
