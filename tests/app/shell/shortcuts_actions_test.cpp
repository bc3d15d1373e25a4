/*
 * Checks the scriptable actions, first called directly and then through their session bus service.
 * Most tests build a fixture, start the notch with or without a timer service and a shelf, run an
 * action and compare its answer with success or an exact refusal text. The recording services show
 * what got through after trimming, clamping and copying. Requests made before the notch starts are
 * held until it does, so some tests let the event loop run before they look at the answer.
 */
#include "tests/app/shell/shell_fixture.h"

#include "app/shell/shortcuts_actions.h"
#include "app/shell/shortcuts_dbus.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/calendar/task_store.h"
#include "tests/support/temp_dir.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QTimeZone>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orbly::test {
namespace {

using Result = std::expected<void, NotchIntentError>;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Keeps the label and length just as the actions pass them, so a test sees the values after
// conversion. Nothing ever falls due, because checkDue() does nothing.
struct TestTimers : TimerService {
    void checkDue() override {}
    std::vector<QUuid> timerIDs() const override { return ids; }
    void start(const std::optional<QString>& label, double seconds) override {
        started.push_back({label, seconds});
        ids.push_back(QUuid::createUuid());
    }
    std::vector<QUuid> ids;
    std::vector<std::pair<std::optional<QString>, double>> started;
};

// Keeps the paths in the order they were added, duplicates included, so tests can check positions.
// itemPaths() loses both order and duplicates by going through a set.
struct TestShelf : ShelfStore {
    std::set<QString> itemPaths() const override { return {paths.begin(), paths.end()}; }
    std::vector<QString> orderedItemPaths() const override { return paths; }
    void add(const std::vector<QString>& added) override { paths.insert(paths.end(), added.begin(), added.end()); }
    void save() override {}
    std::vector<QString> paths;
};

// Writes the text up to its terminating zero and returns the path used. The parent folder must
// already exist, since opening a file does not create it. The check is an EXPECT because ASSERT
// macros need a function that returns void. The data is on disk once the file object is destroyed
// on return.
QString write(const std::filesystem::path& path, const char* bytes) {
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// A file that cannot be opened reads the same as an empty one, so compare the result with text
// that is not empty.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The actions over a controller with a timer service and a shelf, with their own
// temporary and output folders.
struct ShortcutsFixture : ShellFixture {
    // The temporary folders are declared before the actions because their paths are read here.
    // "Shelf Output" is only named, not created, which lets tests check whether an action makes
    // it.
    ShortcutsFixture() : shortcuts(actions, {QString::fromStdString((home / "Shelf Output").string()),
                                             QString::fromStdString(temporary.path().string()), {}, {}, {}, {}}) {}

    void startWithServices() {
        NotchServices services;
        services.timers = std::make_unique<TestTimers>();
        services.shelf = std::make_unique<TestShelf>();
        // The raw pointers are taken before the services are moved. Moving a unique_ptr hands over
        // ownership but leaves the object where it is, so they stay usable for as long as the new
        // owner keeps the services.
        timers = static_cast<TestTimers*>(services.timers.get());
        shelf = static_cast<TestShelf*>(services.shelf.get());
        start(std::move(services));
    }
    // The result of an action that answers at once (everything is ready).
    template <typename Action>
    std::optional<Result> run(Action action) {
        // The callback writes to this local, so an action that answers after run() has returned
        // would write to a dead variable; actions that wait need a result held by the test itself.
        // With no answer the optional stays empty, which equals neither success nor a refusal, so
        // the comparison in the test fails.
        std::optional<Result> result;
        action([&result](const Result& r) { result = r; });
        return result;
    }
    static Result refused(const QString& text) { return std::unexpected(NotchIntentError{text}); }

    testing::TempDir temporary;
    testing::TempDir home;
    ShortcutsActions shortcuts;
    TestTimers* timers = nullptr;
    TestShelf* shelf = nullptr;
};

TEST(ShortcutsActions, TimerAndFocusLengths) {
    // Seconds are limited to 1 through 86400 and focus minutes to 1 through 1440, both rounded:
    // 1.5 minutes gives 90 seconds but 2 focus minutes, and 10.0083 minutes is 600.498 seconds, so
    // 600. NaN and the infinities give no value. 1e308 is finite and must still reach the upper
    // limit, although multiplying it by 60 overflows a double.
    const struct {
        double minutes;
        std::optional<double> seconds;
        std::optional<std::int64_t> focus;
    } cases[] = {
        {0, 1, 1},           {0.5, 30, 1},          {1.0 / 60, 1, 1},   {0.4, 24, 1},     {1.5, 90, 2},
        {2000, 86400, 1440}, {5000, 86400, 1440},   {-3, 1, 1},         {nan, {}, {}},    {inf, {}, {}},
        {-inf, {}, {}},      {1e308, 86400, 1440},  {10.0083, 600, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortcutsActions::timerSeconds(c.minutes), c.seconds) << c.minutes;
        EXPECT_EQ(ShortcutsActions::focusMinutes(c.minutes), c.focus) << c.minutes;
    }
}

TEST(ShortcutsActions, StartTimerNeedsATimerService) {
    ShortcutsFixture f;
    f.start();
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.startTimer(0.5, std::nullopt, done); }),
              ShortcutsFixture::refused(ShortcutsActions::timerRefused));
    // The refusal is also heard: one beep goes with the error.
    EXPECT_EQ(f.beeps, 1);
}

