#pragma once

#include "app/shelf/basket_card_model.h"
#include "app/shell/notch_services.h"
#include "kit/foundation/main_thread.h"
#include "kit/notch/rect.h"
#include "platform/feedback/haptic_performer.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;

namespace orbly {

class CaptureShield;
class NotchPanel;
class ShelfTabModel;
namespace platform {
class PanelWindowSystem;
class ScreenService;
}

// The basket: a small drop zone that opens beside the pointer when a file drag is shaken,
// and closes by itself once the drag is over, on a click elsewhere or with its close
// button. Its panel is made at the first show and kept. Main thread only.
class AppBasketController : public QObject, public BasketController {
    Q_OBJECT
public:
    static constexpr double closeAfterDropOnBasket = 3.5;
    static constexpr double closeAfterDropElsewhere = 2.0;
    static constexpr double closeAfterLeaving = 0.8;
    static constexpr double orderOutDelay = 0.2;
    // The frame grown by this much counts as on the basket.
    static constexpr double slack = 6;

    struct Environment {
        platform::ScreenService* screens = nullptr;
        platform::PanelWindowSystem* panels = nullptr;
        CaptureShield* shield = nullptr;
        // Null: a panel without a view (tests of the rules).
        QQmlEngine* engine = nullptr;
        MainThreadScheduler scheduler;
        std::function<void(platform::HapticPattern)> haptic;
        // The card's shelf surface (pebbles and wells), owned by `owner`; unset or null: an
        // empty card.
        std::function<ShelfTabModel*(QObject* owner)> makeSurface;
        // Where the pointer is now; the screens' pointer when unset.
        std::function<Point()> pointer;
    };

    explicit AppBasketController(Environment environment, QObject* parent = nullptr);
    ~AppBasketController() override;

    bool isShown() const override { return isShown_; }
    void hide() override;
    void show(Point point) override;
    void trackDrag(PointerEventKind kind, Point point) override;

    BasketState& state() { return state_; }
    // Null before the first show.
    NotchPanel* panel() const { return panel_.get(); }
    BasketCardModel* card() const { return card_; }
    QQuickItem* view() const { return view_; }
    // The panel's frame in model coordinates, as last placed.
    const Rect& frame() const { return frame_; }
    bool dragEnded() const { return dragEnded_; }
    // A close is stored (it may have been cancelled) and whether it is still to run.
    bool closeStored() const { return closeWork_ != nullptr; }
    bool closePending() const { return closeWork_ && !closeWork_->cancelled; }

private:
    struct CloseWork {
        bool cancelled = false;
    };

    void makePanel();
    void scheduleClose(double delay);
    void cancelClose();
    Point pointerNow() const;

    Environment env_;
    BasketState state_;
    std::unique_ptr<NotchPanel> panel_;
    QPointer<BasketCardModel> card_;
    QPointer<QQuickItem> view_;
    std::shared_ptr<CloseWork> closeWork_;
    Rect frame_;
    bool dragEnded_ = false;
    bool isShown_ = false;
};

}  // namespace orbly
