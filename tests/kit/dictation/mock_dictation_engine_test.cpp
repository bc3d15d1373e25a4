/*
 * Checks the scripted dictation engine and the event stream it hands out. A run goes from begin,
 * which yields a ready event and the script, to finish, which adds the tail and a finished event,
 * or to cancel, which ends it with a failure. Events and completions are posted to the event loop
 * and not called inline, so the tests pump the loop before they look at what arrived. State such
 * as isRunning changes within the call itself.
 */
#include "kit/dictation/mock_dictation_engine.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace orbly {
namespace {

// Several passes, because a delivered call may post a further one.
void deliverPosted() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
    }
}

// Calls with the same category build equal requests, so a test can compare lastRequest() with a
// fresh one.
DictationRequest request(AppCategory category = AppCategory::chat) {
    return DictationRequest(DictationLocale(u"de-DE"),
                            DictationContext(QStringLiteral("com.example"), std::nullopt, std::nullopt, std::nullopt,
                                             category),
                            std::nullopt, DictationPurpose::dictation, DictationAudioInput::microphone(),
                            {QStringLiteral("Orbly")});
}

// Collects a stream's events and whether it ended.
struct Collector {
    std::vector<DictationEvent> events;
    int ends = 0;

    // The callbacks hold a pointer to this collector, so it must stay in place for as long as the
    // stream can deliver.
    void attach(DictationEventStream& stream) {
        stream.consume([this](const DictationEvent& e) { events.push_back(e); }, [this] { ++ends; });
    }
};

TEST(MockDictationEngine, RunsTheScriptThenTheTailAndFinishes) {
    MockDictationEngine engine;
    auto stream = engine.begin(request());
    ASSERT_TRUE(stream);
    EXPECT_TRUE(engine.isRunning());
    EXPECT_EQ(engine.lastRequest(), request());
    // Events put in before the consumer attached are kept for it, not delivered inline.
    Collector collector;
    collector.attach(*stream);
    EXPECT_TRUE(collector.events.empty());
    deliverPosted();
    std::vector<DictationEvent> expected{DictationEvent::ready()};
    for (const auto& e : MockDictationEngine::defaultScript()) {
        expected.push_back(e);
    }
    EXPECT_EQ(collector.events, expected);
    // Having played the whole script does not end the stream; only a terminal event does.
    EXPECT_EQ(collector.ends, 0);

    bool finished = false;
    engine.finish([&] { finished = true; });
    // The run is over as soon as finish returns, although the tail and the completion are still
    // waiting in the event loop.
    EXPECT_FALSE(engine.isRunning());
    EXPECT_FALSE(finished);  // never inside the call
    deliverPosted();
    EXPECT_TRUE(finished);
    for (const auto& e : MockDictationEngine::defaultTail()) {
        expected.push_back(e);
    }
    expected.push_back(DictationEvent::finished());
    EXPECT_EQ(collector.events, expected);
    EXPECT_EQ(collector.ends, 1);
}

TEST(MockDictationEngine, SecondBeginIsBusyAndLeavesTheRunAlone) {
    // With an empty script and tail, the run's events are just ready and finished, so anything the
    // refused begin added would show.
    MockDictationEngine engine(QStringLiteral("m"), {}, {}, DictationAvailability::of(DictationAvailability::Kind::available));
    auto first = engine.begin(request(AppCategory::chat));
    ASSERT_TRUE(first);
    const auto second = engine.begin(request(AppCategory::email));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), DictationError::of(DictationError::Kind::microphoneBusy));
    EXPECT_TRUE(engine.isRunning());
    // A refused begin does not replace the recorded request: it is still the chat one.
    EXPECT_EQ(engine.lastRequest()->context.category, AppCategory::chat);

    Collector collector;
    collector.attach(*first);
    engine.finish({});
    deliverPosted();
    EXPECT_EQ(collector.events, (std::vector{DictationEvent::ready(), DictationEvent::finished()}));
}

// A set startError is returned before a run starts or the request is recorded, so the engine stays
// idle with no last request.
TEST(MockDictationEngine, StartErrorWinsEvenWhenIdle) {
    MockDictationEngine engine;
    engine.startError = DictationError::permissionDenied(SystemPermission::microphone);
    const auto stream = engine.begin(request());
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error(), DictationError::permissionDenied(SystemPermission::microphone));
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(engine.lastRequest(), std::nullopt);
}

