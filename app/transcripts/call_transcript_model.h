#pragma once

#include "app/shell/qml_ownership.h"
#include "kit/calls/transcript_turn.h"
#include "kit/dictation/system_permission.h"
#include "kit/transcripts/call_transcript_consent.h"
#include "kit/transcripts/transcript_document.h"
#include "kit/transcripts/transcript_retention.h"

#include <QLocale>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orbly {

class NotchViewModel;
class SerialQueue;
namespace platform {
class SystemClipboard;
}

// The call-transcript feature's one observable state, which every transcript view reads;
// the controller is its writer. It does no work of its own besides the three clipboard and
// shelf helpers. One per app; main thread only.
class CallTranscriptModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString phase READ phaseName NOTIFY consentChanged)
    Q_PROPERTY(QString callTitle READ callTitle NOTIFY consentChanged)
    Q_PROPERTY(bool screenLocked READ screenLocked NOTIFY consentChanged)
    Q_PROPERTY(bool managedDisabled READ managedDisabled NOTIFY consentChanged)
    Q_PROPERTY(QVariantList lines READ lineList NOTIFY linesChanged)
    Q_PROPERTY(QString failure READ failureText NOTIFY failureChanged)
    Q_PROPERTY(QString failurePermission READ failurePermissionName NOTIFY failureChanged)
    Q_PROPERTY(bool callSilent READ callSilent NOTIFY callSilentChanged)
    Q_PROPERTY(QString saveProblem READ saveProblemText NOTIFY noticesChanged)
    Q_PROPERTY(bool microphoneMissing READ microphoneMissing NOTIFY noticesChanged)
    Q_PROPERTY(QVariantList saved READ savedList NOTIFY savedChanged)
    Q_PROPERTY(QVariantMap summaries READ summaryMap NOTIFY summariesChanged)
    Q_PROPERTY(QString retention READ retentionName NOTIFY retentionChanged)
    Q_PROPERTY(QVariantMap lastSaved READ lastSavedMap NOTIFY lastSavedChanged)
    Q_PROPERTY(QString offerCallID READ offerCallText NOTIFY offerCallIDChanged)
    Q_PROPERTY(QObject* controller READ controller NOTIFY controllerChanged)
