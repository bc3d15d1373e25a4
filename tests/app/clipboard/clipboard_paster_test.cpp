/*
 * Checks which window a paste goes to and which key chord it gets, with the desktop, the keyboard
 * and the clipboard faked. A test reports apps coming to the front, asks for a paste and then runs
 * the delayed calls by hand. The paster has to remember the last window that was not its own,
 * activate it when its own panel is in front, and send the chord only once that window holds the
 * keyboard. Where that cannot be done, the expected result is no key at all.
 */
#include "app/shell/clipboard_paster.h"

#include "platform/observers/app_identity.h"

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

using platform::RunningApplication;

// An app with this process id counts as the paster's own, so its windows are never remembered as a
// target.
constexpr std::int32_t kOwnPid = 100;

// An app as the X11 desktop reports it: its active window, and its process id only when
// the window names it.
RunningApplication windowOf(std::uint32_t window, std::optional<std::int32_t> pid, const char* id,
                            const char* windowClass = "") {
    return RunningApplication{
        pid, platform::AppIdentity{QString::fromLatin1(id), {}, QString::fromLatin1(windowClass), {}}, window};
}
constexpr std::uint32_t kEditorWindow = 0x400001;
constexpr std::uint32_t kTkWindow = 0x600001;
constexpr std::uint32_t kPanelWindow = 0x800001;

// Holds the fakes and a queue of delayed calls in place of a timer. The paster refers to the
// fakes, which are declared before it and so outlive it.
struct PasterFixture {
    platform::FakeWorkspace workspace;
    platform::FakeKeyPoster keys;
    platform::FakeSystemClipboard clipboard;
    std::vector<std::function<void()>> calls;
    std::unique_ptr<ClipboardPaster> paster;

    // Separate from construction, so a test can set the front app before the paster exists.
    void make() {
        paster = std::make_unique<ClipboardPaster>(workspace, keys, clipboard, kOwnPid,
                                                   [this](int, std::function<void()> call) {
                                                       // The delay is dropped: only the order of the calls
                                                       // matters here, and no test waits for real time.
                                                       calls.push_back(std::move(call));
                                                   });
    }
    void activate(std::optional<RunningApplication> front) {
        // Front app and keyboard focus change before the signal, so a slot that reads them sees
        // the new state.
        workspace.front = front;
        keys.focus = front ? front->window : std::nullopt;
        Q_EMIT workspace.didActivateApplication();
    }
    // Runs what is due, and what that schedules, until nothing is left.
    void runScheduled() {
        // The limit of 200 rounds ends the loop even if the paster keeps scheduling a new check,
        // as it might while waiting for a window that never gets the keyboard.
        for (int round = 0; round < 200 && !calls.empty(); ++round) {
            // The due calls are moved out first, because a call may schedule another one. That one
            // lands in the emptied queue and waits for the next round, instead of growing the
            // vector being walked.
            auto due = std::move(calls);
            calls.clear();
            for (auto& call : due) {
                call();
            }
        }
    }
};

