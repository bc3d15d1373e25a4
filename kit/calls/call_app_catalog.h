#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// What kind of app a catalogue entry is.
enum class CallAppKind {
    callApp,  // a dedicated call app: it using the microphone means a call
    browser,  // a call only on a meeting page or during a calendar meeting
    huddle,   // a chat app with calls: only while in front, capturing and playing audio
};

inline constexpr std::array<CallAppKind, 3> allCallAppKinds{CallAppKind::callApp, CallAppKind::browser,
                                                            CallAppKind::huddle};

QString toString(CallAppKind kind);
std::optional<CallAppKind> callAppKindFromString(QStringView text);

// Which apps carry calls, which are browsers and chat apps with calls, which processes
// stand for another app, which web hosts serve meetings and which browsers are built on
// WebKit. Keys compare exactly (letter case counts); only meeting hosts are lower-cased.
struct CallAppCatalog {
    using Table = QHash<QString, QString>;

    Table callApps;    // catalogue identifier → display name
    Table browsers;    // catalogue identifier → display name
    Table huddleApps;  // catalogue identifier → display name
    Table aliases;     // process identifier → the catalogue identifier it stands for
    QStringList meetingHosts;    // lower-case; subdomains count too
    QStringList webKitBrowsers;  // in order of preference

    // Lower-cases every meeting host; stores the rest as given.
    CallAppCatalog(Table callApps, Table browsers, Table huddleApps, Table aliases, QStringList meetingHosts,
                   QStringList webKitBrowsers);

    // The built-in catalogue, built once.
    static const CallAppCatalog& standard();

    // The start of the identifiers of WebKit's own processes.
    static QString webKitHelperPrefix() { return QStringLiteral("com.apple.WebKit."); }

    struct Classification {
        CallAppKind kind = CallAppKind::callApp;
        QString bundleID;  // a catalogue identifier
        bool operator==(const Classification&) const = default;
    };

    // The identifier itself when the table has it, else its longest dotted prefix (of at
    // least one component) that the table has; empty components are dropped.
    static std::optional<QString> lookup(const QString& bundleID, const Table& table);
    // Aliases first (exact), then call apps, browsers and huddle apps by `lookup`; a
    // WebKit process stands for the frontmost WebKit browser, else the first one.
    std::optional<Classification> classify(const QString& bundleID, const std::optional<QString>& frontmost) const;
    // The display name of an exact catalogue identifier.
    std::optional<QString> displayName(const QString& bundleID) const;
    // Lower-cased and trimmed, one final dot dropped: a meeting host or a subdomain of one.
    bool isMeetingHost(const std::optional<QString>& host) const;

    bool operator==(const CallAppCatalog&) const = default;
};

}  // namespace orbly
