// The teleprompter pane offscreen over a real controller and UI model.
#include "app/calls/call_note_editor.h"
#include "app/calls/call_notes_ui_model.h"
#include "app/calls/teleprompter_controller.h"
#include "app/calls/teleprompter_pane_model.h"
#include "app/compose/app_qml_types.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/calls/call_notes_preferences.h"
#include "tests/support/qml_test_helper.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// The root item receives ui from outside and passes it on, so the pane binds to the fixture's UI
// model. The size matters to the click test, where x = 190 is the middle of the 380 width.
const QByteArray wrapper = R"(
import QtQuick
import Orbly.App
Item {
    width: 380
    height: 230
    property QtObject ui
    TeleprompterPane { objectName: "pane"; anchors.fill: parent; ui: parent.ui }
})";

class TeleprompterPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed default locale keeps the expected English texts independent of the machine. The
        // types are registered before load(), because the wrapper's import of Orbly.App needs
        // them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        registerAppQmlTypes();
        registerCallNotesQmlTypes();
        corvana::prepareEngine(fixture.engine());
        // Saving also loads the text into the controller, which the switch from the editor to the
        // running text depends on. The list keeps each save, so a test comparing it with one entry
        // also catches a double save.
        ui.actions().saveScript = [this](const QString& text) {
            saved.append(text);
            prompter.loadScript(text);
        };
        ui.actions().useNoteAsScript = [this] { prompter.loadScript(QStringLiteral("From the note.")); };
    }
    void load() {
        ASSERT_TRUE(fixture.loadData(wrapper, {{QStringLiteral("ui"), QVariant::fromValue<QObject*>(&ui)}}))
            << fixture.errors().toStdString();
        settle();
    }
    void settle() {
        fixture.settle(20);
        // Qt holds back deleteLater() deletions until control returns to an event loop, so they
        // are delivered by hand here. An item already dropped could otherwise still be found by
        // name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QQuickItem* item(const char* name) { return fixture.findItem(QString::fromLatin1(name)); }
    // True needs the item and its ancestors to be visible. An item that was not created counts as
    // not shown, so EXPECT_FALSE(shown(...)) accepts both a hidden and an absent item.
    bool shown(const char* name) {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // Replaces the whole draft through the property, without key events. The editor must exist
    // when this is called.
    void setDraft(const QString& text) {
        item("scriptEdit")->setProperty("text", text);
        settle();
    }

    // The order matters: the controller is built on the preferences and the UI model on the
    // controller. Destruction runs backwards, so the QML items in the fixture go before the
    // objects they are bound to.
    CallNotesPreferences prefs;
    TeleprompterController prompter{prefs};
    CallNotesUIModel ui{prompter};
    QStringList saved;
    QmlFixture fixture;
};

TEST_F(TeleprompterPaneTest, AnEmptyScriptShowsTheEditorAndDoneWantsWords) {
    load();
    EXPECT_TRUE(shown("scriptEdit"));
    EXPECT_FALSE(shown("teleprompterText"));
    EXPECT_TRUE(shown("scriptPlaceholder"));
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral(" \n\n \t")}) {
        setDraft(blank);
        EXPECT_FALSE(item("doneButton")->isEnabled()) << blank.toStdString();
    }
    setDraft(QStringLiteral("Hello there."));
    EXPECT_TRUE(item("doneButton")->isEnabled());
    EXPECT_FALSE(shown("scriptPlaceholder"));
    // Emits the signal directly, which bypasses the mouse and the enabled state; that is why
    // isEnabled() is checked separately above.
    QMetaObject::invokeMethod(item("doneButton"), "clicked");
    settle();
    EXPECT_EQ(saved, QStringList{QStringLiteral("Hello there.")});
    EXPECT_FALSE(ui.editingScript());
    EXPECT_TRUE(shown("teleprompterText"));
    // The pane has to hand its own text view to the controller, or playing would move nothing on
    // screen.
    EXPECT_EQ(prompter.view(), item("teleprompterText"));
}

