#pragma once

#include "app/calls/teleprompter_text_view.h"
#include "app/calls/teleprompter_voice_pacer.h"
#include "kit/calls/call_notes_preferences.h"
#include "kit/calls/teleprompter.h"
#include "kit/dictation/dictation_locale.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orbly {

class Clock;
class SettingsStore;

// The teleprompter's state: the model, the values the pane shows, the text view it drives
// frame by frame while something moves, and the voice pacer that listens while it plays in
// voice mode. The frames exist only while the view does and the text moves; the
// preferences are read once, when it is made. Main thread only.
class TeleprompterController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY changed)
    Q_PROPERTY(int wpm READ wpm NOTIFY changed)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY changed)
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY changed)
    Q_PROPERTY(int elapsedSeconds READ elapsedSeconds NOTIFY changed)
    Q_PROPERTY(int remainingSeconds READ remainingSeconds NOTIFY changed)
    Q_PROPERTY(int totalSeconds READ totalSeconds NOTIFY changed)
    Q_PROPERTY(bool empty READ isEmpty NOTIFY changed)
    Q_PROPERTY(bool voicePaced READ voicePaced WRITE setVoicePaced NOTIFY changed)
    Q_PROPERTY(QString voiceStatus READ voiceStatusText NOTIFY changed)
    Q_PROPERTY(bool hasVoiceStatus READ hasVoiceStatus NOTIFY changed)
    Q_PROPERTY(bool listening READ listening NOTIFY changed)
public:
    static constexpr double easeSeconds = 0.15;
    static constexpr double snapDistance = 0.02;

    struct Environment {
        // Where speed, size, mirroring and voice pacing are written; null: nowhere.
        SettingsStore* settings = nullptr;
        // The frames' time stamps (uptime); null: the system clock.
        const Clock* clock = nullptr;
        // The voice pacer's engines; unset: voice pacing fails to start.
        TeleprompterVoicePacer::EngineMaker makeEngine;
        // The system's ("en-US" form).
        DictationLocale locale = DictationLocale::ofSystem(QLocale::system());
        // What there is to record from, for the words of a refused start; unset: a
        // microphone is there.
        std::function<platform::SoundInput()> soundInput;
    };

    explicit TeleprompterController(const CallNotesPreferences& prefs, QObject* parent = nullptr);
    TeleprompterController(const CallNotesPreferences& prefs, Environment environment, QObject* parent = nullptr);
    ~TeleprompterController() override;

    // The prompter was left (its exit command); a no-op until the owner sets it.
    std::function<void()> onExit = [] {};

    const TeleprompterModel& model() const { return model_; }
    QString text() const { return model_.script().text; }
    bool isPlaying() const { return isPlaying_; }
    int wpm() const { return wpm_; }
    double fontSize() const { return fontSize_; }
    bool mirrored() const { return mirrored_; }
    void setMirrored(bool mirrored);
    int elapsedSeconds() const { return elapsedSeconds_; }
    int remainingSeconds() const { return remainingSeconds_; }
    int totalSeconds() const { return totalSeconds_; }
    bool isEmpty() const { return isEmpty_; }
    bool voicePaced() const { return voicePaced_; }
    void setVoicePaced(bool voicePaced);
    const std::optional<QString>& voiceStatus() const { return voiceStatus_; }
    QString voiceStatusText() const { return voiceStatus_.value_or(QString()); }
    bool hasVoiceStatus() const { return voiceStatus_.has_value(); }
    bool listening() const { return listening_; }
    bool voiceFailed() const { return voiceFailed_; }
    const std::optional<double>& target() const { return target_; }
    bool hasLink() const { return link_ != nullptr; }
    const TeleprompterVoicePacer* pacer() const { return pacer_.get(); }
    TeleprompterTextView* view() const { return view_; }

    void loadScript(const QString& text);
    Q_INVOKABLE void perform(TeleprompterCommand command);
    void pause();
    // Pauses and lets go of what runs in the background.
    void stop();

    // The text view on screen takes the controller's script, size, position and mirroring,
    // and sends its keys and clicks here. Held weakly.
    void attachView(TeleprompterTextView* view);
    // One frame at this time stamp (seconds).
    void tick(double timestamp);

    // The pane's buttons.
    Q_INVOKABLE void togglePlay() { perform(TeleprompterCommand::togglePlay); }
    Q_INVOKABLE void faster() { perform(TeleprompterCommand::faster); }
    Q_INVOKABLE void slower() { perform(TeleprompterCommand::slower); }

Q_SIGNALS:
    // After a published value changed.
    void changed();

private:
    bool shouldRunDisplayLink() const;
    bool voiceMode() const { return voicePaced_ && !voiceFailed_; }
    void updateDisplayLink();
    void publish();
    void savePreferences();
    void startPacer();
    void stopPacer();
    void reseedPacer();
    void renderScript();

    Environment env_;
    TeleprompterModel model_;
    bool isPlaying_ = false;
    int wpm_ = 0;
    double fontSize_ = 0;
    bool mirrored_ = false;
    int elapsedSeconds_ = 0;
    int remainingSeconds_ = 0;
    int totalSeconds_ = 0;
    bool isEmpty_ = true;
    bool voicePaced_ = false;
    std::optional<QString> voiceStatus_;
    bool listening_ = false;

    QPointer<TeleprompterTextView> view_;
    std::unique_ptr<TeleprompterFrameLink> link_;
    std::optional<double> lastTimestamp_;
    std::optional<double> target_;
    std::unique_ptr<TeleprompterVoicePacer> pacer_;
    bool voiceFailed_ = false;
};

}  // namespace orbly
