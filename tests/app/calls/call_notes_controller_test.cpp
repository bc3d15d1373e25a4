// The call-notes controller over fakes: calls becoming notes and the panel, the hide after
// a call, re-keying, saving, new notes, detection switched off and the jar switched.
#include "tests/app/calls/call_notes_fixture.h"

#include "kit/agents/agent_overlay_layout.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orbly::test {
namespace {

// The bundle id serves as the capturing app, as an entry in the excluded apps and as the first
// part of the note's key.
const QString zoom = QStringLiteral("us.zoom.xos");

// The signal carries the whole list of apps now capturing input, not a change to it. An empty list
// therefore means that the app has stopped, and sending this one again during the grace time keeps
// the call going.
void startZoomCall(CallNotesController& controller) {
    controller.handleSignal(CallSignal::inputCapturers({zoom}));
}

// Tells whether a file was written again, even with the same content. An atomic write puts a new
// file in the old one's place, and the new file has another inode number. Zero means that the file
// could not be read, so callers check for it before comparing.
ino_t inode(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(CallNotesController, ACallStartingOpensItsNoteAndPerhapsThePanel) {
    struct Case {
        const char* name;
        QString autoShow;
        bool locked;
        QStringList excluded;
        bool panelShown;
        bool announced;
    };
    // Each row gets its call, note and call mode; only the panel and the announcement differ. A
    // locked screen, an excluded app or the setting keeps the panel away without losing the note,
    // and a call that shows no panel is not announced either.
    const Case cases[] = {
        {"always", QStringLiteral("always"), false, {}, true, true},
        {"locked", QStringLiteral("always"), true, {}, false, false},
        {"excluded app", QStringLiteral("always"), false, {zoom}, false, false},
        {"never", QStringLiteral("never"), false, {}, false, false},
        {"calendar only, no event", QStringLiteral("calendarOnly"), false, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallNotesHarness h;
        h.settings().setValue(QStringLiteral("callNotes.autoShow"), c.autoShow);
        h.settings().setValue(QStringLiteral("callNotes.excludedApps"), c.excluded);
        CallNotesController& controller = h.start();
        // The lock has to come before the call, since the decision to show the panel is made when
        // the call starts.
        if (c.locked) {
            controller.handleSignal(CallSignal::screenLocked(true));
        }
        startZoomCall(controller);

        ASSERT_TRUE(controller.policy().current);
        ASSERT_TRUE(controller.currentNote());
        // The key is made of the app's bundle id and the minute the call started. The same call
        // therefore maps to the same file for as long as it has no calendar event.
        EXPECT_EQ(controller.currentNote()->key, QStringLiteral("us.zoom.xos@2025-03-07T09:00"));
        // A new note is the rendered template, written at once.
        EXPECT_TRUE(controller.currentNote()->body.contains(QStringLiteral("Zoom")));
        // The whole note is compared, not only its text, so a field lost in writing or reading
        // back shows here.
        EXPECT_EQ(h.store().load(controller.currentNote()->key), controller.currentNote());
        EXPECT_EQ(controller.ui().text(), controller.currentNote()->body);
        EXPECT_EQ(h.bus.callModeActive(), true);
        ASSERT_NE(h.bus.currentCall(), nullptr);
        EXPECT_EQ(h.bus.currentCall()->appBundleID, zoom);
        EXPECT_EQ(h.panel != nullptr && h.panel->isVisible(), c.panelShown);
        EXPECT_EQ(h.screenReader().announced,
                  c.announced ? QStringList{QStringLiteral("Call started: Zoom")} : QStringList{});
    }
}

TEST(CallNotesController, TheCallEndsFourSecondsAfterItsAppStopsCapturing) {
    CallNotesHarness h;
    CallNotesController& controller = h.start();
    startZoomCall(controller);
    // The empty list does not end the call but starts the four seconds of grace. After 3.9 seconds
    // the call is still there.
    controller.handleSignal(CallSignal::inputCapturers({}));
    h.advance(3.9);
    EXPECT_TRUE(controller.policy().current);
    // Capturing again within the grace keeps the call.
    startZoomCall(controller);
    // Ten seconds are well past the first grace time. A timer left running from the earlier stop
    // would have ended the call by now.
    h.advance(10);
    ASSERT_TRUE(controller.policy().current);

    controller.handleSignal(CallSignal::inputCapturers({}));
    // Noted at the moment of the stop, so that the time of the hide can be measured from it.
    const QDateTime stopped = h.now();
    h.advance(3.9);
    EXPECT_TRUE(controller.policy().current);
    // Now 4.1 seconds after the stop, just past the grace time.
    h.advance(0.2);
    EXPECT_FALSE(controller.policy().current);
    EXPECT_FALSE(h.bus.callModeActive());
    EXPECT_EQ(h.bus.currentCall(), nullptr);
    // The panel hides ten seconds after the end.
    ASSERT_TRUE(controller.ui().hidingAt());
    const qint64 untilHide = stopped.msecsTo(*controller.ui().hidingAt());
    // Four seconds of grace and ten until the hide make 14000 ms. The extra 100 ms allow for the
    // end being handled as late as the 4.1 second mark.
    EXPECT_GE(untilHide, 14000);
    EXPECT_LE(untilHide, 14100);
}

TEST(CallNotesController, TheHideAfterACall) {
    enum class Then { nothing, focusPanel, newCall };
    struct Case {
        const char* name;
        bool pinned;
        bool key;
        bool hideAfterCall;
        Then then;
        bool hideScheduled;
        bool hiddenAfterTenSeconds;
    };
    // Two results are kept apart: whether a hide is planned when the call ends, and whether it
    // takes place. Focusing the panel or starting a new call cancels a planned hide. A pinned
    // panel, one with the keyboard, or the setting turned off means that none is planned.
    const Case cases[] = {
        {"unpinned, not key", false, false, true, Then::nothing, true, true},
        {"focused before the hide", false, false, true, Then::focusPanel, true, false},
        {"a new call before the hide", false, false, true, Then::newCall, true, false},
        {"pinned", true, false, true, Then::nothing, false, false},
        {"key window", false, true, true, Then::nothing, false, false},
        {"hiding after calls off", false, false, false, Then::nothing, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallNotesHarness h;
        h.settings().setValue(QStringLiteral("callNotes.pinned"), c.pinned);
        h.settings().setValue(QStringLiteral("callNotes.hideAfterCall"), c.hideAfterCall);
        CallNotesController& controller = h.start();
        ASSERT_TRUE(controller.runCommand(QStringLiteral("callnotes.start"), std::nullopt));
        ASSERT_TRUE(h.panel && h.panel->isVisible());
        // Starting a call by hand gives the panel the keyboard, and that alone would prevent the
        // hide. The state is therefore set for every row.
        h.panel->setKey(c.key);
        const QDateTime ended = h.now();
        ASSERT_TRUE(controller.runCommand(QStringLiteral("callnotes.end"), std::nullopt));

        EXPECT_EQ(controller.ui().hidingAt().has_value(), c.hideScheduled);
        if (c.hideScheduled) {
            // An end by hand has no grace time, so the hide is due exactly ten seconds after the
            // command.
            EXPECT_EQ(*controller.ui().hidingAt(), ended.addSecs(10));
        }
        // Five seconds now and six later make eleven, just past the ten. The row's own step falls
        // between, while the hide is still pending.
        h.advance(5);
        if (c.then == Then::focusPanel) {
            h.panel->setKey(true);
            EXPECT_FALSE(controller.ui().hidingAt());
        } else if (c.then == Then::newCall) {
            startZoomCall(controller);
            EXPECT_FALSE(controller.ui().hidingAt());
        }
        h.advance(6);
        EXPECT_EQ(h.panel->isVisible(), !c.hiddenAfterTenSeconds);
        // The hide after a call also clears the wish to be shown, so the panel does not come back
        // by itself as it does after an unlock.
        EXPECT_EQ(controller.wantsVisible(), !c.hiddenAfterTenSeconds);
    }
}

TEST(CallNotesController, ACalendarEventGainedMidCallMovesTheNote) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "untouched");
        CallNotesHarness h;
        CallNotesController& controller = h.start();
        startZoomCall(controller);
        const QString oldKey = controller.currentNote()->key;
        if (edited) {
            // Any change to the text makes the note the user's own, and the later move must then
            // keep it and not render the template again.
            controller.ui().setText(controller.ui().text() + QStringLiteral("\nmy own line"));
        }
        // The event began a minute ago, runs for an hour more and has a meeting link for the
        // calling app, so it fits the call in progress.
        h.calendar.publish({AgendaEvent(QStringLiteral("E1"), QStringLiteral("Planning"), h.now().addSecs(-60),
                                        h.now().addSecs(3600), false, std::nullopt, QStringLiteral("Work"),
                                        std::nullopt, std::nullopt, QUrl(QStringLiteral("https://zoom.us/j/123")))});
        // Calendar changes are taken one turn later.
        EXPECT_EQ(controller.currentNote()->key, oldKey);
        h.settle();

        ASSERT_TRUE(controller.currentNote());
        EXPECT_EQ(controller.currentNote()->key, QStringLiteral("event:E1"));
        // The note is moved and not copied: nothing may remain under the old key, or the call
        // would have two notes.
        EXPECT_FALSE(h.store().load(oldKey));
        const auto moved = h.store().load(QStringLiteral("event:E1"));
        ASSERT_TRUE(moved);
        // An edited note keeps its text and its old title and only changes its key. An untouched
        // one is rendered again, so both its title and its text name the event.
        if (edited) {
            EXPECT_TRUE(moved->body.contains(QStringLiteral("my own line")));
            EXPECT_EQ(moved->title, QStringLiteral("Zoom"));
        } else {
            EXPECT_TRUE(moved->body.contains(QStringLiteral("Planning")));
            EXPECT_EQ(moved->title, QStringLiteral("Planning"));
        }
        EXPECT_EQ(controller.ui().text(), moved->body);
    }
}

TEST(CallNotesController, EditsAreWrittenOnceAfterAPauseAndAtOnceOnANoteSwitch) {
    CallNotesHarness h;
    CallNotesController& controller = h.start();
    // Showing the panel with no note open makes one and writes it at once, which gives the test a
    // file to watch.
    ASSERT_TRUE(controller.runCommand(QStringLiteral("callnotes.show"), std::nullopt));
    ASSERT_TRUE(controller.currentNote());
    const auto file = h.store().fileURL(controller.currentNote()->key);
    const ino_t written = inode(file);
    ASSERT_NE(written, 0u);

    // The edits are 0.2 seconds apart, so each comes before the pause is over and starts it again.
    // After the loop and the next step the first edit is 0.9 seconds old and the last 0.5, so a
    // pause counted from the first edit would already have written.
    for (const char* text : {"a", "ab", "abc"}) {
        controller.ui().setText(QString::fromLatin1(text));
        h.advance(0.2);
    }
    h.advance(0.3);
    // 0.5 s after the last edit: nothing written yet (an atomic write replaces the file).
    EXPECT_EQ(inode(file), written);
    // This makes 0.61 seconds since the last edit. The one write has to fall between the 0.5
    // checked above and here.
    h.advance(0.11);
    const ino_t saved = inode(file);
    EXPECT_NE(saved, written);
    EXPECT_EQ(h.store().load(controller.currentNote()->key)->body, QStringLiteral("abc"));
    // With no new edit nothing is written again, so the inode number stays the same.
    h.advance(5);
    EXPECT_EQ(inode(file), saved);

    // A switch before the pause ends writes the edit first.
    controller.ui().setText(QStringLiteral("abcd"));
    const QString oldKey = controller.currentNote()->key;
    h.clock->advance(60);
    controller.newNote();
    EXPECT_NE(controller.currentNote()->key, oldKey);
    EXPECT_EQ(h.store().load(oldKey)->body, QStringLiteral("abcd"));
}

// Another program (a text editor) changed the open note's file: the panel takes the change
// in, at once or at the next save, and never writes its older text over it.
TEST(CallNotesController, AnotherProgramsChangeToTheOpenNoteIsTakenInNotWrittenOver) {
    CallNotesHarness h;
    CallNotesController& controller = h.start();
    ASSERT_TRUE(controller.runCommand(QStringLiteral("callnotes.show"), std::nullopt));
    controller.ui().setText(QStringLiteral("typed in the panel"));
    // Long enough for the pause after an edit to end, so the panel has nothing unsaved when the
    // file is changed from outside.
    h.advance(1);
    const QString key = controller.currentNote()->key;
    ASSERT_EQ(h.store().load(key)->body, QStringLiteral("typed in the panel"));

    // The loaded copy is changed and saved straight through the store. The controller is not told,
    // just as if another program had written the file.
    CallNote outside = *h.store().load(key);
    outside.body = QStringLiteral("typed in an editor");
    ASSERT_TRUE(h.store().save(outside));
    // The folder's watch brings it in while nothing is typed in the panel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.ui().text() == outside.body; }, 10000))
        << controller.ui().text().toStdString();
    // Hiding saves the note. With the outside text already taken in, that save must not bring back
    // what was typed earlier.
    controller.hide();
    controller.show(false);
    EXPECT_EQ(h.store().load(key)->body, outside.body);

    // Both changed before the panel saved: neither text is lost.
    controller.ui().setText(QStringLiteral("typed in an editor, and here"));
    outside.body = QStringLiteral("typed in an editor, and there");
    // The outside write comes after the panel's edit and before its save, and no event loop runs
    // between them. The conflict is therefore met by the save in `hide` and not by the folder's
    // watch.
    ASSERT_TRUE(h.store().save(outside));
    controller.hide();
    // The panel's text comes first, then a rule, then the text from the file. The model has to
    // show the joined text too, or the next save would drop the second half.
    const QString both = QStringLiteral("typed in an editor, and here\n\n---\n\ntyped in an editor, and there");
    EXPECT_EQ(h.store().load(key)->body, both);
    EXPECT_EQ(controller.ui().text(), both);
}

// "Delete All Call Notes": every note and every copy goes, and the note that was open is not
// written back when the panel shows or hides afterwards.
TEST(CallNotesController, DeleteAllLeavesNoTextOfTheNotesOnDisk) {
    CallNotesHarness h;
    CallNotesController& controller = h.start();
    ASSERT_TRUE(controller.runCommand(QStringLiteral("callnotes.show"), std::nullopt));
    controller.ui().setText(QStringLiteral("secret plans"));
    h.advance(1);
    const auto folder = h.store().directory;
    const auto file = h.store().fileURL(controller.currentNote()->key);
    // A set-aside copy sits beside the note under a longer name and holds the same text, so
    // deleting only the notes' own files would leave it behind.
    std::filesystem::copy_file(file, std::filesystem::path(file.string() + ".20250307T080000Z.corrupt"));
    ASSERT_TRUE(h.store().savePrompterScript(QStringLiteral("Read me")));
    // A pending edit is left on purpose. It has to be dropped with the note, and not written when
    // the pause ends or the panel hides.
    controller.ui().setText(QStringLiteral("secret plans, unsaved"));

    controller.deleteAllNotes();
    // Hiding, the passing of time and showing again are the moments at which a save could happen.
    // They are all gone through before the folder is searched.
    controller.hide();
    h.advance(5);
    controller.show(false);
    controller.hide();
    std::error_code error;
    // The files are searched as raw bytes whatever their names, so a leftover in any form is
    // found. With the error code passed, a folder that cannot be opened gives an empty loop and
    // not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        QFile read(QString::fromStdString(entry.path().string()));
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_FALSE(read.readAll().contains("secret")) << entry.path();
    }
    // The teleprompter script is not a call note, so it survives the deletion.
    EXPECT_EQ(h.store().loadPrompterScript(), QStringLiteral("Read me"));
    EXPECT_FALSE(controller.ui().text().contains(QStringLiteral("secret")));
}

