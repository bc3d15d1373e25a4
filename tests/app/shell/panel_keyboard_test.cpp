#include "tests/app/shell/shell_fixture.h"

#include "app/shell/notch_panel.h"
#include "app/shell/panel_keyboard.h"
#include "kit/notch/orbly_defaults.h"
#include "kit/timers/countdown_timer.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orbly::test {
namespace {

struct CountedNotes : ScratchpadStore {
    void flush() override {}
    bool addNote(const std::optional<QString>&) override { return count < 10 && ++count; }
    int count = 0;
};

// The panel open, expanded and key, on four tabs: home, clipboard, timers, notes.
class PanelKeys : public ::testing::Test {
protected:
    void SetUp() override {
        JarLayout jars = JarLayout::standard();
        jars.setInPanel(false, Jar::shelf);
        jars.setInPanel(false, Jar::calendar);
        f.settings.setValue(QString(OrblyDefaults::jarLayout), jars.storageString());
        NotchServices services;
        services.scratchpad = std::make_unique<CountedNotes>();
        notes = static_cast<CountedNotes*>(services.scratchpad.get());
        f.start(std::move(services));
        c().open(std::nullopt, true);
        panel()->requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([this] { return panel()->isActive(); }, 5000));
        ASSERT_EQ(c().model().tabs().visible.size(), 4u);
    }

    NotchController& c() { return *f.controller; }
    NotchPanel* panel() { return c().panel(); }
    bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QObject* target = nullptr) {
        const QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return f.actions.keyboard()->handleKeyPress(target ? target : panel(), event);
    }
    QQuickItem* textInput(const QByteArray& properties = {}) {
        auto* component = new QQmlComponent(&engine, &engine);
        component->setData("import QtQuick\nTextInput { width: 100; height: 20; " + properties + " }", QUrl());
        auto* item = qobject_cast<QQuickItem*>(component->create());
        EXPECT_NE(item, nullptr) << component->errorString().toStdString();
        item->setParentItem(panel()->contentItem());
        fields.emplace_back(item);
        return item;
    }

    ShellFixture f;
    CountedNotes* notes = nullptr;
    QQmlEngine engine;
    // A visual parent does not own an item: the fields go before their engine.
    std::vector<std::unique_ptr<QQuickItem>> fields;
};

TEST_F(PanelKeys, EscapeClosesUnlessAnInputMethodComposes) {
    QQuickItem* field = textInput();
    field->forceActiveFocus();
    QInputMethodEvent composing(QStringLiteral("か"), {});
    QCoreApplication::sendEvent(field, &composing);
    ASSERT_FALSE(field->property("preeditText").toString().isEmpty());
    EXPECT_FALSE(key(Qt::Key_Escape));
    EXPECT_TRUE(c().isOpen());

    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("か"));
    QCoreApplication::sendEvent(field, &committed);
    // Through the window, as the desktop delivers it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(panel(), &escape);
    EXPECT_FALSE(c().isOpen());
}

