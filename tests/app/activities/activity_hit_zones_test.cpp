/*
 * Checks the registry that answers whether a screen point lies on a clickable control of the
 * notch, and the QML attached type that fills it. The first tests register rectangles by hand and
 * query contains. The HitZoneModifierTest ones load QML, then resize, move, hide or delete items
 * and read the registry of that engine again. A zone is keyed by its identifier, so a later
 * registration with the same one replaces or drops the earlier.
 */
#include "app/shell/activity_hit_zones.h"
#include "app/activities/activity_view_models.h"

#include "tests/support/qml_test_helper.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using P = NotchPresentation;

TEST(ActivityHitZones, ScreenRectangleFlipsTheWindowsYAxis) {
    ActivityHitZones zones;
    // The zone is measured from the window's top left, the screen from its bottom left. The
    // window's top is at 800 + 40 = 840, so the zone spans y from 840 - 25 = 815 to 840 - 5 = 835,
    // and x from 110 to 130. Both y limits hit; of the x limits, 110 hits and 130 doesn't.
    zones.registerZone(QStringLiteral("peek.drive"), {10, 5, 20, 20}, P::liveActivity, true);
    const Rect window{100, 800, 600, 40};
    const struct {
        Point point;
        bool hits;
    } cases[] = {
        {{110, 815}, true},   // bottom-left corner
        {{130, 820}, false},  // right edge
        {{120, 835}, true},   // top edge
        {{109.9, 820}, false},
        {{120, 814.9}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zones.contains(P::liveActivity, c.point, window), c.hits) << c.point.x << "," << c.point.y;
    }
}

TEST(ActivityHitZones, PresentationsKeepTheirOwnZones) {
    ActivityHitZones zones;
    const Rect window{0, 0, 600, 40};
    zones.registerZone(QStringLiteral("a"), {0, 0, 100, 40}, P::earPeek, true);
    zones.registerZone(QStringLiteral("b"), {0, 0, 100, 40}, P::expanded, true);
    EXPECT_TRUE(zones.contains(P::earPeek, {50, 20}, window));
    EXPECT_FALSE(zones.contains(P::liveActivity, {50, 20}, window));
    // Zone b was registered for expanded and covers this very point, yet expanded reports no hit.
    EXPECT_FALSE(zones.contains(P::expanded, {50, 20}, window));
}

TEST(ActivityHitZones, DisabledOrEmptyRegistrationsDropTheZone) {
    ActivityHitZones zones;
    zones.registerZone(QStringLiteral("a"), {0, 0, 10, 10}, P::collapsed, true);
    // Reusing the identifier with zero width removes the zone registered just before; the old
    // rectangle must not stay behind. The pair below does the same with enabled set to false.
    zones.registerZone(QStringLiteral("a"), {0, 0, 0, 10}, P::collapsed, true);
    EXPECT_TRUE(zones.zones().empty());
    zones.registerZone(QStringLiteral("a"), {0, 0, 10, 10}, P::collapsed, true);
    zones.registerZone(QStringLiteral("a"), {0, 0, 10, 10}, P::collapsed, false);
    EXPECT_TRUE(zones.zones().empty());
}

// Controls marked in QML keep their zones in their engine's registry.
class HitZoneModifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerActivityQmlTypes();
        clear();
    }
    void TearDown() override { clear(); }
    void clear() {
        for (const char* id : {"test.one"}) {
            ActivityHitZones::of(fixture.engine()).remove(QString::fromLatin1(id));
        }
    }
    // Looks the zone up anew at each call and returns a copy, so a test sees the registry as it is
    // now and holds no reference into it.
    std::optional<ActivityHitZones::Zone> zone() {
        const auto& zones = ActivityHitZones::of(fixture.engine()).zones();
        const auto found = zones.find(QStringLiteral("test.one"));
        return found == zones.end() ? std::nullopt : std::optional(found->second);
    }
    QQuickItem* item(const char* name) { return fixture.findItem(QString::fromLatin1(name)); }
    test::QmlFixture fixture;
};

