/*
 * Drives the teleprompter: commands change the model, the model's values are copied into published
 * fields, and the text view is scrolled frame by frame. Loading, commands, pausing and mode
 * switches all go through updateDisplayLink, which compares what should run with what does and
 * starts or stops the frame link and the voice pacer. In plain mode each frame advances the model
 * by the time passed. In voice mode the pacer reports a word as the target, and the frames ease
 * the position toward it.
 */
#include "app/calls/teleprompter_controller.h"

#include "app/calls/teleprompter_text_view.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"

#include <QTimer>

#include <cmath>

namespace orbly {

namespace {

template <typename T>
bool assign(T& field, const T& value) {
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

}  // namespace

TeleprompterController::TeleprompterController(const CallNotesPreferences& prefs, QObject* parent)
    : TeleprompterController(prefs, Environment{}, parent) {}

TeleprompterController::TeleprompterController(const CallNotesPreferences& prefs, Environment environment,
                                               QObject* parent)
    : QObject(parent),
      env_(std::move(environment)),
      model_(QString(), prefs.prompterWPM, prefs.prompterFontSize),
      mirrored_(prefs.prompterMirror),
      voicePaced_(prefs.prompterVoicePaced) {
    // Read back from the model, not from the preferences, so that they show what the model
    // actually kept. Without this they would be 0 until the first publish().
    wpm_ = int(model_.wpm());
    fontSize_ = model_.fontSize();
}

TeleprompterController::~TeleprompterController() {
    // Both call back into this object, and the QPointer guards in those callbacks clear only in
    // ~QObject. Left to member order, target_ would already be gone when link_ is destroyed.
    link_.reset();
    pacer_.reset();
}

void TeleprompterController::loadScript(const QString& text) {
    model_.setText(text);
    // The pacer was given the earlier script when it started, so it needs the new words and the
    // place in them.
    if (pacer_) {
        pacer_->reseed(model_.script(), model_.currentWordIndex());
    }
    renderScript();
    updateDisplayLink();
    publish();
}

void TeleprompterController::renderScript() {
    if (view_) {
        view_->setScript(model_.script(), model_.fontSize());
    }
}

void TeleprompterController::perform(TeleprompterCommand command) {
    // Exit is handled apart from the model's commands. onExit comes last, so the owner's handler
    // finds a controller that is already paused and published.
    if (command == TeleprompterCommand::exit) {
        model_.pause();
        stopPacer();
        updateDisplayLink();
        publish();
        if (onExit) {
            onExit();
        }
        return;
    }
    // The size is compared before and after, so a command that leaves it unchanged does not lay
    // the script out again.
    const double size = model_.fontSize();
    model_.apply(command);
    if (model_.fontSize() != size) {
        renderScript();
    }
    switch (command) {
    case TeleprompterCommand::restart:
    case TeleprompterCommand::backSentence:
    case TeleprompterCommand::forwardSentence:
        // A jump makes the old voice target stale; left in place, the next frames would ease the
        // text back toward it.
        target_.reset();
        if (pacer_) {
            pacer_->reseed(model_.script(), model_.currentWordIndex());
        }
        if (view_) {
            view_->scrollTo(model_.position());
        }
        break;
    default:
        break;
    }
    updateDisplayLink();
    publish();
    switch (command) {
    case TeleprompterCommand::faster:
    case TeleprompterCommand::slower:
    case TeleprompterCommand::biggerText:
    case TeleprompterCommand::smallerText:
        savePreferences();
        break;
    default:
        break;
    }
}

void TeleprompterController::pause() {
    model_.pause();
    stopPacer();
    updateDisplayLink();
    publish();
}

void TeleprompterController::stop() {
    // pause() keeps the stopped pacer for the next start; here it is destroyed too, and the next
    // play in voice mode builds a new one.
    pause();
    if (pacer_) {
        pacer_->stop();
        pacer_.reset();
    }
    target_.reset();
    updateDisplayLink();
}

void TeleprompterController::setMirrored(bool mirrored) {
    // The local bool hides the signal of the same name, which is why the signal is emitted as
    // this->changed().
    const bool changed = assign(mirrored_, mirrored);
    if (view_) {
        view_->setMirrored(mirrored_);
        view_->applyMirroring();
    }
    savePreferences();
    if (changed) {
        Q_EMIT this->changed();
    }
}

void TeleprompterController::setVoicePaced(bool voicePaced) {
    if (voicePaced == voicePaced_) {
        return;
    }
    voicePaced_ = voicePaced;
    if (env_.settings) {
        env_.settings->setValue(CallNotesPreferences::prompterVoicePacedKey, voicePaced);
    }
    // Switching the mode clears an earlier failure, so turning voice pacing off and on again gives
    // it another try. Setting true while it is already true returns above and does not.
    voiceFailed_ = false;
    target_.reset();
    if (!voicePaced) {
        voiceStatus_.reset();
    }
    Q_EMIT changed();
    updateDisplayLink();
}

void TeleprompterController::attachView(TeleprompterTextView* view) {
    view_ = view;
    // The old link came from the earlier view. If the text should be moving, the call at the end
    // makes a new one from this view; with a null view there are no frames, though the model keeps
    // its play state.
    link_.reset();
    lastTimestamp_.reset();
    if (!view) {
        return;
    }
    // The view may outlive the controller, so its closures hold a weak pointer and check it on
    // each call.
    QPointer<TeleprompterController> self(this);
    view->onKey = [self](const TeleprompterKey& key, TeleprompterModifiers modifiers) {
        if (!self) {
            return false;
        }
        const auto command = forKey(key, modifiers);
        if (!command) {
            return false;
        }
        self->perform(*command);
        return true;
    };
    connect(view, &QObject::destroyed, this, [this, view] {
        // An earlier view can be destroyed after a new one was attached; view_ then points to the
        // new one, whose link must stay. The null test covers the current view, whose QPointer has
        // already cleared by the time this signal comes.
        if (view_ == view || !view_) {
            link_.reset();
            lastTimestamp_.reset();
        }
    });
    view->onClick = [self] {
        if (self) {
            self->perform(TeleprompterCommand::togglePlay);
        }
    };
    view->setMirrored(mirrored_);
    view->applyMirroring();
    view->setScript(model_.script(), model_.fontSize());
    view->scrollTo(model_.position());
    view->highlight(model_.currentWordIndex());
    updateDisplayLink();
}

bool TeleprompterController::shouldRunDisplayLink() const {
    // Playing alone is not enough in voice mode: frames run only while there is a target to move
    // to, so none are spent while the speaker is silent.
    if (voiceMode()) {
        return model_.isPlaying() && target_.has_value();
    }
    return model_.isPlaying();
}

void TeleprompterController::updateDisplayLink() {
    const bool run = shouldRunDisplayLink();
    if (run && !link_ && view_) {
        QPointer<TeleprompterController> self(this);
        link_ = view_->makeFrameLink([self] {
            if (self) {
                const Clock& clock = self->env_.clock ? *self->env_.clock : *SystemClock::shared();
                self->tick(clock.uptime());
            }
        });
        // Makes the first frame count as 0 seconds. Otherwise the time since the last run would go
        // in as one step and the text would jump.
        lastTimestamp_.reset();
    } else if ((!run || !view_) && link_) {
        // The link may be the caller (a frame): it stops now and goes once its call is over.
        TeleprompterFrameLink* old = link_.release();
        old->stop();
        old->deleteLater();
        lastTimestamp_.reset();
    }
    // Reached on each call, also from frames; startPacer returns at once when the pacer is already
    // running.
    if (voiceMode() && model_.isPlaying()) {
        startPacer();
        return;
    }
    if (pacer_ && pacer_->isRunning()) {
        pacer_->stop();
    }
}

void TeleprompterController::tick(double timestamp) {
    const double dt = lastTimestamp_ ? timestamp - *lastTimestamp_ : 0;
    lastTimestamp_ = timestamp;
    if (!voiceMode()) {
        model_.advance(dt);
        if (view_) {
            view_->scrollTo(model_.position());
        }
    } else if (target_) {
        const double p = model_.position();
        const double t = *target_;
        // Each frame closes dt / easeSeconds of the gap. With dt 0.015 a tenth is closed: from 10
        // toward 12 the position goes to 10.2, then to 10.38. A dt of 0.15 or more lands on the
        // target, and a negative one moves nothing.
        const double eased = p + (t - p) * std::min(std::max(dt, 0.0) / easeSeconds, 1.0);
        // Easing by fractions only creeps closer, so the last 0.02 is snapped. That clears the
        // target, which in turn lets the frames stop.
        const bool arrived = std::abs(t - eased) < snapDistance;
        model_.setPosition(arrived ? t : eased);
        if (view_) {
            view_->scrollTo(model_.position());
        }
        if (arrived) {
            target_.reset();
        }
    }
    if (view_) {
        view_->highlight(model_.currentWordIndex());
    }
    // Publishing once per whole second keeps the bindings from being updated at frame rate. A
    // model that is no longer playing is published at once, without waiting for the next second.
    if (int(std::trunc(model_.elapsed())) != elapsedSeconds_ || !model_.isPlaying()) {
        publish();
    }
    if (!shouldRunDisplayLink()) {
        updateDisplayLink();
    }
}

void TeleprompterController::publish() {
    bool changed = false;
    // `|=` does not short-circuit, so each field is assigned even after an earlier one has
    // changed; with `||` the rest would be skipped.
    changed |= assign(isPlaying_, model_.isPlaying());
    changed |= assign(wpm_, int(model_.wpm()));
    changed |= assign(fontSize_, model_.fontSize());
    // Elapsed time is cut off and remaining time rounded up: 12.4 seconds gone and 47.6 left show
    // as 12 and 48, so the remaining time reads 0 only when nothing is left.
    changed |= assign(elapsedSeconds_, int(std::trunc(model_.elapsed())));
    changed |= assign(remainingSeconds_, int(std::ceil(model_.remainingSeconds())));
    changed |= assign(totalSeconds_, int(std::round(model_.totalSeconds())));
    changed |= assign(isEmpty_, model_.script().isEmpty());
    if (view_) {
        view_->highlight(model_.currentWordIndex());
    }
    if (changed) {
        Q_EMIT this->changed();
    }
}

// Writes speed, size and mirroring together, whichever of them changed. Voice pacing is written by
// setVoicePaced.
void TeleprompterController::savePreferences() {
    if (!env_.settings) {
        return;
    }
    env_.settings->setValue(CallNotesPreferences::prompterWPMKey, static_cast<qlonglong>(model_.wpm()));
    env_.settings->setValue(CallNotesPreferences::prompterFontSizeKey, model_.fontSize());
    env_.settings->setValue(CallNotesPreferences::prompterMirrorKey, mirrored_);
}

void TeleprompterController::startPacer() {
    if (pacer_ && pacer_->isRunning()) {
        return;
    }
    if (!pacer_) {
        pacer_ = std::make_unique<TeleprompterVoicePacer>(env_.makeEngine, env_.locale);
        pacer_->soundInput = env_.soundInput;
    }
    QPointer<TeleprompterController> self(this);
    pacer_->onPosition = [self](qsizetype word) {
        if (self) {
            // Positions are counted in words, so the word index serves directly as the target.
            // Having a target is what brings the frames back.
            self->target_ = double(word);
            self->updateDisplayLink();
        }
    };
    pacer_->onState = [self](bool listening, const std::optional<QString>& status) {
        if (!self) {
            return;
        }
        bool changed = assign(self->listening_, listening);
        changed |= assign(self->voiceStatus_, status);
        if (changed) {
            Q_EMIT self->changed();
        }
        // Not listening and having a status together count as a failure; without a status it is an
        // ordinary stop. The flag turns voiceMode() off, so a model that is still playing goes on
        // at its plain speed.
        if (!listening && status) {
            self->voiceFailed_ = true;
            self->target_.reset();
            self->updateDisplayLink();
        }
    };
    pacer_->start(model_.script(), model_.currentWordIndex());
}

void TeleprompterController::stopPacer() {
    if (pacer_) {
        pacer_->stop();
    }
}

}  // namespace orbly
