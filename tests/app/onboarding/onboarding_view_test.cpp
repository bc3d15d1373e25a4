// The welcome window's views offscreen, its key monitor and its presenter.
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "corvana/ui/onboarding/onboarding_key_monitor.h"
#include "corvana/ui/onboarding/onboarding_model.h"
#include "corvana/ui/onboarding/onboarding_presenter.h"
#include "kit/foundation/settings_store.h"
#include "tests/support/qml_test_helper.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace corvana {
namespace {

using State = CorvanaOnboardingPermissionState;

// The tagline carries markup on purpose, so that the tests can check it is shown as typed. The app
// name ends up inside the welcome title and the finish button's text, so changing it here changes
// the strings those tests expect. No tip or illustration is set; tests that need one add it to
// their copy.
CorvanaOnboardingContent sampleContent() {
    CorvanaOnboardingContent content;
    content.appName = QStringLiteral("Orbly");
    content.tagline = QStringLiteral("<b>Hover</b> here.");
    content.highlights = {{QStringLiteral("calendar"), QStringLiteral("One")},
                          {QStringLiteral("waveform"), QStringLiteral("Two")}};
    content.permissionsIntro = QStringLiteral("Intro");
    content.finalSymbol = QStringLiteral("checkmark.circle");
    content.finalTitle = QStringLiteral("Done");
    content.finalMessage = QStringLiteral("Bye");
    return content;
}

// Builds one row by position, so the braces must follow the field order of the struct. Without an
// action the two action fields keep their empty values, which is how a row that offers no button
// is made.
CorvanaOnboardingPermission permission(QString id, State state, bool withAction) {
    CorvanaOnboardingPermission row{id, id + QStringLiteral(" title"), QStringLiteral("why"), QStringLiteral("calendar"),
                                    state, std::nullopt, {}, std::nullopt};
    if (withAction) {
        row.actionTitle = QStringLiteral("Allow…");
        // Counts its runs in a dynamic property of the model it is given, so the test needs no
        // variable of its own. Before the first run the property is missing and reads as 0, so one
        // run leaves 1.
        row.action = [](CorvanaOnboardingModel& model) { model.setProperty("ran", model.property("ran").toInt() + 1); };
    }
    return row;
}

// Every item of a window's tree with the name, in tree order (Loader-made items are not
// the QObject children of the items they show in).
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
    // The item is taken before its children, and the search goes on below a match, since names
    // repeat (one per row, for example). For repeated rows the result therefore keeps the order of
    // the tree, which lets tests pair entries by index.
    if (item->objectName() == name) {
        found.append(item);
    }
    for (QQuickItem* child : item->childItems()) {
        collect(child, name, found);
    }
}
// Returns hidden items too. Use it where positions count; visibleItem() is for asking what the
// user can see.
QList<QQuickItem*> named(QQuickWindow* window, const QString& name) {
    QList<QQuickItem*> found;
    collect(window->contentItem(), name, found);
    return found;
}

class OnboardingViewTest : public ::testing::Test {
protected:
    // Shows the view inside a plain root item that holds the model, the content and a count of
    // finish signals. The model is handed over as a bare pointer, so tests declare it before the
    // fixture, which makes it outlive the view. On failure it returns false with the window left
    // alone, and the caller prints the fixture's errors.
    bool load(orbly::test::QmlFixture& fixture, CorvanaOnboardingModel& model,
              const CorvanaOnboardingContent& content, const QByteArray& extra = {}) {
        prepareEngine(fixture.engine());
        // The store is attached before any QML is loaded, so the view finds it from its first
        // binding on.
        CorvanaThemeStore::attach(fixture.engine(), store);
        // The extra text lands in the root item, ahead of the view. Attached properties given
        // there, such as reduced motion or a theme, are thus set on the view's parent and not on
        // the view itself.
        const bool loaded = fixture.loadData("import QtQuick\nimport Corvana.UI\nItem {\n width: 640; height: 480\n"
                                             " property var model\n property var content\n property int finishes: 0\n" +
                                                 extra +
                                                 " CorvanaOnboardingView { objectName: \"view\"; model: parent.model; "
                                                 "content: parent.content; onFinish: parent.finishes += 1 }\n}\n",
                                             {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)},
                                              {QStringLiteral("content"), content.toVariantMap()}});
        if (loaded) {
            // Key clicks and active focus depend on the window being active, so it is activated
            // before a test sends anything.
            fixture.window()->requestActivate();
            fixture.settle(20);
        }
        return loaded;
    }
    // Gives the first visible item with the name, or null, so that absence can be tested too.
    // Visibility in Qt Quick includes that of the parents but not opacity: a page that is still
    // fading out counts as visible.
    static QQuickItem* visibleItem(orbly::test::QmlFixture& fixture, const QString& name) {
        for (QQuickItem* item : named(fixture.window(), name)) {
            if (item->isVisible()) {
                return item;
            }
        }
        return nullptr;
    }
    // Sends press and release through the window, then lets the result settle. Tests that look at
    // the very start of an animation call QTest::keyClick themselves, as the settling would let it
    // move on.
    static void key(orbly::test::QmlFixture& fixture, Qt::Key key) {
        QTest::keyClick(fixture.window(), key);
        fixture.settle(10);
    }

    // Declared before the store, which is constructed from it; members are built in this order and
    // destroyed in reverse.
    orbly::MemorySettingsStore settings;
    CorvanaThemeStore store{settings};
};

