/*
 * Runs speech recognition in an external engine, launched as a program or reached over a socket,
 * by exchanging encoded lines with it. Launches, connects and writes go through one serial queue,
 * the engine's output arrives through the connection's callbacks, and completions are posted to
 * the main thread. A run goes from start through append to endAudio, whose completion waits until
 * the engine finishes, fails or closes, or the run is cancelled. mutex_ guards the connection,
 * sink, wait and idle state, and is released before a sink is called. After a run the engine stays
 * loaded until the idle timer unloads it.
 */
#include "app/dictation/external_engine_backend.h"

#include "app/dictation/external_engine_connection.h"
#include "app/dictation/external_engine_path_trust.h"
#include "kit/dictation/dictation_audio_math.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/main_thread.h"

#include <QCoreApplication>

#include <span>
#include <utility>

namespace orbly {

namespace {

namespace Protocol = DictationExternalProtocol;
using Transport = DictationExternalEngineConfiguration::Transport;

DictationError refusedError(const ExternalEngineRefusal& refusal) { return DictationError::engineRefused(refusal.text()); }

// Completions run on the main thread, after the call that took them has returned.
void onMainThread(std::move_only_function<void()> call) {
    postToMainThread(QCoreApplication::instance(), std::move(call));
}

}  // namespace

// Methods call shared_from_this and weak_from_this, which work only on an object that a shared_ptr
// owns.
std::shared_ptr<ExternalEngineBackend> ExternalEngineBackend::make(Configuration configuration, Options options) {
    return std::shared_ptr<ExternalEngineBackend>(new ExternalEngineBackend(std::move(configuration), std::move(options)));
}

// queue_ and lastUsed_ are built from clock_, so clock_ must stay declared before them.
ExternalEngineBackend::ExternalEngineBackend(Configuration configuration, Options options)
    : configuration_(std::move(configuration)),
      clock_(options.clock ? std::move(options.clock) : SystemClock::shared()),
      trustCheck_(options.trustCheck ? std::move(options.trustCheck) : TrustCheck(&ExternalEngineBackend::pathRefusal)),
      idlePolicy_(options.idlePolicy),
      queue_(std::make_unique<SerialQueue>("orbly.dictation.external", clock_)),
      lastUsed_(clock_->uptime()) {}

ExternalEngineBackend::~ExternalEngineBackend() {
    // The weak references have expired by now, so callbacks of the connection or timer can no
    // longer enter; what they would have settled is settled here.
    unload();
    idleTimer_.cancel();
    // A waiting endAudio still gets its one call.
    if (finishedContinuation_) {
        onMainThread(std::move(finishedContinuation_));
    }
    // Queued writes hold the backend weakly: they find it gone and do nothing.
    queue_.reset();
}

bool ExternalEngineBackend::pathIsTrusted(const Configuration& configuration) {
    return ExternalEnginePathTrust::isTrusted(configuration);
}

std::optional<ExternalEngineRefusal> ExternalEngineBackend::pathRefusal(const Configuration& configuration) {
    return ExternalEnginePathTrust::refusal(configuration);
}

const platform::AudioFormat& ExternalEngineBackend::audioFormat() {
    static const platform::AudioFormat format{double(Protocol::sampleRate), 1};
    return format;
}

// Runs the check anew on each call and logs a refusal, so a path that changes between two runs is
// judged as it is now.
std::optional<ExternalEngineRefusal> ExternalEngineBackend::refusal() const {
    auto refused = trustCheck_(configuration_);
    if (refused) {
        qCWarning(lcDictationEngine).noquote() << QStringLiteral("External engine not used: ") + refused->text();
    }
    return refused;
}

// Answers from the path check alone; the engine is not started to find out.
void ExternalEngineBackend::availability(const DictationRequest&, std::function<void(DictationAvailability)> completion) {
    const auto refused = refusal();
    const auto answer = refused ? DictationAvailability::failed(refusedError(*refused))
                                : DictationAvailability::of(DictationAvailability::Kind::available);
    onMainThread([completion = std::move(completion), answer] { completion(answer); });
}

void ExternalEngineBackend::prepare(const DictationRequest&,
                                    std::function<void(std::expected<void, DictationError>)> completion) {
    if (const auto refused = refusal()) {
        onMainThread([completion = std::move(completion), error = refusedError(*refused)] {
            completion(std::unexpected(error));
        });
        return;
    }
    // Starting the engine can block, so it happens on the queue. The strong reference keeps the
    // backend alive until the task has run.
    queue_->async([self = shared_from_this(), completion = std::move(completion)]() mutable {
        auto result = self->ensureRunning();
        onMainThread([completion = std::move(completion), result = std::move(result)] { completion(result); });
    });
}

std::expected<void, DictationError> ExternalEngineBackend::preflight(const DictationRequest&) {
    if (const auto refused = refusal()) {
        return std::unexpected(refusedError(*refused));
    }
    return {};
}

void ExternalEngineBackend::start(
    const DictationRequest& request, RecognitionSink sink,
    std::function<void(std::expected<std::optional<platform::AudioFormat>, RecognitionStartError>)> completion) {
    queue_->async([self = shared_from_this(), request, sink = std::move(sink), completion = std::move(completion)]() mutable {
        // On failure the new sink is never stored, so the error reaches the caller through the
        // completion alone.
        if (auto running = self->ensureRunning(); !running) {
            onMainThread([completion = std::move(completion), error = running.error()] {
                completion(std::unexpected(RecognitionStartError(error)));
            });
            return;
        }
        std::function<void()> earlier;
        {
            std::lock_guard lock(self->mutex_);
            // An endAudio of an earlier run that never heard back still gets its one call.
            earlier = std::exchange(self->finishedContinuation_, nullptr);
            // The sink goes in before the start message is sent, so the first segment finds it,
            // and isFinished_ is cleared so that endAudio will wait.
            self->sink_ = std::move(sink);
            self->isFinished_ = false;
            self->lastUsed_ = self->clock_->uptime();
        }
        if (earlier) {
            onMainThread(std::move(earlier));
        }
        // A timer left by the previous run must not unload the engine under this one.
        self->cancelIdleTimer();
        // Written on this queue after the greeting that ensureRunning handed over.
        self->send(Protocol::Outgoing::start(request.locale.identifier(), request.purpose, request.vocabulary));
        // The completion hands over the format in which append expects its audio.
        onMainThread([completion = std::move(completion)] { completion(std::optional(audioFormat())); });
    });
}

// Sends the first plane only, and no more samples than it holds: a buffer claiming 480 frames with
// 320 samples in the plane sends 320. Empty buffers send nothing.
void ExternalEngineBackend::append(const platform::AudioBuffer& buffer) {
    if (buffer.isEmpty() || buffer.planes.front().empty()) {
        return;
    }
    const auto& plane = buffer.planes.front();
    const auto frames = std::min<std::size_t>(static_cast<std::size_t>(buffer.frames), plane.size());
    send(Protocol::Outgoing::audioOf(DictationAudioMath::pcm16(std::span<const float>(plane.data(), frames))));
}

void ExternalEngineBackend::endAudio(std::function<void()> completion) {
    // The wait is registered before "finish" goes out: an answer (an error, the engine
    // ending) can come before this thread runs on, and must find the wait there.
    bool waiting = false;
    {
        std::lock_guard lock(mutex_);
        // A run that has already ended, say by an error, will bring no further answer, so waiting
        // would never end.
        if (!isFinished_) {
            finishedContinuation_ = std::move(completion);
            waiting = true;
        }
    }
    send(Protocol::Outgoing::of(Protocol::Outgoing::Kind::finish));
    // The completion was moved from only when waiting is true, so here it is still whole and can
    // be posted.
    if (!waiting) {
        finishRun();
        onMainThread(std::move(completion));
    }
}

// Ends the run but keeps the connection for the next one. resumeFinished cleans up only when an
// endAudio was waiting, so the sink, the last use and the timer are seen to here as well; a timer
// it has just set is simply replaced.
void ExternalEngineBackend::cancel() {
    send(Protocol::Outgoing::of(Protocol::Outgoing::Kind::cancel));
    resumeFinished();
    {
        std::lock_guard lock(mutex_);
        sink_.reset();
        lastUsed_ = clock_->uptime();
    }
    scheduleIdleTimer();
}

// Taking the connection out under the lock means that two calls stop it once. An end reported
// afterwards no longer matches connection_, so handleClosed ignores it, and stop runs without the
// lock.
void ExternalEngineBackend::unload() {
    std::shared_ptr<ExternalEngineConnection> connection;
    {
        std::lock_guard lock(mutex_);
        connection = std::exchange(connection_, nullptr);
    }
    if (connection) {
        connection->stop();
    }
}

bool ExternalEngineBackend::isLoaded() const {
    std::lock_guard lock(mutex_);
    return connection_ != nullptr;
}

pid_t ExternalEngineBackend::processId() const {
    std::lock_guard lock(mutex_);
    return connection_ ? connection_->processId() : -1;
}

// On the queue only, which is what keeps two callers from loading the engine twice; the
// lock is not held while a connect blocks, so the main thread never waits for it.
std::expected<void, DictationError> ExternalEngineBackend::ensureRunning() {
    {
        std::lock_guard lock(mutex_);
        if (connection_) {
            return {};
        }
    }
    // start makes no check of its own and relies on this one; prepare's earlier check is repeated
    // just before the engine is reached.
    if (const auto refused = refusal()) {
        return std::unexpected(refusedError(*refused));
    }
    const Transport& transport = configuration_.transport;
    // A socket is connected to by its path; any other kind runs the path as a program with its
    // arguments.
    auto made = transport.kind == Transport::Kind::unixSocket
                    ? ExternalEngineConnection::connect(transport.path)
                    : ExternalEngineConnection::launch(transport.path, transport.arguments);
    if (!made) {
        return std::unexpected(made.error());
    }
    std::shared_ptr<ExternalEngineConnection> connection = std::move(*made);
    {
        std::lock_guard lock(mutex_);
        // Set before reading starts, since handleLines drops bytes from a connection that is not
        // the current one. The fresh buffer keeps half a line of an earlier engine from joining
        // the new output.
        connection_ = connection;
        lineBuffer_ = DictationLineBuffer(maxLineLength);
    }
    // The backend owns the connection, so callbacks holding the backend strongly would keep both
    // alive for good.
    const std::weak_ptr<ExternalEngineBackend> weak = weak_from_this();
    // Used only to compare identities, never dereferenced, so output of a replaced connection can
    // be told apart.
    const ExternalEngineConnection* which = connection.get();
    connection->startReading({
        [weak, which](QByteArrayView bytes) {
            if (auto self = weak.lock()) {
                self->handleLines(which, bytes);
            }
        },
        [weak, which] {
            if (auto self = weak.lock()) {
                self->handleClosed(which);
            }
        },
    });
    // A greeting that cannot be written shows up as the end of the engine's output.
    write(connection, Protocol::encode(Protocol::Outgoing::of(Protocol::Outgoing::Kind::hello)), false);
    return {};
}

// Takes its own reference to the connection under the lock and writes through that, so an unload
// meanwhile cannot free it. With no connection the message is dropped.
void ExternalEngineBackend::send(const Protocol::Outgoing& message) {
    QByteArray line = Protocol::encode(message);
    std::shared_ptr<ExternalEngineConnection> connection;
    {
        std::lock_guard lock(mutex_);
        connection = connection_;
    }
    if (connection) {
        write(std::move(connection), std::move(line), true);
    }
}

void ExternalEngineBackend::write(std::shared_ptr<ExternalEngineConnection> connection, QByteArray line,
                                  bool closesOnFailure) {
    // The serial queue keeps lines in the order they were sent and keeps a slow engine from
    // blocking the caller.
    queue_->async([weak = weak_from_this(), connection = std::move(connection), line = std::move(line),
                   closesOnFailure] {
        // Per task: the queue's thread may be a new one since the last task.
        ExternalEngineConnection::blockBrokenPipeSignal();
        // A failed write counts as the engine's end, except for the greeting, which passes false.
        if (!connection->write(line) && closesOnFailure) {
            if (auto self = weak.lock()) {
                self->handleClosed(connection.get());
            }
        }
    });
}

// Returns a copy so the sink is called without the lock; a sink that calls back into the backend
// would otherwise meet its own held mutex.
std::optional<RecognitionSink> ExternalEngineBackend::currentSink() {
    std::lock_guard lock(mutex_);
    return sink_;
}

void ExternalEngineBackend::handleLines(const ExternalEngineConnection* connection, QByteArrayView bytes) {
    QList<QByteArray> lines;
    bool flooding = false;
    {
        std::lock_guard lock(mutex_);
        if (connection_.get() != connection) {
            return;
        }
        // The buffer lives on between calls because a read can end in the middle of a line.
        lines = lineBuffer_.append(bytes);
        // Output is counted only while no run has a sink. Chunks of 600 and 500 bytes between runs
        // make 1100; the next chunk during a run sets the count back to 0.
        idleOutput_ = sink_ ? 0 : idleOutput_ + bytes.size();
        flooding = idleOutput_ > maxIdleOutput;
    }
    if (flooding) {
        qCWarning(lcDictationEngine).noquote()
            << QStringLiteral("the external engine keeps writing after its run ended: it is ended");
        unload();
        return;
    }
    for (const QByteArray& line : lines) {
        const auto message = Protocol::decode(line);
        // A line that cannot be decoded is skipped and the lines after it are still handled.
        if (!message) {
            continue;
        }
        if (message->kind == Protocol::Incoming::Kind::hello) {
            // A matching greeting needs no action. A mismatch puts the engine's version into the
            // error code, so version 7 gives "external.protocol7".
            if (message->protocolVersion != Protocol::version) {
                if (auto sink = currentSink(); sink && sink->failure) {
                    sink->failure(DictationError::engine(QStringLiteral("external.protocol") +
                                                         QString::number(message->protocolVersion)));
                }
                resumeFinished();
            }
            continue;
        }
        const auto event = Protocol::event(*message);
        if (!event) {
            continue;
        }
        switch (event->kind) {
        case DictationEvent::Kind::segment:
            if (auto sink = currentSink(); sink && sink->segment) {
                sink->segment(*event->segment);
            }
            break;
        case DictationEvent::Kind::failed: {
            std::optional<RecognitionSink> sink;
            {
                std::lock_guard lock(mutex_);
                // When endAudio is already waiting, its completion ends the run and the sink is
                // not told of the error.
                if (!finishedContinuation_) {
                    sink = sink_;
                }
            }
            if (sink && sink->failure) {
                sink->failure(event->error);
            }
            resumeFinished();
            break;
        }
        case DictationEvent::Kind::finished:
            resumeFinished();
            break;
        case DictationEvent::Kind::ready:
        case DictationEvent::Kind::level:
            break;
        }
    }
}

// Reached from the reader's end and from a failed write, possibly for the same connection; the
// first to arrive takes it and the other returns early.
void ExternalEngineBackend::handleClosed(const ExternalEngineConnection* connection) {
    std::optional<RecognitionSink> report;
    std::shared_ptr<ExternalEngineConnection> closed;
    {
        std::lock_guard lock(mutex_);
        if (connection_.get() != connection) {
            return;  // already unloaded or replaced: its end is not news
        }
        // Taken out here, so the reader's end and a failed write never both report it.
        closed = std::exchange(connection_, nullptr);
        // The end is an error only in a run still going on with nobody waiting; a waiting endAudio
        // gets its completion from resumeFinished instead.
        if (!isFinished_ && !finishedContinuation_) {
            report = sink_;
        }
    }
    if (report && report->failure) {
        report->failure(DictationError::engine(QStringLiteral("external.closed")));
    }
    resumeFinished();
    closed->stop();
}

// May be called repeatedly for one run, as the exchange gives the completion out once. With nobody
// waiting it only marks the run finished: after an early failure the sink stays until endAudio
// sees isFinished_ and calls finishRun itself.
void ExternalEngineBackend::resumeFinished() {
    std::function<void()> pending;
    {
        std::lock_guard lock(mutex_);
        isFinished_ = true;
        pending = std::exchange(finishedContinuation_, nullptr);
    }
    if (pending) {
        finishRun();
        onMainThread(std::move(pending));
    }
}

// The end of endAudio's wait: the run's sink goes and the idle time starts.
void ExternalEngineBackend::finishRun() {
    {
        std::lock_guard lock(mutex_);
        sink_.reset();
        // Idle time is measured from the end of the run, not from its start.
        lastUsed_ = clock_->uptime();
    }
    scheduleIdleTimer();
}

void ExternalEngineBackend::scheduleIdleTimer() {
    // Running on the queue keeps an idle unload from overlapping ensureRunning, and the weak
    // reference lets the backend go while a timer is pending.
    SerialQueue::Token token = queue_->asyncAfter(idlePolicy_.unloadAfter, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->idleTimerFired();
        }
    });
    SerialQueue::Token earlier;
    {
        std::lock_guard lock(mutex_);
        // The new timer replaces the old one under the lock, so only one stays in force; the old
        // one is cancelled after the lock is released.
        earlier = std::exchange(idleTimer_, token);
    }
    earlier.cancel();
}

void ExternalEngineBackend::cancelIdleTimer() {
    SerialQueue::Token earlier;
    {
        std::lock_guard lock(mutex_);
        earlier = std::exchange(idleTimer_, SerialQueue::Token());
    }
    earlier.cancel();
}

void ExternalEngineBackend::idleTimerFired() {
    bool unloadNow = false;
    {
        std::lock_guard lock(mutex_);
        // Judged afresh when the timer fires, because a run may have begun or ended since it was
        // set; !isFinished_ tells the policy that one is going on.
        unloadNow = idlePolicy_.shouldUnload(lastUsed_, clock_->uptime(), !isFinished_);
    }
    if (unloadNow) {
        unload();
    }
}

}  // namespace orbly
