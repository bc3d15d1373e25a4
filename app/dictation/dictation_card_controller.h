#pragma once

#include "app/dictation/dictation_card_model.h"
#include "app/dictation/dictation_commands.h"
#include "app/dictation/dictation_controller.h"
#include "kit/foundation/main_thread.h"
#include "kit/notch/rect.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QQmlEngine;
class QQuickItem;

namespace orbly {

class CaptureShield;
class DictationLiveState;
class NotchPanel;
class NotchViewModel;
namespace platform {
class PanelWindowSystem;
class ScreenService;
}  // namespace platform

// The dictation card's panel under the notch: places it for the live text or a link's
// question, shows it, takes it off screen 0.22 s after a hide unless shown again, and
// releases it on close. The panel never takes the keyboard and takes clicks only over the
// visible card. It is both the controller's card and the link question's. Main thread only.
class DictationCardController final : public QObject, public DictationCard, public DictationLinkCard {
    Q_OBJECT
public:
    struct Environment {
        platform::ScreenService* screens = nullptr;
        platform::PanelWindowSystem* panels = nullptr;
        CaptureShield* shield = nullptr;
        // Null: the panel shows no view (tests of the logic).
        QQmlEngine* engine = nullptr;
        DictationLiveState* live = nullptr;
        MainThreadScheduler scheduler;
    };

    // The transparent margin around the visible card, on every side.
    static constexpr double margin = 24;
    static constexpr double removalDelay = 0.22;
    // Above the call-notes panel.
    static constexpr int level = 27;
    static Size panelSize(const DictationCardModel::Content& content);

    explicit DictationCardController(Environment environment, QObject* parent = nullptr);
    ~DictationCardController() override;

    // Held weakly: the notch's geometry, presentation and ears.
    void setModel(NotchViewModel* model);

    void show(const DictationCardModel::Content& content);
    void hide() override;
    void close() override;

    // The controller's seam.
    void showLive() override { show(DictationCardModel::Content::live()); }
    bool showsLive() const override { return card_.content().kind == DictationCardModel::Content::Kind::live; }
    void showConfirm(const std::optional<QString>& appName, std::function<void()> onStart,
                     std::function<void()> onCancel) override;
    bool showsConfirm() const override { return !showsLive(); }

    DictationCardModel& card() { return card_; }
    // Null until the first show with a geometry, and after close.
    NotchPanel* panel() const { return panel_.get(); }
    QQuickItem* view() const { return view_; }

private:
    NotchPanel& makePanel();
    Rect frameFor(Size size) const;

    Environment env_;
    QPointer<NotchViewModel> model_;
    DictationCardModel card_;
    std::unique_ptr<NotchPanel> panel_;
    QQuickItem* view_ = nullptr;
    Generation hideWork_;
};

}  // namespace orbly