// The paste goes to the window the user typed in, after it holds the keyboard, and to no
// other window.
TEST(ClipboardPaster, FindsTheTargetWindowAndPastesOnlyThere) {
    struct Case {
        const char* name;
        std::function<void(PasterFixture&)> arrange;
        // Windows the paster asked to activate, in order. It is checked apart from the keys, since
        // an activation can be tried and still lead to no paste.
        std::vector<std::uint32_t> activations;
        std::vector<QString> keys;
    };
    const Case cases[] = {
        {"another app in front gets it without activation",
         [](PasterFixture& f) { f.activate(windowOf(kEditorWindow, 7, "org.gnome.gedit")); }, {},
         {QStringLiteral("Control+V")}},
        {"the panel in front: the window before it is activated",
         [](PasterFixture& f) {
             f.activate(windowOf(kEditorWindow, 7, "org.gnome.gedit"));
             f.activate(windowOf(kPanelWindow, kOwnPid, "app.corvana.orbly"));
         },
         {kEditorWindow}, {QStringLiteral("Control+V")}},
        // Tk, some Java and older X programs never name their process: the window that had
        // the keyboard is the target, never an app that was in front before it.
        {"the panel in front: the window without a process id before it",
         [](PasterFixture& f) {
             f.activate(windowOf(kEditorWindow, 7, "org.gnome.gedit"));
             f.activate(windowOf(kTkWindow, std::nullopt, "Wish"));
             f.activate(windowOf(kPanelWindow, kOwnPid, "app.corvana.orbly"));
         },
         {kTkWindow}, {QStringLiteral("Control+V")}},
        {"a terminal gets its own chord",
         [](PasterFixture& f) { f.activate(windowOf(kEditorWindow, 7, "debian-xterm", "XTerm")); }, {},
         {QStringLiteral("Shift+Insert")}},
        {"the window manager refuses the window: nothing",
         [](PasterFixture& f) {
             f.activate(windowOf(kEditorWindow, 7, "org.gnome.gedit"));
             f.activate(windowOf(kPanelWindow, kOwnPid, "app.corvana.orbly"));
             // The activation is attempted, so it shows up in the expected list, but the window
             // never gets the keyboard and no key follows.
             f.keys.refusing = {kEditorWindow};
         },
         {kEditorWindow}, {}},
        {"the remembered window was closed: nothing, and no older app instead",
         [](PasterFixture& f) {
             f.activate(windowOf(kEditorWindow, 7, "org.gnome.gedit"));
             f.activate(windowOf(kTkWindow, std::nullopt, "Wish"));
             f.activate(windowOf(kPanelWindow, kOwnPid, "app.corvana.orbly"));
             // A closed window is not even activated. The editor, in front earlier, must not take
             // its place, or the text would land where the user was not typing.
             f.keys.closedWindows = {kTkWindow};
         },
         {}, {}},
        {"the remembered app has quit",
         [](PasterFixture& f) {
             f.activate(windowOf(kEditorWindow, 7, "org.gnome.gedit"));
             f.activate(windowOf(kPanelWindow, kOwnPid, "app.corvana.orbly"));
             // Here the process with id 7 is gone, not just its window, and again no activation is
             // tried.
             f.keys.terminated = {7};
         },
         {}, {}},
        {"no trust",
         [](PasterFixture& f) {
             f.activate(windowOf(kEditorWindow, 7, "org.gnome.gedit"));
             f.keys.trusted = false;
         },
         {}, {}},
        {"nothing in front and nothing remembered", [](PasterFixture& f) { f.activate(std::nullopt); }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasterFixture f;
        f.make();
        c.arrange(f);
        f.paster->paste();
        EXPECT_TRUE(f.keys.keys.empty()) << "the click settles first";
        f.runScheduled();
        EXPECT_EQ(f.keys.windowActivations, c.activations);
        EXPECT_EQ(f.keys.keys, c.keys);
        // Holds for each case, also those that expect a key: the chord must not go to the panel
        // itself.
        for (const auto& window : f.keys.keyWindows) {
            EXPECT_NE(window, std::optional<std::uint32_t>(kPanelWindow));
        }
    }
}

TEST(ClipboardPaster, ActivatingThisAppNeverReplacesTheLastOtherApp) {
    PasterFixture f;
    // Set without a signal and before make(), so the paster has to pick up the app already in
    // front when it is built.
    f.workspace.front = windowOf(kEditorWindow, 7, "org.gnome.gedit");
    f.make();
    // An assertion that stops the test, since the lines below dereference the value.
    ASSERT_TRUE(f.paster->lastOtherApp());
    f.activate(windowOf(kPanelWindow, kOwnPid, "app.corvana.orbly"));
    EXPECT_EQ(f.paster->lastOtherApp()->pid, 7);
    f.activate(windowOf(kTkWindow, 8, "org.mozilla.firefox"));
    EXPECT_EQ(f.paster->lastOtherApp()->pid, 8);
}

}  // namespace
}  // namespace orbly::test
