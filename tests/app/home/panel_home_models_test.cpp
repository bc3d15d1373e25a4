/*
 * Exercises the models behind the notch panel as plain objects, with no window: a test sets values
 * on a model or publishes them through a fake feed, then reads back the properties. The layout,
 * battery and clock-string cases are tables passed to static functions, while the selection tests
 * join a view model, an actions object and a panel model in one fixture. Work that would wait for
 * a later turn is captured by injected schedulers, so a test can look at the state before and
 * after it runs. NotchLook and KeyEventRecorder are shared by the whole process, so what one test
 * leaves in them is still there for the next.
 */
#include "app/home/battery_view_model.h"
#include "app/home/clock_view_model.h"
#include "app/home/ear_peek_model.h"
#include "app/home/expanded_panel_model.h"
#include "app/home/key_event_recorder.h"
#include "app/home/now_playing_settings_model.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_host.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_overlay.h"
#include "app/shell/panel_keyboard.h"
#include "kit/foundation/settings_store.h"
#include "kit/foundation/uuid.h"
#include "kit/timers/countdown_timer.h"
#include "platform/observers/clock_changes.h"
#include "platform/observers/system_events.h"
#include "tests/app/home/panel_home_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace orbly {
namespace {

using namespace panelhome;
using Direction = ExpandedPanelModel::Direction;

// The order matters as much as the contents: tests take prefixes of it, expect Ctrl+N to follow
// the position, and wrap from timers at the end to home at the start.
const std::vector<NotchTab> fiveTabs{NotchTab::home, NotchTab::shelf, NotchTab::clipboard, NotchTab::calendar,
                                     NotchTab::timers};

// MARK: tab bar

TEST(ExpandedPanelLayout, TabGroupsAroundTheNotch) {
    // Takes a prefix of fiveTabs, so n must not exceed five; a larger count would run past the end
    // of the vector.
    const auto first = [](std::size_t n) { return std::vector<NotchTab>(fiveTabs.begin(), fiveTabs.begin() + n); };
    // Here `tabs` is the input count and `left` the expected number before the notch. The 140 and
    // 139 rows show that splitting and labels are separate decisions: 139 available gives
    // floor(143 / 30) = 4 slots, enough for all three tabs, yet three labels need 140, so the bar
    // drops to icons without moving a tab to the right.
    const struct {
        const char* name;
        bool pill;
        double leftSpace;
        std::size_t tabs;
        std::size_t left;
        bool iconOnly;
    } cases[] = {
        // 124 − 32 = 92 available, floor(96 / 30) = 3 slots: three before the notch.
        {"notch, five tabs, 124", false, 124, 5, 3, true},
        // However little room, one slot stays left of the notch.
        {"notch, 32", false, 32, 5, 1, true},
        {"notch, 0", false, 0, 3, 1, true},
        // Everything fits before the notch; labels decide icon-only.
        {"notch, two tabs, wide", false, 400, 2, 2, false},
        {"notch, three tabs, 140 fit", false, 140 + 32, 3, 3, false},
        {"notch, three tabs, 139 do not", false, 139 + 32, 3, 3, true},
        // The pill never splits; five or more make it icon-only.
        {"pill, five", true, 10, 5, 5, true},
        {"pill, four", true, 10, 4, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto groups = ExpandedPanelModel::tabGroups(first(c.tabs), c.pill, c.leftSpace);
        EXPECT_EQ(groups.left, first(c.left));
        // With the left group already matched as an exact prefix, the sum shows that the remaining
        // tabs went to the right group and that none was dropped.
        EXPECT_EQ(groups.left.size() + groups.right.size(), c.tabs);
        EXPECT_EQ(ExpandedPanelModel::iconOnly(groups, c.pill, c.leftSpace), c.iconOnly);
    }
    EXPECT_EQ(ExpandedPanelModel::available(124), 92);
    EXPECT_EQ(ExpandedPanelModel::slotCount(124), 3);
}

// The `+ 32` and `+ 28` put back what the notch and the pill deduct, so the first number in each
// sum is the width the labels really get. Pairs one point apart, such as 180 and 179 or 140 and
// 139, pin the limit as inclusive. One or two tabs are budgeted at full label width; from three
// on, one label of 80 sits beside icons of 30.
TEST(ExpandedPanelLayout, LabelsFitByCountAndStyle) {
    const struct {
        std::size_t count;
        bool pill;
        double leftSpace;
        bool fits;
    } cases[] = {
        {2, false, 180 + 32, true},   // 2 × 90
        {2, false, 179 + 32, false},
        {3, false, 140 + 32, true},   // (3 − 1) × 30 + 80
        {5, false, 200 + 32, true},   // 4 × 30 + 80
        {3, true, 140 + 28, true},    // the pill's padding is 18
        {3, true, 139 + 28, false},
        {1, false, -50, false},       // no room at all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandedPanelModel::labelsFit(c.count, c.pill, c.leftSpace), c.fits)
            << c.count << " " << c.pill << " " << c.leftSpace;
    }
}

TEST(ExpandedPanelLayout, TitlesPaddingAndHelp) {
    // icon-only bar, selected, visible count → title shown
    EXPECT_FALSE(ExpandedPanelModel::showsTitle(true, true, 2));
    // Up to two tabs can all carry titles, but with three only the selected one does. This is the
    // same rule that makes labelsFit charge 2 × 90 for two tabs and (n − 1) × 30 + 80 for more.
    EXPECT_TRUE(ExpandedPanelModel::showsTitle(false, false, 2));
    EXPECT_TRUE(ExpandedPanelModel::showsTitle(false, true, 3));
    EXPECT_FALSE(ExpandedPanelModel::showsTitle(false, false, 3));
    // 6 is the icon-only padding, and the same value reaches the tab entries, as
    // TabEntriesDescribeTheButtons checks.
    EXPECT_EQ(ExpandedPanelModel::labelPadding(true, false), 6);
    EXPECT_EQ(ExpandedPanelModel::labelPadding(false, false), 7);
    EXPECT_EQ(ExpandedPanelModel::labelPadding(false, true), 9);

    // The third visible tab has Ctrl+3, whichever tab it is; a tenth has none.
    const TabPreferences tabs = TabPreferences::ordered({NotchTab::timers, NotchTab::home, NotchTab::scratchpad},
                                                        NotchTab::home);
    EXPECT_EQ(ExpandedPanelModel::helpText(NotchTab::scratchpad, tabs), QStringLiteral("Notes (Ctrl+3)"));
    EXPECT_EQ(ExpandedPanelModel::helpText(NotchTab::timers, tabs), QStringLiteral("Timers (Ctrl+1)"));
    // Shelf is not among the three visible tabs, so it has no position to number and the help is
    // the bare title.
    EXPECT_EQ(ExpandedPanelModel::helpText(NotchTab::shelf, tabs), QStringLiteral("Shelf"));
}

TEST(ExpandedPanelLayout, HeaderButtonsAndContent) {
    using Content = ExpandedPanelModel::Content;
    // Replacing the state with a default JarState turns call notes off, and with them the
    // teleprompter button, whatever the standard layout says.
    JarLayout withoutNotes = JarLayout::standard();
    withoutNotes.states[Jar::callNotes] = JarState{};
    const auto ids = [](const std::vector<ExpandedPanelModel::HeaderButton>& buttons) {
        QStringList list;
        for (const auto& b : buttons) {
            list << b.id;
        }
        return list;
    };
    // The expected list is chosen from the standard layout's own setting, so the test holds
    // whether call notes are on or off by default.
    const bool notesOn = JarLayout::standard().isEnabled(Jar::callNotes);
    auto all = ExpandedPanelModel::headerButtons(JarLayout::standard(), true, false);
    EXPECT_EQ(ids(all), notesOn ? QStringList({"teleprompter", "mirror", "settings"}) : QStringList({"mirror", "settings"}));
    EXPECT_FALSE(ids(ExpandedPanelModel::headerButtons(withoutNotes, true, false)).contains("teleprompter"));
    EXPECT_EQ(ids(ExpandedPanelModel::headerButtons(withoutNotes, false, false)), QStringList({"settings"}));

    // front() is the mirror button only because withoutNotes removes the teleprompter that would
    // otherwise come first.
    const auto mirror = ExpandedPanelModel::headerButtons(withoutNotes, true, true).front();
    EXPECT_EQ(mirror.text, QStringLiteral("Hide Mirror"));
    EXPECT_EQ(mirror.symbol, QStringLiteral("web.camera.fill"));
    EXPECT_TRUE(mirror.highlighted);
    const auto off = ExpandedPanelModel::headerButtons(withoutNotes, true, false).front();
    EXPECT_EQ(off.text, QStringLiteral("Show Mirror"));
    EXPECT_FALSE(off.highlighted);

    // An alert outranks the mirror, and the mirror outranks the tab; with both flags set the alert
    // is what shows.
    EXPECT_EQ(ExpandedPanelModel::contentFor(true, true), Content::alert);
    EXPECT_EQ(ExpandedPanelModel::contentFor(false, true), Content::mirror);
    EXPECT_EQ(ExpandedPanelModel::contentFor(false, false), Content::tab);
}

// MARK: selection and focus

struct FakeMirror : MirrorService {
    // Calls are counted rather than kept as a flag, so a second start or stop for one toggle would
    // show up as 2.
    void start() override { ++starts; }
    void stop() override { ++stops; }
    int starts = 0;
    int stops = 0;
};

// Stands in for the host when no window exists: it reports itself open, has no panel to hand out
// and declines messages. The fixture passes this one object for both host arguments of
// NotchActions::attach.
struct FakeHost : QObject, NotchHost {
    bool isOpen() const override { return true; }
    NotchPanel* panel() const override { return nullptr; }
    void open(std::optional<NotchTab>, bool) override {}
    void dismiss() override {}
    bool showMessage(const NotchMessage&) override { return false; }
};

// Wires the panel to a real view model and a real actions object, so a selection made on the panel
// can be checked on the model and the fakes. Nothing deferred runs by itself: the panel's tasks
// wait in a queue for runTasks(), and the actions object's tasks are noted by their delay and
// dropped.
class PanelSelection : public ::testing::Test {
protected:
    void SetUp() override {
        model.setGeometry(geometry(NotchStyle::notch));
        model.setTabs(TabPreferences::ordered(fiveTabs, NotchTab::home));
        model.onDismissAlert = [this] { ++dismissals; };
        panel.setViewModelObject(&model);
        panel.setOverlayObject(&actions.overlay());
        panel.setActionsObject(&actions);
        // Holding the task instead of calling it lets a test see the state between a request and
        // the next turn, such as a tab bar that is not focused yet.
        panel.setScheduler([this](double seconds, std::function<void()> task) {
            delays.push_back(seconds);
            tasks.push_back(std::move(task));
        });
        // The task is deliberately not kept. The recorded delay is enough to show that keyboard
        // focus was asked for and how long it would wait.
        actions.setScheduler([this](double seconds, std::function<void()>) { keyboardDelays.push_back(seconds); });
        actions.attach(&model, &host, &host);
    }
    // Runs the queue until it is empty, ignoring the requested delays. A task that schedules
    // another extends the deque and that one runs in the same call, so a task that always
    // rescheduled itself would never let this return.
    void runTasks() {
        while (!tasks.empty()) {
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }

    // Members are destroyed in reverse order, so the mirror, declared before the model that was
    // given its address, outlives it. The panel likewise goes before the model and the actions it
    // points to. Keep that order when adding members.
    FakeMirror mirror;
    NotchViewModel model{NotchViewModel::Services{.mirror = &mirror}};
    int beeps = 0;
    NotchActions actions{[this] { ++beeps; }};
    FakeHost host;
    ExpandedPanelModel panel;
    int dismissals = 0;
    std::vector<double> delays;
    std::deque<std::function<void()>> tasks;
    std::vector<double> keyboardDelays;
};

TEST_F(PanelSelection, MirrorHidesTheSelectionAndTheCurrentTabTurnsItOff) {
    model.setTab(NotchTab::shelf);
    panel.toggleMirror();
    EXPECT_TRUE(model.mirrorOn());
    EXPECT_EQ(mirror.starts, 1);
    EXPECT_EQ(panel.content(), QStringLiteral("mirror"));
    // The shelf is still the model's tab at this point, but no entry may be marked selected while
    // the mirror covers the tab content.
    for (const auto& tab : panel.leftTabs()) {
        EXPECT_FALSE(tab.toMap().value("selected").toBool()) << tab.toMap().value("tab").toString().toStdString();
    }
    const auto buttons = panel.headerButtons();
    const auto mirrorButton = std::find_if(buttons.begin(), buttons.end(), [](const QVariant& b) {
        return b.toMap().value("id") == QStringLiteral("mirror");
    });
    // ASSERT rather than EXPECT, because the lines below dereference the iterator and must not run
    // on end().
    ASSERT_NE(mirrorButton, buttons.end());
    EXPECT_EQ(mirrorButton->toMap().value("text").toString(), QStringLiteral("Hide Mirror"));
    EXPECT_TRUE(mirrorButton->toMap().value("highlighted").toBool());

    // Choosing the tab that is already current is not a no-op: it has to switch the mirror off, or
    // there would be no way back to the shelf from its own button.
    panel.select(NotchTab::shelf);
    EXPECT_FALSE(model.mirrorOn());
    EXPECT_EQ(mirror.stops, 1);
    EXPECT_EQ(panel.content(), QStringLiteral("shelf"));
    EXPECT_TRUE(panel.isSelected(NotchTab::shelf));
}

TEST_F(PanelSelection, AnyTabDismissesATimerAlertOnce) {
    model.setTab(NotchTab::home);
    // The alert takes over the content without changing the model's tab, which is why home stops
    // counting as selected although it was set just above.
    model.setTimerAlert(std::make_shared<const CountdownTimer>(
        CountdownTimer::started(Uuid::random(), QStringLiteral("Tea"), 60, 0)));
    EXPECT_EQ(panel.content(), QStringLiteral("alert"));
    EXPECT_FALSE(panel.isSelected(NotchTab::home));
    // This goes through the string overload, while the second select below uses the enum. The
    // first finds an alert, reports the dismissal and clears it; the second finds none, so the
    // count stays at 1.
    panel.select(QStringLiteral("calendar"));
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(model.timerAlert(), nullptr);
    EXPECT_EQ(panel.content(), QStringLiteral("calendar"));
    panel.select(NotchTab::home);
    EXPECT_EQ(dismissals, 1);
}

// Starts at the last of the five tabs: right wraps to home, left wraps back to timers, and another
// left is an ordinary step to calendar. The arrow also marks the focus as coming from the
// keyboard.
TEST_F(PanelSelection, ArrowsWrapAroundTheVisibleTabs) {
    model.setTab(NotchTab::timers);
    EXPECT_TRUE(panel.moveSelection(Direction::right));
    EXPECT_EQ(model.tab(), NotchTab::home);
    EXPECT_TRUE(panel.focusFromKeyboard());
    EXPECT_TRUE(panel.moveSelection(Direction::left));
    EXPECT_EQ(model.tab(), NotchTab::timers);
    EXPECT_TRUE(panel.moveSelection(Direction::left));
    EXPECT_EQ(model.tab(), NotchTab::calendar);
}

TEST_F(PanelSelection, KeyboardOpeningFocusesPerTab) {
    // `keyboard` lists the delays expected from the actions object's scheduler, so an empty list
    // means that no request for the cursor was made.
    const struct {
        NotchTab tab;
        bool barFocused;
        std::vector<double> keyboard;
    } cases[] = {
        // The clipboard's search field takes the cursor 0.1 s later, not the bar.
        {NotchTab::clipboard, false, {0.1}},
        // Notes focus themselves.
        {NotchTab::scratchpad, false, {}},
        {NotchTab::home, true, {}},
    };
    // The fixture's five tabs do not include the scratchpad, so the list is replaced before the
    // rows select it.
    model.setTabs(TabPreferences::ordered({NotchTab::home, NotchTab::clipboard, NotchTab::scratchpad}, NotchTab::home));
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.tab).toStdString());
        // SetUp runs once for the whole test, not for each row, so focus and recorded delays from
        // the previous row have to be cleared here.
        panel.setTabsFocused(false);
        keyboardDelays.clear();
        model.setTab(c.tab);
        actions.overlay().requestFocus();
        // The request is consumed once.
        panel.consumeFocusRequest();
        runTasks();
        EXPECT_EQ(panel.tabsFocused(), c.barFocused);
        EXPECT_EQ(panel.focusFromKeyboard(), c.barFocused);
        // An exact match also proves the single consumption: had the clipboard's request been
        // handled twice, the list would hold 0.1 two times.
        EXPECT_EQ(keyboardDelays, c.keyboard);
        EXPECT_FALSE(actions.overlay().focusPending());
    }
    // The bar's focus comes on the next turn, not at once.
    panel.setTabsFocused(false);
    // The last row left home selected, so the bar is the one to take focus. No explicit consume
    // call is made here: the panel reacts to the request itself, marking the focus as
    // keyboard-driven at once and leaving the focus change in the queue.
    actions.overlay().requestFocus();
    EXPECT_FALSE(panel.tabsFocused());
    EXPECT_TRUE(panel.focusFromKeyboard());
    runTasks();
    EXPECT_TRUE(panel.tabsFocused());
}

