#include "corvana/ui/corvana_qml_api.h"
#include "tests/support/qml_test_helper.h"

#include <QCursor>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace corvana {
namespace {

// An owner near the top of the screen, as in the notch, with the app's tooltip inside: a
// row, where the tooltip must take no room.
const QByteArray kOwner = R"(
import QtQuick
import Corvana.UI
Item {
    width: 300
    height: 40
    Row {
        objectName: "owner"
        x: 100; y: 4
        spacing: 10
        Rectangle { width: 10; height: 20 }
        Rectangle { width: 60; height: 20 }
        HoverHandler { id: ownerHover }
        CorvanaToolTip {
            objectName: "tip"
            delay: 0
            shown: ownerHover.hovered
            text: "<font color=red size=7>RedTool</font> & rm -rf ~"
        }
    }
}
)";

class ToolTipTest : public ::testing::Test {
protected:
    void SetUp() override {
        prepareEngine(fixture.engine());
        ASSERT_TRUE(fixture.loadData(kOwner)) << fixture.errors().toStdString();
        fixture.window()->setPosition(200, 0);
        fixture.window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fixture.window()));
        tip = fixture.find(QStringLiteral("tip"));
        owner = fixture.findItem(QStringLiteral("owner"));
        ASSERT_TRUE(tip && owner);
    }
    QQuickWindow* popup() const { return tip->property("popup").value<QQuickWindow*>(); }
    // The pointer to a point of the fixture's window (the offscreen platform reports the
    // move to the window under it).
    void pointTo(QPoint inWindow) const { QCursor::setPos(fixture.window()->mapToGlobal(inWindow)); }
    QQuickItem* label() const { return tip->property("label").value<QQuickItem*>(); }

    orbly::test::QmlFixture fixture;
    QObject* tip = nullptr;
    QQuickItem* owner = nullptr;
};

// The pointer on the owner opens it; the text shows as typed, tags and all, in a tooltip
// window of its own below the owner, whole, whatever clips or shapes the owner's window.
TEST_F(ToolTipTest, OpensWithThePointerAsPlainTextInAWindowOfItsOwn) {
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(owner->width(), 10 + 10 + 60);
    pointTo(QPoint(5, 35));
    pointTo(owner->mapToScene({30, 10}).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup() != nullptr && popup()->isVisible(); }));
    QQuickWindow* window = popup();
    EXPECT_NE(window, fixture.window());
    EXPECT_TRUE(window->flags().testFlag(Qt::ToolTip));
    ASSERT_NE(label(), nullptr);
    EXPECT_EQ(label()->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(label()->property("text").toString(), QStringLiteral("<font color=red size=7>RedTool</font> & rm -rf ~"));
    // Whole: the window holds the label's painted text, not a sliver of it.
    EXPECT_GE(window->width(), label()->property("paintedWidth").toDouble());
    EXPECT_GE(window->height(), label()->property("paintedHeight").toDouble());
    EXPECT_GT(label()->property("paintedHeight").toDouble(), 4);
    const QPoint ownerBottom = owner->mapToGlobal(QPointF(0, owner->height())).toPoint();
    EXPECT_GE(window->y(), ownerBottom.y());
    EXPECT_EQ(window->x(), ownerBottom.x());

    pointTo(QPoint(5, 35));
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup() == nullptr; }));
}

// A hover can say the pointer is on the owner when it is not: the owner moved away under a
// still pointer (a panel that grows under it) and no pointer event came to end the hover.
// The hover is held on here (its binding replaced). The tooltip shows only while the
// pointer is really on its owner.
TEST_F(ToolTipTest, ShowsOnlyWhileThePointerIsReallyOnItsOwner) {
    pointTo(QPoint(5, 35));
    ASSERT_TRUE(QQmlProperty::write(tip, QStringLiteral("shown"), true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup() != nullptr || tip->property("strayed").toBool(); }));
    EXPECT_EQ(popup(), nullptr) << "opened with the pointer off its owner";

    // The pointer comes onto the owner: it opens.
    pointTo(owner->mapToScene({30, 10}).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup() != nullptr && popup()->isVisible(); }));

    // The owner moves away under the still pointer, the hover held on: it closes.
    owner->setX(owner->x() + 150);
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup() == nullptr; }));
    EXPECT_TRUE(tip->property("shown").toBool());
}

// Near the screen's right and bottom edges it stays on the screen, above its owner.
TEST_F(ToolTipTest, StaysOnItsOwnersScreen) {
    const QRect screen = fixture.window()->screen()->geometry();
    fixture.window()->setPosition(screen.right() - 150, screen.bottom() - 30);
    pointTo(owner->mapToScene({30, 10}).toPoint());
    tip->setProperty("shown", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup() != nullptr && popup()->isVisible(); }));
    const QRect placed = popup()->geometry();
    EXPECT_LE(placed.right(), screen.right());
    EXPECT_GE(placed.left(), screen.left());
    EXPECT_LE(placed.bottom(), owner->mapToGlobal(QPointF(0, 0)).y()) << "above the owner";
}

TEST_F(ToolTipTest, EmptyTextNeverOpensItAndItClosesWithItsOwner) {
    pointTo(owner->mapToScene({30, 10}).toPoint());
    tip->setProperty("shown", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup() != nullptr; }));
    tip->setProperty("text", QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup() == nullptr; }));
    tip->setProperty("text", QStringLiteral("back"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup() != nullptr; }));
    // Hidden with its owner.
    owner->setVisible(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup() == nullptr; }));
}

}  // namespace
}  // namespace corvana
