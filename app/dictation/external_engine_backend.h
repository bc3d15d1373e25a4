#pragma once

#include "app/dictation/external_engine_path_trust.h"
#include "app/dictation/recognition_backend.h"
#include "kit/dictation/dictation_engine_kind.h"
#include "kit/dictation/dictation_external_engine_configuration.h"
#include "kit/dictation/dictation_external_protocol.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/serial_queue.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace orbly {

class ExternalEngineConnection;

// The recogniser behind the user's own engine program or socket server, speaking the
// kit's line protocol. The engine is launched or connected on first use, greeted once per
// connection, given one "start" per run and unloaded after a while without a run.
//
// Launching, connecting and every write happen on the queue "orbly.dictation.external";
// the engine's output is read on a thread per connection. Completions come on the main
// thread, as the contract has them.
class ExternalEngineBackend final : public RecognitionBackend,
                                    public std::enable_shared_from_this<ExternalEngineBackend> {
public:
    using Configuration = DictationExternalEngineConfiguration;
    // Why the engine may not be run now; nothing when it may.
    using TrustCheck = std::function<std::optional<ExternalEngineRefusal>(const Configuration&)>;

    struct Options {
        std::shared_ptr<const Clock> clock;  // none: the system clock
        TrustCheck trustCheck;               // none: pathRefusal
        DictationEngineIdlePolicy idlePolicy;
    };

    static constexpr qsizetype maxLineLength = 1048576;
    // Output an engine may write between runs before it is ended: one that keeps writing
    // would keep the app reading until it is unloaded while idle.
    static constexpr qsizetype maxIdleOutput = 65536;
    // The time after the end of the audio for an engine's last result: engines that decode
    // the whole audio at the end (a PocketSphinx wrapper, a large model) need seconds.
    static constexpr double slowFinishTimeout = 15.0;

    static std::shared_ptr<ExternalEngineBackend> make(Configuration configuration, Options options = {});
    // The file-system trust check for this process and the app's install root.
    static bool pathIsTrusted(const Configuration& configuration);
    static std::optional<ExternalEngineRefusal> pathRefusal(const Configuration& configuration);
    // 32-bit float samples, 16000 Hz, one channel: what `start` answers.
    static const platform::AudioFormat& audioFormat();

    ~ExternalEngineBackend() override;

    QString id() const override { return QStringLiteral("external"); }
    double finishTimeout() const override { return slowFinishTimeout; }
    const Configuration& configuration() const { return configuration_; }

    void availability(const DictationRequest& request, std::function<void(DictationAvailability)> completion) override;
    void prepare(const DictationRequest& request,
                 std::function<void(std::expected<void, DictationError>)> completion) override;
    std::expected<void, DictationError> preflight(const DictationRequest& request) override;
    void start(const DictationRequest& request, RecognitionSink sink,
               std::function<void(std::expected<std::optional<platform::AudioFormat>, RecognitionStartError>)>
                   completion) override;
    void append(const platform::AudioBuffer& buffer) override;
    void endAudio(std::function<void()> completion) override;
    void cancel() override;

    // Ends the engine's connection: a program gets SIGTERM (its end is not reported) and is
    // reaped once it exits. A run in progress gets nothing more. The next use loads again.
    void unload();

    // Whether a program or socket is connected now, and the program's id (-1 for none or a
    // socket): for diagnostics and tests.
    bool isLoaded() const;
    pid_t processId() const;

private:
    ExternalEngineBackend(Configuration configuration, Options options);

    // Nothing when the engine may be run now; logs a refusal.
    std::optional<ExternalEngineRefusal> refusal() const;
    std::expected<void, DictationError> ensureRunning();
    void send(const DictationExternalProtocol::Outgoing& message);
    void write(std::shared_ptr<ExternalEngineConnection> connection, QByteArray line, bool closesOnFailure);
    void handleLines(const ExternalEngineConnection* connection, QByteArrayView bytes);
    void handleClosed(const ExternalEngineConnection* connection);
    std::optional<RecognitionSink> currentSink();
    void resumeFinished();
    void finishRun();
    void scheduleIdleTimer();
    void cancelIdleTimer();
    void idleTimerFired();

    const Configuration configuration_;
    const std::shared_ptr<const Clock> clock_;
    const TrustCheck trustCheck_;
    const DictationEngineIdlePolicy idlePolicy_;
    std::unique_ptr<SerialQueue> queue_;

    mutable std::mutex mutex_;  // guards everything below
    std::shared_ptr<ExternalEngineConnection> connection_;
    DictationLineBuffer lineBuffer_{maxLineLength};
    std::optional<RecognitionSink> sink_;
    std::function<void()> finishedContinuation_;  // a waiting endAudio's completion
    bool isFinished_ = true;
    double lastUsed_ = 0;
    // What the engine wrote since the last run ended.
    qsizetype idleOutput_ = 0;
    SerialQueue::Token idleTimer_;
};

}  // namespace orbly
