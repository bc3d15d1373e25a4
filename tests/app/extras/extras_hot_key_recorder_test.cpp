// The colour picker's shortcut recorder: the settings window's one recorder model with the
// picker's own settings key, silencing the shell's and the picker's chords while it records.
#include "app/extras/extras_hot_key.h"
#include "app/settings/hot_key_recorder_model.h"
#include "app/shell/hot_key_center.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/extras/extras_defaults.h"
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

#include <gtest/gtest.h>

namespace orbly {
namespace {

// X keycodes of a US keyboard.
constexpr quint32 kEscape = 9, kDelete = 119, kBackspace = 22, kC = 54, kJ = 44;

// Two owners of global chords, the shell's center and the picker's hot key, share one fake, and
// the recorder model must silence both. SetUp stores a chord, builds the model and loads the real
// QML button; the tests click it, send key events and read back the label and the stored value.
class ExtrasHotKeyRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        corvana::CorvanaThemeStore::attach(fixture.engine(), theme);
        // Defaults come first, because the shell's chords are read from them a few lines below.
        settings.registerDefaults(OrblyDefaults::registrationDefaults());
        settings.registerDefaults(ExtrasDefaults::registrationDefaults());
        layout.unshiftedKeysyms = platform::FakeKeyboardLayout::usLayout();
        center.map = HotKeyMap::fromStorageString(settings.stringValue(QString(OrblyDefaults::hotKeys)));
        center.apply();
        // As the extras controller does: the stored chord is asked for on every change.
        QObject::connect(&settings, &SettingsStore::changed, &extras,
                         [this] { extras.request(ExtrasDefaults::colorPickerHotKey(settings)); });
        // Written after the connection above, so that the change signal makes the hot key register
        // the chord. Stored earlier, it would not be asked for.
        settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"3:9"_qs);
        HotKeyRecorderModel::Environment env{settings, layout, &center, [this] { ++bells; }};
        // Gives the target named colorPicker a settings key of its own, so its chord is kept apart
        // from the shell's map of shortcuts.
        env.ownKeys[u"colorPicker"_qs] = ExtrasDefaults::colorPickerHotKeyKey;
        // The picker's hot key joins as a further owner: suspended when a recording starts,
        // resumed when it ends. The center is passed to the environment directly.
        env.owners.push_back({[this] { extras.suspend(); }, [this] { extras.resume(); }});
        model = std::make_unique<HotKeyRecorderModel>(std::move(env));
        corvana::prepareEngine(fixture.engine());
        ASSERT_TRUE(fixture.load(QUrl(QStringLiteral("qrc:/Orbly/App/settings/qml/HotKeyRecorder.qml")),
                                 {{QStringLiteral("recorder"), QVariant::fromValue<QObject*>(model.get())},
                                  {QStringLiteral("target"), u"colorPicker"_qs}}))
            << fixture.errors().toStdString();
        // Only possible after the load, which creates the window whose key events the model has to
        // see.
        model->attach(*fixture.window());
    }
    void TearDown() override {
        // The QML fixture is declared last and would be destroyed first. Dropping the model here
        // lets it go while the window it is attached to still exists.
        model.reset();
    }
    QString label() { return fixture.find(QStringLiteral("recorderLabel"))->property("text").toString(); }
    void click() {
        auto* button = qobject_cast<QQuickItem*>(fixture.find(QStringLiteral("recorderButton")));
        // The click is sent in window coordinates, so the button's middle is mapped out of its
        // own.
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre.toPoint());
        fixture.settle();
    }
    void press(int key, Qt::KeyboardModifiers modifiers, quint32 keycode) {
        // The X keycode travels as the native scan code, next to the Qt key, so the model can look
        // the key up in the fake layout.
        QKeyEvent down(QEvent::KeyPress, key, modifiers, keycode, 0, 0);
        QCoreApplication::sendEvent(fixture.window(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, keycode, 0, 0);
        QCoreApplication::sendEvent(fixture.window(), &up);
        fixture.settle();
    }
    // The placeholder tells a key with no value at all from a shortcut that was cleared.
    QString stored() const { return settings.stringValue(ExtrasDefaults::colorPickerHotKeyKey).value_or(u"<none>"_qs); }

    MemorySettingsStore settings;
    corvana::CorvanaThemeStore theme{settings};
    platform::FakeKeyboardLayout layout;
    platform::FakeGlobalHotKeys keys;
    // This and the picker's hot key register through the same fake, so its one map shows the
    // chords of both.
    HotKeyCenter center{keys};
    ExtrasHotKey extras{keys};
    int bells = 0;
    std::unique_ptr<HotKeyRecorderModel> model;
    test::QmlFixture fixture;
};

