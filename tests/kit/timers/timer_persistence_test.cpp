/*
 * Checks how timers, stopwatch and focus cycle are turned into JSON and kept in a file between
 * runs. The codec decides whether the bytes can be read at all: odd values are clamped or a single
 * timer is dropped, while a broken shape or another version is an error. The persistence builds on
 * that by moving a file it cannot use aside before anything new is written, so that saved timers
 * are not lost. The last test covers the delayed writer, which saves the newest of several
 * snapshots.
 */
#include "kit/foundation/l10n.h"
#include "kit/timers/timer_codec.h"
#include "kit/timers/timer_persistence.h"
#include "tests/support/failing_file_ops.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <limits>
#include <random>
#include <string_view>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::modeOf;
using testing::readBytes;
using testing::writeBytes;
using CodecError = TimerCodec::CodecError;

// A fixed id lets the tests compare encoded text byte for byte and find the same timer again after
// loading.
const Uuid kTimerID = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

constexpr char kIdleFocus[] =
    R"({"completedOnDay":0,"dayStart":0,"phase":"work","phaseDuration":0,"session":1,)"
    R"("settings":{"longBreakMinutes":15,"sessionsPerCycle":4,"shortBreakMinutes":5,"workMinutes":25},)"
    R"("status":{"idle":{}}})";

// Writes the keys in the codec's sorted order, so the result can serve as expected output as well
// as input. An empty focus leaves the key out altogether. The parts are inserted unchecked, which
// lets tests pass in broken JSON.
std::string file(const std::string& focus, const std::string& stopwatch, const std::string& timers,
                 const std::string& version = "1") {
    std::string text = "{";
    if (!focus.empty()) {
        text += "\"focus\":" + focus + ",";
    }
    return text + "\"stopwatch\":" + stopwatch + ",\"timers\":" + timers + ",\"version\":" + version + "}";
}

// The meaning of time depends on the state: the end for a running timer, the seconds left for a
// paused one and the moment of finishing for a finished one. It is text so that a test can pass a
// value of the wrong type.
std::string timer(const std::string& state, const std::string& time, const std::string& duration = "300") {
    return R"({"duration":)" + duration + R"(,"id":")" + kTimerID.toString() + R"(","label":"Tea","state":")" +
           state + R"(","time":)" + time + "}";
}

class TimerPersistenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    }

    TempDir dir;
    // Built from the path of dir, which must therefore be declared first.
    TimerPersistence persistence{dir.path()};
    fs::path folder() const { return dir.path() / "Orbly"; }
};

TEST_F(TimerPersistenceTest, EncodesCompactlyWithSortedKeys) {
    TimerSnapshot snapshot;
    snapshot.board.add(QStringLiteral("Tea"), kTimerID, 300, 800000000.5);
    // The stored time is the end, 800000000.5 + 300 = 800000300.5. A stopwatch that is not running
    // has no "startedAt" key.
    const std::string expected = file(kIdleFocus, R"({"accumulated":0,"laps":[]})",
                                      "[" + timer("running", "800000300.5") + "]");
    EXPECT_EQ(TimerCodec::encode(snapshot), expected);
    EXPECT_EQ(TimerCodec::decode(expected), snapshot);

    // A label that starts with U+FEFF keeps it (Qt's UTF-8 decoding would drop it).
    TimerSnapshot marked;
    marked.board.add(QStringLiteral("\uFEFF\uFEFFTea"), kTimerID, 300, 800000000.5);
    EXPECT_EQ(TimerCodec::decode(*TimerCodec::encode(marked)), marked);
}

