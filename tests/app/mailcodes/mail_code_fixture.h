/*
 * Builds a mail-code centre whose surroundings are fakes, and provides the sample messages and the
 * helpers that tests use to drive it. A test may first store the pairing or set failStart, then
 * calls start(), which fills the environment and opens the fake bridge. After that deliver() feeds
 * messages in, advance() moves time, and both let queued Qt work finish before they return. What
 * the centre sends collects in a log that outlives the single bridge and centre.
 */
#pragma once

#include "app/shell/clipboard_paster.h"
#include "app/mailcodes/mail_code_bridge.h"
#include "app/mailcodes/mail_code_center.h"
#include "app/mailcodes/mail_code_timers.h"
#include "app/shell/capture_shield.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/feedback/screen_reader.h"
#include "platform/observers/clock_changes.h"
#include "platform/observers/system_events.h"
#include "platform/observers/workspace.h"
#include "platform/panel/panel_window_system.h"
#include "platform/screens/screen_service.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace orbly::testing {

// A notch on a 1280 × 800 display (model coordinates, y up).
inline NotchGeometry mailNotchGeometry(Rect windowFrame = {320, 600, 640, 200}) {
    NotchGeometry geometry;
    geometry.notchRect = {590, 768, 100, 32};
    geometry.earsRect = {520, 740, 240, 60};
    geometry.hoverRect = {560, 750, 160, 50};
    geometry.liveActivityRect = {480, 730, 320, 70};
    geometry.expandedRect = {320, 600, 640, 200};
    geometry.windowFrame = windowFrame;
    return geometry;
}

// A whole number of seconds, so it passes through the integer expiry fields unchanged.
inline constexpr double kStart = 1'700'000'000.0;

// expiresAt is a point in time, not a duration, and its fraction is cut off: kStart + 0.9 becomes
// kStart. Each code has the same digits, so tests tell cards apart by ID, and two calls with the
// default sender and account describe cards that replace each other.
inline BridgeCode mailCode(const QString& id, double expiresAt, const QString& sender = QStringLiteral("Acme"),
                           std::optional<QString> account = QStringLiteral("me@example.com"),
                           std::optional<std::int64_t> clearAfter = std::nullopt) {
    BridgeCode code;
    code.id = id;
    code.code = SecretString(QStringLiteral("123456"));
    code.display = SecretString(QStringLiteral("123 456"));
    code.sender = sender;
    code.account = std::move(account);
    code.accountColor = QStringLiteral("#FF0000");
    code.expiresAt = static_cast<std::int64_t>(expiresAt);
    code.verified = true;
    code.clearAfter = clearAfter;
    return code;
}

inline BridgeLink mailLink(const QString& id, double expiresAt, bool verified = true) {
    BridgeLink link;
    link.id = id;
    link.sender = QStringLiteral("Shop");
    link.host = QStringLiteral("shop.example");
    link.verified = verified;
    link.expiresAt = static_cast<std::int64_t>(expiresAt);
    return link;
}

// Names no features and no state, since the pairing state is for the centre to give in its reply.
inline BridgeMessage parcelleHello() {
    return BridgeMessage::hello(BridgeHello{QStringLiteral("parcelle"), QStringLiteral("1.0"), {}, std::nullopt});
}

