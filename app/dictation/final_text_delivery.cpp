/*
 * Takes the finished text of a run to its end, either typed into the target app or routed as a
 * voice note, and then updates the history, the correction target and the kept copy. A run passes
 * through deliver, which waits for the session, applies the dictionary and branches; each branch
 * waits once more for its service. Callbacks hold a weak pointer to a shared cell that holds the
 * object's address, and test it before they touch any member. Callbacks of a run also ask whether
 * that run is still current, and drop the result without calling `end` when it is not.
 */
#include "app/dictation/final_text_delivery.h"

#include "app/dictation/dictation_texts.h"
#include "app/dictation/dictation_live_state.h"
#include "kit/foundation/l10n.h"
#include "kit/notch/notch_message.h"

#include <QUuid>

#include <algorithm>

namespace orbly {

// One run's text on its way: what the history keeps beside it.
struct FinalTextDelivery::Final {
    // The session's own transcript, before the dictionary's fixes; `text` is what gets inserted or
    // sent.
    QString rawText;
    QString text;
    DictationContext context = DictationContext::unknown();
    double duration = 0;
    std::optional<DictationSafetyPolicy::Stop> stop;
    // Asked again when the insertion reports back, because the run may have been replaced
    // meanwhile.
    std::function<bool()> isCurrent;
    // Has a default so that recordVoiceNoteOutcome can build a Final from the six fields before
    // it.
    DictationTarget target = {};
};

FinalTextDelivery::FinalTextDelivery(Services services)
    : services_(std::move(services)), self_(std::make_shared<FinalTextDelivery*>(this)) {}

// Nulling the cell as well as releasing it covers a callback that has already locked the weak
// pointer: it then finds null instead of a dangling address.
FinalTextDelivery::~FinalTextDelivery() { *self_ = nullptr; }

double FinalTextDelivery::referenceNow() const { return secondsSinceReferenceDate(services_.clock.now()); }

// `end` is called at most once on each path, and not at all when the run is no longer current,
// before or after the wait.
void FinalTextDelivery::deliver(DictationDeliveryRequest request, std::function<void(std::optional<Phase>)> end) {
    if (!request.isCurrent()) {
        return;
    }
    const std::weak_ptr<FinalTextDelivery*> weak = self_;
    // The request is moved into the closure below, so the session gets its own pointer that keeps
    // it alive for the call.
    const std::shared_ptr<DictationTextSession> session = request.session;
    session->finish([weak, request = std::move(request), end = std::move(end)](QString finished) {
        const auto self = weak.lock();
        if (!self || !*self || !request.isCurrent()) {
            return;
        }
        FinalTextDelivery& delivery = **self;
        const QString text = request.dictionary.apply(finished);
        // Tested after the dictionary, so text that its fixes reduce to nothing but spaces also
        // counts as no speech. Nothing is inserted or recorded then.
        if (text.trimmed().isEmpty()) {
            end(Phase::failed(DictationError::of(DictationError::Kind::noSpeech)));
            return;
        }
        auto final = std::make_shared<Final>();
        final->rawText = request.session->transcript().finalText();
        final->text = text;
        final->context = request.target.context;
        final->target = request.target;
        // A start at 100.0 and a present of 112.5 give 12.5 seconds. A clock that was set back
        // would give a negative number and is held at 0, as is a run without a start time.
        final->duration = request.startedAt ? std::max(0.0, delivery.referenceNow() - *request.startedAt) : 0.0;
        final->stop = request.stop;
        final->isCurrent = request.isCurrent;
        if (!request.voiceNote) {
            delivery.insert(std::move(final), end);
            return;
        }
        // The run ends first; the note goes on after it. Ending the run may release this
        // closure, so nothing of it is read afterwards.
        const VoiceNoteDestination destination = *request.voiceNote;
        const auto endRun = end;
        endRun(std::nullopt);
        // isCurrent is not asked from here on: the run has ended, but its note must still go out.
        delivery.sendVoiceNote(*final, destination);
    });
}

void FinalTextDelivery::insert(std::shared_ptr<Final> final, std::function<void(std::optional<Phase>)> end) {
    if (!services_.insert) {
        end(Phase::failed(DictationError::of(DictationError::Kind::insertionFailed)));
        return;
    }
    const std::weak_ptr<FinalTextDelivery*> weak = self_;
    // The closure shares ownership of the final text, which must outlive this call because the
    // result may come later.
    services_.insert(final->text, final->target, [weak, final, end = std::move(end)](TextInserter::Result result) {
        const auto self = weak.lock();
        if (!self || !*self || !final->isCurrent()) {
            return;
        }
        FinalTextDelivery& delivery = **self;
        if (!result) {
            const DictationError& error = result.error();
            // The text waits on the clipboard: Copy gives it again, and a run whose window
            // went away is kept in the history like any other.
            if (error.kind == DictationError::Kind::targetLost ||
                error == DictationError::permissionDenied(SystemPermission::accessibility)) {
                delivery.rememberLastInserted(final->text);
            }
            // recordHistory is called for its effect inside the condition, and only for a lost
            // target. When no entry was made, the correction target is cleared, or it would go on
            // pointing at the entry of an earlier run.
            if (error.kind == DictationError::Kind::targetLost && !delivery.recordHistory(*final, std::nullopt) &&
                delivery.services_.liveState) {
                delivery.services_.liveState->setCorrectionEntryID(std::nullopt);
            }
            end(Phase::failed(error));
            return;
        }
        delivery.rememberLastInserted(final->text);
        // As above, the correction target follows the new entry or is cleared, so a correction
        // cannot land on older text.
        const bool added = delivery.recordHistory(*final, std::nullopt);
        if (!added && delivery.services_.liveState) {
            delivery.services_.liveState->setCorrectionEntryID(std::nullopt);
        }
        const Phase phase = delivery.insertedPhase(*result);
        // The text is in the app at this point and insertedPhase has announced it, yet a run
        // stopped by the time limit ends with that failure as its phase. Other stops end as
        // inserted or sent.
        end(final->stop == DictationSafetyPolicy::Stop::timeLimit
                ? Phase::failed(DictationError::of(DictationError::Kind::timeLimit))
                : phase);
    });
}

// Only a confirmed insertion is called inserted; otherwise the wording is sent. The app name is
// appended directly, so the phrases before it carry their own trailing space: "Sent to " and
// "Editor" give "Sent to Editor".
FinalTextDelivery::Phase FinalTextDelivery::insertedPhase(const TextInserter::Inserted& inserted) {
    const std::optional<QString>& appName = inserted.appName;
    if (inserted.confirmed) {
        announce(appName ? dictationText("Inserted in ") + *appName : dictationText("Inserted"));
        return Phase::inserted(appName);
    }
    announce(appName ? dictationText("Sent to ") + *appName : dictationText("Sent"));
    return Phase::sent(appName);
}

// Returns true only when the sink took the entry. The correction target moves after that, so it
// never names an entry that was not recorded.
bool FinalTextDelivery::recordHistory(const Final& final, std::optional<VoiceNoteDestination> destination) {
    if (!services_.history) {
        return false;
    }
    const DictationHistoryEntry entry = DictationHistoryEntry::make(services_.clock.now(), final.rawText, final.text,
                                                                    final.context, final.duration, destination);
    if (!services_.history->record(entry)) {
        return false;
    }
    // Voice notes leave the correction target where it was.
    if (!destination && services_.liveState) {
        // The two id types are bridged through their text form.
        services_.liveState->setCorrectionEntryID(QUuid(QString::fromStdString(entry.id.toString())));
    }
    return true;
}

void FinalTextDelivery::sendVoiceNote(const Final& final, VoiceNoteDestination destination) {
    VoiceNoteRouter* router = services_.router;
    const VoiceNote note(final.text, services_.clock.now());
    // Without a router the note takes the ordinary failure path, which puts the text on the
    // clipboard and shows the outcome.
    if (!router) {
        recordVoiceNoteOutcome(VoiceNoteRouter::Outcome::failed(destination), final.rawText, final.text, final.context,
                               final.duration, destination);
        return;
    }
    if (destination == VoiceNoteDestination::reminders) {
        // The access is refreshed right before it is read, so a permission changed since the last
        // note counts.
        router->refreshPermissions();
        if (router->remindersAccess() != VoiceNoteRouter::RemindersAccess::fullAccess) {
            const auto outcome = VoiceNoteRouter::Outcome::needsPermission(VoiceNoteDestination::reminders);
            // route is not called on this path, so the router's last outcome has to be set by
            // hand.
            router->setLastOutcome(outcome);
            if (services_.copyToClipboard) {
                services_.copyToClipboard(final.text);
            }
            announce(outcome.message());
            showMessage(outcome);
            return;
        }
    }
    // The closure copies the final text, because the caller's object may be gone when the router
    // answers.
    const std::weak_ptr<FinalTextDelivery*> weak = self_;
    router->route(note, destination, [weak, final, destination](VoiceNoteRouter::Outcome outcome) {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->recordVoiceNoteOutcome(outcome, final.rawText, final.text, final.context, final.duration,
                                            destination);
        }
    });
}