TEST(ShortcutsActions, StartTimerAndFocus) {
    ShortcutsFixture f;
    f.startWithServices();
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.startTimer(0.5, QStringLiteral("   "), done); }), Result());
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.startTimer(2000, QStringLiteral(" Tea\n"), done); }), Result());
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.startFocusSession(5000, done); }), Result());
    // Half a minute arrives as 30 seconds and its blank label as no label at all. 2000 minutes
    // would be 120000 seconds and is cut to a day, with " Tea\n" trimmed to "Tea". The focus
    // session uses the same timer service: 5000 minutes become 1440, again 86400 seconds.
    ASSERT_EQ(f.timers->started.size(), 3u);
    EXPECT_EQ(f.timers->started[0], (std::pair<std::optional<QString>, double>{std::nullopt, 30}));
    EXPECT_EQ(f.timers->started[1], (std::pair<std::optional<QString>, double>{QStringLiteral("Tea"), 86400}));
    EXPECT_EQ(f.timers->started[2].second, 86400);
    // Numbers a script may send but no person types.
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.startTimer(nan, std::nullopt, done); }),
              ShortcutsFixture::refused(ShortcutsActions::timerRefused));
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.startFocusSession(inf, done); }),
              ShortcutsFixture::refused(ShortcutsActions::focusRefused));
    // Still three, so the refused numbers never reached the service.
    EXPECT_EQ(f.timers->started.size(), 3u);
    // The Timers jar off.
    JarLayout jars = JarLayout::standard();
    // The timer service is still present here, so the refusal comes from the layout alone. The
    // setting is written after the start, which means a change must take effect without starting
    // again.
    jars.setEnabled(false, Jar::timers);
    f.settings.setValue(QString(OrblyDefaults::jarLayout), jars.storageString());
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.startFocusSession(25, done); }),
              ShortcutsFixture::refused(ShortcutsActions::focusRefused));
}

TEST(ShortcutsActions, OpenNotchTab) {
    ShortcutsFixture f;
    f.start();
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.openNotchTab(NotchTabOption::notes, done); }), Result());
    // The option called notes opens the tab the model calls scratchpad; the two enums use
    // different names.
    EXPECT_EQ(f.controller->model().tab(), NotchTab::scratchpad);
    JarLayout jars = JarLayout::standard();
    // Only the calendar's place in the panel is removed, and that is enough to refuse opening its
    // tab.
    jars.setInPanel(false, Jar::calendar);
    f.settings.setValue(QString(OrblyDefaults::jarLayout), jars.storageString());
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.openNotchTab(NotchTabOption::calendar, done); }),
              ShortcutsFixture::refused(ShortcutsActions::tabHidden));
    EXPECT_EQ(notchTabOptionFromString(u"notes"), NotchTabOption::notes);
    // Scripts must use the option's own spelling, so the model's name for the tab is not accepted.
    EXPECT_EQ(notchTabOptionFromString(u"scratchpad"), std::nullopt);
    EXPECT_EQ(displayName(NotchTabOption::notes), QStringLiteral("Notes"));
}

