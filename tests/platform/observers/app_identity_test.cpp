/*
 * Checks how running programs and installed desktop entries are tied to bundle identifiers, in
 * both directions. The tests write small desktop files and mimeapps.list files into temporary
 * folders and build an AppIdentityResolver over them. Its resolve() goes from window and process
 * hints to an identity, find() goes from an identifier back to the installed entry, and
 * applications() lists the entries fit for a menu. Both directions rest on one table of
 * counterparts, which the last tests also compare with the call catalogue and the default audio
 * player.
 */
#include "platform/observers/app_identity.h"

#include "kit/calls/call_app_catalog.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace orbly::platform {
namespace {

// Makes the parent folders first, so a name such as kde/konsole.desktop works, and replaces a file
// that is already there. The file is closed on return, so its text is on disk before a resolver
// reads it. A failed ASSERT_TRUE leaves only this helper: the test is marked failed, but the
// caller goes on.
void writeDesktopFile(const QString& folder, const QString& name, const QString& body) {
    QDir().mkpath(QFileInfo(QDir(folder).filePath(name)).path());
    QFile file(QDir(folder).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body.toUtf8());
}

// Gives each test a folder of its own with three entries. The test of the whole application list
// expects exactly these three, so an entry added here changes its result.
class AppIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = QString::fromStdString(dir.path().string());
        // The startup class differs from both the id and the program name, so a match on BigEditor
        // can come from StartupWMClass alone. The Exec in the action group is not the entry's own.
        writeDesktopFile(folder, QStringLiteral("org.example.Editor.desktop"),
                         QStringLiteral("[Desktop Entry]\nName=Editor\nExec=\"/opt/editor/bin/edit\" %F\n"
                                        "StartupWMClass=BigEditor\n[Desktop Action new]\nExec=other\n"));
        writeDesktopFile(folder, QStringLiteral("firefox-esr.desktop"),
                         QStringLiteral("[Desktop Entry]\nExec=/usr/lib/firefox-esr/firefox-esr %u\n"));
        // A file in a subfolder takes the folder into its id, with a dash for the slash:
        // kde/konsole.desktop becomes kde-konsole.
        writeDesktopFile(folder, QStringLiteral("kde/konsole.desktop"),
                         QStringLiteral("[Desktop Entry]\nExec=konsole\n"));
    }
    orbly::testing::TempDir dir;
    QString folder;
};

TEST_F(AppIdentityTest, DesktopFilesAreMatchedByHintClassIdAndProgram) {
    // The second argument is the folder read in place of /proc. A path that does not exist, with
    // no pid in the rows, keeps the machine's own processes out of the result.
    AppIdentityResolver resolver({folder}, QStringLiteral("/nonexistent"));
    struct Case {
        const char* what;
        AppIdentityHints hints;
        const char* desktopID;
        const char* bundleID;
    };
    // A hint may carry the .desktop suffix or not: org.example.Editor.desktop and kde-konsole both
    // match. The last two rows have no desktop file, so the desktop id stays empty: XTerm comes
    // out as the class is spelt, while Spotify still gets com.spotify.client from the table.
    const std::vector<Case> cases{
        {"startup class", {std::nullopt, "bigeditor", "BigEditor", ""}, "org.example.Editor", "org.example.Editor"},
        {"hint", {std::nullopt, "", "", "org.example.Editor.desktop"}, "org.example.Editor", "org.example.Editor"},
        {"id as class, a known counterpart", {std::nullopt, "Navigator", "firefox-esr", ""}, "firefox-esr",
         "org.mozilla.firefox"},
        {"subfolder id", {std::nullopt, "konsole", "konsole-x", "kde-konsole"}, "kde-konsole", "kde-konsole"},
        {"no desktop file: the class", {std::nullopt, "xterm", "XTerm", ""}, "", "XTerm"},
        {"known by class only", {std::nullopt, "spotify", "Spotify", ""}, "", "com.spotify.client"},
    };
    for (const Case& c : cases) {
        const AppIdentity identity = resolver.resolve(c.hints);
        EXPECT_EQ(identity.desktopFileID, QString::fromLatin1(c.desktopID)) << c.what;
        EXPECT_EQ(identity.bundleID, QString::fromLatin1(c.bundleID)) << c.what;
    }
}

