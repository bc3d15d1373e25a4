/*
 * Holds the state that the call-transcript views read and tells them when it changes. Setters
 * compare first and signal only a real change, except setConsent, which signals on each call. The
 * getters near the end turn that state into strings, lists and maps for the views. Copying and
 * adding to the shelf render a document through the same Markdown method; the shelf file is then
 * written on a serial queue, and its path comes back to the main thread before the shelf is
 * touched.
 */
#include "app/transcripts/call_transcript_model.h"

#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/new_file_placement.h"
#include "kit/foundation/serial_queue.h"
#include "kit/shelf/shelf_output_naming.h"
#include "kit/transcripts/call_transcript_failure.h"
#include "kit/transcripts/transcript_markdown.h"
#include "platform/clipboard/system_clipboard.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace orbly {

namespace fs = std::filesystem;

// Passed through callTranscriptText when it is copied, so this constant is the lookup text and not
// necessarily what lands on the clipboard.
const char* const CallTranscriptModel::consentNoticeText =
    "Heads up: I'm taking an on-device transcript of this call for my notes. Tell me if you'd rather I didn't.";

namespace {

// The value the model holds until the first setConsent, so phaseName and callTitle have something
// to read from construction on.
CallTranscriptConsent freshConsent() {
    CallTranscriptGate gate;
    gate.systemSupported = true;
    return CallTranscriptConsent(gate, false);
}

// How many times a name taken between the choice and the placement is passed over.
constexpr int kPlacementTries = 64;

// The Markdown in a new file of the folder under the first free name from `name`; the
// file's path, or none when it could not be made.
std::optional<fs::path> writeShelfFile(const fs::path& folder, const QString& name, const QByteArray& bytes,
                                       const std::function<void(const fs::path&)>& beforePlacing) {
    // A folder that cannot be made shows in the write that follows.
    (void)ensureDirectory(folder);
    // Written in the destination folder itself, so placing it is a rename within one folder and
    // the final name never shows a half-written file.
    auto temporary = writeTemporaryFile(folder, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!temporary) {
        return std::nullopt;
    }
    const QString folderText = QString::fromStdString(folder.string());
    for (int attempt = 0; attempt < kPlacementTries; ++attempt) {
        // Chosen again on each pass. If another file takes the name before the rename, the rename
        // fails with EEXIST, and the next pass sees that file and looks for another name.
        const QString chosen = ShelfOutputNaming::uniqueURL(
            name, folderText, [](const QString& path) { return QFileInfo::exists(path); });
        const fs::path target(chosen.toStdString());
        // Runs between the choice and the rename, the very gap in which another file can take the
        // name.
        if (beforePlacing) {
            beforePlacing(target);
        }
        // Never over a file that took the name after it was chosen: that one is kept.
        if (renameExclusively(*temporary, target) == 0) {
            return target;
        }
        // Only a taken name is worth another try; a different error would not go away with a new
        // name. errno must be read before any other call can change it.
        if (errno != EEXIST) {
            break;
        }
    }
    // Reached after such an error or after 64 taken names. The temporary file is removed so that
    // none is left in the folder; the result is already a failure, so an error here changes
    // nothing.
    std::error_code ignored;
    fs::remove(*temporary, ignored);
    return std::nullopt;
}

}  // namespace

QString toString(CallTranscriptModel::SummaryState state) {
    switch (state) {
    case CallTranscriptModel::SummaryState::running:
        return QStringLiteral("running");
    case CallTranscriptModel::SummaryState::done:
        return QStringLiteral("done");
    case CallTranscriptModel::SummaryState::failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new state has no name.
    return {};
}

CallTranscriptModel::CallTranscriptModel(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)), consent_(freshConsent()) {}

CallTranscriptModel::~CallTranscriptModel() = default;

// Does not compare with the old value, so consentChanged goes out even for an equal one. The phase
// name and call title are both read from this value.
void CallTranscriptModel::setConsent(CallTranscriptConsent consent) {
    consent_ = std::move(consent);
    Q_EMIT consentChanged();
}

void CallTranscriptModel::setLines(std::vector<TranscriptTurn> lines) {
    if (lines == lines_) {
        return;
    }
    lines_ = std::move(lines);
    Q_EMIT linesChanged();
}

void CallTranscriptModel::setFailure(std::optional<QString> failure, std::optional<SystemPermission> permission) {
    if (failure == failure_ && permission == failurePermission_) {
        return;
    }
    failure_ = std::move(failure);
    // A caller that ties the failure to a transcript must call setFailureTranscriptID after
    // setFailure, as afterStop does, or the id is cleared here.
    failurePermission_ = permission;
    // A new failure is about no transcript unless its writer says so.
    failureTranscriptID_.reset();
    Q_EMIT failureChanged();
}

void CallTranscriptModel::setCallSilent(bool silent) {
    if (silent == callSilent_) {
        return;
    }
    callSilent_ = silent;
    Q_EMIT callSilentChanged();
}

