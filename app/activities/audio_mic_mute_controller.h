#pragma once

#include "app/activities/activity_monitors.h"
#include "platform/audio/audio_objects.h"

#include <QObject>

#include <map>
#include <memory>
#include <optional>

namespace orbly {

class SerialQueue;

// Mutes the default input device through its mute property, or, where that cannot be
// set, by turning its volume channels to 0 and writing the saved volumes back on unmute.
// Follows the default input (carrying a mute over), notices outside mute changes, and
// undoes its own mute at stop. Writes run on the main thread; the mute listener reads
// on the controller's queue.
class AudioMicMuteController final : public MicMuteController {
public:
    // A null queue means one of the controller's own.
    explicit AudioMicMuteController(platform::AudioObjects& objects, std::shared_ptr<SerialQueue> queue = nullptr);
    ~AudioMicMuteController() override;

    bool isMuted() const override { return muted_; }
    void start() override;
    void stop() override;
    void toggle() override;

private:
    std::optional<std::uint32_t> defaultInput();
    std::optional<bool> readMute(std::uint32_t device);
    bool setMuteProperty(std::uint32_t device, bool mute);
    bool mute(std::uint32_t device);
    void unmute(std::uint32_t device);
    void attach(std::optional<std::uint32_t> device);
    void defaultInputChanged();
    void muteChanged(std::optional<bool> state, std::uint32_t device);
    void setMuted(bool value);

    platform::AudioObjects& objects_;
    // Before the queue: the queue drains first, and what it posts then finds the guard.
    QObject guard_;
    std::shared_ptr<SerialQueue> queue_;
    bool running_ = false;
    bool muted_ = false;
    bool mutedWithProperty_ = false;
    std::optional<std::uint32_t> device_;
    std::map<std::uint32_t, float> savedVolumes_;
    std::unique_ptr<platform::AudioListener> defaultListener_;
    std::unique_ptr<platform::AudioListener> muteListener_;
};

}  // namespace orbly
