/*
 * Presents the model's transcript state as ready-made values for the card and turns the card's
 * buttons into events for the controller. Reading goes straight to the model, with null or missing
 * parts mapped to false or an empty string. Most actions do not change the state here: they send a
 * consent event, and the card follows when the model signals a change. Copying a line, starring a
 * line and opening the settings are handled here directly. The controller is looked up on every
 * use, because the model may have none.
 */
#include "app/transcripts/call_transcript_card_view_model.h"

#include "app/shell/notch_look.h"
#include "app/transcripts/call_transcript_controller.h"
#include "app/transcripts/call_transcript_model.h"
#include "kit/activities/activity_text.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/uuid.h"
#include "kit/transcripts/call_transcript_failure.h"
#include "platform/clipboard/system_clipboard.h"

#include <QDesktopServices>

#include <algorithm>

namespace orbly {

namespace {

using Event = CallTranscriptConsent::Event;

const QString kTable = QStringLiteral("CallTranscript");

// Line ids cross into QML as strings. One that does not parse gives nothing, and the callers then
// leave the line alone.
std::optional<Uuid> lineUuid(const QString& lineID) {
    return Uuid::parse(lineID.toStdString());
}

}  // namespace

CallTranscriptCardViewModel::CallTranscriptCardViewModel(CallTranscriptModel& model, Environment environment,
                                                         QObject* parent)
    : QObject(parent), model_(model), env_(std::move(environment)) {
    // These changes all lead to one signal, so values derived from several of them need no signal
    // of their own. A getter that starts to read other model state needs that state's signal in
    // this list.
    for (auto signal : {&CallTranscriptModel::consentChanged, &CallTranscriptModel::failureChanged,
                        &CallTranscriptModel::callSilentChanged, &CallTranscriptModel::noticesChanged,
                        &CallTranscriptModel::retentionChanged,
                        &CallTranscriptModel::offerCallIDChanged, &CallTranscriptModel::controllerChanged}) {
        connect(&model_, signal, this, &CallTranscriptCardViewModel::changed);
    }
    // Filled once by hand, since the connection below only reports later changes.
    lines_.setLines(model_.lines());
    connect(&model_, &CallTranscriptModel::linesChanged, this, [this] {
        // The list is updated before the signal goes on, so a handler that reads it finds the new
        // lines.
        lines_.setLines(model_.lines());
        Q_EMIT linesChanged();
    });
    // The snapshot date decides whether the clock ticks and which time it shows, so the card must
    // be read again when it changes.
    connect(&NotchLook::shared(), &NotchLook::snapshotDateChanged, this, &CallTranscriptCardViewModel::changed);
}

CallTranscriptController* CallTranscriptCardViewModel::controller() const {
    // Null when the model has no controller or an object of another type; every action checks for
    // that.
    return qobject_cast<CallTranscriptController*>(model_.controller());
}

QDateTime CallTranscriptCardViewModel::now() const {
    if (env_.clock) {
        // The clock counts in seconds and Qt in milliseconds: 1,000.5 becomes 1,000,500. Without a
        // clock in the environment the system time is used.
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(env_.clock->now() * 1000.0));
    }
    return QDateTime::currentDateTime();
}

CallTranscriptCardKind::Kind CallTranscriptCardViewModel::kind() const {
    return CallTranscriptCardKind::of(model_);
}

// The offer.

QString CallTranscriptCardViewModel::callTitle() const {
    const auto& call = model_.consent().call();
    return call ? call->displayTitle() : QString();
}

// The confirmation.

bool CallTranscriptCardViewModel::showsExplainer() const {
    // The form exists only while a confirmation is open. Without one, this and the getters below
    // answer false or an empty string.
    const auto* form = model_.consent().form();
    return form && form->showsExplainer;
}

QString CallTranscriptCardViewModel::formCallTitle() const {
    const auto* form = model_.consent().form();
    return form ? form->call.displayTitle() : QString();
}

bool CallTranscriptCardViewModel::acknowledged() const {
    const auto* form = model_.consent().form();
    return form && form->acknowledged;
}

bool CallTranscriptCardViewModel::noticeCopied() const {
    const auto* form = model_.consent().form();
    return form && form->noticeCopied;
}

bool CallTranscriptCardViewModel::systemWide() const {
    const auto* form = model_.consent().form();
    return form && form->tapPlan.isSystemWide();
}