TEST_F(OnboardingViewTest, WelcomePageShowsTheIconTextsAndHighlights) {
    CorvanaOnboardingModel model(0, std::vector<CorvanaOnboardingPermission>{});
    orbly::test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, model, sampleContent())) << fixture.errors().toStdString();
    QQuickItem* icon = visibleItem(fixture, QStringLiteral("appIcon"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), QSizeF(96, 96));
    EXPECT_EQ(visibleItem(fixture, QStringLiteral("welcomeTitle"))->property("text"), QStringLiteral("Welcome to Orbly"));
    QQuickItem* tagline = visibleItem(fixture, QStringLiteral("tagline"));
    EXPECT_EQ(tagline->property("text"), QStringLiteral("<b>Hover</b> here."));
    // The text property holds the tags whether or not they are rendered, so it is the format that
    // shows they appear literally.
    EXPECT_EQ(tagline->property("textFormat").toInt(), Qt::PlainText);
    QStringList highlights;
    for (QQuickItem* text : named(fixture.window(), QStringLiteral("highlightText"))) {
        highlights << text->property("text").toString();
    }
    EXPECT_EQ(highlights, (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    // The first page has nothing to go back to.
    EXPECT_FALSE(visibleItem(fixture, QStringLiteral("backButton")));
    EXPECT_EQ(visibleItem(fixture, QStringLiteral("continueButton"))->property("text"), QStringLiteral("Continue"));
}

TEST_F(OnboardingViewTest, AnIllustrationReplacesTheAppIcon) {
    CorvanaOnboardingModel model(0, std::vector<CorvanaOnboardingPermission>{});
    orbly::test::QmlFixture fixture;
    // The component below is compiled on this engine before load() is reached, so the engine has
    // to be prepared here already. load() prepares the same engine a second time.
    prepareEngine(fixture.engine());
    QQmlComponent illustration(&fixture.engine());
    illustration.setData("import QtQuick\nRectangle { objectName: \"art\"; width: 50; height: 40 }", QUrl());
    CorvanaOnboardingContent content = sampleContent();
    // The content holds a bare pointer, so the component must stay alive as long as the view may
    // use it. It is declared after the fixture because it needs the fixture's engine.
    content.illustration = &illustration;
    ASSERT_TRUE(load(fixture, model, content)) << fixture.errors().toStdString();
    EXPECT_TRUE(visibleItem(fixture, QStringLiteral("art")));
    EXPECT_FALSE(visibleItem(fixture, QStringLiteral("appIcon")));
}

TEST_F(OnboardingViewTest, KeysStepThroughThePagesAndFinish) {
    CorvanaOnboardingModel model(0, std::vector<CorvanaOnboardingPermission>{});
    orbly::test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, model, sampleContent())) << fixture.errors().toStdString();
    QObject* root = fixture.root();

    // Going back from the first page stays at 0 instead of wrapping or turning negative.
    key(fixture, Qt::Key_Left);
    EXPECT_EQ(model.page(), 0);
    key(fixture, Qt::Key_Right);
    EXPECT_EQ(model.page(), 1);
    EXPECT_TRUE(visibleItem(fixture, QStringLiteral("permissionsPage")));
    EXPECT_TRUE(visibleItem(fixture, QStringLiteral("backButton")));
    // No button has been focused, so Return acts as the default and moves forward, from 1 to 2.
    key(fixture, Qt::Key_Return);
    EXPECT_EQ(model.page(), 2);
    EXPECT_TRUE(visibleItem(fixture, QStringLiteral("finalPage")));
    EXPECT_EQ(visibleItem(fixture, QStringLiteral("finalTitle"))->property("text"), QStringLiteral("Done"));
    EXPECT_EQ(visibleItem(fixture, QStringLiteral("finishButton"))->property("text"), QStringLiteral("Start Using Orbly"));
    // An arrow never ends the welcome: on the last page Right changes neither the page nor the
    // count of finishes. It takes Return to finish.
    key(fixture, Qt::Key_Right);
    EXPECT_EQ(model.page(), 2);
    EXPECT_EQ(root->property("finishes").toInt(), 0);
    key(fixture, Qt::Key_Return);
    EXPECT_EQ(root->property("finishes").toInt(), 1);
    // Finishing is only reported. The view does not move or reset the page, so closing is up to
    // whoever receives the signal.
    EXPECT_EQ(model.page(), 2);

    // Escape finishes on any page: the view gives the shell no dismiss.
    model.setPage(0);
    fixture.settle(10);
    // The count goes from 1 to 2 while the page stays at 0, so Escape neither passes through the
    // remaining pages nor goes back.
    key(fixture, Qt::Key_Escape);
    EXPECT_EQ(root->property("finishes").toInt(), 2);
    EXPECT_EQ(model.page(), 0);
}