TEST_F(TimerPersistenceTest, EncodesARunningCycleAndStopwatch) {
    TimerSnapshot snapshot;
    snapshot.board.stopwatch() = Stopwatch(12.5, 100.25, {3, 7.5});
    snapshot.focus.completedOnDay = 2;
    snapshot.focus.dayStart = 86400;
    snapshot.focus.lastEnded = PomodoroCycle::Ended{FocusPhase::work, 2, 86400};
    snapshot.focus.start(90000);
    snapshot.focus.lastEnded = PomodoroCycle::Ended{FocusPhase::shortBreak, 1, std::nullopt};
    const std::string bytes = *TimerCodec::encode(snapshot);
    // The phase was not counted on a day, so "countedOnDay" is left out rather than written as
    // null.
    EXPECT_NE(bytes.find(R"("lastEnded":{"phase":"shortBreak","session":1})"), std::string::npos) << bytes;
    // The work phase of 1500 s started at 90000, which puts its end at 91500.
    EXPECT_NE(bytes.find(R"("status":{"running":{"endsAt":91500}})"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find(R"("stopwatch":{"accumulated":12.5,"laps":[3,7.5],"startedAt":100.25})"), std::string::npos)
        << bytes;
    EXPECT_EQ(TimerCodec::decode(bytes), snapshot);

    snapshot.focus.lastEnded = PomodoroCycle::Ended{FocusPhase::work, 1, 86400};
    EXPECT_NE(TimerCodec::encode(snapshot)->find(R"("lastEnded":{"countedOnDay":86400,"phase":"work","session":1})"),
              std::string::npos);

    // JSON has no way to write infinity, so encoding fails as a whole instead of producing a file
    // that could not be read back.
    snapshot.board.stopwatch().accumulated = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(TimerCodec::encode(snapshot));
}

TEST_F(TimerPersistenceTest, DecodeKeepsWhatItCanOfEachTimer) {
    // An unknown state drops only that timer. Values out of range are repaired instead: -4 s left
    // becomes 0 and a length of 0.25 s becomes 1.
    const std::string timers = "[" + timer("stopped", "5") + "," + timer("paused", "-4") + "," +
                               timer("finished", "7", "0.25") + "]";
    const auto decoded = TimerCodec::decode(file("", R"({"accumulated":-2,"laps":[1]})", timers));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->board.timers().size(), 2u);
    EXPECT_EQ(decoded->board.timers()[0].state, CountdownTimer::State(CountdownTimer::Paused{0}));
    EXPECT_EQ(decoded->board.timers()[1].duration, 1);
    EXPECT_EQ(decoded->board.timers()[1].state, CountdownTimer::State(CountdownTimer::Finished{7}));
    EXPECT_EQ(decoded->board.stopwatch().accumulated, 0);
    // A file without a focus part is valid and gives an idle cycle with the standard settings.
    EXPECT_EQ(decoded->focus, PomodoroCycle(PomodoroSettings(25, 5, 15, 4)));
}

TEST_F(TimerPersistenceTest, DecodeRefusesBrokenShapes) {
    const std::string stopwatch = R"({"accumulated":0,"laps":[]})";
    // 11 is the length of {"idle":{}}, so exactly that object is swapped out. The status names its
    // case by its single key, which makes both no key and two keys invalid.
    const std::string noKeys = std::string(kIdleFocus).replace(std::string(kIdleFocus).find(R"({"idle":{}})"), 11, "{}");
    const std::string twoKeys = std::string(kIdleFocus).replace(std::string(kIdleFocus).find(R"({"idle":{}})"), 11,
                                                                R"({"idle":{},"running":{"endsAt":1}})");
    // Unlike an unknown state or a value out of range, a missing key, a wrong type or an id that
    // does not parse makes the whole file invalid.
    const std::string cases[] = {
        "not json",
        "[]",
        file("", R"({"accumulated":0})", "[]"),
        file("", stopwatch, "[" + timer("running", "\"5\"") + "]"),
        file("", stopwatch, R"([{"duration":1,"id":"nope","label":"","state":"running","time":1}])"),
        file(noKeys, stopwatch, "[]"),
        file(twoKeys, stopwatch, "[]"),
        file(R"({"completedOnDay":0})", stopwatch, "[]"),
        file("", stopwatch, "[]", "1.5"),
    };
    for (const std::string& bytes : cases) {
        const auto decoded = TimerCodec::decode(bytes);
        ASSERT_FALSE(decoded) << bytes;
        EXPECT_EQ(decoded.error().kind, CodecError::Kind::invalidData) << bytes;
    }
    EXPECT_NE(TimerCodec::decode(file(twoKeys, stopwatch, "[]")).error().description().find(
                  "Invalid number of keys found, expected one."),
              std::string::npos);
    // A whole-number version other than 1 is reported as its own kind of error and carries the
    // number found. Version 1.5 above is not a whole number and counts as invalid data.
    EXPECT_EQ(TimerCodec::decode(file("", stopwatch, "[]", "2")).error(),
              (CodecError{CodecError::Kind::unsupportedVersion, 2, {}}));
    EXPECT_EQ(TimerCodec::decode(file("", stopwatch, "[]", "0")).error().version, 0);
}

