/*
 * Launches the whole app over a fake platform and checks how call transcripts reach two other
 * areas: the call notes panel, which gets a tab from the feature, and the permission centre, which
 * learns from heard call audio that system audio is granted. Tests build their own LaunchedApp and
 * read results from the root's context or permission centre. The tab tests first find the feature
 * and its controller in the hub, and the tab can be looked up only while the feature is on.
 */
#include "app/compose/orbly_root.h"

#include "app/calls/call_notes_panel_tabs.h"
#include "app/calls/calls_install.h"
#include "app/settings/permission_center.h"
#include "app/shell/app_delegate.h"
#include "app/shell/feature_hub.h"
#include "app/shell/notch_controller.h"
#include "app/shell/notch_services.h"
#include "app/transcripts/call_transcript_controller.h"
#include "app/transcripts/transcripts_install.h"
#include "kit/foundation/clock.h"
#include "platform/platform.h"
#include "platform/screens/screen_service.h"
#include "tests/app/shell/shell_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace orbly::test {
namespace {

// One app launched over fakes with the given areas.
struct LaunchedApp {
    explicit LaunchedApp(std::vector<OrblyRoot::Install> features = OrblyRoot::features())
        : platform(platform::Platform::createFake()) {
        // Settings and the screen are put in place before the root exists, so the launch that ends
        // this constructor already sees them.
        OrblyApp::prepare(platform->settings(), {}, std::nullopt);
        static_cast<platform::FakeScreenService&>(platform->screens())
            .setScreens({screen(QStringLiteral("one"), 0)}, {0, 1080});
        OrblyRoot::Options options;
        options.clock = &clock;
        root = std::make_unique<OrblyRoot>(*platform, std::move(options), std::move(features));
        root->delegate().applicationDidFinishLaunching();
    }
    // The destructor body runs before members are destroyed, so termination still finds a complete
    // root.
    ~LaunchedApp() { root->delegate().applicationWillTerminate(); }

    // The hub's call-transcript feature and the controller it made.
    std::pair<DeferredFeature*, CallTranscriptController*> transcripts() {
        // The match is by type: the first cast skips features that are not deferred, the second
        // those that made another object or none. The pointers returned are borrowed and must not
        // outlive the app.
        for (const auto& feature : root->delegate().notch()->services().features->features()) {
            if (auto* deferred = dynamic_cast<DeferredFeature*>(feature.get())) {
                if (auto* controller = dynamic_cast<CallTranscriptController*>(deferred->made())) {
                    return {deferred, controller};
                }
            }
        }
        return {nullptr, nullptr};
    }

    // Order matters: members are destroyed in reverse, so the root goes first, while its platform
    // and the clock it was given by address still exist.
    ManualClock clock{10};
    std::unique_ptr<platform::Platform> platform;
    std::unique_ptr<OrblyRoot> root;
};

std::optional<FeatureContext::CallNotesTabs::Tab> transcriptTab(OrblyRoot& root) {
    const auto& tabs = root.context().callNotesTabs;
    return tabs.tab ? tabs.tab(QStringLiteral("transcript")) : std::nullopt;
}

TEST(OrblyRootTranscripts, TheCallNotesPanelGetsTheTranscriptTabWhileTheFeatureIsOn) {
    LaunchedApp app;
    auto [feature, controller] = app.transcripts();
    ASSERT_NE(controller, nullptr);

    feature->setEnabled(true);
    const auto tab = transcriptTab(*app.root);
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->title, QStringLiteral("Transcript"));
    EXPECT_EQ(tab->symbol, QStringLiteral("text.bubble"));
    EXPECT_EQ(tab->content, CallTranscriptController::tabViewURL);
    EXPECT_EQ(tab->properties.value(QStringLiteral("model")).value<QObject*>(), &controller->model());

    // The tab's hide action turns the panel back to the note.
    int notesShown = 0;
    FeatureContext::CallNotesTabs& tabs = app.root->context().callNotesTabs;
    // The real callback is copied before being replaced. The wrapper calls that copy; going
    // through tabs.showNotes would make it call itself.
    const auto showNotes = tabs.showNotes;
    tabs.showNotes = [&notesShown, showNotes] {
        ++notesShown;
        showNotes();
    };
    controller->hideTab();
    EXPECT_EQ(notesShown, 1);

    feature->setEnabled(false);
    EXPECT_FALSE(transcriptTab(*app.root));
}

TEST(OrblyRootTranscripts, WithoutTheCallsAreaThereIsNoTab) {
    std::vector<OrblyRoot::Install> features = OrblyRoot::features();
    std::erase(features, OrblyRoot::Install(calls::install));
    LaunchedApp app(std::move(features));
    auto [feature, controller] = app.transcripts();
    ASSERT_NE(controller, nullptr);
    feature->setEnabled(true);
    EXPECT_FALSE(transcriptTab(*app.root));
    // Nothing is expected of these two calls except that they return when no calls area is there
    // to answer.
    controller->hideTab();
    feature->setEnabled(false);
}

TEST(OrblyRootTranscripts, HeardCallAudioShowsSystemAudioGrantedInThePermissionCentre) {
    LaunchedApp app;
    PermissionCenter& center = app.root->permissions();
    const auto systemAudio = QStringLiteral("systemAudioRecording");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !center.statuses().empty(); }));
    EXPECT_EQ(center.row(systemAudio).value("statusText").toString(), QStringLiteral("Asked on first use"));

    transcripts::recordSystemAudioHeard(app.root->context().permissionsObject);
    // The result is checked straight after the call, while the status list is waited for, because
    // it may catch up only once the event loop runs.
    EXPECT_EQ(center.systemAudioResult(), PermissionStatus::granted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return center.status(SystemPermission::systemAudioRecording) ==
                                             PermissionStatus::granted; }));
    EXPECT_EQ(center.row(systemAudio).value("statusText").toString(), QStringLiteral("Granted"));
    // Nothing there: nothing happens.
    transcripts::recordSystemAudioHeard(nullptr);
}

}  // namespace
}  // namespace orbly::test
