#pragma once

#include "app/transcripts/call_transcript_panel_controller.h"

#include <QPointer>

#include <memory>

class QQmlEngine;
class QQuickItem;

namespace orbly {

class CaptureShield;
class NotchPanel;
namespace platform {
class PanelWindowSystem;
class ScreenService;
}  // namespace platform

// The transcript card's window: a notch panel titled "Call transcript" at level 27, over
// the call-notes panel's 26, registered with the capture shield; its content is the card
// view, cut to the card without a compositing manager. It takes pointer events over the
// card only and never takes the keyboard. Main thread only.
class CallTranscriptWindow final : public CallTranscriptPanelWindow {
public:
    static constexpr int level = 27;
    static inline const QUrl viewURL{QStringLiteral("qrc:/Orbly/App/transcripts/qml/CallTranscriptCardView.qml")};

    struct Environment {
        platform::PanelWindowSystem* panels = nullptr;
        platform::ScreenService* screens = nullptr;
        CaptureShield* shield = nullptr;
        // Null: the window shows no view.
        QQmlEngine* engine = nullptr;
    };

    CallTranscriptWindow(Environment environment, CallTranscriptCardViewModel& card);
    ~CallTranscriptWindow() override;

    void setFrame(const Rect& frame) override;
    void orderFront() override;
    void orderOut() override;
    bool isVisible() const override;

    NotchPanel& panel() const { return *panel_; }
    QQuickItem* content() const { return content_; }

private:
    Environment env_;
    std::unique_ptr<NotchPanel> panel_;
    QPointer<QQuickItem> content_;
};

}  // namespace orbly
