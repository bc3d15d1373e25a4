#pragma once

#include "kit/calls/teleprompter.h"
#include "kit/dictation/dictation_engine.h"
#include "kit/dictation/dictation_locale.h"
#include "kit/dictation/dictation_transcript.h"
#include "kit/foundation/main_thread.h"
#include "platform/permissions/permission_probes.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orbly {

// Listens to the microphone while the teleprompter plays in voice mode and turns what it
// hears into word positions. Each start makes its own engine; every start and stop moves
// the generation on, so the events and the end of an older run are ignored. Main thread.
class TeleprompterVoicePacer final : public QObject {
    Q_OBJECT
public:
    // A new engine for one run; null: the run cannot start.
    using EngineMaker = std::function<std::unique_ptr<DictationEngine>()>;

    static constexpr std::int64_t lookAhead = 40;
    static constexpr std::int64_t minimumRun = 2;
    static constexpr std::int64_t tail = 6;

    TeleprompterVoicePacer(EngineMaker makeEngine, DictationLocale locale, QObject* parent = nullptr);
    ~TeleprompterVoicePacer() override;

    std::function<void(qsizetype word)> onPosition = [](qsizetype) {};
    // Listening or not, and a failure's text (none when there is nothing to say).
    std::function<void(bool listening, const std::optional<QString>& status)> onState =
        [](bool, const std::optional<QString>&) {};

    // What the sound server offers to record from; unset: a microphone is there.
    std::function<platform::SoundInput()> soundInput;

    // What a failure says: a refused microphone where there is none to allow says so.
    static QString failureText(const DictationError& error, platform::SoundInput input);

    // A run is being read.
    bool isRunning() const { return running_; }
    void start(const TeleprompterScript& script, qsizetype startWord);
    void stop();
    // A jump or a new script: recognition goes on from this word with nothing heard yet.
    void reseed(const TeleprompterScript& script, qsizetype word);

    const TeleprompterVoiceAligner& aligner() const { return aligner_; }
    const DictationTranscript& transcript() const { return transcript_; }

private:
    void handle(const DictationEvent& event);
    void finish(Generation::Token run);

    EngineMaker makeEngine_;
    DictationLocale locale_;
    std::unique_ptr<DictationEngine> engine_;
    bool running_ = false;
    Generation generation_;
    TeleprompterVoiceAligner aligner_;
    DictationTranscript transcript_;
};

}  // namespace orbly
