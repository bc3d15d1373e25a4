// The palette's view offscreen in its panel: keys, pointer, the running and failed marks,
// the pinned chips and the high-contrast tones.
#include "app/compose/app_qml_types.h"
#include "app/palette/palette_controller.h"
#include "app/palette/palette_view_model.h"
#include "app/palette/shortcut_runner.h"
#include "app/shell/capture_shield.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_host.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/tab_preferences.h"
#include "platform/panel/panel_window_system.h"
#include "platform/screens/screen_service.h"
#include "tests/app/palette/palette_fixture.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace orbly {
namespace {

using testing::waitFor;
using testing::writeScript;

// Stands in for the notch and records each tab it is asked to open. It reports itself closed and
// without a panel, and shows no messages.
struct OpenHost : QObject, NotchHost {
    bool isOpen() const override { return false; }
    NotchPanel* panel() const override { return nullptr; }
    void open(std::optional<NotchTab> tab, bool) override { opened.push_back(tab); }
    void dismiss() override {}
    bool showMessage(const NotchMessage&) override { return false; }
    std::vector<std::optional<NotchTab>> opened;
};

// Gives the nth item of that name, depth first, hidden ones included, so a test can check
// visibility itself. The result is null without a root or when there are too few matches.
QQuickItem* find(QQuickItem* under, const QString& name, int nth = 0) {
    std::vector<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == name) {
            found.push_back(item);
        }
        for (QQuickItem* child : item->childItems()) {
            walk(child);
        }
    };
    if (under) {
        walk(under);
    }
    return nth < static_cast<int>(found.size()) ? found[nth] : nullptr;
}

// Wires the real controller, runner and actions to fake screens and panels and loads the real
// view. Tests act through key and mouse events or the view model, then read properties of the
// items found by name.
class PaletteViewTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order. The palette comes last because its environment
    // points to the actions, runner, screens, panels, shield and engine above it.
    QTemporaryDir dir;
    MemorySettingsStore settings;
    platform::FakeScreenService screens;
    platform::FakePanelWindowSystem panels;
    CaptureShield shield{settings, panels};
    QQmlEngine engine;
    NotchViewModel model{NotchViewModel::Services{}};
    int beeps = 0;
    NotchActions actions{[this] { ++beeps; }};
    OpenHost host;
    std::unique_ptr<AppShortcutRunner> runner;
    std::unique_ptr<AppPaletteController> palette;

    PaletteViewTest() {
        // The types are registered and the engine prepared before anything loads the view, which
        // relies on both.
        registerAppQmlTypes();
        corvana::prepareEngine(engine);
        screens.setScreens({platform::ScreenInfo{"A", "A", 1, {0, 0, 1280, 800}, {0, 0, 1280, 800}, false}},
                           platform::ScreenCoordinates{0, 800});
        NotchGeometry geometry;
        // Centred on the screen: 590 plus half of 100 is 640, the middle of a width of 1280. 768 +
        // 32 = 800 reaches the edge of its height.
        geometry.notchRect = {590, 768, 100, 32};
        model.setGeometry(geometry);
        // Three rows with nothing typed: clear shelf, open home, open shelf.
        model.setTabs(TabPreferences::ordered({NotchTab::home, NotchTab::shelf}, NotchTab::home));
        AppShortcutRunner::Environment runnerEnv;
        runnerEnv.folder = dir.path();
        runnerEnv.settings = &settings;
        runner = std::make_unique<AppShortcutRunner>(std::move(runnerEnv));
        AppPaletteController::Environment env;
        env.actions = &actions;
        env.runner = runner.get();
        env.screens = &screens;
        env.panels = &panels;
        env.shield = &shield;
        env.engine = &engine;
        env.beep = [this] { ++beeps; };
        palette = std::make_unique<AppPaletteController>(std::move(env));
        // The palette needs the actions and the actions need the palette, so the second half of
        // the link is made here, once both exist.
        NotchActions::Collaborators collaborators;
        collaborators.palette = palette.get();
        collaborators.shortcuts = runner.get();
        actions.setCollaborators(collaborators);
        actions.attach(&model, &host, &host);
    }
    // Lets a listing end before the members go. The look is shared by the whole process, so raised
    // contrast would otherwise carry over into later tests.
    ~PaletteViewTest() override {
        waitFor([&] { return !runner->isLoading(); });
        NotchLook::shared().setIncreaseContrast(false);
    }
    // Shows the palette and returns once the panel is exposed and the shortcuts are listed, so
    // rows do not change under the test. A failed assertion in here ends this helper, not the test
    // that called it.
    void open() {
        palette->show();
        ASSERT_TRUE(palette->view());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(palette->panel()));
        ASSERT_TRUE(waitFor([&] { return !runner->isLoading(); }));
        settle();
    }
    // Handling one event can post others, such as binding or layout updates, so the loop is run
    // several times.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    QQuickItem* item(const char* name, int nth = 0) const {
        return find(palette->view(), QString::fromLatin1(name), nth);
    }
    QQuickItem* row(int index) const { return item("paletteRow", index); }
    // Walks the rows until an index has no item. Hidden rows are skipped but still use up an
    // index, and -1 means that no visible row is highlighted.
    int highlightedRow() const {
        for (int i = 0;; ++i) {
            QQuickItem* r = row(i);
            if (!r) {
                return -1;
            }
            if (r->isVisible() && r->property("highlighted").toBool()) {
                return i;
            }
        }
    }
    // The event goes straight to the field, so the test does not depend on the system giving the
    // window keyboard focus.
    void key(Qt::Key which) {
        QKeyEvent press(QEvent::KeyPress, which, Qt::NoModifier);
        QCoreApplication::sendEvent(item("paletteField"), &press);
        settle();
    }
    void type(const QString& text) {
        QQuickItem* field = item("paletteField");
        field->forceActiveFocus();
        for (QChar c : text) {
            // Key code 0 with a text: the field takes the character from the text, so no mapping
            // from characters to keys is needed.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(field, &press);
        }
        settle();
    }
    // Compares opacity only, since that is what the contrast setting is checked on here.
    static double alpha(QQuickItem* item, const char* property = "color") {
        return item->property(property).value<QColor>().alphaF();
    }
};

