// The call-transcript offer in the panel under the notch, end to end: the transcripts area
// installed in a root with views, screens and panels over an X server of the test's own,
// a call on the feature bus; the window is judged with xwininfo and clicked with xdotool.
#include "app/compose/orbly_root.h"
#include "app/shell/app_delegate.h"
#include "app/shell/feature_bus.h"
#include "app/shell/feature_hub.h"
#include "app/shell/notch_controller.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "app/transcripts/call_transcript_controller.h"
#include "app/transcripts/call_transcript_panel_controller.h"
#include "app/transcripts/call_transcript_window.h"
#include "app/transcripts/transcripts_install.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/jar_layout.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/panel/x11_panel_window_system.h"
#include "platform/permissions/fake_permission_probes.h"
#include "platform/platform.h"
#include "platform/screens/screen_service.h"
#include "tests/platform/input/private_x_server.h"
#include "tests/support/record_streams.h"

#include <QApplication>
#include <QProcess>
#include <QQuickItem>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace orbly {
namespace {

// Reports whether `done` held within `ms`; callers wrap it in an assertion, since a false result
// stops nothing by itself.
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    return testing::waitTurning(done, ms);
}

// What xwininfo says of a window: its absolute position, size and map state.
struct WindowInfo {
    // The -1 values and an empty map state stay when xwininfo gave no answer, so a failed run
    // cannot match an expected size or state.
    int x = -1;
    int y = -1;
    int width = -1;
    int height = -1;
    QString mapState;
};

// Asks through a separate program, so the answer is the X server's and not Qt's own idea of the
// window. Each call blocks this thread until xwininfo ends, for 30 s at the longest.
WindowInfo xwininfo(WId window) {
    QProcess process;
    process.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    WindowInfo info;
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return info;
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Takes the first number after the label: "Width" on a line "Width: 340" gives 340. The match
    // is case-sensitive, so "Border width" is passed over. The sign is allowed because a window
    // may lie left of or above the screen's origin.
    const auto number = [&out](const char* label) {
        const auto match = QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QString::fromLatin1(label))).match(out);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    info.x = number("Absolute upper-left X");
    info.y = number("Absolute upper-left Y");
    info.width = number("Width");
    info.height = number("Height");
    const auto state = QRegularExpression(QStringLiteral("Map State:\\s+(\\w+)")).match(out);
    info.mapState = state.hasMatch() ? state.captured(1) : QString();
    return info;
}

// The window holding the X input focus, by xdotool.
QString focusedWindow() {
    // With -f xdotool names the window that has the focus itself, without climbing to a parent
    // that has a class. The id is printed in decimal, which is why it can be compared with
    // QString::number of a window id.
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
    if (!process.waitForFinished(30000)) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Builds the whole application root over the private X server, then finds the notch and the
// transcript controller inside it. The test acts through the feature bus and the pointer, and
// reads results from the server and the model.
class TranscriptPanelE2E : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves `root` null, and TearDown still runs after it.
        server = testing::PrivateXServer::shared();
        if (!server) {
            GTEST_SKIP() << "no X server of the test's own";
        }
        platform::Platform::Services services;
        services.settings = std::make_unique<MemorySettingsStore>();
        services.screens = std::make_unique<platform::QtScreenService>();
        services.panels = std::make_unique<platform::X11PanelWindowSystem>();
        // A sound server answers: the system can transcribe.
        services.permissions.microphone = std::make_unique<platform::FakeMicrophoneProbe>();
        platform = std::make_unique<platform::Platform>(std::move(services));

        SettingsStore& settings = platform->settings();
        OrblyApp::prepare(settings, {}, std::nullopt);
        // The call notes jar is switched on in the stored layout before the root is built from the
        // same platform; without it the search below has no transcript controller to find.
        JarLayout jars = JarLayout::load(settings);
        jars.setEnabled(true, Jar::callNotes);
        settings.setValue(QString(OrblyDefaults::jarLayout), jars.storageString());

        OrblyRoot::Options options;
        options.views = true;
        root = std::make_unique<OrblyRoot>(*platform, options, std::vector<OrblyRoot::Install>{transcripts::install});
        root->delegate().applicationDidFinishLaunching();
        notch = root->delegate().notch();
        ASSERT_NE(notch, nullptr);
        // The geometry is an optional that the test later dereferences, so setup goes no further
        // until it has a value.
        ASSERT_TRUE(waitFor([this] { return notch->model().geometry().has_value(); })) << "the notch was never placed";
        // A feature may be wrapped in a DeferredFeature, so the controller is looked for in what
        // the wrapper made. One that made something else casts to null and is passed over; the
        // first match is kept.
        for (const auto& feature : notch->features().features()) {
            if (auto* deferred = dynamic_cast<DeferredFeature*>(feature.get())) {
                transcripts = transcripts ? transcripts : dynamic_cast<CallTranscriptController*>(deferred->made());
            }
        }
        ASSERT_NE(transcripts, nullptr) << "the call notes jar made no transcript controller";
    }

    void TearDown() override {
        if (root) {
            root->delegate().applicationWillTerminate();
        }
    }

    // The panel's window once the controller made it.
    NotchPanel* panelWindow() const {
        // Each step gives null while its part is missing, so a wait can call this again and again
        // before the offer exists. hasPanel() is asked first, so panel() is not called before
        // there is one.
        if (!transcripts->hasPanel()) {
            return nullptr;
        }
        auto* controller = dynamic_cast<CallTranscriptPanelController*>(&transcripts->panel());
        auto* window = controller ? dynamic_cast<CallTranscriptWindow*>(controller->window()) : nullptr;
        return window ? &window->panel() : nullptr;
    }

    const testing::PrivateXServer* server = nullptr;
    std::unique_ptr<platform::Platform> platform;
    // Declared after `platform`, which it was built on, so it is destroyed first.
    std::unique_ptr<OrblyRoot> root;
    // This and `transcripts` are borrowed from objects under `root`; neither is deleted here.
    NotchController* notch = nullptr;
    CallTranscriptController* transcripts = nullptr;
};

