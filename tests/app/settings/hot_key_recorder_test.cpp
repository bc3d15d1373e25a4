/*
 * Checks how a key press becomes a stored shortcut, first as a pure classification and then
 * through the recorder button in a loaded view. Clicks and key events go to the view's window, the
 * recorder model attached to that window judges them and writes the settings, and the store's
 * changed signal hands the new map to the hot-key centre, which registers it with fake desktop
 * keys. While a recorder waits, the centre is suspended and registers nothing. The dictation tests
 * add a target stored under a key of its own and an owner that logs each suspend and resume.
 */
#include "app/settings/hot_key_recorder_model.h"
#include "app/shell/hot_key_center.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/input/fake_global_hot_keys.h"
#include "platform/input/keyboard_layout.h"
#include "tests/support/qml_test_helper.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using Kind = HotKeyRecorderModel::KeyPress::Kind;

// Qt's Alt is called option here, so this pair is what the labels show as Ctrl+Alt.
constexpr HotKeyModifiers controlOption = HotKeyModifiers::control | HotKeyModifiers::option;

TEST(HotKeyRecorderKeys, EachKeyPressIsClassifiedAsTheRecorderActsOnIt) {
    const struct {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        // Key codes here are not X keycodes: A is 0, while the X keycode of its place on a US
        // keyboard is 38. Since 0 is a real key, a key without a code is nullopt.
        std::optional<std::uint16_t> keyCode;
        // Compared as a whole, so a refused letter must still carry its key code and modifiers,
        // while cancel, clear and modifierOnly carry an empty chord.
        HotKeyRecorderModel::KeyPress expected;
    } cases[] = {
        {"escape cancels", Qt::Key_Escape, Qt::ControlModifier, 53, {Kind::cancel, {}}},
        {"backspace clears", Qt::Key_Backspace, Qt::NoModifier, 51, {Kind::clear, {}}},
        {"delete clears, whatever the modifiers", Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier, std::nullopt,
         {Kind::clear, {}}},
        {"a letter alone", Qt::Key_A, Qt::NoModifier, 0, {Kind::invalid, {0, {}}}},
        {"a letter with shift", Qt::Key_A, Qt::ShiftModifier, 0, {Kind::invalid, {0, HotKeyModifiers::shift}}},
        {"control and a letter", Qt::Key_A, Qt::ControlModifier, 0, {Kind::record, {0, HotKeyModifiers::control}}},
        {"control, alt and N", Qt::Key_N, Qt::ControlModifier | Qt::AltModifier, 45, {Kind::record, {45, controlOption}}},
        {"super and shift", Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier, 40,
         {Kind::record, {40, HotKeyModifiers::command | HotKeyModifiers::shift}}},
        {"the keypad flag is ignored", Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, 18,
         {Kind::record, {18, HotKeyModifiers::control}}},
        {"a key no shortcut uses", Qt::Key_F13, Qt::ControlModifier, std::nullopt, {Kind::invalid, {}}},
        {"a modifier on its own", Qt::Key_Control, Qt::ControlModifier, std::nullopt, {Kind::modifierOnly, {}}},
        {"super on its own", Qt::Key_Super_L, Qt::MetaModifier, std::nullopt, {Kind::modifierOnly, {}}},
    };
    // Escape and Delete are settled before the modifiers are looked at: Escape with Control held
    // and key code 53 still cancels and is not recorded as a chord.
    for (const auto& c : cases) {
        EXPECT_EQ(HotKeyRecorderModel::classify(c.key, c.modifiers, c.keyCode), c.expected) << c.what;
    }
}

