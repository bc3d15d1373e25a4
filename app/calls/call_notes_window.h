#pragma once

#include "app/calls/call_notes_panel.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QQmlEngine;
class QQuickItem;

namespace orbly {

class CallNotesPanelTabs;
class CallNotesPanelViewModel;
class CallNotesUIModel;
class CaptureShield;
class NotchPanel;
namespace platform {
class PanelWindowSystem;
class ScreenService;
}  // namespace platform

// The real call-notes panel: a notch panel at level 26 registered with the capture
// shield, its content the panel view (through the hosting view), cut to the card without
// a compositing manager. Pointer events only over the card; Escape calls `onCancel`; a
// press on something that takes typing makes the panel key first. Main thread only.
class CallNotesWindow final : public QObject, public CallNotesPanel {
    Q_OBJECT
public:
    static constexpr int level = 26;
    static constexpr int margin = 14;
    static constexpr const char* viewURL = "qrc:/Orbly/App/calls/qml/CallNotesPanelView.qml";

    struct Environment {
        platform::PanelWindowSystem* panels = nullptr;
        platform::ScreenService* screens = nullptr;
        CaptureShield* shield = nullptr;
        // Null: the window shows no view.
        QQmlEngine* engine = nullptr;
    };

    // The view model is the window's; it reads the UI model and the tabs.
    CallNotesWindow(Environment environment, std::unique_ptr<CallNotesPanelViewModel> view,
                    QObject* parent = nullptr);
    ~CallNotesWindow() override;

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override;
    void setContentOpacity(double opacity) override;
    void orderFront() override;
    void orderOut() override;
    void makeKey() override;
    bool isVisible() const override;
    bool isKey() const override;

    NotchPanel& panel() const { return *panel_; }
    CallNotesPanelViewModel& view() const { return *view_; }
    QQuickItem* content() const { return content_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takesTyping(QPointF point) const;

    Environment env_;
    std::unique_ptr<CallNotesPanelViewModel> view_;
    std::unique_ptr<NotchPanel> panel_;
    QPointer<QQuickItem> content_;
    Rect frame_;
};

}  // namespace orbly
