#pragma once

#include "app/shell/feature_hub.h"
#include "app/transcripts/call_transcript_model.h"
#include "app/transcripts/call_transcript_seams.h"
#include "app/transcripts/unsaved_transcripts.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/command_palette.h"
#include "kit/transcripts/call_transcript_consent.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orbly {

class FeatureBus;
class PaletteExtensionRegistry;
namespace platform {
class SystemEvents;
}

// The call-transcript feature: the only driver of the consent machine. It turns the current
// call, the screen lock, sleep, the settings and the user's choices into consent events,
// publishes each new consent value in the model, then carries out the effects in order.
// Events that effects cause come later, each through `send`. Late results count only while
// they still match: a recorder's while it is the current one, a stop by its session id, the
// offer's end by phase and call. Main thread only; what it hands out holds it weakly.
class CallTranscriptController final : public QObject, public NotchFeature {
    Q_OBJECT
public:
    static constexpr double offerSeconds = 20.0;
    static constexpr int recentFinalLines = 20;
    static const QString extensionID;  // "calltranscript"
    static const QString tabID;        // "transcript"
    // The tab's view (Call transcripts V's), loaded by the call-notes panel.
    static const QUrl tabViewURL;

    struct Services {
        Services(SettingsStore& settings, const Clock& clock) : settings(settings), clock(clock) {}

        // The app's settings with the administrator's switch layered over them.
        SettingsStore& settings;
        const Clock& clock;
        MainThreadScheduler schedule;
        // The lock notifications; none: the screen never counts locked.
        platform::SystemEvents* systemEvents = nullptr;
        // Whether the system can transcribe at all (a sound server answers).
        bool systemSupported = true;
        // None: a start fails as the engine's "start".
        std::function<std::unique_ptr<CallTranscriptRecorder>(const CallTranscriptSession&)> makeRecorder;
        std::shared_ptr<TranscriptStoreWorker> store;
        std::shared_ptr<SavedTranscriptOperations> saved;
        // None: a panel without a window, which only keeps `wanted`.
        std::function<std::unique_ptr<CallTranscriptPanel>(CallTranscriptModel&)> makePanel;
        // The app's palette registry once the notch exists; null before.
        std::function<PaletteExtensionRegistry*()> extensions;
        // The call-notes panel's tabs; null: no Transcript tab.
        std::function<CallNotesTabHost*()> tabs;
        // Audio came from the call side: system-audio recording is allowed.
        std::function<void()> systemAudioHeard;
        // The audio-producing processes a tap plan picks from.
        std::function<std::vector<AudioProcessInfo>()> audioProcesses;
        std::int32_t ownPID = 0;
        std::optional<QString> ownBundleID = QStringLiteral("app.corvana.orbly");
        // The bus before attach (tests of the logic); the environment's wins.
        FeatureBus* bus = nullptr;
    };

    CallTranscriptController(Services services, CallTranscriptModel& model, QObject* parent = nullptr);
    ~CallTranscriptController() override;

    // The feature.
    std::optional<Jar> jar() const override { return Jar::callNotes; }
    void attach(const FeatureEnvironment& environment) override;
    // Saves the running transcript whole, and every one still draining or kept in memory,
    // before the switch-off that would end them the slow way.
    void saveBeforeQuit() override;
    void detach() override;
    void setEnabled(bool enabled) override;
    void systemWillSleep() override;
    void systemDidWake() override;

    // Applies one event: the new value is published, then its effects run in order.
    void send(const CallTranscriptConsent::Event& event);

    // The user's entry points.
    // "Transcribe this call…": the confirmation for the current call.
    Q_INVOKABLE void openStart();
    // The transcript's ear: shows or hides the panel.
    Q_INVOKABLE void togglePanel();
    // The Transcript tab's hide action.
    Q_INVOKABLE void hideTab();
    void installTab();
    QList<PaletteItem> paletteItems() const;
    // Saved transcripts (the peek and the settings section).
    Q_INVOKABLE void summarize(const QString& transcriptID);
    Q_INVOKABLE void copyTranscript(const QString& transcriptID);
    Q_INVOKABLE void addToShelf(const QString& transcriptID);
    Q_INVOKABLE void deleteTranscript(const QString& transcriptID);
    Q_INVOKABLE void deleteAll();
    bool runCommand(const QString& commandID, const std::optional<QString>& argument);

    // State for the views and tests.
    CallTranscriptModel& model() const { return model_; }
    CallTranscriptRecorder* recorder() const { return recorder_.get(); }
    // Made on first use.
    CallTranscriptPanel& panel();
    bool hasPanel() const { return panel_ != nullptr; }
    const CallTranscriptGate& gate() const { return gate_; }
    bool isStarted() const { return started_; }
    bool isSubscribed() const { return static_cast<bool>(callSubscription_); }
    std::size_t observerCount() const { return observers_.size(); }
    const std::optional<FeatureEnvironment>& environment() const { return env_; }

private:
    void refreshGate();
    void handleDefaultsChange();
    void handleCallChange(const std::optional<CallContext>& call);
    void afterEvent();
    void perform(const CallTranscriptConsent::Effect& effect);
    void startCapture(const CallTranscriptSession& session);
    void updateCapture(const CallTranscriptSession& session);
    void stopCapture(const CallTranscriptConsent::Effect::StopCapture& stop);
    void resumeCapture();
    void afterStop(const CallTranscriptRecorder::Stopped& stopped, const std::optional<LiveActivity>& peek);
    // The end peek of a transcript still being saved waits for the save's answer, so it
    // never says "saved" before it is, nor goes before its buttons could show.
    bool holdPeek(const LiveActivity& activity);
    void unsavedSaved(const TranscriptDocument& document);
    // The running transcript's notices go with it.
    void clearNotices();
    void report(const CallTranscriptFailure& failure);
    void handleCaptureEvent(CallAudioCapture::Event event);
    void dismissStaleOffer(const QString& callID, std::uint64_t generation);
    void subscribeToCall();
    void deliverCall(const std::optional<CallContext>& call);
    void removeExtension();
    CallTapPlan planFor(const CallContext& call) const;
    FeatureBus* bus() const;
    std::optional<CallContext> currentCall() const;
    // Runs the call on a later turn of the event loop while the controller lives.
    void later(std::function<void()> call);

    Services services_;
    CallTranscriptModel& model_;
    std::optional<FeatureEnvironment> env_;
    CallTranscriptGate gate_;
    std::unique_ptr<CallTranscriptRecorder> recorder_;
    // Names the current recorder for its callbacks and answers.
    std::uint64_t recorderSerial_ = 0;
    // Recorders told to stop, kept until their stop answers, with the end peek waiting for it.
    struct Stopping {
        std::unique_ptr<CallTranscriptRecorder> recorder;
        std::optional<LiveActivity> peek;
    };
    std::vector<Stopping> stopping_;
    std::unique_ptr<UnsavedTranscripts> unsaved_;
    // Sound came from the call side during the running transcript.
    bool callHeard_ = false;
    std::unique_ptr<CallTranscriptPanel> panel_;
    QMetaObject::Connection callSubscription_;
    // The last call the subscription handed on; none before the first.
    std::optional<std::optional<CallContext>> lastCall_;
    std::vector<QMetaObject::Connection> observers_;
    bool sleeping_ = false;
    bool locked_ = false;
    // Bumped by every new offer: only the latest offer's end may dismiss it.
    std::uint64_t offerGeneration_ = 0;
    bool started_ = false;
};

}  // namespace orbly
