/*
 * Checks how text reaches a window: which key chord suits its class, how the target is built from
 * a running application, and what the paster leaves behind on the clipboard and the primary
 * selection. The paster works on a fake keyboard, a fake clipboard and a clock moved by hand. A
 * test sets up the fakes, starts a paste, lets the fake window read the text, and then advances
 * the clock so that the delayed steps run. Only after that are the outcome and the remaining
 * contents compared.
 */
#include "platform/clipboard/window_paster.h"

#include "platform/observers/app_identity.h"
#include "platform/observers/workspace.h"
#include "tests/support/manual_scheduler.h"

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

constexpr std::uint32_t kWindow = 0x400001;

// The window class decides first. The terminal flag matters only for a class of no known family:
// with it the text is typed, without it Control+V is sent.
TEST(PasteMethod, EachTerminalFamilyGetsTheChordItPastesWith) {
    const struct {
        const char* windowClass;
        bool terminal;
        PasteMethod method;
    } cases[] = {
        {"XTerm", true, {PasteMethod::Kind::chord, PasteChord::shiftInsert, true}},
        {"UXTerm", true, {PasteMethod::Kind::chord, PasteChord::shiftInsert, true}},
        {"URxvt", true, {PasteMethod::Kind::chord, PasteChord::shiftInsert, true}},
        {"Gnome-terminal", true, {PasteMethod::Kind::chord, PasteChord::controlShiftV, true}},
        {"Lxterminal", true, {PasteMethod::Kind::chord, PasteChord::controlShiftV, true}},
        {"Xfce4-terminal", true, {PasteMethod::Kind::chord, PasteChord::controlShiftV, true}},
        {"konsole", true, {PasteMethod::Kind::chord, PasteChord::controlShiftV, true}},
        {"Alacritty", true, {PasteMethod::Kind::chord, PasteChord::controlShiftV, true}},
        {"kitty", true, {PasteMethod::Kind::chord, PasteChord::controlShiftV, true}},
        // A terminal of no known family, by its desktop entry: no chord is sure to fit.
        {"Cool-retro-term", true, {PasteMethod::Kind::type, PasteChord::controlV, false}},
        // The class alone tells an xterm started without a desktop entry.
        {"XTerm", false, {PasteMethod::Kind::chord, PasteChord::shiftInsert, true}},
        {"Gedit", false, {PasteMethod::Kind::chord, PasteChord::controlV, false}},
        {"", false, {PasteMethod::Kind::chord, PasteChord::controlV, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowClass);
        EXPECT_EQ(PasteMethod::of({kWindow, QString::fromLatin1(c.windowClass), c.terminal}), c.method);
    }
}

TEST(PasteTarget, FromTheAppsWindowClassAndDesktopEntry) {
    FakeInstalledApps apps;
    apps.apps = {{QStringLiteral("debian-xterm"), QStringLiteral("debian-xterm"), QStringLiteral("XTerm"), {}, true}};
    RunningApplication xterm{std::nullopt, AppIdentity{QStringLiteral("debian-xterm"), {}, QStringLiteral("XTerm"), {}},
                             kWindow};
    EXPECT_EQ(pasteTargetOf(xterm, &apps), (PasteTarget{kWindow, QStringLiteral("XTerm"), true}));
    // Without the list of installed apps nothing says that this is a terminal, so the flag is
    // false. The class is still passed on, and for XTerm that alone selects Shift+Insert.
    EXPECT_EQ(pasteTargetOf(xterm, nullptr), (PasteTarget{kWindow, QStringLiteral("XTerm"), false}));
    xterm.window.reset();
    EXPECT_FALSE(pasteTargetOf(xterm, &apps)) << "no window, nowhere to send keys";
}

// Kept apart from the test fixture so that a table test can build a fresh set for each case. The
// paster uses the fakes declared above it, so they must be constructed before it and destroyed
// after it.
struct Pasting {
    FakeKeyPoster keys;
    FakeSystemClipboard clipboard;
    testing::ManualScheduler clock;
    WindowPaster paster{{keys, clipboard, clock.scheduler()}};
    std::optional<WindowPaster::Outcome> outcome;
    const PasteTarget xterm{kWindow, QStringLiteral("XTerm"), true};

    // The clipboard and the primary selection start with different texts, so a test can tell which
    // of them was sent, kept or put back.
    Pasting() {
        keys.focus = kWindow;
        clipboard.setContents({{QStringLiteral("public.utf8-plain-text")}, QStringLiteral("copied"), {}, {}, {}});
        clipboard.setPrimary(QStringLiteral("selected"));
    }
    // The callback writes into this object, which must therefore outlive the paste.
    WindowPaster::Done record() {
        return [this](WindowPaster::Outcome o) { outcome = o; };
    }
};

struct PasterFixture : ::testing::Test, Pasting {};

TEST_F(PasterFixture, ASelectionMadeDuringATerminalPasteStays) {
    // Plays the terminal's part: on the chord the window reads the text, which lets the paste end
    // as confirmed.
    keys.onPaste = [this](PasteChord) { clipboard.readBy(kWindow); };
    paster.pasteText(xterm, {QStringLiteral("ls"), true, true}, record());
    EXPECT_EQ(clipboard.primary(), QStringLiteral("ls"));
    // The user selects something after the paste but before the clock moves. Putting the old
    // "selected" back now would destroy the newer selection, so the paster has to leave it alone.
    clipboard.setPrimary(QStringLiteral("selected meanwhile"));
    clock.advance(5);
    EXPECT_EQ(outcome, WindowPaster::Outcome::confirmed);
    EXPECT_EQ(clipboard.primary(), QStringLiteral("selected meanwhile"));
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("copied"));
}