TEST_F(OnboardingViewTest, TabReachesTheButtonsWithARingAndSpaceOrReturnPressesTheFocusedOne) {
    // Page 1 is the middle one, where the back and continue buttons are both visible.
    CorvanaOnboardingModel model(1, std::vector<CorvanaOnboardingPermission>{});
    orbly::test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, model, sampleContent())) << fixture.errors().toStdString();
    QQuickItem* back = visibleItem(fixture, QStringLiteral("backButton"));
    QQuickItem* next = visibleItem(fixture, QStringLiteral("continueButton"));
    ASSERT_TRUE(back && next);
    // Searches the button's QObject descendants. A button without a ring counts as not showing
    // one, so the lambda can be used on either button at any time.
    const auto ringShown = [](QQuickItem* button) {
        auto* ring = button->findChild<QQuickItem*>(QStringLiteral("focusRing"));
        return ring && ring->isVisible();
    };
    // Nothing is ringed until the keyboard moves the focus.
    EXPECT_FALSE(ringShown(back));
    key(fixture, Qt::Key_Tab);
    EXPECT_EQ(fixture.window()->activeFocusItem(), back);
    EXPECT_TRUE(ringShown(back));
    key(fixture, Qt::Key_Tab);
    EXPECT_EQ(fixture.window()->activeFocusItem(), next);
    EXPECT_TRUE(ringShown(next));
    // The ring moves with the focus; it must not stay behind on the button that was left.
    EXPECT_FALSE(ringShown(back));
    key(fixture, Qt::Key_Backtab);
    EXPECT_EQ(fixture.window()->activeFocusItem(), back);
    // Return presses the focused button (Back), not the window's default (forward).
    key(fixture, Qt::Key_Return);
    EXPECT_EQ(model.page(), 0);

    model.setPage(1);
    fixture.settle(10);
    // Looked up again because the page went from 1 to 0 and back since the first lookup.
    next = visibleItem(fixture, QStringLiteral("continueButton"));
    // Passes the reason that a real Tab press would give, so the button is focused as if by
    // keyboard.
    next->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(fixture.window(), Qt::Key_Space);
    fixture.settle(10);
    EXPECT_EQ(model.page(), 2);
    // The same button is now the finish button, still focused: Return finishes.
    EXPECT_EQ(fixture.window()->activeFocusItem(), visibleItem(fixture, QStringLiteral("finishButton")));
    key(fixture, Qt::Key_Return);
    EXPECT_EQ(fixture.root()->property("finishes").toInt(), 1);
}

