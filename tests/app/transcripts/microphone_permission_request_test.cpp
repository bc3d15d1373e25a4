/*
 * Checks how a microphone request turns the status published by a permission centre into one
 * yes-or-no answer. The table test sends each status through answerOf, which asks, delivers posted
 * events, may change the fake centre's status, and delivers events again. The second test moves
 * the fake scheduler by hand to reach the time limit, then covers a null centre. No test waits on
 * real time.
 */
#include "app/transcripts/microphone_permission_request.h"
#include "tests/app/transcripts/call_transcript_fixture.h"
#include "tests/app/transcripts/microphone_centre_fake.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace orbly {
namespace {
namespace microphone_test {

// An empty result means that no answer came in the two rounds of posted events, which is not the
// same as a refusal. `meanwhile` runs between the rounds and is skipped for a null centre. The
// cast below needs any other centre to be a FakeMicrophoneCentre.
std::optional<bool> answerOf(QObject* centre, testing::TranscriptScheduler& timers,
                             const std::function<void(testing::FakeMicrophoneCentre&)>& meanwhile = {}) {
    std::optional<bool> answer;
    MicrophonePermissionRequest::ask(centre, [&answer](bool granted) { answer = granted; }, timers.scheduler());
    QCoreApplication::sendPostedEvents();
    if (meanwhile && centre) {
        meanwhile(*static_cast<testing::FakeMicrophoneCentre*>(centre));
    }
    QCoreApplication::sendPostedEvents();
    return answer;
}

TEST(MicrophonePermissionRequest, KnownStatusesAnswerAtOnceOthersAskTheCentre) {
    struct Case {
        const char* name;
        QString status;
        // What the centre publishes once asked; none: nothing changes.
        std::optional<QString> afterAsking;
        bool asks;
        bool granted;
    };
    const Case cases[] = {
        {"granted", QStringLiteral("granted"), std::nullopt, false, true},
        {"denied", QStringLiteral("denied"), std::nullopt, false, false},
        {"restricted", QStringLiteral("restricted"), std::nullopt, false, false},
        {"not read yet, then granted", QString(), QStringLiteral("granted"), true, true},
        {"not decided, then denied", QStringLiteral("notDetermined"), QStringLiteral("denied"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TranscriptScheduler timers;
        testing::FakeMicrophoneCentre centre;
        centre.setMicrophone(c.status);
        // In the last case the request starts on "notDetermined", the centre is asked, and
        // "denied" is published between the two rounds, so the answer is false.
        const auto answer = answerOf(&centre, timers, [&c](testing::FakeMicrophoneCentre& asked) {
            if (c.afterAsking) {
                asked.setMicrophone(*c.afterAsking);
            }
        });
        EXPECT_EQ(centre.requests, c.asks ? QStringList{QStringLiteral("microphone")} : QStringList{});
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.granted);
    }
}

TEST(MicrophonePermissionRequest, ACentreThatNeverAnswersRefusesAfterTheBound) {
    testing::TranscriptScheduler timers;
    testing::FakeMicrophoneCentre centre;
    centre.setMicrophone(QStringLiteral("unknown"));
    std::optional<bool> answer;
    MicrophonePermissionRequest::ask(&centre, [&answer](bool granted) { answer = granted; }, timers.scheduler());
    QCoreApplication::sendPostedEvents();
    // With the status still "unknown" the request stays open: neither yes nor no before the time
    // limit.
    EXPECT_FALSE(answer);
    timers.advance(MicrophonePermissionRequest::defaultBound);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    // One answer only.
    centre.setMicrophone(QStringLiteral("granted"));
    EXPECT_FALSE(*answer);

    // No centre at all: nothing to ask.
    testing::TranscriptScheduler other;
    const auto none = answerOf(nullptr, other);
    ASSERT_TRUE(none);
    EXPECT_TRUE(*none);
}

}  // namespace microphone_test
}  // namespace
}  // namespace orbly
