#include "app/dictation/dictation_hot_key.h"
#include "app/dictation/dictation_live_state.h"
#include "app/dictation/dictation_permission_link.h"
#include "platform/input/fake_global_hot_keys.h"
#include "tests/app/dictation/dictation_audio_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using platform::FakeGlobalHotKeys;

// The first two chords share a key and differ in shift alone, so they count as two separate
// registrations. plainA has no modifier and serves as the chord that update() rejects as invalid.
constexpr HotKeySpec controlOptionSpace{49, HotKeyModifiers::control | HotKeyModifiers::option};
constexpr HotKeySpec withShift{49, HotKeyModifiers::control | HotKeyModifiers::option | HotKeyModifiers::shift};
constexpr HotKeySpec plainA{0, {}};

// Warnings of the dictation category while it lives.
class DictationLog {
public:
    // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture this and
    // finds the log through the static current(). Messages of other categories are swallowed while
    // the log lives. Keep one log at a time: a second would take over current() and clear it when
    // destroyed.
    DictationLog() {
        current() = this;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if (current() && context.category && QByteArray(context.category) == "app.corvana.orbly.dictation") {
                current()->lines << text;
            }
        });
    }
    // The old handler goes back before current() is cleared, so later messages take their usual
    // path again.
    ~DictationLog() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    QStringList lines;

private:
    static DictationLog*& current() {
        static DictationLog* instance = nullptr;
        return instance;
    }
    QtMessageHandler previous_ = nullptr;
};

struct HotKeyFixture {
    // Declared before hotKey, which is given its address: members are built in this order and
    // destroyed in reverse, so the fake outlives its user.
    FakeGlobalHotKeys keys;
    DictationHotKey hotKey{&keys};
    std::vector<std::pair<bool, bool>> triggers;
    int escapes = 0;

    HotKeyFixture() {
        // Each recorded pair is (pressed, voiceNote), so {true, false} is the trigger going down
        // and {false, true} the voice-note chord coming up.
        hotKey.onTrigger = [this](bool pressed, bool voiceNote) { triggers.emplace_back(pressed, voiceNote); };
        hotKey.onEscape = [this] { ++escapes; };
    }
    // Asks the fake what is really grabbed, not what hotKey believes it has registered.
    bool has(std::uint32_t id) const { return keys.registered().contains(id); }
};

TEST(DictationHotKeyTest, Registration) {
    {
        SCOPED_TRACE("a voice-note chord equal to the trigger is not registered");
        HotKeyFixture f;
        f.hotKey.update(controlOptionSpace, controlOptionSpace);
        EXPECT_TRUE(f.has(DictationHotKey::triggerID));
        EXPECT_FALSE(f.has(DictationHotKey::voiceNoteID));
        EXPECT_EQ(f.keys.registerCalls(), 1);
    }
    {
        SCOPED_TRACE("two updates with the same chords register once");
        HotKeyFixture f;
        f.hotKey.update(controlOptionSpace, withShift);
        f.hotKey.update(controlOptionSpace, withShift);
        EXPECT_EQ(f.keys.registerCalls(), 2) << "trigger and voice note, once each";
        EXPECT_EQ(f.hotKey.registeredSpec(), controlOptionSpace);
    }
    {
        SCOPED_TRACE("a refused chord is tried again on the next update");
        HotKeyFixture f;
        // The fake refuses this chord but still counts the attempt. Two updates with the same
        // refused chord therefore give two calls, whereas two updates with an accepted chord give
        // one call for it.
        f.keys.holdElsewhere(controlOptionSpace);
        f.hotKey.update(controlOptionSpace, std::nullopt);
        EXPECT_FALSE(f.has(DictationHotKey::triggerID));
        f.hotKey.update(controlOptionSpace, std::nullopt);
        EXPECT_EQ(f.keys.registerCalls(), 2);
    }
    {
        SCOPED_TRACE("while suspended an update does nothing and resume registers");
        HotKeyFixture f;
        // Suspended before anything was registered, so the count stays at 0 through both updates.
        // The chords are kept all the same: resume() takes no arguments and still registers both.
        f.hotKey.suspend();
        f.hotKey.update(controlOptionSpace, withShift);
        EXPECT_EQ(f.keys.registerCalls(), 0);
        f.hotKey.update(controlOptionSpace, withShift);
        EXPECT_EQ(f.keys.registerCalls(), 0);
        f.hotKey.resume();
        EXPECT_TRUE(f.has(DictationHotKey::triggerID));
        EXPECT_TRUE(f.has(DictationHotKey::voiceNoteID));
    }
    {
        SCOPED_TRACE("switched off: no chords");
        HotKeyFixture f;
        f.hotKey.update(controlOptionSpace, withShift);
        f.hotKey.update(std::nullopt, std::nullopt);
        EXPECT_TRUE(f.keys.registered().empty());
        EXPECT_FALSE(f.hotKey.registeredSpec());
    }
}