TEST_F(OnboardingViewTest, TheEnteringPageSlidesInFromItsSideWhileTheLeavingOneFadesOut) {
    // Both passes check the same sequence of pages and fades; they differ in where the entering
    // slot starts. Model and fixture are made anew in each pass, so the second one starts on page
    // 0 again.
    for (const bool reduceMotion : {false, true}) {
        CorvanaOnboardingModel model(0, std::vector<CorvanaOnboardingPermission>{});
        orbly::test::QmlFixture fixture;
        ASSERT_TRUE(load(fixture, model, sampleContent(),
                         reduceMotion ? " Corvana.reduceMotion: true\n" : "")) << fixture.errors().toStdString();
        // The view has two slots that take turns: one holds the current page while the other is
        // empty, and both are filled only during a change. value(0) gives null for an empty list,
        // which the assertion below catches.
        QQuickItem* a = named(fixture.window(), QStringLiteral("pageSlotA")).value(0);
        QQuickItem* b = named(fixture.window(), QStringLiteral("pageSlotB")).value(0);
        ASSERT_TRUE(a && b);
        // The page a slot has loaded, or null when the slot is empty.
        const auto page = [](QQuickItem* slot) { return slot->property("item").value<QQuickItem*>(); };
        ASSERT_TRUE(page(a));
        EXPECT_FALSE(page(b));

        // Sent without settling, since the checks below need the slot near the start of its way.
        QTest::keyClick(fixture.window(), Qt::Key_Right);
        ASSERT_TRUE(page(b));
        EXPECT_EQ(page(b)->objectName(), QStringLiteral("permissionsPage"));
        // Forward: from the right; with reduce motion, no slide at all.
        if (reduceMotion) {
            // 40 is the resting position, which the entering slot reaches in both modes. With
            // reduced motion it is there from the start.
            EXPECT_EQ(b->x(), 40);
        } else {
            EXPECT_GT(b->x(), 40);
        }
        // The fade is kept with reduced motion; only the slide is dropped.
        EXPECT_LT(b->opacity(), 1);
        // The welcome page stays while it fades, then goes.
        EXPECT_TRUE(page(a));
        // Waiting for the slot to become empty marks the end of the change, so the test does not
        // depend on the length of the animation. 5000 ms is just the limit before it fails.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page(a); }, 5000)) << "!page(a)";
        EXPECT_EQ(b->x(), 40);
        EXPECT_EQ(b->opacity(), 1);

        // Backward: from the left.
        QTest::keyClick(fixture.window(), Qt::Key_Left);
        // Slot A was emptied by the first change and now takes the welcome page, with slot B as
        // the one that fades out.
        ASSERT_TRUE(page(a));
        EXPECT_EQ(page(a)->objectName(), QStringLiteral("welcomePage"));
        if (reduceMotion) {
            EXPECT_EQ(a->x(), 40);
        } else {
            EXPECT_LT(a->x(), 40);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page(b); }, 5000)) << "!page(b)";
    }
}

TEST_F(OnboardingViewTest, PermissionRowsShowStatusAndOnlyActionableButtons) {
    // Not granted, yet without an action: the row has to show its status and a reason but no
    // button.
    CorvanaOnboardingPermission noCamera = permission(QStringLiteral("camera"), State::notYet, false);
    noCamera.note = QStringLiteral("<i>No camera found.</i>");
    // The four rows cover the cases for a button: not granted with an action, not granted without
    // one, granted although an action is set, and asked on first use. Only the first may offer it.
    CorvanaOnboardingModel model(1, {permission(QStringLiteral("calendars"), State::notYet, true), noCamera,
                                     permission(QStringLiteral("reminders"), State::granted, true),
                                     permission(QStringLiteral("automation"), State::askedOnFirstUse, false)});
    orbly::test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, model, sampleContent())) << fixture.errors().toStdString();
    const QList<QQuickItem*> rows =
        named(fixture.window(), QStringLiteral("permissionRow"));
    ASSERT_EQ(rows.size(), 4);
    QStringList statuses;
    QList<bool> buttons;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // The list's size before appending equals the row number, so the nth text found is matched
        // with the nth row. Hidden buttons must be counted as well, or the entries of later rows
        // would shift; that is why this uses named() and not visibleItem().
        statuses << named(fixture.window(), QStringLiteral("permissionStatusText")).at(int(statuses.size()))->property("text").toString();
        buttons << named(fixture.window(), QStringLiteral("permissionAction")).at(int(buttons.size()))->isVisible();
    }
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Not yet"), QStringLiteral("Not yet"), QStringLiteral("Granted"),
                                     QStringLiteral("Asked on first use")}));
    EXPECT_EQ(buttons, (QList<bool>{true, false, false, false}));
    // A reason, where a row has one, under its detail as plain text.
    QList<bool> notes;
    for (QQuickItem* note : named(fixture.window(), QStringLiteral("permissionNote"))) {
        notes << note->isVisible();
    }
    // Rows without a reason still have the note item, hidden, so index 1 below is the camera row.
    EXPECT_EQ(notes, (QList<bool>{false, true, false, false}));
    QQuickItem* note = named(fixture.window(), QStringLiteral("permissionNote")).at(1);
    EXPECT_EQ(note->property("text").toString(), QStringLiteral("<i>No camera found.</i>"));
    EXPECT_EQ(note->property("textFormat").toInt(), Qt::PlainText);

    // One row can still be granted: its button is the primary one, Continue is not.
    QQuickItem* action = named(fixture.window(), QStringLiteral("permissionAction")).at(0);
    // At most one of the two kinds of button should draw the eye: while something can be granted
    // that is the row's button.
    EXPECT_TRUE(action->property("primary").toBool());
    EXPECT_FALSE(visibleItem(fixture, QStringLiteral("continueButton"))->property("primary").toBool());
    // Emits the button's signal by name, which needs no mouse position. The row's action gets the
    // model and raises its counter from 0 to 1.
    QMetaObject::invokeMethod(action, "clicked");
    EXPECT_EQ(model.property("ran").toInt(), 1);

    // Without a tip the page ends with the card.
    EXPECT_FALSE(visibleItem(fixture, QStringLiteral("tip")));
}

