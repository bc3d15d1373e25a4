// The Shelf tab's content offscreen: the tour's drop card in place of the empty shelf during
// the drop step (dashed, with its skip button), and the shelf once the tour moved on.
#include "app/onboarding/coach_card_model.h"
#include "app/onboarding/coach_controller.h"
#include "app/shelf/shelf_key_catcher.h"
#include "app/shell/feature_bus.h"
#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/foundation/settings_store.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/reference_image.h"

#include <QAccessible>
#include <QFont>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace orbly::onboarding {
namespace {

// The tab's content on the panel's black, at a shelf tab's size.
const QByteArray kTab = R"(
import QtQuick
import Orbly.App
Rectangle {
    property QtObject models: null
    width: 460
    height: 150
    color: "black"
    ShelfOrCoach {
        objectName: "tab"
        x: 10
        y: 10
        width: 440
        height: 130
        panelModels: parent.models
    }
}
)";

// Puts the real controller and card model over in-memory settings, a feature bus and a scheduler
// moved by hand, so each test body begins with the tour already standing at the drop step. Changes
// to what the tab is given, such as clearing a model or raising the contrast, come before load().
// After it, tests act by mouse or through the bus and read the outcome from both the controller
// and the QML items.
class CoachViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerShellQmlTypes();
        registerShelfQmlTypes();
        corvana::prepareEngine(fixture.engine());
        // Stored before the controller is built, so the tour picks up at the drop step instead of
        // the first one.
        settings.setValue(coachStepDefaultsKey, qint64(rawValue(CoachStep::drop)));
        CoachController::Environment environment;
        environment.settings = &settings;
        environment.bus = &bus;
        environment.schedule = timeline.scheduler();
        // Fixed answers, so the start of the tour does not hang on a real welcome window.
        environment.hasBeenShown = [] { return true; };
        environment.isOnboardingVisible = [] { return false; };
        coach = std::make_unique<CoachController>(std::move(environment));
        coach->start(model);
        // The start waits on the manual scheduler, so moving it by exactly startDelay brings the
        // tour up with no real waiting.
        timeline.advance(CoachController::startDelay);
        card = std::make_unique<CoachCardModel>(*coach);
        // The map holds a bare pointer and card keeps the ownership. It is wrapped as QObject* so
        // that QML can read the card's properties.
        models.insert(QStringLiteral("coach"), QVariant::fromValue<QObject*>(card.get()));
    }
    // The look is shared by the whole process, so a raised contrast would carry over into later
    // tests. Undoing it here also covers a test that stopped at a failed ASSERT.
    void TearDown() override { NotchLook::shared().setIncreaseContrast(false); }

    // ASSERT_TRUE returns from the function it stands in and needs it to be void, so load() has no
    // result to check.
    void load() {
        ASSERT_TRUE(fixture.loadData(kTab, {{QStringLiteral("models"), QVariant::fromValue<QObject*>(&models)}}))
            << fixture.errors().toStdString();
        // The same size as the root rectangle in kTab, so a grabbed picture holds the whole tab
        // and nothing else.
        fixture.window()->resize(460, 150);
        fixture.settle(300);
    }
    // A missing item counts as not shown, so callers need not care whether the QML hides the card,
    // fades it out or destroys it. An item part way through a fade still counts as shown, which
    // makes a wait on this last until the fade is over.
    bool shown(const char* name) const {
        QQuickItem* item = fixture.findItem(QString::fromLatin1(name));
        return item && item->isVisible() && item->opacity() > 0;
    }
    QQuickItem* shelfContent() const { return fixture.findItem(QStringLiteral("shelfContent")); }
    // An empty string from the comparison means a match; otherwise it holds the reason. EXPECT
    // lets the rest of the test go on when only the picture differs.
    void snapshot(const char* name) {
        const QImage fresh = fixture.window()->grabWindow();
        const QString failure = test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR),
                                                           QString::fromLatin1(name), "ORBLY_UPDATE_REFERENCES");
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    // Members are destroyed from the last to the first. The settings and the bus are lent to the
    // controller by address, so they stand above it and outlive it.
    MemorySettingsStore settings;
    FeatureBus bus;
    testing::ManualScheduler timeline;
    NotchViewModel model{NotchViewModel::Services{}};
    std::unique_ptr<CoachController> coach;
    std::unique_ptr<CoachCardModel> card;
    QQmlPropertyMap models;
    // Last on purpose: the QML scene goes first, while the card and the map its bindings read are
    // still alive.
    test::QmlFixture fixture;
};

