#pragma once

#include "app/transcripts/call_transcript_card_kind.h"
#include "app/transcripts/call_transcript_card_view_model.h"
#include "app/transcripts/call_transcript_seams.h"
#include "kit/notch/rect.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orbly {

class CallTranscriptModel;
class NotchViewModel;
namespace platform {
class ScreenService;
}

// The window the panel controller drives. Frames are in the model's global coordinates;
// the window converts them at its edge. Main thread.
class CallTranscriptPanelWindow {
public:
    virtual ~CallTranscriptPanelWindow() = default;
    // Moves and resizes at once, drawing anew.
    virtual void setFrame(const Rect& frame) = 0;
    // Shown above other windows without taking the keyboard.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
};

// Whether the small panel under the notch, right of its centre, shows the transcript card,
// how large it is and where it stands: from the card kind, `wanted`, the screen lock, the
// call-notes panel's visible tab and the notch's geometry. A hidden panel fades in; a
// visible one moves and resizes without a fade. Each change of the notch or of the tab
// runs one update on a later turn of the event loop. Main thread only.
class CallTranscriptPanelController final : public QObject, public CallTranscriptPanel {
    Q_OBJECT
public:
    static constexpr double margin = 8;
    // The panel's left edge before clamping, right of the notch's centre line.
    static constexpr double offsetFromCentre = 198;
    static inline const QString transcriptTabID = QStringLiteral("transcript");

    struct Environment {
        platform::ScreenService* screens = nullptr;
        // Made on the first showing and kept; unset or null: no window (the state alone).
        std::function<std::unique_ptr<CallTranscriptPanelWindow>(CallTranscriptCardViewModel& card)> makeWindow;
        // The tab the call-notes panel shows (none while it is hidden), and its changes
        // (connected with the receiver as context); unset: no tab shows.
        std::function<std::optional<QString>()> visibleTabID;
        std::function<QMetaObject::Connection(QObject* receiver, std::function<void()> changed)> observeVisibleTab;
        CallTranscriptCardViewModel::Environment card;
    };

    CallTranscriptPanelController(CallTranscriptModel& model, Environment environment, QObject* parent = nullptr);
    ~CallTranscriptPanelController() override;

    // The card's size for a kind (none: nothing).
    static Size cardSize(CallTranscriptCardKind::Kind kind);

    void attach(NotchViewModel* viewModel) override;
    void update() override;
    bool isVisible() const override;
    void orderOut() override;

    // The card's hide action: not wanted, no failure, hidden at once.
    void hideCard();

    CallTranscriptCardViewModel& card() { return card_; }
    // Null until the first showing.
    CallTranscriptPanelWindow* window() const { return window_.get(); }
    // How often a hidden panel faded in (tests).
    int fadeCount() const { return fadeCount_; }
    // The tab as the subscription last delivered it.
    const std::optional<QString>& visibleTab() const { return visibleTab_; }

private:
    void scheduleUpdate();
    void tabDelivered();
    CallTranscriptPanelWindow* makeWindow();
    Rect screenFrameFor(const Rect& notchRect, const Rect& fallback) const;

    CallTranscriptModel& model_;
    Environment env_;
    CallTranscriptCardViewModel card_;
    QPointer<NotchViewModel> notch_;
    std::unique_ptr<CallTranscriptPanelWindow> window_;
    std::vector<QMetaObject::Connection> cancellables_;
    std::optional<QString> visibleTab_;
    bool tabDeliveredOnce_ = false;
    int fadeCount_ = 0;
};

}  // namespace orbly
