/*
 * Holds the bars and live text that views bind to, and forwards button presses to replaceable
 * callbacks. Levels go into the meter, and its bars are copied to the published list when they
 * differ; text and correction id are compared in the same way before a signal goes out. One
 * instance exists per QML engine, found again by its object name.
 */
#include "app/dictation/dictation_live_state.h"

#include <QQmlEngine>

#include <utility>

namespace orbly {

// `bars_` is initialised from `meter_`, so `meter_` must stay declared before it. The wrapper
// keeps `openSettings` callable even when no function was passed.
DictationLiveState::DictationLiveState(std::function<void(SystemPermission)> openPermissionSettings, QObject* parent)
    : QObject(parent), meter_(DictationWaveform::barCount), bars_(meter_.bars) {
    openSettings = [open = std::move(openPermissionSettings)](SystemPermission permission) {
        if (open) {
            open(permission);
        }
    };
}

DictationLiveState& DictationLiveState::of(QQmlEngine& engine) {
    const QString name = QStringLiteral("orbly.dictationLiveState");
    if (auto* state = engine.findChild<DictationLiveState*>(name, Qt::FindDirectChildrenOnly)) {
        return *state;
    }
    auto* state = new DictationLiveState({}, &engine);
    // The name is what the next call searches for; without it each call would add another state to
    // the engine.
    state->setObjectName(name);
    return *state;
}

void DictationLiveState::reset() {
    meter_.reset();
    publishBars();
    if (!liveText_.isEmpty()) {
        liveText_ = {};
        emit liveTextChanged();
    }
}

void DictationLiveState::setLiveText(const DictationLiveText& text) {
    if (text == liveText_) {
        return;
    }
    liveText_ = text;
    emit liveTextChanged();
}

void DictationLiveState::pushLevel(double level, double now) {
    if (meter_.push(level, now)) {
        publishBars();
    }
}

void DictationLiveState::setCorrectionEntryID(std::optional<QUuid> id) {
    if (id == correctionEntryID_) {
        return;
    }
    correctionEntryID_ = id;
    emit correctionEntryChanged();
}

void DictationLiveState::addCorrectionForLastEntry() {
    if (correctionEntryID_) {
        addCorrection(*correctionEntryID_);
    }
}

void DictationLiveState::openSettingsFor(const QString& permission) {
    if (const auto parsed = systemPermissionFromString(permission)) {
        openSettings(*parsed);
    }
}

// `bars_` is what the views read, so the meter can change without them noticing until this copies
// and announces it.
void DictationLiveState::publishBars() {
    if (meter_.bars == bars_) {
        return;
    }
    bars_ = meter_.bars;
    emit barsChanged();
}

}  // namespace orbly
