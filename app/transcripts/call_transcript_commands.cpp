// The call-transcript controller's entry points the user reaches directly: the start of a
// confirmation, the ear's toggle, the Transcript tab and the palette commands.
#include "app/transcripts/call_transcript_controller.h"

#include "kit/transcripts/call_transcript_failure.h"

namespace orbly {

namespace {

using Consent = CallTranscriptConsent;
using Event = CallTranscriptConsent::Event;

// The id is extensionID, a dot and the name, so "start" gives "calltranscript.start". The command
// carries the same id, and runCommand strips the prefix to get the name back.
PaletteItem item(const char* name, const char* title, const char* symbol) {
    const QString id = CallTranscriptController::extensionID + QLatin1Char('.') + QLatin1String(name);
    return PaletteItem{id,
                       callTranscriptText(title),
                       std::nullopt,
                       QString::fromLatin1(symbol),
                       NotchCommand::runExtension(id),
                       {QStringLiteral("transcript"), QStringLiteral("call"), QStringLiteral("meeting")}};
}

}  // namespace

// Without a known call the event still goes out, with an unavailable plan, but the panel is not
// asked for and a shown failure stays.
void CallTranscriptController::openStart() {
    const std::optional<CallContext> call = model_.consent().call();
    if (!call) {
        send(Event::openStart(CallTapPlan::unavailable()));
        return;
    }
    model_.clearFailure();
    send(Event::openStart(planFor(*call)));
    // send has already updated the panel, but before this wish was set, so a second update is
    // needed to act on it.
    panel().wanted = true;
    panel().update();
}

void CallTranscriptController::togglePanel() {
    // Looks at panel_ rather than panel(), so that asking does not create one.
    if (panel_ && panel_->isVisible()) {
        panel_->wanted = false;
        model_.clearFailure();
        panel_->orderOut();
        return;
    }
    panel().wanted = true;
    panel().update();
}

void CallTranscriptController::hideTab() {
    // A failure with no session is a message to dismiss. In the other cases nothing is cleared or
    // stopped; the host just turns back to its notes.
    if (model_.failure() && !model_.consent().session()) {
        panel().wanted = false;
        model_.clearFailure();
        if (panel_) {
            panel_->orderOut();
        }
        return;
    }
    if (CallNotesTabHost* tabs = services_.tabs ? services_.tabs() : nullptr) {
        tabs->showNotes();
    }
}

// The tab holds a plain pointer to the model and does not own it. setEnabled(false) takes the tab
// away by the same tabID.
void CallTranscriptController::installTab() {
    CallNotesTabHost* tabs = services_.tabs ? services_.tabs() : nullptr;
    if (!tabs) {
        return;
    }
    tabs->setTab({tabID, callTranscriptText("Transcript"), QStringLiteral("text.bubble"), tabViewURL,
                  QVariantMap{{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model_)}}});
}

QList<PaletteItem> CallTranscriptController::paletteItems() const {
    const auto& phase = model_.consent().phase().value;
    if (std::holds_alternative<Consent::Phase::Available>(phase)) {
        return {item("start", "Transcribe this call…", "text.bubble")};
    }
    // Starting gets the same items as Transcribing, so the user can stop before captureStarted has
    // arrived.
    if (std::holds_alternative<Consent::Phase::Starting>(phase) ||
        std::holds_alternative<Consent::Phase::Transcribing>(phase)) {
        return {item("pause", "Pause transcript", "pause.circle"), item("stop", "Stop transcript", "stop.circle"),
                item("show", "Show transcript", "text.bubble")};
    }
    if (std::holds_alternative<Consent::Phase::Paused>(phase)) {
        return {item("resume", "Resume transcript", "play.circle"), item("stop", "Stop transcript", "stop.circle")};
    }
    return {};
}

// True means the name was known and acted on, not that the phase changed: pause, resume and stop
// go to the consent without a phase check here.
bool CallTranscriptController::runCommand(const QString& commandID, const std::optional<QString>& argument) {
    // Commands from links carry this marker; none of these may be run from a link.
    if (argument == QStringLiteral("url")) {
        return false;
    }
    const QString prefix = extensionID + QLatin1Char('.');
    if (!commandID.startsWith(prefix)) {
        return false;
    }
    const QString name = commandID.mid(prefix.size());
    if (name == QLatin1String("start")) {
        // The palette's list may be older than the phase, so the start is checked again when it
        // runs.
        if (!model_.consent().isAvailable()) {
            return false;
        }
        openStart();
        return true;
    }
    if (name == QLatin1String("pause")) {
        send(Event::pause());
        return true;
    }
    if (name == QLatin1String("resume")) {
        send(Event::resume());
        return true;
    }
    if (name == QLatin1String("stop")) {
        // False keeps the transcript; the saved-transcript host passes true to delete it.
        send(Event::stop(false));
        return true;
    }
    if (name == QLatin1String("show")) {
        panel().wanted = true;
        panel().update();
        return true;
    }
    return false;
}

}  // namespace orbly
