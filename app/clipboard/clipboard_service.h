#pragma once

#include "app/shell/clipboard_paster.h"
#include "app/shell/notch_services.h"
#include "kit/clipboard/clipboard_filter.h"
#include "kit/clipboard/clipboard_history.h"
#include "kit/clipboard/clipboard_image_store.h"
#include "kit/clipboard/clipboard_intake.h"
#include "kit/clipboard/clipboard_persistence.h"
#include "kit/clipboard/clipboard_policy.h"
#include "kit/clipboard/clipboard_smart_action.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/debounced_writer.h"
#include "kit/foundation/serial_queue.h"
#include "kit/notch/activity_gate_state.h"
#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/observers/system_events.h"
#include "platform/observers/workspace.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace orbly {

class SettingsStore;

// The app's one clipboard object: follows the desktop's clipboard, turns every new copy
// into an item of the history, keeps the images' files, thumbnails and recognised text,
// writes "clipboard.json", expires secrets and old items, pauses while the computer
// sleeps or is locked, and copies or pastes items back. Capture is woken by the
// clipboard's change notices, never by a timer. Main thread only.
class AppClipboardService : public QObject, public ClipboardService {
    Q_OBJECT
    Q_PROPERTY(bool historyEnabled READ historyEnabled NOTIFY historyEnabledChanged)
    Q_PROPERTY(bool canPaste READ canPaste NOTIFY canPasteChanged)
    Q_PROPERTY(QString justCopiedID READ justCopiedIDText NOTIFY justCopiedIDChanged)
public:
    using Recognizer = std::function<std::optional<QString>(const QByteArray&)>;

    struct Environment {
        Environment(platform::SystemClipboard& clipboard, platform::Workspace& workspace,
                    platform::SystemEvents& systemEvents, platform::KeyPoster& keys, SettingsStore& settings)
            : clipboard(clipboard), workspace(workspace), systemEvents(systemEvents), keys(keys), settings(settings) {}

        platform::SystemClipboard& clipboard;
        platform::Workspace& workspace;
        platform::SystemEvents& systemEvents;
        platform::KeyPoster& keys;
        SettingsStore& settings;
        std::shared_ptr<const Clock> clock;
        // The shared activity gate's state; none reads as all clear.
        std::function<ActivityGateState()> gate;
        // The history file; none: "clipboard.json" in the app's folder.
        std::optional<ClipboardPersistence> persistence;
        // The user's home folder, for recognising paths.
        QString homeDirectory;
        std::function<void()> beep;
        std::function<void(const QString& path)> reveal;
        std::function<void(const QUrl&)> openURL;
        // Text recognition of image bytes (recognizeImageText by default).
        Recognizer recognize;
        // This process, which the paster never pastes into.
        std::int32_t ownPid = 0;
        // For tests: the paster's waits.
        ClipboardPaster::Schedule pasteSchedule;
        // Tells the paster which programs are terminals; none: by their window class alone.
        platform::InstalledApps* apps = nullptr;
    };

    static constexpr std::int64_t kMaxCapturedImageBytes = 33554432;
    static constexpr int kThumbnailSide = 240;

    explicit AppClipboardService(Environment environment, QObject* parent = nullptr);
    ~AppClipboardService() override;

    // The shell's seam.
    void applyPreferences(bool history, bool persist, ClipboardRetention retention, bool active) override;
    void shutdown() override;
    void resetFilter() override;
    void setFilter(const ClipboardFilter& filter) override;

    // Published state.
    const ClipboardHistory& history() const { return history_; }
    const ClipboardFilter& filter() const { return filter_; }
    const std::map<Uuid, QImage>& thumbnails() const { return thumbnails_; }
    const std::optional<Uuid>& justCopiedID() const { return justCopiedID_; }
    QString justCopiedIDText() const;
    bool historyEnabled() const { return historyEnabled_; }
    bool canPaste() const { return canPaste_; }

    // The user's actions.
    void choose(const ClipboardItem& item, bool withOption, bool paste);
    bool copyBack(const ClipboardItem& item);
    void refreshCanPaste();
    void clearSecret(const Uuid& id);
    void keepSecret(const Uuid& id);
    void togglePin(const Uuid& id);
    void remove(const Uuid& id);
    void clear();
    void performSmartAction(ClipboardSmartAction action, const ClipboardItem& item);
    void open(const ClipboardItem& item);