// The recorder button of the panel toggle over the real recorder model, the hot-key centre
// on fake desktop keys, a US layout and a counted bell; keys go to the view's window.
class HotKeyRecorderTest : public ::testing::Test {
protected:
    // The defaults are registered first because the map is read from the store right after and
    // nothing has been stored yet. The first apply then registers the default chords, so tests
    // start with working shortcuts.
    void SetUp() override {
        settings.registerDefaults(OrblyDefaults::registrationDefaults());
        layout.unshiftedKeysyms = platform::FakeKeyboardLayout::usLayout();
        center.map = HotKeyMap::fromStorageString(settings.stringValue(QString(OrblyDefaults::hotKeys)));
        center.apply();
        center.onPress = [this](const HotKeyTarget& target) { pressed << target.rawValue(); };
        // As the notch controller does: a changed map is registered unless a recorder waits.
        QObject::connect(&settings, &SettingsStore::changed, &center, [this] {
            // While a recorder waits, the new map is only kept. Applying it here would register
            // chords that are meant to rest until the recording ends.
            center.map = stored();
            if (!center.suspended) {
                center.apply();
            }
        });
    }

    // Can be called for several fixtures in one test; their views then share the one recorder
    // model. The engine is prepared and given its theme before the load, because QML resolves its
    // imports while the component is created.
    bool load(test::QmlFixture& fixture, const QString& target, bool compact = false) {
        corvana::prepareEngine(fixture.engine());
        corvana::CorvanaThemeStore::attach(fixture.engine(), theme);
        if (!fixture.load(QUrl(QStringLiteral("qrc:/Orbly/App/settings/qml/HotKeyRecorder.qml")),
                          {{QStringLiteral("recorder"), QVariant::fromValue<QObject*>(&model)},
                           {QStringLiteral("target"), target},
                           {QStringLiteral("compact"), compact}})) {
            return false;
        }
        // From here on, key events sent to this window reach the recorder.
        model.attach(*fixture.window());
        return true;
    }
    static QString label(test::QmlFixture& fixture) {
        return fixture.find(QStringLiteral("recorderLabel"))->property("text").toString();
    }
    // The red line under the button; empty while hidden.
    static QString problem(test::QmlFixture& fixture) {
        const QObject* line = fixture.find(QStringLiteral("recorderProblem"));
        return line->property("visible").toBool() ? line->property("text").toString() : QString();
    }
    static void click(test::QmlFixture& fixture) {
        auto* button = qobject_cast<QQuickItem*>(fixture.find(QStringLiteral("recorderButton")));
        // Scene coordinates are the window's own, so the click lands on the button's middle
        // wherever the layout puts it.
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre.toPoint());
        fixture.settle();
    }
    // A key as X delivers it: the keycode of its place and the layout's Qt key.
    static void press(test::QmlFixture& fixture, int key, Qt::KeyboardModifiers modifiers, quint32 keycode) {
        // The X keycode goes in as the native scan code, with the native virtual key and modifiers
        // left at 0, so the place of the key can be learned from the scan code alone.
        QKeyEvent down(QEvent::KeyPress, key, modifiers, keycode, 0, 0);
        // sendEvent delivers at once, so the press has been handled before the release is sent.
        QCoreApplication::sendEvent(fixture.window(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, keycode, 0, 0);
        QCoreApplication::sendEvent(fixture.window(), &up);
        fixture.settle();
    }
    // Parses the stored string on each call, so tests see what was written and not what the centre
    // currently holds.
    HotKeyMap stored() const {
        return HotKeyMap::fromStorageString(settings.stringValue(QString(OrblyDefaults::hotKeys)));
    }

    // The order of these members matters: the theme, the centre and the model are built from
    // members above them, and are destroyed before those.
    MemorySettingsStore settings;
    corvana::CorvanaThemeStore theme{settings};
    platform::FakeKeyboardLayout layout;
    platform::FakeGlobalHotKeys keys;
    HotKeyCenter center{keys};
    int bells = 0;
    // Raw names of the targets whose chord reached the centre's onPress, in order.
    QStringList pressed;
    HotKeyRecorderModel model{{settings, layout, &center, [this] { ++bells; }}};
};