TEST_F(TranscriptPanelE2E, TheOfferMapsRightOfTheNotchWithoutTheKeyboardAndNotNowUnmapsIt) {
    // Read before the call begins, so the later comparison shows whether the offer moved the
    // focus.
    const QString focusBefore = focusedWindow();
    auto call = std::make_shared<const CallContext>(QStringLiteral("call-e2e"), CallDetectionSource::callApp,
                                                    QStringLiteral("us.zoom.xos"), QStringLiteral("Zoom"), std::nullopt,
                                                    std::nullopt, QDateTime::currentDateTimeUtc(), std::vector<int>{});
    root->delegate().bus().setCurrentCall(call);

    // Qt's visibility comes first because it yields a window id to ask about; the wait after it
    // holds until the server itself reports the window viewable.
    ASSERT_TRUE(waitFor([this] { return panelWindow() && panelWindow()->isVisible(); })) << "no offer showed";
    NotchPanel* panel = panelWindow();
    const WId id = panel->winId();
    WindowInfo info;
    ASSERT_TRUE(waitFor([&] {
        info = xwininfo(id);
        return info.mapState == QStringLiteral("IsViewable");
    })) << info.mapState.toStdString();

    // Model points are pixels here (scale 1); the panel's left edge is 198 right of the
    // notch's centre line, on a screen wide enough for it.
    const NotchGeometry geometry = *notch->model().geometry();
    const platform::ScreenCoordinates coordinates = platform->screens().coordinates();
    const QPointF centre = coordinates.toDesktop(Point{geometry.notchRect.midX(), geometry.notchRect.midY()});
    // With the notch centred on pixel 960 the left edge must be at 1158, and the width of 340 then
    // ends the panel at 1498.
    EXPECT_EQ(info.x, qRound(centre.x() + 198)) << "notch centre " << centre.x();
    EXPECT_EQ(info.width, 340);
    EXPECT_EQ(info.height, 76);

    // Qt's view and the server's are both checked: a window could hold the server's focus without
    // Qt counting it as active.
    EXPECT_FALSE(panel->isActive());
    EXPECT_NE(focusedWindow(), QString::number(id)) << "the offer never takes the keyboard";
    EXPECT_EQ(focusedWindow(), focusBefore);

    // "Not now", clicked where it shows.
    auto* button = panel->contentItem()->findChild<QQuickItem*>(QStringLiteral("offerNotNow"));
    ASSERT_NE(button, nullptr);
    // Before layout the width is 0, and the middle computed below would fall on the button's edge.
    ASSERT_TRUE(waitFor([&] { return button->width() > 0; }));
    const QPoint at = button->mapToGlobal(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    // The click goes in as pointer input on the server, so it reaches whatever window is topmost
    // at that point; it passes only if the panel can really be hit there.
    ASSERT_TRUE(server->xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                 QStringLiteral("click"), QStringLiteral("1")}));
    // `info` is refreshed on every turn, so a failure prints the last state seen.
    EXPECT_TRUE(waitFor([&] {
        info = xwininfo(id);
        return info.mapState == QStringLiteral("IsUnMapped");
    })) << info.mapState.toStdString();
    EXPECT_FALSE(transcripts->model().consent().shouldOffer()) << "the call is not offered again";
}

}  // namespace
}  // namespace orbly

// The environment is set before QApplication exists because Qt picks its platform plugin while
// constructing it. DISPLAY is also inherited by the xwininfo and xdotool processes the test
// starts.
int main(int argc, char** argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    if (const auto* server = orbly::testing::PrivateXServer::shared()) {
        qputenv("DISPLAY", server->display());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        // Without a private server the program still starts, on no display at all, and the fixture
        // skips its test instead of touching the user's desktop.
        qunsetenv("DISPLAY");
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Closing the last window must not end the application while a test is still waiting on it.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