TEST(DictationHotKeyTest, RefusalsAndInvalidChords) {
    {
        SCOPED_TRACE("an invalid trigger registers nothing and logs nothing");
        HotKeyFixture f;
        DictationLog log;
        // An invalid trigger holds back the voice-note chord too, although withShift is valid by
        // itself. A valid trigger that is merely refused does not, as the next block shows.
        f.hotKey.update(plainA, withShift);
        EXPECT_EQ(f.keys.registerCalls(), 0);
        EXPECT_TRUE(log.lines.isEmpty());
    }
    {
        SCOPED_TRACE("a refused trigger lets the voice-note chord register");
        HotKeyFixture f;
        DictationLog log;
        f.keys.holdElsewhere(controlOptionSpace);
        f.hotKey.update(controlOptionSpace, withShift);
        EXPECT_FALSE(f.hotKey.registeredSpec());
        EXPECT_TRUE(f.has(DictationHotKey::voiceNoteID));
        // Comparing the whole list also proves that the refusal is logged once and that the
        // accepted voice-note chord logs nothing.
        EXPECT_EQ(log.lines, QStringList{QStringLiteral("Orbly: dictation shortcut %1 unavailable; another app may own it")
                                             .arg(controlOptionSpace.displayString())});
    }
}

TEST(DictationHotKeyTest, PressesAndReleasesReachTheHandlersQueued) {
    HotKeyFixture f;
    f.hotKey.update(controlOptionSpace, withShift);
    f.hotKey.deliver(DictationHotKey::triggerID, true);
    f.hotKey.deliver(DictationHotKey::triggerID, false);
    f.hotKey.deliver(DictationHotKey::voiceNoteID, true);
    f.hotKey.deliver(DictationHotKey::voiceNoteID, false);
    // An ID that belongs to neither dictation chord is ignored, so five deliveries yield four
    // entries in triggers.
    f.hotKey.deliver(7, true);  // one of the panel's
    EXPECT_TRUE(f.triggers.empty()) << "nothing is handled inside the desktop's report";
    testing::settle();
    const std::vector<std::pair<bool, bool>> expected{{true, false}, {false, false}, {true, true}, {false, true}};
    EXPECT_EQ(f.triggers, expected);

    // Goes through the fake keys instead of calling deliver() directly, which shows that the
    // callback is connected. Four entries plus this press make 5.
    ASSERT_TRUE(f.keys.press(controlOptionSpace));
    testing::settle();
    EXPECT_EQ(f.triggers.size(), 5u) << "the desktop's press arrives through the same path";

    // Suspended when the press is handled, not when it came.
    f.hotKey.deliver(DictationHotKey::triggerID, true);
    // The press is already queued when suspend() runs. The suspended state is checked as the queue
    // is worked off, so the press is dropped and the count stays at 5.
    f.hotKey.suspend();
    testing::settle();
    EXPECT_EQ(f.triggers.size(), 5u);
}

