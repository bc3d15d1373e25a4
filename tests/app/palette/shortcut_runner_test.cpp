// The runner of the user's shortcuts over real scripts in a temporary folder: listing,
// running, the states of a run and the failure messages.
#include "app/palette/shortcut_runner.h"
#include "kit/foundation/settings_store.h"
#include "tests/app/palette/palette_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace orbly {
namespace {

using testing::PaletteTimers;
using testing::waitFor;
using testing::writeScript;
using State = AppShortcutRunner::Status::State;

// Fixture with a script folder inside a temporary directory, a clock the tests move by hand and
// settings held in memory. The scripts themselves are real processes, so results that come from
// them are awaited with waitFor, while delays measured on the clock are crossed with
// timers.advance.
class ShortcutRunnerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised from dir.path(), so dir has to stay declared above it. It is not const because
    // one test points it at another path before making its runner.
    QString folder = dir.path() + QStringLiteral("/Shortcuts");
    PaletteTimers timers;
    MemorySettingsStore settings;
    // Shared with the execute closure, which holds its own reference, so a call that outlives the
    // fixture still counts into live memory. It is atomic because that call need not happen on the
    // test's thread.
    std::shared_ptr<std::atomic<int>> listings = std::make_shared<std::atomic<int>>(0);
    int successes = 0;

    ShortcutRunnerTest() { QDir().mkpath(folder); }

    // The environment copies the folder but keeps plain pointers to the clock and the settings.
    // Change folder before calling this, and let the runner die before the fixture, as the tests
    // do by holding it in a local variable.
    std::unique_ptr<AppShortcutRunner> makeRunner() {
        AppShortcutRunner::Environment env;
        env.folder = folder;
        env.clock = &timers.clock;
        env.scheduler = timers.scheduler();
        env.settings = &settings;
        env.succeeded = [this] { ++successes; };
        // Captures copies rather than this, unlike succeeded above. It counts the listings and
        // then passes every call on to the real execute, so the tests still exercise real
        // processes.
        env.execute = [folder = folder, listings = listings](const QStringList& arguments) {
            if (arguments.value(0) == u"list") {
                ++*listings;
            }
            return AppShortcutRunner::execute(folder, arguments);
        };
        return std::make_unique<AppShortcutRunner>(std::move(env));
    }
    QString path(const QString& name) const { return folder + u'/' + name; }
    // A script that waits until the test creates its release file.
    QString gated(const QString& name, const QString& release, const QString& log) {
        // Each start appends one line to the log before waiting, so the number of lines is the
        // number of starts. Both paths go into one arg call, which keeps a percent sign in the
        // first from being taken for a place marker of the second.
        return writeScript(folder, name,
                           QStringLiteral("echo run >> '%1'\nwhile [ ! -e '%2' ]; do sleep 0.01; done")
                               .arg(log, release)
                               .toUtf8());
    }
    // The waiting script tests for existence alone, so an empty file is enough; the QFile closes
    // itself on return.
    static void release(const QString& file) {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
    }
    // A missing log counts as 0 lines, which lets a test poll it before the script has had time to
    // start.
    static int lines(const QString& file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            return 0;
        }
        return f.readAll().count('\n');
    }
};

TEST_F(ShortcutRunnerTest, ListsExecutableFilesSortedAndSkipsTheRest) {
    writeScript(folder, "Backup", "true");
    writeScript(folder, "alpha", "true");
    // Mode 0644 has no execute bit, and that alone keeps this file off the list.
    writeScript(folder, "not executable", "true", 0644);
    writeScript(folder, ".hidden", "true");
    QDir(folder).mkdir("a folder");
    // Links are judged by their target: the one to an executable is listed under its own name, the
    // one to a missing file is left out.
    QFile::link(path("alpha"), path("linked"));
    QFile::link(path("missing"), path("dangling"));

    auto runner = makeRunner();
    runner->refresh(false);
    // Loading is set before refresh returns, but the names arrive later. That is why the tests can
    // check for a started listing at once and must wait for its result.
    EXPECT_TRUE(runner->isLoading());
    ASSERT_TRUE(waitFor([&] { return !runner->isLoading(); }));
    // The order ignores case: a plain comparison of character codes would put "Backup" before
    // "alpha".
    EXPECT_EQ(runner->available(), (QStringList{"alpha", "Backup", "linked"}));
}