TEST_F(AppIdentityTest, TheProcessExecutableFindsItsDesktopFile) {
    // This test program itself, through /proc, matched on its Exec line.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // The file's name has nothing to do with the program, so the id self can only be reached
    // through the Exec line. The --flag after the path must not prevent the match.
    writeDesktopFile(folder, QStringLiteral("self.desktop"),
                     QStringLiteral("[Desktop Entry]\nExec=%1 --flag\n").arg(exe));
    AppIdentityResolver resolver({folder});
    AppIdentityHints hints;
    // With the pid as the only hint, the resolver has to find the executable's path itself, which
    // is why it was built with the real /proc.
    hints.pid = int(::getpid());
    const AppIdentity identity = resolver.resolve(hints);
    EXPECT_EQ(identity.executable, exe);
    EXPECT_EQ(identity.desktopFileID, QStringLiteral("self"));
    EXPECT_EQ(identity.bundleID, QStringLiteral("self"));
}

// Back from a bundle identifier to the installed entry: through the counterpart table,
// else as a desktop-file id; localised names, icons and hidden entries.
TEST_F(AppIdentityTest, BundleIdentifiersFindTheirInstalledEntries) {
    // The language cases rest on these keys: de_DE has no key of its own and takes Name[de], fr_FR
    // prefers its exact key to the shorter Name[fr], and ja_JP has neither and takes the plain
    // Name.
    writeDesktopFile(folder, QStringLiteral("spotify.desktop"),
                     QStringLiteral("[Desktop Entry]\nType=Application\nName=Spotify\nName[de]=Spotify DE\n"
                                    "Name[fr_FR]=Spotify FR\nName[fr]=Spotify fr\nIcon=spotify-client\nExec=spotify %U\n"));
    // In the file the name reads Tool\sBox, where \s is the escape for a space, so it must come
    // out as Tool Box. The Name in the action group must not replace it.
    writeDesktopFile(folder, QStringLiteral("org.example.Tool.desktop"),
                     QStringLiteral("[Desktop Entry]\nType=Application\nName=Tool\\sBox\n"
                                    "Icon=/opt/tool/tool.png\n[Desktop Action x]\nName=Not this\n"));
    writeDesktopFile(folder, QStringLiteral("org.example.Term.desktop"),
                     QStringLiteral("[Desktop Entry]\nType=Application\nName=Term\nExec=term\n"
                                    "Categories=System;TerminalEmulator;\n"));
    // TerminalEmulators is one letter longer than the real category, so a search for the text
    // anywhere in the line would take this entry for a terminal. Categories have to be compared as
    // whole items.
    writeDesktopFile(folder, QStringLiteral("org.example.TermLike.desktop"),
                     QStringLiteral("[Desktop Entry]\nType=Application\nName=TermLike\nExec=termlike\n"
                                    "Categories=System;TerminalEmulators;Utility\n"));
    // This folder lies inside the system one. Rows that pass folder alone still find the Tool,
    // because seen from there the copy's id has the subfolder in it: user-org.example.Tool.
    const QString user = QString::fromStdString((dir / "user").string());
    // The user's copy marks a system entry as removed.
    writeDesktopFile(user, QStringLiteral("org.example.Tool.desktop"), QStringLiteral("[Desktop Entry]\nHidden=true\n"));

    struct Case {
        const char* what;
        QStringList folders;
        const char* language;
        const char* bundleID;
        std::optional<InstalledApp> expected;
        // Relative to folder, with the slash kept where the id has a dash. Rows that expect no
        // entry leave it empty.
        const char* file = "";
    };
    // The answer carries the table's identifier, not the one asked for: COM.SPOTIFY.CLIENT returns
    // com.spotify.client, and firefox-esr returns org.mozilla.firefox. In the hidden row user
    // stands before folder, as the copy in the earlier folder decides.
    const std::vector<Case> cases{
        {"counterpart, German", {folder}, "de_DE", "com.spotify.client",
         InstalledApp{"com.spotify.client", "spotify", "Spotify DE", "spotify-client"}, "spotify.desktop"},
        {"counterpart, case, French of France", {folder}, "fr_FR", "COM.SPOTIFY.CLIENT",
         InstalledApp{"com.spotify.client", "spotify", "Spotify FR", "spotify-client"}, "spotify.desktop"},
        {"no name in the language", {folder}, "ja_JP", "com.spotify.client",
         InstalledApp{"com.spotify.client", "spotify", "Spotify", "spotify-client"}, "spotify.desktop"},
        {"desktop-file id, escapes undone", {folder}, "en_US", "org.example.Tool",
         InstalledApp{"org.example.Tool", "org.example.Tool", "Tool Box", "/opt/tool/tool.png"}, "org.example.Tool.desktop"},
        {"an entry without a Name shows its id", {folder}, "en_US", "kde-konsole",
         InstalledApp{"kde-konsole", "kde-konsole", "kde-konsole", ""}, "kde/konsole.desktop"},
        {"the desktop-file id of a counterpart", {folder}, "en_US", "firefox-esr",
         InstalledApp{"org.mozilla.firefox", "firefox-esr", "firefox-esr", ""}, "firefox-esr.desktop"},
        {"a terminal by its category", {folder}, "en_US", "org.example.Term",
         InstalledApp{"org.example.Term", "org.example.Term", "Term", "", true}, "org.example.Term.desktop"},
        {"a category that only begins alike", {folder}, "en_US", "org.example.TermLike",
         InstalledApp{"org.example.TermLike", "org.example.TermLike", "TermLike", "", false}, "org.example.TermLike.desktop"},
        {"hidden by the user's copy", {user, folder}, "en_US", "org.example.Tool", std::nullopt},
        {"not installed", {folder}, "en_US", "com.example.missing", std::nullopt},
        {"empty", {folder}, "en_US", "", std::nullopt},
    };
    for (const Case& c : cases) {
        AppIdentityResolver resolver(c.folders, QStringLiteral("/nonexistent"), QString::fromLatin1(c.language));
        auto expected = c.expected;
        if (expected) {
            // The entry carries the path of the desktop file it was read from.
            expected->path = folder + QLatin1Char('/') + QString::fromLatin1(c.file);
        }
        EXPECT_EQ(resolver.find(QString::fromLatin1(c.bundleID)), expected) << c.what;
    }
}