    // One tick: reads the clipboard when its count moved.
    void poll();
    // Whether capture follows the clipboard now.
    bool isPolling() const { return polling_; }

    // For tests and the views.
    const QTimer& expiryTimer() const { return expiryTimer_; }
    std::optional<double> expiryFireDate() const { return expiryFireDate_; }
    void expire();
    const ChangeCountGate& gate() const { return gate_; }
    const std::map<Uuid, std::int64_t>& secretChangeCounts() const { return secretChangeCounts_; }
    const std::map<Uuid, std::filesystem::path>& imageFiles() const;
    bool hasPendingImage(const Uuid& id) const { return pendingImages_.contains(id); }
    std::optional<std::pair<QString, QByteArray>> imagePayload(const Uuid& id) const;
    const ClipboardImageStore& imageStore() const { return imageStore_; }
    const ClipboardPersistence& persistence() const { return persistence_; }
    // Waits for the image, recognition and writer queues, then runs what they handed back.
    void settle();
    // Writes a pending history write now.
    void flush();
    ClipboardPaster* paster() const { return paster_.get(); }
    // For the views: the store the settings rows write, the wall time the cards measure
    // copy times against, and the bell of a Return with nothing to pick.
    SettingsStore& settings() const { return env_.settings; }
    double wallNow() const { return env_.clock->now(); }
    void beep() const;

Q_SIGNALS:
    void historyChanged();
    void filterChanged();
    void thumbnailsChanged();
    void justCopiedIDChanged();
    void historyEnabledChanged();
    void canPasteChanged();

private:
    struct ImageFile {
        QString type;
        std::filesystem::path url;
    };
    struct PendingImage {
        QString type;
        QByteArray bytes;
    };
    using Writer = DebouncedWriter<QList<ClipboardItem>, std::string>;

    void observeSystem();
    void setPause(ClipboardCapturePause::Reason reason, bool on);
    void clearSleep();
    void startPolling(bool on);
    void requestTick();
    void capture();
    void captureImage(const QStringList& types, const std::optional<QString>& source);
    void recordImage(const ClipboardContent& content, const std::optional<QString>& source, const QString& type,
                     const QByteArray& bytes);
    void afterChange();
    void publishHistory();
    void schedulePersist();
    void reconcileImages();
    void storeImage(const QByteArray& bytes, const QString& type, const Uuid& id);
    void imageStored(const Uuid& id, const QString& type, const std::optional<std::filesystem::path>& url);
    void makeThumbnail(const Uuid& id, const QByteArray& bytes);
    void recognizeText(const ClipboardItem& item, const QByteArray& bytes);
    void textRecognized(const Uuid& id, const std::optional<QString>& text);
    void scheduleExpiry();
    void markJustCopied(const Uuid& id);
    void defaultsChanged();
    bool activityGateBlocks() const;
    std::optional<double> retentionInterval() const;

    Environment env_;
    ClipboardHistory history_;
    ClipboardFilter filter_;
    std::map<Uuid, QImage> thumbnails_;
    std::optional<Uuid> justCopiedID_;
    bool historyEnabled_ = true;
    bool canPaste_ = false;
    std::map<Uuid, ImageFile> imageFiles_;
    mutable std::map<Uuid, std::filesystem::path> imageFileURLs_;
    std::map<Uuid, PendingImage> pendingImages_;
    ClipboardImageStore imageStore_;
    std::unique_ptr<SerialQueue> imageQueue_;
    std::unique_ptr<SerialQueue> recognitionQueue_;
    ClipboardCapturePause pause_;
    bool wantsCapture_ = false;
    std::map<Uuid, std::int64_t> secretChangeCounts_;
    std::set<Uuid> ocrInFlight_;
    ChangeCountGate gate_;
    bool polling_ = false;
    bool tickQueued_ = false;
    ClipboardPersistence persistence_;
    // Whether there is a data folder for the history file and the image files.
    bool hasFolder_ = false;
    std::shared_ptr<Writer> writer_;
    bool persistEnabled_ = false;
    ClipboardRetention retention_ = ClipboardRetention::day;
    ClipboardHistorySize historySize_ = ClipboardHistorySize::small;
    ClipboardIntake intake_;
    QTimer expiryTimer_;
    std::optional<double> expiryFireDate_;
    QTimer copiedReset_;
    std::unique_ptr<ClipboardPaster> paster_;
    QList<QMetaObject::Connection> systemObservers_;
};

}  // namespace orbly