TEST_F(OnboardingViewTest, ContinueTurnsPrimaryOnceTheProbeReportsGranted) {
    // The probe below reads this variable by reference, so assigning to it later stands for the
    // user granting access in the system settings.
    State calendar = State::notYet;
    // This model is given a function instead of a fixed list, so it can ask for the rows again.
    // The function captures a local variable and must not be called after the test ends.
    CorvanaOnboardingModel model([&] {
        return std::vector{permission(QStringLiteral("calendars"), calendar, true)};
    });
    model.setPage(1);
    orbly::test::QmlFixture fixture;
    CorvanaOnboardingContent content = sampleContent();
    content.tip = QStringLiteral("A tip");
    ASSERT_TRUE(load(fixture, model, content)) << fixture.errors().toStdString();
    EXPECT_FALSE(visibleItem(fixture, QStringLiteral("continueButton"))->property("primary").toBool());
    EXPECT_TRUE(visibleItem(fixture, QStringLiteral("tip")));
    calendar = State::granted;
    // Raised by hand, because the test application never goes to the background and returns.
    // Changing the variable alone tells the model nothing; on this signal it reads the permissions
    // again.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    fixture.settle(10);
    EXPECT_TRUE(visibleItem(fixture, QStringLiteral("continueButton"))->property("primary").toBool());
    // The row still has its action, but once granted it shows no button.
    EXPECT_FALSE(visibleItem(fixture, QStringLiteral("permissionAction")));
}

TEST_F(OnboardingViewTest, AThemeStylerSeesWhichButtonsArePrimary) {
    CorvanaOnboardingModel model(1, {permission(QStringLiteral("calendars"), State::notYet, true)});
    orbly::test::QmlFixture fixture;
    // The styler's component records what the view hands it: the button it decorates and whether
    // that one is primary. Naming the made items lets the test find them in the window.
    ASSERT_TRUE(load(fixture, model, sampleContent(), R"(
 CorvanaOnboarding.theme: CorvanaOnboardingTheme {
     styleButton: Component { Item { objectName: "styled"; property Item button; property bool primary } }
 }
)")) << fixture.errors().toStdString();
    QMap<QString, bool> styled;
    for (QQuickItem* item : named(fixture.window(), QStringLiteral("styled"))) {
        auto* button = item->property("button").value<QQuickItem*>();
        // Stylers of hidden buttons are skipped, so the map holds just what is on screen, keyed by
        // the button's name.
        if (button && button->isVisible()) {
            styled.insert(button->objectName(), item->property("primary").toBool());
        }
    }
    // Each default is the opposite of the expected value, so a button that was never styled fails
    // the check instead of passing unnoticed.
    EXPECT_EQ(styled.value(QStringLiteral("continueButton"), true), false);
    EXPECT_EQ(styled.value(QStringLiteral("permissionAction"), false), true);
    EXPECT_EQ(styled.value(QStringLiteral("backButton"), true), false);
}

TEST_F(OnboardingViewTest, AnyOtherPageIndexShowsTheFinalPage) {
    CorvanaOnboardingModel model(0, std::vector<CorvanaOnboardingPermission>{});
    orbly::test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, model, sampleContent())) << fixture.errors().toStdString();
    // With three pages the valid indexes are 0 to 2. The model accepts 5, and the view has to cope
    // with it.
    model.setPage(5);
    fixture.settle(10);
    EXPECT_TRUE(visibleItem(fixture, QStringLiteral("finalPage")));
    EXPECT_TRUE(visibleItem(fixture, QStringLiteral("finishButton")));
    auto* shell = fixture.find(QStringLiteral("onboardingShell"));
    // The label follows the page that is shown and not the raw index, which would have read as
    // page 6.
    EXPECT_EQ(shell->property("decisions").value<QObject*>()->property("positionLabel"), QStringLiteral("Page 3 of 3"));
}

