/*
 * Tests which application a dictation is meant for and, when that is a browser, which web host.
 * The capture reads the workspace's front application; if that is the app itself, it falls back on
 * the last other one, remembered at start() or on an activation signal. For a browser it takes the
 * focused element and climbs from parent to parent until a web document gives its address. Fakes
 * supply the workspace, the element tree and the running state, so a test changes those and then
 * asks capture for a result.
 */
#include "app/dictation/app_context_capture.h"

#include "platform/clipboard/key_poster.h"
#include "platform/observers/app_identity.h"

#include <gtest/gtest.h>

namespace orbly {
namespace context_capture_test {

using platform::AccessibleElement;
using platform::FakeAccessibilityClient;
using platform::RunningApplication;

constexpr std::int32_t kOwnPid = 100;
constexpr std::int32_t kBrowserPid = 200;
constexpr std::int32_t kEditorPid = 300;

RunningApplication appOf(std::int32_t pid, const QString& bundleID) {
    RunningApplication app;
    app.pid = pid;
    app.identity.bundleID = bundleID;
    return app;
}

const RunningApplication kOwn = appOf(kOwnPid, QStringLiteral("app.corvana.orbly"));
const RunningApplication kBrowser = appOf(kBrowserPid, QStringLiteral("com.google.chrome"));
const RunningApplication kEditor = appOf(kEditorPid, QStringLiteral("org.gnome.TextEditor"));

// An element is known by service and path together; the default service is the application's own
// connection, while page elements pass another.
AccessibleElement element(const QString& path, const QString& service = QStringLiteral(":1.5")) {
    return {service, path};
}

struct ContextFixture : ::testing::Test {
    platform::FakeWorkspace workspace;
    FakeAccessibilityClient accessibility;
    platform::FakeKeyPoster keys;
    platform::FakeInstalledApps apps;
    bool trusted = true;
    // Declared last because it is built from the members above and must be destroyed before them.
    // The trusted flag goes in through a lambda, so a test can change it afterwards.
    AppContextCapture capture{{workspace, accessibility, keys, apps, [this] { return trusted; }, kOwnPid}};

    void bringToFront(const RunningApplication& app) {
        // Front is set before the signal, which carries no application, so a listener has to look
        // it up there.
        workspace.front = app;
        Q_EMIT workspace.didActivateApplication();
    }

