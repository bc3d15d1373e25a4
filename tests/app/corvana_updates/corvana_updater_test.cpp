/*
 * Drives CorvanaUpdater from both sides with a fake in place of the real checker. Harness installs
 * a maker, which start() calls once it accepts the configuration. After that the tests act as the
 * checker through h.framework and h.ui, and read the outcome from h.updater. Both pointers are
 * null until the maker has run, so a test must have a successful configuration behind it before
 * using them.
 */
#include "corvana/updates/corvana_updater.h"

#include "fakes.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using corvana::CorvanaUpdater;

namespace {

// A feed address and a Base64 key of 32 bytes, enough for start() to get as far as making the
// checker.
const QVariantMap goodInfo = {
    {QStringLiteral("CorvanaUpdateFeedURL"), QStringLiteral("https://updates.example.org/orbly/appcast.xml")},
    {QStringLiteral("CorvanaUpdatePublicKey"), QString::fromLatin1(QByteArray(32, 'k').toBase64())},
};

// An updater whose checker is a fake the test keeps a pointer to.
struct Harness {
    CorvanaUpdater updater;
    // Not owned: the maker hands the fake itself to the updater, so this is usable only while the
    // updater keeps it.
    FakeFramework* framework = nullptr;
    corvana::GentleReminderDelegate* ui = nullptr;
    QString feed;
    // Counts maker calls, which tells a start that was refused early from one that reached the
    // checker.
    int made = 0;
    // This and checkable are copied into the fake when it is made, so set them before start().
    // Later changes have to go through framework.
    std::optional<QString> startError;
    bool checkable = true;

