#include "tests/app/shell/shell_fixture.h"
#include "app/compose/app_qml_types.h"

#include "app/shell/notch_panel.h"
#include "app/shell/released_view_sweep.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"

#include <QFile>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// When the closed panel releases its view, the panel gives the freed memory back to the
// system (once, after the view is gone), not on every close; what the view's scripts held
// is collected by then, not left for a collection an idle app never runs.
TEST(NotchPanelRelease, AReleasedViewsMemoryGoesBackToTheSystem) {
    registerAppQmlTypes();
    QQmlEngine engine;
    corvana::prepareEngine(engine);
    MemorySettingsStore settings;
    platform::FakePanelWindowSystem system;
    CaptureShield shield{settings, system};
    NotchViewModel model{NotchViewModel::Services{}};
    ScreenMetrics metrics;
    metrics.frame = {0, 0, 1920, 1080};
    model.setGeometry(*NotchGeometry::build(metrics, NotchStyle::pill));
    NotchPanel panel{QRect(640, 0, 640, 194), system, shield};
    int returned = 0;
    panel.releasedViewSweep().returnFreedMemory = [&returned] { ++returned; };

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile view(dir.filePath(QStringLiteral("Probe.qml")));
    ASSERT_TRUE(view.open(QIODevice::WriteOnly));
    view.write("import QtQuick\n"
               "Item {\n"
               "    objectName: \"probe\"\n"
               "    property var held: maker.createObject(null)\n"
               "    Component { id: maker; QtObject {} }\n"
               "}\n");
    view.close();
    QQuickItem* root = NotchHostingView::install(panel, engine, QUrl(QStringLiteral("qrc:/Orbly/App/shell/qml/NotchRootView.qml")),
                                                 {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)},
                                                  {QStringLiteral("expandedView"), QUrl::fromLocalFile(view.fileName())}});
    ASSERT_NE(root, nullptr);
    panel.orderFront();
    auto* slot = root->findChild<QQuickItem*>(QStringLiteral("expandedContent"));
    ASSERT_NE(slot, nullptr);

    model.setPresentation(NotchPresentation::expanded);
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot->isVisible(); }, 5000));
    QPointer<QQuickItem> probe = root->findChild<QQuickItem*>(QStringLiteral("probe"));
    ASSERT_NE(probe, nullptr);
    // Owned by the script engine: it goes when a collection finds nothing referring to it.
    QPointer<QObject> held = probe->property("held").value<QObject*>();
    ASSERT_NE(held, nullptr);
    model.setPresentation(NotchPresentation::collapsed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !slot->isVisible(); }, 5000));
    EXPECT_EQ(returned, 0);
    EXPECT_NE(probe, nullptr);

    slot->setProperty("keepFor", 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.isNull(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned == 1; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return held.isNull(); }, 5000));
    EXPECT_FALSE(panel.releasedViewSweep().pending());
}

}  // namespace
}  // namespace orbly::test