TEST_F(AppIdentityTest, TheApplicationsListTheEntriesOfMenusByNameAndSeeNewInstalls) {
    // NoDisplay=true here, and Type=Link in the next file, keep an entry out of the list. The
    // fixture's entries have no Type at all and are still listed.
    writeDesktopFile(folder, QStringLiteral("hidden-helper.desktop"),
                     QStringLiteral("[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\n"));
    writeDesktopFile(folder, QStringLiteral("link.desktop"), QStringLiteral("[Desktop Entry]\nType=Link\nName=Link\n"));
    AppIdentityResolver resolver({folder}, QStringLiteral("/nonexistent"), QStringLiteral("en_US"));
    // Asks the same resolver again at each call, so the second use shows that a file written after
    // the resolver was built is picked up.
    const auto names = [&] {
        QStringList list;
        for (const InstalledApp& app : resolver.applications()) {
            list << app.name + QLatin1Char('=') + app.bundleID;
        }
        return list;
    };
    EXPECT_EQ(names(), (QStringList{"Editor=org.example.Editor", "firefox-esr=org.mozilla.firefox",
                                    "kde-konsole=kde-konsole"}));
    EXPECT_FALSE(resolver.find(QStringLiteral("org.example.Ápp")));
    writeDesktopFile(folder, QStringLiteral("org.example.App.desktop"),
                     QStringLiteral("[Desktop Entry]\nType=Application\nName=Ápp ✨\n"));
    // Á has a higher code point than E, yet Ápp comes before Editor, so the names cannot be sorted
    // by plain character value.
    EXPECT_EQ(names().first(), QStringLiteral("Ápp ✨=org.example.App"));
    EXPECT_TRUE(resolver.find(QStringLiteral("org.example.app")));
}

