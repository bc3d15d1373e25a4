#pragma once

#include "app/home/background_queue.h"
#include "app/home/now_playing_provider.h"
#include "kit/foundation/main_thread.h"
#include "kit/media/restart_backoff.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace orbly {

class Clock;

// Starts the now-playing helper's processes. Tests give a fake.
class AdapterLauncher {
public:
    virtual ~AdapterLauncher() = default;

    // A running stream process. Dropping it stops its callbacks and asks the process to
    // terminate when it still runs.
    class Stream {
    public:
        virtual ~Stream() = default;
    };
    // Standard output chunks go to `output`; `ended` comes once, with true when the
    // process ran and has exited, false when it could not be started. Both on the main
    // thread, never from inside this call and never after the handle is dropped. Standard
    // error goes to the null device. Null when the process cannot be made at all.
    virtual std::unique_ptr<Stream> startStream(const QString& program, const QStringList& arguments,
                                                std::function<void(QByteArray)> output,
                                                std::function<void(bool exited)> ended) = 0;
    // A one-shot run that is neither waited for nor read (output to the null device);
    // whether it started.
    virtual bool startOneShot(const QString& program, const QStringList& arguments) = 0;
};

// QProcess on the main thread.
std::unique_ptr<AdapterLauncher> processAdapterLauncher();

// Follows any app's playback through our now-playing helper program: a long-lived stream
// process whose JSON lines are parsed off the main thread into at most one session
// (source adapter), restarted with back-off when it ends, and one-shot runs for commands.
// Runs only while "media from any app" is on (usesPrivateAPI). Main thread only.
class MediaRemoteAdapterProvider final : public QObject, public NowPlayingProvider {
    Q_OBJECT
public:
    // Runs the task after `seconds`; the answer cancels it (harmless once it ran).
    using Schedule = std::function<std::function<void()>(double seconds, std::function<void()> task)>;

    static constexpr std::size_t maxLineLength = 16 * 1024 * 1024;

    // The helper installed beside the app: libexec/orbly/ next to the executable's bin/.
    static QString installedHelperPath();

    // None unless `helperPath` is an executable file.
    static std::unique_ptr<MediaRemoteAdapterProvider> make(const QString& helperPath, const Clock& clock,
                                                            std::unique_ptr<AdapterLauncher> launcher = {},
                                                            Schedule schedule = {}, BackgroundWork parse = {});
    ~MediaRemoteAdapterProvider() override;

    QString name() const override { return QStringLiteral("MediaRemoteAdapter"); }
    void start() override;
    void stop() override;
    void refresh() override {}
    bool send(const NowPlayingCommand& command, const NowPlayingInfo& info) override;
    bool usesPrivateAPI() const override { return true; }

    bool isRunning() const { return running_; }
    bool hasProcess() const { return process_ != nullptr; }
    bool hasPendingRestart() const { return bool(pendingRestart_); }
    const RestartBackoff& backoff() const { return backoff_; }

private:
    struct Reader;

    MediaRemoteAdapterProvider(QString helperPath, const Clock& clock, std::unique_ptr<AdapterLauncher> launcher,
                               Schedule schedule, BackgroundWork parse);
    void launch();
    void ended(Generation::Token generation, bool exited);
    void stopProcess();
    void publish(const std::vector<NowPlayingInfo>& sessions);

    QString helper_;
    const Clock& clock_;
    std::unique_ptr<AdapterLauncher> launcher_;
    Schedule schedule_;
    BackgroundWork parse_;
    std::unique_ptr<AdapterLauncher::Stream> process_;
    // Bumped at every launch and every stop: callbacks of older launches are ignored.
    Generation generation_;
    bool running_ = false;
    RestartBackoff backoff_{1, 60, 30, 6};
    std::function<void()> pendingRestart_;
    std::vector<NowPlayingInfo> lastSessions_;
};

}  // namespace orbly
