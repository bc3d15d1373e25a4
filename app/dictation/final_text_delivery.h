#pragma once

#include "app/dictation/dictation_controller.h"
#include "app/dictation/dictation_history_sink.h"
#include "app/dictation/text_inserter.h"
#include "app/dictation/voice_note_router.h"
#include "kit/dictation/dictation_history.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orbly {

class DictationLiveState;
namespace platform {
class ScreenReader;
}

// Where a run's text ends: the final text with the dictionary's fixes, typed into the
// app or sent on as a voice note, recorded in the history and kept a minute for Copy.
// Insert Again of a history entry takes the same way in. Main thread only; waits that end
// after the delivery or its run went do nothing.
class FinalTextDelivery {
public:
    using Phase = DictationActivity::Phase;

    struct Services {
        explicit Services(const Clock& clock) : clock(clock) {}

        const Clock& clock;
        MainThreadScheduler scheduler = mainThreadTimerScheduler();
        std::function<void(const QString&, const DictationTarget&, TextInserter::Completion)> insert;
        // Plain text with the concealed marker, so clipboard histories skip it.
        std::function<void(const QString&)> copyToClipboard;
        VoiceNoteRouter* router = nullptr;
        DictationHistorySink* history = nullptr;
        DictationLiveState* liveState = nullptr;
        std::function<void()> beep = [] {};
        // The target app now, for Insert Again.
        std::function<DictationTarget()> captureTarget = [] { return DictationTarget{}; };
    };

    static constexpr double lastInsertedLifetime = 60;
    static constexpr double messageSeconds = 3.0;

    explicit FinalTextDelivery(Services services);
    ~FinalTextDelivery();
    FinalTextDelivery(const FinalTextDelivery&) = delete;
    FinalTextDelivery& operator=(const FinalTextDelivery&) = delete;

    // The controller whose runs it delivers (its environment, announcements and state);
    // it must outlive the delivery or be replaced by null first.
    void setController(DictationController* controller) { controller_ = controller; }

    // The controller's delivery seam: `end` ends the run with its phase.
    void deliver(DictationDeliveryRequest request, std::function<void(std::optional<Phase>)> end);
    void recordVoiceNoteOutcome(VoiceNoteRouter::Outcome outcome, const QString& rawText, const QString& text,
                                const DictationContext& context, double duration, VoiceNoteDestination destination);

    void rememberLastInserted(const QString& text);
    // Also clears the correction target; for switching the feature off.
    void forgetLastInserted();
    // The live state's Copy: the last text, if it is still kept.
    void copyLastInserted();
    const std::optional<QString>& lastInserted() const { return lastInserted_; }

    // The history's Insert Again: types the text into the app in front; beeps while a run
    // is on, the system sleeps, the screen is locked or the feature is off.
    void insertAgain(const QString& text);

private:
    struct Final;

    void insert(std::shared_ptr<Final> final, std::function<void(std::optional<Phase>)> end);
    // The phase of an insertion's success; the announcement goes with it.
    Phase insertedPhase(const TextInserter::Inserted& inserted);
    void sendVoiceNote(const Final& final, VoiceNoteDestination destination);
    bool recordHistory(const Final& final, std::optional<VoiceNoteDestination> destination);
    void announce(const QString& text);
    void showMessage(const VoiceNoteRouter::Outcome& outcome);
    void peek(Phase phase);
    double referenceNow() const;

    Services services_;
    DictationController* controller_ = nullptr;
    std::optional<QString> lastInserted_;
    Generation lastInsertedClear_;
    // Cleared on destruction, so waits that end later do nothing.
    std::shared_ptr<FinalTextDelivery*> self_;
};

}  // namespace orbly