void CallTranscriptModel::setSaveProblem(std::optional<QString> problem) {
    if (problem == saveProblem_) {
        return;
    }
    saveProblem_ = std::move(problem);
    // The missing-microphone notice shares this signal, so a listener has to read both values
    // again.
    Q_EMIT noticesChanged();
}

void CallTranscriptModel::setMicrophoneMissing(bool missing) {
    if (missing == microphoneMissing_) {
        return;
    }
    microphoneMissing_ = missing;
    Q_EMIT noticesChanged();
}

void CallTranscriptModel::setUnsaved(const QString& callID, const QString& transcriptID) {
    if (unsaved_.value(callID) == transcriptID) {
        return;
    }
    // Keyed by call, so a later transcript of the same call takes the place of the earlier one.
    unsaved_.insert(callID, transcriptID);
    Q_EMIT unsavedChanged();
}

void CallTranscriptModel::clearUnsaved(const QString& transcriptID) {
    // The map is keyed by call but the caller knows the transcript, so entries are matched by
    // value. One signal covers however many were removed.
    if (unsaved_.removeIf([&transcriptID](const auto& entry) { return entry.value() == transcriptID; }) > 0) {
        Q_EMIT unsavedChanged();
    }
}

void CallTranscriptModel::setFailureTranscriptID(std::optional<QString> transcriptID) {
    if (transcriptID == failureTranscriptID_) {
        return;
    }
    failureTranscriptID_ = std::move(transcriptID);
    Q_EMIT failureChanged();
}

void CallTranscriptModel::setSaved(std::vector<TranscriptIndexEntry> saved) {
    if (saved == saved_) {
        return;
    }
    saved_ = std::move(saved);
    Q_EMIT savedChanged();
}

void CallTranscriptModel::setSummaryState(const QString& transcriptID, SummaryState state) {
    // The contains check matters for a first failure: an unknown id also reads as failed through
    // the default, and without the check that state would never be stored or signalled.
    if (summaries_.value(transcriptID, SummaryState::failed) == state && summaries_.contains(transcriptID)) {
        return;
    }
    summaries_.insert(transcriptID, state);
    Q_EMIT summariesChanged();
}

void CallTranscriptModel::setRetention(TranscriptRetention retention) {
    if (retention == retention_) {
        return;
    }
    retention_ = retention;
    Q_EMIT retentionChanged();
}

void CallTranscriptModel::setLastSaved(const QString& callID, const QString& transcriptID) {
    // As with the summaries, contains tells a call with no entry from one whose stored id equals
    // the default value.
    if (lastSaved_.value(callID) == transcriptID && lastSaved_.contains(callID)) {
        return;
    }
    lastSaved_.insert(callID, transcriptID);
    Q_EMIT lastSavedChanged();
}

void CallTranscriptModel::clearLastSaved() {
    if (lastSaved_.isEmpty()) {
        return;
    }
    lastSaved_.clear();
    Q_EMIT lastSavedChanged();
}

void CallTranscriptModel::setOfferCallID(std::optional<QString> callID) {
    if (callID == offerCallID_) {
        return;
    }
    offerCallID_ = std::move(callID);
    Q_EMIT offerCallIDChanged();
}

void CallTranscriptModel::setController(QObject* controller) {
    if (controller == controller_) {
        return;
    }
    controller_ = controller;
    Q_EMIT controllerChanged();
}

void CallTranscriptModel::copyConsentNotice() {
    if (env_.clipboard) {
        env_.clipboard->writeText(callTranscriptText(consentNoticeText), false);
    }
}

// Shared by the clipboard copy and the shelf file, so both give the same text for the same
// document.
QString CallTranscriptModel::markdown(const TranscriptDocument& document) const {
    TranscriptMarkdown::Options options(true, true);
    options.groupGap = 2.0;
    return TranscriptMarkdown::render(document, options, env_.locale, env_.timeZone);
}

void CallTranscriptModel::copyTranscriptMarkdown(const TranscriptDocument& document) {
    if (env_.clipboard) {
        env_.clipboard->writeText(markdown(document), false);
    }
}

