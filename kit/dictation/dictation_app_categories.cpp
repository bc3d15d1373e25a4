/*
 * Sorts the app and page receiving dictated text into a category, and reports which known
 * dictation app is running. context lets page text through only for a browser and cuts it to a
 * host; category then tries that host and its parent domains before the bundle identifier.
 * Identifiers and hosts are compared in lower case throughout. The tables are function-local
 * statics, built on first use and shared by later calls.
 */
#include "kit/dictation/dictation_app_categories.h"

#include "kit/foundation/qstring_text.h"

#include <QUrl>

#include <array>
#include <utility>

namespace orbly::DictationAppCategories {

namespace {

// Refers to braced lists that live only until the full expression calling buildTable ends, so a
// CategoryList must not be stored.
struct CategoryList {
    AppCategory category;
    std::initializer_list<const char*> entries;
};

QHash<QString, AppCategory> buildTable(std::initializer_list<CategoryList> lists) {
    QHash<QString, AppCategory> table;
    for (const CategoryList& list : lists) {
        for (const char* entry : list.entries) {
            // Later lists overwrite earlier ones for a repeated key. Lookups must be lower-case:
            // "net.whatsapp.WhatsApp" is stored as "net.whatsapp.whatsapp".
            table.insert(text::lowercased(QString::fromUtf8(entry)), list.category);
        }
    }
    return table;
}

}  // namespace

const QHash<QString, AppCategory>& bundleCategories() {
    static const QHash<QString, AppCategory> table = buildTable({
        {AppCategory::chat,
         {"com.apple.MobileSMS", "net.whatsapp.WhatsApp", "desktop.WhatsApp", "ru.keepcoder.Telegram",
          "org.telegram.desktop", "com.hnc.Discord", "org.whispersystems.signal-desktop", "com.facebook.archon",
          "com.facebook.archon.developerID", "jp.naver.line.mac", "com.tencent.xinWeChat", "com.viber.osx"}},
        {AppCategory::workChat,
         {"com.tinyspeck.slackmacgap", "com.microsoft.teams", "com.microsoft.teams2", "com.google.Chat",
          "com.webex.meetingmanager", "com.mattermost.desktop", "im.riot.app", "com.zulip.Zulip"}},
        {AppCategory::email,
         {"com.apple.mail", "com.microsoft.Outlook", "com.readdle.smartemail-Mac", "com.readdle.SparkDesktop",
          "com.superhuman.electron", "it.bloop.airmail2", "com.mimestream.Mimestream", "org.mozilla.thunderbird",
          "com.canarymail.mac", "com.parcelle.app"}},
        {AppCategory::code,
         {"com.apple.dt.Xcode", "com.microsoft.VSCode", "com.microsoft.VSCodeInsiders",
          "com.todesktop.230313mzl4w4u92", "dev.zed.Zed", "dev.zed.Zed-Preview", "com.apple.Terminal",
          "com.googlecode.iterm2", "com.mitchellh.ghostty", "dev.warp.Warp-Stable", "net.kovidgoyal.kitty",
          "io.alacritty", "com.github.wez.wezterm", "com.jetbrains.intellij", "com.jetbrains.pycharm",
          "com.jetbrains.WebStorm", "com.jetbrains.goland", "com.jetbrains.rider", "com.jetbrains.CLion",
          "com.sublimetext.4", "com.panic.Nova", "com.barebones.bbedit", "com.exafunction.windsurf"}},
        {AppCategory::aiPrompt,
         {"com.openai.chat", "com.anthropic.claudefordesktop", "com.perplexity.mac", "com.openai.codex"}},
        {AppCategory::docs,
         {"com.apple.iWork.Pages", "com.microsoft.Word", "com.apple.Notes", "notion.id", "md.obsidian",
          "com.apple.TextEdit", "com.ulyssesapp.mac", "pro.writer.mac", "net.shinyfrog.bear", "com.craft.craft",
          "com.apple.freeform", "com.literatureandlatte.scrivener3", "com.google.drivefs"}},
    });
    return table;
}

const QHash<QString, AppCategory>& hostCategories() {
    // A key also answers for its subdomains, through hostCandidates: "github.com" covers
    // "gist.github.com". A "google.com" key would likewise cover every Google subdomain without a
    // closer key.
    static const QHash<QString, AppCategory> table = buildTable({
        {AppCategory::email,
         {"mail.google.com", "outlook.live.com", "outlook.office.com", "outlook.office365.com", "mail.yahoo.com",
          "app.fastmail.com", "mail.proton.me", "app.hey.com"}},
        {AppCategory::chat, {"web.whatsapp.com", "web.telegram.org", "discord.com", "messenger.com"}},
        {AppCategory::workChat, {"app.slack.com", "teams.microsoft.com", "teams.live.com", "chat.google.com"}},
        {AppCategory::aiPrompt,
         {"chatgpt.com", "chat.openai.com", "claude.ai", "gemini.google.com", "perplexity.ai",
          "copilot.microsoft.com"}},
        {AppCategory::code,
         {"github.com", "gitlab.com", "codesandbox.io", "replit.com", "stackblitz.com", "vscode.dev"}},
        {AppCategory::docs,
         {"docs.google.com", "notion.so", "www.notion.so", "coda.io", "quip.com", "word.cloud.microsoft",
          "onedrive.live.com"}},
    });
    return table;
}

const QSet<QString>& browsers() {
    // These go in as written, unlike the tables above, so a new entry has to be lower-case or
    // isBrowser will not find it.
    static const QSet<QString> set{
        QStringLiteral("com.apple.safari"),         QStringLiteral("com.apple.safaritechnologypreview"),
        QStringLiteral("com.google.chrome"),        QStringLiteral("com.google.chrome.beta"),
        QStringLiteral("com.google.chrome.canary"), QStringLiteral("org.chromium.chromium"),
        QStringLiteral("com.microsoft.edgemac"),    QStringLiteral("com.brave.browser"),
        QStringLiteral("company.thebrowser.browser"), QStringLiteral("company.thebrowser.dia"),
        QStringLiteral("org.mozilla.firefox"),      QStringLiteral("org.mozilla.firefoxdeveloperedition"),
        QStringLiteral("com.vivaldi.vivaldi"),      QStringLiteral("com.operasoftware.opera"),
        QStringLiteral("app.zen-browser.zen"),      QStringLiteral("com.kagi.kagimacos"),
    };
    return set;
}

bool isBrowser(const std::optional<QString>& bundleID) {
    return bundleID && browsers().contains(text::lowercased(*bundleID));
}

std::optional<QString> normalizedHost(QStringView input) {
    // Checked before the text is copied, so overlong page text costs no folding or parsing.
    if (input.size() > maxPageTextLength) {
        return std::nullopt;
    }
    QString host = text::lowercased(text::trimmed(input));
    if (host.contains(u"://")) {
        const QUrl url(host);
        const QString parsed = url.isValid() ? url.host() : QString();
        if (!parsed.isEmpty()) {
            host = parsed;
        }
    }
    // A fully qualified name may end in the root dot; "github.com." has to match "github.com".
    while (host.endsWith(u'.')) {
        host.chop(1);
    }
    // Bare text with a path or a space, like "github.com/login", is not taken as a host; text of
    // dots alone is empty by now.
    if (host.isEmpty() || host.contains(u'/') || host.contains(u' ')) {
        return std::nullopt;
    }
    return host;
}

// Runs from the full host to its parents, most specific first, and stops before the last label, so
// "a.mail.google.com" gives itself, "mail.google.com" and "google.com" but not "com". A single
// label such as "localhost" is returned alone.
QStringList hostCandidates(const QString& host) {
    const QStringList labels = host.split(u'.', Qt::SkipEmptyParts);
    if (labels.size() < 2) {
        return {host};
    }
    QStringList candidates;
    for (qsizetype i = 0; i + 1 < labels.size(); ++i) {
        candidates.append(labels.mid(i).join(u'.'));
    }
    return candidates;
}

// The order is host override, bundle override, built-in host, built-in bundle, then other. For
// "gist.github.com", an override on "github.com" is found at the second candidate and wins over
// one for the browser itself.
AppCategory category(const std::optional<QString>& bundleID, const std::optional<QString>& page,
                     const DictationCategoryOverrides& overrides) {
    const std::optional<QString> bundle = bundleID ? std::optional(text::lowercased(*bundleID)) : std::nullopt;
    const std::optional<QString> host = page ? normalizedHost(*page) : std::nullopt;
    const QStringList candidates = host ? hostCandidates(*host) : QStringList();
    if (!overrides.isEmpty()) {
        // The candidates are lower-case, so override keys must be too.
        for (const QString& candidate : candidates) {
            if (const auto it = overrides.constFind(candidate); it != overrides.constEnd()) {
                return *it;
            }
        }
        if (bundle) {
            if (const auto it = overrides.constFind(*bundle); it != overrides.constEnd()) {
                return *it;
            }
        }
    }
    // Reached when no override matched; the closest domain in the table decides before the app is
    // looked at.
    for (const QString& candidate : candidates) {
        if (const auto it = hostCategories().constFind(candidate); it != hostCategories().constEnd()) {
            return *it;
        }
    }
    if (!bundle) {
        return AppCategory::other;
    }
    return bundleCategories().value(*bundle, AppCategory::other);
}

DictationContext context(const std::optional<QString>& bundleID, const std::optional<QString>& appName,
                         std::optional<std::int32_t> processID, const std::optional<QString>& page,
                         const DictationCategoryOverrides& overrides) {
    std::optional<QString> host;
    // Page text from any other app is dropped, so that app is sorted by its bundle identifier and
    // the context gets no host.
    if (page && isBrowser(bundleID)) {
        host = normalizedHost(*page);
    }
    return DictationContext(bundleID, appName, processID, host, category(bundleID, host, overrides));
}

}  // namespace orbly::DictationAppCategories

