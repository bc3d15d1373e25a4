#pragma once

#include "app/shell/qml_ownership.h"
#include "kit/reminders/quick_reminder_parser.h"
#include "kit/transcripts/transcript_document.h"

#include <QLocale>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace orbly {

class CallTranscriptModel;
class SettingsStore;
class TranscriptStoreWorker;

// The settings window's call-transcript section: the two switches, the permissions, the
// retention and the saved transcripts with their summaries. Its three keys are written at
// once; every action on a saved transcript goes to the model's controller and does nothing
// without it. Main thread only.
class CallTranscriptSettingsModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    Q_PROPERTY(QString blockerText READ blockerText NOTIFY changed)
    Q_PROPERTY(QString blockerSymbol READ blockerSymbol NOTIFY changed)
    Q_PROPERTY(bool offer READ offer WRITE setOffer NOTIFY changed)
    Q_PROPERTY(bool summary READ summary WRITE setSummary NOTIFY changed)
    Q_PROPERTY(bool canSummarize READ canSummarize CONSTANT)
    Q_PROPERTY(QString summaryCaption READ summaryCaption CONSTANT)
    Q_PROPERTY(QVariantList retentionOptions READ retentionOptions CONSTANT)
    Q_PROPERTY(int retentionDays READ retentionDays WRITE setRetentionDays NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QObject* permissions READ permissions CONSTANT)
public:
    static const char* const descriptionText;
    static const char* const modelCaptionText;

    struct Environment {
        // The app's settings with the administrator's layer over them.
        SettingsStore* settings = nullptr;
        CallTranscriptModel* model = nullptr;
        // A sound server answers.
        bool systemSupported = true;
        // Why summaries cannot run; none when they can. Read once, when the section is made.
        std::optional<QString> summaryUnavailable;
        // Loads the documents whose summaries the open rows show; none: no summaries shown.
        std::shared_ptr<TranscriptStoreWorker> store;
        // The reminders service's add; unset: "Add to Reminders" does nothing.
        std::function<void(const ParsedReminder&)> addReminder;
        // The permission centre the two rows bind to.
        QObject* permissions = nullptr;
        QLocale locale;
        QTimeZone timeZone = QTimeZone::systemTimeZone();
    };

    explicit CallTranscriptSettingsModel(Environment environment, QObject* parent = nullptr);
    ~CallTranscriptSettingsModel() override;

    // The organisation's switch, else no sound server: the label that replaces the switches.
    bool blocked() const;
    QString blockerText() const;
    QString blockerSymbol() const;
    bool offer() const;
    void setOffer(bool on);
    bool summary() const;
    void setSummary(bool on);
    bool canSummarize() const { return !env_.summaryUnavailable.has_value(); }
    QString summaryCaption() const;
    // [{label, days}] in the settings' order.
    static QVariantList retentionOptions();
    int retentionDays() const;
    void setRetentionDays(int days);
    // One map per saved transcript, newest first: {id, title, date, expanded, content,
    // bullets, items: [{text, title}]}; `content` is "summary", "running", "failed",
    // "summarise" or "" (nothing).
    QVariantList rows() const;
    QObject* permissions() const { return cppOwned(env_.permissions); }

    Q_INVOKABLE static QString text(const QString& english);
    Q_INVOKABLE void setExpanded(const QString& transcriptID, bool expanded);
    Q_INVOKABLE void summarize(const QString& transcriptID);
    Q_INVOKABLE void copyTranscript(const QString& transcriptID);
    Q_INVOKABLE void addToShelf(const QString& transcriptID);
    // "Delete now": at once, never asked.
    Q_INVOKABLE void deleteTranscript(const QString& transcriptID);
    // "Delete all": a running transcript is stopped without keeping it first.
    Q_INVOKABLE void deleteAll();
    Q_INVOKABLE void addToReminders(const QString& title);

Q_SIGNALS:
    void changed();
    void rowsChanged();

private:
    struct Row {
        bool expanded = false;
        std::optional<TranscriptSummary> summary;
        // What the last load was for ("expanded, hasSummary, state").
        QString loadedFor;
        std::uint64_t generation = 0;
    };

    QObject* controller() const;
    QString stateOf(const QString& transcriptID) const;
    // Loads the open rows' summaries whose key changed.
    void reload();

    Environment env_;
    QPointer<CallTranscriptModel> model_;
    QMap<QString, Row> rows_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace orbly