// The key monitor in a real window of its own, over a Qt Quick tree with a few controls.
class OnboardingKeyMonitorTest : public ::testing::Test {
protected:
    // The text field, the slider and the list use some keys themselves, while the button leaves
    // arrows alone; the tests move the focus among them. Performed actions are collected in an
    // array on the root. A failed assertion here makes GoogleTest skip the test body, so the tests
    // may use the monitor without checking it.
    void SetUp() override {
        prepareEngine(fixture.engine());
        ASSERT_TRUE(fixture.loadData(R"(
import QtQuick
import QtQuick.Controls
import Corvana.UI
Item {
    width: 300; height: 300
    property var actions: []
    CorvanaOnboardingKeyMonitor { objectName: "monitor"; pageCount: 3; onPerformed: (a) => actions.push(a) }
    Column {
        TextField { objectName: "field" }
        Slider { objectName: "slider" }
        ListView { objectName: "list"; width: 100; height: 40; model: 3; delegate: Text { text: index } }
        Button { objectName: "button"; text: "x" }
    }
    Popup { objectName: "popup"; width: 50; height: 50 }
}
)")) << fixture.errors().toStdString();
        monitor = qobject_cast<CorvanaOnboardingKeyMonitor*>(fixture.find(QStringLiteral("monitor")));
        ASSERT_TRUE(monitor);
        fixture.window()->show();
        fixture.window()->requestActivate();
        // The monitor ignores keys while another window is active, so the tests must not start
        // before this one is.
        ASSERT_TRUE(QTest::qWaitForWindowActive(fixture.window()));
    }

    // Whether the monitor consumed the key.
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return monitor->handle(fixture.window(), event);
    }
    // Everything performed since the test began, in order. It is not cleared between presses, so a
    // test's last check covers all of them.
    QStringList actions() const { return fixture.root()->property("actions").toStringList(); }
    // The name must be that of an item in the QML above, as the result is used unchecked.
    void focus(const char* name) {
        fixture.findItem(QString::fromLatin1(name))->forceActiveFocus();
    }

    orbly::test::QmlFixture fixture;
    CorvanaOnboardingKeyMonitor* monitor = nullptr;
};

TEST_F(OnboardingKeyMonitorTest, ArrowsAndEscapeOutsideControlsThatUseThem) {
    // A button has no use for the arrows, so here the monitor alone decides.
    focus("button");
    struct Case {
        int page;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool consumed;
    };
    // Arrows count only where there is a page to go to, which with three pages rules out Left on 0
    // and Right on 2. Control or Shift make it another shortcut, but the keypad flag must be
    // accepted because Qt sets it for ordinary arrow keys on macOS. Return and Space are left for
    // the buttons.
    const Case table[] = {
        {0, Qt::Key_Left, {}, false},
        {0, Qt::Key_Right, {}, true},
        {0, Qt::Key_Right, Qt::ControlModifier, false},
        {0, Qt::Key_Right, Qt::ShiftModifier, false},
        {0, Qt::Key_Right, Qt::KeypadModifier, true},
        {1, Qt::Key_Left, {}, true},
        {2, Qt::Key_Right, {}, false},
        {2, Qt::Key_Return, {}, false},
        {1, Qt::Key_Escape, {}, true},
        {1, Qt::Key_Space, {}, false},
    };
    for (const Case& c : table) {
        // Set for each row, so that no row depends on what an earlier one did.
        monitor->setPage(c.page);
        EXPECT_EQ(press(c.key, c.modifiers), c.consumed) << c.page << " key " << c.key;
    }
    // One entry for each consumed row, in table order; refused keys must leave no trace.
    EXPECT_EQ(actions(), (QStringList{QStringLiteral("next"), QStringLiteral("next"), QStringLiteral("back"),
                                      QStringLiteral("dismiss")}));
    monitor->setEscapeDismisses(false);
    EXPECT_FALSE(press(Qt::Key_Escape));
}