TEST_F(ShortcutRunnerTest, AMissingFolderListsNothing) {
    // Set before makeRunner, which copies the path. The fixture's constructor created the usual
    // folder but not this one.
    folder = dir.path() + QStringLiteral("/nowhere");
    auto runner = makeRunner();
    runner->refresh(true);
    ASSERT_TRUE(waitFor([&] { return !runner->isLoading(); }));
    EXPECT_TRUE(runner->available().isEmpty());
    // Listing must not create the folder as a side effect, even when forced.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ShortcutRunnerTest, ListsOnceWithinThirtySecondsUnlessForcedAndNeverTwiceAtOnce) {
    writeScript(folder, "one", "true");
    auto runner = makeRunner();
    runner->refresh(false);
    runner->refresh(true);  // a listing is under way
    ASSERT_TRUE(waitFor([&] { return !runner->isLoading(); }));
    EXPECT_EQ(*listings, 1);

    // 29 s after the first listing the names are still fresh, so the unforced refresh starts
    // nothing and isLoading stays false.
    timers.advance(29);
    runner->refresh(false);
    EXPECT_FALSE(runner->isLoading());
    EXPECT_EQ(*listings, 1);

    runner->refresh(true);
    ASSERT_TRUE(waitFor([&] { return !runner->isLoading(); }));
    EXPECT_EQ(*listings, 2);

    // Exactly 30 s after the forced listing, so the limit itself already counts as stale.
    timers.advance(30);
    runner->refresh(false);
    ASSERT_TRUE(waitFor([&] { return !runner->isLoading(); }));
    EXPECT_EQ(*listings, 3);
}

TEST_F(ShortcutRunnerTest, ARunningShortcutIsNotStartedAgainWhileAnotherRunsBeside) {
    const QString log = dir.path() + QStringLiteral("/log");
    const QString other = dir.path() + QStringLiteral("/other-log");
    gated("slow", dir.path() + QStringLiteral("/go"), log);
    gated("second", dir.path() + QStringLiteral("/go2"), other);
    auto runner = makeRunner();

    runner->run("slow");
    runner->run("second");
    // Waits for a log line from both scripts, so both are known to be under way before "slow" is
    // asked for a second time.
    ASSERT_TRUE(waitFor([&] { return lines(log) == 1 && lines(other) == 1; }));
    runner->run("slow");
    EXPECT_EQ(runner->status("slow"), (AppShortcutRunner::Status{State::running, {}}));
    EXPECT_EQ(runner->status("second"), (AppShortcutRunner::Status{State::running, {}}));

    release(dir.path() + QStringLiteral("/go"));
    // An empty status would also end this wait, and the next line dereferences it. That works
    // because a success is cleared by the fixture's clock, which this test does not advance.
    ASSERT_TRUE(waitFor([&] { return runner->status("slow") != AppShortcutRunner::Status{State::running, {}}; }));
    EXPECT_EQ(runner->status("slow")->state, State::succeeded);
    EXPECT_EQ(runner->status("second")->state, State::running);
    // A second start of "slow" would have appended another line to its log.
    EXPECT_EQ(lines(log), 1);
    // Needed for more than the check below: without its release file the script would go on
    // looping after the test.
    release(dir.path() + QStringLiteral("/go2"));
    ASSERT_TRUE(waitFor([&] { return runner->status("second")->state == State::succeeded; }));
}

