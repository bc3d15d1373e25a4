/*
 * Checks how a camera and its format are picked from plain lists, how error texts become start
 * results, and how waiting starts are brought to an end. The choice functions return an index into
 * the given list, or nullopt when the list is empty. The start watch gets a timer function that
 * merely stores its tasks, so a test decides when a time-out fires and in which order. Results are
 * collected with the id of the start they belong to, which shows both who was told and how often.
 */
#include "platform/camera/camera_choice.h"
#include "platform/camera/camera_start_watch.h"

#include <gtest/gtest.h>

#include <map>

namespace orbly::platform {
namespace {

using Result = CameraSession::StartResult;

// The first flag marks a front camera and the second the default one. In the second row camera 0
// is the default, yet the front camera at index 1 is chosen.
TEST(CameraChoice, FrontFacingThenDefaultThenFirst) {
    const struct {
        const char* name;
        std::vector<CameraCandidate> cameras;
        std::optional<std::size_t> expected;
    } cases[] = {
        {"none", {}, std::nullopt},
        {"front wins over default", {{false, true}, {true, false}}, 1},
        {"default without a front one", {{false, false}, {false, true}}, 1},
        {"first when none is marked", {{false, false}, {false, false}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseCamera(c.cameras), c.expected);
    }
}

// In the second row 1280 × 720 is out of bounds, and 640 × 480 is the largest of the other three,
// hence index 2. When nothing fits the smallest is taken: 1280 × 720 over 1920 × 1080, index 1.
TEST(CameraChoice, LargestFormatWithin640By480) {
    const struct {
        const char* name;
        std::vector<CameraFormatCandidate> formats;
        std::optional<std::size_t> expected;
    } cases[] = {
        {"none: the camera's own", {}, std::nullopt},
        {"largest that fits", {{1280, 720, 30}, {320, 240, 30}, {640, 480, 30}, {640, 360, 30}}, 2},
        // 640 × 480 at 30 beats the same size at 15.
        {"same size, faster", {{640, 480, 15}, {640, 480, 30}}, 1},
        // Wide enough but too tall does not fit.
        {"height counts", {{640, 512, 30}, {352, 288, 30}}, 1},
        {"nothing fits: the smallest", {{1920, 1080, 30}, {1280, 720, 30}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseFormat(c.formats), c.expected);
    }
}

TEST(CameraChoice, ErrorsAsStartResults) {
    EXPECT_EQ(startResultForError(QStringLiteral("Device '/dev/video0' is busy")), Result::failed(cameraInUseText()));
    // A text of blanks alone counts as no message, so the general wording takes its place.
    EXPECT_EQ(startResultForError(QStringLiteral(" ")), Result::failed(cameraUnavailableText()));
    // Any other failure keeps the system's words, markup and all.
    EXPECT_EQ(startResultForError(QStringLiteral("Could not negotiate <b>format</b>")),
              Result::failed(QStringLiteral("Could not negotiate <b>format</b>")));
    // The checks above compare against these same functions, so the literal wording has to be
    // pinned separately.
    EXPECT_EQ(cameraInUseText(), QStringLiteral("Camera is in use by another app"));
    EXPECT_EQ(cameraUnavailableText(), QStringLiteral("Camera unavailable"));

    // A camera is stale when its id is missing from the current list; an empty list makes any id
    // stale.
    EXPECT_FALSE(isStale("/dev/video0", {"/dev/video2", "/dev/video0"}));
    EXPECT_TRUE(isStale("/dev/video0", {"/dev/video2"}));
    EXPECT_TRUE(isStale("/dev/video0", {}));
}

// The start watch over a hand-driven timer: what each waiting start reports, once.
class StartWatch : public testing::Test {
protected:
    // The timers list is declared further down and so is built after the watch. The function given
    // here may therefore run only once a start waits, not while the watch is being constructed.
    CameraStartWatch watch{[this](double seconds, std::function<void()> task) {
        timers.push_back({seconds, std::move(task)});
    }};
    CameraSession::Completion record(int id) {
        return [this, id](const Result& result) { reports.emplace_back(id, result); };
    }
    // Fires the stored tasks whatever their delay. The list is moved out first, so a task that
    // sets a new timer does not change the list being walked.
    void fireTimers() {
        auto due = std::move(timers);
        timers.clear();
        for (auto& timer : due) {
            timer.second();
        }
    }
    std::vector<std::pair<double, std::function<void()>>> timers;
    std::vector<std::pair<int, Result>> reports;
};

TEST_F(StartWatch, RunningOrFailingEndsEveryWaitingStartOnce) {
    watch.wait(record(1));
    watch.wait(record(2));
    // The second start joins the wait already running, so both share one timer.
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].first, kCameraStartTimeout);
    watch.active();
    // The first call has already answered both starts, so this one and the late error find nobody
    // waiting.
    watch.active();
    watch.error(QStringLiteral("late"));
    const std::vector<std::pair<int, Result>> running{{1, Result::running()}, {2, Result::running()}};
    EXPECT_EQ(reports, running);
    // The time-out of that start finds it over.
    fireTimers();
    EXPECT_EQ(reports, running);

    reports.clear();
    watch.wait(record(3));
    watch.error(QStringLiteral("Device '/dev/video0' is busy"));
    const std::vector<std::pair<int, Result>> busy{{3, Result::failed(cameraInUseText())}};
    EXPECT_EQ(reports, busy);
}

TEST_F(StartWatch, TimesOutAsInUseAndAStopDropsTheWait) {
    watch.wait(record(1));
    fireTimers();
    const std::vector<std::pair<int, Result>> timedOut{{1, Result::failed(cameraInUseText())}};
    EXPECT_EQ(reports, timedOut);
    EXPECT_FALSE(watch.waiting());

    // Stopped while waiting: nothing is reported, not even when the old time-out fires
    // during the next start, which keeps its own time.
    reports.clear();
    watch.wait(record(2));
    watch.cancel();
    EXPECT_TRUE(reports.empty());
    watch.wait(record(3));
    // Cancelling does not take the old timer back: entry 0 belongs to the stopped start 2, entry 1
    // to start 3.
    ASSERT_EQ(timers.size(), 2u);
    // The old task must recognise that its wait is over. If it ended whatever is waiting now,
    // start 3 would fail before its own time.
    timers[0].second();
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(watch.waiting());
    timers[1].second();
    const std::vector<std::pair<int, Result>> second{{3, Result::failed(cameraInUseText())}};
    EXPECT_EQ(reports, second);
}

TEST_F(StartWatch, ATimeOutAfterTheWatchIsGoneDoesNothing) {
    // Held by pointer so that it can be destroyed while its task is still stored. The task
    // outlives the watch and must not touch it when fired.
    auto gone = std::make_unique<CameraStartWatch>([this](double seconds, std::function<void()> task) {
        timers.push_back({seconds, std::move(task)});
    });
    gone->wait(record(1));
    gone.reset();
    fireTimers();
    EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace orbly::platform