bool CallTranscriptCardViewModel::canStart() const {
    const auto* form = model_.consent().form();
    return form && form->canStart();
}

QString CallTranscriptCardViewModel::noticeButtonTitle() const {
    return text(noticeCopied() ? QStringLiteral("Notice copied") : QStringLiteral("Copy notice"));
}

QString CallTranscriptCardViewModel::noticeButtonSymbol() const {
    return noticeCopied() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

QString CallTranscriptCardViewModel::storageFact() const {
    const TranscriptRetention retention = model_.retention();
    // Without a time limit the sentence must not name one. Any other setting puts its label in
    // place of %@.
    if (retention == TranscriptRetention::never) {
        return text(QStringLiteral("Only text is kept, on this computer. No audio is saved and nothing is uploaded."));
    }
    return L10n::format(kTable,
                        QStringLiteral("Only text is kept, on this computer, for %@. No audio is saved and nothing is "
                                       "uploaded."),
                        {label(retention)});
}

// The live transcript.

bool CallTranscriptCardViewModel::paused() const {
    // Read from the phase itself, so the state text and the warnings below agree on what counts as
    // paused.
    return std::holds_alternative<CallTranscriptConsent::Phase::Paused>(model_.consent().phase().value);
}

QString CallTranscriptCardViewModel::stateText() const {
    return text(paused() ? QStringLiteral("Paused") : QStringLiteral("Transcribing"));
}

bool CallTranscriptCardViewModel::hasSession() const {
    return model_.consent().session() != nullptr;
}

bool CallTranscriptCardViewModel::ticks() const {
    // A snapshot shows a fixed time, so its clock must stand still.
    return hasSession() && !NotchLook::shared().hasSnapshotDate();
}

QString CallTranscriptCardViewModel::lastLineID() const {
    const auto& lines = model_.lines();
    return lines.empty() ? QString() : QString::fromStdString(lines.back().id.toString());
}

bool CallTranscriptCardViewModel::callSilent() const {
    // Paused, the call is not listened to: its silence says nothing.
    return model_.callSilent() && hasSession() && !paused();
}

QString CallTranscriptCardViewModel::saveProblem() const {
    // Tied to the session but not to the pause: a problem with saving still matters while nothing
    // is being recorded.
    return hasSession() ? model_.saveProblem().value_or(QString()) : QString();
}

bool CallTranscriptCardViewModel::microphoneMissing() const {
    // Hidden while paused for the same reason as the silence warning: the microphone is not in use
    // then.
    return model_.microphoneMissing() && hasSession() && !paused();
}

QString CallTranscriptCardViewModel::elapsedText() const {
    const CallTranscriptSession* session = model_.consent().session();
    if (!session) {
        return {};
    }
    const NotchLook& look = NotchLook::shared();
    // A snapshot date replaces the current time, so the same picture comes out whenever it is
    // drawn. From a start at 10:00:00 to an end at 10:01:05.5 there are 65,500 ms, passed on as
    // 65.5 seconds.
    const QDateTime end = look.hasSnapshotDate() ? look.snapshotDate() : now();
    return ActivityText::elapsedClock(static_cast<double>(session->startedAt.msecsTo(end)) / 1000.0);
}

// The message.

QString CallTranscriptCardViewModel::failure() const {
    return model_.failure().value_or(QString());
}

QString CallTranscriptCardViewModel::failureTranscriptID() const {
    return model_.failureTranscriptID().value_or(QString());
}

void CallTranscriptCardViewModel::copyFailedTranscript() {
    const QString id = failureTranscriptID();
    // The id is empty when the failure left no transcript behind, and then there is nothing to
    // copy.
    if (CallTranscriptController* c = controller(); c && !id.isEmpty()) {
        c->copyTranscript(id);
    }
}

bool CallTranscriptCardViewModel::showsOpenSettings() const {
    const auto& permission = model_.failurePermission();
    // Tests what openSettings needs: a permission behind the failure, a lookup function and an
    // address for that permission. The button thus appears only when there is a page to open.
    return permission && env_.settingsURL && env_.settingsURL(*permission).has_value();
}

// Texts.

QString CallTranscriptCardViewModel::text(const QString& english) {
    return L10n::string(kTable, english);
}

QString CallTranscriptCardViewModel::linkTitle(bool learning) {
    return text(learning ? QStringLiteral("Back") : QStringLiteral("Learn about consent"));
}

// Actions.

void CallTranscriptCardViewModel::notNow() {
    if (CallTranscriptController* c = controller()) {
        c->send(Event::dismissOffer());
    }
    // The hide happens even without a controller.
    hide();
}

void CallTranscriptCardViewModel::openStart() {
    if (CallTranscriptController* c = controller()) {
        c->openStart();
    }
}

void CallTranscriptCardViewModel::continueExplainer() {
    if (CallTranscriptController* c = controller()) {
        c->send(Event::explainerAcknowledged());
    }
}

void CallTranscriptCardViewModel::cancelStart() {
    if (CallTranscriptController* c = controller()) {
        c->send(Event::cancelStart());
    }
}

void CallTranscriptCardViewModel::setAcknowledged(bool acknowledged) {
    if (CallTranscriptController* c = controller()) {
        c->send(Event::setAcknowledged(acknowledged));
    }
}

void CallTranscriptCardViewModel::copyNotice() {
    CallTranscriptController* c = controller();
    // Checked before the clipboard is touched, so the notice is not copied while the form cannot
    // be told about it.
    if (!c) {
        return;
    }
    if (env_.clipboard) {
        env_.clipboard->writeText(callTranscriptText(CallTranscriptModel::consentNoticeText), false);
    }
    c->send(Event::noticeCopied());
}

void CallTranscriptCardViewModel::confirmStart() {
    CallTranscriptController* c = controller();
    // Checked again here and not left to the button's enabled state, as a call can also arrive
    // after the form has changed or closed.
    if (!c || !canStart()) {
        return;
    }
    // The start time and a fresh random id are made at the moment of the click and travel with the
    // event.
    c->send(Event::confirmStart(now(), QString::fromStdString(Uuid::random().toString())));
}

void CallTranscriptCardViewModel::pause() {
    if (CallTranscriptController* c = controller()) {
        c->send(Event::pause());
    }
}

void CallTranscriptCardViewModel::resume() {
    if (CallTranscriptController* c = controller()) {
        c->send(Event::resume());
    }
}

void CallTranscriptCardViewModel::stop(bool deleteTranscript) {
    if (CallTranscriptController* c = controller()) {
        c->send(Event::stop(deleteTranscript));
    }
}

// Returns the line's id when the line was found, and an empty string when the id does not parse or
// no line has it, so the caller can tell which line to mark as copied.
QString CallTranscriptCardViewModel::copyLine(const QString& lineID) {
    const auto id = lineUuid(lineID);
    if (!id) {
        return {};
    }
    const auto& lines = model_.lines();
    // Searched by id and not by position, since lines can be added between drawing the row and the
    // click.
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const TranscriptTurn& turn) { return turn.id == *id; });
    if (line == lines.end()) {
        return {};
    }
    if (env_.clipboard) {
        env_.clipboard->writeText(line->text, false);
    }
    return lineID;
}

