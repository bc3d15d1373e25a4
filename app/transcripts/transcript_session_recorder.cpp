/*
 * Records one call as two speaker sides, each with its own engine, feed and event consumer, merged
 * by one assembler. A start goes through permission, then each engine in turn, and the audio
 * capture last; engine events flow through handle into the assembler, which drives change notices
 * and checkpoints. Pausing and stopping share one wind-down that closes the audio, then ends the
 * engines one by one and waits for their streams. stopping_ and finished_ are checked again after
 * asynchronous steps, and callbacks hold a weak copy of alive_ because they may come after
 * destruction.
 */
#include "app/transcripts/transcript_session_recorder.h"

#include "app/shell/feature_bus.h"
#include "app/transcripts/call_silence_watch.h"
#include "kit/foundation/log_categories.h"
#include "kit/transcripts/host_clock.h"
#include "platform/audio/call_transcript_audio_sink.h"

#include <QObject>

#include <array>
#include <cmath>
#include <exception>

namespace orbly {

namespace {

// Engines are created, started and wound down in this order.
constexpr std::array<TranscriptSpeaker, 2> kSideOrder{TranscriptSpeaker::call, TranscriptSpeaker::you};

QString trackName(TranscriptSpeaker side) {
    return side == TranscriptSpeaker::call ? QStringLiteral("call") : QStringLiteral("you");
}

CallTranscriptFailure cancelledFailure() {
    return CallTranscriptFailure::engine(DictationError::of(DictationError::Kind::cancelled));
}

}  // namespace

// The reader of one side's event stream for one run.
struct TranscriptSessionRecorder::Consumer {
    bool cancelled = false;
    bool ended = false;
    std::vector<std::function<void()>> waiters;