TEST(ShortcutsActions, ActionsWaitForTheNotchButABlankMessageIsRefusedAtOnce) {
    ShortcutsFixture f;
    // No controller exists yet, so answers given at this point cannot depend on the notch. The
    // reminder checks its title before it looks for a task store: the blank title gets the title
    // refusal, and "Call" gets the one for the absent store.
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.showNotchMessage(QStringLiteral(" \n "), {}, {}, 4, done); }),
              ShortcutsFixture::refused(ShortcutsActions::messageNeedsTitle));
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.addReminder(QStringLiteral("  "), 5, done); }),
              ShortcutsFixture::refused(ShortcutsActions::reminderNeedsTitle));
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.addReminder(QStringLiteral("Call"), 5, done); }),
              ShortcutsFixture::refused(ShortcutsActions::remindersUnavailable));

    std::optional<Result> shown;
    std::optional<Result> opened;
    f.shortcuts.showNotchMessage(QStringLiteral("Hi"), QString(), std::nullopt, nan,
                                 [&](const Result& r) { shown = r; });
    f.shortcuts.openNotchTab(NotchTabOption::timers, [&](const Result& r) { opened = r; });
    // This asks whether either request was answered, not whether it succeeded, because an optional
    // holding an error also counts as true. Success is compared after the wait.
    EXPECT_FALSE(shown || opened);
    f.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown && opened; }, 5000));
    EXPECT_EQ(shown, Result());
    EXPECT_EQ(opened, Result());
    // The message came first: shown for 4 s (NaN seconds), then the panel opened over it.
    EXPECT_TRUE(f.controller->isOpen());
    EXPECT_EQ(f.controller->model().tab(), NotchTab::timers);
}

// A scripted reminder goes into the task store without waiting for the notch, refused as
// the store answers.
TEST(ShortcutsActions, AddReminderGoesToTheTaskStore) {
    struct Case {
        const char* name;
        QString title;
        std::optional<double> minutes;
        bool available;
        bool hasDefaultList;
        bool failsSaves;
        std::optional<QString> refusal;
        // Minutes ahead of the due time and the alarm, none for neither.
        std::optional<double> ahead;
    };
    // A missing, zero, negative or infinite number of minutes still saves the reminder, just
    // without a time, whereas a timer refuses an infinite length. 600000 minutes are cut to
    // 525600, which is 365 days.
    const std::vector<Case> cases = {
        {"ten minutes", QStringLiteral("  Buy milk \n"), 10, true, true, false, {}, 10},
        {"no minutes", QStringLiteral("Buy milk"), std::nullopt, true, true, false, {}, {}},
        {"zero minutes", QStringLiteral("Buy milk"), 0, true, true, false, {}, {}},
        {"negative minutes", QStringLiteral("Buy milk"), -5, true, true, false, {}, {}},
        {"infinite minutes", QStringLiteral("Buy milk"), inf, true, true, false, {}, {}},
        {"past a year", QStringLiteral("Buy milk"), 600000, true, true, false, {}, 525600},
        {"no title", QStringLiteral(" \t"), 10, true, true, false, ShortcutsActions::reminderNeedsTitle, {}},
        {"the store is down", QStringLiteral("Buy milk"), 10, false, true, false, ShortcutsActions::remindersStoreDown,
         {}},
        {"no default list", QStringLiteral("Buy milk"), 10, true, false, false,
         ShortcutsActions::noDefaultRemindersList, {}},
        {"the save fails", QStringLiteral("Buy milk"), 10, true, true, true, ShortcutsActions::reminderNotSaved, {}},
    };
    // 2026-03-10 10:00:42.5 local.
    const double now =
        static_cast<double>(QDateTime(QDate(2026, 3, 10), QTime(10, 0, 42, 500)).toMSecsSinceEpoch()) / 1000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutsFixture f;
        auto store = std::make_shared<platform::FakeTaskStore>();
        store->setAvailable(c.available);
        store->setHasDefaultList(c.hasDefaultList);
        store->setFailsSaves(c.failsSaves);
        ShortcutsActions::Options options;
        options.tasks = store;
        // Runs the store work inline and fixes the time, so the call to the store is over before
        // addReminder() returns and the due time can be computed exactly. Only the answer still
        // needs the event loop.
        options.runTasks = [](std::move_only_function<void()> work) { work(); };
        options.now = [now] { return now; };
        ShortcutsActions shortcuts(f.actions, options);
        std::optional<Result> result;
        shortcuts.addReminder(c.title, c.minutes, [&result](const Result& r) { result = r; });
        // The answer is posted back to the main thread.
        for (int i = 0; i < 10 && !result; ++i) {
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(result.has_value());
        if (c.refusal) {
            EXPECT_EQ(*result, ShortcutsFixture::refused(*c.refusal));
        } else {
            EXPECT_EQ(*result, Result{});
        }
        // A blank title or an unavailable store stops the request before anything is added. With
        // no default list or a failing save, the fake has recorded the task even though the answer
        // is a refusal, so those cases go on to check the title and stop after that.
        if (c.refusal == ShortcutsActions::reminderNeedsTitle || !c.available) {
            EXPECT_TRUE(store->added().empty());
            continue;
        }
        ASSERT_EQ(store->added().size(), 1u);
        const platform::NewTask added = store->added().front();
        EXPECT_EQ(added.title, QStringLiteral("Buy milk"));
        if (c.refusal) {
            continue;
        }
        if (!c.ahead) {
            EXPECT_EQ(added.due, std::nullopt);
            EXPECT_EQ(added.alarm, std::nullopt);
            continue;
        }
        ASSERT_TRUE(added.due && added.alarm);
        // Rounded to whole milliseconds, since the time is a double in seconds. Ten minutes after
        // 10:00:42.5 the alarm is at 10:10:42.5, and taking off 42500 ms gives a due time of
        // 10:10:00.
        const qint64 alarm = std::llround((now + *c.ahead * 60) * 1000);
        EXPECT_EQ(added.alarm->toMSecsSinceEpoch(), alarm);
        // Due at the minute the alarm falls in.
        EXPECT_EQ(added.due->toMSecsSinceEpoch(), alarm - 42500);
        EXPECT_EQ(added.due->timeZone(), QTimeZone::systemTimeZone());
    }
}