    Harness() {
        // The lambda captures this, so a Harness has to stay at the address where it was built.
        updater.setFrameworkMaker([this](const corvana::FeedURLDelegate& feedDelegate, corvana::GentleReminderDelegate& reminders) {
            ++made;
            auto fake = std::make_unique<FakeFramework>();
            fake->startError = startError;
            fake->canCheck = checkable;
            // The raw pointer is taken here because the return below gives up ownership.
            framework = fake.get();
            ui = &reminders;
            feed = feedDelegate.feedURLString();
            return fake;
        });
    }
};

// Build 210 and display version 2.1 differ, so the tests can tell which of the two ends up in the
// pending version.
const corvana::UpdateItem item21{QStringLiteral("Orbly 2.1"), QStringLiteral("210"), QStringLiteral("2.1"), {}, {}, {}};

TEST(CorvanaUpdater, StartsOnceAndResolvesAgainAfterADisabledResult) {
    Harness h;
    EXPECT_EQ(h.updater.disabledReason(), QStringLiteral("Updater not started."));
    EXPECT_FALSE(h.updater.isRunning());

    h.updater.start(std::nullopt, {});
    // The empty map is refused before the maker is called.
    EXPECT_EQ(h.made, 0);
    EXPECT_TRUE(h.updater.disabledReason()->startsWith(QStringLiteral("No CorvanaUpdateFeedURL")));

    // Disabled keeps nothing: the next call resolves again.
    h.updater.start(std::nullopt, goodInfo);
    EXPECT_EQ(h.made, 1);
    EXPECT_TRUE(h.updater.isRunning());
    EXPECT_EQ(h.updater.disabledReason(), std::nullopt);
    EXPECT_TRUE(h.updater.canCheckForUpdates());
    EXPECT_EQ(h.feed, QStringLiteral("https://updates.example.org/orbly/appcast.xml"));

    // After success nothing changes, even with a feed that would be refused.
    h.updater.start(QUrl(QStringLiteral("http://elsewhere.example/a.xml")), {});
    EXPECT_EQ(h.made, 1);
    // The ignored call neither makes a second checker nor starts the first one again.
    EXPECT_EQ(h.framework->starts, 1);
    EXPECT_TRUE(h.updater.isRunning());
    EXPECT_EQ(h.updater.disabledReason(), std::nullopt);
}

TEST(CorvanaUpdater, AFailedStartKeepsTheCheckerAndIsNotRetried) {
    Harness h;
    h.startError = QStringLiteral("no network");
    h.updater.start(std::nullopt, goodInfo);
    EXPECT_FALSE(h.updater.isRunning());
    EXPECT_EQ(h.updater.disabledReason(), QStringLiteral("CorvanaUpdates failed to start: no network"));
    h.updater.start(std::nullopt, goodInfo);
    // Unlike a disabled result, a failed start has already made its checker, so the second call
    // doesn't reach the maker.
    EXPECT_EQ(h.made, 1);
}

TEST(CorvanaUpdater, MirrorsTheCheckersFlags) {
    Harness h;
    h.updater.start(std::nullopt, goodInfo);
    // The spy is attached after start(), so it counts only the change made below.
    QSignalSpy canCheck(&h.updater, &CorvanaUpdater::canCheckForUpdatesChanged);
    h.framework->setCanCheck(false);
    EXPECT_FALSE(h.updater.canCheckForUpdates());
    EXPECT_EQ(canCheck.count(), 1);
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // The signal carries no date, so the field has to be set before it is emitted.
    h.framework->lastCheck = when;
    emit h.framework->lastUpdateCheckDateChanged();
    EXPECT_EQ(h.updater.lastUpdateCheckDate(), when);
}

TEST(CorvanaUpdater, AScheduledFindInTheBackgroundBecomesThePendingVersion) {
    Harness h;
    h.updater.start(std::nullopt, goodInfo);
    ASSERT_TRUE(h.ui->supportsGentleScheduledUpdateReminders());
    // A tray app leaves a find that is not in immediate focus to itself.
    EXPECT_FALSE(h.ui->shouldHandleShowingScheduledUpdate(item21, false));
    EXPECT_TRUE(h.ui->shouldHandleShowingScheduledUpdate(item21, true));
    // The first argument says whether the checker shows the update itself. With false, the find is
    // left to the app and becomes pending.
    h.ui->willHandleShowingUpdate(false, item21);
    EXPECT_EQ(h.updater.pendingUpdateVersion(), QStringLiteral("2.1"));
    EXPECT_EQ(h.updater.updateMenuTitle(), QStringLiteral("Update Available (2.1)…"));

    // With the checker showing it, nothing is left pending.
    h.ui->willHandleShowingUpdate(true, corvana::UpdateItem{{}, QStringLiteral("300"), QStringLiteral("3.0"), {}, {}, {}});
    // A call with true neither records 3.0 nor clears 2.1. Clearing takes one of the two calls
    // that follow.
    EXPECT_EQ(h.updater.pendingUpdateVersion(), QStringLiteral("2.1"));
    h.ui->didGiveUserAttention();
    EXPECT_EQ(h.updater.pendingUpdateVersion(), std::nullopt);
    // Makes 2.1 pending again, so that the end of the session has something to clear.
    h.ui->willHandleShowingUpdate(false, item21);
    h.ui->willFinishUpdateSession();
    EXPECT_EQ(h.updater.pendingUpdateVersion(), std::nullopt);

    // With the regular policy, the same background find that was refused above goes to the
    // checker.
    h.updater.setRegularActivationPolicy(true);
    EXPECT_TRUE(h.ui->shouldHandleShowingScheduledUpdate(item21, false));
}

TEST(CorvanaUpdater, AUserCheckReachesTheCheckerWhenAllowedOrAnUpdateIsPending) {
    Harness h;
    int activations = 0;
    h.updater.setActivate([&] { ++activations; });
    h.updater.checkForUpdates();  // not started: nothing to reach
    h.checkable = false;
    h.updater.start(std::nullopt, goodInfo);
    h.updater.checkForUpdates();
    // The checker can't check and nothing is pending, so the request stops in the updater.
    EXPECT_EQ(h.framework->checks, 0);
    h.ui->willHandleShowingUpdate(false, item21);
    h.updater.checkForUpdates();
    // The checker still can't check, but the pending update lets the request through.
    EXPECT_EQ(h.framework->checks, 1);
    // The app is activated only along with the request that got through, not for the two earlier
    // ones.
    EXPECT_EQ(activations, 1);
    h.framework->setCanCheck(true);
    // Clears the pending version, so the last check depends on the checker's flag alone.
    h.ui->willFinishUpdateSession();
    h.updater.checkForUpdates();
    EXPECT_EQ(h.framework->checks, 2);
}

TEST(CorvanaUpdater, AutomaticChecksAreTheCheckersAndWrittenOnlyWhenTheyDiffer) {
    Harness h;
    h.updater.setAutomaticallyChecksForUpdates(true);  // ignored without a checker
    EXPECT_FALSE(h.updater.automaticallyChecksForUpdates());
    h.updater.start(std::nullopt, goodInfo);
    QSignalSpy changed(&h.updater, &CorvanaUpdater::automaticallyChecksForUpdatesChanged);
    // The fake starts at false, so this is no change: it is neither written nor signalled.
    h.updater.setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(h.framework->automaticWrites, 0);
    EXPECT_EQ(changed.count(), 0);
    h.updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(h.framework->automaticWrites, 1);
    // The fake's setter emits nothing, so this signal comes from the updater.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(h.updater.automaticallyChecksForUpdates());
}

TEST(CorvanaUpdater, UpdateMenuTitle) {
    // No version gives no title, while a blank or null string still means an update and gives the
    // title without brackets. Whitespace around a version is trimmed.
    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> cases = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("2.1"), QStringLiteral("Update Available (2.1)…")},
        {QStringLiteral(" 2.1\n"), QStringLiteral("Update Available (2.1)…")},
        {QStringLiteral("  "), QStringLiteral("Update Available…")},
        {QString(), QStringLiteral("Update Available…")},
    };
    for (const auto& [version, title] : cases) {
        EXPECT_EQ(CorvanaUpdater::updateMenuTitle(version), title) << version.value_or(QStringLiteral("<none>")).toStdString();
    }
}

}  // namespace