TEST(AppIdentity, FakeInstalledAppsFindIgnoringCase) {
    FakeInstalledApps fake;
    fake.apps = {{"org.example.One", "one", "One", "one"}};
    EXPECT_EQ(fake.find(QStringLiteral("ORG.example.one"))->name, QStringLiteral("One"));
    EXPECT_FALSE(fake.find(QStringLiteral("org.example.two")));
    EXPECT_FALSE(fake.find(QString()));
}

TEST(AppIdentity, CounterpartsIgnoreCase) {
    EXPECT_EQ(AppIdentityResolver::counterpartBundleID(QStringLiteral("Chromium")),
              QStringLiteral("org.chromium.Chromium"));
    EXPECT_FALSE(AppIdentityResolver::counterpartBundleID(QString()));
    // An unknown name gives an empty result, not the name itself; falling back to the class or the
    // desktop-file id is left to resolve().
    EXPECT_FALSE(AppIdentityResolver::counterpartBundleID(QStringLiteral("unknown-app")));
}

// Linux builds of the call catalogue's apps reach it under the catalogue's identifiers.
TEST(AppIdentity, CallAppsClassifyAsTheCatalogueSays) {
    // An app can have several rows, since its Linux builds go by different names. A name that
    // already equals the catalogue's, such as com.brave.Browser, must still have a counterpart, as
    // an empty result fails the first check.
    const struct {
        const char* linuxName;
        const char* bundleID;
        CallAppKind kind;
        const char* displayName;
    } cases[] = {
        {"zoom", "us.zoom.xos", CallAppKind::callApp, "Zoom"},
        {"us.zoom.Zoom", "us.zoom.xos", CallAppKind::callApp, "Zoom"},
        {"teams-for-linux", "com.microsoft.teams2", CallAppKind::callApp, "Microsoft Teams"},
        {"skypeforlinux", "com.skype.skype", CallAppKind::callApp, "Skype"},
        {"com.skype.Client", "com.skype.skype", CallAppKind::callApp, "Skype"},
        {"webex", "Cisco-Systems.Spark", CallAppKind::callApp, "Webex"},
        {"brave-browser", "com.brave.Browser", CallAppKind::browser, "Brave"},
        {"Brave-browser", "com.brave.Browser", CallAppKind::browser, "Brave"},
        {"com.brave.Browser", "com.brave.Browser", CallAppKind::browser, "Brave"},
        {"opera", "com.operasoftware.Opera", CallAppKind::browser, "Opera"},
        {"com.opera.Opera", "com.operasoftware.Opera", CallAppKind::browser, "Opera"},
        {"google-chrome-stable", "com.google.Chrome", CallAppKind::browser, "Google Chrome"},
        {"com.microsoft.Edge", "com.microsoft.edgemac", CallAppKind::browser, "Microsoft Edge"},
        {"com.vivaldi.Vivaldi", "com.vivaldi.Vivaldi", CallAppKind::browser, "Vivaldi"},
        {"firefox-esr", "org.mozilla.firefox", CallAppKind::browser, "Firefox"},
        {"chromium", "org.chromium.Chromium", CallAppKind::browser, "Chromium"},
        {"telegram-desktop", "ru.keepcoder.Telegram", CallAppKind::huddle, "Telegram"},
        {"TelegramDesktop", "ru.keepcoder.Telegram", CallAppKind::huddle, "Telegram"},
        {"org.signal.Signal", "org.whispersystems.signal-desktop", CallAppKind::huddle, "Signal"},
        {"com.discordapp.Discord", "com.hnc.Discord", CallAppKind::huddle, "Discord"},
        {"slack", "com.tinyspeck.slackmacgap", CallAppKind::huddle, "Slack"},
    };
    const auto& catalog = CallAppCatalog::standard();
    for (const auto& c : cases) {
        const auto bundleID = AppIdentityResolver::counterpartBundleID(QString::fromLatin1(c.linuxName));
        // Has to stop the test on a mismatch, because bundleID is dereferenced next and could be
        // empty.
        ASSERT_EQ(bundleID, QString::fromLatin1(c.bundleID)) << c.linuxName;
        const auto found = catalog.classify(*bundleID, std::nullopt);
        ASSERT_TRUE(found) << c.linuxName;
        EXPECT_EQ(found->kind, c.kind) << c.linuxName;
        EXPECT_EQ(found->bundleID, *bundleID) << c.linuxName;
        EXPECT_EQ(catalog.displayName(found->bundleID), QString::fromLatin1(c.displayName)) << c.linuxName;
    }
}

}  // namespace
}  // namespace orbly::platform