TEST_F(PanelSelection, AClickFocusesWithoutTheRingAndAnArrowDrawsIt) {
    // The recorder is shared, so the test records its own click before focusing; otherwise an
    // event left by an earlier test would decide whether the ring is drawn.
    KeyEventRecorder::shared().record(QEvent::MouseButtonPress);
    panel.setTabsFocused(true);
    EXPECT_TRUE(panel.tabsFocused());
    EXPECT_FALSE(panel.focusFromKeyboard());
    panel.moveSelection(Direction::right);
    EXPECT_TRUE(panel.focusFromKeyboard());
    // Losing focus clears it; focus from a key press sets it.
    panel.setTabsFocused(false);
    EXPECT_FALSE(panel.focusFromKeyboard());
    KeyEventRecorder::shared().record(QEvent::KeyPress);
    // If this replaced the key press as the last input, the focus below would no longer count as
    // coming from the keyboard.
    KeyEventRecorder::shared().record(QEvent::FocusIn);  // not an input event
    panel.setTabsFocused(true);
    EXPECT_TRUE(panel.focusFromKeyboard());
}

TEST_F(PanelSelection, TeleprompterBeepsWithoutAFeatureAndSettingsOpen) {
    panel.pressHeaderButton(QStringLiteral("teleprompter"));
    EXPECT_EQ(beeps, 1);
    int settings = 0;
    // With this callback set, the settings button calls it directly. Clearing it further down
    // sends the same press through the actions object's collaborators instead.
    panel.showSettings = [&] { ++settings; };
    panel.pressHeaderButton(QStringLiteral("settings"));
    EXPECT_EQ(settings, 1);
    // Without a model and host attached, nothing happens.
    NotchActions detached{[this] { ++beeps; }};
    // The count staying at 1 shows that an actions object without a model and host does not even
    // beep.
    panel.setActionsObject(&detached);
    panel.pressHeaderButton(QStringLiteral("teleprompter"));
    EXPECT_EQ(beeps, 1);
    // Unset, the button opens the settings window the way every other road does, which
    // closes the panel first.
    panel.showSettings = nullptr;
    int closingOpens = 0;
    NotchActions::Collaborators collaborators;
    // The collaborator is reached although this actions object was never attached, so opening
    // settings does not depend on a model or host.
    collaborators.showSettings = [&] { ++closingOpens; };
    detached.setCollaborators(std::move(collaborators));
    panel.pressHeaderButton(QStringLiteral("settings"));
    EXPECT_EQ(closingOpens, 1);
}

