/*
 * Checks the notch's view model and the window pieces around it. The model tests set a geometry
 * and a presentation and compare the surface rectangle that results; one test then loads the QML
 * view to see that it draws the surface where the model places it. The panel and capture shield
 * tests use a fake window system, whose recorded input regions and counters show what was asked of
 * the desktop.
 */
#include "app/shell/morph_shape_item.h"
#include "app/compose/app_qml_types.h"
#include "tests/app/shell/shell_fixture.h"

#include "app/shell/notch_panel.h"
#include "app/shell/notch_root_layout.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/activities/live_activity.h"
#include "tests/support/qml_test_helper.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// Counts the calls instead of showing a mirror, so a test can tell one start or stop from a
// repeated one.
struct CountingMirror : MirrorService {
    void start() override { ++starts; }
    void stop() override { ++stops; }
    int starts = 0;
    int stops = 0;
};

NotchGeometry pillOn1920() {
    ScreenMetrics m;
    m.frame = {0, 0, 1920, 1080};
    return *NotchGeometry::build(m, NotchStyle::pill);
}

TEST(NotchViewModel, SelectingATabAlwaysSwitchesTheMirrorOff) {
    CountingMirror mirror;
    NotchViewModel::Services services;
    services.mirror = &mirror;
    NotchViewModel model(services);
    model.setMirrorOn(true);
    // The argument is the value before the change. Together with the setter above, this call must
    // come to one start, not two.
    model.mirrorOnDidChange(false);
    EXPECT_EQ(mirror.starts, 1);
    // Selects the tab that is already selected: the tab does not change, yet the mirror goes off
    // and is stopped once.
    model.setTab(model.tab());
    EXPECT_FALSE(model.mirrorOn());
    EXPECT_EQ(mirror.stops, 1);
    // The same value again starts and stops nothing.
    model.setMirrorOn(false);
    // Off before and off now, so this is no change and both counts stay at 1.
    model.mirrorOnDidChange(false);
    EXPECT_EQ(mirror.starts, 1);
    EXPECT_EQ(mirror.stops, 1);
}

TEST(NotchViewModel, TabTitles) {
    EXPECT_EQ(title(NotchTab::scratchpad), QStringLiteral("Notes"));
    EXPECT_EQ(title(NotchTab::home), QStringLiteral("Home"));
    EXPECT_EQ(title(NotchTab::clipboard), QStringLiteral("Clipboard"));
}

TEST(NotchViewModel, SurfaceRectFollowsThePresentation) {
    NotchViewModel model({});
    EXPECT_FALSE(model.isPill());
    // Without a geometry there is nothing to place, so the rectangle is empty. The argument is the
    // window's height.
    EXPECT_EQ(model.surfaceRect(194), QRectF());
    const NotchGeometry g = pillOn1920();
    model.setGeometry(g);
    EXPECT_TRUE(model.isPill());
    // Window frame 640×194 at x 640; the pill 168×28 under a 4 pt gap.
    EXPECT_EQ(model.surfaceRect(194), QRectF(236, 4, 168, 28));
    model.setPresentation(NotchPresentation::expanded);
    // The open panel takes the full 640 width and what the 4 gap leaves of the height: 194 - 4 =
    // 190.
    EXPECT_EQ(model.surfaceRect(194), QRectF(0, 4, 640, 190));
    model.setPresentation(NotchPresentation::liveActivity);
    // A live activity adds 64 on each side and 26 below: x = 172, width 296, height 54.
    EXPECT_EQ(model.surfaceRect(194), QRectF(236 - 64, 4, 168 + 128, 28 + 26));
    model.setPresentation(NotchPresentation::collapsed);
    model.setEarsVisible(true);
    // Visible ears add 46 on each side of the collapsed pill and no height: x = 190, width 260.
    EXPECT_EQ(model.surfaceRect(194), QRectF(236 - 46, 4, 168 + 92, 28));
    EXPECT_EQ(model.surface(), model.surfaceRect(194));
}