TEST(DictationHotKeyTest, EscapeOnlyDuringARunAndOnlyItsPress) {
    HotKeyFixture f;
    // Delivered without registerEscape() before it, so the event is discarded even though its ID
    // is right.
    f.hotKey.deliver(DictationHotKey::escapeID, true);
    testing::settle();
    EXPECT_EQ(f.escapes, 0) << "not grabbed";

    f.hotKey.registerEscape();
    f.hotKey.suspend();
    EXPECT_TRUE(f.has(DictationHotKey::escapeID)) << "suspension leaves Escape";
    f.hotKey.deliver(DictationHotKey::escapeID, false);
    testing::settle();
    EXPECT_EQ(f.escapes, 0) << "a release does nothing";
    ASSERT_TRUE(f.keys.press(HotKeySpec{DictationHotKey::escapeKeyCode, {}}));
    testing::settle();
    EXPECT_EQ(f.escapes, 1);

    f.hotKey.unregisterEscape();
    EXPECT_FALSE(f.has(DictationHotKey::escapeID));
    // The fixture is still suspended from above, so this update grabs no trigger. Escape is exempt
    // from suspension and is grabbed by the next call, which leaves teardown() something to
    // release.
    f.hotKey.update(controlOptionSpace, std::nullopt);
    f.hotKey.registerEscape();
    f.hotKey.teardown();
    EXPECT_TRUE(f.keys.registered().empty());
    EXPECT_FALSE(f.hotKey.spec());
}

TEST(DictationLiveStateTest, PublishesOnlyChanges) {
    DictationLiveState state;
    QSignalSpy bars(&state, &DictationLiveState::barsChanged);
    QSignalSpy text(&state, &DictationLiveState::liveTextChanged);

    state.pushLevel(0.9, 1.0);
    EXPECT_EQ(bars.count(), 1);
    state.setLiveText(DictationLiveText(u"Hello", u"there", 110));
    // Both values differ from their empty state here, so reset() signals each once: bars go from 1
    // to 2, text from 0 through 1 to 2. The next reset finds nothing to change.
    state.reset();
    EXPECT_EQ(bars.count(), 2);
    EXPECT_EQ(text.count(), 2);
    state.reset();
    EXPECT_EQ(bars.count(), 2) << "a second reset publishes nothing";
    EXPECT_EQ(text.count(), 2);

    DictationLiveText live(u"Hello", u"there", 110);
    state.setLiveText(live);
    state.setLiveText(live);
    EXPECT_EQ(text.count(), 3) << "the same live text publishes once";
    live.truncated = true;
    state.setLiveText(live);
    EXPECT_EQ(text.count(), 4) << "the truncated flag alone is a change";
}

TEST(DictationLiveStateTest, TheActionsBeforeTheControllerSetsThem) {
    std::vector<SystemPermission> opened;
    DictationLiveState state([&opened](SystemPermission permission) { opened.push_back(permission); });
    // No handler is assigned yet, and both calls must pass without effect.
    state.copyLastInserted();
    state.addCorrectionForLastEntry();
    state.openSettingsFor(QStringLiteral("microphone"));
    // A name that matches no permission opens nothing, so the list below holds the microphone
    // alone.
    state.openSettingsFor(QStringLiteral("nonsense"));
    EXPECT_EQ(opened, std::vector{SystemPermission::microphone});

    std::vector<QUuid> corrected;
    state.addCorrection = [&corrected](const QUuid& id) { corrected.push_back(id); };
    // The handler is now set but there is no entry ID, and both are needed. Only the call after
    // setCorrectionEntryID() reaches the handler, with that same ID.
    state.addCorrectionForLastEntry();
    EXPECT_TRUE(corrected.empty()) << "offered only with an entry";
    const QUuid entry = QUuid::createUuid();
    state.setCorrectionEntryID(entry);
    state.addCorrectionForLastEntry();
    EXPECT_EQ(corrected, std::vector{entry});
}

TEST(DictationPermissionLinkTest, StatusesReadAsDictationReadsThem) {
    // A status without a state of its own, such as "unknown", reads as restricted and not as
    // granted, so an unfamiliar answer does not open the microphone.
    const struct {
        const char* status;
        DictationPermissionState state;
    } cases[] = {
        {"granted", DictationPermissionState::granted},   {"notDetermined", DictationPermissionState::notAsked},
        {"denied", DictationPermissionState::denied},     {"restricted", DictationPermissionState::restricted},
        {"unknown", DictationPermissionState::restricted}, {"", DictationPermissionState::restricted},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dictationPermissionState(QString::fromLatin1(c.status)), c.state) << c.status;
    }
}

