#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

// What text may go to the on-device translation, cut to size, and into which language.
namespace orbly::TranslateText {

// Characters (grapheme clusters).
inline constexpr qsizetype maxLength = 4000;

// Where the text came from.
enum class Source { selection, clipboard };

inline constexpr std::array<const char16_t*, 21> targetLanguages = {
    u"ar", u"de", u"en-GB", u"en-US", u"es", u"fr", u"hi", u"id", u"it", u"ja", u"ko",
    u"nl", u"pl", u"pt-BR", u"ru", u"th", u"tr", u"uk", u"vi", u"zh-Hans", u"zh-Hant"};

// The text trimmed and cut to 4000 characters (at the last white space when that keeps
// more than 3000, then "…"); nothing for missing, blank or letterless text, or a single
// token that looks like a link ("http://", "https://", "file://") or a path ("/", "~/").
std::optional<QString> prepare(const std::optional<QString>& text);

// The stored target trimmed of spaces and tabs when something remains; else the first
// preferred language, normalised; "en" without one.
QString resolvedTarget(QStringView stored, const QStringList& preferredLanguages);

// A language identifier in the targets' form: the language in lower case, then a script
// ("zh_Hans_CN" → "zh-Hans"), or for English and Portuguese only a region
// ("EN-gb" → "en-GB"); the language alone otherwise ("de-DE" → "de").
QString normalizedLanguage(QStringView identifier);

}  // namespace orbly::TranslateText