TEST_F(ShortcutRunnerTest, SucceededClearsAfterItsDelayButNotARerunStartedMeanwhile) {
    writeScript(folder, "quick", "true");
    auto runner = makeRunner();
    runner->run("quick");
    ASSERT_TRUE(waitFor([&] { return runner->status("quick")->state == State::succeeded; }));
    EXPECT_EQ(successes, 1);
    // 2.4 s is just short of the delay and the next 0.1 s reaches it; at 2.5 s the status is gone
    // altogether, not merely changed.
    timers.advance(2.4);
    EXPECT_EQ(runner->status("quick")->state, State::succeeded);
    timers.advance(0.1);
    EXPECT_FALSE(runner->status("quick"));

    // A rerun within the 2.5 s runs; the first run's delay finds it running and keeps it.
    const QString mark = dir.path() + QStringLiteral("/mark");
    const QString go = dir.path() + QStringLiteral("/go");
    // The first run finds no mark, creates it and ends at once. The second finds the mark and
    // waits for the go file, so one script gives a quick run followed by a long one.
    writeScript(folder, "twice",
                QStringLiteral("if [ -e '%1' ]; then while [ ! -e '%2' ]; do sleep 0.01; done; else touch '%1'; fi")
                    .arg(mark, go)
                    .toUtf8());
    runner->run("twice");
    ASSERT_TRUE(waitFor([&] { return runner->status("twice")->state == State::succeeded; }));
    timers.advance(1);
    runner->run("twice");
    EXPECT_EQ(runner->status("twice")->state, State::running);
    // The clock now stands 3 s after the first success, past its 2.5 s, while the rerun started at
    // 1 s is still going. A clearing that did not look at the state would remove the running
    // status here.
    timers.advance(2);
    EXPECT_EQ(runner->status("twice")->state, State::running);
    release(go);
    ASSERT_TRUE(waitFor([&] { return runner->status("twice")->state == State::succeeded; }));
    // The rerun's success gets a full delay of its own, counted from its own end.
    timers.advance(2.5);
    EXPECT_FALSE(runner->status("twice"));
}

TEST_F(ShortcutRunnerTest, FailuresCarryAMessageAndTheLastFailure) {
    struct Case {
        const char* name;
        QByteArray body;
        QString message;
    };
    // Without error text the message falls back to the exit code. Otherwise it is the first line
    // that is not blank, trimmed and without a leading "Error: ". The byte written as octal 377 is
    // not valid UTF-8 and becomes U+FFFD. A script killed by SIGTERM, signal 15, reports 128 + 15
    // = 143.
    const std::vector<Case> cases = {
        {"plain exit", "exit 1", "The shortcut failed (exit code 1)."},
        {"error line", "echo 'Error: disk full' >&2\nexit 2", "disk full"},
        {"first line of many", "printf '\\n  first thing\\nsecond\\n' >&2\nexit 3", "first thing"},
        {"invalid utf8", "printf 'bad \\377 byte' >&2\nexit 4", QStringLiteral("bad \uFFFD byte")},
        {"signal", "kill -TERM $$", "The shortcut failed (exit code 143)."},
    };
    auto runner = makeRunner();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeScript(folder, c.name, c.body);
        runner->run(c.name);
        ASSERT_TRUE(waitFor([&] { return runner->status(c.name)->state != State::running; }));
        EXPECT_EQ(runner->status(c.name), (AppShortcutRunner::Status{State::failed, c.message}));
        // Every case has its own name, so this also shows that a later failure replaces the
        // earlier one.
        EXPECT_EQ(runner->lastFailure(), (AppShortcutRunner::Failure{c.name, c.message}));
    }
    // A new run of the failed one clears the failure line at once.
    writeScript(folder, "signal", "true");
    // The failure has to be gone when run returns, so the next check does not wait for the script.
    runner->run("signal");
    EXPECT_FALSE(runner->lastFailure());
    ASSERT_TRUE(waitFor([&] { return runner->status("signal")->state == State::succeeded; }));
    // The five failures before this must not have called succeeded; the one call comes from the
    // last run.
    EXPECT_EQ(successes, 1);
}