// A message whose title and subtitle need more than the peek's width widens its surface
// about the notch, up to the open panel's width; peeks and ear peeks keep theirs.
TEST(NotchViewModel, AWideMessageWidensTheLiveActivitySurface) {
    // Traces the message width through its limits. The peek is 296 wide, so 0 and 200 change
    // nothing. A larger width is centred on the pill's middle, x = 236 + 84 = 320, and 900 is cut
    // to the panel's 640, which starts at 0. The height stays at 54 throughout.
    NotchViewModel model({});
    model.setGeometry(pillOn1920());
    model.setPresentation(NotchPresentation::liveActivity);
    const QRectF peek(236 - 64, 4, 168 + 128, 28 + 26);
    const auto message = NotchMessage::make(u"Copy some text first", QStringView(u"Then choose Translate Selection again."));
    ASSERT_TRUE(message);
    const double needed = NotchRootLayout::messageWidth(*message);
    // Guards the test itself: if this text fitted into 296, the third case would no longer test
    // any widening.
    EXPECT_GT(needed, peek.width()) << "the case this is for";
    const struct {
        double width;
        QRectF surface;
    } cases[] = {
        {0, peek},
        {200, peek},
        {needed, QRectF(320 - needed / 2, 4, needed, 54)},
        {900, QRectF(0, 4, 640, 54)},
    };
    for (const auto& c : cases) {
        model.setMessageWidth(c.width);
        EXPECT_EQ(model.surfaceRect(194), c.surface) << c.width;
    }
    // The message width is still 900 from the last case, so this shows that an ear peek ignores
    // it.
    model.setPresentation(NotchPresentation::earPeek);
    EXPECT_EQ(model.surfaceRect(194), peek);
}

TEST(NotchViewModel, SwipeFeedbackShowsForItsTimeAndClearsOnce) {
    NotchViewModel model({});
    QSignalSpy spy(&model, &NotchViewModel::swipeFeedbackChanged);
    model.showSwipeFeedback(NowPlayingCommand::nextTrack());
    // Follows at once, while the first feedback is still showing, and replaces it.
    model.showSwipeFeedback(NowPlayingCommand::previousTrack());
    EXPECT_EQ(model.swipeFeedback(), NowPlayingCommand::previousTrack());
    EXPECT_TRUE(model.swipeFeedbackClearTimer().isActive());
    EXPECT_EQ(model.swipeFeedbackClearTimer().interval(), 900);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.swipeFeedback(); }, 10000));
    // Two changes from the two calls and one from the clearing. A fourth would mean that the first
    // call's timer had also fired.
    EXPECT_EQ(spy.count(), 3);
}

TEST(NotchRootView, DrawsThePillAndThePanelWhereTheModelPlacesThem) {
    NotchViewModel model({});
    model.setGeometry(pillOn1920());
    QmlFixture fixture;
    registerAppQmlTypes();
    corvana::prepareEngine(fixture.engine());
    ASSERT_TRUE(fixture.load(QUrl(QStringLiteral("qrc:/Orbly/App/shell/qml/NotchRootView.qml")),
                             {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)},
                              {QStringLiteral("width"), 640},
                              {QStringLiteral("height"), 194}}))
        << fixture.errors().toStdString();
    QQuickItem* surface = fixture.findItem(QStringLiteral("notchSurface"));
    ASSERT_NE(surface, nullptr);
    // Reads the item afresh on each call, so the wait below can follow the moving surface.
    const auto frame = [surface] { return QRectF(surface->x(), surface->y(), surface->width(), surface->height()); };
    EXPECT_TRUE(surface->isVisible());
    EXPECT_EQ(frame(), QRectF(236, 4, 168, 28));

    // The surface springs to its new frame (waited for: a loaded machine draws the spring's
    // frames late).
    model.setPresentation(NotchPresentation::expanded);
    const QRectF open(0, 4, 640, 190);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame() == open; }, 10000));
    // Repeats the comparison because a failed wait reports just false, while this one prints the
    // frame that was reached.
    EXPECT_EQ(frame(), open);

    // Taking the geometry away hides the surface while the view stays loaded.
    model.setGeometry(std::nullopt);
    fixture.settle();
    EXPECT_FALSE(surface->isVisible());
}