TEST(CallNotesController, TwoNewNotesInOneMinuteGetTwoKeys) {
    CallNotesHarness h;
    CallNotesController& controller = h.start();
    controller.newNote();
    const QString first = controller.currentNote()->key;
    EXPECT_EQ(first, QStringLiteral("call@2025-03-07T09:00"));
    // Twenty seconds later it is still 09:00, so the plain key is already taken. The second note
    // gets the same key with a dash and four hex digits after it, and the first file is left
    // alone.
    h.clock->advance(20);
    controller.newNote();
    const QString second = controller.currentNote()->key;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^call@2025-03-07T09:00-[0-9a-f]{4}$")).match(second).hasMatch())
        << second.toStdString();
    EXPECT_TRUE(h.store().load(first));
    EXPECT_TRUE(h.store().load(second));
    // The last key in the settings follows the newest note, so it holds the key with its suffix
    // and not the plain one.
    EXPECT_EQ(h.settings().stringValue(CallNotesController::lastKeyKey), second);
}

TEST(CallNotesController, DetectionSwitchedOffEndsOnlyADetectedCall) {
    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual" : "detected");
        CallNotesHarness h;
        CallNotesController& controller = h.start();
        EXPECT_TRUE(controller.detector().isRunning());
        if (manual) {
            ASSERT_TRUE(controller.runCommand(QStringLiteral("callnotes.start"), std::nullopt));
        } else {
            startZoomCall(controller);
        }
        ASSERT_TRUE(controller.policy().current);
        // Changed through the settings and not on the controller. The controller has to react
        // during the write, as the checks follow without a turn of the event loop.
        h.settings().setValue(QStringLiteral("callNotes.detect"), false);
        EXPECT_FALSE(controller.detector().isRunning());
        // Only the detected call ends. One started by hand does not depend on the detector and
        // goes on.
        EXPECT_EQ(controller.policy().current.has_value(), manual);
        EXPECT_EQ(h.bus.callModeActive(), manual);
    }
}