TEST_F(ShortcutRunnerTest, NamesAreFilesOfTheFolderOnly) {
    const QString outside = dir.path() + QStringLiteral("/x");
    // This script and "a/b" below would both create the same x.ran file, so one check at the end
    // covers both ways out of the folder's top level.
    writeScript(dir.path(), "x", QStringLiteral("touch '%1.ran'").arg(outside).toUtf8());
    QDir(folder).mkdir("a");
    writeScript(folder + QStringLiteral("/a"), "b", QStringLiteral("touch '%1.ran'").arg(outside).toUtf8());
    auto runner = makeRunner();
    // The last name is built with an explicit length of 5 to keep its embedded NUL; read as a C
    // string it would shrink to "nul". The directory "a" exists but is not a script, so it is
    // refused like a missing name.
    for (const QString& name : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral(".."),
                               QStringLiteral("."), QStringLiteral("a"), QStringLiteral("nothing"),
                               QString::fromUtf16(u"nul\0x", 5)}) {
        SCOPED_TRACE(name.toStdString());
        // Called directly, execute returns when it is done, so no waiting is needed. A refusal
        // gives exit status -1 and puts the message in error.
        const auto result = AppShortcutRunner::execute(folder, {"run", name});
        EXPECT_EQ(result.exitStatus, -1);
        EXPECT_EQ(result.error, QStringLiteral("No shortcut named \"%1\".").arg(name));
    }
    // The same refusal through a runner ends as an ordinary failed run with the same text.
    runner->run("../x");
    ASSERT_TRUE(waitFor([&] { return runner->status("../x")->state == State::failed; }));
    EXPECT_EQ(runner->failureMessage(), "No shortcut named \"../x\".");
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral(".ran")));
}

TEST_F(ShortcutRunnerTest, OddNamesRunAsThatFileWithNoArgumentsAndNoInput) {
    auto runner = makeRunner();
    const QString out = dir.path() + QStringLiteral("/out");
    // Names that would be split, unquoted, taken for an option or expanded if they went through a
    // shell command line.
    for (const QString& name : {QStringLiteral("with spaces"), QStringLiteral("it's \"quoted\""),
                               QStringLiteral("-n"), QStringLiteral("$(touch pwned)")}) {
        SCOPED_TRACE(name.toStdString());
        // Removes the previous round's output, so an old file cannot satisfy the comparison below.
        QFile::remove(out);
        // Prints its own name, its argument count and whatever standard input holds.
        writeScript(folder, name,
                    QStringLiteral("{ basename \"$0\"; echo \"$#\"; cat; } > '%1'").arg(out).toUtf8());
        runner->run(name);
        ASSERT_TRUE(waitFor([&] { return runner->status(name) && runner->status(name)->state != State::running; }));
        EXPECT_EQ(runner->status(name)->state, State::succeeded);
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Nothing may follow the "0" line: cat copies standard input, which therefore has to be at
        // its end from the start.
        EXPECT_EQ(QString::fromUtf8(file.readAll()), name + QStringLiteral("\n0\n"));
    }
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + QStringLiteral("/pwned")));
}

