/*
 * Checks that pasting a text again reaches the app last used before our own and then returns the
 * clipboard to its former state. Workspace events tell the tested object which app to remember;
 * insertAgain() brings that app's window forward if needed, puts the text on the clipboard, sends
 * the paste chord and later restores the old contents. Each delay runs on a manual scheduler, so a
 * step happens when the test advances the time. Where no paste is possible, a beep or an
 * accessibility request is expected.
 */
#include "app/dictation/dictation_insert_again.h"

#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/workspace.h"
#include "tests/support/manual_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orbly {
namespace {

constexpr std::int32_t kOwnPid = 100;
constexpr std::int32_t kEditorPid = 300;
constexpr std::int32_t kTerminalPid = 400;

// Waits put off by Insert Again, run as the test moves the time on.
using Waits = testing::ManualScheduler;

// The window number is derived from the process ID, so each test app gets its own: the editor,
// 300, has window 0x400000 + 300 = 0x40012C.
platform::RunningApplication app(std::int32_t pid, const QString& id) {
    platform::RunningApplication running;
    running.pid = pid;
    running.identity.bundleID = id;
    running.window = static_cast<std::uint32_t>(0x400000 + pid);
    return running;
}

struct InsertAgainFixture : ::testing::Test {
    platform::FakeWorkspace workspace;
    platform::FakeKeyPoster keys;
    platform::FakeSystemClipboard clipboard;
    platform::FakeInstalledApps apps;
    Waits waits;
    bool granted = true;
    int accessibilityRequests = 0;
    int beeps = 0;
    // Stays the last member, since it is built from the ones above and must be destroyed before
    // them. The permission is passed as a function, so a test can flip granted after construction.
    DictationInsertAgain insert{{workspace, keys, clipboard, apps, kOwnPid, [this] { return granted; },
                                 [this] { ++accessibilityRequests; }, [this] { ++beeps; }, waits.scheduler()}};

    InsertAgainFixture() {
        platform::InstalledApp terminal;
        terminal.bundleID = QStringLiteral("org.gnome.Terminal");
        terminal.terminalEmulator = true;
        apps.apps.push_back(terminal);
        workspace.front = app(kEditorPid, QStringLiteral("org.gnome.TextEditor"));
        // The program in front reads what it is sent to paste.
        keys.onPaste = [this](platform::PasteChord) { clipboard.readBy(*keys.focus); };
    }
    void userCopies(const QString& text) {
        platform::FakeSystemClipboard::Contents contents;
        contents.types = {QStringLiteral("public.utf8-plain-text")};
        contents.string = text;
        clipboard.setContents(contents);
    }
    // Front app and focus are both changed before the signal, so a listener that looks at them
    // sees the new state.
    void activate(const platform::RunningApplication& front) {
        workspace.front = front;
        keys.focus = front.window;
        Q_EMIT workspace.didActivateApplication();
    }
};

TEST_F(InsertAgainFixture, BeforeTrackingStartedItBeepsAndLeavesTheClipboard) {
    userCopies(QStringLiteral("the user's"));
    // The fixture already has an editor in front, yet nothing is remembered until tracking starts.
    // The missing target costs one beep, and the clipboard is not touched.
    insert.insertAgain(QStringLiteral("again"));
    waits.advance(5);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(keys.windowActivations.empty());
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("the user's"));
}

TEST_F(InsertAgainFixture, WithoutAccessibilityItAsksAndPastesNothing) {
    insert.startTrackingOtherApps();
    granted = false;
    insert.insertAgain(QStringLiteral("again"));
    waits.advance(5);
    EXPECT_EQ(accessibilityRequests, 1);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(keys.keys.empty());
}