TEST(CallNotesController, TheJarSwitchedOffAndOnRegistersEverythingOnce) {
    CallNotesHarness h;
    CallNotesController& controller = h.start();
    // The count after a normal start is the measure for later: switching off has to bring it to
    // zero, and switching on again has to bring back exactly this number.
    const std::size_t observers = controller.observerCount();
    EXPECT_GT(observers, 0u);
    startZoomCall(controller);
    ASSERT_TRUE(h.panel && h.panel->isVisible());

    // Switched off in the middle of a call with the panel open, so there is a call to end, a panel
    // to hide and a chord to give back.
    controller.setEnabled(false);
    EXPECT_TRUE(h.registry.extensions().empty());
    EXPECT_EQ(controller.observerCount(), 0u);
    EXPECT_FALSE(controller.policy().current);
    EXPECT_FALSE(h.bus.callModeActive());
    EXPECT_EQ(h.bus.currentCall(), nullptr);
    EXPECT_FALSE(h.panel->isVisible());
    EXPECT_TRUE(h.hotKeys().registered().empty());
    EXPECT_FALSE(controller.detector().isRunning());
    // Signals while off are ignored.
    startZoomCall(controller);
    EXPECT_FALSE(controller.policy().current);

    controller.setEnabled(true);
    // Switching on a second time must do nothing. Otherwise the extension would be listed twice
    // and each change would be handled twice, which the size and the observer count below would
    // show.
    controller.setEnabled(true);
    ASSERT_EQ(h.registry.extensions().size(), 1u);
    EXPECT_EQ(h.registry.extensions().front().id, QStringLiteral("callnotes"));
    EXPECT_EQ(controller.observerCount(), observers);
}