TEST_F(OnboardingKeyMonitorTest, FocusedTextFieldsListsAndSlidersKeepTheirKeys) {
    // The middle page has neighbours on both sides, so a refused arrow can only be due to the
    // focused control.
    monitor->setPage(1);
    focus("field");
    EXPECT_FALSE(press(Qt::Key_Left));
    EXPECT_FALSE(press(Qt::Key_Escape));
    focus("list");
    EXPECT_FALSE(press(Qt::Key_Right));
    focus("slider");
    EXPECT_FALSE(press(Qt::Key_Right));
    // A slider uses the arrows but not Escape, which therefore still dismisses. The text field
    // above keeps both.
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(actions(), QStringList{QStringLiteral("dismiss")});
}

TEST_F(OnboardingKeyMonitorTest, DisabledOtherWindowsAndPopupsConsumeNothing) {
    focus("button");
    monitor->setPage(1);
    monitor->setIsEnabled(false);
    EXPECT_FALSE(press(Qt::Key_Right));
    monitor->setIsEnabled(true);
    QQuickWindow other;
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Right, {});
    // The event is one the monitor would take on page 1; it is refused because it belongs to a
    // window other than the monitor's own.
    EXPECT_FALSE(monitor->handle(&other, event));

    QObject* popup = fixture.find(QStringLiteral("popup"));
    QMetaObject::invokeMethod(popup, "open");
    fixture.settle(10);
    // An open popup has the keys to itself even though the button below it was focused and the
    // window is still the same.
    EXPECT_FALSE(press(Qt::Key_Right));
    QMetaObject::invokeMethod(popup, "close");
    // Closing is given more time than opening, since the popup must be gone before the monitor
    // takes keys again.
    fixture.settle(300);
    EXPECT_TRUE(press(Qt::Key_Right));

    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // press() still names the monitor's own window. That is not enough: the window must be the
    // active one too.
    EXPECT_FALSE(press(Qt::Key_Right));
}

TEST_F(OnboardingKeyMonitorTest, ConsumedKeysNeverReachTheFocusedItem) {
    focus("button");
    monitor->setPage(0);
    // Goes through the window's normal delivery, unlike press(), so the monitor has to catch the
    // key on its own. A single entry shows that press and release together perform one action.
    QTest::keyClick(fixture.window(), Qt::Key_Right);
    EXPECT_EQ(actions(), QStringList{QStringLiteral("next")});
}

// The presenter with a scheduler the test runs by hand.
class OnboardingPresenterTest : public ::testing::Test {
protected:
    // Makes a presenter whose delayed tasks wait in the fixture until runPending(). Two presenters
    // made in one test share the settings, the task list and the counters.
    std::unique_ptr<CorvanaOnboardingPresenter> make() {
        CorvanaOnboardingPresenter::Options options;
        options.schedule = [this](double seconds, std::function<void()> task) {
            delays.push_back(seconds);
            pending.push_back(std::move(task));
        };
        return std::make_unique<CorvanaOnboardingPresenter>(
            settings, QStringLiteral("shown"), QStringLiteral("Welcome"), QSize(640, 480),
            [this](std::function<void()> close) {
                ++made;
                // Needs this-> because the parameter has the member's name. Each showing
                // overwrites the stored callback, so close() refers to the latest window made.
                this->close = std::move(close);
                // Handed over without a parent, so the receiver has to take care of it. The
                // fixture keeps just a guarded pointer, which turns null once the item is deleted.
                auto* item = new QQuickItem;
                item->setObjectName(QStringLiteral("content"));
                contents.append(item);
                return item;
            },
            std::move(options));
    }
    // Takes the list away before running it, so a task that schedules another one adds to a fresh
    // list instead of changing the one being walked. The clear is needed because a moved-from
    // vector has no guaranteed content.
    void runPending() {
        auto tasks = std::move(pending);
        pending.clear();
        for (auto& task : tasks) {
            task();
        }
    }