TEST_F(HotKeyRecorderTest, EscapeKeepsDeleteClearsAndASecondClickStops) {
    test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, QStringLiteral("toggle"))) << fixture.errors().toStdString();
    EXPECT_EQ(label(fixture), QStringLiteral("Ctrl+Alt+N"));
    const HotKeyMap before = stored();

    click(fixture);
    EXPECT_EQ(label(fixture), QStringLiteral("Press keys…"));
    press(fixture, Qt::Key_Escape, Qt::NoModifier, 9);
    EXPECT_EQ(label(fixture), QStringLiteral("Ctrl+Alt+N"));
    EXPECT_EQ(stored(), before);

    click(fixture);
    // The second click arrives while keys are awaited and ends the recording without a change. An
    // empty recordingTarget means that nothing records.
    click(fixture);
    EXPECT_TRUE(model.recordingTarget().isEmpty());
    EXPECT_EQ(stored(), before);

    click(fixture);
    press(fixture, Qt::Key_Backspace, Qt::NoModifier, 22);
    EXPECT_EQ(label(fixture), QStringLiteral("Record Shortcut"));
    EXPECT_FALSE(stored().spec(HotKeyTarget::togglePanel()));
    // Clearing removes one target's chord and leaves the rest of the map alone.
    EXPECT_EQ(stored().spec(HotKeyTarget::palette()), before.spec(HotKeyTarget::palette()));
    EXPECT_EQ(bells, 0);
}

TEST_F(HotKeyRecorderTest, TheCompactFormNamesAnUnsetShortcutShortly) {
    test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, QStringLiteral("calendar"), true)) << fixture.errors().toStdString();
    // No chord is set for calendar, and the compact form says Shortcut where the full form says
    // Record Shortcut.
    EXPECT_EQ(label(fixture), QStringLiteral("Shortcut"));
}

TEST_F(HotKeyRecorderTest, ALetterNeedsControlAltOrSuper) {
    test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, QStringLiteral("toggle"))) << fixture.errors().toStdString();
    click(fixture);
    // Holding Control first says nothing.
    press(fixture, Qt::Key_Control, Qt::ControlModifier, 37);
    EXPECT_EQ(bells, 0);
    press(fixture, Qt::Key_J, Qt::NoModifier, 44);
    press(fixture, Qt::Key_J, Qt::ShiftModifier, 44);
    // One bell for J alone and one for Shift+J. A refused press does not end the recording, so the
    // next chord can still be recorded.
    EXPECT_EQ(bells, 2);
    EXPECT_EQ(model.recordingTarget(), QStringLiteral("toggle"));
    press(fixture, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier, 44);
    EXPECT_TRUE(model.recordingTarget().isEmpty());
    // X keycode 44 is looked up in the US layout as j and stored as key code 38.
    EXPECT_EQ(stored().spec(HotKeyTarget::togglePanel()), (HotKeySpec{38, controlOption}));
    EXPECT_EQ(label(fixture), QStringLiteral("Ctrl+Alt+J"));
}

TEST_F(HotKeyRecorderTest, AShortcutMovesToTheTargetThatRecordsIt) {
    test::QmlFixture toggle;
    ASSERT_TRUE(load(toggle, QStringLiteral("toggle"))) << toggle.errors().toStdString();
    test::QmlFixture jar;
    ASSERT_TRUE(load(jar, QStringLiteral("timers"), true)) << jar.errors().toStdString();
    click(jar);
    // Ctrl+Alt+N is the panel toggle's default chord, so recording it for the timers has to take
    // it from there.
    press(jar, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier, 57);
    EXPECT_EQ(stored().spec(HotKeyTarget::forJar(Jar::timers)), (HotKeySpec{45, controlOption}));
    EXPECT_FALSE(stored().spec(HotKeyTarget::togglePanel()));
    EXPECT_EQ(label(jar), QStringLiteral("Ctrl+Alt+N"));
    // The toggle's own window received no key; its label changes because both views follow the
    // same recorder and store.
    EXPECT_EQ(label(toggle), QStringLiteral("Record Shortcut"));
}