TEST(ShortcutsActions, StartDictationRunsTheFeatureCommand) {
    // Declared before the fixture because the actions are given its address, so it is destroyed
    // after them. It claims the command only while handles is true, which lets one object play a
    // feature that is on and then off.
    struct Extensions : PaletteExtensions {
        bool run(const QString& id, const std::optional<QString>&) override { return handles && id == "dictation.toggle"; }
        QList<PaletteItem> items() const override { return {}; }
        bool handles = true;
    } extensions;
    ShortcutsFixture f;
    f.start();
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.startDictation(done); }),
              ShortcutsFixture::refused(ShortcutsActions::dictationOff));
    EXPECT_EQ(f.beeps, 1);
    f.actions.setCollaborators({nullptr, &extensions, nullptr, {}, {}, {}});
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.startDictation(done); }), Result());
    extensions.handles = false;
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.startDictation(done); }),
              ShortcutsFixture::refused(ShortcutsActions::dictationOff));
    // The count was 1 before one success and one refusal, so the successful run made no beep.
    EXPECT_EQ(f.beeps, 2);
}

TEST(ShortcutsActions, FilesGoOntoTheShelfTemporaryOnesAsCopies) {
    ShortcutsFixture f;
    f.startWithServices();
    // Where a file lives decides how it is shelved. The one under home goes on by its own path,
    // while those in the temporary folder are copied to the output folder. The empty Report.pdf
    // already there pushes the copy to "Report 2.pdf", and "..." is replaced by the name "Shortcut
    // File". The missing path and the folder are skipped without failing the call, because other
    // files could be read.
    const QString own = write(f.home / "Report.pdf", "report");
    const QString scratch = write(f.temporary / "Report.pdf", "scratch");
    const QString unnamed = write(f.temporary / "...", "dots");
    std::filesystem::create_directory(f.home / "Shelf Output");
    write(f.home / "Shelf Output" / "Report.pdf", "");
    EXPECT_EQ(f.run([&](auto done) {
                  f.shortcuts.addFilesToShelf({own, scratch, unnamed, QStringLiteral("/no/such/file"),
                                               QString::fromStdString(f.home.path().string())},
                                              done);
              }),
              Result());
    const QString out = QString::fromStdString((f.home / "Shelf Output").string());
    ASSERT_EQ(f.shelf->paths.size(), 3u);
    EXPECT_EQ(f.shelf->paths[0], own);
    EXPECT_EQ(f.shelf->paths[1], out + "/Report 2.pdf");
    EXPECT_EQ(read(f.shelf->paths[1]), "scratch");
    EXPECT_EQ(f.shelf->paths[2], out + "/Shortcut File");
    EXPECT_EQ(read(f.shelf->paths[2]), "dots");

    // Nothing readable.
    EXPECT_EQ(f.run([&](auto done) {
                  // A bare file name is not looked up in the fixture's folders, so it counts as
                  // unreadable too.
                  f.shortcuts.addFilesToShelf({QStringLiteral("/no/such/file"), QStringLiteral("Report.pdf")}, done);
              }),
              ShortcutsFixture::refused(ShortcutsActions::noFileRead));

    // Files that are gone are not handed out.
    QFile::remove(own);
    std::optional<std::expected<QStringList, NotchIntentError>> files;
    f.shortcuts.getShelfFiles([&](const auto& r) { files = r; });
    // Two levels are checked: the callback has run, and what it delivered is a list and not an
    // error.
    ASSERT_TRUE(files && *files);
    EXPECT_EQ(**files, (QStringList{out + "/Report 2.pdf", out + "/Shortcut File"}));
}

