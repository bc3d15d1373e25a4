/*
 * Checks the two steps before a text goes to translation: deciding whether and how much of it to
 * send, and choosing the target language. Preparation trims the text, refuses input with nothing
 * to translate, and shortens long input. The target comes from the setting, then the preferred
 * languages, then English, with identifiers reduced to one common form.
 */
#include "kit/extras/translate_text.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orbly {
namespace {

// No result means nothing is to be sent. Text without a letter is refused, and so is a lone
// address or path, but the same address or path inside a sentence passes. Trimming comes first, so
// spaces around a link do not hide it.
TEST(TranslateText, PrepareRefusesWhatMustNotBeSent) {
    const struct {
        std::optional<QString> text;
        std::optional<QString> result;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {u""_s, std::nullopt},
        {u"   \n\u2028"_s, std::nullopt},
        {u"12345 678"_s, std::nullopt},
        {u"?! \U0001F600 42"_s, std::nullopt},
        {u"HTTPS://example.org/a"_s, std::nullopt},
        {u"file:///etc/hosts"_s, std::nullopt},
        {u"~/Documents"_s, std::nullopt},
        {u"/usr/local"_s, std::nullopt},
        {u"  http://x.org  "_s, std::nullopt},
        {u"see HTTPS://example.org/a"_s, u"see HTTPS://example.org/a"_s},
        {u"/usr/local is a folder"_s, u"/usr/local is a folder"_s},
        {u"file.txt"_s, u"file.txt"_s},
        {u"  Hello  "_s, u"Hello"_s},
        {u"\n\u3000こんにちは\u00A0"_s, u"こんにちは"_s},
        {u"Straße 5"_s, u"Straße 5"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TranslateText::prepare(c.text), c.result) << c.text.value_or(u"none"_s).toStdString();
    }
}

// Over 4000 characters, the cut falls at the last whitespace within the limit if more than 3000
// characters precede it, otherwise at 4000. The whitespace at the cut is dropped, and the ellipsis
// comes on top of the limit.
TEST(TranslateText, PrepareCutsLongTextAtASpaceWhenThatKeepsEnough) {
    const QString ellipsis = u"\u2026"_s;
    // No space at all: the first 4000 characters.
    EXPECT_EQ(TranslateText::prepare(QString(5000, u'a')), QString(4000, u'a') + ellipsis);
    // The last space inside the first 4000 has 3990 characters before it.
    const QString late = QString(3990, u'b') + u" "_s + QString(2000, u'c');
    EXPECT_EQ(TranslateText::prepare(late), QString(3990, u'b') + ellipsis);
    // Only 2000 before it: the whole first 4000 are kept.
    const QString early = QString(2000, u'b') + u" "_s + QString(3000, u'c');
    EXPECT_EQ(TranslateText::prepare(early), early.first(4000) + ellipsis);
    // Exactly 3001 before the space is enough; 3000 is not.
    const QString edge = QString(3001, u'd') + u"\n"_s + QString(1500, u'e');
    EXPECT_EQ(TranslateText::prepare(edge), QString(3001, u'd') + ellipsis);
    const QString short3000 = QString(3000, u'd') + u"\t"_s + QString(1500, u'e');
    EXPECT_EQ(TranslateText::prepare(short3000), short3000.first(4000) + ellipsis);
    // Characters, not code units: 4000 emoji with skin tones stay whole.
    const QString thumbs = u"\U0001F44D\U0001F3FD"_s;
    EXPECT_EQ(TranslateText::prepare(u"ok "_s + thumbs.repeated(3997)), u"ok "_s + thumbs.repeated(3997));
    // The one space has just two characters before it, so the cut is at 4000: "ok " and 3997
    // emoji.
    EXPECT_EQ(TranslateText::prepare(u"ok "_s + thumbs.repeated(4500)), u"ok "_s + thumbs.repeated(3997) + ellipsis);
}

// A setting that is not blank wins and is not checked against known languages, so "klingon"
// passes. Otherwise the first preferred language is used.
TEST(TranslateText, TargetFromTheSettingOrThePreferredLanguages) {
    EXPECT_EQ(TranslateText::resolvedTarget(u" ja ", {}), u"ja");
    EXPECT_EQ(TranslateText::resolvedTarget(u"\tklingon", {u"de"_s}), u"klingon");
    EXPECT_EQ(TranslateText::resolvedTarget(u"", {}), u"en");
    EXPECT_EQ(TranslateText::resolvedTarget(u"  ", {u"pt-PT"_s, u"en-US"_s}), u"pt-PT");
    EXPECT_EQ(TranslateText::resolvedTarget(u"", {u"zh_Hant_HK"_s}), u"zh-Hant");
}

// Either separator is accepted and letter case is corrected. A script is kept and the region after
// it dropped; without a script, pt and en keep a letter region, while de-DE loses it. Numeric
// regions and variants go, and an identifier with no parts becomes en.
TEST(TranslateText, NormalizedLanguage) {
    const struct {
        const char16_t* identifier;
        const char16_t* result;
    } cases[] = {
        {u"zh_Hans_CN", u"zh-Hans"}, {u"zh-Hant-TW", u"zh-Hant"}, {u"pt_BR", u"pt-BR"}, {u"EN-gb", u"en-GB"},
        {u"de-DE", u"de"},           {u"es-419", u"es"},          {u"fr", u"fr"},       {u"", u"en"},
        {u"--_", u"en"},             {u"SR_latn_RS", u"sr-Latn"}, {u"en-150", u"en"},   {u"en-US-POSIX", u"en-US"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TranslateText::normalizedLanguage(c.identifier), QString::fromUtf16(c.result))
            << QString::fromUtf16(c.identifier).toStdString();
    }
    // Pins the size of the offered list, so adding or removing a language means changing this
    // number too.
    EXPECT_EQ(TranslateText::targetLanguages.size(), 21u);
}

}  // namespace
}  // namespace orbly