TEST_F(PanelKeys, ControlTabStepsThroughTheTabsAndWraps) {
    EXPECT_EQ(c().model().tab(), NotchTab::home);
    EXPECT_TRUE(key(Qt::Key_Tab, Qt::ControlModifier));
    EXPECT_EQ(c().model().tab(), NotchTab::clipboard);
    EXPECT_TRUE(key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(c().model().tab(), NotchTab::scratchpad);
    EXPECT_TRUE(key(Qt::Key_Tab, Qt::ControlModifier));
    EXPECT_EQ(c().model().tab(), NotchTab::home);
    EXPECT_TRUE(key(Qt::Key_BraceRight, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(c().model().tab(), NotchTab::clipboard);
    EXPECT_TRUE(key(Qt::Key_BracketLeft, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(c().model().tab(), NotchTab::home);
    // Other keys with Control-Shift, Alt-Tab and plain Tab go on.
    EXPECT_FALSE(key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(key(Qt::Key_Tab, Qt::AltModifier));
    EXPECT_FALSE(key(Qt::Key_Tab));
    EXPECT_EQ(f.beeps, 0);
}

TEST_F(PanelKeys, ANotVisibleTabStepsToTheDefault) {
    c().model().setTab(NotchTab::calendar);
    EXPECT_TRUE(key(Qt::Key_Tab, Qt::ControlModifier));
    EXPECT_EQ(c().model().tab(), NotchTab::home);
}

TEST_F(PanelKeys, ControlWithANumberJumpsOrBeeps) {
    EXPECT_TRUE(key(Qt::Key_3, Qt::ControlModifier));
    EXPECT_EQ(c().model().tab(), NotchTab::timers);
    EXPECT_TRUE(key(Qt::Key_5, Qt::ControlModifier));
    EXPECT_EQ(f.beeps, 1);
    EXPECT_EQ(c().model().tab(), NotchTab::timers);
    EXPECT_FALSE(key(Qt::Key_0, Qt::ControlModifier));
    EXPECT_FALSE(key(Qt::Key_Q, Qt::ControlModifier));
}

TEST_F(PanelKeys, ControlFFocusesTheClipboardSearch) {
    QQuickItem* hidden = textInput("visible: false");
    QQuickItem* readOnly = textInput("readOnly: true");
    QQuickItem* search = textInput();
    int dismissed = 0;
    c().model().onDismissAlert = [&] { ++dismissed; };
    c().model().setTimerAlert(std::make_shared<CountdownTimer>(CountdownTimer::started(Uuid::random(), std::nullopt, 60, 0)));
    EXPECT_TRUE(key(Qt::Key_F, Qt::ControlModifier));
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(c().model().tab(), NotchTab::clipboard);
    EXPECT_FALSE(search->hasActiveFocus());
    EXPECT_EQ(f.runScheduled(), (std::vector<double>{0.05}));
    EXPECT_TRUE(search->hasActiveFocus());
    EXPECT_FALSE(hidden->hasActiveFocus() || readOnly->hasActiveFocus());
    EXPECT_EQ(PanelKeyboard::firstTextField(panel()->contentItem()), search);

    JarLayout jars = JarLayout::standard();
    jars.setInPanel(false, Jar::clipboard);
    f.settings.setValue(QString(OrblyDefaults::jarLayout), jars.storageString());
    EXPECT_TRUE(key(Qt::Key_F, Qt::ControlModifier));
    EXPECT_EQ(f.beeps, 1);
}

TEST_F(PanelKeys, ControlNAddsANoteOnlyOnThePlainNotesTab) {
    EXPECT_FALSE(key(Qt::Key_N, Qt::ControlModifier));
    c().model().setTab(NotchTab::scratchpad);
    EXPECT_TRUE(key(Qt::Key_N, Qt::ControlModifier));
    EXPECT_EQ(notes->count, 1);
    c().model().setTimerAlert(std::make_shared<CountdownTimer>(CountdownTimer::started(Uuid::random(), std::nullopt, 60, 0)));
    EXPECT_FALSE(key(Qt::Key_N, Qt::ControlModifier));
    c().model().setTimerAlert(nullptr);
    notes->count = 10;
    EXPECT_TRUE(key(Qt::Key_N, Qt::ControlModifier));
    EXPECT_EQ(f.beeps, 1);
    // The settings window does not exist yet: a beep, and the key goes no further.
    EXPECT_TRUE(key(Qt::Key_Comma, Qt::ControlModifier));
    EXPECT_EQ(f.beeps, 2);
    int shown = 0;
    f.actions.setCollaborators({nullptr, nullptr, nullptr, [&] { ++shown; }, {}, {}, {}});
    EXPECT_TRUE(key(Qt::Key_Comma, Qt::ControlModifier));
    EXPECT_EQ(shown, 1);
}

TEST_F(PanelKeys, KeysPassWhenThePanelIsNotOpenExpandedAndKey) {
    QObject elsewhere;
    EXPECT_FALSE(key(Qt::Key_Escape, Qt::NoModifier, &elsewhere));
    c().dismiss();
    EXPECT_FALSE(key(Qt::Key_Tab, Qt::ControlModifier));
    c().showMessage(*NotchMessage::make(u"Hi"));
    EXPECT_FALSE(key(Qt::Key_Escape));
    EXPECT_EQ(f.beeps, 0);
}

// The key panel loses the keyboard: to another window it closes as on Escape; while it
// is not open, on a focus-out that leaves it the focus window, or on a loss the display
// server no longer shows (the panel has the keyboard again), nothing changes.
TEST_F(PanelKeys, LosingTheKeyboardToAnotherWindowCloses) {
    struct Case {
        const char* name;
        bool openFirst;
        bool toAnotherWindow;
        // The display server says the panel has the keyboard (again): the loss is stale.
        bool serverSaysPanel;
        bool closes;
    };
    for (const Case& k : {Case{"to another window", true, true, false, true},
                          Case{"the panel stays the focus window", true, false, false, false},
                          Case{"not open", false, true, false, false},
                          Case{"a late loss after the panel took the keyboard again", true, true, true, false}}) {
        SCOPED_TRACE(k.name);
        if (!k.openFirst) {
            c().dismiss();
        }
        f.panels.keyboardHolder = k.serverSaysPanel ? panel() : nullptr;
        QWindow other;
        other.setGeometry(0, 300, 100, 100);
        if (k.toAnotherWindow) {
            other.show();
            other.requestActivate();
            ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActive(); }, 5000));
        } else {
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(panel(), &out);
        }
        EXPECT_EQ(c().isOpen(), k.openFirst && !k.closes);
        // Open and key again for the next case.
        f.panels.keyboardHolder = nullptr;
        other.hide();
        c().open(std::nullopt, true);
        panel()->requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([this] { return panel()->isActive(); }, 5000));
    }
}

// An area's key view sees each press of the key panel first, as the desktop delivers it
// to the window: what it takes goes no further, what it declines the panel's keys handle.
TEST_F(PanelKeys, TheFocusedKeyViewIsOfferedEachPressFirst) {
    std::vector<int> offered;
    bool takes = true;
    NotchActions::Collaborators collaborators = f.actions.collaborators();
    collaborators.offerKeyPress = [&](QQuickWindow& window, const QKeyEvent& event) {
        EXPECT_EQ(&window, panel());
        offered.push_back(event.key());
        return takes;
    };
    f.actions.setCollaborators(collaborators);

    QTest::keyClick(panel(), Qt::Key_Escape);
    EXPECT_TRUE(c().isOpen());
    QTest::keyClick(panel(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(c().model().tab(), NotchTab::home);

    takes = false;
    QTest::keyClick(panel(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(c().model().tab(), NotchTab::clipboard);
    QTest::keyClick(panel(), Qt::Key_Escape);
    EXPECT_FALSE(c().isOpen());
    // The typed Control key is a press of its own.
    EXPECT_EQ(offered, (std::vector<int>{Qt::Key_Escape, Qt::Key_Control, Qt::Key_Tab, Qt::Key_Control, Qt::Key_Tab,
                                         Qt::Key_Escape}));

    // A closed panel's keys are not the view's.
    QTest::keyClick(panel(), Qt::Key_Escape);
    EXPECT_EQ(offered.size(), 6u);
}

// The keyboard goes to another window of the app: the panel stays open only while that
// window says it holds the panel open.
TEST_F(PanelKeys, AWindowThatHoldsThePanelOpenMayTakeTheKeyboard) {
    QWindow keeper;
    keeper.setGeometry(0, 300, 100, 100);
    QWindow other;
    other.setGeometry(200, 300, 100, 100);
    bool holds = true;
    NotchActions::Collaborators collaborators = f.actions.collaborators();
    collaborators.keepsPanelOpen = [&](QWindow& window) { return holds && &window == &keeper; };
    f.actions.setCollaborators(collaborators);
    struct Case {
        const char* name;
        QWindow* taker;
        bool holds;
        bool closes;
    };
    for (const Case& k : {Case{"the window holding it open", &keeper, true, false},
                          Case{"that window no longer holding it", &keeper, false, true},
                          Case{"another window", &other, true, true}}) {
        SCOPED_TRACE(k.name);
        holds = k.holds;
        k.taker->show();
        k.taker->requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return k.taker->isActive(); }, 5000));
        EXPECT_EQ(c().isOpen(), !k.closes);
        k.taker->hide();
        c().open(std::nullopt, true);
        panel()->requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([this] { return panel()->isActive(); }, 5000));
    }
}

TEST_F(PanelKeys, ClosingForAnotherWindowClosesOnlyAnOpenPanel) {
    EXPECT_TRUE(f.actions.keyboard()->closePanel());
    EXPECT_FALSE(c().isOpen());
    EXPECT_FALSE(f.actions.keyboard()->closePanel());
}


// A left press seen by the pointer monitor while the panel is open. Model points: the
// panel's surface around the top centre of the 1920 × 1080 display; (100, 100) is far
// off it, at (100, 980) on the desktop.
constexpr Point onPanel{960, 1060};
constexpr Point offPanel{100, 100};
const QRect aroundOffPanel{50, 930, 100, 100};

class PanelPresses : public PanelKeys {
protected:
    void press(Point p) {
        f.pointer.sendPointerEvent(platform::PointerEventType::leftMouseDown, p);
        f.pointer.sendPointerEvent(platform::PointerEventType::leftMouseUp, p);
    }
    // Opens the panel with the keyboard again: the test platform gives the keyboard to
    // every window it shows, which closes the panel.
    void reopen() {
        c().open(std::nullopt, true);
        panel()->requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([this] { return panel()->isActive(); }, 5000));
        ASSERT_EQ(c().model().presentation(), NotchPresentation::expanded);
    }
};

// Some window managers leave the keyboard with the panel when a click goes back into the
// window it came from: the press itself closes a panel that has the keyboard.
TEST_F(PanelPresses, APressOffThePanelClosesOnlyAPanelThatHasTheKeyboard) {
    press(onPanel);
    EXPECT_TRUE(c().isOpen());
    press(offPanel);
    EXPECT_FALSE(c().isOpen());
    // The window manager moves the keyboard to what was clicked: the platform must not
    // ask it for the window the panel came from.
    EXPECT_EQ(f.panels.lastRelease, platform::KeyRelease::pressElsewhere);
    reopen();
    EXPECT_TRUE(f.actions.keyboard()->closePanel());
    EXPECT_EQ(f.panels.lastRelease, platform::KeyRelease::closed);

    // Opened without the keyboard (as hovering opens it): the pointer's moves decide.
    QWindow other;
    other.setGeometry(1500, 500, 100, 100);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActive(); }, 5000));
    c().open(std::nullopt, false);
    ASSERT_EQ(c().model().presentation(), NotchPresentation::expanded);
    ASSERT_FALSE(panel()->isKey());
    press(offPanel);
    EXPECT_TRUE(c().isOpen());
}