TEST_F(PasterFixture, TheClipboardsItemGoesToATerminalThroughPrimaryAndStaysOnTheClipboard) {
    // Caught at the moment of the chord, because the primary selection holds its old text again by
    // the time the test can look.
    std::optional<QString> primaryAtPaste;
    keys.onPaste = [this, &primaryAtPaste](PasteChord) {
        primaryAtPaste = clipboard.primary();
        clipboard.readBy(kWindow);
    };
    paster.pasteClipboard(xterm, record());
    clock.advance(5);
    // A single chord is sent. An xterm pastes the primary selection on Shift+Insert, so the
    // clipboard's text has to be there for that moment.
    EXPECT_EQ(keys.keys, std::vector<QString>{QStringLiteral("Shift+Insert")});
    EXPECT_EQ(primaryAtPaste, QStringLiteral("copied"));
    EXPECT_EQ(clipboard.primary(), QStringLiteral("selected"));
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("copied"));
    EXPECT_EQ(outcome, WindowPaster::Outcome::confirmed);
}

// In the first two cases another window has the focus and the target refuses it or is closed,
// which gives notFocused. In the third the window has the focus but keys may not be sent, which
// gives unavailable.
TEST_F(PasterFixture, NothingIsWrittenOrSentWithoutTheKeyboardOrTheRightToKeys) {
    const struct {
        const char* name;
        std::function<void(Pasting&)> arrange;
        WindowPaster::Outcome outcome;
    } cases[] = {
        {"refused", [](Pasting& f) { f.keys.focus = 0x999; f.keys.refusing = {kWindow}; },
         WindowPaster::Outcome::notFocused},
        {"closed", [](Pasting& f) { f.keys.focus = 0x999; f.keys.closedWindows = {kWindow}; },
         WindowPaster::Outcome::notFocused},
        {"no keys", [](Pasting& f) { f.keys.trusted = false; }, WindowPaster::Outcome::unavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pasting f;
        c.arrange(f);
        // Setting up the clipboard may itself count as a write, so the count is compared with the
        // one before the paste and not with zero.
        const auto writes = f.clipboard.writes;
        f.paster.pasteText(f.xterm, {QStringLiteral("ls"), true, true}, f.record());
        // Time passes before the checks, so a delayed write or key would show up as well.
        f.clock.advance(5);
        EXPECT_EQ(f.outcome, c.outcome);
        EXPECT_TRUE(f.keys.keys.empty());
        EXPECT_EQ(f.clipboard.writes, writes);
        EXPECT_EQ(f.clipboard.primary(), QStringLiteral("selected"));
    }
}

}  // namespace
}  // namespace orbly::platform