// The centre over fakes: a manual clock and its timers, a recording bridge, the fake
// clipboard, keys, workspace and observers, a fake desktop for the panel.
class MailCodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        screens.setScreens({platform::ScreenInfo{QStringLiteral("A"), QStringLiteral("A"), 1, {0, 0, 1280, 800},
                                                 {0, 0, 1280, 800}, true}},
                           platform::ScreenCoordinates{0, 800});
        model.setGeometry(mailNotchGeometry());
        // The front application and the key focus get the same value, so the two fakes agree about
        // the target of a paste.
        workspace.front = platform::RunningApplication{42, {}, 0x400001};
        keys.focus = 0x400001;
    }
    // The centre holds plain pointers to the members below, so it is destroyed while they still
    // exist.
    void TearDown() override { center.reset(); }

    // Before start() this sets the state the centre begins with; afterwards the running centre
    // sees it as a change and may broadcast.
    void pair(bool paired = true) { settings.setValue(MailCodePreferences::pairedKey, paired); }

    // A test that starts a second centre should reset the first one beforehand, because the
    // assignment below builds the new one while the old one is still alive.
    MailCodeCenter& start(QQmlEngine* engine = nullptr) {
        MailCodeCenter::Environment env;
        env.settings = &settings;
        env.clock = clock;
        env.timers = &timers;
        // Runs again whenever the centre opens a new bridge, for example after the switch goes off
        // and on. The centre owns the bridge; live only points to the newest one, and the shared
        // log goes on across them.
        env.bridges = [this](const std::string& path) -> std::unique_ptr<MailCodeBridge> {
            auto bridge = std::make_unique<FakeMailCodeBridge>(path, log, live);
            bridge->failStart = failStart;
            *live = bridge.get();
            return bridge;
        };
        env.socketPath = dir.path() / "run" / "bridge.sock";
        env.systemEvents = &events;
        env.clockChanges = &clockChanges;
        env.clipboard = &clipboard;
        env.screenReader = &reader;
        env.workspace = &workspace;
        env.keys = &keys;
        env.ownPid = 7;
        // Ignores the delay and calls at once, so a paste is finished when copyCode() returns.
        env.pasteSchedule = [this](int, std::function<void()> call) { call(); };
        env.screens = &screens;
        env.panels = &panels;
        env.shield = &shield;
        env.engine = engine;
        center = std::make_unique<MailCodeCenter>(model, std::move(env));
        center->start();
        settle();
        return *center;
    }

    // Usable only once start() has made a bridge, as the pointer is null until then.
    FakeMailCodeBridge& bridge() { return **live; }
    void deliver(std::int32_t fd, const BridgeMessage& message) {
        bridge().deliver(fd, message);
        settle();
    }
    // The timers work on the shared manual clock, so due timers fire while it moves.
    void advance(double seconds) {
        timers.advance(seconds);
        settle();
    }
    // Handling queued work can queue more, hence several passes. It does not wait for real time to
    // pass.
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // The events sent so far: connection, id, event.
    std::vector<std::tuple<std::int32_t, QString, BridgeEvent>> events_() const {
        std::vector<std::tuple<std::int32_t, QString, BridgeEvent>> out;
        for (const auto& [fd, message] : log->sent) {
            // Hellos and other messages in the same log give null here and are skipped.
            if (const auto* event = message.asEvent()) {
                out.emplace_back(fd, event->id, event->event);
            }
        }
        return out;
    }
    // Covers messages addressed to one connection; broadcasts are kept in a list of their own and
    // do not appear here.
    std::vector<BridgeMessage> sentTo(std::int32_t fd) const {
        std::vector<BridgeMessage> out;
        for (const auto& [to, message] : log->sent) {
            if (to == fd) {
                out.push_back(message);
            }
        }
        return out;
    }
    // Follows the order of the board and needs a centre, so it cannot be used before start().
    QStringList boardIDs() const {
        QStringList ids;
        for (const auto& card : center->ui().board().cards) {
            ids.append(card.id());
        }
        return ids;
    }
    NotchPanel* panel() const { return center->panel(); }
    // The panel may not exist yet, which counts as not shown.
    bool panelShown() const { return panel() && panel()->isVisible(); }
    QSize panelSize() const { return panel() ? panel()->geometry().size() : QSize(); }

    ::orbly::testing::TempDir dir;
    MemorySettingsStore settings;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000, kStart);
    // Holds a reference to the clock, so the clock has to be declared first. The same goes for the
    // shield below, which needs the settings and the panels.
    FakeMailCodeTimers timers{*clock};
    std::shared_ptr<FakeMailCodeBridge::Log> log = std::make_shared<FakeMailCodeBridge::Log>();
    // The bridge factory writes the newest bridge through this shared slot, so bridge() finds it
    // after a restart as well.
    std::shared_ptr<FakeMailCodeBridge*> live = std::make_shared<FakeMailCodeBridge*>(nullptr);
    bool failStart = false;
    platform::FakeSystemEvents events;
    platform::FakeClockChanges clockChanges;
    platform::FakeSystemClipboard clipboard;
    platform::FakeScreenReader reader;
    platform::FakeWorkspace workspace;
    platform::FakeKeyPoster keys;
    platform::FakeScreenService screens;
    platform::FakePanelWindowSystem panels;
    CaptureShield shield{settings, panels};
    NotchViewModel model{NotchViewModel::Services{}};
    // Declared last, so even without TearDown() it would be destroyed before the fakes it uses.
    std::unique_ptr<MailCodeCenter> center;
};

}  // namespace orbly::testing
