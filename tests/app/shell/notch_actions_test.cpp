/*
 * Checks what commands, URLs, hot keys and messages do to the notch panel, using fakes for the
 * services, the clock and the key tap. A command goes through NotchActions to the controller or to
 * a service, and the services write their calls into one shared log that the tests compare as
 * text. Beeps are counted apart from results, because a command can fail with or without one.
 * Settings written during a test take effect at once. Deadlines move when a test advances the
 * clock, and delayed work runs when the test asks for it.
 */
#include "tests/app/shell/shell_fixture.h"

#include "app/shell/notch_panel.h"
#include "app/shell/panel_keyboard.h"
#include "kit/notch/orbly_defaults.h"
#include "kit/timers/countdown_timer.h"
#include "tests/support/qml_test_helper.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

namespace orbly::test {
namespace {

using D = NotchPresentation;

// Services behind the panel's tabs that do what the commands ask and write it down.
struct TestTimers : TimerService {
    explicit TestTimers(CallLog& log) : log(log) {}
    void checkDue() override {}
    std::vector<QUuid> timerIDs() const override { return ids; }
    // Returns nothing, so a refusal shows only in timerIDs not growing. The call is logged either
    // way, with "-" for a missing label: 30 seconds for Tea gives "timers.start Tea 30".
    void start(const std::optional<QString>& label, double seconds) override {
        log.add(QStringLiteral("timers.start %1 %2").arg(label.value_or(QStringLiteral("-"))).arg(seconds));
        if (accepts) {
            ids.push_back(QUuid::createUuid());
        }
    }
    void flush() override { log.add(QStringLiteral("timers.flush")); }
    CallLog& log;
    // One timer exists from the start, so a caller that merely looked for a non-empty list would
    // take a refused start for a success.
    std::vector<QUuid> ids{QUuid::createUuid()};
    bool accepts = true;
};

struct TestShelf : ShelfStore {
    explicit TestShelf(CallLog& log) : log(log) {}
    // The same paths as a set: sorted and without duplicates, while orderedItemPaths keeps the
    // order of adding and any repeats.
    std::set<QString> itemPaths() const override { return {paths.begin(), paths.end()}; }
    std::vector<QString> orderedItemPaths() const override { return paths; }
    void add(const std::vector<QString>& added) override {
        paths.insert(paths.end(), added.begin(), added.end());
        log.add(QStringLiteral("shelf.add %1").arg(added.size()));
    }
    void removeAllItems() override {
        paths.clear();
        log.add("shelf.removeAll");
    }
    void save() override { log.add("shelf.save"); }
    CallLog& log;
    std::vector<QString> paths;
};

struct TestNotes : ScratchpadStore {
    explicit TestNotes(CallLog& log) : log(log) {}
    void flush() override {}
    bool addNote(const std::optional<QString>& text) override {
        log.add(QStringLiteral("notes.add %1").arg(text.value_or(QStringLiteral("-"))));
        // Counts up to ten and then refuses. At 9 the count becomes 10 and the result is true; at
        // 10 the comparison fails first, so the count stays and the result is false.
        return count < 10 && ++count;
    }
    void refuseNewNote(const std::optional<QString>& text) override {
        log.add(QStringLiteral("notes.refuse %1").arg(text.value_or(QStringLiteral("-"))));
    }
    CallLog& log;
    int count = 0;
};

struct TestClipboard : ClipboardService {
    explicit TestClipboard(CallLog& log) : log(log) {}
    void applyPreferences(bool, bool, ClipboardRetention, bool) override {}
    void shutdown() override {}
    void resetFilter() override { log.add("clipboard.reset"); }
    // Logs the query alone; other parts of the filter leave no trace here.
    void setFilter(const ClipboardFilter& filter) override { log.add("clipboard.filter " + filter.query); }
    CallLog& log;
};

struct TestPalette : PaletteController {
    bool isVisible() const override { return visible; }
    void hide() override { visible = false; }
    void show() override { visible = true; }
    bool visible = false;
};

struct TestExtensions : PaletteExtensions {
    // Accepts ids that begin with "dictation." and refuses the rest, so one fake covers both
    // outcomes. The run is recorded before the answer, and a missing argument looks the same as an
    // empty one: "dictation.toggle()".
    bool run(const QString& id, const std::optional<QString>& argument) override {
        runs.append(id + "(" + argument.value_or(QString()) + ")");
        return id.startsWith(QStringLiteral("dictation."));
    }
    QList<PaletteItem> items() const override { return {}; }
    QStringList runs;
};

// A controller over fakes, with the tab services the commands reach.
struct ActionsFixture : ShellFixture {
    ActionsFixture() {
        NotchServices services;
        services.timers = std::make_unique<TestTimers>(log);
        services.shelf = std::make_unique<TestShelf>(log);
        services.scratchpad = std::make_unique<TestNotes>(log);
        services.clipboard = std::make_unique<TestClipboard>(log);
        // The pointers have to be taken before start moves the services away. Moving a unique_ptr
        // leaves its object in place, so they stay valid for as long as the services live.
        timers = static_cast<TestTimers*>(services.timers.get());
        shelf = static_cast<TestShelf*>(services.shelf.get());
        notes = static_cast<TestNotes*>(services.scratchpad.get());
        start(std::move(services));
    }
    NotchController& c() { return *controller; }
    // Changes one jar in the stored layout and writes the whole layout back, so repeated calls add
    // up: hiding the shelf and then the scratchpad leaves both hidden. With nothing readable
    // stored, it begins from the standard layout.
    void setJar(Jar jar, bool enabled) {
        JarLayout jars = JarLayout::fromStorageString(settings.stringValue(QString(OrblyDefaults::jarLayout)))
                             .value_or(JarLayout::standard());
        jars.setEnabled(enabled, jar);
        settings.setValue(QString(OrblyDefaults::jarLayout), jars.storageString());
    }
    NotchMessage message(const char* title, double seconds = 4) {
        // Dereferences the result unchecked, so the title and seconds must be ones that make
        // accepts.
        return *NotchMessage::make(QString::fromLatin1(title), std::nullopt, std::nullopt, seconds);
    }