void FinalTextDelivery::recordVoiceNoteOutcome(VoiceNoteRouter::Outcome outcome, const QString& rawText,
                                               const QString& text, const DictationContext& context, double duration,
                                               VoiceNoteDestination destination) {
    using Kind = VoiceNoteRouter::Outcome::Kind;
    // Only a sent note reaches the history. Passing the destination makes recordHistory leave the
    // correction target alone.
    switch (outcome.kind) {
    case Kind::sent:
        recordHistory(Final{rawText, text, context, duration, std::nullopt, {}}, destination);
        break;
    case Kind::needsPermission:
    case Kind::failed:
        // Nothing of what was said is lost.
        if (services_.copyToClipboard) {
            services_.copyToClipboard(text);
        }
        break;
    case Kind::empty:
        break;
    }
    // The history and the clipboard are dealt with before this test, so they do not depend on a
    // controller.
    if (!controller_) {
        return;
    }
    announce(outcome.message());
    showMessage(outcome);
}

void FinalTextDelivery::announce(const QString& text) {
    if (controller_) {
        controller_->announce(text);
    }
}

void FinalTextDelivery::showMessage(const VoiceNoteRouter::Outcome& outcome) {
    if (!controller_ || !controller_->environment() || !controller_->environment()->host) {
        return;
    }
    if (const auto message = NotchMessage::make(outcome.message(), std::nullopt, outcome.symbol(), messageSeconds)) {
        controller_->environment()->host->showMessage(*message);
    }
}

