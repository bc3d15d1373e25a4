#pragma once

#include "app/dictation/capturing_dictation_engine.h"
#include "app/dictation/dictation_ducking_controller.h"
#include "kit/foundation/settings_store.h"
#include "platform/audio/fake_audio_objects.h"
#include "platform/audio/fake_dictation_audio_capture.h"
#include "tests/app/dictation/dictation_audio_fixture.h"
#include "tests/support/category_log.h"

#include <QStringList>

#include <algorithm>

namespace orbly::testing {

// Timers over a manual clock: tasks run only when the test moves time, in due order, with
// the main thread's queued calls run after each.
class ManualTimers {
public:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100.0, 1.7e9);

    MainThreadScheduler scheduler() {
        return [this](double seconds, std::function<void()> task) {
            entries_.push_back({clock->uptime() + std::max(0.0, seconds), next_++, std::move(task)});
        };
    }

    void advance(double seconds) {
        const double until = clock->uptime() + seconds;
        settle();
        for (;;) {
            auto due = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                return a.due < b.due || (a.due == b.due && a.order < b.order);
            });
            if (due == entries_.end() || due->due > until) {
                break;
            }
            Entry entry = std::move(*due);
            entries_.erase(due);
            clock->setUptime(entry.due);
            entry.task();
            settle();
        }
        clock->setUptime(until);
        settle();
    }

private:
    struct Entry {
        double due;
        std::uint64_t order;
        std::function<void()> task;
    };
    std::vector<Entry> entries_;
    std::uint64_t next_ = 0;
};

// Log lines of the engine's category while it lives.
struct EngineLogCapture : CategoryLog {
    EngineLogCapture() : CategoryLog("app.corvana.orbly.dictation.engine") {}
};

// An engine over a scripted recogniser, fake captures and a fake sound system.
struct EngineFixture {
    MemorySettingsStore settings;
    platform::FakeAudioObjects objects;
    ManualTimers timers;
    DictationDuckingController ducking{objects, *timers.clock};
    std::shared_ptr<ScriptedRecognitionBackend> backend = std::make_shared<ScriptedRecognitionBackend>();
    MicrophoneAuthorization authorization = MicrophoneAuthorization::authorized;
    std::optional<DictationError> captureStartError;
    std::vector<bool> allowBluetoothAsked;
    platform::FakeDictationAudioCapture* capture = nullptr;  // the latest, while its run holds it
    std::vector<std::shared_ptr<platform::FakeDictationAudioCapture::Record>> captures;
    std::unique_ptr<CapturingDictationEngine> engine;

    EngineFixture() {
        CapturingDictationEngine::Environment environment{settings, {}, {}};
        environment.makeCapture = [this](bool allowBluetooth) {
            allowBluetoothAsked.push_back(allowBluetooth);
            auto made = std::make_unique<platform::FakeDictationAudioCapture>(captureStartError);
            capture = made.get();
            captures.push_back(made->record);
            return made;
        };
        environment.microphoneAuthorization = [this] { return authorization; };
        environment.ducking = &ducking;
        environment.clock = timers.clock;
        environment.scheduler = timers.scheduler();
        engine = std::make_unique<CapturingDictationEngine>(backend, std::move(environment));
    }

    static DictationRequest request(DictationPurpose purpose = DictationPurpose::dictation,
                                    DictationAudioInput input = DictationAudioInput::microphone()) {
        return DictationRequest(DictationLocale(QStringLiteral("en-US")), DictationContext::unknown(), std::nullopt,
                                purpose, std::move(input), {});
    }

    // Starts the recogniser of the current run, asking for no format.
    void started() { backend->completeStart(std::optional<platform::AudioFormat>{}); }

    // Begins a run whose events go to `log`; fails the test when begin fails.
    DictationEventStream begin(EventLog& log, const DictationRequest& request = EngineFixture::request()) {
        auto stream = engine->begin(request);
        EXPECT_TRUE(stream.has_value());
        if (!stream) {
            return DictationEventStream::make().first;
        }
        log.attach(*stream);
        return std::move(*stream);
    }
};

// 20 ms at 48 kHz: speech-loud (−20 dB) or room noise (−60 dB).
inline platform::AudioBuffer speech() { return constantBuffer(48000, 960, 0.1f); }
inline platform::AudioBuffer noise() { return constantBuffer(48000, 960, 0.001f); }

}  // namespace orbly::testing
