/*
 * Backs the call-transcript settings: it exposes the stored options, says what blocks the feature,
 * and turns the model's saved transcripts into row maps for the view. Options are read from and
 * written to the settings store directly, while actions on a transcript are passed to the
 * controller that the model holds. Summaries are not in the saved index, so reload() fetches them
 * from the store for expanded rows and keeps them in rows_, which rows() then reads. A change to
 * the saved list, the summary states or the controller runs reload() first and then announces the
 * rows. Without a model the list is empty and the actions do nothing.
 */
#include "app/transcripts/call_transcript_settings_model.h"

#include "app/transcripts/call_transcript_controller.h"
#include "app/transcripts/call_transcript_model.h"
#include "app/transcripts/transcript_store_worker.h"
#include "kit/foundation/icu_format.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "kit/transcripts/call_transcript_failure.h"
#include "kit/transcripts/call_transcript_gate.h"
#include "kit/transcripts/call_transcript_preferences.h"
#include "kit/transcripts/transcript_retention.h"

#include <QMetaObject>

namespace orbly {

namespace {

// An id without a state gives an empty string, which callers treat as a state of its own; looking
// it up this way adds nothing to the map.
QString stateName(const QMap<QString, CallTranscriptModel::SummaryState>& states, const QString& id) {
    const auto found = states.constFind(id);
    return found == states.constEnd() ? QString() : toString(*found);
}

}  // namespace

const char* const CallTranscriptSettingsModel::descriptionText =
    "Transcribe a call on this computer, only after you press Start and tell everyone on it. A red dot stays by the "
    "notch while it runs. Text only; audio is never saved.";
// The default caption of the summary option, used by summaryCaption() when the environment gives
// no reason against summaries.
const char* const CallTranscriptSettingsModel::modelCaptionText =
    "Runs on this Mac with Apple's on-device model, only while charging or with enough battery.";

CallTranscriptSettingsModel::CallTranscriptSettingsModel(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)), model_(env_.model) {
    if (env_.settings) {
        connect(env_.settings, &SettingsStore::changed, this, &CallTranscriptSettingsModel::changed);
    }
    if (CallTranscriptModel* model = model_) {
        connect(model, &CallTranscriptModel::consentChanged, this, &CallTranscriptSettingsModel::changed);
        // One loop can connect all three because the signals share a signature. reload() only
        // starts loads, so the rows announced here may still hold the earlier summary; the load's
        // answer announces them again.
        for (auto signal : {&CallTranscriptModel::savedChanged, &CallTranscriptModel::summariesChanged,
                            &CallTranscriptModel::controllerChanged}) {
            connect(model, signal, this, [this] {
                reload();
                Q_EMIT rowsChanged();
            });
        }
    }
}

CallTranscriptSettingsModel::~CallTranscriptSettingsModel() = default;

QString CallTranscriptSettingsModel::text(const QString& english) {
    return L10n::string(QStringLiteral("CallTranscript"), english);
}

bool CallTranscriptSettingsModel::blocked() const { return !blockerText().isEmpty(); }

// Management is checked first, so a managed computer on an unsupported system reports the
// management block. Either source is enough: the consent gate in the model or the stored
// preference, which also works without a model. Empty text means nothing blocks, and blocked()
// relies on that.
QString CallTranscriptSettingsModel::blockerText() const {
    const bool managed = (model_ && model_->consent().gate().managedDisabled) ||
                         (env_.settings && CallTranscriptPreferences::isManagedDisabled(*env_.settings));
    if (managed) {
        return message(CallTranscriptBlocker::managedDisabled);
    }
    if (!env_.systemSupported) {
        return message(CallTranscriptBlocker::unsupportedSystem);
    }
    return {};
}

QString CallTranscriptSettingsModel::blockerSymbol() const {
    const QString blocker = blockerText();
    if (blocker.isEmpty()) {
        return {};
    }
    // The symbol is chosen by comparing the finished texts, so the two blocker messages must stay
    // different in every language.
    return blocker == message(CallTranscriptBlocker::managedDisabled) ? QStringLiteral("building.2")
                                                                      : QStringLiteral("exclamationmark.triangle");
}

bool CallTranscriptSettingsModel::offer() const {
    return env_.settings && env_.settings->boolValue(CallTranscriptPreferences::offerOnCallStartKey);
}

void CallTranscriptSettingsModel::setOffer(bool on) {
    if (env_.settings) {
        env_.settings->setValue(CallTranscriptPreferences::offerOnCallStartKey, on);
    }
}