TEST(ShortcutsActions, ACopyNeverReplacesAFileThatTookItsNameMeanwhile) {
    ShortcutsFixture f;
    f.startWithServices();
    const QString scratch = write(f.temporary / "Report.pdf", "scratch");
    const QString out = QString::fromStdString((f.home / "Shelf Output").string());
    int placings = 0;
    ShortcutsActions::Options options{out, QString::fromStdString(f.temporary.path().string()), {}, {}, {}, {}};
    // The hook plays another program that creates Report.pdf in the middle of the call. The output
    // folder must exist by then, or write() could not open its file.
    options.beforePlacing = [&](const QString& folder) {
        ++placings;
        write(std::filesystem::path(folder.toStdString()) / "Report.pdf", "made meanwhile");
    };
    ShortcutsActions shortcuts(f.actions, options);
    EXPECT_EQ(f.run([&](auto done) { shortcuts.addFilesToShelf({scratch}, done); }), Result());
    // One call of the hook, although the copy ended up under a second name: moving on to "Report
    // 2.pdf" does not run it again.
    EXPECT_EQ(placings, 1);
    EXPECT_EQ(read(out + "/Report.pdf"), "made meanwhile");
    ASSERT_EQ(f.shelf->paths.size(), 1u);
    EXPECT_EQ(f.shelf->paths[0], out + "/Report 2.pdf");
    EXPECT_EQ(read(f.shelf->paths[0]), "scratch");
    // Hidden files are listed as well, so a leftover with a dotted name would raise the count
    // above the rival file and the copy.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";
}

TEST(ShortcutsActions, TheShelfJarOffRefusesBeforeAnyCopy) {
    ShortcutsFixture f;
    f.startWithServices();
    JarLayout jars = JarLayout::standard();
    jars.setEnabled(false, Jar::shelf);
    f.settings.setValue(QString(OrblyDefaults::jarLayout), jars.storageString());
    const QString scratch = write(f.temporary / "a.txt", "a");
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.addFilesToShelf({scratch}, done); }),
              ShortcutsFixture::refused(ShortcutsActions::shelfOff));
    // The output folder was never created, so the refusal came before any work on disk.
    EXPECT_FALSE(std::filesystem::exists(f.home / "Shelf Output"));
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.clearShelf(done); }),
              ShortcutsFixture::refused(ShortcutsActions::shelfOff));
}

TEST(ShortcutsActions, WithTheShelfJarOnButNoShelfTheReasonIsTheMissingShelf) {
    ShortcutsFixture f;
    f.start();
    // Guards the premise: with the jar off, the refusal would be the one for a disabled shelf and
    // the test would not reach the case it is about.
    ASSERT_TRUE(f.actions.model()->jars().isEnabled(Jar::shelf));
    const QString scratch = write(f.temporary / "a.txt", "a");
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.addFilesToShelf({scratch}, done); }),
              ShortcutsFixture::refused(ShortcutsActions::shelfUnavailable));
    EXPECT_EQ(f.run([&](auto done) { f.shortcuts.clearShelf(done); }),
              ShortcutsFixture::refused(ShortcutsActions::shelfUnavailable));
    EXPECT_EQ(ShortcutsActions::shelfUnavailable, QStringLiteral("The shelf is not available."));
}

// MARK: the session bus

// Calls the service from another connection and waits for the answer.
QDBusMessage call(const QString& service, const QString& method, const QVariantList& arguments) {
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    QDBusMessage message = QDBusMessage::createMethodCall(service, ShortcutsDBusService::objectPath,
                                                          ShortcutsDBusService::interfaceName, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = client.asyncCall(message, 20000);
    QDBusPendingCallWatcher watcher(pending);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.isFinished(); }, 20000));
    return pending.reply();
}

