#pragma once

#include "app/shelf/shelf_conversion.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/uuid.h"
#include "kit/shelf/drop_target.h"
#include "kit/shelf/shelf.h"
#include "kit/shelf/shelf_action.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class QMenu;
class QQuickItem;
class QThreadPool;

namespace orbly {

class AppShelfStore;

namespace platform {
class SystemClipboard;
}

// One running conversion. Views read its progress; cancelling is the token's.
class ShelfJob : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY showsProgressChanged)
public:
    ShelfJob(ShelfAction action, QString title, std::set<Uuid> itemIDs, double startedAt);

    const Uuid& id() const { return id_; }
    ShelfAction action() const { return action_; }
    QString title() const { return title_; }
    const std::set<Uuid>& itemIDs() const { return itemIDs_; }
    ShelfCancelToken& token() const { return *token_; }
    const std::shared_ptr<ShelfCancelToken>& sharedToken() const { return token_; }
    double startedAt() const { return startedAt_; }
    double progress() const { return progress_; }
    bool showsProgress() const { return showsProgress_; }

    void setProgress(double value);
    void setShowsProgress(bool value);
    Q_INVOKABLE void cancel() { token_->cancel(); }

Q_SIGNALS:
    void progressChanged();
    void showsProgressChanged();

private:
    Uuid id_ = Uuid::random();
    ShelfAction action_;
    QString title_;
    std::set<Uuid> itemIDs_;
    std::shared_ptr<ShelfCancelToken> token_ = std::make_shared<ShelfCancelToken>();
    double startedAt_ = 0;
    double progress_ = 0;
    bool showsProgress_ = false;
};

// A short message; a new id for every one shown, so two equal texts are two messages.
struct ShelfToast {
    QUuid id;
    QString message;
    bool undoable = false;

    bool operator==(const ShelfToast&) const = default;
};

// The shelf's action engine: quick actions at once, conversions as jobs on a thread pool
// whose outputs come back to the shelf, the short messages, the pins that keep the panel
// open while a menu or picker of the shelf is up, moves and copies into folders with undo,
// and the sweep of old outputs. Main thread only; the work it starts holds it weakly.
class ShelfActionRunner : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> jobs READ jobObjects NOTIFY jobsChanged)
    Q_PROPERTY(bool hasToast READ hasToast NOTIFY toastChanged)
    Q_PROPERTY(QString toastMessage READ toastMessage NOTIFY toastChanged)
    Q_PROPERTY(bool toastUndoable READ toastUndoable NOTIFY toastChanged)