    // A page's element chain: the focused element, `depth` ancestors below the page, the
    // document-web with `address`, then the browser's frame.
    void buildPage(int depth, const QString& address) {
        const AccessibleElement app = element(QStringLiteral("/root"));
        accessibility.setApplication(kBrowserPid, app, std::nullopt);
        // The page lives on the web process's connection; Parent leads back into the app.
        const AccessibleElement web = element(QStringLiteral("/web"), QStringLiteral(":1.9"));
        FakeAccessibilityClient::Node page;
        page.role = platform::kAccessibleRoleDocumentWeb;
        page.attributes[QStringLiteral("DocURL")] = address;
        accessibility.setNode(web, page);
        FakeAccessibilityClient::Details pageDetails;
        pageDetails.parent = element(QStringLiteral("/frame"));
        accessibility.setDetails(web, pageDetails);
        AccessibleElement above = web;
        // Builds downwards from the page, each new node naming the one above as its parent. Depth
        // 3 gives n3, n2, n1 and n0 below the page; depth 0 gives n0 alone. n0 is the entry field
        // that gets the focus.
        for (int i = depth; i >= 0; --i) {
            const AccessibleElement child = element(QStringLiteral("/n%1").arg(i), QStringLiteral(":1.9"));
            FakeAccessibilityClient::Node node;
            node.role = i == 0 ? platform::kAccessibleRoleEntry : 1;
            accessibility.setNode(child, node);
            FakeAccessibilityClient::Details details;
            details.parent = above;
            accessibility.setDetails(child, details);
            above = child;
        }
        accessibility.setFocused(app, element(QStringLiteral("/n0"), QStringLiteral(":1.9")));
    }
};

TEST_F(ContextFixture, OwnWindowInFrontServesTheAppBeforeIt) {
    bringToFront(kEditor);
    // The editor came to the front before this call, so start() has to read the current
    // application and not wait for a signal.
    capture.start();
    bringToFront(kOwn);
    ASSERT_TRUE(capture.targetApplication());
    EXPECT_EQ(capture.targetApplication()->pid, kEditorPid);
    const DictationContext context = capture.context();
    EXPECT_EQ(context.processID, kEditorPid);
    EXPECT_EQ(context.bundleID, QStringLiteral("org.gnome.TextEditor"));
    // appOf() sets no name, so the bundle identifier stands in for it.
    EXPECT_EQ(context.appName, QStringLiteral("org.gnome.TextEditor"));
}

TEST_F(ContextFixture, RememberedAppThatQuitGivesTheUnknownContext) {
    bringToFront(kEditor);
    capture.start();
    bringToFront(kOwn);
    keys.terminated = {kEditorPid};
    EXPECT_FALSE(capture.targetApplication());
    EXPECT_EQ(capture.context(), DictationContext::unknown());
    // It stays remembered until another app replaces it.
    EXPECT_TRUE(capture.lastOtherApp());
}

TEST_F(ContextFixture, FocusedFieldInAPageGivesThePageHost) {
    buildPage(3, QStringLiteral("https://Docs.Example.com/document/d/1"));
    workspace.front = kBrowser;
    const DictationContext context = capture.context();
    EXPECT_EQ(context.webHost, QStringLiteral("docs.example.com"));
    EXPECT_EQ(accessibility.lastTimeout(), AppContextCapture::readTimeout);
}

TEST_F(ContextFixture, HostWalkStopsAfterTwentyFourElements) {
    // The focused element is the first of the walk; the page is element depth + 2.
    const struct {
        int depth;
        bool found;
    } cases[] = {{22, true}, {23, false}, {40, false}};
    // With depth 22 the page is element 24, the last one looked at; with 23 it is element 25 and
    // out of reach.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        buildPage(c.depth, QStringLiteral("https://example.org/"));
        EXPECT_EQ(capture.browserHost(kBrowserPid).has_value(), c.found);
    }
}

TEST_F(ContextFixture, PageAddressesAreParsed) {
    const struct {
        QString address;
        std::optional<QString> host;
    } cases[] = {
        {QStringLiteral("https://mail.example.com:8443/inbox"), QStringLiteral("mail.example.com")},
        {QStringLiteral("about:blank"), std::nullopt},
        {QStringLiteral("not an address"), std::nullopt},
        {QStringLiteral("file:///home/user/page.html"), std::nullopt},
    };
    // The port is dropped, and an address without a web host gives nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        buildPage(0, c.address);
        EXPECT_EQ(capture.browserHost(kBrowserPid), c.host);
    }
}

TEST_F(ContextFixture, NoAccessibilityCallsWithoutABrowserOrTrust) {
    workspace.front = kEditor;
    EXPECT_FALSE(capture.context().webHost);
    trusted = false;
    buildPage(0, QStringLiteral("https://docs.example.com/"));
    workspace.front = kBrowser;
    EXPECT_FALSE(capture.context().webHost);
    // One count covers both halves: a front application that isn't a browser, and a browser
    // without trust.
    EXPECT_EQ(accessibility.calls(), 0);
}

TEST_F(ContextFixture, StartTwiceObservesOnceAndStopForgets) {
    bringToFront(kEditor);
    capture.start();
    capture.start();
    EXPECT_TRUE(capture.isStarted());
    // One stop() has to undo both starts; a second registration left behind would remember the
    // browser below.
    capture.stop();
    EXPECT_FALSE(capture.lastOtherApp());
    // Neither registration is left to hear activations.
    bringToFront(kBrowser);
    EXPECT_FALSE(capture.lastOtherApp());
    workspace.front = kOwn;
    EXPECT_FALSE(capture.targetApplication());
}

TEST_F(ContextFixture, OverridesAreAskedForEachContext) {
    workspace.front = kEditor;
    int asked = 0;
    capture.overrides = [&] {
        ++asked;
        // The key is lowercase while the application's identifier has capitals, so the lookup must
        // not depend on case.
        return DictationCategoryOverrides{{QStringLiteral("org.gnome.texteditor"), AppCategory::code}};
    };
    EXPECT_EQ(capture.context().category, AppCategory::code);
    capture.context();
    EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace orbly
