#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>

// Reading desktop entries (the freedesktop .desktop files) and running one.
namespace orbly::platform {

// Calls `visit` with each key and value of one group ("[Desktop Entry]") of a desktop-style
// file until it answers false; false when the file cannot be opened. Files past `maxLines`
// are cut off.
bool readDesktopGroup(const QString& path, QLatin1String group, int maxLines,
                      const std::function<bool(const QString&, const QString&)>& visit);

// A string value with its escapes (\s, \n, \t, \r, \\) undone; another escaped character
// stands for itself.
QString desktopStringValue(const QString& value);

// How well a localised key ("Name[de_DE]") matches the language ("de_DE"): 2 for language
// and country, 1 for the language alone, 0 for the plain key, -1 for another language or
// another key.
int localisedKeyMatch(const QString& key, QLatin1String plainKey, const QString& language);

// Why an entry could not be run.
struct DesktopLaunchError {
    enum class Kind {
        // The file cannot be read, or is no application's entry.
        unreadable,
        noCommand,
        // The Exec line breaks the entry format's rules: `detail` says how.
        badCommand,
        startFailed,
    };
    Kind kind = Kind::unreadable;
    QString detail;

    QString description() const;
    bool operator==(const DesktopLaunchError&) const = default;
};

// What the Exec line's field codes stand for when no files are passed.
struct DesktopExecContext {
    // The entry's Name in the user's language (%c).
    QString name;
    // The entry's Icon (%i becomes "--icon" and it; nothing when empty).
    QString icon;
    // The entry's file (%k).
    QString location;
};

// The program and its arguments of an Exec value as written in the file: the string
// escapes undone, then the arguments split at spaces with double-quoted ones unquoted
// (\", \`, \$ and \\ inside quotes), then the field codes expanded for an empty file list:
// %f, %F, %u, %U and the deprecated %d, %D, %n, %N, %v, %m stand for nothing (an argument
// that is only such a code goes), %% is "%". Nothing is handed to a shell, so characters a
// shell would act on are plain characters here.
std::expected<QStringList, DesktopLaunchError> desktopExecArguments(const QString& exec,
                                                                    const DesktopExecContext& context);

// Runs the entry at `path` as a program of its own, detached from this process: its Exec
// line as above, in its Path folder when it names one. `language` picks the Name for %c.
std::expected<void, DesktopLaunchError> launchDesktopEntry(const QString& path, const QString& language);

}  // namespace orbly::platform