TEST_F(TimerPersistenceTest, DamagedFocusValuesLoadClamped) {
    const std::string focus =
        R"({"completedOnDay":-3,"dayStart":0,"lastEnded":{"phase":"work","session":-9000000000000000000},)"
        R"("phase":"shortBreak","phaseDuration":-1,"session":99,)"
        R"("settings":{"longBreakMinutes":-1,"sessionsPerCycle":1000,"shortBreakMinutes":0,"workMinutes":0},)"
        R"("status":{"running":{"endsAt":-900000000000}}})";
    const auto decoded = TimerCodec::decode(file(focus, R"({"accumulated":0,"laps":[]})", "[]"));
    ASSERT_TRUE(decoded);
    PomodoroCycle cycle = decoded->focus;
    // Here 0 minutes become 1, unlike in PomodoroSettings::load, where a stored 0 gives the
    // default. The 1000 sessions come down to 8, and session 99 is then limited to those 8.
    EXPECT_EQ(cycle.settings, PomodoroSettings(1, 1, 1, 8));
    EXPECT_EQ(cycle.session, 8);
    EXPECT_EQ(cycle.completedOnDay, 0);
    EXPECT_EQ(cycle.lastEnded->session, 1);
    EXPECT_EQ(cycle.phaseDuration, -1);  // kept as read

    // Far in the past with one-minute phases: the cycle finishes at once.
    const auto transitions = cycle.advance(Calendar(), 800000000);
    ASSERT_EQ(transitions.size(), 3u);  // the short break, one more work phase, the long break
    EXPECT_EQ(transitions.back().next, std::nullopt);
    EXPECT_FALSE(cycle.isRunning());
}

TEST_F(TimerPersistenceTest, DayCountAtTheLimitSaturates) {
    PomodoroCycle cycle;
    cycle.start(0);
    cycle.dayStart = 0;
    // The phase ends at 1500, on the same day as dayStart, so the count would go up rather than
    // restart at 1. One more than the largest value is undefined for a signed integer, so it must
    // stay where it is. The number must also pass through JSON as an integer, since a double
    // cannot hold it exactly.
    cycle.completedOnDay = std::numeric_limits<std::int64_t>::max();
    const std::string bytes = *TimerCodec::encode(TimerSnapshot{TimerBoard(), cycle});
    auto decoded = TimerCodec::decode(bytes);
    ASSERT_TRUE(decoded);
    decoded->focus.advance(Calendar(), 1500);
    EXPECT_EQ(decoded->focus.completedOnDay, std::numeric_limits<std::int64_t>::max());
}

TEST_F(TimerPersistenceTest, RandomBoardsRoundTrip) {
    // The fixed seed repeats the same sequence of random numbers on each run, so a failing round
    // can be reproduced.
    std::mt19937_64 random(20260610);
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto whole = [&](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(random);
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<CountdownTimer> timers;
        for (std::int64_t i = whole(0, 8); i > 0; --i) {
            CountdownTimer::State state = CountdownTimer::Running{real(-1e9, 1e9)};
            switch (whole(0, 2)) {
            case 1:
                state = CountdownTimer::Paused{real(0, 86400)};
                break;
            case 2:
                state = CountdownTimer::Finished{real(-1e9, 1e9)};
                break;
            default:
                break;
            }
            // Quotes, a slash, a line break and a character outside ASCII make the label depend on
            // correct escaping and UTF-8.
            const QString label = whole(0, 1) ? QString() : QStringLiteral("Tee \"☕\" / %1\n").arg(i);
            timers.emplace_back(Uuid::random(), label, real(1, 86400), state);
        }
        std::vector<double> laps;
        for (std::int64_t i = whole(0, 5); i > 0; --i) {
            laps.push_back(real(0, 1e6));
        }
        const std::optional<double> startedAt = whole(0, 1) ? std::optional<double>(real(-1e9, 1e9)) : std::nullopt;
        // All values are drawn from the ranges that decoding accepts. One outside them would come
        // back clamped and differ from the original without an error in the codec.
        TimerSnapshot snapshot{TimerBoard(timers, Stopwatch(real(0, 1e6), startedAt, laps)),
                               PomodoroCycle(PomodoroSettings(whole(1, 180), whole(1, 60), whole(1, 60), whole(1, 8)))};
        PomodoroCycle& focus = snapshot.focus;
        focus.completedOnDay = whole(0, 1000);
        focus.dayStart = real(-1e9, 1e9);
        if (whole(0, 1)) {
            focus.start(real(-1e9, 1e9));
            // Setting the phase after start leaves the phase length of a work phase in place.
            // Decoding keeps both as read, so the mismatch has to survive the round trip.
            focus.phase = allFocusPhases[static_cast<std::size_t>(whole(0, 2))];
            focus.session = whole(1, focus.settings.sessionsPerCycle);
        }
        if (whole(0, 1)) {
            focus.lastEnded = PomodoroCycle::Ended{allFocusPhases[static_cast<std::size_t>(whole(0, 2))],
                                                   whole(1, focus.settings.sessionsPerCycle),
                                                   whole(0, 1) ? std::optional<double>(real(-1e9, 1e9)) : std::nullopt};
        }
        const auto bytes = TimerCodec::encode(snapshot);
        ASSERT_TRUE(bytes);
        // The comparison is exact, so each number must be written with enough digits to give the
        // same double again.
        EXPECT_EQ(TimerCodec::decode(*bytes), snapshot) << *bytes;
    }
}