    // Sets ended before running the waiters, so a later wait goes straight on. The list is moved
    // out first because a waiter continues the wind-down and may add to or release what this
    // consumer holds.
    void end() {
        ended = true;
        auto pending = std::move(waiters);
        waiters.clear();
        for (auto& waiter : pending) {
            waiter();
        }
    }
};

// One start or resume of the engines.
struct TranscriptSessionRecorder::Starting {
    StartDone done;
    // The sides whose engine has begun, so a failed start cancels those and leaves the others
    // alone.
    std::vector<TranscriptSpeaker> started;
};

TranscriptSessionRecorder::EngineMaker TranscriptSessionRecorder::withoutExternalEngines(
    std::function<std::unique_ptr<DictationEngine>()> maker) {
    return [maker = std::move(maker)](DictationPurpose) -> std::unique_ptr<DictationEngine> {
        std::unique_ptr<DictationEngine> engine = maker ? maker() : nullptr;
        // An engine with this id is dropped, which leaves its side without an engine; finishStart
        // then refuses the recording.
        if (engine && engine->id() == QLatin1String("external")) {
            return nullptr;
        }
        return engine;
    };
}

TranscriptSessionRecorder::TranscriptSessionRecorder(CallTranscriptSession session, Environment environment)
    : session_(std::move(session)),
      env_(std::move(environment)),
      assembler_(TranscriptAssembler::Options(0.6, 0.6, 0.6, 2, 0.4, 0.4)),
      document_(session_, env_.locale, env_.calendar) {
    if (!env_.schedule) {
        env_.schedule = mainThreadTimerScheduler();
    }
    if (!env_.clock) {
        env_.clock = SystemClock::shared().get();
    }
    if (env_.makeCapture) {
        capture_ = env_.makeCapture();
    }
    // The common zero for both sides' audio offsets. It is read once here and not on resume, so
    // turns from later runs stay on the same time line.
    referenceHost_ = env_.hostNow ? env_.hostNow() : 0;
    if (env_.makeEngine) {
        for (const TranscriptSpeaker side : kSideOrder) {
            // Each side gets an engine of its own, since both run at the same time. A maker that
            // returns null leaves the side out of engines_.
            if (std::unique_ptr<DictationEngine> engine = env_.makeEngine(DictationPurpose::callTranscript)) {
                engines_[side] = std::shared_ptr<DictationEngine>(std::move(engine));
            }
        }
    }
    if (capture_) {
        std::weak_ptr<char> alive = alive_;
        capture_->onEvent = [this, alive](CallAudioCapture::Event event) {
            if (!alive.lock()) {
                return;
            }
            // Noted before forwarding and without regard to a listener, because the silence watch
            // reads callHeard_ later.
            if (event == CallAudioCapture::Event::callTrackAudible) {
                callHeard_ = true;
            }
            if (onCaptureEvent) {
                onCaptureEvent(event);
            }
        };
    }
}

TranscriptSessionRecorder::~TranscriptSessionRecorder() {
    subscriptions_.reset();
    for (auto& [side, consumer] : consumers_) {
        // A consumer marked as cancelled ignores events that its stream still delivers.
        consumer->cancelled = true;
    }
    closeFeeds();
    if (capture_) {
        capture_->stop();
    }
}

QDateTime TranscriptSessionRecorder::now() const {
    return QDateTime::fromMSecsSinceEpoch(std::llround(env_.clock->now() * 1000.0), Qt::UTC);
}

double TranscriptSessionRecorder::sessionSeconds(const QDateTime& date) const {
    // A session started at 10:00:00.000 puts 10:01:30.500 at 90.5; a date before the start gives a
    // negative number.
    return double(session_.startedAt.msecsTo(date)) / 1000.0;
}

std::shared_ptr<CallTranscriptFeed> TranscriptSessionRecorder::feed(TranscriptSpeaker side) const {
    const auto found = feeds_.find(side);
    return found == feeds_.end() ? nullptr : found->second;
}

std::vector<TranscriptTurn> TranscriptSessionRecorder::recentTurns(int finalCount) const {
    return assembler_.recentTurns(finalCount);
}

bool TranscriptSessionRecorder::hasCallFeed() const {
    return feed(TranscriptSpeaker::call) != nullptr;
}

void TranscriptSessionRecorder::retarget(const CallTapPlan& plan) {
    if (capture_) {
        capture_->retarget(plan, feed(TranscriptSpeaker::call));
    }
}

// Starting.

void TranscriptSessionRecorder::start(StartDone done) {
    std::weak_ptr<char> alive = alive_;
    auto afterPermission = [this, alive, done = std::move(done)](bool granted) mutable {
        if (!alive.lock()) {
            return;
        }
        if (!granted) {
            done(std::unexpected(CallTranscriptFailure::permissionDenied(SystemPermission::microphone)));
            return;
        }
        // The recording may have been stopped while the permission question was open; starting the
        // engines now would leave them running with nobody to stop them.
        if (stopping_ || finished_) {
            done(std::unexpected(cancelledFailure()));
            return;
        }
        startEngines([this, alive, done = std::move(done)](std::expected<void, CallTranscriptFailure> result) {
            if (!alive.lock()) {
                return;
            }
            if (!result) {
                done(result);
                return;
            }
            // Reached once both engines and the capture run, so a failed start subscribes to
            // nothing and saves no copy.
            observeDictation();
            saveCopy({});
            watchForCallSound();
            qCInfo(lcCallTranscript).noquote() << QStringLiteral("session %1 started").arg(session_.id);
            done({});
        });
    };
    if (env_.requestMicrophone) {
        env_.requestMicrophone(std::move(afterPermission));
    } else {
        // Without a way to ask, the microphone counts as refused and the start fails with the
        // permission error.
        afterPermission(false);
    }
}

void TranscriptSessionRecorder::resume(StartDone done) {
    if (stopping_ || finished_) {
        done(std::unexpected(cancelledFailure()));
        return;
    }
    std::weak_ptr<char> alive = alive_;
    startEngines([this, alive, done = std::move(done)](std::expected<void, CallTranscriptFailure> result) {
        // Dictation is not observed again here, because a pause leaves those subscriptions in
        // place.
        if (alive.lock() && result) {
            watchForCallSound();
        }
        done(result);
    });
}

void TranscriptSessionRecorder::watchForCallSound() {
    callHeard_ = false;
    // A new token retires the watch of an earlier run, so a resume gets the full time to hear the
    // call. Pause and stop take a token for the same purpose.
    const Generation::Token token = soundWatch_.next();
    std::weak_ptr<char> alive = alive_;
    env_.schedule(CallSilenceWatch::kSilentSeconds, [this, alive, token] {
        if (!alive.lock() || !soundWatch_.isCurrent(token) || callHeard_ || stopping_ || finished_) {
            return;
        }
        if (onCaptureEvent) {
            onCaptureEvent(CallAudioCapture::Event::callTrackSilent);
        }
    });
}

void TranscriptSessionRecorder::startEngines(StartDone done) {
    auto run = std::make_shared<Starting>();
    run->done = std::move(done);
    startSide(run, 0);
}

void TranscriptSessionRecorder::startSide(const std::shared_ptr<Starting>& run, std::size_t index) {
    // Each side starts the next when it is done: index 0 is the call, 1 is the user, and 2 ends in
    // finishStart. A side without an engine is passed over.
    if (index >= kSideOrder.size()) {
        finishStart(run);
        return;
    }
    const TranscriptSpeaker side = kSideOrder[index];
    const auto found = engines_.find(side);
    if (found == engines_.end()) {
        startSide(run, index + 1);
        return;
    }
    std::weak_ptr<char> alive = alive_;
    found->second->availability(env_.locale, [this, alive, run, index](DictationAvailability availability) {
        if (!alive.lock()) {
            return;
        }
        using Kind = DictationAvailability::Kind;
        switch (availability.kind) {
        case Kind::available:
        // Missing assets do not stop the start, as prepare runs next and reports its own failure.
        case Kind::needsAssets:
            break;
        case Kind::unsupportedSystem:
            failStart(run, CallTranscriptFailure::engine(DictationError::of(DictationError::Kind::unsupportedSystem)));
            return;
        case Kind::unsupportedLocale:
            failStart(run, CallTranscriptFailure::engine(DictationError::of(DictationError::Kind::localeUnavailable)));
            return;
        case Kind::needsPermission:
            failStart(run, CallTranscriptFailure::permissionDenied(availability.permission));
            return;
        case Kind::failed:
            failStart(run, CallTranscriptFailure::engine(availability.error));
            return;
        }
        const TranscriptSpeaker side = kSideOrder[index];
        engines_.at(side)->prepare(env_.locale, [this, alive, run, index](std::expected<void, DictationError> prepared) {
            if (!alive.lock()) {
                return;
            }
            if (!prepared) {
                failStart(run, CallTranscriptFailure::engine(prepared.error()));
                return;
            }
            // An exception from the engine becomes an ordinary failed start, so the engines begun
            // earlier are cancelled and the feeds closed.
            try {
                beginSide(run, index);
            } catch (const std::exception&) {
                failStart(run, CallTranscriptFailure::engine(DictationError::engine(QStringLiteral("start"))));
            }
        });
    });
}

void TranscriptSessionRecorder::beginSide(const std::shared_ptr<Starting>& run, std::size_t index) {
    // Availability and prepare answer later, and a stop may have come in between.
    if (stopping_ || finished_) {
        failStart(run, cancelledFailure());
        return;
    }
    const TranscriptSpeaker side = kSideOrder[index];
    const std::shared_ptr<DictationEngine>& engine = engines_.at(side);
    std::weak_ptr<platform::CallTranscriptAudioSink> sink;
    if (auto* audioSink = dynamic_cast<platform::CallTranscriptAudioSink*>(engine.get())) {
        // This pointer shares ownership with the engine, so the feed's weak sink lasts as long as
        // the engine and does not keep it alive. An engine whose id starts with "mock" goes on
        // with an empty sink.
        sink = std::shared_ptr<platform::CallTranscriptAudioSink>(engine, audioSink);
    } else if (!engine->id().startsWith(QLatin1String("mock"))) {
        // An engine that cannot take fed audio would listen to nothing.
        failStart(run, CallTranscriptFailure::engine(DictationError::of(DictationError::Kind::unsupportedSystem)));
        return;
    }
    const DictationContext context(session_.call.appBundleID, session_.call.appName, std::nullopt,
                                   session_.call.webHost, AppCategory::other);
    const DictationRequest request(env_.locale, context, DictationMode::plain, DictationPurpose::callTranscript,
                                   DictationAudioInput::external(trackName(side)), {});
    auto stream = engine->begin(request);
    if (!stream) {
        failStart(run, CallTranscriptFailure::engine(stream.error()));
        return;
    }
    // Recorded after begin has succeeded and before the next side starts, so a failure there also
    // cancels this engine.
    run->started.push_back(side);
    auto sideFeed = std::make_shared<CallTranscriptFeed>(sink);
    feeds_[side] = sideFeed;
    consume(side, std::move(*stream), sideFeed);
    startSide(run, index + 1);
}

void TranscriptSessionRecorder::finishStart(const std::shared_ptr<Starting>& run) {
    // Both sides are required: with an engine for the call but none for the user, the start ends
    // here and the call's engine is cancelled.
    if (!feed(TranscriptSpeaker::call) || !feed(TranscriptSpeaker::you)) {
        failStart(run, CallTranscriptFailure::noCallAudio());
        return;
    }
    if (stopping_ || finished_) {
        failStart(run, cancelledFailure());
        return;
    }
    if (!capture_) {
        failStart(run, CallTranscriptFailure::unsupportedSystem());
        return;
    }
    // Started last, when both feeds exist to take the audio.
    if (const auto started = capture_->start(session_.tapPlan, feed(TranscriptSpeaker::call), feed(TranscriptSpeaker::you));
        !started) {
        failStart(run, started.error());
        return;
    }
    run->done({});
}

void TranscriptSessionRecorder::failStart(const std::shared_ptr<Starting>& run, const CallTranscriptFailure& failure) {
    for (const TranscriptSpeaker side : run->started) {
        engines_.at(side)->cancel();
    }
    closeFeeds();
    // The caller hears of the failure after the cleanup, so no feed of this run is left when done
    // runs.
    run->done(std::unexpected(failure));
}

void TranscriptSessionRecorder::closeFeeds() {
    for (auto& [side, sideFeed] : feeds_) {
        sideFeed->close();
    }
    feeds_.clear();
}

// Events.

void TranscriptSessionRecorder::consume(TranscriptSpeaker side, DictationEventStream stream,
                                        std::shared_ptr<CallTranscriptFeed> sideFeed) {
    auto consumer = std::make_shared<Consumer>();
    consumers_[side] = consumer;
    std::weak_ptr<char> alive = alive_;
    std::weak_ptr<Consumer> weakConsumer = consumer;
    // The event callback holds the consumer weakly, while the end callback holds it firmly, so its
    // waiters still run if consumers_ has let go of it.
    stream.consume(
        [this, alive, weakConsumer, side, sideFeed](const DictationEvent& event) {
            const auto reader = weakConsumer.lock();
            if (!alive.lock() || !reader || reader->cancelled) {
                return;
            }
            handle(side, event, sideFeed);
        },
        [consumer] { consumer->end(); });
}

void TranscriptSessionRecorder::handle(TranscriptSpeaker side, const DictationEvent& event,
                                       const std::shared_ptr<CallTranscriptFeed>& sideFeed) {
    // A stop that saves leaves finished_ false while the engines drain, so their last segments
    // still come in. A discard sets it at once and drops them.
    if (finished_) {
        return;
    }
    switch (event.kind) {
    case DictationEvent::Kind::segment: {
        if (!event.segment) {
            return;
        }
        const QDateTime date = now();
        // A dictation still going on is excluded up to now, before the segment is ingested, so the
        // user's dictated words stay out of the call. The max keeps the range from running
        // backwards if the clock was set back.
        if (side == TranscriptSpeaker::you && dictationSince_) {
            assembler_.exclude(
                TranscriptAssembler::sessionRange(*dictationSince_, std::max(date, *dictationSince_), session_.startedAt));
        }
        if (sideFeed) {
            // The first host time is known once audio has arrived, and a resumed run has a new
            // feed, so the offset is set again with each segment.
            if (const auto first = sideFeed->firstHostTime()) {
                assembler_.setOffset(side, HostClock::interval(static_cast<std::uint64_t>(*first),
                                                               static_cast<std::uint64_t>(referenceHost_), {1, 1}));
            }
        }
        if (assembler_.ingest(*event.segment, side, sessionSeconds(date))) {
            if (onChange) {
                onChange();
            }
            // Volatile text changes the display but does not cause a checkpoint; pause and stop
            // clear it anyway.
            if (event.segment->isFinal) {
                scheduleCheckpoint();
            }
        }
        return;
    }
    case DictationEvent::Kind::failed:
        // A cancelled engine is the expected result of a failed start, a discard or the drain
        // watchdog, so it is not shown as a failure.
        if (event.error.kind != DictationError::Kind::cancelled && onFailure) {
            onFailure(CallTranscriptFailure::engine(event.error));
        }
        return;
    case DictationEvent::Kind::ready:
    case DictationEvent::Kind::level:
    case DictationEvent::Kind::finished:
        return;
    }
}

// Winding down.

void TranscriptSessionRecorder::windDown(bool drain, std::function<void()> done) {
    // The audio ends before the engines are asked to finish, so nothing new is fed to them while
    // they drain.
    if (capture_) {
        capture_->stop();
    }
    closeFeeds();
    std::vector<TranscriptSpeaker> running;
    for (const TranscriptSpeaker side : kSideOrder) {
        const auto found = engines_.find(side);
        if (found != engines_.end() && found->second->isRunning()) {
            running.push_back(side);
        }
    }
    std::weak_ptr<char> alive = alive_;
    windDownSide(std::move(running), drain, [this, alive, done = std::move(done)] {
        if (!alive.lock()) {
            return;
        }
        // Dropped after the last side has ended, since windDownSide looks up each side's consumer
        // here.
        consumers_.clear();
        done();
    });
}

void TranscriptSessionRecorder::windDownSide(std::vector<TranscriptSpeaker> sides, bool drain,
                                             std::function<void()> done) {
    // Takes the first side off the list and calls itself with the rest once that side has ended;
    // an empty list, also when no engine was running, finishes at once.
    if (sides.empty()) {
        done();
        return;
    }
    const TranscriptSpeaker side = sides.front();
    sides.erase(sides.begin());
    std::weak_ptr<char> alive = alive_;
    const std::shared_ptr<DictationEngine> engine = engines_.at(side);
    const auto consumer = consumers_.count(side) ? consumers_.at(side) : nullptr;
    auto next = [this, alive, sides = std::move(sides), drain, done = std::move(done)]() mutable {
        if (alive.lock()) {
            windDownSide(std::move(sides), drain, std::move(done));
        }
    };
    // An engine being done is not enough: events may still be on their way, so the next step waits
    // for the end of the stream as well.
    auto awaitConsumer = [consumer, next = std::move(next)]() mutable {
        if (!consumer || consumer->ended) {
            next();
        } else {
            consumer->waiters.push_back(std::move(next));
        }
    };
    // Without draining the engine is cancelled, but its stream must still end before the next side
    // is handled.
    if (!drain) {
        engine->cancel();
        awaitConsumer();
        return;
    }
    // The watchdog cancels an engine that has not finished within the bound.
    auto finishing = std::make_shared<bool>(true);
    std::weak_ptr<DictationEngine> weakEngine = engine;
    // The flag, cleared when the engine finishes, turns a late timer into a no-op. Without it, a
    // pause followed by a quick resume could have the old timer cancel the same engine in its new
    // run.
    env_.schedule(drainBound, [finishing, weakEngine] {
        if (*finishing) {
            if (const auto held = weakEngine.lock()) {
                held->cancel();
            }
        }
    });
    engine->finish([finishing, awaitConsumer = std::move(awaitConsumer)]() mutable {
        *finishing = false;
        awaitConsumer();
    });
}

// Pause and stop.

void TranscriptSessionRecorder::pause(std::function<void()> done) {
    soundWatch_.next();
    std::weak_ptr<char> alive = alive_;
    windDown(true, [this, alive, done = std::move(done)]() mutable {
        if (!alive.lock()) {
            return;
        }
        assembler_.clearVolatile();
        if (onChange) {
            onChange();
        }
        // The session was finished while the pause was draining, for example by a discard; a
        // checkpoint now could write a transcript that is meant to be gone.
        if (finished_) {
            if (done) {
                done();
            }
            return;
        }
        saveCheckpoint(std::move(done));
    });
}

void TranscriptSessionRecorder::stop(bool save, StopDone done) {
    // A second stop answers at once with no result and does not wait for the first.
    if (finished_ || stopping_) {
        done(std::nullopt);
        return;
    }
    stopping_ = true;
    finished_ = !save;
    // A checkpoint scheduled earlier is made stale, so it cannot write between the wind-down and
    // the final save or removal.
    checkpoints_.next();
    soundWatch_.next();
    checkpointPending_ = false;
    subscriptions_.reset();
    std::weak_ptr<char> alive = alive_;
    windDown(save, [this, alive, save, done = std::move(done)] {
        if (!alive.lock()) {
            return;
        }
        if (save && finished_) {
            // Abandoned while draining (the app quits): that save was the whole one.
            done(Stopped(document_));
            return;
        }
        finished_ = true;
        if (save) {
            assembler_.clearVolatile();
            // Copied after the drain and the clearing of volatile text, so the final document
            // holds the engines' last finished words and no provisional ones.
            document_.turns = assembler_.turns();
            document_.endedAt = now();
            saveFinal(std::move(done));
            return;
        }
        // Removes what earlier saves of this session left in the store, after the engines have
        // ended.
        env_.store->remove(session_.id, {});
        qCInfo(lcCallTranscript).noquote() << QStringLiteral("session %1 discarded").arg(session_.id);
        done(std::nullopt);
    });
}

// The user's own dictation.

void TranscriptSessionRecorder::observeDictation() {
    FeatureBus* bus = env_.bus;
    if (!bus) {
        return;
    }
    // Both connections use this object as context, so resetting it ends them together.
    subscriptions_ = std::make_unique<QObject>();
    const auto dictating = [this, bus](bool active) {
        if (active) {
            // The bus may know the true start, which can lie before this notice or before the
            // recording; the present time stands in when it does not.
            dictationSince_ = bus->dictationStart().value_or(now());
        } else {
            dictationSince_.reset();
        }
    };
    QObject::connect(bus, &FeatureBus::dictationActiveChanged, subscriptions_.get(), dictating);
    QObject::connect(bus, &FeatureBus::recentDictationsChanged, subscriptions_.get(),
                     [this] { excludeRecentDictations(); });
    // Both deliver their present value at once.
    dictating(bus->dictationActive());
    excludeRecentDictations();
}

void TranscriptSessionRecorder::excludeRecentDictations() {
    if (!env_.bus) {
        return;
    }
    bool changed = false;
    for (const DateInterval& interval : env_.bus->recentDictations()) {
        // With a session started at 10:00:00, a dictation from 9:59:50 to 10:00:10 counts, while
        // one that ended at 10:00:00 or earlier is skipped.
        if (interval.end > session_.startedAt) {
            // The exclude call stands left of the ||, so it runs for every overlapping interval
            // even after changed has become true.
            changed = assembler_.exclude(TranscriptAssembler::sessionRange(interval.start, interval.end,
                                                                           session_.startedAt)) ||
                      changed;
        }
    }
    if (changed && onChange) {
        onChange();
    }
}

}  // namespace orbly