namespace orbly::DictationCompetitors {

const QList<Competitor>& known() {
    // Order matters: when several of these run, runningCompetitor returns the first row.
    static const QList<Competitor> rows{
        {QStringLiteral("com.electron.wispr-flow"), QStringLiteral("Wispr Flow")},
        {QStringLiteral("com.superduper.superwhisper"), QStringLiteral("superwhisper")},
        {QStringLiteral("com.prakashjoshipax.VoiceInk"), QStringLiteral("VoiceInk")},
        {QStringLiteral("com.goodsnooze.MacWhisper"), QStringLiteral("MacWhisper")},
        {QStringLiteral("com.aquavoice.app"), QStringLiteral("Aqua")},
        {QStringLiteral("dev.phonon.app"), QStringLiteral("Phonon")},
    };
    return rows;
}

std::optional<QString> runningCompetitor(const QStringList& runningBundleIDs) {
    // A set of folded identifiers keeps each row to one lookup; the row is folded too, since
    // known() holds mixed case.
    QSet<QString> running;
    for (const QString& bundleID : runningBundleIDs) {
        running.insert(text::lowercased(bundleID));
    }
    for (const Competitor& row : known()) {
        if (running.contains(text::lowercased(row.bundleID))) {
            return row.name;
        }
    }
    return std::nullopt;
}

}  // namespace orbly::DictationCompetitors