TEST_F(InsertAgainFixture, PastesIntoTheLastOtherAppAndGivesTheClipboardBack) {
    userCopies(QStringLiteral("the user's"));
    // Tracking takes in the app that is in front at this moment. No activation of the editor
    // follows, yet it is the paste target below.
    insert.startTrackingOtherApps();
    // The app's own window coming forward leaves the remembered app alone.
    activate(app(kOwnPid, QStringLiteral("app.corvana.orbly")));
    insert.insertAgain(QStringLiteral("again"));
    EXPECT_EQ(keys.windowActivations, std::vector<std::uint32_t>{0x400000 + kEditorPid});
    EXPECT_TRUE(keys.keys.empty()) << "the keys wait for the window to hold the keyboard";
    // Focus is on our own window after the activation above, so the paste waits for one poll to
    // find the editor holding the keyboard.
    waits.advance(platform::WindowPaster::focusPollInterval);
    EXPECT_EQ(keys.keys, std::vector<QString>{QStringLiteral("Control+V")});
    EXPECT_EQ(keys.keyWindows.back(), std::optional<std::uint32_t>(0x400000 + kEditorPid));
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("again"));
    EXPECT_TRUE(clipboard.contents().types.contains(platform::ClipboardTypes::concealed.toString()));
    EXPECT_TRUE(clipboard.contents().types.contains(platform::ClipboardTypes::transient.toString()));
    // Long enough for the restore to run. The returned text is marked transient, since putting it
    // back is not a new copy by the user.
    waits.advance(0.6);
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("the user's"));
    EXPECT_TRUE(clipboard.contents().types.contains(platform::ClipboardTypes::transient.toString()));
}

TEST_F(InsertAgainFixture, ACopyWithinTheWaitStaysAndAnEmptyClipboardStaysEmpty) {
    insert.startTrackingOtherApps();
    // The editor already has the keyboard, so no poll is needed and the text is on the clipboard
    // as soon as insertAgain() returns.
    keys.focus = workspace.front->window;
    insert.insertAgain(QStringLiteral("again"));
    ASSERT_EQ(clipboard.contents().string, QStringLiteral("again"));
    waits.advance(0.6);
    EXPECT_FALSE(clipboard.contents().string);
    EXPECT_TRUE(clipboard.contents().types.isEmpty());

    insert.insertAgain(QStringLiteral("again"));
    // The copy falls halfway through the wait. After 0.3 + 0.3 = 0.6 the restore would be due, but
    // the clipboard no longer holds the inserted text, so the user's copy must win.
    waits.advance(0.3);
    userCopies(QStringLiteral("copied meanwhile"));
    waits.advance(0.3);
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("copied meanwhile"));
}

TEST_F(InsertAgainFixture, ATerminalGetsItsChordAndAWindowThatIsGoneOrRefusesBeeps) {
    insert.startTrackingOtherApps();
    // The fixture lists this bundle ID as a terminal emulator. Control+V would not paste there,
    // hence the chord with Shift.
    auto terminal = app(kTerminalPid, QStringLiteral("org.gnome.Terminal"));
    terminal.identity.windowClass = QStringLiteral("Gnome-terminal");
    activate(terminal);
    insert.insertAgain(QStringLiteral("ls"));
    waits.advance(5);
    EXPECT_EQ(keys.keys, std::vector<QString>{QStringLiteral("Control+Shift+V")});

    // Another window took the keyboard; the window manager will not give it back.
    keys.focus = 0x999999;
    // The window refuses activation, so focus stays elsewhere. The time moved on outlasts the
    // polling, which ends in a beep and no further key: the size stays at 1 from the first paste.
    keys.refusing = {terminal.window.value()};
    insert.insertAgain(QStringLiteral("ls"));
    waits.advance(5);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(keys.keys.size(), 1u);

    // A process that has ended also gives a beep, and no key is sent to whatever window holds the
    // focus.
    keys.terminated.push_back(kTerminalPid);
    insert.insertAgain(QStringLiteral("ls"));
    waits.advance(5);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(keys.keys.size(), 1u);
}

}  // namespace
}  // namespace orbly