    CallLog log;
    TestTimers* timers = nullptr;
    TestShelf* shelf = nullptr;
    TestNotes* notes = nullptr;
};

// MARK: waiting for the controller

TEST(NotchActions, TeardownWritesThePendingTimers) {
    ActionsFixture f;
    // Zero here shows that the flush counted below comes from teardown and not from starting.
    EXPECT_EQ(f.log.count(QStringLiteral("timers.flush")), 0);
    f.c().teardown();
    EXPECT_EQ(f.log.count(QStringLiteral("timers.flush")), 1);
}

TEST(NotchActions, BeforeTheControllerCommandsFailSilentlyAndURLsWait) {
    ShellFixture f;
    EXPECT_FALSE(f.actions.perform(NotchCommand::togglePanel()));
    EXPECT_EQ(f.beeps, 0);

    // A bad URL beeps at once; good ones wait for the controller, in order.
    f.actions.handleURLs({QStringLiteral("orbly://open/timers"), QStringLiteral("orbly://nonsense"),
                          QStringLiteral("orbly://close")});
    // One of the three URLs is bad, and its beep does not wait for the controller.
    EXPECT_EQ(f.beeps, 1);
    std::vector<QString> order;
    f.actions.whenReady([&] { order.push_back("first"); });
    f.actions.whenReady([&] { order.push_back("second"); });
    // Running the event loop changes nothing: the waiting calls depend on the controller having
    // started, not on a later event.
    QCoreApplication::processEvents();
    EXPECT_TRUE(order.empty());

    // Built but not yet started, so that the spy is connected before the first presentation
    // change.
    NotchController& c = f.make();
    QSignalSpy presentations(&c.model(), &NotchViewModel::presentationChanged);
    c.start();
    // They resume once the start is over (the panel is placed), in arrival order.
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, 5000));
    EXPECT_EQ(order, (std::vector<QString>{"first", "second"}));
    // Opened on the timers tab, then closed: both performed, one beep in all.
    EXPECT_TRUE(QTest::qWaitFor([&] { return presentations.count() == 2; }, 5000));
    // Closing leaves the tab as it was, so the timers tab is the trace of the first URL, and the
    // closed panel below shows that the second one ran after it.
    EXPECT_EQ(c.model().tab(), NotchTab::timers);
    EXPECT_FALSE(c.isOpen());
    EXPECT_EQ(f.beeps, 1);
    // Ready now: no waiting.
    f.actions.whenReady([&] { order.push_back("third"); });
    EXPECT_EQ(order.back(), "third");
}

