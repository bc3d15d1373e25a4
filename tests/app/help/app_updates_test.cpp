// The app's own update wiring (AppUpdates, SettingsUpdateStorage) with a key of the test's:
// the key the build table names reaches the checker, a find badges the tray, and the
// checker's dates and versions land in the app's settings.
#include "app/shell/app_updates.h"
#include "app/shell/menu_bar_item.h"
#include "app/shell/settings_update_storage.h"
#include "corvana/updates/corvana_updater.h"
#include "kit/foundation/settings_store.h"
#include "tests/app/corvana_updates/fakes.h"
#include "tests/app/corvana_updates/test_keys.h"

#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

const QString feedURL = QStringLiteral("https://orbly.example/updates/orbly/appcast.xml");

// The version goes into the title and the version element alike. A signature covers these exact
// bytes, so it has to be made from the very array that is served, not from a second, differently
// built one.
QByteArray feedOffering(const QByteArray& version) {
    return "<?xml version=\"1.0\"?>\n"
           "<rss version=\"2.0\" xmlns:corvana=\"https://corvana.app/xml-namespaces/updates\"><channel>"
           "<title>Orbly</title><item><title>Orbly " + version + "</title>"
           "<corvana:version>" + version + "</corvana:version>"
           "<pubDate>Thu, 17 Dec 2026 10:00:00 +0000</pubDate>"
           "<description>Sharper notch.</description></item></channel></rss>\n";
}

// The build calls itself 0.1.0, so a feed offering 0.2.0 is an update for it. The raw key bytes
// are carried as base64 text, and the map has no feed entry, which leaves the website as the only
// source of the address.
QVariantMap buildInfo(const QByteArray& publicKey) {
    return {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("0.1.0")},
            {QStringLiteral("CFBundleVersion"), QStringLiteral("0.1.0")},
            {QStringLiteral("CorvanaWebsite"), QStringLiteral("https://orbly.example/")},
            {QStringLiteral("CorvanaUpdatePublicKey"), QString::fromLatin1(publicKey.toBase64())}};
}

