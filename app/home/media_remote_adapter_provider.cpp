/*
 * Keeps a helper process running and turns its output into now-playing sessions. start leads to
 * launch, whose output callback parses chunks on the parse queue and posts changed sessions back
 * to the main thread, where publish reports them. When the process ends, ended clears the sessions
 * and schedules another launch after the back-off's delay. Each launch and each stop takes a new
 * generation, and a callback carrying an older one does nothing. Commands take a separate way:
 * send starts a detached run of the same helper, but only while the stream process is held.
 */
#include "app/home/media_remote_adapter_provider.h"

#include "kit/foundation/clock.h"
#include "kit/media/adapter_command_line.h"
#include "kit/media/adapter_stream.h"
#include "kit/media/line_buffer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace orbly {

namespace {

// The helper's own words: the model's command lines without the interpreter's script and
// framework arguments.
QStringList helperWords(const QStringList& arguments) {
    // Relies on exactly those two arguments standing in front; a list of two words or fewer comes
    // out empty.
    return arguments.mid(2);
}

// The handle of one running process. Dropping it first cuts the callbacks, then ends the process
// without blocking the main thread; the process object outlives the handle until it has finished.
class ProcessStream final : public AdapterLauncher::Stream {
public:
    explicit ProcessStream(QProcess* process) : process_(process) {}
    ~ProcessStream() override {
        // Must come first, or ending the process below would still report through the output and
        // ended callbacks.
        process_->disconnect();
        if (process_->state() == QProcess::NotRunning) {
            // Deferred, because the handle can be dropped from inside this process's own finished
            // signal: ended does so through process_.reset().
            process_->deleteLater();
            return;
        }
        // Asked to leave; gone for good after a grace period.
        QObject::connect(process_, &QProcess::finished, process_, &QObject::deleteLater);
        // The process is the timer's context, so if it exits and is deleted within the 5 s the
        // kill never runs.
        QTimer::singleShot(5000, process_, [process = process_] { process->kill(); });
        process_->terminate();
    }

private:
    QProcess* process_;
};

class ProcessLauncher final : public AdapterLauncher {
public:
    std::unique_ptr<Stream> startStream(const QString& program, const QStringList& arguments,
                                        std::function<void(QByteArray)> output,
                                        std::function<void(bool)> ended) override {
        // The application's child: a stream stopped as the app quits is deleted with it
        // rather than left to a deferred delete that never runs.
        auto* process = new QProcess(QCoreApplication::instance());
        process->setProgram(program);
        process->setArguments(arguments);
        process->setStandardErrorFile(QProcess::nullDevice());
        process->setStandardInputFile(QProcess::nullDevice());
        QObject::connect(process, &QProcess::readyReadStandardOutput, process,
                         [process, output] { output(process->readAllStandardOutput()); });
        QObject::connect(process, &QProcess::finished, process, [process, output, ended] {
            // What the process wrote last comes before its end.
            if (const QByteArray rest = process->readAllStandardOutput(); !rest.isEmpty()) {
                // Without this, a final line not yet announced by readyRead would be lost, as the
                // caller drops the stream on ended.
                output(rest);
            }
            ended(true);
        });
        // Queued: a start that fails at once must not report from inside this call.
        QObject::connect(
            process, &QProcess::errorOccurred, process,
            [ended](QProcess::ProcessError error) {
                // Other errors, a crash for example, are left to finished; reporting them here too
                // would call ended twice for one run.
                if (error == QProcess::FailedToStart) {
                    ended(false);
                }
            },
            Qt::QueuedConnection);
        process->start(QIODevice::ReadOnly);
        return std::make_unique<ProcessStream>(process);
    }

    bool startOneShot(const QString& program, const QStringList& arguments) override {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        // The detached run outlives the local QProcess. The answer tells only whether it started,
        // not how the command went.
        return process.startDetached();
    }
};

}  // namespace

std::unique_ptr<AdapterLauncher> processAdapterLauncher() {
    return std::make_unique<ProcessLauncher>();
}