// True means the write was queued, not that the file exists; addedToShelf reports the path once it
// has been added. False means nothing was queued: no view model, no shelf base, no visible shelf
// tab or no shelf.
bool CallTranscriptModel::addTranscriptToShelf(const TranscriptDocument& document, NotchViewModel* viewModel) {
    if (!viewModel || !env_.shelfBase) {
        return false;
    }
    const std::vector<NotchTab>& visible = viewModel->tabs().visible;
    if (std::find(visible.begin(), visible.end(), NotchTab::shelf) == visible.end() ||
        !viewModel->services().shelf) {
        return false;
    }
    const fs::path folder(
        ShelfOutputNaming::outputFolder(QString::fromStdString(env_.shelfBase->string())).toStdString());
    const QString name = TranscriptMarkdown::exportFileName(document, env_.timeZone);
    // Rendered before the hand-off, so the queue works on its own copies and never reads the
    // document or the model's settings.
    const QByteArray bytes = markdown(document).toUtf8();
    // Made on first use unless the environment brought one. Later exports reuse it, so their
    // writes run one after another.
    if (!env_.fileQueue) {
        env_.fileQueue = std::make_shared<SerialQueue>("app.corvana.orbly.transcript-shelf");
    }
    // The write can outlast either object, so both are held weakly and checked again on the main
    // thread.
    QPointer<CallTranscriptModel> self(this);
    QPointer<NotchViewModel> target(viewModel);
    env_.fileQueue->async([self, target, folder, name, bytes, beforePlacing = env_.beforePlacing] {
        const std::optional<fs::path> written = writeShelfFile(folder, name, bytes, beforePlacing);
        if (!written) {
            return;
        }
        const QString path = QString::fromStdString(written->string());
        postToMainThread(self.data(), [self, target, path] {
            // Looked up again here, because the view model or its shelf may have gone while the
            // file was being written.
            ShelfStore* shelf = target ? target->services().shelf : nullptr;
            if (!shelf) {
                return;
            }
            // Added before the signal, so a listener hears of the path only after the shelf has
            // been given it.
            shelf->add({path});
            if (self) {
                Q_EMIT self->addedToShelf(path);
            }
        });
    });
    return true;
}

QString CallTranscriptModel::phaseName() const {
    return std::visit(
        [](const auto& phase) -> QString {
            using T = std::decay_t<decltype(phase)>;
            if constexpr (std::is_same_v<T, CallTranscriptConsent::Phase::Idle>) {
                return QStringLiteral("idle");
            } else if constexpr (std::is_same_v<T, CallTranscriptConsent::Phase::Available>) {
                return QStringLiteral("available");
            } else if constexpr (std::is_same_v<T, CallTranscriptConsent::Phase::Confirming>) {
                return QStringLiteral("confirming");
            } else if constexpr (std::is_same_v<T, CallTranscriptConsent::Phase::Starting>) {
                return QStringLiteral("starting");
            } else if constexpr (std::is_same_v<T, CallTranscriptConsent::Phase::Transcribing>) {
                return QStringLiteral("transcribing");
            } else {
                // Takes whatever phase has no branch above, so a new phase type would be reported
                // as paused until it gets its own.
                return QStringLiteral("paused");
            }
        },
        consent_.phase().value);
}

QString CallTranscriptModel::callTitle() const {
    return consent_.call() ? consent_.call()->displayTitle() : QString();
}

// Builds a new list on each call. A turn without a speaker label gives an empty string, so the key
// is present in each map.
QVariantList CallTranscriptModel::lineList() const {
    QVariantList list;
    for (const TranscriptTurn& turn : lines_) {
        list.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(turn.id.toString())},
                                {QStringLiteral("speaker"), toString(turn.speaker)},
                                {QStringLiteral("speakerLabel"), turn.speakerLabel.value_or(QString())},
                                {QStringLiteral("text"), turn.text},
                                {QStringLiteral("start"), turn.start},
                                {QStringLiteral("end"), turn.end},
                                {QStringLiteral("isFinal"), turn.isFinal},
                                {QStringLiteral("starred"), turn.starred}});
    }
    return list;
}

QString CallTranscriptModel::failurePermissionName() const {
    return failurePermission_ ? toString(*failurePermission_) : QString();
}

QVariantList CallTranscriptModel::savedList() const {
    QVariantList list;
    for (const TranscriptIndexEntry& entry : saved_) {
        list.append(QVariantMap{{QStringLiteral("id"), entry.id},
                                {QStringLiteral("title"), entry.title},
                                {QStringLiteral("startedAt"), entry.startedAt},
                                {QStringLiteral("endedAt"), entry.endedAt ? QVariant(*entry.endedAt) : QVariant()},
                                {QStringLiteral("turnCount"), static_cast<qlonglong>(entry.turnCount)},
                                {QStringLiteral("hasSummary"), entry.hasSummary}});
    }
    return list;
}

// Keyed by transcript id, with the state as its toString name; lastSavedMap below is keyed by call
// id instead.
QVariantMap CallTranscriptModel::summaryMap() const {
    QVariantMap map;
    for (auto it = summaries_.cbegin(); it != summaries_.cend(); ++it) {
        map.insert(it.key(), toString(it.value()));
    }
    return map;
}

QString CallTranscriptModel::retentionName() const {
    return label(retention_);
}

QVariantMap CallTranscriptModel::lastSavedMap() const {
    QVariantMap map;
    for (auto it = lastSaved_.cbegin(); it != lastSaved_.cend(); ++it) {
        map.insert(it.key(), it.value());
    }
    return map;
}

}  // namespace orbly