TEST(DictationHotKeyTest, TheLayersPressesAndReleasesReachTheTrigger) {
    HotKeyFixture f;
    f.hotKey.update(controlOptionSpace, withShift);
    ASSERT_TRUE(f.keys.press(controlOptionSpace));
    ASSERT_TRUE(f.keys.release(controlOptionSpace));
    ASSERT_TRUE(f.keys.press(withShift));
    ASSERT_TRUE(f.keys.release(withShift));
    testing::settle();
    const std::vector<std::pair<bool, bool>> expected{{true, false}, {false, false}, {true, true}, {false, true}};
    EXPECT_EQ(f.triggers, expected);
}

// The published face of the app's permission centre.
class FakeCentre : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap statuses READ statuses NOTIFY statusesChanged)
public:
    QVariantMap statuses() const { return statuses_; }
    // Replaces the whole map, so a permission left out of the new one loses its status. The signal
    // goes out even when the map is equal to the last.
    void publish(QVariantMap statuses) {
        statuses_ = std::move(statuses);
        emit statusesChanged();
    }
    // Records the request and changes no status; the test plays the user's answer with publish().
    // Q_INVOKABLE makes the method callable by name through Qt's meta-object.
    Q_INVOKABLE void requestFromRow(const QString& permission) { requests << permission; }
    QStringList requests;

Q_SIGNALS:
    void statusesChanged();

private:
    QVariantMap statuses_;
};

TEST(DictationPermissionLinkTest, ReadsRequestsAndObservesTheCentre) {
    FakeCentre centre;
    // Timers are stored instead of run, so the test decides whether a request's time limit passes
    // before or after the centre's change.
    std::vector<std::pair<double, std::function<void()>>> timers;
    const DictationPermissions permissions =
        dictationPermissionsOf(&centre, [&timers](double seconds, std::function<void()> task) {
            timers.emplace_back(seconds, std::move(task));
        });
    EXPECT_EQ(permissions.status(SystemPermission::microphone), DictationPermissionState::restricted)
        << "nothing read yet";
    centre.publish({{QStringLiteral("microphone"), QStringLiteral("granted")},
                    {QStringLiteral("inputMonitoring"), QStringLiteral("notDetermined")}});
    EXPECT_EQ(permissions.status(SystemPermission::microphone), DictationPermissionState::granted);
    EXPECT_EQ(permissions.status(SystemPermission::inputMonitoring), DictationPermissionState::notAsked);

    int changes = 0;
    const auto stop = permissions.observe([&changes] { ++changes; });
    int done = 0;
    // A request ends at whichever comes first, a change of statuses or its timer. Here the change
    // comes first, so done becomes 1 and firing timers[0] afterwards must not raise it to 2.
    permissions.request(SystemPermission::inputMonitoring, [&done] { ++done; });
    EXPECT_EQ(centre.requests, QStringList{QStringLiteral("inputMonitoring")});
    EXPECT_EQ(done, 0);
    centre.publish({{QStringLiteral("inputMonitoring"), QStringLiteral("granted")}});
    EXPECT_EQ(done, 1) << "done with the change the request brought";
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(timers.size(), 1u);
    timers[0].second();
    EXPECT_EQ(done, 1) << "once";

    // The reverse order: timers[1] fires first and raises done to 2, then the empty publish must
    // leave it there. That publish still reaches the observer, which takes changes from 1 to 2.
    permissions.request(SystemPermission::accessibility, [&done] { ++done; });
    ASSERT_EQ(timers.size(), 2u);
    timers[1].second();
    EXPECT_EQ(done, 2) << "done after the bound when nothing changed";
    testing::settle();
    centre.publish({});
    EXPECT_EQ(done, 2);

    stop();
    centre.publish({});
    EXPECT_EQ(changes, 2) << "nothing after the observer stopped";
}

TEST(DictationPermissionLinkTest, WithoutACentreEverythingIsGranted) {
    // With no centre there is nobody to ask, so request() completes before it returns. The timer
    // function does nothing, which proves that completion does not depend on it.
    const DictationPermissions permissions = dictationPermissionsOf(nullptr, [](double, std::function<void()>) {});
    EXPECT_EQ(permissions.status(SystemPermission::inputMonitoring), DictationPermissionState::granted);
    int done = 0;
    permissions.request(SystemPermission::microphone, [&done] { ++done; });
    EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace orbly

#include "dictation_hot_key_test.moc"