// With a layout whose key at Q's place types "a", that key records A's key code, which is
// the key the grab of A takes on that layout.
TEST_F(HotKeyRecorderTest, AKeyIsRecordedByWhatItTypesOnTheLayout) {
    layout.unshiftedKeysyms[24] = XK_a;
    layout.unshiftedKeysyms[38] = XK_q;
    test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, QStringLiteral("palette"))) << fixture.errors().toStdString();
    click(fixture);
    // Keycode 24 now types XK_a, so the stored code is 0, which is A's, and not the code of the
    // key that sits there on a US layout.
    press(fixture, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, 24);
    EXPECT_EQ(stored().spec(HotKeyTarget::palette()), (HotKeySpec{0, controlOption}));
    EXPECT_EQ(label(fixture), QStringLiteral("Ctrl+Alt+A"));
}

TEST_F(HotKeyRecorderTest, TheAppsShortcutsRestWhileRecording) {
    test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, QStringLiteral("toggle"))) << fixture.errors().toStdString();
    const HotKeySpec toggleKey{45, controlOption};
    click(fixture);
    EXPECT_TRUE(center.suspended);
    EXPECT_TRUE(keys.registered().empty());
    // A chord that is not registered is not taken, so press returns false and nothing reaches
    // onPress.
    EXPECT_FALSE(keys.press(toggleKey));

    // Leaving the screen stops recording and brings the shortcuts back.
    qobject_cast<QQuickItem*>(fixture.root())->setVisible(false);
    fixture.settle();
    EXPECT_TRUE(model.recordingTarget().isEmpty());
    EXPECT_FALSE(center.suspended);
    // The two default chords, those of the panel toggle and the palette, are registered again.
    EXPECT_EQ(keys.registered().size(), 2u);
    ASSERT_TRUE(keys.press(toggleKey));
    // The press may be reported only once the event loop runs, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pressed.isEmpty(); }, 5000));
    EXPECT_EQ(pressed, QStringList{"toggle"});
}

}  // namespace
}  // namespace orbly

namespace orbly {
namespace {

// Another program holds Control-Alt-J and the palette's Control-Alt-K: the rows say so
// instead of showing a shortcut that does nothing, and a held chord recorded for the panel
// toggle leaves its old chord in place, still working.
TEST_F(HotKeyRecorderTest, AChordAnotherProgramHoldsIsShownAsInUseAndKeepsTheOldOne) {
    keys.holdElsewhere({38, controlOption});
    keys.holdElsewhere({40, controlOption});
    // SetUp has already registered the default map, so it is applied again for the palette's chord
    // to run into the hold.
    center.apply();
    test::QmlFixture palette;
    ASSERT_TRUE(load(palette, QStringLiteral("palette"))) << palette.errors().toStdString();
    test::QmlFixture toggle;
    ASSERT_TRUE(load(toggle, QStringLiteral("toggle"))) << toggle.errors().toStdString();
    EXPECT_EQ(label(palette), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_EQ(problem(palette), QStringLiteral("Ctrl+Alt+K is already in use"));
    EXPECT_EQ(problem(toggle), QString());

    const HotKeyMap before = stored();
    click(toggle);
    press(toggle, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier, 44);
    EXPECT_TRUE(model.recordingTarget().isEmpty());
    // Unlike a letter without modifiers, a chord held elsewhere ends the recording. It rings once,
    // the stored map stays as it was, and the row names the refused chord under the old label.
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(bells, 1);
    EXPECT_EQ(label(toggle), QStringLiteral("Ctrl+Alt+N"));
    EXPECT_EQ(problem(toggle), QStringLiteral("Ctrl+Alt+J is already in use"));
    // The toggle's failed attempt must not wipe the palette's own message.
    EXPECT_EQ(problem(palette), QStringLiteral("Ctrl+Alt+K is already in use"));
    // The old chord is registered again after the failed attempt, so it still fires.
    ASSERT_TRUE(keys.press({45, controlOption}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pressed.isEmpty(); }, 5000));
    EXPECT_EQ(pressed, QStringList{"toggle"});

    // While recording again the row waits for keys; a free chord clears the word.
    click(toggle);
    EXPECT_EQ(label(toggle), QStringLiteral("Press keys…"));
    EXPECT_EQ(problem(toggle), QString());
    press(toggle, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier, 58);
    EXPECT_EQ(label(toggle), QStringLiteral("Ctrl+Alt+M"));
    EXPECT_EQ(problem(toggle), QString());
    // Ctrl+Alt+M is not only stored but registered: the fake keys accept the press.
    ASSERT_TRUE(keys.press({46, controlOption}));

    // A key the keyboard lacks is not "in use".
    keys.setKeyUnavailable(46);
    // Availability is found out while registering, so the map has to be applied again before the
    // row can tell.
    center.apply();
    EXPECT_EQ(problem(toggle), QStringLiteral("Ctrl+Alt+M is unavailable"));
}

}  // namespace
}  // namespace orbly