bool CallTranscriptSettingsModel::summary() const {
    return env_.settings && env_.settings->boolValue(CallTranscriptPreferences::summaryEnabledKey);
}

void CallTranscriptSettingsModel::setSummary(bool on) {
    if (env_.settings) {
        env_.settings->setValue(CallTranscriptPreferences::summaryEnabledKey, on);
    }
}

QString CallTranscriptSettingsModel::summaryCaption() const {
    return env_.summaryUnavailable ? *env_.summaryUnavailable : text(QString::fromUtf8(modelCaptionText));
}

// The days value is the retention's raw value, the same number setRetentionDays() accepts back.
QVariantList CallTranscriptSettingsModel::retentionOptions() {
    QVariantList options;
    for (const TranscriptRetention retention : allTranscriptRetentions) {
        options.append(QVariantMap{{QStringLiteral("label"), label(retention)},
                                   {QStringLiteral("days"), int(rawValue(retention))}});
    }
    return options;
}

int CallTranscriptSettingsModel::retentionDays() const {
    return env_.settings ? int(rawValue(CallTranscriptPreferences::retention(*env_.settings))) : 30;
}

// A number that matches no retention is ignored and the stored value stays.
void CallTranscriptSettingsModel::setRetentionDays(int days) {
    if (env_.settings && transcriptRetentionFromRawValue(days)) {
        env_.settings->setValue(CallTranscriptPreferences::retentionDaysKey, qint64(days));
    }
}

QString CallTranscriptSettingsModel::stateOf(const QString& transcriptID) const {
    return model_ ? stateName(model_->summaries(), transcriptID) : QString();
}

QVariantList CallTranscriptSettingsModel::rows() const {
    QVariantList list;
    if (!model_) {
        return list;
    }
    for (const TranscriptIndexEntry& entry : model_->saved()) {
        // value() gives a default row for an id not seen yet, without inserting it, so this const
        // method leaves rows_ unchanged.
        const Row row = rows_.value(entry.id);
        // The formatter takes a wall-clock date and time, so the instant has to be moved into the
        // configured zone first.
        const QDateTime local = entry.startedAt.toTimeZone(env_.timeZone);
        // An unreadable file is listed, so it does not vanish without a word; it has no title.
        QVariantMap map{{QStringLiteral("id"), entry.id},
                        {QStringLiteral("title"),
                         entry.unreadable ? text(QStringLiteral("Unreadable transcript (its file was kept)")) : entry.title},
                        {QStringLiteral("unreadable"), entry.unreadable},
                        {QStringLiteral("date"), IcuFormat::formatWallTime(local.date(), local.time(), env_.locale,
                                                                           IcuFormat::Style::mediumStyle,
                                                                           IcuFormat::Style::shortStyle)},
                        {QStringLiteral("expanded"), row.expanded}};
        QString content;
        if (entry.unreadable) {
            // Nothing to summarise or show: only the delete.
        } else if (row.summary && !row.summary->isEmpty()) {
            // A summary of decisions only shows no bullets and no items, and no state either.
            content = QStringLiteral("summary");
            QStringList bullets;
            for (const QString& point : row.summary->overview) {
                bullets << QStringLiteral("\u2022 ") + point;
            }
            QVariantList items;
            for (const TranscriptActionItem& item : row.summary->actionItems) {
                // The shown text carries the owner while the title stays bare: "Send notes" owned
                // by "Host" gives the text "Send notes (Host)" and the title "Send notes".
                items.append(QVariantMap{
                    {QStringLiteral("text"), item.owner ? item.text + QStringLiteral(" (") + *item.owner + u')' : item.text},
                    {QStringLiteral("title"), item.text}});
            }
            map[QStringLiteral("bullets")] = bullets;
            map[QStringLiteral("items")] = items;
        } else {
            const QString state = stateOf(entry.id);
            // Reached when no summary is at hand. A finished state, or none, falls through to the
            // offer to summarise, and content stays empty when summarising is not possible.
            content = state == u"running"  ? QStringLiteral("running")
                      : state == u"failed" ? QStringLiteral("failed")
                      : canSummarize()     ? QStringLiteral("summarise")
                                           : QString();
        }
        map[QStringLiteral("content")] = content;
        list.append(map);
    }
    return list;
}

QObject* CallTranscriptSettingsModel::controller() const { return model_ ? model_->controller() : nullptr; }