public:
    using Conversion = std::function<ShelfConversionExpected<ShelfConversionResult>(
        ShelfAction, const QStringList& items, const std::filesystem::path& outputFolder, ShelfCancelToken&,
        const ShelfConversionProgress&)>;

    static constexpr double toastSeconds = 3.5;
    static constexpr double undoableToastSeconds = 30;
    static constexpr double progressDelay = 1.0;
    static constexpr double outputMaxAge = 604800;

    struct Environment {
        AppShelfStore* store = nullptr;
        // "Shelf Output" of the data home.
        std::filesystem::path outputFolder;
        std::shared_ptr<const Clock> clock = SystemClock::shared();
        // The 1 s progress wait, the toasts' clearing (precise single-shot timers when unset).
        MainThreadScheduler schedule{};
        // Transfers and undos; the global pool when unset.
        QThreadPool* pool = nullptr;
        // Conversions; when unset, a pool of the runner's own with one thread per core, so
        // long exports never hold up moves, undos or thumbnails.
        QThreadPool* conversionPool = nullptr;
        // The picture, PDF, text and media conversions the dispatcher hands work to.
        ShelfConverters converters{};
        // performShelfConversion with `converters` when unset.
        Conversion convert{};
        platform::SystemClipboard* clipboard = nullptr;
        std::function<void()> beep = [] {};
        // Shows files in the file manager (one call); the desktop's when unset.
        std::function<void(const QStringList& paths)> reveal{};
        // The notch panel's content, the menus' anchor when they are given none.
        std::function<QQuickItem*()> panelView = [] { return static_cast<QQuickItem*>(nullptr); };
        // Pops a built menu up at a global point; QMenu::popup when unset.
        std::function<void(QMenu& menu, QPoint at)> popMenu{};
        // Runs the modal folder chooser; the chosen folder, or none when cancelled.
        std::function<std::optional<QString>(const QString& message)> chooseFolder{};
        // Moves a file to the desktop's trash; QFile::moveToTrash when unset.
        std::function<bool(const QString& path)> moveToTrash{};
        // Tests: runs on the worker after a transfer chose a file's destination.
        std::function<void(const QString& destination)> beforeTransferPlacing{};
    };

    explicit ShelfActionRunner(Environment environment, QObject* parent = nullptr);
    ~ShelfActionRunner() override;

    QList<ShelfJob*> jobs() const;
    QList<QObject*> jobObjects() const;
    const std::optional<ShelfToast>& toast() const { return toast_; }
    bool hasToast() const { return toast_.has_value(); }
    QString toastMessage() const { return toast_ ? toast_->message : QString(); }
    bool toastUndoable() const { return toast_ && toast_->undoable; }
    const std::optional<std::pair<ShelfFileTransfer, QString>>& lastTransfer() const { return lastTransfer_; }
    const QSet<QString>& pins() const { return pins_; }
    const std::filesystem::path& outputFolder() const { return env_.outputFolder; }

    // Called when the pins turn non-empty (true) or empty (false).
    std::function<void(bool)> onPinChanged = [](bool) {};

    // A chosen action on shelf items.
    void perform(ShelfAction action, const QList<ShelfItem>& items, QQuickItem* anchor = nullptr);
    // Conversion jobs: one for all URLs when the action combines items, else one per URL.
    void run(ShelfAction action, const QList<QUrl>& urls);
    // Files dropped on a well.
    void performDrop(const QList<QUrl>& urls, const DropTargetKind& kind, QQuickItem* anchor = nullptr);
    void showToast(const QString& message, bool undoable);
    void setPin(const QString& key, bool pinned);
    // The newest job on the item; the newest job not tied to single pebbles.
    ShelfJob* job(const Uuid& itemID) const;
    ShelfJob* shelfWideJob() const;
    std::set<Uuid> busyItemIDs() const;
    // What the context menu offers; sending to another device and the share picker are left
    // out, since the desktop has neither.
    QList<ShelfAction> menuActions(const QList<ShelfItem>& items) const;

    // Menus and pickers.
    // Holds the "menu" pin while the menu is open (the shelf's menus all do).
    void watchMenu(QMenu& menu);
    void showConvertMenu(const QList<QUrl>& urls, QQuickItem* anchor = nullptr);
    void showSharePicker(const QList<QUrl>& urls, QQuickItem* anchor = nullptr);
    void chooseFolderAndMove(const QList<QUrl>& urls);

    // Moves or copies the files into the folder off the main thread, then reports.
    void transfer(const QList<QUrl>& urls, const QString& folder, bool copy, const QString& folderName);
    void undoLastTransfer();

    // In the background: removes the partial outputs a run that ended before `now` left
    // (hidden staging names), and, when the store knows what is parked (`keep`), the
    // outputs put there more than a week ago that hold no kept path.
    static void sweepOutputFolder(const std::filesystem::path& folder, const std::optional<QSet<QString>>& keep,
                                  double now, QThreadPool* pool = nullptr);
    // The two at once, on the calling thread. Ages count from when the app put an entry
    // there (its change time), not from its modification time.
    // Each gives how many entries it removed.
    static int sweepOutputFolderNow(const std::filesystem::path& folder, const QSet<QString>& keep, double now);
    static int removePartialOutputsNow(const std::filesystem::path& folder, double startedAt);

Q_SIGNALS:
    void jobsChanged();
    void toastChanged();
    void lastTransferChanged();

private:
    struct TransferOutcome {
        ShelfFileTransfer batch;
        bool failed = false;
    };
    struct UndoOutcome {
        QMap<QString, QString> returned;
        bool failed = false;
    };

    void startJob(ShelfAction action, const QList<QUrl>& urls);
    void finishJob(const ShelfJob* job, const ShelfConversionExpected<ShelfConversionResult>& outcome);
    void runInBackground(std::function<void()> work);
    QThreadPool& conversionPool() const;
    static TransferOutcome transferFiles(const QStringList& paths, const QString& folder, bool copy, double now,
                                         const std::function<void(const QString&)>& beforePlacing);
    void reportTransfer(const TransferOutcome& outcome, const QString& folderName);
    static UndoOutcome undoFiles(const ShelfFileTransfer& batch, const std::function<bool(const QString&)>& trash);
    void reportUndo(const ShelfFileTransfer& batch, const UndoOutcome& outcome);
    void applyMoves(const QMap<QString, QString>& moves);

    Environment env_;
    std::unique_ptr<QThreadPool> ownConversionPool_;
    QList<std::shared_ptr<ShelfJob>> jobs_;
    std::optional<ShelfToast> toast_;
    Generation toastClear_;
    std::optional<std::pair<ShelfFileTransfer, QString>> lastTransfer_;
    QSet<QString> pins_;
};

}  // namespace orbly