TEST_F(TeleprompterPaneTest, CtrlReturnSavesLikeDone) {
    load();
    setDraft(QStringLiteral("Say this."));
    QQuickItem* edit = item("scriptEdit");
    // The window passes key events to the item with active focus, so the editor must have it
    // before the key is sent.
    edit->forceActiveFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(fixture.window(), &press);
    settle();
    EXPECT_EQ(saved, QStringList{QStringLiteral("Say this.")});
    EXPECT_TRUE(shown("teleprompterText"));

    // Edit script brings the editor back with the script; Use call note takes the note.
    QMetaObject::invokeMethod(item("editScriptButton"), "clicked");
    settle();
    EXPECT_EQ(item("scriptEdit")->property("text").toString(), QStringLiteral("Say this."));
    // The note is loaded while the editor is open, so the draft must follow the controller's
    // script instead of keeping the old text.
    QMetaObject::invokeMethod(item("useCallNoteButton"), "clicked");
    settle();
    EXPECT_EQ(item("scriptEdit")->property("text").toString(), QStringLiteral("From the note."));
}

TEST_F(TeleprompterPaneTest, AClickAnywhereInTheScriptEditorGivesItTheKeyboard) {
    load();
    setDraft(QStringLiteral("One line of script."));
    QQuickItem* edit = item("scriptEdit");
    ASSERT_TRUE(edit);
    // The editor fills the pane above the footer (230 high, the footer 36).
    for (const int y : {14, 100, 180}) {
        SCOPED_TRACE(y);
        // Focus goes back to the pane in each round; otherwise the second and third clicks would
        // pass on the focus left by the first.
        item("pane")->forceActiveFocus();
        ASSERT_FALSE(edit->hasActiveFocus());
        QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, QPoint(190, y));
        settle();
        EXPECT_TRUE(edit->hasActiveFocus());
    }
}

TEST_F(TeleprompterPaneTest, TheEstimateRoundsUpToWholeMinutes) {
    const auto words = [](int count) {
        QStringList list;
        for (int i = 0; i < count; ++i) {
            list.append(QStringLiteral("word"));
        }
        return list.join(QLatin1Char(' '));
    };
    struct Case {
        int words;
        int wpm;
        qint64 minutes;
    };
    // 131 words at 130 a minute take just over one minute and give 2, and 300 at 80 take 3.75 and
    // give 4. No words still give 1, the smallest estimate.
    for (const Case& c : {Case{130, 130, 1}, Case{131, 130, 2}, Case{0, 130, 1}, Case{300, 80, 4}}) {
        EXPECT_EQ(TeleprompterPaneModel::estimateMinutes(words(c.words), c.wpm), c.minutes) << c.words;
    }
    prefs.prompterWPM = 130;
    TeleprompterController atPace(prefs);
    CallNotesUIModel paced(atPace);
    // No QML is loaded here, so setUiObject() supplies the UI model that the estimate takes its
    // pace from.
    TeleprompterPaneModel pane;
    pane.setUiObject(&paced);
    EXPECT_EQ(pane.estimate(words(131)), QStringLiteral("About 2 min"));
    EXPECT_EQ(TeleprompterPaneModel::formatTimes(65, 600), QStringLiteral("1:05 / \u221210:00"));
}

TEST_F(TeleprompterPaneTest, TheStatusPillAndTheVoiceHelp) {
    // Loaded before the pane exists, so the pane opens on the text and not on the editor.
    prompter.loadScript(QStringLiteral("one two three"));
    load();
    ASSERT_TRUE(shown("teleprompterText"));
    EXPECT_FALSE(shown("statusPill"));
    EXPECT_EQ(item("voiceToggle")->property("toolTip").toString(),
              QStringLiteral("Follow my voice (uses the microphone while playing)"));
    EXPECT_EQ(item("timesText")->property("text").toString(), QStringLiteral("0:00 / \u22120:02"));

    // No recognition here: voice pacing fails to start, and says so.
    prompter.setVoicePaced(true);
    prompter.perform(TeleprompterCommand::togglePlay);
    settle();
    ASSERT_TRUE(prompter.hasVoiceStatus());
    EXPECT_TRUE(shown("statusPill"));
    EXPECT_EQ(item("statusText")->property("text").toString(), prompter.voiceStatusText());
    EXPECT_EQ(item("voiceToggle")->property("toolTip").toString(), prompter.voiceStatusText());
    // The failed voice start does not stop playback: the button already offers Pause.
    EXPECT_EQ(item("playButton")->property("toolTip").toString(), QStringLiteral("Pause (Space)"));
}

}  // namespace
}  // namespace orbly::test