TEST_F(CoachViewsTest, TheDropCardTakesTheEmptyShelfsPlaceAndItsButtonSkipsTheTour) {
    // Asked before any QML is loaded, so a failure here points at the controller or the card model
    // and not at the view.
    ASSERT_TRUE(card->showsDropCard());
    load();
    ASSERT_TRUE(shown("coachDropCard"));
    // The shelf's item stays in the scene behind the card, only switched off.
    EXPECT_FALSE(shelfContent()->property("active").toBool());
    EXPECT_EQ(fixture.findItem(QStringLiteral("coachDropHint"))->property("text").toString(),
              QStringLiteral("Drag any file from the Desktop up here"));
    QObject* dashes = fixture.find(QStringLiteral("coachDropDashes"));
    ASSERT_NE(dashes, nullptr);
    EXPECT_EQ(dashes->property("strokeStyle").toInt(), int(Qt::DashLine));
    // Dash lengths are counted in stroke widths, so with the width of 1 checked next this means 4
    // pixels drawn and 4 left out.
    EXPECT_EQ(dashes->property("dashPattern").value<QList<qreal>>(), (QList<qreal>{4, 4}));
    EXPECT_DOUBLE_EQ(dashes->property("strokeWidth").toDouble(), 1);
    QQuickItem* skip = fixture.findItem(QStringLiteral("coachSkipButton"));
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(skip->property("width").toDouble(), 18);
    // Goes through the accessibility interface to check what a screen reader is told, not just the
    // QML properties.
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(skip);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Skip Tour"));
    EXPECT_EQ(button->role(), QAccessible::Button);
    // Taken before the clicks below, since the second one removes the card.
    snapshot("drop_card.png");

    // A click just outside the circle (the square's corner) does nothing.
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, skip->mapToScene(QPointF(1, 1)).toPoint());
    EXPECT_EQ(coach->state().step, CoachStep::drop);
    // The button is 18 wide, so its circle has its centre at (9, 9) and a radius of 9. The corner
    // click at (1, 1) was 8 off both ways, about 11.3 from the centre and so outside; this one
    // hits the centre.
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, skip->mapToScene(QPointF(9, 9)).toPoint());
    EXPECT_EQ(coach->state().step, CoachStep::done);
    // The step changes within the click, but the card leaves the screen later, so only the view is
    // waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("coachDropCard"); }, 10000)) << "!shown(\"coachDropCard\")";
    EXPECT_TRUE(shelfContent()->property("active").toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.findItem(QStringLiteral("shelfView")) != nullptr; }, 10000)) << "fixture.findItem(QStringLiteral(\"shelfView\")) != nullptr";
}

TEST_F(CoachViewsTest, ADropReplacesTheCardWithTheShelf) {
    load();
    ASSERT_TRUE(shown("coachDropCard"));
    // Stands in for a file parked on the shelf: the controller hears of the new count from the
    // bus. The step is read straight afterwards, so the bus has to pass the change on before this
    // call returns.
    bus.setShelfItemCount(1);
    EXPECT_EQ(coach->state().step, CoachStep::gestures);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("coachDropCard"); }, 10000)) << "!shown(\"coachDropCard\")";
    EXPECT_NE(fixture.findItem(QStringLiteral("shelfView")), nullptr);
}

TEST_F(CoachViewsTest, WithoutATourTheShelfShows) {
    // Clearing keeps the key but empties its value, so QML finds no card there. The controller
    // still stands at the drop step; the tab just cannot see it.
    models.clear(QStringLiteral("coach"));
    load();
    EXPECT_FALSE(shown("coachDropCard"));
    EXPECT_NE(fixture.findItem(QStringLiteral("shelfView")), nullptr);
}

TEST_F(CoachViewsTest, IncreasedContrastBrightensTheCard) {
    // Set before load(), so the card is built with the raised contrast from the start.
    NotchLook::shared().setIncreaseContrast(true);
    load();
    const QColor fill = fixture.findItem(QStringLiteral("coachDropFill"))->property("color").value<QColor>();
    // The margin leaves room for colours rounded to 8 bits, where 0.1 becomes 26/255, about 0.102.
    EXPECT_NEAR(fill.alphaF(), 0.1, 0.005);
    snapshot("drop_card_contrast.png");
}

// Each symbol the tour draws is one glyph of the icon font, not its name spelt out.
TEST_F(CoachViewsTest, TheTourSymbolsAreGlyphsOfTheFont) {
    // Each symbol's objectName is its own symbol name, so the loop below finds it by the same
    // string.
    const QByteArray row = R"(
import QtQuick
import Corvana.UI
Row {
    Repeater {
        model: ["cursorarrow.click", "cursorarrow.motionlines", "hand.draw", "hand.point.down", "tray.and.arrow.down"]
        CorvanaSymbol { objectName: modelData; name: modelData; pointSize: 20 }
    }
}
)";
    ASSERT_TRUE(fixture.loadData(row)) << fixture.errors().toStdString();
    fixture.settle();
    for (const char* name : {"cursorarrow.click", "cursorarrow.motionlines", "hand.draw", "hand.point.down",
                             "tray.and.arrow.down"}) {
        QQuickItem* symbol = fixture.findItem(QString::fromLatin1(name));
        ASSERT_NE(symbol, nullptr) << name;
        EXPECT_TRUE(symbol->property("known").toBool()) << name;
        // Read in pixels because implicitWidth is in pixels too. QFont gives -1 here when its size
        // was set in points, and the upper bound below would then fail.
        const double size = symbol->property("font").value<QFont>().pixelSize();
        EXPECT_GT(symbol->implicitWidth(), 0) << name;
        // One glyph is about as wide as the font is high, while a name spelt out in letters would
        // run to many times that.
        EXPECT_LT(symbol->implicitWidth(), 1.5 * size) << name;
    }
}

}  // namespace
}  // namespace orbly::onboarding
