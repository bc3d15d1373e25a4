#include "app/shell/clipboard_paster.h"

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

using platform::RunningApplication;

constexpr std::int32_t kOwnPid = 100;

RunningApplication app(std::int32_t pid, const char* id) {
    return RunningApplication{pid, platform::AppIdentity{QString::fromLatin1(id), {}, {}, {}}};
}

// An app as the X11 desktop reports it: its active window, and its process id only when
// the window names it.
RunningApplication windowOf(std::uint32_t window, std::optional<std::int32_t> pid, const char* id) {
    return RunningApplication{pid, platform::AppIdentity{QString::fromLatin1(id), {}, {}, {}}, window};
}
constexpr std::uint32_t kEditorWindow = 0x400001;
constexpr std::uint32_t kTkWindow = 0x600001;
constexpr std::uint32_t kPanelWindow = 0x800001;

struct PasterFixture {
    platform::FakeWorkspace workspace;
    platform::FakeKeyPoster keys;
    std::vector<int> delays;
    std::vector<std::function<void()>> calls;
    std::unique_ptr<ClipboardPaster> paster;

    void make() {
        paster = std::make_unique<ClipboardPaster>(workspace, keys, kOwnPid, [this](int ms, std::function<void()> call) {
            delays.push_back(ms);
            calls.push_back(std::move(call));
        });
    }
    void activate(std::optional<RunningApplication> front) {
        workspace.front = std::move(front);
        Q_EMIT workspace.didActivateApplication();
    }
    void runScheduled() {
        for (auto& call : calls) {
            call();
        }
        calls.clear();
    }
};

TEST(ClipboardPaster, FindsTheTargetAndTimesTheKeystroke) {
    struct Case {
        const char* name;
        std::function<void(PasterFixture&)> arrange;
        std::vector<int> delays;
        std::vector<std::int32_t> activations;
        std::vector<std::uint32_t> windowActivations = {};
    };
    const Case cases[] = {
        {"another app in front gets it without activation",
         [](PasterFixture& f) { f.activate(app(7, "org.gnome.gedit")); }, {80}, {}},
        {"the panel in front: the app before it is activated",
         [](PasterFixture& f) {
             f.activate(app(7, "org.gnome.gedit"));
             f.activate(app(kOwnPid, "app.corvana.orbly"));
         },
         {150}, {7}},
        {"the app before the panel has no window to activate",
         [](PasterFixture& f) {
             f.activate(app(7, "org.gnome.gedit"));
             f.activate(app(kOwnPid, "app.corvana.orbly"));
             f.keys.windowless = {7};
         },
         {80}, {7}},
        {"the remembered app has quit",
         [](PasterFixture& f) {
             f.activate(app(7, "org.gnome.gedit"));
             f.activate(app(kOwnPid, "app.corvana.orbly"));
             f.keys.terminated = {7};
         },
         {}, {}},
        {"no trust",
         [](PasterFixture& f) {
             f.activate(app(7, "org.gnome.gedit"));
             f.keys.trusted = false;
         },
         {}, {}},
        {"nothing in front and nothing remembered", [](PasterFixture& f) { f.activate(std::nullopt); }, {}, {}},
        // Tk, some Java and older X programs never name their process: the window that had
        // the keyboard is the target, never an app that was in front before it.
        {"a window without a process id in front gets it without activation",
         [](PasterFixture& f) {
             f.activate(windowOf(kEditorWindow, 7, "org.gnome.gedit"));
             f.activate(windowOf(kTkWindow, std::nullopt, "Wish"));
         },
         {80}, {}, {}},
        {"the panel in front: the window without a process id before it is activated",
         [](PasterFixture& f) {
             f.activate(windowOf(kEditorWindow, 7, "org.gnome.gedit"));
             f.activate(windowOf(kTkWindow, std::nullopt, "Wish"));
             f.activate(windowOf(kPanelWindow, kOwnPid, "app.corvana.orbly"));
         },
         {150}, {}, {kTkWindow}},
        {"the panel in front: a window of an app with a process id is activated by the window",
         [](PasterFixture& f) {
             f.activate(windowOf(kEditorWindow, 7, "org.gnome.gedit"));
             f.activate(windowOf(kPanelWindow, kOwnPid, "app.corvana.orbly"));
         },
         {150}, {}, {kEditorWindow}},
        {"the remembered window is not on screen",
         [](PasterFixture& f) {
             f.activate(windowOf(kTkWindow, std::nullopt, "Wish"));
             f.activate(windowOf(kPanelWindow, kOwnPid, "app.corvana.orbly"));
             f.keys.hiddenWindows = {kTkWindow};
         },
         {80}, {}, {kTkWindow}},
        {"the remembered window was closed: nothing, and no older app instead",
         [](PasterFixture& f) {
             f.activate(windowOf(kEditorWindow, 7, "org.gnome.gedit"));
             f.activate(windowOf(kTkWindow, std::nullopt, "Wish"));
             f.activate(windowOf(kPanelWindow, kOwnPid, "app.corvana.orbly"));
             f.keys.closedWindows = {kTkWindow};
         },
         {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasterFixture f;
        f.make();
        c.arrange(f);
        f.paster->paste();
        EXPECT_EQ(f.delays, c.delays);
        EXPECT_EQ(f.keys.activations, c.activations);
        EXPECT_EQ(f.keys.windowActivations, c.windowActivations);
        EXPECT_EQ(f.keys.pastes, 0);
        f.runScheduled();
        EXPECT_EQ(f.keys.pastes, static_cast<int>(c.delays.size()));
    }
}

TEST(ClipboardPaster, ActivatingThisAppNeverReplacesTheLastOtherApp) {
    PasterFixture f;
    f.workspace.front = app(7, "org.gnome.gedit");
    f.make();
    ASSERT_TRUE(f.paster->lastOtherApp());
    f.activate(app(kOwnPid, "app.corvana.orbly"));
    EXPECT_EQ(f.paster->lastOtherApp()->pid, 7);
    f.activate(app(8, "org.mozilla.firefox"));
    EXPECT_EQ(f.paster->lastOtherApp()->pid, 8);
}

}  // namespace
}  // namespace orbly::test
