#pragma once

#include "kit/calls/call_app_catalog.h"
#include "kit/calls/call_signal.h"
#include "kit/foundation/main_thread.h"
#include "platform/accessibility/accessibility_client.h"
#include "platform/audio/audio_objects.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orbly {

class SerialQueue;

namespace platform {
class Platform;
class SystemEvents;
class Workspace;
}  // namespace platform

// The app's call sensor: which processes record from the microphone or play sound, which
// app is in front, whether the screen is locked, and the page host of a browser in front
// while the microphone is in use, each reported as a CallSignal. It decides nothing.
// Sound-server reads, process scans and page reads run on its own queue; its state and
// onSignal live on the main thread. Without a sound server every address reads absent, so
// every scan reports empty sets and the microphone idle.
class CallDetector final : public QObject {
    Q_OBJECT
public:
    using PIDMap = QHash<QString, std::vector<std::int32_t>>;

    struct AudioProcessSnapshot {
        bool micInUse = false;
        QSet<QString> capturers;
        QSet<QString> players;
        PIDMap inputPIDs;
        PIDMap outputPIDs;
        std::vector<std::uint32_t> objects;
        bool operator==(const AudioProcessSnapshot&) const = default;
    };

    struct Services {
        platform::AudioObjects& audio;
        platform::Workspace& workspace;
        platform::SystemEvents& systemEvents;
        platform::AccessibilityClient& accessibility;
        // Where process names are read (<procRoot>/<pid>/comm).
        QString procRoot = QStringLiteral("/proc");
    };

    CallDetector(CallAppCatalog catalog, Services services, QObject* parent = nullptr);
    CallDetector(CallAppCatalog catalog, platform::Platform& platform, QObject* parent = nullptr);
    ~CallDetector() override;

    std::function<void(const CallSignal&)> onSignal;

    void start();
    void stop();
    // After a wake: the front application again, and a scan.
    void refresh();

    bool isRunning() const { return running_; }
    bool micInUse() const { return micInUse_; }
    const PIDMap& pidsByBundle() const { return pidsByBundle_; }
    const PIDMap& outputPIDsByBundle() const { return outputPIDsByBundle_; }

    // The process objects with per-process listeners now (for tests).
    std::vector<std::uint32_t> watchedProcesses() const;
    bool hasRunningListener() const { return runningListener_ != nullptr; }
    // The detector's queue (tests let it catch up).
    SerialQueue& queue() const { return *queue_; }

    // One scan of the sound server (any thread; reads only).
    static AudioProcessSnapshot scan(platform::AudioObjects& audio, const QString& procRoot);
    // /proc/<pid>/comm as text (invalid UTF-8 repaired); none when unreadable or empty.
    static std::optional<QString> processName(std::int32_t pid, const QString& procRoot);
    // The lower-cased host of the page the process's focused window shows; none when it
    // cannot be read.
    static std::optional<QString> readPageHost(platform::AccessibilityClient& client, std::int32_t pid);

Q_SIGNALS:
    // A page read began on the queue (for tests).
    void pageReadStarted();

private:
    struct Frontmost {
        std::optional<QString> id;
        std::optional<std::int32_t> pid;
    };

    void send(const CallSignal& signal);
    // A block for an audio listener: hop to the main thread and run `step` there.
    platform::AudioObjects::Block onMain(void (CallDetector::*step)());
    void rebindInputDevice();
    void scheduleScan();
    void apply(AudioProcessSnapshot snapshot);
    void readFrontApplication();
    void frontApplicationChanged(std::optional<QString> id, std::optional<std::int32_t> pid);
    void browserCheck();

    CallAppCatalog catalog_;
    Services services_;
    bool running_ = false;
    bool micInUse_ = false;
    PIDMap pidsByBundle_;
    PIDMap outputPIDsByBundle_;
    Generation readGeneration_;
    Frontmost frontmost_;
    std::unique_ptr<platform::AudioListener> defaultInputListener_;
    std::unique_ptr<platform::AudioListener> runningListener_;
    std::unique_ptr<platform::AudioListener> processListListener_;
    std::map<std::uint32_t, std::vector<std::unique_ptr<platform::AudioListener>>> processListeners_;
    std::vector<QMetaObject::Connection> observers_;
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace orbly
