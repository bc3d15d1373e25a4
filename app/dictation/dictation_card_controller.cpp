/*
 * Shows the dictation card in a panel placed relative to the notch, and builds that panel only
 * when it is first needed. show() stores the content, computes the frame from the notch model's
 * geometry and brings the panel up; hide() marks the card invisible at once but takes the panel
 * down later through the scheduler. hideWork_ ties the two together: each show, hide or close
 * advances it, which makes an earlier delayed removal do nothing. close() skips the delay and
 * releases the view and panel, and a later show() builds them anew.
 */
#include "app/dictation/dictation_card_controller.h"

#include "app/dictation/dictation_live_state.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "kit/agents/agent_overlay_layout.h"
#include "kit/notch/jar.h"
#include "platform/screens/screen_service.h"

#include <QQuickItem>

namespace orbly {

namespace {

const QUrl kView(QStringLiteral("qrc:/Orbly/App/dictation/qml/DictationCardView.qml"));

// The screen's half-open rectangle, as window systems test points.
bool screenContains(const Rect& rect, Point point) {
    // With two screens meeting at x = 1920, a point on that edge belongs only to the right one.
    return rect.minX() <= point.x && point.x < rect.maxX() && rect.minY() <= point.y && point.y < rect.maxY();
}

}  // namespace

Size DictationCardController::panelSize(const DictationCardModel::Content& content) {
    // Both sizes include the 24-unit margin on each side, so the visible card is 360 by 64 for
    // live text and 340 by 104 for a question.
    return content.kind == DictationCardModel::Content::Kind::live ? Size{408, 112} : Size{388, 152};
}

DictationCardController::DictationCardController(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    if (!env_.scheduler) {
        env_.scheduler = mainThreadTimerScheduler();
    }
}

DictationCardController::~DictationCardController() {
    hideWork_.next();
    // The view goes before the panel that hosts it.
    delete view_;
}

void DictationCardController::setModel(NotchViewModel* model) {
    model_ = model;
}

void DictationCardController::show(const DictationCardModel::Content& content) {
    // Cancels a pending removal first, or a card shown again within 0.22 s would be taken down by
    // the earlier hide.
    hideWork_.next();
    card_.setContent(content);
    // Without a notch geometry there is nowhere to place the panel. The content is already stored
    // by then, so showsLive() and showsConfirm() still answer for this request.
    if (!model_ || !model_->geometry()) {
        return;
    }
    NotchPanel& panel = makePanel();
    const platform::ScreenCoordinates coordinates =
        env_.screens ? env_.screens->coordinates() : platform::ScreenCoordinates{};
    const QRect pixels = coordinates.toDesktopPixels(frameFor(panelSize(content)));
    panel.setGeometry(pixels);
    // Clicks reach only the visible card; its transparent margin lets them through.
    const int inset = int(margin);
    QRect cardRect = QRect(QPoint(0, 0), pixels.size()).adjusted(inset, inset, -inset, -inset);
    // A panel of 48 pixels or less in either direction leaves nothing inside the margins; a null
    // rectangle is passed instead of an inverted one.
    if (!cardRect.isValid()) {
        cardRect = {};
    }
    panel.setIgnoresMouseEvents(false, cardRect);
    if (!panel.isVisible()) {
        panel.orderFront();
    }
    card_.setVisible(true);
}

void DictationCardController::showConfirm(const std::optional<QString>& appName, std::function<void()> onStart,
                                          std::function<void()> onCancel) {
    // Set before show(), so the buttons never appear with the previous question's callbacks. An
    // empty function becomes one that does nothing.
    card_.onStart = onStart ? std::move(onStart) : [] {};
    card_.onCancel = onCancel ? std::move(onCancel) : [] {};
    show(DictationCardModel::Content::confirm(appName));
}

void DictationCardController::hide() {
    card_.setVisible(false);
    if (!panel_ || !panel_->isVisible()) {
        return;
    }
    const auto token = hideWork_.next();
    const QPointer<DictationCardController> self(this);
    env_.scheduler(removalDelay, [self, token] {
        // The delayed call can outlive this object, hence the weak pointer, which is tested before
        // any member is read. The panel stays up if a newer show, hide or close has changed the
        // token, or if the card is visible again.
        if (!self || !self->hideWork_.isCurrent(token) || !self->panel_ || self->card_.visible()) {
            return;
        }
        self->panel_->orderOut();
    });
}

void DictationCardController::close() {
    hideWork_.next();
    card_.setVisible(false);
    if (!panel_) {
        return;
    }
    panel_->orderOut();
    // The view is deleted before its panel, and the pointer is cleared so that the destructor does
    // not delete it a second time.
    delete view_;
    view_ = nullptr;
    panel_.reset();
}

NotchPanel& DictationCardController::makePanel() {
    if (panel_) {
        return *panel_;
    }
    // The small rectangle is only a starting value; show() sets the real geometry before ordering
    // the panel front. The panels and shield pointers are dereferenced here, so both must be set
    // by the first show with a geometry.
    panel_ = std::make_unique<NotchPanel>(QRect(0, 0, 10, 10), *env_.panels, *env_.shield);
    panel_->setLevel(level);
    panel_->setTitle(title(Jar::dictation));
    if (env_.engine) {
        view_ = NotchHostingView::install(*panel_, *env_.engine, kView,
                                          {{QStringLiteral("card"), QVariant::fromValue<QObject*>(&card_)},
                                           {QStringLiteral("live"), QVariant::fromValue<QObject*>(env_.live)}});
        if (view_) {
            // Without a compositing manager the window is cut to the card.
            panel_->setOutlineItem(view_->property("surface").value<QQuickItem*>());
        }
    }
    return *panel_;
}

Rect DictationCardController::frameFor(Size size) const {
    // Needs a model with a geometry, which show() checks before calling.
    const NotchGeometry& geometry = *model_->geometry();
    const Point centre{geometry.notchRect.midX(), geometry.notchRect.midY()};
    // The notch window's own frame serves as the bounds when no screen contains the notch's centre
    // or there is no screen service.
    Rect bounds = geometry.windowFrame;
    if (env_.screens) {
        for (const auto& screen : env_.screens->screens()) {
            if (screenContains(screen.frame, centre)) {
                bounds = screen.frame;
                break;
            }
        }
    }
    const double anchorY = AgentOverlayLayout::anchorY(geometry, model_->presentation(), model_->earsVisible());
    // Shifting the anchor by the margin makes up for the transparent border, so that the visible
    // card rather than the panel's edge is lined up.
    return AgentOverlayLayout::frame(size, geometry.notchRect.midX(), anchorY + margin, bounds, 0);
}

}  // namespace orbly
