#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <optional>

// Fills a snippet's placeholders at the moment of insertion: {date}, {time}, {datetime},
// {isodate}, {weekday}, {clipboard} and {date:FORMAT}, in any letter case; "{{" and "}}"
// write a single brace. Anything else stays as written.
namespace orbly::SnippetExpander {

inline constexpr qsizetype maxClipboardLength = 20000;
// Characters between the braces of a placeholder, and of a custom date format.
inline constexpr qsizetype maxPlaceholderLength = 48;
inline constexpr qsizetype maxDateFormatLength = 40;

struct Context {
    QDateTime now;
    // The clipboard's plain text; absent when there is none or it was not read.
    std::optional<QString> clipboard;
    QLocale locale;
    // UTC when not valid.
    QTimeZone timeZone;
};

// Whether the body names the clipboard placeholder in any letter case ("{{clipboard}}"
// too), so the caller can skip reading the clipboard.
bool usesClipboard(QStringView body);

// One left-to-right pass; inserted values are never scanned again.
QString expand(QStringView body, const Context& context);

// The value of one placeholder (the text between its braces, untrimmed), or nothing.
std::optional<QString> resolve(QStringView name, const Context& context);

}  // namespace orbly::SnippetExpander