TEST(NotchPanel, IsClickThroughUntilItsOwnerSaysOtherwise) {
    MemorySettingsStore settings;
    platform::FakePanelWindowSystem system;
    CaptureShield shield(settings, system);
    // Declared last, so the panel is destroyed before the system and the shield it was given.
    NotchPanel panel(QRect(10, 0, 640, 194), system, shield);
    EXPECT_EQ(system.configureCount, 1);
    EXPECT_TRUE(panel.ignoresMouseEvents());
    // An empty input region is what lets clicks through to the windows below.
    EXPECT_TRUE(system.inputRegion(&panel).isEmpty());
    EXPECT_EQ(panel.geometry(), QRect(10, 0, 640, 194));
    EXPECT_TRUE(panel.flags().testFlag(Qt::BypassWindowManagerHint));
    EXPECT_TRUE(panel.flags().testFlag(Qt::WindowStaysOnTopHint));
    // The panel stays outside the window manager's control but must still be able to take the
    // keyboard.
    EXPECT_FALSE(panel.flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(panel.format().alphaBufferSize(), 8);
    // The panel registered itself with the shield while it was constructed.
    EXPECT_EQ(shield.windows(), QList<QWindow*>{&panel});

    panel.setIgnoresMouseEvents(false, QRect(1, 2, 3, 4));
    EXPECT_EQ(system.inputRegion(&panel), QRegion(1, 2, 3, 4));
    const int changes = system.inputRegionChanges;
    // The same region again must not reach the window system, which the unchanged counter proves.
    panel.setIgnoresMouseEvents(false, QRect(1, 2, 3, 4));
    EXPECT_EQ(system.inputRegionChanges, changes);

    // A held part takes clicks whether or not the rest does.
    panel.setIgnoresMouseEvents(true, QRect(1, 2, 3, 4), QRect(20, 0, 10, 10));
    EXPECT_TRUE(panel.ignoresMouseEvents());
    // While the panel ignores the mouse, the first rectangle is dropped and the held one remains;
    // once it stops ignoring it, the region is both together.
    EXPECT_EQ(system.inputRegion(&panel), QRegion(20, 0, 10, 10));
    panel.setIgnoresMouseEvents(false, QRect(1, 2, 3, 4), QRect(20, 0, 10, 10));
    EXPECT_EQ(system.inputRegion(&panel), QRegion(1, 2, 3, 4) + QRegion(20, 0, 10, 10));
}

TEST(CaptureShield, NeverClaimsWhatTheDesktopCannotDo) {
    MemorySettingsStore settings;
    settings.registerDefaults({{QStringLiteral("showInScreenCaptures"), false}});
    platform::FakePanelWindowSystem system;
    CaptureShield shield(settings, system);
    auto window = std::make_unique<QWindow>();
    shield.registerWindow(window.get());
    // Registering a window twice keeps one entry.
    shield.registerWindow(window.get());
    EXPECT_EQ(shield.windows().size(), 1);
    // X11: nothing is left out of captures, and the setting says so.
    EXPECT_FALSE(shield.protects());
    // The setting asks for the window to be left out, but this desktop cannot do it, so the shield
    // reports the window as capturable.
    EXPECT_TRUE(shield.isCapturable(window.get()));
    EXPECT_FALSE(shield.settingNote().isEmpty());
    // A desktop that can leave windows out does so while the setting is off.
    system.excludes = true;
    // Neither a refresh nor a new registration comes before this check: the answers follow the
    // system's current ability, and below also the current setting.
    EXPECT_TRUE(shield.protects());
    EXPECT_FALSE(shield.isCapturable(window.get()));
    EXPECT_TRUE(shield.settingNote().isEmpty());
    settings.setValue(QStringLiteral("showInScreenCaptures"), true);
    EXPECT_TRUE(shield.isCapturable(window.get()));
    // A freed window drops out.
    window.reset();
    // The list is checked after a refresh, which must cope with a window that has already been
    // deleted.
    shield.refresh();
    EXPECT_TRUE(shield.windows().isEmpty());
}

}  // namespace
}  // namespace orbly::test