// Another window of the app at the press, or open anywhere for a popup: only the
// window manager's own windows (the settings window) let the press close the panel.
TEST_F(PanelPresses, APressOnTheAppsOwnWindowsKeepsThePanel) {
    struct Case {
        const char* name;
        Qt::WindowFlags flags;
        QRect geometry;
        bool closes;
    };
    const QRect elsewhere{1500, 500, 100, 100};
    for (const Case& k : {Case{"a popup elsewhere", Qt::Popup, elsewhere, false},
                          Case{"a tooltip at the press", Qt::ToolTip, aroundOffPanel, false},
                          Case{"a tooltip elsewhere", Qt::ToolTip, elsewhere, true},
                          Case{"an overlay at the press", Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint,
                               aroundOffPanel, false},
                          Case{"a click-through overlay at the press",
                               Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                                   Qt::WindowTransparentForInput,
                               aroundOffPanel, true},
                          Case{"a managed window at the press", Qt::Window, aroundOffPanel, true}}) {
        SCOPED_TRACE(k.name);
        QWindow other;
        other.setFlags(k.flags);
        other.setGeometry(k.geometry);
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        reopen();
        press(offPanel);
        EXPECT_EQ(c().isOpen(), !k.closes);
        other.hide();
    }
}

// Qt closes a popup on a press outside it, and the monitor can report that press after
// the popup is gone: the press is still the popup's, the next one the panel's.
TEST_F(PanelPresses, APressThatClosedAPopupKeepsThePanel) {
    QWindow popup;
    popup.setFlags(Qt::Popup);
    popup.setGeometry(1500, 500, 100, 100);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    const QPointF at(100, 980);
    QMouseEvent pressed(QEvent::MouseButtonPress, popup.mapFromGlobal(at), at, Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&popup, &pressed);
    popup.hide();
    reopen();
    press(offPanel);
    EXPECT_TRUE(c().isOpen());
    press(offPanel);
    EXPECT_FALSE(c().isOpen());
}

