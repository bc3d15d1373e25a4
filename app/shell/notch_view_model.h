#pragma once

#include "app/shell/morph_shape.h"
#include "kit/activities/ear_layout.h"
#include "kit/activities/live_activity.h"
#include "kit/media/now_playing_command.h"
#include "kit/media/now_playing_info.h"
#include "kit/notch/jar_layout.h"
#include "kit/notch/notch_geometry.h"
#include "kit/notch/notch_presentation.h"
#include "kit/notch/notch_tab.h"
#include "kit/notch/tab_preferences.h"

#include <QObject>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace orbly {

struct CountdownTimer;
class ShelfStore;
struct DropData;
class BatteryMonitor;
class NowPlayingService;
class CalendarService;
class TimerService;
class MirrorService;
class ClipboardService;
class NotchLook;
class ScratchpadStore;

// The title of a tab in the panel's tab bar, the settings and the notch actions.
QString title(NotchTab tab);

// The notch's one observable UI state. The controller writes it (and the panel's views
// and the notch actions); the views read it. Main thread only.
class NotchViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString presentation READ presentationName NOTIFY presentationChanged)
    Q_PROPERTY(bool hasGeometry READ hasGeometry NOTIFY geometryChanged)
    Q_PROPERTY(bool isPill READ isPill NOTIFY geometryChanged)
    Q_PROPERTY(bool earsVisible READ earsVisible NOTIFY earsVisibleChanged)
    Q_PROPERTY(QString tab READ tabName NOTIFY tabChanged)
    // The notch surface now, in the hosting view's top-left coordinates (the view is
    // the size of the geometry's window frame).
    Q_PROPERTY(QRectF surface READ surface NOTIFY surfaceChanged)
    // The root view's choices (drawn by NotchRootView.qml).
    Q_PROPERTY(QRectF notch READ notch NOTIFY surfaceChanged)
    Q_PROPERTY(double leftSpace READ leftSpace NOTIFY surfaceChanged)
    Q_PROPERTY(double rightSpace READ rightSpace NOTIFY surfaceChanged)
    Q_PROPERTY(double outlineFlare READ outlineFlare NOTIFY surfaceChanged)
    Q_PROPERTY(double outlineTopRadius READ outlineTopRadius NOTIFY surfaceChanged)
    Q_PROPERTY(double outlineBottomRadius READ outlineBottomRadius NOTIFY surfaceChanged)
    Q_PROPERTY(bool showsHairline READ showsHairline NOTIFY surfaceChanged)
    Q_PROPERTY(bool showsEarFlash READ showsEarFlash NOTIFY surfaceChanged)
    Q_PROPERTY(QString contentBranch READ contentBranch NOTIFY surfaceChanged)
    Q_PROPERTY(bool acceptsDrops READ acceptsDrops NOTIFY tabsChanged)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel CONSTANT)
    Q_PROPERTY(QString primaryActionName READ primaryActionName NOTIFY presentationChanged)