TEST_F(PanelSelection, TabEntriesDescribeTheButtons) {
    model.setGeometry(geometry(NotchStyle::notch));
    // 124 gives three slots before the notch, so the five tabs split into three and two, and the
    // bar is too narrow for labels.
    panel.setLeftSpace(124);
    model.setTab(NotchTab::clipboard);
    const auto left = panel.leftTabs();
    const auto right = panel.rightTabs();
    // Both sizes are asserted because left[2] and right[1] are indexed below.
    ASSERT_EQ(left.size(), 3);
    ASSERT_EQ(right.size(), 2);
    EXPECT_TRUE(panel.iconOnly());
    const QVariantMap third = left[2].toMap();
    EXPECT_EQ(third.value("tab").toString(), QStringLiteral("clipboard"));
    EXPECT_EQ(third.value("symbol").toString(), QStringLiteral("list.clipboard.fill"));
    EXPECT_EQ(third.value("help").toString(), QStringLiteral("Clipboard (Ctrl+3)"));
    EXPECT_TRUE(third.value("selected").toBool());
    EXPECT_FALSE(third.value("showsTitle").toBool());
    EXPECT_EQ(third.value("padding").toDouble(), 6);
    // The shortcut number counts across the notch: the second tab on the right is the fifth
    // visible one, hence Ctrl+5.
    EXPECT_EQ(right[1].toMap().value("help").toString(), QStringLiteral("Timers (Ctrl+5)"));
}