// Keys typed while no item of the open panel takes them (the view that will, a long note,
// is still being made) reach the first item that takes the focus, in order; keys that
// waited too long, and chords, do not.
TEST_F(PanelKeys, KeysTypedBeforeAnItemTakesThemReachTheFirstThatDoes) {
    struct Case {
        const char* name;
        double waited;
        QString expected;
    };
    const Case cases[] = {
        {"at once", 0.2, QStringLiteral("Ré 👍x")},
        {"after too long", EarlyKeyHold::limit + 1, QStringLiteral("x")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        if (QQuickItem* focus = panel()->activeFocusItem(); focus && focus != panel()->contentItem()) {
            focus->setFocus(false);
        }
        ASSERT_TRUE(!panel()->activeFocusItem() || panel()->activeFocusItem() == panel()->contentItem());
        for (const QString& text : {QStringLiteral("R"), QStringLiteral("é"), QStringLiteral(" "), QStringLiteral("👍")}) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, text == QStringLiteral("R") ? Qt::ShiftModifier : Qt::NoModifier, text);
            QCoreApplication::sendEvent(panel(), &press);
        }
        // A chord is the panel's or nobody's: it does not wait.
        QKeyEvent chord(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"));
        QCoreApplication::sendEvent(panel(), &chord);
        f.clock.advance(test.waited);
        QQuickItem* field = textInput();
        field->forceActiveFocus();
        // Keys typed once it has the focus go to it, after the ones that waited.
        QKeyEvent later(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(panel(), &later);
        EXPECT_EQ(field->property("text").toString(), test.expected);
        field->setFocus(false);
        fields.clear();
    }
}

}  // namespace
}  // namespace orbly::test