TEST_F(ShortcutRunnerTest, ReadsBothStreamsAtOnceAndDecodesInvalidUtf8) {
    // More than a pipe holds on each stream, standard error first.
    writeScript(folder, "loud", "head -c 50000 /dev/zero | tr '\\0' e >&2\nhead -c 50000 /dev/zero | tr '\\0' o\nprintf '\\377'");
    // Each stream stays below the 64 KiB bound that the next test checks, so all of it must come
    // back and neither may leak into the other.
    const auto result = AppShortcutRunner::execute(folder, {"run", "loud"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.error.size(), 50000);
    // The single invalid byte at the end becomes one replacement character.
    EXPECT_EQ(result.output, QString(50000, u'o') + QChar(0xFFFD));
}

TEST_F(ShortcutRunnerTest, OutputPastItsBoundIsDroppedAndStandardErrorKeepsItsTail) {
    // Megabytes on both streams: standard output keeps its first 64 KiB, standard error its
    // last whole lines within 64 KiB, so a script that prints without end costs no memory.
    writeScript(folder, "chatty",
                "head -c 5000000 /dev/zero | tr '\\0' o\n"
                "yes 'noise line' | head -n 200000 >&2\n"
                "printf 'Error: disk \\377 on fire\\n' >&2\n"
                "exit 2");
    const auto result = AppShortcutRunner::execute(folder, {"run", "chatty"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.output, QString(64 * 1024, u'o'));
    // The last 65536 bytes of standard error hold the 22-byte closing line, 5955 noise lines of 11
    // bytes and 9 bytes of a cut one. Without the cut part 65527 remain, and U+FFFD takes 2 bytes
    // more than the byte it replaces, giving 65529.
    EXPECT_LE(result.error.toUtf8().size(), 64 * 1024);
    EXPECT_TRUE(result.error.startsWith(u"noise line\n"_s)) << "a cut line is dropped whole";
    EXPECT_TRUE(result.error.endsWith(u"noise line\nError: disk \uFFFD on fire\n"_s));
}

TEST_F(ShortcutRunnerTest, ARunEndsWithItsScriptNotWithWhatTheScriptLeftRunning) {
    // The script starts a program in the background that keeps its output pipes, as an
    // editor or a browser would, and exits.
    const QString gate = dir.path() + QStringLiteral("/gate");
    const QString done = dir.path() + QStringLiteral("/done");
    // The background reader blocks on this named pipe until a writer opens it, so the test decides
    // when that program goes on.
    ASSERT_EQ(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
    writeScript(folder, "spawner",
                QStringLiteral("(read line < '%1'; echo late; echo late >&2; touch '%2') &\necho started")
                    .arg(gate, done)
                    .toUtf8());
    auto runner = makeRunner();
    runner->run(QStringLiteral("spawner"));
    // The outcome is stored and asserted later. Asserting here would leave the test before the
    // gate is opened and the background program would stay blocked.
    const bool ended = waitFor([&] {
        const auto status = runner->status(QStringLiteral("spawner"));
        return status && status->state != State::running;
    });
    // The background program goes on; what it writes later is read and dropped, so it
    // neither blocks nor dies of a closed pipe.
    {
        QFile release(gate);
        // Opening a named pipe for writing blocks until a reader has it open, so the line cannot
        // be sent too early.
        ASSERT_TRUE(release.open(QIODevice::WriteOnly));
        release.write("go\n");
    }
    ASSERT_TRUE(ended) << "the run stayed running while its background program lived";
    EXPECT_EQ(runner->status(QStringLiteral("spawner"))->state, State::succeeded);
    // The script touches this file after both late writes, so its existence shows that neither
    // write blocked or killed the program.
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(done); })) << "the background program did not finish";
}

TEST_F(ShortcutRunnerTest, FavoritesAreReadFromTheSettingsEachTime) {
    auto runner = makeRunner();
    EXPECT_TRUE(runner->favorites().isEmpty());
    // Written after the runner was made and already asked once, so a cached list would fail. The
    // blank entry and the second "b" are dropped, and the first occurrence decides the order.
    settings.setValue(AppShortcutRunner::favoritesKey, QStringLiteral("b\n\na\nb"));
    EXPECT_EQ(runner->favorites(), (QStringList{"b", "a"}));
}

TEST(ShortcutRunnerFolder, DisplayFolderWritesTheHomeAsTilde) {
    const QString home = QDir::homePath();
    EXPECT_EQ(AppShortcutRunner::displayFolder(home + QStringLiteral("/.local/share/Orbly/Shortcuts")), "~/.local/share/Orbly/Shortcuts");
    EXPECT_EQ(AppShortcutRunner::displayFolder(QStringLiteral("/srv/x")), "/srv/x");
    // This path begins with the same characters as the home but names a sibling folder. The match
    // has to end at a path separator.
    EXPECT_EQ(AppShortcutRunner::displayFolder(home + QStringLiteral("x/y")), home + QStringLiteral("x/y"));
}

}  // namespace
}  // namespace orbly
