/*
 * Puts the transcript card's QML view into a notch panel and passes position, order and visibility
 * on to that panel. The panel is made with the window, at a placeholder size that setFrame()
 * replaces.
 */
#include "app/transcripts/call_transcript_window.h"

#include "app/shell/capture_shield.h"
#include "app/shell/notch_panel.h"
#include "kit/foundation/l10n.h"
#include "platform/screens/screen_service.h"

#include <QQuickItem>

namespace orbly {

// `panels` and `shield` must be set, as both are dereferenced here; `engine` and `screens` may be
// null. The card is only borrowed and has to outlive this window.
CallTranscriptWindow::CallTranscriptWindow(Environment environment, CallTranscriptCardViewModel& card)
    : env_(environment) {
    panel_ = std::make_unique<NotchPanel>(QRect(0, 0, 10, 10), *env_.panels, *env_.shield);
    panel_->setLevel(level);
    panel_->setTitle(L10n::string(QStringLiteral("CallTranscript"), QStringLiteral("Call transcript")));
    if (env_.engine) {
        content_ = NotchHostingView::install(*panel_, *env_.engine, viewURL,
                                            {{QStringLiteral("card"), QVariant::fromValue<QObject*>(&card)}});
        if (content_) {
            panel_->setOutlineItem(content_->property("surface").value<QQuickItem*>());
        }
    }
}

CallTranscriptWindow::~CallTranscriptWindow() {
    // The view goes before the view model it reads.
    delete content_;
}

void CallTranscriptWindow::setFrame(const Rect& frame) {
    const platform::ScreenCoordinates coordinates =
        env_.screens ? env_.screens->coordinates() : platform::ScreenCoordinates{};
    const QRect pixels = coordinates.toDesktopPixels(frame);
    // The mouse area below is relative to the window, hence its origin at 0,0: pixels of 400 by
    // 200 at 760,0 give the area 0,0 to 400 by 200. Both are set together so they stay the same
    // size.
    panel_->setGeometry(pixels);
    // The card fills the window: pointer events over all of it, and only there.
    panel_->setIgnoresMouseEvents(false, QRect(QPoint(0, 0), pixels.size()));
}

void CallTranscriptWindow::orderFront() {
    panel_->orderFront();
}

void CallTranscriptWindow::orderOut() {
    panel_->orderOut();
}

bool CallTranscriptWindow::isVisible() const {
    return panel_->isVisible();
}

}  // namespace orbly