void CallTranscriptSettingsModel::setExpanded(const QString& transcriptID, bool expanded) {
    // Creates the row if it is new. The flag has to change before reload(), which builds its key
    // from it and so sees that a summary may be needed.
    rows_[transcriptID].expanded = expanded;
    reload();
    Q_EMIT rowsChanged();
}

void CallTranscriptSettingsModel::reload() {
    if (!model_) {
        return;
    }
    for (const TranscriptIndexEntry& entry : model_->saved()) {
        Row& row = rows_[entry.id];
        // The key holds what a loaded summary depends on. An expanded row being summarised has
        // "true, false, running"; once the index reports a summary, the second part turns "true",
        // the key no longer matches and the summary is loaded again. An unchanged key skips the
        // row, so repeated signals do not read the file again.
        const QString key = QStringLiteral("%1, %2, %3")
                                .arg(row.expanded ? u"true" : u"false", entry.hasSummary ? u"true" : u"false",
                                     stateOf(entry.id));
        if (key == row.loadedFor) {
            continue;
        }
        // Recorded for collapsed rows too: collapsing stores a key starting with "false", so the
        // next expansion differs from it and loads afresh.
        row.loadedFor = key;
        if (!row.expanded) {
            continue;
        }
        if (!controller() || !env_.store) {
            row.summary.reset();
            continue;
        }
        // Numbers the loads of one row so that only the latest answer counts. If a row is
        // expanded, collapsed and expanded again before the first answer, that answer carries 1
        // while the row is at 2, and it is dropped.
        const std::uint64_t generation = ++row.generation;
        std::weak_ptr<char> alive = alive_;
        const QString id = entry.id;
        env_.store->load(id, [this, alive, id, generation](std::expected<TranscriptDocument, TranscriptStoreWorker::Error> loaded) {
            // The alive check must come first, since everything after it goes through this, which
            // may be gone when the answer arrives. The id is looked up anew because a reference to
            // the row could have become invalid meanwhile.
            if (!alive.lock() || !rows_.contains(id) || rows_[id].generation != generation) {
                return;
            }
            // A failed load clears the summary, so the row falls back to showing its state.
            rows_[id].summary = loaded ? loaded->summary : std::nullopt;
            Q_EMIT rowsChanged();
        });
    }
}

void CallTranscriptSettingsModel::summarize(const QString& transcriptID) {
    if (QObject* c = controller()) {
        // Invoked by name, so the controller need only be a QObject with a matching invokable
        // method; its concrete type is not needed here.
        QMetaObject::invokeMethod(c, "summarize", Q_ARG(QString, transcriptID));
    }
}

void CallTranscriptSettingsModel::copyTranscript(const QString& transcriptID) {
    if (QObject* c = controller()) {
        // Queued, so the copy runs on a later turn of the event loop, after the calling handler
        // has returned.
        QMetaObject::invokeMethod(c, "copyTranscript", Qt::QueuedConnection, Q_ARG(QString, transcriptID));
    }
}

void CallTranscriptSettingsModel::addToShelf(const QString& transcriptID) {
    if (QObject* c = controller()) {
        QMetaObject::invokeMethod(c, "addToShelf", Qt::QueuedConnection, Q_ARG(QString, transcriptID));
    }
}

void CallTranscriptSettingsModel::deleteTranscript(const QString& transcriptID) {
    if (QObject* c = controller()) {
        QMetaObject::invokeMethod(c, "deleteTranscript", Q_ARG(QString, transcriptID));
    }
}

void CallTranscriptSettingsModel::deleteAll() {
    // Unlike the other actions this one needs the concrete controller type, to see the recorder
    // and send an event; any other object is left alone.
    auto* c = qobject_cast<CallTranscriptController*>(controller());
    if (!c) {
        return;
    }
    // A transcription in progress gets its stop event before the deletion is queued, so the
    // deletion starts on a later turn than the stop.
    if (c->recorder()) {
        c->send(CallTranscriptConsent::Event::stop(true));
    }
    QMetaObject::invokeMethod(c, "deleteAll", Qt::QueuedConnection);
}

void CallTranscriptSettingsModel::addToReminders(const QString& title) {
    if (!controller() || !env_.addReminder) {
        return;
    }
    // The reminder carries only the title; its second field is left unset.
    env_.addReminder(ParsedReminder{title, std::nullopt});
}

}  // namespace orbly