// Both items share one identifier and start with no size, so loading registers nothing and the
// test decides which one registers first. The holder's offset makes window positions differ from
// the items' own x and y.
const QByteArray kControls = R"(
import QtQuick
import Orbly.Activities
Item {
    width: 300; height: 100
    Item {
        objectName: "holder"
        x: 40; y: 10
        Item {
            objectName: "first"
            x: 5; y: 2; width: 0; height: 0
            HitZone.id: "test.one"
            HitZone.presentation: "liveActivity"
        }
        Item {
            objectName: "second"
            x: 100; y: 0; width: 0; height: 0
            HitZone.id: "test.one"
            HitZone.presentation: "liveActivity"
        }
    }
}
)";

TEST_F(HitZoneModifierTest, RegistersOnRealLayoutAndFollowsMovesAndEnabled) {
    ASSERT_TRUE(fixture.loadData(kControls)) << fixture.errors().toStdString();
    EXPECT_FALSE(zone()) << "an empty frame registers nothing";
    QQuickItem* first = item("first");
    first->setSize({20, 20});
    ASSERT_TRUE(zone());
    // Position in the window: 40 + 5 and 10 + 2.
    EXPECT_EQ(zone()->rect, (Rect{45, 12, 20, 20}));
    EXPECT_EQ(zone()->presentation, P::liveActivity);

    item("holder")->setY(30);  // an ancestor moves
    EXPECT_EQ(zone()->rect, (Rect{45, 32, 20, 20}));

    // Passing false means don't create: the modifier has to exist already from the HitZone lines
    // in the QML.
    auto* modifier = qobject_cast<HitZoneModifier*>(qmlAttachedPropertiesObject<HitZoneModifier>(first, false));
    ASSERT_NE(modifier, nullptr);
    modifier->setEnabled(false);
    EXPECT_FALSE(zone());
    // Moved while disabled. Enabling must measure afresh, giving x = 40 + 8 = 48, rather than
    // bring back the old rectangle.
    first->setX(8);
    modifier->setEnabled(true);
    ASSERT_TRUE(zone());
    EXPECT_EQ(zone()->rect, (Rect{48, 32, 20, 20}));

    first->setVisible(false);
    EXPECT_FALSE(zone()) << "a hidden control has no zone";
}

TEST_F(HitZoneModifierTest, TheLastRegistrationOwnsASharedIdentifier) {
    ASSERT_TRUE(fixture.loadData(kControls)) << fixture.errors().toStdString();
    item("first")->setSize({20, 20});
    item("second")->setSize({10, 10});
    ASSERT_TRUE(zone());
    EXPECT_EQ(zone()->rect, (Rect{140, 10, 10, 10}));
    // Removal goes by identifier, without asking which item registered last, so the zone of the
    // second item disappears too.
    delete item("first");
    EXPECT_FALSE(zone()) << "the first one leaving removes the zone for both";
}

// Two apps side by side: a control registers with its own engine's notch only.
TEST_F(HitZoneModifierTest, EachEngineKeepsItsOwnZones) {
    test::QmlFixture other;
    ASSERT_TRUE(other.loadData(kControls)) << other.errors().toStdString();
    ASSERT_TRUE(fixture.loadData(kControls)) << fixture.errors().toStdString();
    // Only the other engine's item gets a size, so this fixture's registry must stay empty
    // although both loaded the same QML.
    other.findItem(QStringLiteral("first"))->setSize({20, 20});
    EXPECT_EQ(ActivityHitZones::of(other.engine()).zones().count(QStringLiteral("test.one")), 1u);
    EXPECT_FALSE(zone());
    item("second")->setSize({10, 10});
    ASSERT_TRUE(zone());
    EXPECT_EQ(zone()->rect, (Rect{140, 10, 10, 10}));
    EXPECT_EQ(ActivityHitZones::of(other.engine()).zones().at(QStringLiteral("test.one")).rect, (Rect{45, 12, 20, 20}));
}

}  // namespace
}  // namespace orbly