TEST_F(TimerPersistenceTest, LoadsWhatSaveWrote) {
    EXPECT_EQ(persistence.fileURL, dir.path() / "Orbly" / "timers.json");
    // A missing file is the normal first run and gives an empty snapshot.
    EXPECT_EQ(persistence.load(), TimerSnapshot{});

    TimerSnapshot snapshot;
    snapshot.board.stopwatch() = Stopwatch(12.5, std::nullopt, {});
    EXPECT_FALSE(snapshot.isEmpty());
    {
        // The mode of a new file depends on the umask: 0666 without 022 is 0644. The folder is
        // 0700 all the same, which keeps other users out whatever the file's mode.
        testing::ScopedUmask umask(022);
        ASSERT_TRUE(persistence.save(snapshot));
    }
    EXPECT_EQ(modeOf(persistence.fileURL), 0644);  // the process's default permissions
    EXPECT_EQ(modeOf(folder()), 0700);
    EXPECT_EQ(persistence.load(), snapshot);
    {
        // Saving over the existing file applies the umask in force now, so the mode goes from 0644
        // to 0600 instead of being carried over.
        testing::ScopedUmask umask(077);
        ASSERT_TRUE(persistence.save(snapshot));
    }
    EXPECT_EQ(modeOf(persistence.fileURL), 0600);
}

TEST_F(TimerPersistenceTest, EmptySnapshotRemovesTheFile) {
    TimerSnapshot empty;
    empty.focus.settings = PomodoroSettings(50, 10, 20, 2);  // settings alone are nothing to keep
    // The session number of an idle cycle is not worth keeping either; a count for the day is, as
    // the second half shows.
    empty.focus.session = 3;
    EXPECT_TRUE(empty.isEmpty());
    // Saving nothing must succeed without creating the folder.
    ASSERT_TRUE(persistence.save(empty));
    EXPECT_FALSE(fs::exists(folder()));

    TimerSnapshot counted;
    counted.focus.completedOnDay = 1;
    ASSERT_TRUE(persistence.save(counted));
    ASSERT_TRUE(fs::exists(persistence.fileURL));
    ASSERT_TRUE(persistence.save(empty));
    EXPECT_FALSE(fs::exists(persistence.fileURL));
}

TEST_F(TimerPersistenceTest, UndecodableFilesAreSetAside) {
    fs::create_directories(folder());
    writeBytes(persistence.fileURL, file("", R"({"accumulated":0,"laps":[]})", "[]", "2"));
    // An older copy is already there, to show that setting a file aside replaces it: only the
    // latest unusable file is kept.
    writeBytes(folder() / "timers.json.corrupt", "older");
    EXPECT_EQ(persistence.load(), TimerSnapshot{});
    EXPECT_FALSE(fs::exists(persistence.fileURL));
    EXPECT_EQ(readBytes(folder() / "timers.json.corrupt"),
              file("", R"({"accumulated":0,"laps":[]})", "[]", "2"));

    // The next saves write a fresh file and leave the aside copy alone.
    TimerSnapshot snapshot;
    snapshot.board.add(std::nullopt, kTimerID, 60, 0);
    ASSERT_TRUE(persistence.save(snapshot));
    // The toggle pauses the timer with 50 s left, so the second save differs from the first and
    // the load below shows that it was written.
    snapshot.board.toggle(kTimerID, 10);
    ASSERT_TRUE(persistence.save(snapshot));
    EXPECT_EQ(persistence.load(), snapshot);
    EXPECT_TRUE(fs::exists(folder() / "timers.json.corrupt"));

    // A missing "laps" sets the whole file aside.
    writeBytes(persistence.fileURL, file("", R"({"accumulated":0})", "[]"));
    EXPECT_EQ(persistence.load(), TimerSnapshot{});
    EXPECT_EQ(readBytes(folder() / "timers.json.corrupt"), file("", R"({"accumulated":0})", "[]"));
}