namespace orbly::platform {
namespace {

// The desktop's default audio player stands for the music player, read from
// mimeapps.list files in temporary config and data folders.
TEST(AppIdentityDefaultPlayer, TheAudioHandlerCarriesTheMusicPlayerUnlessTheTableKnowsIt) {
    struct Case {
        const char* what;
        // The user's config file and the data folder's file ("" writes none).
        const char* userList;
        const char* dataList;
        const char* desktopID;
        const char* bundleID;
    };
    // In the second row the user's file names x-player, so the data folder's choice of other does
    // not count and other keeps its own id. In the third the user's file has only an added
    // association, which is no default, so the data folder's file decides. Spotify keeps its table
    // identifier even as the handler, and a handler for audio/flac does not make x-player the
    // music player.
    const std::vector<Case> cases{
        {"user handler", "[Default Applications]\naudio/mpeg=x-player.desktop;other.desktop;\n", "", "x-player",
         "com.apple.Music"},
        {"user file first", "[Default Applications]\naudio/mpeg=x-player.desktop\n",
         "[Default Applications]\naudio/mpeg=other.desktop\n", "other", "other"},
        {"data folder's file when the user sets none", "[Added Associations]\naudio/mpeg=other.desktop\n",
         "[Default Applications]\naudio/mpeg=x-player.desktop\n", "x-player", "com.apple.Music"},
        {"a table row's app keeps its row", "[Default Applications]\naudio/mpeg=spotify.desktop\n", "", "spotify",
         "com.spotify.client"},
        {"no handler set", "", "", "x-player", "x-player"},
        {"another type's handler", "[Default Applications]\naudio/flac=x-player.desktop\n", "", "x-player",
         "x-player"},
    };
    for (const Case& c : cases) {
        // A new folder for each row, so that a mimeapps.list written for one cannot decide the
        // next.
        orbly::testing::TempDir dir;
        const QString root = QString::fromStdString(dir.path().string());
        const QString apps = root + QStringLiteral("/data/applications");
        writeDesktopFile(apps, QStringLiteral("x-player.desktop"), QStringLiteral("[Desktop Entry]\nName=X Player\nExec=xplay %U\n"));
        writeDesktopFile(apps, QStringLiteral("spotify.desktop"), QStringLiteral("[Desktop Entry]\nName=Spotify\nExec=spotify %U\n"));
        writeDesktopFile(apps, QStringLiteral("other.desktop"), QStringLiteral("[Desktop Entry]\nName=Other\nExec=other\n"));
        if (*c.userList) {
            writeDesktopFile(root + QStringLiteral("/config"), QStringLiteral("mimeapps.list"), QString::fromUtf8(c.userList));
        }
        if (*c.dataList) {
            writeDesktopFile(apps, QStringLiteral("mimeapps.list"), QString::fromUtf8(c.dataList));
        }
        // The list files go in order of precedence, the user's first. Either may be missing; with
        // neither, x-player keeps its own id.
        AppIdentityResolver resolver({apps}, QStringLiteral("/nonexistent"), {},
                                     {root + QStringLiteral("/config/mimeapps.list"), apps + QStringLiteral("/mimeapps.list")});
        AppIdentityHints hints;
        hints.desktopFileHint = QString::fromLatin1(c.desktopID);
        EXPECT_EQ(resolver.resolve(hints).bundleID, QString::fromLatin1(c.bundleID)) << c.what;
        // The reverse lookup agrees.
        const auto installed = resolver.find(QString::fromLatin1(c.bundleID));
        ASSERT_TRUE(installed.has_value()) << c.what;
        EXPECT_EQ(installed->desktopFileID, QString::fromLatin1(c.desktopID)) << c.what;
    }
}

}  // namespace
}  // namespace orbly::platform