TEST_F(PaletteViewTest, ArrowsWrapAndTypingStartsAtTheFirstRow) {
    open();
    ASSERT_TRUE(row(2));
    EXPECT_EQ(highlightedRow(), 0);
    palette->viewModel()->setSelection(1);
    settle();
    // Down twice from row 1 goes to 2 and wraps to 0; the step up then wraps back to 2. Typing
    // therefore starts from row 2, which makes the return to row 0 visible.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(highlightedRow(), 0);
    key(Qt::Key_Up);
    EXPECT_EQ(highlightedRow(), 2);
    type("o");
    EXPECT_EQ(palette->viewModel()->query(), "o");
    EXPECT_EQ(highlightedRow(), 0);
}

TEST_F(PaletteViewTest, EscapeAndReturnOnATabRowClose) {
    open();
    key(Qt::Key_Escape);
    EXPECT_FALSE(palette->isVisible());
    // Opened a second time, so the same controller has to come back after Escape.
    open();
    type("home");
    key(Qt::Key_Return);
    EXPECT_FALSE(palette->isVisible());
    // Exactly one opened tab: Escape closed the palette without opening anything, and Return
    // opened one.
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0], NotchTab::home);
}

TEST_F(PaletteViewTest, HoveringMovesTheHighlightAndLeavingKeepsIt) {
    open();
    QQuickItem* third = row(2);
    ASSERT_TRUE(third);
    // The mouse call takes window coordinates, so a point inside the row is mapped to the scene
    // first.
    const QPointF inside = third->mapToScene(QPointF(20, 15));
    QTest::mouseMove(palette->panel(), inside.toPoint());
    settle();
    EXPECT_EQ(highlightedRow(), 2);
    // x = 5 lies left of the card, which starts at 12, so the pointer has left all rows.
    QTest::mouseMove(palette->panel(), QPoint(5, 430));
    settle();
    EXPECT_EQ(highlightedRow(), 2);
}