TEST(NotchActions, URLsAfterStartRunAfterTheCurrentEvent) {
    ShellFixture f;
    NotchController& c = f.start();
    f.actions.handleURLs({QStringLiteral("orbly://toggle")});
    // Checked without running the event loop: the toggle is queued, not performed inside
    // handleURLs.
    EXPECT_FALSE(c.isOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.isOpen(); }, 5000));
}

// MARK: perform

TEST(NotchActions, OpeningAHiddenTabBeeps) {
    ActionsFixture f;
    f.setJar(Jar::calendar, false);
    EXPECT_FALSE(f.actions.perform(NotchCommand::openPanel(NotchTab::calendar)));
    EXPECT_EQ(f.beeps, 1);
    EXPECT_FALSE(f.c().isOpen());
    EXPECT_TRUE(f.actions.perform(NotchCommand::openPanel(NotchTab::timers)));
    EXPECT_EQ(f.c().model().tab(), NotchTab::timers);
    EXPECT_TRUE(f.actions.perform(NotchCommand::closePanel()));
    EXPECT_FALSE(f.c().isOpen());
    // Without a tab it always opens, or beeps inside the host when it cannot.
    f.settings.setValue(QString(OrblyDefaults::displayModes), QStringLiteral("one=off"));
    // The result is true although no display can show the panel. The host's beep is the sign of
    // it, and takes the count from 1 to 2.
    EXPECT_TRUE(f.actions.perform(NotchCommand::openPanel()));
    EXPECT_EQ(f.beeps, 2);
}