public:
    enum class SummaryState { running, done, failed };

    static const char* const consentNoticeText;

    struct Environment {
        platform::SystemClipboard* clipboard = nullptr;
        // The shelf's files go to "Orbly/Shelf Output" in this folder; none: no shelf files.
        std::optional<std::filesystem::path> shelfBase;
        // Where shelf files are written; made on first use when none is given.
        std::shared_ptr<SerialQueue> fileQueue;
        QLocale locale;
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        // Runs on the file queue right before the written file takes its name (tests).
        std::function<void(const std::filesystem::path& chosen)> beforePlacing;
    };

    explicit CallTranscriptModel(Environment environment, QObject* parent = nullptr);
    ~CallTranscriptModel() override;

    const CallTranscriptConsent& consent() const { return consent_; }
    void setConsent(CallTranscriptConsent consent);
    const std::vector<TranscriptTurn>& lines() const { return lines_; }
    void setLines(std::vector<TranscriptTurn> lines);
    const std::optional<QString>& failure() const { return failure_; }
    const std::optional<SystemPermission>& failurePermission() const { return failurePermission_; }
    // Both at once: the card shows them together.
    void setFailure(std::optional<QString> failure, std::optional<SystemPermission> permission = std::nullopt);
    void clearFailure() { setFailure(std::nullopt); }
    bool callSilent() const { return callSilent_; }
    void setCallSilent(bool silent);
    // Why the running transcript's last save failed; none while saves work.
    const std::optional<QString>& saveProblem() const { return saveProblem_; }
    void setSaveProblem(std::optional<QString> problem);
    // The running transcript has no source to hear the user from.
    bool microphoneMissing() const { return microphoneMissing_; }
    void setMicrophoneMissing(bool missing);
    // Ended transcripts the store refused, kept in memory: call id → transcript id.
    const QMap<QString, QString>& unsaved() const { return unsaved_; }
    void setUnsaved(const QString& callID, const QString& transcriptID);
    void clearUnsaved(const QString& transcriptID);
    // The transcript the shown failure is about (one that could not be saved), for its Copy.
    const std::optional<QString>& failureTranscriptID() const { return failureTranscriptID_; }
    void setFailureTranscriptID(std::optional<QString> transcriptID);
    const std::vector<TranscriptIndexEntry>& saved() const { return saved_; }
    void setSaved(std::vector<TranscriptIndexEntry> saved);
    const QMap<QString, SummaryState>& summaries() const { return summaries_; }
    void setSummaryState(const QString& transcriptID, SummaryState state);
    TranscriptRetention retention() const { return retention_; }
    void setRetention(TranscriptRetention retention);
    const QMap<QString, QString>& lastSaved() const { return lastSaved_; }
    void setLastSaved(const QString& callID, const QString& transcriptID);
    void clearLastSaved();
    const std::optional<QString>& offerCallID() const { return offerCallID_; }
    void setOfferCallID(std::optional<QString> callID);
    // The feature's controller, held weakly; views act through it and do nothing without it.
    QObject* controller() const { return cppOwned(controller_.data()); }
    void setController(QObject* controller);

    // The clipboard the feature's copies go to; none in tests of the logic.
    platform::SystemClipboard* clipboard() const { return env_.clipboard; }
    // Replaces the clipboard with the consent notice.
    void copyConsentNotice();
    // Replaces the clipboard with the transcript's Markdown (summary and transcript).
    void copyTranscriptMarkdown(const TranscriptDocument& document);
    // The Markdown the two copies above and the shelf file hold.
    QString markdown(const TranscriptDocument& document) const;
    // Puts the transcript's Markdown on the shelf in a new file (0600) of its output folder:
    // false when the shelf tab is hidden or there is no shelf, so the caller copies instead.
    // The file is written off the main thread; a file that cannot be written is not added.
    bool addTranscriptToShelf(const TranscriptDocument& document, NotchViewModel* viewModel);

Q_SIGNALS:
    void consentChanged();
    void linesChanged();
    void failureChanged();
    void callSilentChanged();
    void noticesChanged();
    void unsavedChanged();
    void savedChanged();
    void summariesChanged();
    void retentionChanged();
    void lastSavedChanged();
    void offerCallIDChanged();
    void controllerChanged();
    // A shelf file was added (its path), for tests and logs.
    void addedToShelf(const QString& path);

private:
    QString phaseName() const;
    QString callTitle() const;
    bool screenLocked() const { return consent_.gate().screenLocked; }
    bool managedDisabled() const { return consent_.gate().managedDisabled; }
    QVariantList lineList() const;
    QString failureText() const { return failure_.value_or(QString()); }
    QString saveProblemText() const { return saveProblem_.value_or(QString()); }
    QString failurePermissionName() const;
    QVariantList savedList() const;
    QVariantMap summaryMap() const;
    QString retentionName() const;
    QVariantMap lastSavedMap() const;
    QString offerCallText() const { return offerCallID_.value_or(QString()); }

    Environment env_;
    CallTranscriptConsent consent_;
    std::vector<TranscriptTurn> lines_;
    std::optional<QString> failure_;
    std::optional<SystemPermission> failurePermission_;
    bool callSilent_ = false;
    std::optional<QString> saveProblem_;
    bool microphoneMissing_ = false;
    QMap<QString, QString> unsaved_;
    std::optional<QString> failureTranscriptID_;
    std::vector<TranscriptIndexEntry> saved_;
    QMap<QString, SummaryState> summaries_;
    TranscriptRetention retention_ = TranscriptRetention::month;
    QMap<QString, QString> lastSaved_;
    std::optional<QString> offerCallID_;
    QPointer<QObject> controller_;
};

QString toString(CallTranscriptModel::SummaryState state);

}  // namespace orbly