TEST(ShortcutsDBusService, ActionsAnswerOnTheSessionBus) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A machine without a session bus skips the test, as there is nothing to register on.
    if (!bus.isConnected()) {
        GTEST_SKIP() << "no session bus";
    }
    ShortcutsFixture f;
    ShortcutsDBusService service(f.shortcuts);
    ASSERT_TRUE(service.registerOn(bus));
    // The connection's unique name is used as the address, so the calls reach this process whoever
    // owns a well-known name on the bus.
    const QString name = bus.baseService();

    // Before the notch is ready the call waits; then it is refused (no timer service).
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    QDBusMessage early = QDBusMessage::createMethodCall(name, ShortcutsDBusService::objectPath,
                                                        ShortcutsDBusService::interfaceName, "StartTimer");
    early.setArguments({0.5, QString()});
    QDBusPendingCallWatcher waiting(client.asyncCall(early, 20000));
    // A blank message is refused at once, ready or not; the service takes the calls of one
    // client in order and answers them in order, so once that answer is in, one to the timer
    // call would be too.
    QDBusMessage refusedAtOnce = QDBusMessage::createMethodCall(
        name, ShortcutsDBusService::objectPath, ShortcutsDBusService::interfaceName, "ShowNotchMessage");
    refusedAtOnce.setArguments({QStringLiteral(" "), QString(), QString(), 4.0});
    QDBusPendingCallWatcher barrier(client.asyncCall(refusedAtOnce, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return barrier.isFinished(); }, 20000));
    EXPECT_EQ(barrier.reply().errorMessage(), ShortcutsActions::messageNeedsTitle);
    EXPECT_FALSE(waiting.isFinished());
    f.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.isFinished(); }, 20000));
    const QDBusMessage timer = waiting.reply();
    // A refused action becomes a D-Bus error with the service's own error name, and the refusal
    // text travels as its message.
    EXPECT_EQ(timer.errorName(), ShortcutsDBusService::unavailableError);
    EXPECT_EQ(timer.errorMessage(), ShortcutsActions::timerRefused);

    const QDBusMessage blank = call(name, "ShowNotchMessage", {QStringLiteral(" "), QString(), QString(), 4.0});
    EXPECT_EQ(blank.errorMessage(), ShortcutsActions::messageNeedsTitle);
    const QDBusMessage nanFocus = call(name, "StartFocusSession", {nan});
    EXPECT_EQ(nanFocus.errorMessage(), ShortcutsActions::focusRefused);

    const QDBusMessage shown = call(name, "ShowNotchMessage", {QStringLiteral("Hi"), QString(), QString(), nan});
    EXPECT_EQ(shown.type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(f.actions.overlay().message());
    // NaN seconds fall back to 4, even when they arrive over the bus.
    EXPECT_EQ(f.actions.overlay().message()->seconds(), 4);

    JarLayout jars = JarLayout::standard();
    jars.setInPanel(false, Jar::calendar);
    f.settings.setValue(QString(OrblyDefaults::jarLayout), jars.storageString());
    EXPECT_EQ(call(name, "OpenNotchTab", {QStringLiteral("calendar")}).errorMessage(), ShortcutsActions::tabHidden);
    // The display name "Notes" is not a valid option. Unlike the hidden calendar, which is a
    // refusal by the action, this is reported as the standard invalid argument error.
    EXPECT_EQ(call(name, "OpenNotchTab", {QStringLiteral("Notes")}).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    EXPECT_EQ(call(name, "OpenNotchTab", {QStringLiteral("notes")}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(f.controller->model().tab(), NotchTab::scratchpad);

    const QDBusMessage files = call(name, "GetShelfFiles", {});
    ASSERT_EQ(files.type(), QDBusMessage::ReplyMessage);
    // Without a shelf service the answer is an empty list and not an error, unlike adding to or
    // clearing the shelf.
    EXPECT_EQ(files.arguments().value(0).toStringList(), QStringList());
    // The infinite minutes are no reason to refuse; the error is about the task store, which the
    // fixture's actions were not given.
    EXPECT_EQ(call(name, "AddReminder", {QStringLiteral("Call"), inf}).errorMessage(),
              ShortcutsActions::remindersUnavailable);
}

}  // namespace
}  // namespace orbly::test
