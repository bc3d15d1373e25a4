#pragma once

#include "kit/foundation/main_thread.h"
#include "kit/notch/rect.h"
#include "kit/shelf/shelf.h"
#include "platform/feedback/haptic_performer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickItem;

namespace orbly {

class AppShelfStore;
class CaptureShield;
class NotchPanel;
class NotchViewModel;
class ShelfActionRunner;
class ShelfInteraction;
namespace platform {
class PanelWindowSystem;
class ScreenService;
}  // namespace platform

// What the peek's card shows: the announced item and whether the card is visible.
class ScreenshotPeekState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY itemChanged)
    Q_PROPERTY(QUuid itemID READ itemID NOTIFY itemChanged)
    Q_PROPERTY(QString path READ path NOTIFY itemChanged)
    Q_PROPERTY(QString name READ name NOTIFY itemChanged)
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel CONSTANT)
    Q_PROPERTY(QString pebbleHelp READ pebbleHelp NOTIFY itemChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
public:
    using QObject::QObject;

    const std::optional<ShelfItem>& item() const { return item_; }
    void setItem(const std::optional<ShelfItem>& item);
    bool visible() const { return visible_; }
    void setVisible(bool visible);

    bool hasItem() const { return item_.has_value(); }
    QUuid itemID() const;
    QString path() const { return item_ ? item_->path : QString(); }
    QString name() const;
    // "Recording added to Shelf" for a screen recording, else "Screenshot added to Shelf".
    QString title() const;
    // The same for both kinds.
    QString accessibilityLabel() const;
    // The pebble's tooltip: "Drag to use <name>".
    QString pebbleHelp() const;

Q_SIGNALS:
    void itemChanged();
    void visibleChanged();

private:
    std::optional<ShelfItem> item_;
    bool visible_ = false;
};

// The small card under the notch that announces a staged screenshot: it shows for 6 s, stays
// while the pointer rests on it (2.5 s after it leaves), never while the notch panel is open,
// and offers Copy and Delete. Its panel is made at the first showing and kept. Main thread
// only.
class ScreenshotPeekController : public QObject {
    Q_OBJECT
public:
    static constexpr double panelWidth = 300;
    static constexpr double panelHeight = 92;
    static constexpr double gapBelowNotch = 10;
    static constexpr double showSeconds = 6;
    static constexpr double afterHoverSeconds = 2.5;
    static constexpr double fadeSeconds = 0.2;

    // Each format with its bytes, in the order the clipboard offers them.
    using ClipboardFormats = QList<QPair<QString, QByteArray>>;

    struct Environment {
        AppShelfStore* store = nullptr;
        MainThreadScheduler schedule{};
        // The haptics (the "haptics" setting decides) and the desktop bell.
        std::function<void(platform::HapticPattern)> haptic = [](platform::HapticPattern) {};
        std::function<void()> beep = [] {};
        // Replaces the clipboard's contents.
        std::function<void(const ClipboardFormats&)> writeClipboard = [](const ClipboardFormats&) {};
        // Moves the file to the trash off the main thread and calls `done` on it with the
        // outcome; unset: the desktop's trash.
        std::function<void(const QString& path, std::function<void(bool)> done)> moveToTrash{};
        // Without a window system, shield or screens there is no panel (the card's logic
        // runs alone); without an engine the panel shows no view.
        platform::ScreenService* screens = nullptr;
        platform::PanelWindowSystem* panels = nullptr;
        CaptureShield* shield = nullptr;
        QQmlEngine* engine = nullptr;
        // The interaction of the card's pebble, owned by `owner`; unset or none: the pebble
        // cannot be dragged.
        std::function<ShelfInteraction*(QObject* owner)> makeInteraction{};
    };

    explicit ScreenshotPeekController(Environment environment, QObject* parent = nullptr);
    ~ScreenshotPeekController() override;

    // Held weakly: the presentation, the notch geometry, the toasts.
    void attach(NotchViewModel* model, ShelfActionRunner* runner);

    void show(const ShelfItem& item);
    Q_INVOKABLE void hide();
    Q_INVOKABLE void setHovering(bool hovering);
    void copyItem(const ShelfItem& item);
    void trashItem(const ShelfItem& item);
    // The card's buttons, for the item it shows.
    Q_INVOKABLE void copyShown();
    Q_INVOKABLE void trashShown();

    // Model coordinates: 10 pt under the notch, or under the primary screen's top panel.
    Rect panelFrame() const;
    // Image first when it loads and the file is no recording, then the file's URL.
    static ClipboardFormats clipboardFormats(const QString& path);

    ScreenshotPeekState& state() { return state_; }
    bool hovering() const { return hovering_; }
    // Null until the first showing.
    NotchPanel* panel() const { return panel_.get(); }
    QQuickItem* view() const { return view_; }

private:
    void makePanel();
    void scheduleHide(double delay);

    Environment env_;
    QPointer<NotchViewModel> model_;
    QPointer<ShelfActionRunner> runner_;
    ScreenshotPeekState state_;
    std::unique_ptr<NotchPanel> panel_;
    QQuickItem* view_ = nullptr;
    Generation hideWork_;
    bool hovering_ = false;
};

}  // namespace orbly