TEST_F(TimerPersistenceTest, AnUnreadableFileIsNeverReplacedOrRemoved) {
    const struct {
        const char* name;
        bool setAside;  // else moving it aside fails too
    } cases[] = {{"set aside", true}, {"left in place", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        fs::create_directories(folder());
        const std::string original = file(kIdleFocus, R"({"accumulated":0,"laps":[]})", "[]");
        writeBytes(persistence.fileURL, original);
        // Only this copy gets the failing file operations, and the file itself stays intact and
        // can be compared at the end.
        TimerPersistence failing = persistence;
        failing.fileOps.read = [](int, void*, std::size_t) -> ssize_t {
            errno = EIO;
            return -1;
        };
        if (!c.setAside) {
            // Wraps the operations with the failing read already in place, so that reading and
            // moving aside both fail.
            failing.fileOps = testing::refusingAside(failing.fileOps);
        }
        EXPECT_EQ(failing.load(), TimerSnapshot{});

        TimerSnapshot snapshot;
        snapshot.board.add(std::nullopt, kTimerID, 60, 0);
        // The copy is made after the failed load, so whatever that load learned about the file has
        // to travel with it.
        const auto writer = failing;  // the writer saves through a copy
        // Once the old file is aside, its place is free and saving works. If it could not be
        // moved, both saves must fail, since writing would overwrite the timers that were not read
        // and saving an empty snapshot would delete them.
        EXPECT_EQ(writer.save(snapshot).has_value(), c.setAside);
        EXPECT_EQ(writer.save(TimerSnapshot{}).has_value(), c.setAside) << "an empty snapshot removes the file";
        const fs::path kept = c.setAside ? folder() / "timers.json.corrupt" : persistence.fileURL;
        EXPECT_EQ(readBytes(kept), original) << "the unread timers survive";
    }
}

TEST_F(TimerPersistenceTest, NineTimersLoadAsEight) {
    std::string timers = "[";
    for (int i = 0; i < 9; ++i) {
        timers += (i ? "," : "") + std::string(R"({"duration":60,"id":")") + Uuid::random().toString() +
                  R"(","label":")" + std::to_string(i) + R"(","state":"paused","time":30})";
    }
    fs::create_directories(folder());
    writeBytes(persistence.fileURL, file(kIdleFocus, R"({"accumulated":0,"laps":[]})", timers + "]"));
    const TimerSnapshot loaded = persistence.load();
    // Too many timers are not damage: the first eight are kept in file order and the file stays
    // where it is.
    ASSERT_EQ(loaded.board.timers().size(), 8u);
    EXPECT_EQ(loaded.board.timers()[7].label, QStringLiteral("7"));
    EXPECT_TRUE(fs::exists(persistence.fileURL));
}

TEST_F(TimerPersistenceTest, UnreadableFileIsLeftAlone) {
    // A folder under the file's name cannot be read as a file. It is neither moved aside nor
    // removed, and loading gives an empty snapshot.
    fs::create_directories(persistence.fileURL);  // a folder where the file should be
    EXPECT_EQ(persistence.load(), TimerSnapshot{});
    EXPECT_TRUE(fs::is_directory(persistence.fileURL));
    EXPECT_FALSE(fs::exists(folder() / "timers.json.corrupt"));
}

TEST_F(TimerPersistenceTest, WriterSavesTheNewestSnapshot) {
    auto clock = std::make_shared<ManualClock>();
    // The manual clock makes the delay of 0.2 s pass only when the test advances it, so both
    // schedule calls fall into the same wait.
    auto writer = persistence.makeWriter(0.2, WriteRetryPolicy::standard(), {}, clock);
    TimerSnapshot snapshot;
    snapshot.board.add(QStringLiteral("first"), kTimerID, 60, 0);
    writer->schedule(snapshot);
    snapshot.board.update(kTimerID, [](CountdownTimer& timer) { timer.label = QStringLiteral("second"); });
    writer->schedule(snapshot);
    clock->advance(0.2);
    // Waits for the save to finish, because loading earlier could find no file yet.
    writer->waitUntilIdle();
    EXPECT_EQ(persistence.load(), snapshot);
}

}  // namespace
}  // namespace orbly