TEST(CallNotesController, WithoutAStoreThePanelStillShowsAnEmptyNote) {
    // With no store there is nowhere to keep a note. The panel still opens with empty text and no
    // current note, and code that uses `currentNote()` has to expect that.
    CallNotesHarness h({.store = false});
    CallNotesController& controller = h.start();
    ASSERT_TRUE(controller.runCommand(QStringLiteral("callnotes.show"), std::nullopt));
    ASSERT_TRUE(h.panel);
    EXPECT_TRUE(h.panel->isVisible());
    EXPECT_FALSE(controller.currentNote());
    EXPECT_TRUE(controller.ui().text().isEmpty());
    startZoomCall(controller);
    EXPECT_FALSE(controller.currentNote());
    // Call mode does not depend on a note: the call is still published on the bus.
    EXPECT_TRUE(h.bus.callModeActive());
}

TEST(CallNotesController, ThePanelHangsUnderTheNotchAndFollowsLockAndGeometry) {
    CallNotesHarness h;
    CallNotesController& controller = h.start();
    ASSERT_TRUE(controller.runCommand(QStringLiteral("callnotes.show"), std::nullopt));
    ASSERT_TRUE(h.panel && h.panel->isVisible());
    const NotchGeometry geometry = testGeometry();
    const Rect frame = h.panel->frame();
    EXPECT_EQ(frame.width, 408);
    EXPECT_EQ(frame.height, 300 + 28);
    EXPECT_EQ(frame.midX(), geometry.notchRect.midX());
    const double anchor = AgentOverlayLayout::anchorY(geometry, NotchPresentation::collapsed, false) + 14;
    // The y axis grows upwards here, so `maxY` is the panel's top edge, and it lies a gap below
    // the anchor. The anchor comes from the same layout helper with the notch collapsed, so the
    // test follows changes to that layout.
    EXPECT_EQ(frame.maxY(), anchor - AgentOverlayLayout::gap);
    EXPECT_EQ(h.hotKeys().registered().count(CallNotesHotKey::id), 1u);

    // Locked: hidden without losing the wish; unlocked: back.
    controller.handleSignal(CallSignal::screenLocked(true));
    EXPECT_FALSE(h.panel->isVisible());
    // The chord goes with the visible panel and not with the wish to show it, so a locked screen
    // gives it back as well.
    EXPECT_TRUE(h.hotKeys().registered().empty());
    controller.handleSignal(CallSignal::screenLocked(false));
    EXPECT_TRUE(h.panel->isVisible());

    // No geometry: hidden, after one turn.
    h.model->setGeometry(std::nullopt);
    EXPECT_TRUE(h.panel->isVisible());
    h.settle();
    EXPECT_FALSE(h.panel->isVisible());
    h.model->setGeometry(geometry);
    h.settle();
    EXPECT_TRUE(h.panel->isVisible());
    // The panel was hidden and shown several times, yet only one was made. It is kept and used
    // again, so its state lasts.
    EXPECT_EQ(h.panelsMade, 1);

    // Escape hides in notes mode, not in the prompter.
    controller.setMode(CallNotesMode::prompter());
    // Called directly, as the panel would on Escape. The prompter ignores it, so a stray key does
    // not close the script while it is being read.
    h.panel->onCancel();
    EXPECT_TRUE(h.panel->isVisible());
    controller.setMode(CallNotesMode::notes());
    h.panel->onCancel();
    EXPECT_FALSE(h.panel->isVisible());
}

TEST(CallNotesController, PeeksAndEarsQuietenOnlyDuringACall) {
    CallNotesHarness h;
    // Set before the start so that it is already on when the controller first reads it.
    h.settings().setValue(QStringLiteral("callNotes.callMode.hideEars"), true);
    CallNotesController& controller = h.start();
    const CallModePolicy policy{true, true};
    EarLayout ears;
    ears.primary = LiveActivity(LiveActivity::Charging{50, true});
    // Whatever the policy does outside a call, the controller does too.
    EXPECT_EQ(controller.adjustEars(ears), policy.filterEars(ears, false));
    startZoomCall(controller);
    EXPECT_EQ(controller.adjustEars(ears), policy.filterEars(ears, true));
    // The chosen ears must come out differently in and out of a call. If they did not, the two
    // checks above would pass even for a controller that never looked at the call.
    EXPECT_NE(policy.filterEars(ears, true), policy.filterEars(ears, false));
}

}  // namespace
}  // namespace orbly::test
