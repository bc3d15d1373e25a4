#include "tests/app/shell/shell_fixture.h"
#include "app/compose/app_qml_types.h"

#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// The notch's panel on a desktop without a compositing manager, with the real root view.
class SurfaceShaperTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerAppQmlTypes();
        corvana::prepareEngine(engine);
        ScreenMetrics metrics;
        metrics.frame = {0, 0, 1920, 1080};
        model.setGeometry(*NotchGeometry::build(metrics, NotchStyle::pill));
        system.setCompositing(false);
        root = NotchHostingView::install(panel, engine, QUrl(QStringLiteral("qrc:/Orbly/App/shell/qml/NotchRootView.qml")),
                                         {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)}});
        ASSERT_NE(root, nullptr);
        panel.setOutlineItem(root->findChild<MorphShapeItem*>(QStringLiteral("notchFinish")));
        panel.orderFront();
    }
    QRect shapeBounds() const {
        const auto shape = system.shape(&panel);
        return shape ? shape->boundingRect() : QRect();
    }
    bool waitForBounds(const QRect& bounds) {
        return QTest::qWaitFor([&] { return shapeBounds() == bounds; }, 10000);
    }

    MemorySettingsStore settings;
    platform::FakePanelWindowSystem system;
    CaptureShield shield{settings, system};
    QQmlEngine engine;
    NotchViewModel model{NotchViewModel::Services{}};
    NotchPanel panel{QRect(640, 0, 640, 194), system, shield};
    QQuickItem* root = nullptr;
};

TEST_F(SurfaceShaperTest, WithoutACompositorTheWindowIsCutToTheOutlineAsItMorphs) {
    // The capsule alone: its rounded ends leave the corners of its rectangle out.
    ASSERT_TRUE(waitForBounds(QRect(236, 4, 168, 28))) << shapeBounds().x() << " " << shapeBounds().width();
    const QRegion pill = *system.shape(&panel);
    EXPECT_TRUE(pill.contains(QPoint(320, 18)));
    EXPECT_FALSE(pill.contains(QPoint(237, 5)));
    EXPECT_FALSE(pill.contains(QPoint(20, 100)));

    // Opening: the shape follows the spring frame by frame up to the panel's outline.
    const int before = system.shapeChanges;
    model.setPresentation(NotchPresentation::expanded);
    ASSERT_TRUE(waitForBounds(QRect(0, 4, 640, 190)));
    EXPECT_GT(system.shapeChanges - before, 3);

    // A compositing manager appears: the whole window again, its alpha decides; it leaves:
    // cut again.
    system.setCompositing(true);
    EXPECT_FALSE(system.shape(&panel));
    system.setCompositing(false);
    EXPECT_EQ(shapeBounds(), QRect(0, 4, 640, 190));

    // No geometry, nothing drawn: nothing of the window is there.
    model.setGeometry(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return system.shape(&panel) && system.shape(&panel)->isEmpty(); }, 10000));
}

}  // namespace
}  // namespace orbly::test