// One launch's parsing state, used on the parse queue only; the lock keeps a late chunk
// of an older launch from meeting a newer one's state.
struct MediaRemoteAdapterProvider::Reader {
    // Held for a whole chunk, so line splitting and the stream's state move on together. One
    // Reader serves all chunks of its launch, and each launch gets a fresh one.
    std::mutex lock;
    LineBuffer lines{maxLineLength};
    AdapterStream stream;
};

QString MediaRemoteAdapterProvider::installedHelperPath() {
    // An app in /opt/orbly/bin gives /opt/orbly/libexec/orbly/orbly-nowplaying-helper. Whether it
    // exists is checked by make, not here.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../libexec/orbly/orbly-nowplaying-helper"));
}

std::unique_ptr<MediaRemoteAdapterProvider> MediaRemoteAdapterProvider::make(const QString& helperPath,
                                                                             const Clock& clock,
                                                                             std::unique_ptr<AdapterLauncher> launcher,
                                                                             Schedule schedule, BackgroundWork parse) {
    const QFileInfo helper(helperPath);
    // Checked once, at creation; a helper that disappears later shows up as a failed start and
    // goes through the back-off. Callers must handle the null answer.
    if (helperPath.isEmpty() || !helper.isFile() || !helper.isExecutable()) {
        return nullptr;
    }
    return std::unique_ptr<MediaRemoteAdapterProvider>(new MediaRemoteAdapterProvider(
        helper.absoluteFilePath(), clock, std::move(launcher), std::move(schedule), std::move(parse)));
}

MediaRemoteAdapterProvider::MediaRemoteAdapterProvider(QString helperPath, const Clock& clock,
                                                       std::unique_ptr<AdapterLauncher> launcher, Schedule schedule,
                                                       BackgroundWork parse)
    : helper_(std::move(helperPath)),
      clock_(clock),
      launcher_(launcher ? std::move(launcher) : processAdapterLauncher()),
      schedule_(std::move(schedule)),
      parse_(parse ? std::move(parse) : serialBackground("app.corvana.orbly.adapter")) {
    if (!schedule_) {
        schedule_ = [this](double seconds, std::function<void()> task) -> std::function<void()> {
            auto* timer = new QTimer(this);
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            connect(timer, &QTimer::timeout, this, [timer, task = std::move(task)] {
                timer->deleteLater();
                task();
            });
            // At most an hour, 3,600,000 ms, which fits the timer's int; a negative delay becomes
            // 0.
            timer->start(int(std::clamp(seconds, 0.0, 3600.0) * 1000));
            // The timer deletes itself after firing, so the cancel function may be called when it
            // is already gone.
            QPointer<QTimer> guard(timer);
            return [guard] {
                if (guard) {
                    guard->stop();
                    guard->deleteLater();
                }
            };
        };
    }
    // Quitting the app ends the helper as stop does.
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &MediaRemoteAdapterProvider::stop);
    }
}

MediaRemoteAdapterProvider::~MediaRemoteAdapterProvider() {
    // Dropped before stop, whose publish of an empty list would otherwise call the owner during
    // destruction.
    onChange = nullptr;
    stop();
}

void MediaRemoteAdapterProvider::start() {
    if (running_) {
        return;
    }
    running_ = true;
    // A fresh start forgets earlier failures, so it can launch again even after the back-off had
    // given up.
    backoff_.reset();
    launch();
}

void MediaRemoteAdapterProvider::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    if (pendingRestart_) {
        // Emptied before the cancel function runs, so hasPendingRestart is already false by then.
        std::exchange(pendingRestart_, {})();
    }
    stopProcess();
    publish({});
}

void MediaRemoteAdapterProvider::stopProcess() {
    // Taken before the handle goes, so parse results and end reports already queued find
    // themselves out of date.
    generation_.next();
    process_.reset();
}

