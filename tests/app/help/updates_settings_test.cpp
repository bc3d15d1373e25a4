/*
 * Loads the updates settings page over a real updater and model and checks what it shows while the
 * updater is not started, disabled, failed or running. State travels from the updater through the
 * model into the page's items, which the tests find by name. Clicks travel the other way and end
 * in a fake framework that records them. The engine has to be prepared before the page is loaded,
 * and the framework maker has to be set before the updater is started.
 */
#include "app/help/updates_settings_model.h"
#include "corvana/updates/corvana_updater.h"
#include "tests/app/corvana_updates/fakes.h"
#include "tests/support/qml_test_helper.h"

#include "corvana/ui/corvana_qml_api.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

class UpdatesSettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        corvana::prepareEngine(qml.engine());
        // The updater owns the fake that the maker returns, and the fixture keeps only a raw
        // pointer to it. That pointer stays null until a start gets as far as making a framework.
        updater.setFrameworkMaker([this](const corvana::FeedURLDelegate&, corvana::GentleReminderDelegate&) {
            auto fake = std::make_unique<FakeFramework>();
            framework = fake.get();
            return fake;
        });
    }

    // A failed assertion here returns from load only, and the calling test goes on to its next
    // line.
    void load() {
        ASSERT_TRUE(qml.load(QUrl(QStringLiteral("qrc:/Orbly/App/help/qml/UpdatesSettingsView.qml")),
                             {{"model", QVariant::fromValue<QObject*>(&model)}}))
            << qml.errors().toStdString();
    }

    // The name has to exist in the loaded page, because the object found is used without a check.
    QVariant shown(const char* name, const char* property) { return qml.find(QLatin1String(name))->property(property); }

    QmlFixture qml;
    corvana::CorvanaUpdater updater;
    FakeFramework* framework = nullptr;
    // Built from updater, so it has to stay declared below it.
    UpdatesSettingsModel model{updater};
};

// The page is loaded once and the updater changes beneath it, so each later expectation also shows
// that the page follows without a reload.
TEST_F(UpdatesSettingsViewTest, NotStartedOrDisabledEverythingIsOffWithTheReason) {
    load();
    const auto expectOff = [&](const QString& reason, bool fromTheInstall) {
        EXPECT_FALSE(shown("automaticChecksToggle", "enabled").toBool());
        EXPECT_FALSE(shown("checkNowButton", "enabled").toBool());
        EXPECT_EQ(shown("lastChecked", "text").toString(), QStringLiteral("Last checked: never"));
        EXPECT_TRUE(shown("unavailableNote", "visible").toBool());
        EXPECT_EQ(shown("unavailableNote", "text").toString(), QStringLiteral("Updates aren't available in this build."));
        EXPECT_EQ(shown("unavailableReason", "text").toString(), reason);
        // In a user's words, beside the note: where such a build gets its updates.
        EXPECT_EQ(shown("updatesSourceNote", "visible").toBool(), fromTheInstall) << reason.toStdString();
    };
    expectOff(QStringLiteral("Updater not started."), true);
    EXPECT_EQ(shown("updatesSourceNote", "text").toString(),
              QStringLiteral("This copy of Orbly gets its updates from where it was installed: your distribution's "
                             "packages, or the source it was built from."));
    // A build from the repository names no feed.
    updater.start(std::nullopt, {{QStringLiteral("CorvanaUpdatePublicKey"), QStringLiteral("SET_AT_CONFIGURE_TIME")}});
    // The key is a placeholder here too, but the missing feed is the reason given. Only the next
    // start, which passes a feed address, gets as far as complaining about the key.
    expectOff(QStringLiteral("No CorvanaUpdateFeedURL in the build configuration and no feed URL passed to start(feedURL:)."), true);
    updater.start(QUrl(QStringLiteral("https://updates.example.org/a.xml")),
                  {{QStringLiteral("CorvanaUpdatePublicKey"), QStringLiteral("SET_AT_CONFIGURE_TIME")}});
    expectOff(QStringLiteral("CorvanaUpdatePublicKey is a placeholder or not a base64 ed25519 public key."), true);
}

TEST_F(UpdatesSettingsViewTest, AConfiguredCheckerThatFailedToStartIsNoInstallersMatter) {
    load();
    // Replaces the maker from SetUp, which has to happen before start asks for a framework.
    updater.setFrameworkMaker([](const corvana::FeedURLDelegate&, corvana::GentleReminderDelegate&) {
        auto fake = std::make_unique<FakeFramework>();
        fake->startError = QStringLiteral("no network stack");
        return fake;
    });
    // An ed25519 public key is 32 bytes long, so 32 times 'k' passes as one and the start fails
    // only through the fake's startError.
    updater.start(QUrl(QStringLiteral("https://updates.example.org/a.xml")),
                  {{QStringLiteral("CorvanaUpdatePublicKey"), QString::fromLatin1(QByteArray(32, 'k').toBase64())}});
    EXPECT_TRUE(shown("unavailableNote", "visible").toBool());
    // This build does have a feed and a key, so pointing the user to the place of installation
    // would be wrong.
    EXPECT_FALSE(shown("updatesSourceNote", "visible").toBool());
}

TEST_F(UpdatesSettingsViewTest, RunningTheToggleAndCheckNowReachTheChecker) {
    load();
    updater.start(QUrl(QStringLiteral("https://updates.example.org/a.xml")),
                  {{QStringLiteral("CorvanaUpdatePublicKey"), QString::fromLatin1(QByteArray(32, 'k').toBase64())}});
    ASSERT_NE(framework, nullptr);
    EXPECT_FALSE(shown("unavailableNote", "visible").toBool());
    EXPECT_TRUE(shown("automaticChecksToggle", "enabled").toBool());
    EXPECT_TRUE(shown("checkNowButton", "enabled").toBool());
    // The toggle starts off, so the click below has a change to show.
    EXPECT_FALSE(shown("automaticChecksToggle", "checked").toBool());

    QQuickItem* toggle = qml.findItem(QStringLiteral("automaticChecksToggle"));
    // The click lands 10 px inside the right edge at half height: on an item 300 px wide, at x
    // 290.
    QTest::mouseClick(qml.window(), Qt::LeftButton, {},
                      toggle->mapToScene(QPointF(toggle->width() - 10, toggle->height() / 2)).toPoint());
    // The click has to reach the framework, and the new state has to come back to the page.
    EXPECT_TRUE(framework->automatic);
    EXPECT_TRUE(shown("automaticChecksToggle", "checked").toBool());

    QQuickItem* button = qml.findItem(QStringLiteral("checkNowButton"));
    QTest::mouseClick(qml.window(), Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    EXPECT_EQ(framework->checks, 1);

    // The field is set directly, so the change signal has to be emitted by hand for the page to
    // read it again.
    framework->lastCheck = QDateTime(QDate(2026, 12, 17), QTime(21, 5), Qt::UTC);
    emit framework->lastUpdateCheckDateChanged();
    EXPECT_NE(shown("lastChecked", "text").toString(), QStringLiteral("Last checked: never"));
    // Only the year is looked for, because the wording and the hour may vary with locale and time
    // zone, while mid-December is in 2026 in every zone.
    EXPECT_TRUE(shown("lastChecked", "text").toString().contains(QStringLiteral("2026")));
    framework->setCanCheck(false);
    EXPECT_FALSE(shown("checkNowButton", "enabled").toBool());
}

}  // namespace
}  // namespace orbly::test