TEST_F(PaletteViewTest, AShortcutRowSpinsWhileItRunsAndAFailureShowsItsMessage) {
    const QString go = dir.path() + QStringLiteral("/go");
    // Runs until the file "go" exists, then writes to the error output and exits with 1. The
    // spinner can thus be checked for certain before the failure is let through.
    writeScript(dir.path(), "Deploy",
                QStringLiteral("while [ ! -e '%1' ]; do sleep 0.01; done\necho 'error: <b>no</b> network' >&2\nexit 1")
                    .arg(go)
                    .toUtf8());
    open();
    type("deploy");
    ASSERT_EQ(palette->viewModel()->items().value(0).id, "shortcut:Deploy");
    key(Qt::Key_Return);
    EXPECT_TRUE(palette->isVisible());
    // Searched below the first row only, since other rows may hold a spinner of the same name.
    QQuickItem* spinner = find(row(0), "statusSpinner");
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_FALSE(item("paletteFailure")->isVisible());

    QFile(go).open(QIODevice::WriteOnly);
    // The failure arrives through the event loop once the process has ended, so it is waited for
    // before the marks are read.
    ASSERT_TRUE(waitFor([&] { return runner->hasFailure(); }));
    settle();
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_TRUE(item("paletteFailure")->isVisible());
    QQuickItem* text = item("failureText");
    // The leading "error: " is dropped and the shortcut's name put in front. The tags have to
    // appear as typed, which is why the text format is checked as well: rich text would turn them
    // into bold type.
    EXPECT_EQ(text->property("text").toString(), "Deploy: <b>no</b> network");
    EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText);
}

TEST_F(PaletteViewTest, OnlyTheCardTakesClicks) {
    open();
    QQuickItem* card = item("paletteCard");
    ASSERT_TRUE(card);
    // A panel without a region gives an empty rectangle here, which fails the comparison instead
    // of reading an unset value.
    const auto region = [this] { return palette->panel()->inputRegion().value_or(QRect()); };
    EXPECT_EQ(region(), QRect(12, 12, 436, qRound(card->height())));
    // Kept as a number, because the card's own height changes once the list is empty.
    const double tall = card->height();
    type("zzzzqqq");
    // The column lays out on the next frame.
    ASSERT_TRUE(waitFor([&] { return card->height() < tall; }));
    // The region has to follow the card as it shrinks. If it kept the old height, the strip below
    // the card would still take clicks.
    EXPECT_EQ(region(), QRect(12, 12, 436, qRound(card->height())));
}

TEST_F(PaletteViewTest, PinnedChipsHideWhileSomethingIsTyped) {
    // Stored before the palette opens, so the chips are there from the first showing.
    settings.setValue(AppShortcutRunner::favoritesKey, QStringLiteral("One\nTwo"));
    open();
    QQuickItem* grid = item("pinnedShortcuts");
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_TRUE(item("pinnedChip", 1));
    type("x");
    EXPECT_FALSE(grid->isVisible());
    // Set through the model and not typed. Spaces alone count as blank, so the chips return
    // although the query is not empty.
    palette->viewModel()->setQuery("   ");
    settle();
    EXPECT_TRUE(grid->isVisible());
}

TEST_F(PaletteViewTest, HighContrastRaisesSecondaryTextsAndTheBorder) {
    open();
    // A query without matches brings up the empty message, whose text is one of the secondary
    // ones.
    type("zzzzqqq");
    QQuickItem* empty = item("paletteEmpty");
    ASSERT_TRUE(empty && empty->isVisible());
    QQuickItem* emptyText = empty->childItems().value(0);
    // The border is an object of its own inside the item, so its colour and width are read from it
    // and not from the item.
    QObject* border = item("paletteBorder")->property("border").value<QObject*>();
    EXPECT_NEAR(alpha(emptyText), 0.56, 0.01);
    EXPECT_NEAR(border->property("color").value<QColor>().alphaF(), 0.09, 0.01);
    EXPECT_NEAR(border->property("width").toDouble(), 0.5, 0.01);

    // Switched while the palette is open: the same items must take the new tones without being
    // built again. The text goes from 0.56 to 0.8, the border from 0.09 to 0.4 and its width from
    // 0.5 to 1.
    NotchLook::shared().setIncreaseContrast(true);
    settle();
    EXPECT_NEAR(alpha(emptyText), 0.8, 0.01);
    EXPECT_NEAR(border->property("color").value<QColor>().alphaF(), 0.4, 0.01);
    EXPECT_NEAR(border->property("width").toDouble(), 1.0, 0.01);
}

}  // namespace
}  // namespace orbly