TEST(MockDictationEngine, CancelEndsTheRunWithCancelledAndNothingFollows) {
    // The tail holds one level event so that a replay by the later finish would be seen in the
    // collected list.
    MockDictationEngine engine(QStringLiteral("m"), {}, {DictationEvent::levelOf(0.1)},
                               DictationAvailability::of(DictationAvailability::Kind::available));
    // Leaves no trace: the run begun next still opens with ready.
    engine.cancel();  // idle: nothing
    auto stream = engine.begin(request());
    ASSERT_TRUE(stream);
    engine.cancel();
    EXPECT_FALSE(engine.isRunning());
    engine.finish({});  // not running: the tail is not replayed
    Collector collector;
    collector.attach(*stream);
    deliverPosted();
    // The cancellation arrives as a failed event, which is terminal and so ends the stream once,
    // just as finished does.
    EXPECT_EQ(collector.events,
              (std::vector{DictationEvent::ready(),
                           DictationEvent::failed(DictationError::of(DictationError::Kind::cancelled))}));
    EXPECT_EQ(collector.ends, 1);
    // A new run after the cancel works.
    EXPECT_TRUE(engine.begin(request()));
}

TEST(MockDictationEngine, AvailabilityAndPrepareComplete) {
    MockDictationEngine engine;
    engine.availabilityResult = DictationAvailability::needsPermission(SystemPermission::speechRecognition);
    std::optional<DictationAvailability> availability;
    engine.availability(DictationLocale(u"xx-YY"), [&](DictationAvailability a) { availability = a; });
    int prepared = 0;
    // A success adds 1 and a failure 100, so the total of 1 below proves one call that succeeded.
    engine.prepare(DictationLocale(), [&](std::expected<void, DictationError> r) { prepared += r ? 1 : 100; });
    engine.prepare(DictationLocale(), {});
    // The count rises in the call itself, before anything is delivered, and also for the call with
    // an empty completion.
    EXPECT_EQ(engine.prepareCount(), 2);
    deliverPosted();
    EXPECT_EQ(availability, DictationAvailability::needsPermission(SystemPermission::speechRecognition));
    EXPECT_EQ(prepared, 1);
}

// A second consume takes over from the first: ready goes to the collector's own handler, later
// events to the new one, and each appears once in the list.
TEST(DictationEventStream, TakesNothingAfterItsTerminalEventAndKeepsOrder) {
    auto [stream, continuation] = DictationEventStream::make();
    Collector collector;
    collector.attach(stream);
    continuation.yield(DictationEvent::ready());
    deliverPosted();
    // Events put in while the consumer runs are delivered after it, in order.
    stream.consume([&, c = continuation](const DictationEvent& e) mutable {
        collector.events.push_back(e);
        if (e.kind == DictationEvent::Kind::level && e.level == 0.1) {
            // Yielding from inside the handler must not call it again at once; 0.3 is delivered
            // after the handler has returned from 0.1.
            c.yield(DictationEvent::levelOf(0.3));
        }
    }, [&] { ++collector.ends; });
    continuation.yield(DictationEvent::levelOf(0.1));
    deliverPosted();
    continuation.yield(DictationEvent::levelOf(0.2));
    // The failure closes the stream at the moment it is put in, so the level 0.9 and the second
    // terminal event after it are dropped, and isFinished is true before anything is delivered.
    continuation.yield(DictationEvent::failed(DictationError::engine(QStringLiteral("x"))));
    continuation.yield(DictationEvent::levelOf(0.9));
    continuation.yield(DictationEvent::finished());
    EXPECT_TRUE(continuation.isFinished());
    deliverPosted();
    EXPECT_EQ(collector.events,
              (std::vector{DictationEvent::ready(), DictationEvent::levelOf(0.1), DictationEvent::levelOf(0.3),
                           DictationEvent::levelOf(0.2),
                           DictationEvent::failed(DictationError::engine(QStringLiteral("x")))}));
    EXPECT_EQ(collector.ends, 1);
}

}  // namespace
}  // namespace orbly
