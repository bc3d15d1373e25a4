/*
 * Tells from a process identifier which kind of call app it belongs to, and from a web host
 * whether it serves meetings. An identifier is first exchanged for the one it stands for, then
 * looked up among call apps, browsers and huddle apps in turn, with WebKit's own processes as the
 * last case. A table match gives back the table's key instead of the identifier passed in, and
 * that key is what the exact display name search needs. Meeting hosts are lower-cased once at
 * construction, because the host asked about is lower-cased before the two are compared.
 */
#include "kit/calls/call_app_catalog.h"

#include "kit/foundation/qstring_text.h"

#include <utility>

namespace orbly {

QString toString(CallAppKind kind) {
    switch (kind) {
    case CallAppKind::callApp:
        return QStringLiteral("callApp");
    case CallAppKind::browser:
        return QStringLiteral("browser");
    case CallAppKind::huddle:
        return QStringLiteral("huddle");
    }
    return {};
}

std::optional<CallAppKind> callAppKindFromString(QStringView text) {
    // Reads back exactly what toString writes, letter case included. A new kind has to be added to
    // allCallAppKinds as well as to toString, or its text is never recognised here.
    for (const auto kind : allCallAppKinds) {
        if (text == toString(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

CallAppCatalog::CallAppCatalog(Table callApps, Table browsers, Table huddleApps, Table aliases,
                               QStringList meetingHosts, QStringList webKitBrowsers)
    : callApps(std::move(callApps)),
      browsers(std::move(browsers)),
      huddleApps(std::move(huddleApps)),
      aliases(std::move(aliases)),
      webKitBrowsers(std::move(webKitBrowsers)) {
    // `this->` is needed because the parameter hides the member. A host stored with capitals could
    // never match in isMeetingHost.
    for (const QString& host : meetingHosts) {
        this->meetingHosts.append(text::lowercased(host));
    }
}

const CallAppCatalog& CallAppCatalog::standard() {
    // The lists are told apart by position alone: call apps, browsers, huddle apps, aliases,
    // meeting hosts, WebKit browsers. The first four share one type and so do the last two, so
    // swapped lists would still compile. Each WebKit browser is also a key of the browser table,
    // which is what lets displayName find the one that classify picks.
    static const CallAppCatalog catalog(
        {
            {QStringLiteral("us.zoom.xos"), QStringLiteral("Zoom")},
            {QStringLiteral("com.microsoft.teams2"), QStringLiteral("Microsoft Teams")},
            {QStringLiteral("com.microsoft.teams"), QStringLiteral("Microsoft Teams")},
            {QStringLiteral("com.cisco.webexmeetingsapp"), QStringLiteral("Webex")},
            {QStringLiteral("Cisco-Systems.Spark"), QStringLiteral("Webex")},
            {QStringLiteral("com.apple.FaceTime"), QStringLiteral("FaceTime")},
            {QStringLiteral("avconferenced"), QStringLiteral("FaceTime")},
            {QStringLiteral("com.skype.skype"), QStringLiteral("Skype")},
            {QStringLiteral("com.logmein.goto"), QStringLiteral("GoTo Meeting")},
            {QStringLiteral("com.bluejeansnet.Blue"), QStringLiteral("BlueJeans")},
            {QStringLiteral("co.teamport.around"), QStringLiteral("Around")},
            {QStringLiteral("app.tuple.app"), QStringLiteral("Tuple")},
            {QStringLiteral("com.amazon.Amazon-Chime"), QStringLiteral("Amazon Chime")},
            {QStringLiteral("com.ringcentral.glip"), QStringLiteral("RingCentral")},
        },
        {
            {QStringLiteral("com.apple.Safari"), QStringLiteral("Safari")},
            {QStringLiteral("com.apple.SafariTechnologyPreview"), QStringLiteral("Safari Technology Preview")},
            {QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome")},
            {QStringLiteral("com.microsoft.edgemac"), QStringLiteral("Microsoft Edge")},
            {QStringLiteral("com.brave.Browser"), QStringLiteral("Brave")},
            {QStringLiteral("company.thebrowser.Browser"), QStringLiteral("Arc")},
            {QStringLiteral("company.thebrowser.dia"), QStringLiteral("Dia")},
            {QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox")},
            {QStringLiteral("com.vivaldi.Vivaldi"), QStringLiteral("Vivaldi")},
            {QStringLiteral("com.operasoftware.Opera"), QStringLiteral("Opera")},
            {QStringLiteral("org.chromium.Chromium"), QStringLiteral("Chromium")},
            {QStringLiteral("com.kagi.kagimacOS"), QStringLiteral("Orion")},
        },
        {
            {QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack")},
            {QStringLiteral("com.hnc.Discord"), QStringLiteral("Discord")},
            {QStringLiteral("net.whatsapp.WhatsApp"), QStringLiteral("WhatsApp")},
            {QStringLiteral("org.whispersystems.signal-desktop"), QStringLiteral("Signal")},
            {QStringLiteral("ru.keepcoder.Telegram"), QStringLiteral("Telegram")},
            {QStringLiteral("com.facebook.archon"), QStringLiteral("Messenger")},
        },
        {
            {QStringLiteral("org.mozilla.plugincontainer"), QStringLiteral("org.mozilla.firefox")},
        },
        {
            QStringLiteral("meet.google.com"),
            QStringLiteral("zoom.us"),
            QStringLiteral("zoom.com"),
            QStringLiteral("teams.microsoft.com"),
            QStringLiteral("teams.live.com"),
            QStringLiteral("teams.cloud.microsoft"),
            QStringLiteral("webex.com"),
            QStringLiteral("whereby.com"),
            QStringLiteral("meet.jit.si"),
            QStringLiteral("8x8.vc"),
            QStringLiteral("around.co"),
            QStringLiteral("app.chime.aws"),
            QStringLiteral("meet.goto.com"),
            QStringLiteral("bluejeans.com"),
            QStringLiteral("app.gather.town"),
        },
        {
            QStringLiteral("com.apple.Safari"),
            QStringLiteral("com.apple.SafariTechnologyPreview"),
            QStringLiteral("com.kagi.kagimacOS"),
        });
    return catalog;
}

// Cuts whole components off the end until the rest is a key: com.google.Chrome.helper becomes
// com.google.Chrome. Because only whole components are cut, com.microsoft.teams2 can never be
// taken for com.microsoft.teams.
std::optional<QString> CallAppCatalog::lookup(const QString& bundleID, const Table& table) {
    if (table.contains(bundleID)) {
        return bundleID;
    }
    QStringList components = bundleID.split(u'.', Qt::SkipEmptyParts);
    // The full identifier was tried above, so a component is removed before each test. The last
    // prefix tried is a single component, and an identifier with just one component has no prefix
    // to try.
    while (components.size() >= 2) {
        components.removeLast();
        const QString prefix = components.join(u'.');
        if (table.contains(prefix)) {
            return prefix;
        }
    }
    return std::nullopt;
}

std::optional<CallAppCatalog::Classification> CallAppCatalog::classify(const QString& bundleID,
                                                                       const std::optional<QString>& frontmost) const {
    // One step only: the result is not looked up among the aliases again. The alias must match
    // exactly, so org.mozilla.plugincontainer becomes org.mozilla.firefox, but a longer identifier
    // that starts with it stays as it is.
    const QString identifier = aliases.value(bundleID, bundleID);
    // The order of the three lookups decides for an identifier that matches in more than one
    // table: call app before browser, browser before huddle app.
    if (auto key = lookup(identifier, callApps)) {
        return Classification{CallAppKind::callApp, std::move(*key)};
    }
    if (auto key = lookup(identifier, browsers)) {
        return Classification{CallAppKind::browser, std::move(*key)};
    }
    if (auto key = lookup(identifier, huddleApps)) {
        return Classification{CallAppKind::huddle, std::move(*key)};
    }
    // The identifier of a WebKit process does not say which browser it works for, so the app in
    // front decides. With com.kagi.kagimacOS in front, a process whose identifier starts with the
    // prefix counts as that browser; with an app in front that is not in webKitBrowsers, the
    // standard catalogue gives com.apple.Safari.
    if (identifier.startsWith(webKitHelperPrefix())) {
        if (frontmost && webKitBrowsers.contains(*frontmost)) {
            return Classification{CallAppKind::browser, *frontmost};
        }
        // The literal covers a catalogue without WebKit browsers, where first() would have no
        // element to return.
        return Classification{CallAppKind::browser,
                              webKitBrowsers.isEmpty() ? QStringLiteral("com.apple.Safari") : webKitBrowsers.first()};
    }
    return std::nullopt;
}

// Does not shorten the identifier as lookup does: com.google.Chrome.helper has no name here. Pass
// the identifier that classify returned.
std::optional<QString> CallAppCatalog::displayName(const QString& bundleID) const {
    for (const Table* table : {&callApps, &browsers, &huddleApps}) {
        if (const auto it = table->constFind(bundleID); it != table->constEnd()) {
            return *it;
        }
    }
    return std::nullopt;
}

bool CallAppCatalog::isMeetingHost(const std::optional<QString>& host) const {
    if (!host) {
        return false;
    }
    QString name = text::trimmed(text::lowercased(*host));
    if (name.isEmpty()) {
        return false;
    }
    // DNS names may end in a dot for the root, so zoom.us. is the same host as zoom.us.
    if (name.endsWith(u'.')) {
        name.chop(1);
    }
    for (const QString& meetingHost : meetingHosts) {
        // The character before the matching end must be a dot. For us02web.zoom.us that is index
        // 15 - 7 - 1 = 7, the dot, so it matches; for notzoom.us it is index 2, a t, so it does
        // not. The size test comes first to keep that index from going below 0.
        if (name == meetingHost ||
            (name.size() > meetingHost.size() && name.endsWith(meetingHost) &&
             name.at(name.size() - meetingHost.size() - 1) == u'.')) {
            return true;
        }
    }
    return false;
}

}  // namespace orbly