TEST(NotchActions, FocusSessionsAreClampedBeforeTheirSecondsAreComputed) {
    ActionsFixture f;
    // No value means 25 minutes, or 1500 seconds. Other values are held between 1 and 1440
    // minutes, so 0 gives 60 and 100000 gives 86400. The two extreme values would overflow if they
    // were multiplied by 60 before the limit was applied.
    const struct {
        std::optional<std::int64_t> minutes;
        const char* call;
    } cases[] = {
        {std::nullopt, "timers.start Focus 1500"},
        {0, "timers.start Focus 60"},
        {90, "timers.start Focus 5400"},
        {100000, "timers.start Focus 86400"},
        {INT64_MAX, "timers.start Focus 86400"},
        {INT64_MIN, "timers.start Focus 60"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the comparison below also proves that a command starts exactly
        // one timer.
        f.log.calls.clear();
        EXPECT_TRUE(f.actions.perform(NotchCommand::startFocus(c.minutes)));
        EXPECT_EQ(f.log.calls, (std::vector<QString>{c.call}));
    }
    EXPECT_EQ(f.beeps, 0);
}

TEST(NotchActions, TimersNeedTheirJarAndReportARefusalWithoutABeep) {
    ActionsFixture f;
    EXPECT_TRUE(f.actions.perform(NotchCommand::startTimer(30, QStringLiteral("Tea"))));
    EXPECT_TRUE(f.log.has("timers.start Tea 30"));
    f.timers->accepts = false;
    // The jar is visible and the service was asked, but the list of ids did not grow. That gives
    // false and no beep, unlike the hidden jar below.
    EXPECT_FALSE(f.actions.startTimer(std::nullopt, 30));
    EXPECT_EQ(f.beeps, 0);
    f.setJar(Jar::timers, false);
    f.log.calls.clear();
    EXPECT_FALSE(f.actions.perform(NotchCommand::startFocus()));
    EXPECT_EQ(f.beeps, 1);
    // With its jar hidden the command stops before the service, so nothing is logged.
    EXPECT_TRUE(f.log.calls.empty());
}

TEST(NotchActions, CommandsWithoutTheirServiceBeep) {
    ShellFixture f;
    // Started without tab services or collaborators, so each command below finds nothing to act
    // on.
    f.start();
    const NotchCommand commands[] = {
        NotchCommand::startTimer(60),
        NotchCommand::startFocus(),
        NotchCommand::runShortcut(QStringLiteral("Backup")),
        NotchCommand::searchClipboard(QStringLiteral("x")),
        NotchCommand::newNote(),
        NotchCommand::runExtension(QStringLiteral("dictation.toggle")),
        NotchCommand::openPalette(),
        NotchCommand::clearShelf(),
    };
    for (const NotchCommand& command : commands) {
        EXPECT_FALSE(f.actions.perform(command));
    }
    // One beep for each command, counted from the array so that the check follows the list when it
    // grows.
    EXPECT_EQ(f.beeps, int(std::size(commands)));
    // A command that fails must not leave the panel open, not even one such as newNote that opens
    // a tab when it succeeds.
    EXPECT_FALSE(f.controller->isOpen());
}

TEST(NotchActions, ShelfNotesAndClipboardCommands) {
    ActionsFixture f;
    f.shelf->paths = {QStringLiteral("/a"), QStringLiteral("/b")};
    EXPECT_TRUE(f.actions.perform(NotchCommand::clearShelf()));
    // The order counts: saving before the removal would write the two old paths.
    EXPECT_EQ(f.log.calls, (std::vector<QString>{"shelf.removeAll", "shelf.save"}));

    EXPECT_TRUE(f.actions.perform(NotchCommand::newNote(QStringLiteral("milk"))));
    EXPECT_TRUE(f.log.has("notes.add milk"));
    EXPECT_EQ(f.c().model().tab(), NotchTab::scratchpad);
    EXPECT_TRUE(f.c().isOpen());
    // Full: the store says why and keeps the text, instead of a bare beep.
    f.notes->count = 10;
    // The count of 10 makes TestNotes refuse, and the text then goes to refuseNewNote so that it
    // is not lost.
    EXPECT_FALSE(f.actions.perform(NotchCommand::newNote(QStringLiteral("eggs"))));
    EXPECT_TRUE(f.log.has("notes.refuse eggs"));
    EXPECT_EQ(f.beeps, 0);

    f.log.calls.clear();
    EXPECT_TRUE(f.actions.perform(NotchCommand::searchClipboard(QStringLiteral("invoice"))));
    EXPECT_EQ(f.c().model().tab(), NotchTab::clipboard);
    // Looked up before the scheduled work runs, so the filter is set at once and does not depend
    // on the 0.15 second delay below.
    EXPECT_TRUE(f.log.has("clipboard.filter invoice"));
    EXPECT_EQ(f.runScheduled(), (std::vector<double>{0.15}));

    f.setJar(Jar::shelf, false);
    f.setJar(Jar::scratchpad, false);
    EXPECT_FALSE(f.actions.perform(NotchCommand::clearShelf()));
    EXPECT_FALSE(f.actions.perform(NotchCommand::newNote()));
    // No earlier command in this test beeped, so these are the two hidden jars, one beep each.
    EXPECT_EQ(f.beeps, 2);
}

TEST(NotchActions, PaletteExtensionsAndShortcuts) {
    ActionsFixture f;
    TestPalette palette;
    TestExtensions extensions;
    f.actions.setCollaborators({&palette, &extensions, nullptr, {}, {}, {}});
    EXPECT_TRUE(f.actions.perform(NotchCommand::openPalette()));
    EXPECT_TRUE(palette.visible);
    // The same command again hides a visible palette, so it works as a toggle.
    EXPECT_TRUE(f.actions.perform(NotchCommand::openPalette()));
    EXPECT_FALSE(palette.visible);
    EXPECT_TRUE(f.actions.perform(NotchCommand::runExtension(QStringLiteral("dictation.toggle"))));
    // TestExtensions refuses this id because of its prefix. The refusal becomes a false result and
    // the single beep counted below, though the run itself is recorded.
    EXPECT_FALSE(f.actions.perform(NotchCommand::runExtension(QStringLiteral("callnotes.show"), QStringLiteral("url"))));
    EXPECT_EQ(extensions.runs, (QStringList{"dictation.toggle()", "callnotes.show(url)"}));
    EXPECT_EQ(f.beeps, 1);

    // The palette hot key works even while the notch cannot be used.
    f.settings.setValue(QString(OrblyDefaults::displayModes), QStringLiteral("one=off"));
    // The palette was hidden by the second openPalette, so this press has to be what shows it.
    f.c().handleHotKey(HotKeyTarget::palette());
    EXPECT_TRUE(palette.visible);
}

TEST(NotchActions, PaletteContentListsTheVisibleTabs) {
    ActionsFixture f;
    f.setJar(Jar::shelf, false);
    const PaletteContext context = f.actions.paletteContent();
    // An assertion that stops the test, since first() may not be called on an empty list.
    ASSERT_FALSE(context.tabs.isEmpty());
    EXPECT_EQ(context.tabs.first().tab, NotchTab::home);
    EXPECT_EQ(context.tabs.first().symbol, QStringLiteral("house.fill"));
    EXPECT_FALSE(context.hasTab(NotchTab::shelf));
    EXPECT_TRUE(context.shortcuts.isEmpty());
    EXPECT_EQ(NotchActions::symbol(NotchTab::scratchpad), QStringLiteral("note.text"));
}

// MARK: messages

TEST(NotchActions, AMessageShowsInTheNotchInsteadOfAPeek) {
    ShellFixture f;
    NotchController& c = f.start();
    // A peek has to be showing first, so that the message has something to replace.
    c.showPeek(LiveActivity::CapsLock{true}, 5);
    ASSERT_TRUE(c.model().peek());
    EXPECT_TRUE(f.actions.perform(NotchCommand::showMessage(*NotchMessage::make(u"Hi", std::nullopt, std::nullopt, 3))));
    EXPECT_FALSE(c.model().peek());
    ASSERT_TRUE(f.actions.overlay().message());
    EXPECT_EQ(f.actions.overlay().messageTitle(), QStringLiteral("Hi"));
    EXPECT_EQ(c.model().presentation(), D::liveActivity);
    // The message's 3 seconds become the deadline in milliseconds.
    EXPECT_EQ(c.deadlineTimer().interval(), 3000);
    // A peek that shows up replaces the message.
    c.step(HoverEvent::reset());
    f.actions.showMessage(*NotchMessage::make(u"Again"));
    c.model().setPeek(LiveActivity::CapsLock{false});
    EXPECT_FALSE(f.actions.overlay().message());
    // The collapse clears it too.
    f.actions.showMessage(*NotchMessage::make(u"Third", std::nullopt, std::nullopt, 3));
    // The clock is moved and the deadline fired by hand, so the collapse needs no real waiting.
    f.clock.advance(3);
    c.fireDeadline();
    EXPECT_EQ(c.model().presentation(), D::collapsed);
    EXPECT_FALSE(f.actions.overlay().message());
}

TEST(NotchActions, AMessageRefusedWhileOpenWaitsForTheCollapse) {
    ActionsFixture f;
    // While the panel is open a message cannot show, so it is kept as pending instead.
    f.c().open(std::nullopt, false);
    f.actions.showMessage(f.message("Later", 5));
    EXPECT_FALSE(f.actions.overlay().message());
    ASSERT_TRUE(f.actions.pendingMessage());
    // The limit counts from the moment the message was given, not from the collapse.
    EXPECT_DOUBLE_EQ(f.actions.pendingMessage()->expires, f.clock.uptime() + 25);
    // A newer one replaces it.
    f.actions.showMessage(f.message("Newer", 5));
    EXPECT_EQ(f.actions.pendingMessage()->message.title(), QStringLiteral("Newer"));

    // One second short of the 25, so the message is still good when the panel closes.
    f.clock.advance(24);
    f.c().dismiss();
    // Already taken out of waiting here, before it shows: the dismissal hands it to work scheduled
    // 0.35 seconds later, which the next line runs.
    EXPECT_FALSE(f.actions.pendingMessage());
    EXPECT_EQ(f.runScheduled(), (std::vector<double>{0.35}));
    ASSERT_TRUE(f.actions.overlay().message());
    EXPECT_EQ(f.actions.overlay().messageTitle(), QStringLiteral("Newer"));
    EXPECT_EQ(f.c().model().presentation(), D::liveActivity);
}

TEST(NotchActions, AnExpiredOrHiddenMessageIsDropped) {
    ActionsFixture f;
    f.c().open(std::nullopt, false);
    f.actions.showMessage(f.message("Late", 5));
    // Exactly at the limit, not past it: a message whose time is just reached counts as expired,
    // and nothing is scheduled for it.
    f.clock.advance(25);
    f.c().dismiss();
    EXPECT_FALSE(f.actions.pendingMessage());
    EXPECT_TRUE(f.scheduled.empty());

    // Closed but unusable (no display): dropped at once.
    f.settings.setValue(QString(OrblyDefaults::displayModes), QStringLiteral("one=off"));
    f.actions.showMessage(f.message("Nowhere"));
    EXPECT_FALSE(f.actions.pendingMessage());
    EXPECT_FALSE(f.actions.overlay().message());
}

// MARK: host operations

TEST(NotchHost, OpenWithFocusRequestsTheKeyboardOnlyWhenOpen) {
    ShellFixture f;
    NotchController& c = f.start();
    c.open(NotchTab::timers, true);
    EXPECT_EQ(f.panels.makeKeyCount, 1);
    EXPECT_EQ(f.actions.overlay().focusRequest(), 1);
    EXPECT_TRUE(f.actions.overlay().focusPending());
    // Taking the request clears it, so one request moves the focus once. The counter stays at 1
    // and keeps telling requests apart.
    EXPECT_TRUE(f.actions.overlay().takeFocusPending());
    EXPECT_FALSE(f.actions.overlay().focusPending());
    c.dismiss();
    // Not usable: a beep, no focus.
    f.settings.setValue(QString(OrblyDefaults::displayModes), QStringLiteral("one=off"));
    c.open(std::nullopt, true);
    EXPECT_EQ(f.beeps, 1);
    // Still 1, because an open that fails must not ask for the keyboard.
    EXPECT_EQ(f.actions.overlay().focusRequest(), 1);
    // The hot keys take the keyboard the same way.
    f.settings.remove(QString(OrblyDefaults::displayModes));
    c.handleHotKey(HotKeyTarget::togglePanel());
    EXPECT_EQ(f.actions.overlay().focusRequest(), 2);
}

TEST(NotchHost, ATimerAlertIsDismissedBeforeTheTabChanges) {
    ShellFixture f;
    NotchController& c = f.start();
    int dismissed = 0;
    c.open(std::nullopt, false);
    c.model().onDismissAlert = [&] { ++dismissed; };
    c.model().setTimerAlert(std::make_shared<CountdownTimer>(CountdownTimer::started(Uuid::random(), std::nullopt, 60, 0)));
    // The panel is already open, so this is a change of tab, yet it clears the alert and reports
    // the dismissal once.
    c.open(NotchTab::calendar, false);
    EXPECT_FALSE(c.model().timerAlert());
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(c.model().tab(), NotchTab::calendar);
    c.model().setTimerAlert(std::make_shared<CountdownTimer>(CountdownTimer::started(Uuid::random(), std::nullopt, 60, 0)));
    // One call does both: it ends the second alert and closes the panel.
    c.dismiss();
    EXPECT_EQ(dismissed, 2);
    EXPECT_FALSE(c.isOpen());
}

TEST(NotchHost, ShowMessageIsRefusedWhileOpenOrUnusable) {
    ShellFixture f;
    NotchController& c = f.start();
    const NotchMessage message = *NotchMessage::make(u"Hi");
    c.open(std::nullopt, false);
    EXPECT_FALSE(c.showMessage(message));
    c.dismiss();
    EXPECT_TRUE(c.showMessage(message));
    c.step(HoverEvent::reset());
    f.settings.setValue(QString(OrblyDefaults::displayModes), QStringLiteral("one=off"));
    // The panel is closed this time, so the refusal comes from the display being off.
    EXPECT_FALSE(c.showMessage(message));
}

TEST(NotchHost, ThePaletteGetsItsHotKeyOncePerUser) {
    const HotKeySpec controlOptionK{40, HotKeyModifiers::control | HotKeyModifiers::option};
    {
        // Nothing stored: only the flag.
        ShellFixture f;
        f.start();
        // The flag is set even when there was nothing to change, which uses up the one attempt.
        EXPECT_TRUE(f.settings.boolValue(QStringLiteral("orbly.paletteHotKeyMigrated")));
        EXPECT_FALSE(f.settings.hasStoredValue(QString(OrblyDefaults::hotKeys)));
    }
    {
        // Stored keys without the palette: it gets control-option-K.
        ShellFixture f;
        // Stored before the start, because the palette's key is added while the controller starts.
        f.settings.setValue(QString(OrblyDefaults::hotKeys), QStringLiteral("toggle=3:45"));
        f.start();
        const HotKeyMap map = HotKeyMap::fromStorageString(f.settings.stringValue(QString(OrblyDefaults::hotKeys)));
        EXPECT_EQ(map.spec(HotKeyTarget::palette()), controlOptionK);
    }
    {
        // Control-option-K already opens a jar: no palette key; and it is not tried again.
        ShellFixture f;
        // Modifiers come before the colon and the key code after it, so 3:40 is the same chord as
        // controlOptionK.
        const QString stored = QStringLiteral("timers=3:40");
        f.settings.setValue(QString(OrblyDefaults::hotKeys), stored);
        f.start();
        EXPECT_EQ(f.settings.stringValue(QString(OrblyDefaults::hotKeys)), stored);
        // The same text that gained a palette key in the block above. A second controller over
        // these settings leaves it alone, because the first start has already set the flag.
        f.settings.setValue(QString(OrblyDefaults::hotKeys), QStringLiteral("toggle=3:45"));
        f.controller.reset();
        f.start();
        EXPECT_EQ(f.settings.stringValue(QString(OrblyDefaults::hotKeys)), QStringLiteral("toggle=3:45"));
    }
}

// MARK: double Control

TEST(NotchActions, DoubleControlTogglesThePanelWhileSwitchedOn) {
    ShellFixture f;
    NotchController& c = f.start();
    using F = platform::ModifierFlags;
    EXPECT_FALSE(f.keyTap.isRunning());
    f.settings.setValue(QStringLiteral("orbly.doubleControlOpens"), true);
    ASSERT_TRUE(f.keyTap.isRunning());
    // One tap is Control pressed at t and released 0.05 seconds later. Times are passed in, so the
    // gaps are exact.
    const auto tap = [&](double t) {
        f.keyTap.sendFlagsChanged(F::control, t);
        f.keyTap.sendFlagsChanged(F{}, t + 0.05);
    };
    tap(10);
    // 0.2 seconds after the first tap, which is close enough to count as a pair.
    tap(10.2);
    EXPECT_TRUE(c.isOpen());
    // A key typed between the taps cancels.
    tap(20);
    f.keyTap.sendKeyDown(F{}, 20.1);
    tap(20.2);
    // Still open: had the two taps counted as a pair, the toggle would have closed it.
    EXPECT_TRUE(c.isOpen());
    tap(30);
    // A gap of 0.3 seconds still counts, and this time the pair closes the panel.
    tap(30.3);
    EXPECT_FALSE(c.isOpen());
    // Too slow, or with Shift held: nothing.
    tap(40);
    // Half a second is too long. The tap at 41.1 comes 0.1 seconds after the one with Shift and
    // 0.6 after this one, so it pairs with neither.
    tap(40.5);
    f.keyTap.sendFlagsChanged(F::control | F::shift, 41);
    f.keyTap.sendFlagsChanged(F{}, 41.05);
    tap(41.1);
    EXPECT_FALSE(c.isOpen());

    f.settings.setValue(QStringLiteral("orbly.doubleControlOpens"), false);
    // Nothing else holds the key tap in this fixture, so switching the setting off stops it.
    EXPECT_FALSE(f.keyTap.isRunning());
    EXPECT_FALSE(f.actions.doubleControl().isEnabled());
}

}  // namespace
}  // namespace orbly::test