// Shows a phase outside a run, which insertAgain needs because it has no run whose end could carry
// it.
void FinalTextDelivery::peek(Phase phase) {
    if (!controller_ || !controller_->environment() || !controller_->environment()->peek) {
        return;
    }
    controller_->environment()->peek(LiveActivity(DictationActivity{std::move(phase), referenceNow(), false}),
                                     std::nullopt);
}

void FinalTextDelivery::rememberLastInserted(const QString& text) {
    lastInserted_ = text;
    // Each text takes a new token, so an older timer cannot clear a newer text. With texts at 0
    // and 40 seconds, the timer due at 60 finds its token stale and does nothing, and the one due
    // at 100 clears the second text.
    const Generation::Token token = lastInsertedClear_.next();
    const std::weak_ptr<FinalTextDelivery*> weak = self_;
    services_.scheduler(lastInsertedLifetime, [weak, token] {
        const auto self = weak.lock();
        if (self && *self && (*self)->lastInsertedClear_.isCurrent(token)) {
            (*self)->lastInserted_.reset();
        }
    });
}

void FinalTextDelivery::forgetLastInserted() {
    // Taking a new token also retires the timer that is still waiting.
    lastInsertedClear_.next();
    lastInserted_.reset();
    if (services_.liveState) {
        services_.liveState->setCorrectionEntryID(std::nullopt);
    }
}

void FinalTextDelivery::copyLastInserted() {
    if (lastInserted_ && services_.copyToClipboard) {
        services_.copyToClipboard(*lastInserted_);
    }
}

void FinalTextDelivery::insertAgain(const QString& text) {
    DictationController* controller = controller_;
    if (!controller || !controller->enabled() || controller->runState() || controller->asleep() ||
        controller->screenLocked() || !services_.insert) {
        services_.beep();
        return;
    }
    // Remembers how many runs had started, so that a result arriving after a new run began is
    // dropped instead of showing over that run.
    const int runsBefore = controller->runsStarted();
    const std::weak_ptr<FinalTextDelivery*> weak = self_;
    services_.insert(text, services_.captureTarget(), [weak, text, runsBefore](TextInserter::Result result) {
        const auto self = weak.lock();
        if (!self || !*self) {
            return;
        }
        FinalTextDelivery& delivery = **self;
        // Read again from the member, because the controller may have been replaced by null during
        // the wait.
        DictationController* controller = delivery.controller_;
        if (!controller || controller->runsStarted() != runsBefore) {
            return;
        }
        if (!result) {
            if (result.error().kind == DictationError::Kind::targetLost) {
                delivery.rememberLastInserted(text);
            }
            controller->announce(result.error().message());
            delivery.peek(Phase::failed(result.error()));
            return;
        }
        delivery.rememberLastInserted(text);
        // Text typed again gets no new history entry, so there is none for a correction to refer
        // to.
        if (delivery.services_.liveState) {
            delivery.services_.liveState->setCorrectionEntryID(std::nullopt);
        }
        delivery.peek(result->confirmed ? Phase::inserted(result->appName) : Phase::sent(result->appName));
    });
}

}  // namespace orbly
