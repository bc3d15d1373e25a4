#pragma once

#include "app/extras/extras_card.h"
#include "app/extras/extras_card_model.h"
#include "kit/extras/system_stats.h"
#include "kit/foundation/main_thread.h"
#include "kit/notch/rect.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickItem;

namespace orbly {

class CaptureShield;
class NotchPanel;
class NotchViewModel;
namespace platform {
class PanelWindowSystem;
class PointerMonitor;
class ScreenService;
struct PointerEvent;
}  // namespace platform

// The one card of the extras tools under the notch: the picked colour, a translation or
// the live statistics. It places its panel under the notch of the screen that holds the
// notch, fades it in and out, and closes it on a click outside the app's windows, when the
// notch opens, and six seconds after a colour card shows unless the pointer rests on it.
// It starts the statistics sampler with the statistics card and stops it with any other.
// Main thread only.
class ExtrasOverlay final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString card READ cardName NOTIFY cardChanged)
public:
    // The statistics card's sampler; runs while that card shows.
    class StatsSampler {
    public:
        virtual ~StatsSampler() = default;
        // Starting a running sampler changes nothing.
        virtual void start() = 0;
        virtual void stop() = 0;
        // What the card shows now; empty while stopped.
        virtual SystemStats::Glance glance() const { return {}; }
        // The overlay hears of each new glance through this.
        virtual void setPublished(std::function<void(const SystemStats::Glance&)> handler) { (void)handler; }
    };

    struct Environment {
        platform::ScreenService* screens = nullptr;
        platform::PanelWindowSystem* panels = nullptr;
        CaptureShield* shield = nullptr;
        // The shell's pointer monitor: it sees every click, the app's own included.
        platform::PointerMonitor* pointer = nullptr;
        // Null: the panel shows no view (tests of the logic).
        QQmlEngine* engine = nullptr;
        std::function<void()> beep;
        // Closes the open notch.
        std::function<void()> dismissNotch;
        // Puts a chip's text on the clipboard.
        std::function<void(const QString&)> copy;
        MainThreadScheduler scheduler;
        std::unique_ptr<StatsSampler> stats;
        // Whether a point (global, y up) lies in one of the app's windows; empty: the
        // app's visible windows, notch panels by their input shape.
        std::function<bool(Point)> insideOwnWindow;
    };

    static constexpr double margin = 8;
    static constexpr double colorCardSeconds = 6.0;
    static double fadeInSeconds(bool reduceMotion) { return reduceMotion ? 0.1 : 0.18; }
    static double fadeOutSeconds(bool reduceMotion) { return reduceMotion ? 0.1 : 0.2; }

    explicit ExtrasOverlay(Environment environment, QObject* parent = nullptr);
    ~ExtrasOverlay() override;

    // Held weakly: the notch's geometry, presentation and ears.
    void setModel(NotchViewModel* model);

    // Shows the card in place of whatever shows; without a notch geometry only beeps.
    void show(const ExtrasCard& card);
    // Closes the card with a fade; nothing when nothing shows.
    Q_INVOKABLE void hide();
    // Measures and places a visible panel again.
    Q_INVOKABLE void relayout();
    // The pointer over the card pauses the colour card's closing; leaving starts it anew.
    Q_INVOKABLE void setHovering(bool hovering);

    const std::optional<ExtrasCard>& card() const { return card_; }
    QString cardName() const { return card_ ? ExtrasCard::kindName(card_->kind) : QString(); }
    bool hovering() const { return hovering_; }
    // Null until the first showing.
    NotchPanel* panel() const { return panel_.get(); }
    QQuickItem* view() const { return view_; }
    ExtrasCardModel* cardModel() const { return cardModel_; }

Q_SIGNALS:
    void cardChanged();
    // The view fades its content over these many seconds.
    void fadeIn(double seconds);
    void fadeOut(double seconds);

private:
    NotchPanel& makePanel();
    void place();
    bool reduceMotion() const;
    void installMonitors();
    void removeMonitors();
    void scheduleAutoClose();
    void pointerEvent(const platform::PointerEvent& event);
    bool insideOwnWindow(Point point) const;
    void setCard(std::optional<ExtrasCard> card);

    Environment env_;
    QPointer<NotchViewModel> model_;
    std::unique_ptr<NotchPanel> panel_;
    QQuickItem* view_ = nullptr;
    QPointer<ExtrasCardModel> cardModel_;
    std::optional<ExtrasCard> card_;
    QMetaObject::Connection clickMonitor_;
    QMetaObject::Connection presentationWatch_;
    Generation autoClose_;
    Generation fade_;
    bool hovering_ = false;
};

}  // namespace orbly