void MediaRemoteAdapterProvider::launch() {
    // One process at a time: a launch while one is held does nothing.
    if (!running_ || process_) {
        return;
    }
    const Generation::Token generation = generation_.next();
    auto reader = std::make_shared<Reader>();
    QPointer<MediaRemoteAdapterProvider> self(this);
    QPointer<QObject> context(this);
    const Clock* clock = &clock_;
    auto output = [self, context, reader, generation, clock, parse = parse_](QByteArray chunk) {
        parse([self, context, reader, generation, clock, chunk = std::move(chunk)] {
            std::optional<std::vector<NowPlayingInfo>> result;
            {
                std::lock_guard guard(reader->lock);
                bool changed = false;
                for (const QString& line : reader->lines.append(chunk)) {
                    // ingest must stand on the left: with changed first, the short circuit would
                    // skip every line after the first change and the stream's state would miss
                    // them.
                    changed = reader->stream.ingest(line) || changed;
                }
                if (changed) {
                    // An engaged but empty list means the session has gone and is published; no
                    // value means nothing changed and nothing is posted.
                    result.emplace();
                    if (auto info = reader->stream.payload.nowPlayingInfo(clock->now())) {
                        result->push_back(std::move(*info));
                    }
                }
            }
            if (!result) {
                return;
            }
            postToMainThread(context, [self, generation, sessions = std::move(*result)] {
                // Checked on the main thread, because the provider may have stopped or launched
                // anew while the chunk was being parsed.
                if (self && self->running_ && self->generation_.isCurrent(generation)) {
                    self->publish(sessions);
                }
            });
        });
    };
    auto onEnded = [self, generation](bool exited) {
        if (self && self->generation_.isCurrent(generation)) {
            self->ended(generation, exited);
        }
    };
    process_ = launcher_->startStream(
        helper_, helperWords(AdapterCommandLine::streamArguments(QString(), QString())), std::move(output),
        std::move(onEnded));
    if (process_) {
        backoff_.markStarted(clock_.uptime());
    } else {
        // No stream means no callback will ever come, so the failure is reported by hand and takes
        // the same restart path.
        this->ended(generation, false);
    }
}

void MediaRemoteAdapterProvider::ended(Generation::Token generation, bool exited) {
    if (!generation_.isCurrent(generation)) {
        return;
    }
    // A process that never started is as gone as one that exited.
    process_.reset();
    publish({});
    // Checked after publish, since its onChange handler may have called stop, and then no restart
    // may be scheduled.
    if (!running_) {
        return;
    }
    if (!exited) {
        // A failed launch counts as a run of no length.
        backoff_.markStarted(clock_.uptime());
    }
    const auto delay = backoff_.nextDelay(clock_.uptime());
    // The back-off has given up. running_ stays true, so a plain start does nothing; stop and then
    // start tries again.
    if (!delay) {
        return;
    }
    QPointer<MediaRemoteAdapterProvider> self(this);
    pendingRestart_ = schedule_(*delay, [self] {
        if (self) {
            // Cleared before launch, because a launch that fails at once stores a new pending
            // restart, which clearing afterwards would lose.
            self->pendingRestart_ = {};
            self->launch();
        }
    });
}

void MediaRemoteAdapterProvider::publish(const std::vector<NowPlayingInfo>& sessions) {
    // Only changes reach onChange, so stop after an end that already cleared the sessions reports
    // nothing more.
    if (sessions == lastSessions_) {
        return;
    }
    lastSessions_ = sessions;
    if (onChange) {
        onChange(lastSessions_);
    }
}

bool MediaRemoteAdapterProvider::send(const NowPlayingCommand& command, const NowPlayingInfo& info) {
    // Between a helper's end and its restart commands are refused, as there is no session to act
    // on.
    if (!process_) {
        return false;
    }
    const auto arguments = AdapterCommandLine::commandArguments(command, info, QString(), QString());
    if (!arguments) {
        return false;
    }
    return launcher_->startOneShot(helper_, helperWords(*arguments));
}

}  // namespace orbly
