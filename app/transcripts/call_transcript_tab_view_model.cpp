/*
 * Feeds the Transcript tab from a model that can be swapped or go away at any time. setModel()
 * moves the signal connections to the new model and rebuilds the card, and the getters work out
 * their answers from the model's current phase on each read. modelChanged announces a new card,
 * while changed covers what depends on the phase, a failure or the offer. Hiding and starting are
 * passed by name to the model's controller.
 */
#include "app/transcripts/call_transcript_tab_view_model.h"

#include "app/transcripts/call_transcript_card_kind.h"
#include "app/transcripts/call_transcript_model.h"

#include <QMetaObject>

#include <variant>

namespace orbly {

namespace {

using Phase = CallTranscriptConsent::Phase;

// False without a model, whatever the phase asked for. With no model the tab thus shows the
// unavailable text and a start button that is visible but dimmed and inert: showsStart() is true,
// canStart() false and the opacity 0.4.
template <typename T>
bool inPhase(const CallTranscriptModel* model) {
    return model && std::holds_alternative<T>(model->consent().phase().value);
}

}  // namespace

const char* const CallTranscriptTabViewModel::availableText =
    "Transcribe a call on this computer, only after you press Start and tell everyone on it. A red dot stays by the "
    "notch while it runs. Text only; audio is never saved.";
const char* const CallTranscriptTabViewModel::unavailableText = "Transcripts are available during a call.";

CallTranscriptTabViewModel::CallTranscriptTabViewModel(QObject* parent) : QObject(parent) {}

CallTranscriptTabViewModel::~CallTranscriptTabViewModel() {
    for (const auto& connection : connections_) {
        disconnect(connection);
    }
}

CallTranscriptModel* CallTranscriptTabViewModel::model() const {
    return qobject_cast<CallTranscriptModel*>(model_.data());
}

QObject* CallTranscriptTabViewModel::modelObject() const { return model_.data(); }

// An object of another type casts to null, so it clears the tab's model just as null does.
void CallTranscriptTabViewModel::setModelObject(QObject* model) {
    setModel(qobject_cast<CallTranscriptModel*>(model));
}

void CallTranscriptTabViewModel::setModel(CallTranscriptModel* model) {
    if (model_ == model) {
        return;
    }
    for (const auto& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
    // Must be set before makeCard(), which reads the model back through model(). The old
    // connections are gone by then, so the previous model can no longer trigger changed.
    model_ = model;
    if (model) {
        for (auto signal : {&CallTranscriptModel::consentChanged, &CallTranscriptModel::failureChanged,
                            &CallTranscriptModel::offerCallIDChanged}) {
            connections_.push_back(connect(model, signal, this, &CallTranscriptTabViewModel::changed));
        }
    }
    makeCard();
    Q_EMIT modelChanged();
    Q_EMIT changed();
}

void CallTranscriptTabViewModel::setCardEnvironment(CallTranscriptCardViewModel::Environment environment) {
    cardEnvironment_ = std::move(environment);
    makeCard();
    Q_EMIT modelChanged();
}

void CallTranscriptTabViewModel::makeCard() {
    CallTranscriptModel* m = model();
    if (!m) {
        card_.reset();
        return;
    }
    // Works on a copy so that a clipboard borrowed from this model is not kept in
    // cardEnvironment_; after a swap, the next model supplies its own.
    CallTranscriptCardViewModel::Environment environment = cardEnvironment_;
    if (!environment.clipboard) {
        environment.clipboard = m->clipboard();
    }
    card_ = std::make_unique<CallTranscriptCardViewModel>(*m, std::move(environment));
    // The card's hide inside the tab is the tab's own: back to the notes, or clear a failure.
    QPointer<QObject> weak = model_;
    // Holds the model weakly and looks up the controller when the card is hidden, not now. If
    // either is gone by then, the hide does nothing.
    card_->onHide = [weak] {
        auto* model = qobject_cast<CallTranscriptModel*>(weak.data());
        if (QObject* controller = model ? model->controller() : nullptr) {
            QMetaObject::invokeMethod(controller, "hideTab");
        }
    };
}

// Any other card kind gives false here, and the tab falls back to its idle page.
bool CallTranscriptTabViewModel::showsCard() const {
    const CallTranscriptModel* m = model();
    if (!m) {
        return false;
    }
    const auto kind = CallTranscriptCardKind::of(*m);
    return kind == CallTranscriptCardKind::live || kind == CallTranscriptCardKind::message;
}

QString CallTranscriptTabViewModel::idleText() const {
    return CallTranscriptCardViewModel::text(
        QString::fromUtf8(inPhase<Phase::Available>(model()) ? availableText : unavailableText));
}

bool CallTranscriptTabViewModel::showsStart() const { return !inPhase<Phase::Confirming>(model()); }

bool CallTranscriptTabViewModel::canStart() const { return inPhase<Phase::Available>(model()); }

QString CallTranscriptTabViewModel::startTitle() {
    return CallTranscriptCardViewModel::text(QStringLiteral("Transcribe this call…"));
}

void CallTranscriptTabViewModel::openStart() {
    CallTranscriptModel* m = model();
    // Checks the phase again at the press, so a call from QML outside the Available phase has no
    // effect even if the button was still showing as enabled.
    if (!canStart() || !m) {
        return;
    }
    if (QObject* controller = m->controller()) {
        QMetaObject::invokeMethod(controller, "openStart");
    }
}

}  // namespace orbly