    orbly::MemorySettingsStore settings;
    std::vector<double> delays;
    std::vector<std::function<void()>> pending;
    int made = 0;
    std::function<void()> close;
    QList<QPointer<QQuickItem>> contents;
};

TEST_F(OnboardingPresenterTest, AStoredFlagMeansNothingEvenAfterTheDelay) {
    settings.setValue(QStringLiteral("shown"), true);
    auto presenter = make();
    EXPECT_TRUE(presenter->hasBeenShown());
    presenter->presentIfNeeded(0.6);
    // Runs whatever was scheduled, if anything, so the test holds whether the flag is checked at
    // the request or at the end of the delay.
    runPending();
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(presenter->window());
}

TEST_F(OnboardingPresenterTest, ShowsOnceAfterTheDelayUnlessShownMeanwhile) {
    auto presenter = make();
    EXPECT_FALSE(presenter->hasBeenShown());
    presenter->presentIfNeeded(0.6);
    // Seconds are passed on unchanged, and one request schedules one task.
    ASSERT_EQ(delays, std::vector<double>{0.6});
    EXPECT_FALSE(presenter->window());
    runPending();
    ASSERT_TRUE(presenter->window());
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(settings.boolValue(QStringLiteral("shown")));

    // Shown meanwhile: the late showing asks again and does nothing.
    auto second = make();
    // The first showing has set the flag. It is removed so that the second presenter sees a first
    // run, and set again before its task is due.
    settings.remove(QStringLiteral("shown"));
    second->presentIfNeeded(0.6);
    settings.setValue(QStringLiteral("shown"), true);
    runPending();
    EXPECT_FALSE(second->window());
}

TEST_F(OnboardingPresenterTest, PresentTwiceIsOneWindowFixedTitledAndCentred) {
    auto presenter = make();
    presenter->present();
    QQuickWindow* window = presenter->window();
    ASSERT_TRUE(window);
    presenter->present();
    EXPECT_EQ(presenter->window(), window);
    // The second call must not build content either, as that would leave an item without a window.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(window->title(), QStringLiteral("Welcome"));
    EXPECT_EQ(window->size(), QSize(640, 480));
    // Equal limits are what keeps the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(contents.at(0)->window(), window);
    EXPECT_EQ(contents.at(0)->size(), QSizeF(640, 480));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Half of 640 by 480 is added to get the window's middle. The exact match includes Qt's
    // rounding: an area from 0 to 799 has its centre at 399, which puts the left edge at 79.
    EXPECT_EQ(window->position() + QPoint(320, 240), area.center());
}

TEST_F(OnboardingPresenterTest, ClosingDropsWindowAndContentAndTheNextShowingBuildsAnew) {
    auto presenter = make();
    presenter->present();
    // A guarded pointer tells deletion apart from hiding: it turns null only when the window
    // object itself is gone.
    QPointer<QQuickWindow> first = presenter->window();
    close();
    // Events run before the checks, so the window need not be gone by the time the callback
    // returns, which matters when the callback is called from inside that window.
    QCoreApplication::processEvents();
    EXPECT_FALSE(presenter->window());
    EXPECT_FALSE(first);
    EXPECT_FALSE(contents.at(0));
    // The close callback of a gone window does nothing.
    close();

    presenter->present();
    ASSERT_TRUE(presenter->window());
    // The content is made anew and not kept from the first showing, so page and focus do not carry
    // over.
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(presenter->window()->isVisible());
    // A user's close through the window works the same way.
    presenter->window()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(presenter->window());
}

TEST_F(OnboardingPresenterTest, TheFlagIsSetBeforeAnythingShows) {
    bool flagWhenMade = false;
    // Has its own content function, which notes the flag at the moment it is called. present()
    // shows without a delay, so no scheduler is passed.
    auto presenter = std::make_unique<CorvanaOnboardingPresenter>(
        settings, QStringLiteral("shown"), QStringLiteral("Welcome"), QSize(640, 480), [&](std::function<void()>) {
            flagWhenMade = settings.boolValue(QStringLiteral("shown"));
            return new QQuickItem;
        });
    presenter->present();
    EXPECT_TRUE(flagWhenMade);
    // The presenter goes with its window open, as when the app quits before drawing.
    presenter.reset();
    // The close callback was never called, so the flag cannot depend on the window being closed
    // properly.
    EXPECT_TRUE(settings.boolValue(QStringLiteral("shown")));
}

}  // namespace
}  // namespace corvana
