/*
 * Shows a small card below the notch for a newly shelved screenshot or recording, and copies or
 * trashes the file from it. show() fills the state object the QML view reads, raises the panel and
 * starts a timer; hovering voids the timer and leaving starts a new one. hide() lets the card fade
 * before the panel goes. Timers are not cancelled but outdated by a token, so late ones do
 * nothing.
 */
#include "app/shelf/screenshot_peek_controller.h"

#include "app/shelf/screenshot_peek_pebble.h"
#include "app/shelf/shelf_action_runner.h"
#include "app/shelf/shelf_store.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/serial_queue.h"
#include "kit/shelf/screenshot_staging.h"
#include "platform/screens/screen_service.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>

namespace orbly {

namespace {

const QUrl kView(QStringLiteral("qrc:/Orbly/App/shelf/qml/ScreenshotPeekView.qml"));

// The pop-up-menu level: above the notch's own panels.
constexpr int kPanelLevel = 101;

}  // namespace

void ScreenshotPeekState::setItem(const std::optional<ShelfItem>& item) {
    if (item_ == item) {
        return;
    }
    item_ = item;
    Q_EMIT itemChanged();
}

void ScreenshotPeekState::setVisible(bool visible) {
    if (visible_ == visible) {
        return;
    }
    visible_ = visible;
    Q_EMIT visibleChanged();
}

QUuid ScreenshotPeekState::itemID() const {
    return item_ ? AppShelfStore::toQUuid(item_->id) : QUuid();
}

QString ScreenshotPeekState::name() const {
    return item_ ? item_->name() : QString();
}

QString ScreenshotPeekState::title() const {
    // Without an item, or for anything but a recording, the title falls back to the screenshot
    // text.
    if (item_ && ScreenshotStaging::isRecording(item_->path)) {
        return L10n::string("Recording added to Shelf");
    }
    return accessibilityLabel();
}

QString ScreenshotPeekState::accessibilityLabel() const {
    return L10n::string("Screenshot added to Shelf");
}

QString ScreenshotPeekState::pebbleHelp() const {
    return item_ ? L10n::format(QStringLiteral("Drag to use %@"), {name()}) : QString();
}

ScreenshotPeekController::ScreenshotPeekController(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    // The defaults fill only what the caller left unset, so a supplied scheduler or trash function
    // stays in use.
    if (!env_.schedule) {
        env_.schedule = mainThreadTimerScheduler();
    }
    if (!env_.moveToTrash) {
        auto queue = std::make_shared<SerialQueue>("app.corvana.orbly.shelf.trash");
        // Moving to the trash can be slow, so it runs on the queue and only the result returns to
        // the main thread. The lambda shares ownership of the queue, which lives as long as the
        // function does.
        env_.moveToTrash = [this, queue](const QString& path, std::function<void(bool)> done) {
            const QPointer<QObject> context(this);
            queue->async([path, done = std::move(done), context]() mutable {
                const bool moved = QFile::moveToTrash(path);
                postToMainThread(context, [done = std::move(done), moved] { done(moved); });
            });
        };
    }
}

ScreenshotPeekController::~ScreenshotPeekController() {
    if (panel_) {
        panel_->orderOut();
    }
    // The view was given pointers to this controller and to state_, so it is deleted while both
    // still exist.
    delete view_;
}

void ScreenshotPeekController::attach(NotchViewModel* model, ShelfActionRunner* runner) {
    model_ = model;
    runner_ = runner;
}

void ScreenshotPeekController::show(const ShelfItem& item) {
    // While the notch is expanded the card is not shown, and one already up keeps its item and
    // timer.
    if (model_ && model_->presentation() == NotchPresentation::expanded) {
        return;
    }
    makePanel();
    if (panel_) {
        const platform::ScreenCoordinates coordinates =
            env_.screens ? env_.screens->coordinates() : platform::ScreenCoordinates{};
        // Worked out on each show, since the notch or the screens may have changed since the last
        // one.
        const QRect pixels = coordinates.toDesktopPixels(panelFrame());
        panel_->setGeometry(pixels);
        // The rectangle is relative to the panel, so it starts at (0, 0) and the whole card takes
        // the mouse.
        panel_->setIgnoresMouseEvents(false, QRect(QPoint(0, 0), pixels.size()));
    }
    // The item is set before visibility, so that whoever reacts to visibleChanged already finds
    // the new one.
    state_.setItem(item);
    state_.setVisible(true);
    if (panel_) {
        panel_->orderFront();
    }
    env_.haptic(platform::HapticPattern::levelChange);
    scheduleHide(showSeconds);
}

void ScreenshotPeekController::hide() {
    // Voids the pending timer even when the card is already hidden.
    hideWork_.next();
    if (!state_.visible()) {
        return;
    }
    state_.setVisible(false);
    const QPointer<ScreenshotPeekController> self(this);
    // The item stays set during the fade, so the card does not lose its content while still on
    // screen.
    env_.schedule(fadeSeconds, [self] {
        // A show during the fade keeps the panel up.
        if (!self || self->state_.visible()) {
            return;
        }
        if (self->panel_) {
            self->panel_->orderOut();
        }
        self->state_.setItem(std::nullopt);
    });
}

void ScreenshotPeekController::setHovering(bool hovering) {
    hovering_ = hovering;
    if (hovering) {
        hideWork_.next();
    } else {
        // Leaving starts a full new delay; whatever was left of the earlier one does not count.
        scheduleHide(afterHoverSeconds);
    }
}

void ScreenshotPeekController::scheduleHide(double delay) {
    const auto token = hideWork_.next();
    const QPointer<ScreenshotPeekController> self(this);
    env_.schedule(delay, [self, token] {
        // The token rules out timers replaced by a later show or hover. The hover test is needed
        // as well: a show under a resting pointer issues a current token, and the card must stay
        // until the pointer leaves.
        if (self && self->hideWork_.isCurrent(token) && !self->hovering_) {
            self->hide();
        }
    });
}

// Gives PNG bytes and then the file's URL. A recording, or an image that cannot be loaded or
// encoded, gives the URL alone.
ScreenshotPeekController::ClipboardFormats ScreenshotPeekController::clipboardFormats(const QString& path) {
    ClipboardFormats formats;
    if (!ScreenshotStaging::isRecording(path)) {
        QImage image;
        if (image.load(path)) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (image.save(&buffer, "PNG")) {
                formats.append({QStringLiteral("image/png"), png});
            }
        }
    }
    // The text/uri-list format ends each line with CR LF, and the URL is percent-encoded: a space
    // in the name becomes %20.
    formats.append({QStringLiteral("text/uri-list"), QUrl::fromLocalFile(path).toEncoded() + "\r\n"});
    return formats;
}

