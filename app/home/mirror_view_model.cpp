/*
 * Turns the mirror service's state into the flags and texts the pane draws. A stateChanged signal
 * runs refresh, which recomputes the whole content and then signals the view. Button presses go
 * back to the service or the close callback, and the picture's output is passed to the camera,
 * with at most one remembered as attached.
 */
#include "app/home/mirror_view_model.h"

#include "app/shell/notch_view_model.h"
#include "kit/foundation/l10n.h"

namespace orbly {

using Kind = AppMirrorService::State::Kind;

MirrorViewModel::Content MirrorViewModel::contentFor(const AppMirrorService::State& state) {
    switch (state.kind) {
    case Kind::idle:
        return {};
    case Kind::starting:
        return {true, true, false, {}, {}};
    case Kind::running:
        return {true, false, false, {}, {}};
    case Kind::denied:
        // No button: this system has no camera privacy page to open.
        return {false, false, true, L10n::string(QStringLiteral("Camera access is off.")), {}};
    case Kind::noCamera:
        return {false, false, true, L10n::string(QStringLiteral("No camera found.")), {}};
    case Kind::failed:
        // Shown with its button even without a text, so that the user can always retry.
        return {false, false, true, state.message, L10n::string(QStringLiteral("Try Again"))};
    }
    return {};
}

MirrorViewModel::MirrorViewModel(AppMirrorService& service, std::function<void()> onClose, QObject* parent)
    : QObject(parent), service_(&service), onClose_(std::move(onClose)) {
    connect(&service, &AppMirrorService::stateChanged, this, &MirrorViewModel::refresh);
    // Filled in directly, without changed(): nothing can be connected to a model still being
    // built.
    content_ = contentFor(service.state());
}

MirrorViewModel::~MirrorViewModel() {
    if (attached_) {
        detachPreview(attached_);
    }
}

QString MirrorViewModel::stateName() const {
    return toString(service_ ? service_->state().kind : Kind::idle);
}

void MirrorViewModel::refresh() {
    if (!service_) {
        return;
    }
    content_ = contentFor(service_->state());
    Q_EMIT changed();
}

// Denied and noCamera have no button, so a press counts in the failed state alone.
void MirrorViewModel::pressButton() {
    if (service_ && service_->state().kind == Kind::failed) {
        service_->start();
    }
}

void MirrorViewModel::close() {
    if (onClose_) {
        onClose_();
    }
}

// A new output takes over attached_ at once, so a late detachPreview for the one before it no
// longer matches and leaves the new picture alone.
void MirrorViewModel::attachPreview(QObject* output) {
    if (!service_ || !output || attached_ == output) {
        return;
    }
    attached_ = output;
    service_->camera().attachPreview(output);
}

void MirrorViewModel::detachPreview(QObject* output) {
    if (!service_ || !output || attached_ != output) {
        return;
    }
    attached_ = nullptr;
    service_->camera().detachPreview(output);
}

}  // namespace orbly
