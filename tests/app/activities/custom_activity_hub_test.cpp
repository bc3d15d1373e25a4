/*
 * Exercises the hub through which scripts show activities, from the shell tool over the socket to
 * the published callbacks. Some tests run the installed tool as a real process, others hand
 * commands straight to the hub, which answers with the same text the tool turns into its exit
 * status and message. The hub publishes what to show and, separately, what has ended, and the
 * fixture writes both into one log so their order can be checked. Expiry follows the manual clock,
 * while the exit of an owning process is a real event that has to be waited for. The last tests
 * cover installing the tool and the shell lines that put it on the path.
 */
#include "app/activities/custom_activity_hub.h"

#include "kit/activities/custom_activity_channel.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "tests/kit/activities/activities_test_support.h"
#include "tests/support/raw_socket_client.h"
#include "tests/support/temp_dir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Sets only the action and the id; the remaining fields keep their defaults, and a test fills in
// what it needs, such as the pid.
CustomActivityCommand command(CustomActivityCommand::Action action, const QString& id) {
    CustomActivityCommand c;
    c.action = action;
    c.id = id;
    return c;
}

// A hub in a private home (HOME and XDG_RUNTIME_DIR of a temporary folder) on a clock the
// test moves. What it publishes is logged in order.
class CustomActivityHubTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        variables["HOME"] = home.string();
        variables["XDG_RUNTIME_DIR"] = runtime.string();
        makeHub();
    }

    void makeHub() {
        // The environment is put together here, so a test that edits the variables calls makeHub
        // again. The new hub is built before the old one is destroyed, which is why callers do so
        // only when the old one is not running. The logs belong to the fixture and carry over.
        hub = std::make_unique<CustomActivityHub>(clock, environment());
        hub->onCurrent = [this](const std::optional<CustomActivity>& activity) {
            currents.push_back(activity);
            // Both callbacks append to this list, since the separate vectors could not show which
            // of the two fired first.
            events << (activity ? QStringLiteral("current ") + activity->id : QStringLiteral("current none"));
        };
        hub->onEnded = [this](const CustomActivity& activity) {
            ended.push_back(activity);
            events << QStringLiteral("ended ") + activity.id;
        };
    }

    PathEnvironment environment() const { return testing::environmentWith(variables); }

    fs::path socketPath() const { return runtime / "Orbly" / "activity.sock"; }
    // The default place under HOME. It holds only while XDG_DATA_HOME is unset, so tests that set
    // that variable spell out their own path.
    fs::path toolPath() const { return home / ".local" / "share" / "Orbly" / "bin" / "orbly"; }

    // The installed tool under dash, with the environment a shell of this user has.
    testing::ToolRun runTool(const QStringList& arguments) {
        // The fixture's variables are laid over the base environment, so the tool looks for the
        // socket where the hub opened it.
        QProcessEnvironment env = testing::toolEnvironment();
        for (const auto& [name, value] : variables) {
            env.insert(QString::fromStdString(name), QString::fromStdString(value));
        }
        return testing::runTool(toolPath(), arguments, env);
    }

    TempDir dir;
    fs::path home = dir / "home";
    fs::path runtime = dir / "run";
    std::map<std::string, std::string> variables;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100.0, 1.75e9);
    std::unique_ptr<CustomActivityHub> hub;
    std::vector<std::optional<CustomActivity>> currents;
    std::vector<CustomActivity> ended;
    QStringList events;
};