namespace orbly::test {
namespace {

// The views read the overlay's message as a map, or nothing.
TEST(NotchOverlay, ViewsReadTheMessage) {
    // Declared before the fixture, so it outlives the QML object whose bindings read it.
    NotchOverlay overlay;
    QmlFixture fixture;
    // The overlay is a required property, so it has to be supplied while loading. If loading fails
    // the test stops here, before root() is used.
    ASSERT_TRUE(fixture.loadData("import QtQuick\n"
                                 "QtObject {\n"
                                 "    required property QtObject overlay\n"
                                 "    readonly property bool shows: overlay.message !== undefined && overlay.message !== null\n"
                                 "    readonly property string title: shows ? overlay.message.title : ''\n"
                                 "    readonly property string subtitle: shows ? overlay.message.subtitle : ''\n"
                                 "}\n",
                                 {{QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&overlay)}}))
        << fixture.errors().toStdString();
    EXPECT_FALSE(fixture.root()->property("shows").toBool());
    // Nothing is loaded again: the bindings must notice the change by themselves, so setting a
    // message has to notify QML.
    overlay.setMessage(NotchMessage::make(u"Build done", u"in 4 s"));
    EXPECT_TRUE(fixture.root()->property("shows").toBool());
    EXPECT_EQ(fixture.root()->property("title").toString(), QStringLiteral("Build done"));
    EXPECT_EQ(fixture.root()->property("subtitle").toString(), QStringLiteral("in 4 s"));
    // Clearing has to notify as well, or the views would go on showing the old message.
    overlay.setMessage(std::nullopt);
    EXPECT_FALSE(fixture.root()->property("shows").toBool());
}

}  // namespace
}  // namespace orbly::test