void CallTranscriptCardViewModel::toggleStar(const QString& lineID) {
    CallTranscriptController* c = controller();
    // The star is set on the recorder's own lines, not on the copy shown by the card, so without a
    // recorder there is nothing to toggle.
    CallTranscriptRecorder* recorder = c ? c->recorder() : nullptr;
    const auto id = lineUuid(lineID);
    // The order matters: the recorder and the id must be known to exist before the last test uses
    // both. That test does the toggling, and a false result ends here without a notification or a
    // checkpoint.
    if (!recorder || !id || !recorder->toggleStar(*id)) {
        return;
    }
    // Announced first, so the star shows at once, and only then is the checkpoint scheduled that
    // covers it.
    if (recorder->onChange) {
        recorder->onChange();
    }
    recorder->scheduleCheckpoint();
}

void CallTranscriptCardViewModel::openSettings() {
    const auto& permission = model_.failurePermission();
    if (!permission || !env_.settingsURL) {
        return;
    }
    // Looked up again at the click, so a button drawn earlier opens nothing if the permission no
    // longer has an address.
    const auto url = env_.settingsURL(*permission);
    if (!url) {
        return;
    }
    // The environment can supply its own way to open the address; the desktop's handler is the
    // fallback.
    if (env_.openURL) {
        env_.openURL(*url);
    } else {
        QDesktopServices::openUrl(*url);
    }
}

void CallTranscriptCardViewModel::hide() {
    // The callback is optional, and calling an empty std::function would throw.
    if (onHide) {
        onHide();
    }
}

}  // namespace orbly