TEST_F(CustomActivityHubTest, TheToolDrivesTheHub) {
    hub->start();
    ASSERT_TRUE(hub->isRunning()) << hub->lastError().value_or(QString()).toStdString();
    EXPECT_EQ(hub->lastError(), std::nullopt);
    struct stat info {};
    // lstat does not follow links, so the path itself has to be the socket.
    ASSERT_EQ(::lstat(socketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Only the owner may read or write. The mask keeps the set-id and sticky bits in the
    // comparison, so a stray one would fail it too.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(testing::modeOf(toolPath()), 0700);
    // Nothing shown yet; the first publish is the start's.
    EXPECT_TRUE(currents.empty());

    auto run = runTool({"activity", "start", "--id", "build", "--title", "Building", "--symbol", "hammer"});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(currents.empty());
    ASSERT_TRUE(currents.back().has_value());
    EXPECT_EQ(currents.back()->title, QStringLiteral("Building"));
    EXPECT_EQ(currents.back()->symbol, QStringLiteral("hammer"));
    EXPECT_EQ(currents.back()->progress, std::nullopt);

    run = runTool({"activity", "progress", "--id", "build", "40%"});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(currents.back().has_value());
    // The percentage is stored as a fraction, 40% as 0.4. The fallback of -1 makes a missing
    // progress fail instead of passing as zero.
    EXPECT_DOUBLE_EQ(currents.back()->progress.value_or(-1), 0.4);

    // Cleared so that the log holds only what the end causes.
    events.clear();
    run = runTool({"activity", "end", "--id", "build", "--status", "ok"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The end is announced before the ears are emptied.
    EXPECT_EQ(events, (QStringList{"ended build", "current none"}));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].state, CustomActivity::State::succeeded);
    // A successful end fills the progress: it was 0.4 a moment ago and the ended activity carries
    // 1.0. The title given at the start is kept.
    EXPECT_EQ(ended[0].progress, 1.0);
    EXPECT_EQ(ended[0].title, QStringLiteral("Building"));

    run = runTool({"activity", "end", "--id", "nope"});
    // Status 1 means that the hub was reached and refused; the tool prints the hub's reason on its
    // error output.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "orbly: error: no activity with id 'nope'\n");

    // A secret typed on a command line never reaches the ears.
    run = runTool({"activity", "start", "--id", "db", "--title", "mysql --password hunter2",
                   "--message", "token=abc --token s3cr3tTok"});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(currents.back().has_value());
    // The text before the secret has to survive, so dropping the whole title would not pass.
    EXPECT_TRUE(currents.back()->title.startsWith(QStringLiteral("mysql --password "))) << currents.back()->title.toStdString();
    EXPECT_FALSE(currents.back()->title.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(currents.back()->message.value_or(QString()).contains(QStringLiteral("s3cr3tTok")));

    events.clear();
    hub->stop();
    // The activity "db" was still showing, so stopping takes it off the ears, but it is not
    // reported as ended.
    EXPECT_EQ(events, QStringList{"current none"});
    // symlink_status looks at the entry itself, so even a dangling link left at the path would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath())));
    run = runTool({"activity", "start", "--id", "build"});
    // Status 3 tells a script that no hub is listening, as distinct from the 1 of a refusal.
    EXPECT_EQ(run.status, 3);
}

TEST_F(CustomActivityHubTest, SixteenActivitiesAtMost) {
    hub->start();
    ASSERT_TRUE(hub->isRunning());
    for (int i = 0; i < 16; ++i) {
        // Fills the store with a0 to a15 without starting sixteen processes.
        EXPECT_EQ(hub->handle(command(CustomActivityCommand::Action::start, QStringLiteral("a%1").arg(i))), "ok");
    }
    auto run = runTool({"activity", "start", "--id", "seventeen"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "orbly: error: too many activities (end some first)\n");
    // The limit concerns new ids only. Progress on a3 and a second start of a4 touch entries that
    // exist, so both succeed and the count stays at 16.
    EXPECT_EQ(runTool({"activity", "progress", "--id", "a3", "0.5"}).status, 0);
    EXPECT_EQ(runTool({"activity", "start", "--id", "a4", "--title", "Again"}).status, 0);
    EXPECT_EQ(hub->store().entries().size(), 16u);
    EXPECT_FALSE(hub->store().entries().contains(QStringLiteral("seventeen")));
}

TEST_F(CustomActivityHubTest, OwnersThatExitTakeTheirActivitiesAlong) {
    hub->start();
    ASSERT_TRUE(hub->isRunning());
    QProcess owner;
    // Any process that outlasts the test would do; it serves only as an owner to be killed.
    owner.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(owner.waitForStarted());
    const auto pid = static_cast<std::int32_t>(owner.processId());

    auto run = runTool({"activity", "start", "--id", "job", "--pid", QString::number(pid)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(hub->store().entries().at(QStringLiteral("job")).pid, pid);
    // The hub watches the owner from the moment the start is accepted.
    EXPECT_EQ(hub->watchedOwners(), std::set<std::int32_t>{pid});
    ASSERT_TRUE(currents.back().has_value());

    owner.kill();
    // Reaps the child as well; until then the killed process would still hold its pid as a zombie.
    owner.waitForFinished();
    // Turns the event loop so the hub can notice the exit. The 30 s are an upper limit; the wait
    // ends as soon as the store is empty.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hub->store().entries().empty(); }, 30000));
    EXPECT_TRUE(ended.empty()) << "an owner's exit is no end";
    EXPECT_EQ(currents.back(), std::nullopt);
    EXPECT_TRUE(hub->watchedOwners().empty());

    // An owner that has already gone is no owner: the activity stays until it is stale.
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList{});
    ASSERT_TRUE(gone.waitForStarted());
    const auto gonePID = static_cast<std::int32_t>(gone.processId());
    // Once this returns the process is finished and reaped, so the pid in the next command names
    // no running owner.
    ASSERT_TRUE(gone.waitForFinished());
    CustomActivityCommand orphan = command(CustomActivityCommand::Action::start, QStringLiteral("orphan"));
    orphan.pid = gonePID;
    EXPECT_EQ(hub->handle(orphan), "ok");
    // The start is accepted but the dead pid is dropped, which leaves an ordinary activity without
    // an owner to watch.
    EXPECT_EQ(hub->store().entries().at(QStringLiteral("orphan")).pid, std::nullopt);
    EXPECT_TRUE(hub->watchedOwners().empty());
}

TEST_F(CustomActivityHubTest, StaleActivitiesExpireUnlessTheirOwnerLives) {
    hub->start();
    ASSERT_TRUE(hub->isRunning());
    // With nothing in the store there is nothing to expire, so no timer runs.
    EXPECT_FALSE(hub->expiryTimer().isActive());
    EXPECT_EQ(hub->handle(command(CustomActivityCommand::Action::start, QStringLiteral("lone"))), "ok");
    // Half a second after the expiry, within the timer's tolerance.
    ASSERT_TRUE(hub->expiryTimer().isActive());
    // An activity lives 1800 s after its last update: 1,800,000 ms plus the margin of 500.
    EXPECT_EQ(hub->expiryTimer().interval(), 1'800'500);
    EXPECT_EQ(hub->expiryTimer().timerType(), Qt::PreciseTimer);

    clock->advance(1);
    CustomActivityCommand owned = command(CustomActivityCommand::Action::start, QStringLiteral("owned"));
    // This test's own process is the owner, so it is certain to be alive at each check.
    owned.pid = static_cast<std::int32_t>(::getpid());
    EXPECT_EQ(hub->handle(owned), "ok");
    // The earliest expiry still rules: 1799 s plus the margin from now.
    EXPECT_EQ(hub->expiryTimer().interval(), 1'799'500);

    // A check just before the expiry keeps everything and comes back no sooner than 1 s.
    clock->advance(1798.9);
    // Called by hand, because advancing the manual clock does not move the real timer. "lone" is 1
    // + 1798.9 = 1799.9 s old, so 0.1 s remain; with the margin that makes 600 ms, which the lower
    // bound raises to 1000.
    hub->fireExpiry();
    EXPECT_EQ(hub->store().entries().size(), 2u);
    EXPECT_EQ(hub->expiryTimer().interval(), 1000);

    clock->advance(0.6);
    // "lone" has now reached 1800.5 s and goes. "owned" started one second later, stands at 1799.5
    // s and takes over the ears.
    hub->fireExpiry();
    EXPECT_FALSE(hub->store().entries().contains(QStringLiteral("lone")));
    EXPECT_EQ(currents.back()->id, QStringLiteral("owned"));
    // Its owner lives: once stale it is renewed, not removed.
    clock->advance(0.5);
    hub->fireExpiry();
    ASSERT_TRUE(hub->store().entries().contains(QStringLiteral("owned")));
    // The renewal counts as an update at the present time, so the timer is back to the full 1800 s
    // plus the margin.
    EXPECT_EQ(hub->store().entries().at(QStringLiteral("owned")).updatedAt, secondsSinceReferenceDate(clock->now()));
    EXPECT_EQ(hub->expiryTimer().interval(), 1'800'500);
    // Neither the removal of "lone" nor the renewal of "owned" counts as an end.
    EXPECT_TRUE(ended.empty());
}

TEST_F(CustomActivityHubTest, StartAndStopAreIdempotentAndStoppedHubsChangeNothing) {
    // A hub that was never started refuses the command with a reason, stores nothing and publishes
    // nothing.
    EXPECT_EQ(hub->handle(command(CustomActivityCommand::Action::start, QStringLiteral("x"))),
              "error: scripts & builds is off in Orbly");
    EXPECT_TRUE(currents.empty());
    // Nothing was shown before, so this stop has no change to announce.
    hub->stop();
    EXPECT_TRUE(currents.empty());

    hub->start();
    struct stat first {};
    ASSERT_EQ(::lstat(socketPath().c_str(), &first), 0);
    hub->start();
    struct stat second {};
    ASSERT_EQ(::lstat(socketPath().c_str(), &second), 0);
    // The same inode means that the second start kept the open socket; closing and binding again
    // would have made a new file and cut off connected clients.
    EXPECT_EQ(first.st_ino, second.st_ino);

    EXPECT_EQ(hub->handle(command(CustomActivityCommand::Action::start, QStringLiteral("x"))), "ok");
    // A progress that changes nothing shown publishes nothing.
    CustomActivityCommand same = command(CustomActivityCommand::Action::progress, QStringLiteral("x"));
    EXPECT_EQ(hub->handle(same), "ok");
    EXPECT_EQ(events, QStringList{"current x"});
    // The first stop clears the ears, the second finds them clear and stays silent.
    hub->stop();
    hub->stop();
    EXPECT_EQ(events, (QStringList{"current x", "current none"}));
    EXPECT_FALSE(hub->expiryTimer().isActive());
    // What was last published outlives the stop: a restart has nothing new to say.
    hub->start();
    EXPECT_TRUE(hub->isRunning());
    EXPECT_EQ(events, (QStringList{"current x", "current none"}));
    // The activities do not outlive a stop, so "x" would have to be started again.
    EXPECT_TRUE(hub->store().entries().empty());
}

TEST_F(CustomActivityHubTest, StartFailuresAreReportedAndLeaveOtherFilesAlone) {
    // A socket left by an earlier run is replaced.
    fs::create_directories(socketPath().parent_path());
    {
        // Binding and closing leaves the socket file behind with nobody listening, as a run that
        // ended without cleaning up does.
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The structure is zeroed and one byte is held back, so the copied path is terminated.
        std::strncpy(address.sun_path, socketPath().c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(stale);
    }
    hub->start();
    EXPECT_TRUE(hub->isRunning());
    // A client gets through, so the new socket is really listening and not merely present as a
    // file.
    EXPECT_TRUE(testing::RawClient(socketPath().string()).connected());
    // The stop removes the socket, which frees the path for the plain file written next.
    hub->stop();

    // Anything else at the path stays, and the hub stays stopped.
    testing::writeBytes(socketPath(), "not a socket");
    hub->start();
    EXPECT_FALSE(hub->isRunning());
    // The hub does not clear away a file that is not a socket, so bind finds the path taken and
    // its system error becomes part of the message.
    EXPECT_EQ(hub->lastError(), QStringLiteral("Couldn't open the activity socket (bind: Address already in use)."));
    EXPECT_EQ(testing::readBytes(socketPath()), "not a socket");

    // A path of 104 bytes cannot be an address: nothing is bound.
    const std::string prefix = (dir / "r").string();
    const std::string suffix = "/Orbly/activity.sock";
    // Pads the folder name until the whole socket path has the wanted length: the suffix has 20
    // bytes, so a prefix of 30 gets 54 fillers, and 30 + 54 + 20 = 104. The prefix may therefore
    // have at most 84 bytes.
    const fs::path longRuntime = prefix + std::string(104 - prefix.size() - suffix.size(), 'x');
    ASSERT_EQ((longRuntime / "Orbly" / "activity.sock").string().size(), 104u);
    // The folder is made in advance, so the length is the only thing that can stop the start.
    fs::create_directories(longRuntime);
    variables["XDG_RUNTIME_DIR"] = longRuntime.string();
    makeHub();
    hub->start();
    EXPECT_FALSE(hub->isRunning());
    // Linux has room for 108 bytes in a socket address, so the refusal at 104 comes from the hub's
    // own limit and not from bind.
    EXPECT_EQ(hub->lastError(), QStringLiteral("The socket path is too long for this system."));
    EXPECT_FALSE(fs::exists(fs::symlink_status(longRuntime / "Orbly" / "activity.sock")));

    // A working start clears the error.
    variables["XDG_RUNTIME_DIR"] = runtime.string();
    // The plain file from the second step still occupies the path and would make this start fail
    // again.
    fs::remove(socketPath());
    makeHub();
    hub->start();
    EXPECT_TRUE(hub->isRunning());
    EXPECT_EQ(hub->lastError(), std::nullopt);
}

TEST_F(CustomActivityHubTest, InstallToolWritesOnlyWhatDiffers) {
    // Installing is a static call that needs only the environment; no hub has been started here.
    const auto tool = CustomActivityHub::installTool(environment());
    ASSERT_EQ(tool, toolPath());
    EXPECT_EQ(testing::readBytes(*tool), CustomActivityChannel::script().toStdString());
    EXPECT_EQ(testing::modeOf(*tool), 0700);
    struct stat first {};
    ASSERT_EQ(::stat(tool->c_str(), &first), 0);

    EXPECT_EQ(CustomActivityHub::installTool(environment()), tool);
    struct stat second {};
    ASSERT_EQ(::stat(tool->c_str(), &second), 0);
    // Replacing the file would change the inode and writing in place would change the time, so
    // both being equal shows that the second call left it untouched.
    EXPECT_EQ(second.st_ino, first.st_ino);
    EXPECT_EQ(second.st_mtim.tv_sec, first.st_mtim.tv_sec);
    EXPECT_EQ(second.st_mtim.tv_nsec, first.st_mtim.tv_nsec);

    // Edited by hand (and its mode loosened): the next call restores both.
    testing::writeBytes(*tool, "#!/bin/sh\necho edited\n");
    ::chmod(tool->c_str(), 0755);
    EXPECT_EQ(CustomActivityHub::installTool(environment()), tool);
    EXPECT_EQ(testing::readBytes(*tool), CustomActivityChannel::script().toStdString());
    // The mode is put right as well, so the 0755 set above does not survive.
    EXPECT_EQ(testing::modeOf(*tool), 0700);

    // A data folder that cannot be made gives nothing.
    testing::writeBytes(dir / "file", "x");
    // A regular file stands where the data folder should be, so no directory can be created
    // beneath it.
    variables["XDG_DATA_HOME"] = (dir / "file").string();
    EXPECT_EQ(CustomActivityHub::installTool(environment()), std::nullopt);
    // Asking for the shell lines installs the tool first, so the same failure leaves no lines to
    // return.
    EXPECT_EQ(CustomActivityHub::shellSetup(true, environment()), std::nullopt);
}

TEST_F(CustomActivityHubTest, InstallToolRemovesLeftoversOfAnInterruptedInstall) {
    const fs::path folder = toolPath().parent_path();
    fs::create_directories(folder);
    const fs::path leftover = folder / ".orbly.0123456789ab.tmp";
    // Has the same shape as the leftover but another tool's name, so a clean-up that went by the
    // ending alone would wrongly take it.
    const fs::path foreign = folder / ".other-tool.0123456789ab.tmp";
    // Once before the tool is there and once when it is already up to date.
    for (int run = 0; run < 2; ++run) {
        // Names the round in a failure message, since both rounds run the same checks.
        SCOPED_TRACE(run);
        testing::writeBytes(leftover, std::string(4096, 'x'));
        testing::writeBytes(foreign, "x");
        // In the first round this call installs the tool; in the second the content already
        // matches, and the clean-up has to happen although nothing is written.
        ASSERT_EQ(CustomActivityHub::installTool(environment()), toolPath());
        EXPECT_FALSE(fs::exists(leftover));
        EXPECT_TRUE(fs::exists(foreign));
    }
}

TEST_F(CustomActivityHubTest, ShellSetupQuotesTheToolFolder) {
    // A space and an apostrophe in one name: the space needs quoting and the apostrophe would end
    // a single-quoted string.
    const fs::path data = dir / "it's data";
    variables["XDG_DATA_HOME"] = data.string();
    const QString folder = QString::fromStdString(dir.path().string());
    // Inside single quotes an apostrophe is written by closing the quote, adding an escaped one
    // and opening it again, so it's becomes it'\''s. PATH sits in double quotes outside of that,
    // so the shell expands it when the line runs.
    const QString exportLine = QStringLiteral("export PATH='") + folder +
                               QStringLiteral("/it'\\''s data/Orbly/bin':\"$PATH\"\n");
    EXPECT_EQ(CustomActivityHub::shellSetup(false, environment()), exportLine);
    const QString tool = QString::fromStdString((data / "Orbly" / "bin" / "orbly").string());
    // With true, the same export line is followed by an empty line and the zsh hook, which gets
    // the tool's full path.
    EXPECT_EQ(CustomActivityHub::shellSetup(true, environment()),
              exportLine + QStringLiteral("\n") + CustomActivityChannel::zshHook(tool, 10) + QStringLiteral("\n"));
    // The call has also installed the tool, under XDG_DATA_HOME this time, so the exported folder
    // already holds it.
    EXPECT_EQ(testing::modeOf(data / "Orbly" / "bin" / "orbly"), 0700);
}

}  // namespace
}  // namespace orbly