// MARK: battery

TEST(BatteryPresentation, FillBoltAndStatus) {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    using Fill = BatteryPresentation::Fill;
    using Bolt = BatteryPresentation::Bolt;
    // The fill is the level's share of 20 points, so 21 % gives 4.2, but it never falls below 1,
    // as the 0 % row shows. Charging decides the colour first, so 15 % is accent while charging
    // and red when merely plugged in; otherwise 20 % is the last red level. The time to empty is
    // shown only off the adapter: 300 minutes reads "5h remaining" on battery and is ignored when
    // plugged in.
    const struct {
        const char* name;
        BatterySnapshot snapshot;
        double fillWidth;
        Fill fill;
        Bolt bolt;
        const char* status;
    } cases[] = {
        {"20 % on battery", battery(20, false, false), 4, Fill::red, Bolt::none, "On battery"},
        {"21 % on battery", battery(21, false, false), 4.2, Fill::white, Bolt::none, "On battery"},
        {"15 % charging", battery(15, true, true), 3, Fill::accent, Bolt::accent, "On power adapter"},
        {"15 % plugged in", battery(15, false, true), 3, Fill::red, Bolt::dimWhite, "On power adapter"},
        {"charging 90 min", battery(50, true, true, std::nullopt, 90), 10, Fill::accent, Bolt::accent,
         "1h 30m until full"},
        {"on battery 300 min", battery(80, false, false, 300), 16, Fill::white, Bolt::none, "5h remaining"},
        {"plugged in with an estimate", battery(80, false, true, 300), 16, Fill::white, Bolt::dimWhite,
         "On power adapter"},
        {"0 %", battery(0, false, false), 1, Fill::red, Bolt::none, "On battery"},
        {"100 %", battery(100, false, false), 20, Fill::white, Bolt::none, "On battery"},
        // A reading out of range is held to 0…100.
        {"150 %", battery(150, false, false), 20, Fill::white, Bolt::none, "On battery"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = BatteryPresentation::of(c.snapshot, en);
        // Compared with a tolerance of a few units in the last place, since a width such as 4.2
        // has no exact binary form.
        EXPECT_DOUBLE_EQ(p.fillWidth, c.fillWidth);
        EXPECT_EQ(p.fill, c.fill);
        EXPECT_EQ(p.bolt, c.bolt);
        EXPECT_EQ(p.status, QString::fromUtf8(c.status));
    }
    EXPECT_EQ(BatteryPresentation::color(Fill::red), QColor::fromRgbF(1.0f, 0.32f, 0.3f));
    // The level follows the locale's percent format.
    EXPECT_EQ(BatteryPresentation::of(battery(20, false, false), en).percentText, QStringLiteral("20%"));
    // German puts a no-break space before the sign and Turkish puts the sign first, so appending
    // "%" to the number would fail both of these.
    EXPECT_EQ(BatteryPresentation::of(battery(20, false, false), QLocale(QLocale::German, QLocale::Germany)).percentText,
              QString::fromUtf16(u"20\u00A0%"));
    EXPECT_EQ(BatteryPresentation::of(battery(20, false, false), QLocale(QLocale::Turkish, QLocale::Turkey)).percentText,
              QStringLiteral("%20"));
}

TEST(BatteryModel, FollowsTheMonitorAndShowsNothingWithoutASnapshot) {
    FakeBattery monitor;
    NotchViewModel model{NotchViewModel::Services{.battery = &monitor}};
    BatteryModel battery;
    battery.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    battery.setViewModelObject(&model);
    EXPECT_FALSE(battery.shown());
    // Created after the view model is attached, so signals from the attachment itself are not
    // counted and the snapshot below must account for exactly one.
    QSignalSpy spy(&battery, &BatteryModel::changed);
    // The qualifier is needed because the local variable `battery` hides the helper function of
    // the same name.
    monitor.setSnapshot(panelhome::battery(20, false, false));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(battery.shown());
    EXPECT_EQ(battery.percentText(), QStringLiteral("20%"));
    EXPECT_EQ(battery.fillColor(), QColor::fromRgbF(1.0f, 0.32f, 0.3f));
    EXPECT_FALSE(battery.showsBolt());
    monitor.setSnapshot(std::nullopt);
    EXPECT_FALSE(battery.shown());
}

// MARK: clock

TEST(ClockStrings, LocaleHourCyclesWithGoldenCodePoints) {
    // Tuesday 16 December 2025, 15:07 local time.
    const QDateTime moment(QDate(2025, 12, 16), QTime(15, 7, 42));
    // The strings are spelled as UTF-16 code points because U+202F looks like an ordinary space on
    // screen but does not compare equal to one. The moment's 42 seconds are cut off, not rounded
    // up to 15:08.
    const struct {
        QLocale locale;
        const char16_t* time;
        const char16_t* date;
    } cases[] = {
        // A 12-hour locale has the day-period marker after a narrow no-break space.
        {QLocale(QLocale::English, QLocale::UnitedStates), u"3:07\u202FPM", u"Tuesday, Dec 16"},
        // A 24-hour locale has none.
        {QLocale(QLocale::German, QLocale::Germany), u"15:07", u"Dienstag, 16. Dez."},
    };
    for (const auto& c : cases) {
        const auto strings = ClockStrings::of(moment, c.locale);
        EXPECT_EQ(strings.time, QString::fromUtf16(c.time)) << c.locale.name().toStdString();
        EXPECT_EQ(strings.date, QString::fromUtf16(c.date)) << c.locale.name().toStdString();
    }
}

// The wait is what remains of the current minute: 60000 − 42250 = 17750 ms at 42.250 s. On an
// exact minute it is the full 60000 rather than 0, because a zero interval would fire again
// straight away within the same minute.
TEST(ClockStrings, TheNextMinuteIsAlwaysAhead) {
    const QDate day(2025, 12, 16);
    EXPECT_EQ(ClockStrings::millisecondsToNextMinute(QDateTime(day, QTime(15, 7, 42, 250))), 17750);
    EXPECT_EQ(ClockStrings::millisecondsToNextMinute(QDateTime(day, QTime(15, 7, 0, 0))), 60000);
    EXPECT_EQ(ClockStrings::millisecondsToNextMinute(QDateTime(day, QTime(15, 7, 59, 999))), 1);
}

TEST(ClockModel, ArmsToTheNextMinuteReArmsOnShiftsAndDrawsASnapshotExactly) {
    QDateTime now(QDate(2025, 12, 16), QTime(15, 7, 42));
    ClockShifts shifts;
    ClockModel clock;
    clock.followShifts(&shifts);
    clock.setLocale(QLocale(QLocale::German, QLocale::Germany));
    // The lambda reads `now` by reference, so later assignments change what the clock will see,
    // but the shown time moves only when something makes it read again.
    clock.setNow([&] { return now; });
    EXPECT_EQ(clock.time(), QStringLiteral("15:07"));
    EXPECT_TRUE(clock.timer().isActive());
    // 60 − 42 seconds left in the minute.
    EXPECT_EQ(clock.timer().interval(), 18000);
    EXPECT_EQ(clock.timer().timerType(), Qt::PreciseTimer);

    // The clock was set back an hour: a shift re-reads and re-arms at once.
    now = QDateTime(QDate(2025, 12, 16), QTime(14, 0, 30));
    Q_EMIT shifts.shifted();
    EXPECT_EQ(clock.time(), QStringLiteral("14:00"));
    EXPECT_EQ(clock.timer().interval(), 30000);

    // A snapshot shows its moment and arms nothing.
    NotchLook::shared().setSnapshotDate(QDateTime(QDate(2025, 12, 16), QTime(9, 5)));
    EXPECT_EQ(clock.time(), QStringLiteral("09:05"));
    EXPECT_FALSE(clock.timer().isActive());
    // A shift must not restart the timer or bring back live time while a snapshot is set.
    Q_EMIT shifts.shifted();
    EXPECT_EQ(clock.time(), QStringLiteral("09:05"));
    EXPECT_FALSE(clock.timer().isActive());
    // An invalid date ends the snapshot. It also restores the shared look, which would otherwise
    // freeze the clock in later tests.
    NotchLook::shared().setSnapshotDate({});
    EXPECT_TRUE(clock.timer().isActive());
}

TEST(ClockShifts, WakeAndClockChangesBothShift) {
    platform::FakeSystemEvents events;
    platform::FakeClockChanges changes;
    changes.start();
    ClockShifts shifts;
    shifts.follow(&events, &changes);
    QSignalSpy spy(&shifts, &ClockShifts::shifted);
    Q_EMIT events.didWake();
    changes.change();
    EXPECT_EQ(spy.count(), 2);
    // Following null lets go of both earlier sources, so the change below adds nothing to the one
    // wake and one clock change already counted.
    shifts.follow(nullptr, nullptr);
    changes.change();
    EXPECT_EQ(spy.count(), 2);
}

// MARK: ear peek

TEST(EarPeek, PeekLine) {
    // The separator depends on the artist alone: without one the title stands bare, and without a
    // title the dash and its leading space remain.
    EXPECT_EQ(peekLine(track(QStringLiteral("Blå"), QString())), QStringLiteral("Blå"));
    EXPECT_EQ(peekLine(track(QString(), QStringLiteral("Artist"))), QString::fromUtf16(u" \u2014 Artist"));
    EXPECT_EQ(peekLine(track(QStringLiteral("Song"), QStringLiteral("Ørjan"))),
              QString::fromUtf16(u"Song \u2014 Ørjan"));
}

TEST(EarPeek, ControlsFollowTheServiceAndSendCommands) {
    FakePlayer player;
    NotchViewModel model{NotchViewModel::Services{.nowPlaying = &player}};
    EarPeekModel peek;
    int ticks = 0;
    // Counts haptic ticks; the three commands sent below must produce one each.
    peek.haptic = [&] { ++ticks; };
    peek.setViewModelObject(&model);

    // Nothing playing: no controls, bars at rest, the accent.
    EXPECT_FALSE(peek.hasInfo());
    EXPECT_EQ(peek.levels(), QVariantList({0.18, 0.18, 0.18, 0.18}));
    EXPECT_EQ(peek.barColor(), NotchLook::accent());
    EXPECT_FALSE(peek.hasArtwork());

    // Set before setInfo, so the colour is already in place when the new track is published.
    player.colour = RGBColor(1, 0, 0);
    player.setInfo(track(QStringLiteral("Song"), QStringLiteral("Band"), true));
    EXPECT_TRUE(peek.hasInfo());
    EXPECT_EQ(peek.playPauseText(), QStringLiteral("Pause"));
    EXPECT_EQ(peek.playPauseSymbol(), QStringLiteral("pause.fill"));
    EXPECT_EQ(peek.barColor(), QColor::fromRgbF(1, 0, 0, 1));
    const auto playing = peek.levels();
    ASSERT_EQ(playing.size(), 4);
    // The heights of the moving bars are not fixed here; the test asks only that they leave the
    // resting 0.18.
    EXPECT_NE(playing, QVariantList({0.18, 0.18, 0.18, 0.18}));

    peek.previousTrack();
    peek.togglePlayPause();
    peek.nextTrack();
    // Comparing the whole vector checks the order of the commands as well as their kinds, and that
    // no extra one was sent.
    EXPECT_EQ(player.commands, (std::vector<NowPlayingCommand>{NowPlayingCommand::previousTrack(),
                                                               NowPlayingCommand::togglePlayPause(),
                                                               NowPlayingCommand::nextTrack()}));
    EXPECT_EQ(ticks, 3);

    player.setInfo(track(QStringLiteral("Song"), QStringLiteral("Band"), false));
    EXPECT_EQ(peek.playPauseText(), QStringLiteral("Play"));
    EXPECT_EQ(peek.playPauseSymbol(), QStringLiteral("play.fill"));
    EXPECT_EQ(EarPeekModel::pressedOpacity(true), 0.8);
    EXPECT_EQ(EarPeekModel::pressedOpacity(false), 0.56);
}

TEST(Marquee, OverflowAndCycle) {
    const struct {
        double textWidth;
        double available;
        bool reduceMotion;
        bool scrolls;
    } cases[] = {
        {100.5, 100, false, false},  // within the half point
        {100.51, 100, false, true},
        {300, 100, true, false},     // Reduce Motion never moves
        {80, 100, false, false},
    };
    // Each row gets a fresh model, so no width or motion setting carries over. Text scrolls only
    // when it is more than half a point wider than its space: 100.5 in 100 stays still, 100.51
    // moves.
    for (const auto& c : cases) {
        MarqueeModel m;
        m.setTextWidth(c.textWidth);
        m.setAvailableWidth(c.available);
        m.setReduceMotion(c.reduceMotion);
        EXPECT_EQ(m.scrolls(), c.scrolls) << c.textWidth << " " << c.available << " " << c.reduceMotion;
    }
    // 200 pt + 28 gap at 28 pt/s.
    EXPECT_NEAR(MarqueeModel::cycleSeconds(200, 28, 28), 8.14, 0.01);
    // A speed of zero gives a zero cycle instead of a division by zero.
    EXPECT_EQ(MarqueeModel::cycleSeconds(200, 28, 0), 0);
    MarqueeModel m;
    // Only the text width is set, so the default gap and speed supply the rest: 200 + 28 = 228
    // points, and 228 / 28 = 8.1429 s, rounded to 8143 ms.
    m.setTextWidth(200);
    EXPECT_EQ(m.distance(), 228);
    EXPECT_EQ(m.cycleMilliseconds(), 8143);
    EXPECT_EQ(m.holdMilliseconds(), 1200);
}

TEST(Marquee, ANewTextRestartsTheCycleOnTheNextTurn) {
    MarqueeModel m;
    std::vector<std::function<void()>> turns;
    // Turns are kept instead of run, so the test can see the pause between a new text and the
    // restarted scroll. No widths are set in this test: scrolling() tells whether the cycle is
    // running, not whether the text overflows as scrolls() does.
    m.setScheduler([&](std::function<void()> task) { turns.push_back(std::move(task)); });
    m.setText(QStringLiteral("first"));
    m.setOnScreen(true);
    EXPECT_TRUE(m.scrolling());
    m.setText(QStringLiteral("second"));
    EXPECT_FALSE(m.scrolling());
    // One turn has been queued so far for both texts together; the assertion also guards the
    // front() call below.
    ASSERT_EQ(turns.size(), 1u);
    turns.front()();
    EXPECT_TRUE(m.scrolling());
    // Off screen before the turn: it stays still.
    m.setText(QStringLiteral("third"));
    m.setOnScreen(false);
    // The turn must look at the on-screen state when it runs, not when it was queued, or hidden
    // text would start moving.
    turns.back()();
    EXPECT_FALSE(m.scrolling());
}

// MARK: settings section

TEST(NowPlayingSettings, DefaultsMinimalModeAndWrites) {
    // An empty store makes the first checks a test of the defaults, which are all on.
    MemorySettingsStore store;
    NowPlayingSettingsModel section(store);
    EXPECT_TRUE(section.anyApp());
    EXPECT_TRUE(section.earPeek());
    EXPECT_TRUE(section.trackFlash());
    EXPECT_TRUE(section.artworkTint());
    EXPECT_TRUE(section.trackFlashEnabled());

    QSignalSpy spy(&section, &NowPlayingSettingsModel::settingsChanged);
    // Written to the store directly, not through the section, to show that the model follows
    // outside changes and signals once for each.
    store.setValue(QStringLiteral("minimalMode"), true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(section.trackFlashEnabled());
    // Minimal mode disables the flash without touching the user's choice: the preference still
    // reads true and nothing is written under its key, so leaving the mode brings it back.
    EXPECT_TRUE(section.trackFlash());
    EXPECT_FALSE(store.hasStoredValue(QStringLiteral("trackChangeFlash")));
    store.setValue(QStringLiteral("minimalMode"), false);
    EXPECT_TRUE(section.trackFlashEnabled());

    section.setAnyApp(false);
    // The setter writes through to the store, and an explicit false is kept there rather than the
    // key being left absent, which would read as the default true.
    EXPECT_EQ(store.storedValue(QStringLiteral("nowPlayingAnyApp")), QVariant(false));
    EXPECT_FALSE(section.anyApp());
    EXPECT_TRUE(section.anyAppHelp().startsWith(QStringLiteral("Any-app media uses a helper")));
}

}  // namespace
}  // namespace orbly
