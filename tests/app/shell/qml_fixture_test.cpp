/*
 * Exercises the QML test helper from both ends: a component loaded from inline source has its
 * items looked up by object name, and a broken one leaves error text that names the unknown
 * property.
 */
#include "tests/support/qml_test_helper.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

TEST(QmlFixture, LoadsAComponentAndFindsItemsByName) {
    QmlFixture fixture;
    ASSERT_TRUE(fixture.loadData(R"(
import QtQuick
Rectangle {
    width: 120; height: 40
    property string label: "x"
    Repeater {
        model: 2
        Text { objectName: "row" + index; text: label + index; textFormat: Text.PlainText }
    }
})", {{QStringLiteral("label"), QStringLiteral("item")}}))
        << fixture.errors().toStdString();
    // Index 1 with the label "item", passed in place of the component's own "x", gives "item1", so
    // the initial property reached the repeated items.
    QQuickItem* second = fixture.findItem(QStringLiteral("row1"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->property("text").toString(), QStringLiteral("item1"));
    EXPECT_EQ(fixture.find(QStringLiteral("missing")), nullptr);
}

TEST(QmlFixture, ReportsAComponentThatDoesNotLoad) {
    QmlFixture fixture;
    EXPECT_FALSE(fixture.loadData("import QtQuick\nRectangle { nonsense: 1 }"));
    EXPECT_TRUE(fixture.errors().contains(QStringLiteral("nonsense")));
}

}  // namespace
}  // namespace orbly::test
