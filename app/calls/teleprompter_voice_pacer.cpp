/*
 * Runs speech recognition against a script and reports through onPosition the word the speaker has
 * reached. start() makes an engine and consumes its event stream; each segment updates
 * transcript_, whose whole text aligner_ matches against the script. A token taken in start() ties
 * the stream's callbacks to that run, so those of a run already stopped do nothing. onPosition and
 * onState are called without a check and must stay callable.
 */
#include "app/calls/teleprompter_voice_pacer.h"

#include "kit/dictation/dictation_context.h"
#include "kit/dictation/dictation_request.h"

#include "kit/foundation/l10n.h"

#include <QPointer>

namespace orbly {

// The sound input matters only for a refused microphone permission; other errors, and a refusal
// with a source available, keep their own message.
QString TeleprompterVoicePacer::failureText(const DictationError& error, platform::SoundInput input) {
    const bool microphone =
        error.kind == DictationError::Kind::permissionDenied && error.permission == SystemPermission::microphone;
    if (microphone) {
        switch (input) {
        case platform::SoundInput::noServer:
            return L10n::string(QStringLiteral("CallNotes"), QStringLiteral("No microphone: no sound server is running"));
        case platform::SoundInput::noSource:
            return L10n::string(QStringLiteral("CallNotes"), QStringLiteral("No microphone is connected"));
        case platform::SoundInput::available:
            break;
        }
    }
    return error.message();
}

TeleprompterVoicePacer::TeleprompterVoicePacer(EngineMaker makeEngine, DictationLocale locale, QObject* parent)
    : QObject(parent),
      makeEngine_(std::move(makeEngine)),
      locale_(std::move(locale)),
      aligner_(TeleprompterScript(), lookAhead, minimumRun, tail) {}

TeleprompterVoicePacer::~TeleprompterVoicePacer() {
    // The generation moves on before the cancel, so events that the cancel may trigger are
    // ignored. onState is not called during destruction.
    generation_.next();
    if (engine_) {
        engine_->cancel();
    }
}

void TeleprompterVoicePacer::start(const TeleprompterScript& script, qsizetype startWord) {
    if (running_) {
        return;
    }
    // Done before the engine begins, so the first segment is already matched from startWord.
    reseed(script, startWord);
    const Generation::Token run = generation_.next();

    engine_ = makeEngine_ ? makeEngine_() : nullptr;
    // Starts out as a failure, so a missing engine takes the same path as one that refuses to
    // begin.
    std::expected<DictationEventStream, DictationError> begun =
        std::unexpected(DictationError::engine(QStringLiteral("start")));
    if (engine_) {
        begun = engine_->begin(DictationRequest(locale_, DictationContext::unknown(), std::nullopt,
                                                DictationPurpose::dictation, DictationAudioInput::microphone(), {}));
    }
    if (!begun) {
        engine_.reset();
        onState(false, failureText(begun.error(), soundInput ? soundInput() : platform::SoundInput::available));
        return;
    }
    // Set and announced before consuming, so "listening" precedes anything the stream delivers.
    running_ = true;
    onState(true, std::nullopt);
    QPointer<TeleprompterVoicePacer> self(this);
    begun->consume(
        [self, run](const DictationEvent& event) {
            if (self && self->generation_.isCurrent(run)) {
                self->handle(event);
            }
        },
        [self, run] {
            if (self) {
                self->finish(run);
            }
        });
}

void TeleprompterVoicePacer::handle(const DictationEvent& event) {
    switch (event.kind) {
    case DictationEvent::Kind::segment:
        if (event.segment) {
            transcript_.apply(*event.segment);
            if (const auto word = aligner_.advance(transcript_.text())) {
                onPosition(static_cast<qsizetype>(*word));
            }
        }
        break;
    // Only the message is reported here; the engine and running_ stay as they are until the
    // stream's end reaches finish(). A cancellation is not reported as a failure.
    case DictationEvent::Kind::failed:
        if (event.error.kind != DictationError::Kind::cancelled) {
            onState(false, event.error.message());
        }
        break;
    default:
        break;
    }
}

void TeleprompterVoicePacer::finish(Generation::Token run) {
    if (!generation_.isCurrent(run)) {
        return;
    }
    running_ = false;
    engine_.reset();
    onState(false, std::nullopt);
}

void TeleprompterVoicePacer::stop() {
    // Makes the old token stale first, so the end of the cancelled stream cannot reach past the
    // check in finish() and report a second time.
    generation_.next();
    if (engine_) {
        engine_->cancel();
    }
    running_ = false;
    engine_.reset();
    onState(false, std::nullopt);
}

// Leaves the engine and running_ untouched, so it also works in the middle of a run. The
// transcript is emptied along with the aligner, or words heard before the jump would be matched
// again.
void TeleprompterVoicePacer::reseed(const TeleprompterScript& script, qsizetype word) {
    aligner_ = TeleprompterVoiceAligner(script, lookAhead, minimumRun, tail);
    aligner_.seek(word);
    transcript_ = DictationTranscript();
}

}  // namespace orbly