namespace orbly {
namespace {

// The dictation shortcut is a target with a key of its own that may not take a panel
// chord; its chords and the recording notice are an owner the recorder suspends.
class DictationRecorderTest : public HotKeyRecorderTest {
protected:
    // The base SetUp comes first. The added default reads as Ctrl+Alt+Space, which the labels in
    // the tests below confirm.
    void SetUp() override {
        HotKeyRecorderTest::SetUp();
        settings.registerDefaults({{dictationKey, QStringLiteral("3:49")}});
    }
    // Gives a recorder the same store, layout, centre and bell as the base model, so both act on
    // one set of shortcuts.
    HotKeyRecorderModel::Environment environment() {
        HotKeyRecorderModel::Environment env{settings, layout, &center, [this] { ++bells; }};
        // Dictation's chord is kept as one string under this key, outside the map that stored()
        // reads.
        env.ownKeys[QStringLiteral("dictation")] = dictationKey;
        // A panel chord is refused for the targets listed here, where a panel target would take it
        // over from its owner.
        env.panelChordsRefused = {QStringLiteral("dictation")};
        env.owners.push_back({[this] { events << "suspend"; }, [this] { events << "resume"; }});
        return env;
    }
    // Does what load does for a recorder passed in, since the base fixture's model knows nothing
    // of dictation.
    bool loadDictation(test::QmlFixture& fixture, HotKeyRecorderModel& recorder, const QString& target) {
        corvana::prepareEngine(fixture.engine());
        corvana::CorvanaThemeStore::attach(fixture.engine(), theme);
        if (!fixture.load(QUrl(QStringLiteral("qrc:/Orbly/App/settings/qml/HotKeyRecorder.qml")),
                          {{QStringLiteral("recorder"), QVariant::fromValue<QObject*>(&recorder)},
                           {QStringLiteral("target"), target}})) {
            return false;
        }
        recorder.attach(*fixture.window());
        return true;
    }
    // A cleared shortcut and one without a value both read as an empty string.
    QString dictation() const { return settings.stringValue(dictationKey).value_or(QString()); }

