#pragma once

#include "kit/dictation/dictation_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>

namespace orbly {

// One live link to the user's engine: a launched program's standard input and output, or
// a connected Unix-domain socket, with the thread that reads it. The descriptors close
// when the last holder (the backend, the reader thread, a queued write) lets go, so a
// descriptor number is never reused under a thread still using it.
class ExternalEngineConnection : public std::enable_shared_from_this<ExternalEngineConnection> {
public:
    struct Handlers {
        // Bytes the engine wrote, in order; on the reader thread.
        std::function<void(QByteArrayView)> received;
        // End of the engine's output, or the program ended; once, on the reader thread,
        // and never after `stop`.
        std::function<void()> closed;
    };

    // Launches the program (standard error to /dev/null, the app's environment and
    // folder, an empty signal mask and SIGPIPE at its default): "external.launch" when
    // that fails.
    static std::expected<std::shared_ptr<ExternalEngineConnection>, DictationError> launch(
        const QString& path, const QStringList& arguments);
    // Connects a stream socket; blocks as long as the system's connect does:
    // "external.socket", "external.socketPath" (more than 103 bytes, checked before any
    // connect), "external.connect".
    static std::expected<std::shared_ptr<ExternalEngineConnection>, DictationError> connect(const QString& path);

    ~ExternalEngineConnection();
    ExternalEngineConnection(const ExternalEngineConnection&) = delete;
    ExternalEngineConnection& operator=(const ExternalEngineConnection&) = delete;

    // Starts the reader thread; call once.
    void startReading(Handlers handlers);

    // Writes the whole line; false when the engine's end is gone (the broken-pipe signal of
    // this thread is taken, never delivered). Call on one thread, which must have SIGPIPE
    // blocked (`blockBrokenPipeSignal`). Gives up quietly, with true, once stopped.
    bool write(QByteArrayView bytes);

    // No more reports or writes; the socket is shut down and a program asked to end with
    // SIGTERM (once, no wait). The reader thread stays only to reap the program.
    void stop();

    bool isStopped() const { return stopped_.load(); }
    // The program's process id; -1 for a socket.
    pid_t processId() const { return pid_; }

    // Blocks SIGPIPE for the calling thread, so a write to a closed pipe fails with EPIPE.
    static void blockBrokenPipeSignal();

private:
    ExternalEngineConnection() = default;
    bool makeWakeDescriptor();
    static void readLoop(std::shared_ptr<ExternalEngineConnection> connection, Handlers handlers);

    int readFd_ = -1;
    int writeFd_ = -1;  // the same as readFd_ for a socket
    int pidFd_ = -1;
    int wakeFd_ = -1;   // readable once stopped
    pid_t pid_ = -1;
    bool isSocket_ = false;
    std::atomic<bool> stopped_{false};
    std::mutex writeMutex_;  // guards writeFd_ of a pipe against its close in stop
};

}  // namespace orbly