void ScreenshotPeekController::copyItem(const ShelfItem& item) {
    env_.writeClipboard(clipboardFormats(item.path));
    if (runner_) {
        runner_->showToast(L10n::format(QStringLiteral("Copied %@"), {item.name()}), false);
    }
    hide();
}

void ScreenshotPeekController::trashItem(const ShelfItem& item) {
    const QPointer<ScreenshotPeekController> self(this);
    // The item is captured by value because the answer may come after the card has moved on to
    // another one. The shelf entry is removed only once the file has really gone.
    env_.moveToTrash(item.path, [self, item](bool moved) {
        if (!self) {
            return;
        }
        // A failure leaves the shelf and the card as they are; the card's timer runs on.
        if (!moved) {
            self->env_.beep();
            return;
        }
        if (self->env_.store) {
            self->env_.store->remove({item.id});
        }
        self->hide();
    });
}

void ScreenshotPeekController::copyShown() {
    if (state_.item()) {
        copyItem(*state_.item());
    }
}

void ScreenshotPeekController::trashShown() {
    if (state_.item()) {
        trashItem(*state_.item());
    }
}

// Here y grows upwards, so the notch's minY is its lower edge and the card hangs below it. Without
// a notch the first screen's top panel takes its place: a frame ending at 900 with a visible part
// ending at 870 gives top 870. With no screen at all, 1440 × 900 is assumed.
Rect ScreenshotPeekController::panelFrame() const {
    double centreX = 0;
    double top = 0;
    if (model_ && model_->geometry()) {
        const Rect& notch = model_->geometry()->notchRect;
        centreX = notch.midX();
        top = notch.minY();
    } else {
        Rect frame{0, 0, 1440, 900};
        double topPanel = 0;
        if (env_.screens) {
            const auto screens = env_.screens->screens();
            if (!screens.empty()) {
                frame = screens.front().frame;
                topPanel = std::max(0.0, frame.maxY() - screens.front().visibleFrame.maxY());
            }
        }
        centreX = frame.midX();
        top = frame.maxY() - topPanel;
    }
    // The origin is the lower left corner, hence the panel's own height is subtracted too.
    return {centreX - panelWidth / 2, top - gapBelowNotch - panelHeight, panelWidth, panelHeight};
}

void ScreenshotPeekController::makePanel() {
    // Built once and then reused. While panels or shield are missing, each show tries again.
    if (panel_ || !env_.panels || !env_.shield) {
        return;
    }
    panel_ = std::make_unique<NotchPanel>(QRect(0, 0, int(panelWidth), int(panelHeight)), *env_.panels,
                                          *env_.shield);
    panel_->setLevel(kPanelLevel);
    panel_->setTitle(state_.accessibilityLabel());
    // Without a QML engine the panel still exists, only with no content.
    if (!env_.engine) {
        return;
    }
    auto* pebble = new ScreenshotPeekPebble(state_, this);
    // Keeps the QML engine from garbage-collecting the pebble, which belongs to this controller as
    // its parent.
    QQmlEngine::setObjectOwnership(pebble, QQmlEngine::CppOwnership);
    if (env_.makeInteraction) {
        pebble->setInteraction(env_.makeInteraction(pebble));
    }
    view_ = NotchHostingView::install(*panel_, *env_.engine, kView,
                                      {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(this)},
                                       {QStringLiteral("peekState"), QVariant::fromValue<QObject*>(&state_)},
                                       {QStringLiteral("pebbleModel"), QVariant::fromValue<QObject*>(pebble)}});
    if (view_) {
        // Without a compositing manager the window is cut to the card's rounded outline.
        panel_->setOutlineItem(view_->property("surface").value<QQuickItem*>());
    }
}

}  // namespace orbly