// Both cases serve the same feed with the same signature, and only the key in the build info
// differs. A difference in the outcome therefore comes from the key.
TEST(AppUpdates, TheBuildsKeyChecksTheFeedBadgesTheTrayAndStoresTheDate) {
    TestKeys signer;
    TestKeys stranger;
    struct Case {
        const char* name;
        QByteArray buildKey;
        bool announced;
    };
    const Case cases[] = {
        {"the key that signed the feed", signer.publicKey, true},
        {"another key", stranger.publicKey, false},
    };
    for (const Case& c : cases) {
        MemorySettingsStore settings;
        // Automatic checks have to be on before start, because the schedule fired further down
        // belongs to them.
        settings.setValue(QLatin1String(SettingsUpdateStorage::kAutomaticChecksKey), true);
        const QByteArray feed = feedOffering("0.2.0");
        // The signature is served under the feed's address with ".sig" added, and signer makes it
        // in both cases. With the stranger's key in the build it cannot verify.
        std::map<QString, corvana::FeedFetcher::Result> responses{{feedURL, feed},
                                                                  {feedURL + ".sig", signer.signatureText(feed)}};
        std::vector<QString> requested;
        WindowLog windows;
        TimerLog schedule;
        AppUpdates::Seams seams;
        // The factories capture locals by reference. These are declared before the updater, so
        // they are still alive when the updater and what it made are destroyed.
        seams.fetcher = [&] { return std::make_unique<MapFetcher>(&responses, &requested); };
        seams.windows = [&] { return std::make_unique<RecordingWindows>(&windows); };
        seams.timer = [&] { return std::make_unique<ManualTimer>(&schedule); };

        corvana::CorvanaUpdater updater;
        AppUpdates::start(updater, settings, buildInfo(c.buildKey), std::move(seams));
        ASSERT_TRUE(updater.isRunning()) << c.name << ": " << updater.disabledReason().value_or(QString()).toStdString();
        MenuBarActions actions;
        actions.updater = &updater;
        MenuBarItem tray(std::move(actions));
        ASSERT_NE(tray.trayIcon(), nullptr);
        // Taken before any check has run, this is the unbadged icon that the later one is compared
        // with.
        const QImage plain = tray.trayIcon()->icon().pixmap(64, 64).toImage();

        // Due at once: never checked before.
        ASSERT_TRUE(schedule.fire) << c.name;
        // A copy is called because a check that arms its timer again may assign schedule.fire
        // while the call is still running.
        const auto fire = schedule.fire;
        fire();
        // The feed of the build's website.
        EXPECT_EQ(requested, (std::vector<QString>{feedURL, feedURL + ".sig"})) << c.name;
        // The feed and its signature were both fetched in either case, so a wrong key shows up
        // only here: the version is not announced.
        EXPECT_EQ(updater.pendingUpdateVersion().has_value(), c.announced) << c.name;
        EXPECT_EQ(tray.updateAvailableAction()->isVisible(), c.announced) << c.name;
        EXPECT_EQ(tray.trayIcon()->toolTip(), c.announced ? QStringLiteral("Orbly, update available") : QStringLiteral("Orbly"))
            << c.name;
        EXPECT_EQ(tray.trayIcon()->icon().pixmap(64, 64).toImage() != plain, c.announced) << c.name;
        // Each check is remembered in the settings, as a date, and read back.
        const QVariant stored = settings.value(QLatin1String(SettingsUpdateStorage::kLastCheckDateKey));
        // The stored type is checked by itself, since a date kept as text could also pass the
        // toDateTime comparison below.
        EXPECT_EQ(stored.typeId(), QMetaType::QDateTime) << c.name;
        EXPECT_EQ(updater.lastUpdateCheckDate(), stored.toDateTime()) << c.name;
        // A version from a feed that failed verification must not be remembered. A missing setting
        // reads as an empty string, which is what the second case expects.
        EXPECT_EQ(settings.value(QLatin1String(SettingsUpdateStorage::kNewestSeenVersionKey)).toString(),
                  c.announced ? QStringLiteral("0.2.0") : QString())
            << c.name;
    }
}

TEST(AppUpdates, ABuildWithoutAWebsiteOrFeedNeverChecks) {
    MemorySettingsStore settings;
    TestKeys keys;
    QVariantMap info = buildInfo(keys.publicKey);
    // With the website gone and no feed entry present, there is nothing left to form an address
    // from.
    info.remove(QStringLiteral("CorvanaWebsite"));
    bool fetcherMade = false;
    AppUpdates::Seams seams;
    // The factory only notes that it was asked. It can return null because a checker that is
    // disabled for want of a feed must not get as far as making a fetcher.
    seams.fetcher = [&] {
        fetcherMade = true;
        return std::unique_ptr<corvana::FeedFetcher>();
    };
    corvana::CorvanaUpdater updater;
    AppUpdates::start(updater, settings, info, std::move(seams));
    EXPECT_FALSE(updater.isRunning());
    EXPECT_EQ(updater.disabledReason(), QStringLiteral("No CorvanaUpdateFeedURL in the build configuration and no "
                                                       "feed URL passed to start(feedURL:)."));
    EXPECT_FALSE(fetcherMade);
    // A feed entry of its own wins over the website.
    corvana::CorvanaUpdater own;
    // Both entries are now present. The website alone would give an https address, so a refusal
    // that quotes the http one proves the feed entry was taken.
    info.insert(QStringLiteral("CorvanaWebsite"), QStringLiteral("https://orbly.example/"));
    info.insert(QStringLiteral("CorvanaUpdateFeedURL"), QStringLiteral("http://elsewhere.example/feed.xml"));
    AppUpdates::start(own, settings, info);
    EXPECT_EQ(own.disabledReason(), QStringLiteral("Feed URL must be https: http://elsewhere.example/feed.xml"));
}

}  // namespace
}  // namespace orbly::test