    const QString dictationKey = QStringLiteral("orbly.dictation.shortcut");
    QStringList events;
};

TEST_F(DictationRecorderTest, APanelChordIsRefusedUntilAFreeOneIsPressed) {
    // Declared before the fixture, so that the view, which holds a pointer to it, is destroyed
    // first.
    HotKeyRecorderModel recorder(environment());
    test::QmlFixture fixture;
    ASSERT_TRUE(loadDictation(fixture, recorder, QStringLiteral("dictation"))) << fixture.errors().toStdString();
    // Written after the load, so the label has to follow the store: 3:37 is shown as Ctrl+Alt+L.
    settings.setValue(dictationKey, QStringLiteral("3:37"));
    EXPECT_EQ(label(fixture), QStringLiteral("Ctrl+Alt+L"));

    click(fixture);
    EXPECT_EQ(events, QStringList{"suspend"});
    EXPECT_TRUE(center.suspended);
    // Shift+A is no shortcut; Ctrl+Alt+K is the palette's.
    press(fixture, Qt::Key_A, Qt::ShiftModifier, 38);
    press(fixture, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, 45);
    // One bell for each refused press. A panel chord leaves the recording running, unlike a chord
    // held by another program, and the stored value is untouched.
    EXPECT_EQ(bells, 2);
    EXPECT_EQ(label(fixture), QStringLiteral("Press keys…"));
    EXPECT_EQ(problem(fixture), QStringLiteral("Ctrl+Alt+K is already a Orbly shortcut"));
    EXPECT_EQ(dictation(), QStringLiteral("3:37"));

    // A free chord is stored and ends the recording; the refusal stays until the next one.
    press(fixture, Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier, 65);
    EXPECT_EQ(dictation(), QStringLiteral("3:49"));
    EXPECT_EQ(label(fixture), QStringLiteral("Ctrl+Alt+Space"));
    EXPECT_EQ(problem(fixture), QStringLiteral("Ctrl+Alt+K is already a Orbly shortcut"));
    EXPECT_EQ(events, (QStringList{"suspend", "resume"}));
    EXPECT_FALSE(center.suspended);
    // The panel's two chords are back along with the owner's resume.
    EXPECT_EQ(keys.registered().size(), 2u);
    click(fixture);
    // Starting a new recording is what clears the old refusal.
    EXPECT_EQ(problem(fixture), QString());

    // Escape with modifiers changes nothing; Delete with modifiers clears.
    press(fixture, Qt::Key_Escape, Qt::ControlModifier | Qt::ShiftModifier, 9);
    EXPECT_EQ(dictation(), QStringLiteral("3:49"));
    click(fixture);
    // Escape ended the recording above, so the extra click is needed before Delete can clear
    // anything.
    press(fixture, Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier, 119);
    EXPECT_EQ(dictation(), QString());
    EXPECT_EQ(label(fixture), QStringLiteral("Record Shortcut"));
    EXPECT_EQ(stored(), HotKeyMap::fromStorageString(settings.stringValue(QString(OrblyDefaults::hotKeys))));
}

// One target records at a time: starting the panel's recorder ends the dictation one
// without resuming the shortcuts in between.
TEST_F(DictationRecorderTest, OneTargetRecordsAtATime) {
    HotKeyRecorderModel recorder(environment());
    test::QmlFixture dictationView;
    ASSERT_TRUE(loadDictation(dictationView, recorder, QStringLiteral("dictation")));
    test::QmlFixture toggleView;
    ASSERT_TRUE(loadDictation(toggleView, recorder, QStringLiteral("toggle")));
    // Three clicks move the recording from dictation to the toggle and back. The view that loses
    // it shows its stored chord again, and the owner is suspended just once, with no resume until
    // stop.
    click(dictationView);
    click(toggleView);
    EXPECT_EQ(recorder.recordingTarget(), QStringLiteral("toggle"));
    EXPECT_EQ(label(dictationView), QStringLiteral("Ctrl+Alt+Space"));
    click(dictationView);
    EXPECT_EQ(recorder.recordingTarget(), QStringLiteral("dictation"));
    EXPECT_EQ(events, QStringList{"suspend"});
    // Tab and Return go to the recorder (a bell each), not to other controls.
    press(dictationView, Qt::Key_Tab, Qt::NoModifier, 23);
    press(dictationView, Qt::Key_Return, Qt::NoModifier, 36);
    EXPECT_EQ(bells, 2);
    EXPECT_EQ(recorder.recordingTarget(), QStringLiteral("dictation"));
    recorder.stop();
    EXPECT_EQ(events, (QStringList{"suspend", "resume"}));
}

}  // namespace
}  // namespace orbly
