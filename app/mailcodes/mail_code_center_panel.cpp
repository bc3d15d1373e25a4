// The mail-code panel under the notch: whether, where and how large it shows.
#include "app/shell/clipboard_paster.h"
#include "app/mailcodes/mail_code_center.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "kit/agents/agent_overlay_layout.h"
#include "kit/foundation/l10n.h"
#include "platform/screens/screen_service.h"

#include <QQuickItem>

namespace orbly {

namespace {

const QUrl kMailCodeView(QStringLiteral("qrc:/Orbly/App/mailcodes/qml/MailCodeOverlayView.qml"));

// Sizes before conversion to desktop pixels. The pairing question wins over the board's
// presentation; the small size is for the collapsed form, as refreshPanel() returns before asking
// for a hidden one.
Size panelSize(bool askingToPair, MailCodePresentation presentation) {
    if (askingToPair) {
        return {340, 92};
    }
    return presentation == MailCodePresentation::card ? Size{340, 104} : Size{150, 30};
}

}  // namespace

// Brings the panel in line with the board, the lock state and the notch, and can be called at any
// time. The pairing question counts as a card, so it shows even with an empty board.
void MailCodeCenter::refreshPanel() {
    const double current = now();
    const MailCodePresentation presentation =
        ui_.askingToPair() ? MailCodePresentation::card : ui_.board().presentation(current);
    ui_.setPresentation(presentation);
    // Read again on each pass, because the permission to paste can change while the app runs.
    ui_.setTrusted(paster_ && paster_->isTrusted());
    const auto& geometry = model_.geometry();
    if (presentation == MailCodePresentation::hidden || screenLocked_ || !geometry) {
        if (panel_ && panel_->isVisible()) {
            panel_->orderOut();
        }
        return;
    }
    NotchPanel& panel = makePanel();
    const Size size = panelSize(ui_.askingToPair(), presentation);
    const Point centre{geometry->notchRect.midX(), geometry->notchRect.midY()};
    // The notch window's frame stands in unless a screen containing the notch's centre is found.
    Rect screen = geometry->windowFrame;
    if (env_.screens) {
        for (const auto& info : env_.screens->screens()) {
            if (holds(info.frame, centre)) {
                screen = info.frame;
                break;
            }
        }
    }
    const double anchorY = AgentOverlayLayout::anchorY(*geometry, model_.presentation(), model_.earsVisible());
    const Rect frame = AgentOverlayLayout::frame(size, geometry->notchRect.midX(), anchorY, screen, margin);
    const platform::ScreenCoordinates coordinates =
        env_.screens ? env_.screens->coordinates() : platform::ScreenCoordinates{};
    const QRect pixels = coordinates.toDesktopPixels(frame);
    const bool wasVisible = panel.isVisible();
    panel.setGeometry(pixels);
    // The input area is in the panel's own coordinates, so it starts at 0,0 wherever the panel
    // lies on the desktop.
    panel.setIgnoresMouseEvents(false, QRect(QPoint(0, 0), pixels.size()));
    // A panel already on screen is only moved and resized; without this return each tick would
    // fade it in again and queue another timer pass.
    if (wasVisible) {
        return;
    }
    ++fadeCount_;
    Q_EMIT ui_.fadeInRequested();
    panel.orderFront();
    // The ticker starts now that the panel shows.
    const QPointer<MailCodeCenter> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) {
                self->scheduleTimers();
            }
        },
        Qt::QueuedConnection);
}

// Built on first need and then reused. The 10 by 10 rectangle is a placeholder that refreshPanel()
// replaces at once. The panel system and the shield are dereferenced here, so both must be set
// before anything can show.
NotchPanel& MailCodeCenter::makePanel() {
    if (panel_) {
        return *panel_;
    }
    panel_ = std::make_unique<NotchPanel>(QRect(0, 0, 10, 10), *env_.panels, *env_.shield);
    panel_->setTitle(MailCodeUIModel::title());
    if (env_.engine) {
        view_ = NotchHostingView::install(*panel_, *env_.engine, kMailCodeView,
                                          {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&ui_)}});
        if (view_) {
            panel_->setOutlineItem(view_->property("surface").value<QQuickItem*>());
            // Connected by name because the signal belongs to the QML view and has no C++ member
            // to point to.
            connect(view_, SIGNAL(surfaceChanged()), this, SLOT(followSurface()));
        }
    }
    return *panel_;
}

// Reads the property afresh, as the view may now draw on a different item.
void MailCodeCenter::followSurface() {
    if (panel_ && view_) {
        panel_->setOutlineItem(view_->property("surface").value<QQuickItem*>());
    }
}

}  // namespace orbly