public:
    // The services whose data the panel's tabs show; an absent one is null (its tab shows
    // nothing of it). The model does not own them.
    struct Services {
        ShelfStore* shelf = nullptr;
        BatteryMonitor* battery = nullptr;
        NowPlayingService* nowPlaying = nullptr;
        CalendarService* calendar = nullptr;
        TimerService* timers = nullptr;
        MirrorService* mirror = nullptr;
        ClipboardService* clipboard = nullptr;
        ScratchpadStore* scratchpad = nullptr;
        // The app's look, for haptics; null: the shared one.
        NotchLook* look = nullptr;
    };

    // How far right the ears grow while the now-playing ear flashes a new track.
    static constexpr double earFlashExtraWidth = 150;
    // How long a swipe's command shows.
    static constexpr int swipeFeedbackMilliseconds = 900;

    explicit NotchViewModel(Services services, QObject* parent = nullptr);

    const Services& services() const { return services_; }
    // The app's look (its haptics follow the app's settings).
    NotchLook& look() const;

    NotchPresentation presentation() const { return presentation_; }
    void setPresentation(NotchPresentation value);
    QString presentationName() const;

    const std::optional<NotchGeometry>& geometry() const { return geometry_; }
    void setGeometry(const std::optional<NotchGeometry>& value);
    bool hasGeometry() const { return geometry_.has_value(); }

    NotchTab tab() const { return tab_; }
    // A plain assignment (setTab also switches the mirror off).
    void assignTab(NotchTab value);
    QString tabName() const { return toString(tab_); }

    const TabPreferences& tabs() const { return tabs_; }
    void setTabs(const TabPreferences& value);

    bool showMirrorButton() const { return showMirrorButton_; }
    void setShowMirrorButton(bool value);

    const std::optional<LiveActivity>& peek() const { return peek_; }
    void setPeek(const std::optional<LiveActivity>& value);

    const EarLayout& ears() const { return ears_; }
    void setEars(const EarLayout& value);

    bool earsVisible() const { return earsVisible_; }
    void setEarsVisible(bool value);

    // The width a shown message's texts need side by side (0: none): the live-activity
    // surface widens to it, never past the open panel's width, so no text is cut.
    double messageWidth() const { return messageWidth_; }
    void setMessageWidth(double value);

    const std::optional<NowPlayingInfo>& earFlash() const { return earFlash_; }
    void setEarFlash(const std::optional<NowPlayingInfo>& value);
    // Publishes the held flash again, so the ears show it once more.
    void republishEarFlash() { Q_EMIT earFlashChanged(); }

    const JarLayout& jars() const { return jars_; }
    void setJars(const JarLayout& value);

    const std::optional<QUuid>& shelfFocus() const { return shelfFocus_; }
    void setShelfFocus(const std::optional<QUuid>& value);

    const std::optional<NowPlayingCommand>& swipeFeedback() const { return swipeFeedback_; }

    const std::shared_ptr<const CountdownTimer>& timerAlert() const { return timerAlert_; }
    void setTimerAlert(std::shared_ptr<const CountdownTimer> value);

    bool mirrorOn() const { return mirrorOn_; }
    // Every writer calls mirrorOnDidChange with the old value right after.
    void setMirrorOn(bool value);

    // Set by the controller at start; do nothing before.
    std::function<void(bool)> onDropTargetChanged = [](bool) {};
    std::function<void(bool)> onPinChanged = [](bool) {};
    std::function<void()> onDismissAlert = [] {};

    // Selects the tab (also the one showing) and switches the camera mirror off.
    void setTab(NotchTab value);
    // Starts or stops the camera when mirrorOn changed from `previous`.
    void mirrorOnDidChange(bool previous);
    bool isPill() const { return geometry_ && geometry_->isPill(); }
    // Shows the command briefly; a newer one restarts the time.
    void showSwipeFeedback(const NowPlayingCommand& command);
    bool showsEarFlash() const;
    // The rectangle of the notch surface, in a hosting view of that height (top-left).
    QRectF surfaceRect(double viewHeight) const;
    QRectF surface() const;

    // The root view's choices: the notch in the hosting view (top-left), the room beside
    // it, the outline, the hairline, the content branch without an overlay message.
    QRectF notch() const;
    double leftSpace() const;
    double rightSpace() const;
    MorphShape outline() const;
    double outlineFlare() const { return outline().flare; }
    double outlineTopRadius() const { return outline().topRadius; }
    double outlineBottomRadius() const { return outline().bottomRadius; }
    bool showsHairline() const;
    Q_INVOKABLE double hairlineOpacity(bool highContrast) const;
    Q_INVOKABLE double hairlineWidth(bool highContrast) const;
    QString contentBranch() const { return contentBranchFor(false); }
    // With an overlay message the peek gives way to it.
    Q_INVOKABLE QString contentBranchFor(bool hasMessage) const;
    // Files may be dropped on the notch only while the Shelf tab shows.
    bool acceptsDrops() const;
    // Whether a drop could be taken at all (a shelf exists to take it): what the drag
    // source hears while the drag hangs over the surface.
    Q_INVOKABLE bool canTakeDrops() const;
    // A drag over the surface, as the view reports it: whether it counts as a drop target.
    Q_INVOKABLE bool dropTargetFor(bool reported) const { return reported && acceptsDrops(); }
    // The view's drop-target state changed: tells the controller.
    Q_INVOKABLE void reportDropTargeted(bool targeted) { onDropTargetChanged(targeted); }
    // A drop on the notch: the Shelf tab selected and the drop (files, a link or text)
    // handed to the shelf with the anchor. True when the shelf took it.
    bool acceptDrop(const DropData& drop, const std::optional<QUuid>& anchor = std::nullopt);
    // The same from a view: the drop's formats and their bytes, index by index.
    Q_INVOKABLE bool acceptDroppedData(const QStringList& formats, const QVariantList& bytes);
    QString accessibilityLabel() const;
    // "Open Panel", or "Close Panel" while expanded.
    QString primaryActionName() const;
    Q_INVOKABLE void performPrimaryAction();
    Q_INVOKABLE void performQuickPalette();
    // Set by the controller at start.
    std::function<void()> onOpenPanelAction = [] {};
    std::function<void()> onClosePanelAction = [] {};
    std::function<void()> onQuickPaletteAction = [] {};

    // For tests: the pending clearing of the swipe feedback.
    QTimer& swipeFeedbackClearTimer() { return swipeFeedbackClear_; }

Q_SIGNALS:
    void presentationChanged();
    void geometryChanged();
    void tabChanged();
    void tabsChanged();
    void showMirrorButtonChanged();
    void peekChanged();
    void earsChanged();
    void earsVisibleChanged();
    void earFlashChanged();
    void jarsChanged();
    void shelfFocusChanged();
    void swipeFeedbackChanged();
    void timerAlertChanged();
    void mirrorOnChanged();
    // Anything the surface rectangle depends on.
    void surfaceChanged();

private:
    Services services_;
    NotchPresentation presentation_ = NotchPresentation::collapsed;
    std::optional<NotchGeometry> geometry_;
    NotchTab tab_ = NotchTab::home;
    TabPreferences tabs_ = TabPreferences(std::vector<NotchTab>(kAllNotchTabs.begin(), kAllNotchTabs.end()),
                                          NotchTab::home);
    bool showMirrorButton_ = true;
    std::optional<LiveActivity> peek_;
    EarLayout ears_;
    bool earsVisible_ = false;
    double messageWidth_ = 0;
    std::optional<NowPlayingInfo> earFlash_;
    JarLayout jars_ = JarLayout::standard();
    std::optional<QUuid> shelfFocus_;
    std::optional<NowPlayingCommand> swipeFeedback_;
    QTimer swipeFeedbackClear_;
    std::shared_ptr<const CountdownTimer> timerAlert_;
    bool mirrorOn_ = false;
};

}  // namespace orbly