TEST_F(ExtrasHotKeyRecorderTest, EscapeKeepsAndBothDeleteKeysClear) {
    EXPECT_EQ(label(), u"Ctrl+Alt+V"_qs);
    click();
    EXPECT_EQ(label(), u"Press keys…"_qs);
    // Control is held on purpose: Escape must cancel even with a modifier that would make another
    // key a valid chord.
    press(Qt::Key_Escape, Qt::ControlModifier, kEscape);
    EXPECT_EQ(stored(), u"3:9"_qs);
    EXPECT_EQ(label(), u"Ctrl+Alt+V"_qs);

    for (const auto& [key, keycode] : {std::pair{Qt::Key_Delete, kDelete}, std::pair{Qt::Key_Backspace, kBackspace}}) {
        // Stored again in each round, since the first delete key has already cleared it and the
        // second would otherwise have nothing to clear.
        settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"3:9"_qs);
        click();
        // Shift is held here, and the key must still clear the shortcut rather than be turned down
        // as a chord without a proper modifier.
        press(key, Qt::ShiftModifier, keycode);
        EXPECT_EQ(stored(), QString());
        EXPECT_EQ(label(), u"Record Shortcut"_qs);
        EXPECT_TRUE(model->recordingTarget().isEmpty());
    }
    // A stored value that does not parse shows as none.
    settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"3:nine"_qs);
    EXPECT_EQ(label(), u"Record Shortcut"_qs);
    // Cancelling and clearing are ordinary endings, so neither may ring the bell.
    EXPECT_EQ(bells, 0);
    // The panel's shortcuts were not touched.
    EXPECT_EQ(settings.stringValue(QString(OrblyDefaults::hotKeys)),
              OrblyDefaults::registrationDefaults().value(QString(OrblyDefaults::hotKeys)).toString());
}

TEST_F(ExtrasHotKeyRecorderTest, AShortcutNeedsControlAltOrSuperAndIsStoredInItsOwnKey) {
    click();
    press(Qt::Key_J, Qt::ShiftModifier, kJ);
    // Shift alone is refused with one bell, and the recording goes on, so the user can try again
    // without another click.
    EXPECT_EQ(bells, 1);
    EXPECT_EQ(model->recordingTarget(), u"colorPicker"_qs);
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, kC);
    // Ctrl+Alt gives 3 and C gives 8, the same form the controller reads back. A valid chord also
    // ends the recording.
    EXPECT_EQ(stored(), u"3:8"_qs);
    EXPECT_EQ(label(), u"Ctrl+Alt+C"_qs);
    EXPECT_TRUE(model->recordingTarget().isEmpty());
}

TEST_F(ExtrasHotKeyRecorderTest, EveryOwnersChordRestsWhileRecordingAndReturnsAfter) {
    const auto centerChords = center.targets().size();
    // Both owners must hold something beforehand, or the empty map during the recording would
    // prove nothing.
    ASSERT_GT(centerChords, 0u);
    ASSERT_EQ(keys.registered().count(ExtrasHotKey::kID), 1u);
    click();
    // The map is shared, so empty means that the shell's chords and the picker's are both
    // released.
    EXPECT_TRUE(keys.registered().empty());
    // A chord stored meanwhile is only wanted.
    settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"3:8"_qs);
    EXPECT_TRUE(keys.registered().empty());
    // Leaving the pane ends the recording.
    model->stop();
    EXPECT_EQ(center.targets().size(), centerChords);
    // The chord that returns is the one stored during the recording, not the 3:9 held before it.
    EXPECT_EQ(keys.registered().at(ExtrasHotKey::kID), HotKeySpec::fromStorageString(u"3:8"));
    // Every owner that was suspended must be resumed, or its shortcuts would stay dead after the
    // recorder closes.
    EXPECT_FALSE(center.suspended);
    EXPECT_FALSE(extras.isSuspended());
}

}  // namespace
}  // namespace orbly
