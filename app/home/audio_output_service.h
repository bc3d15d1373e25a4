#pragma once

#include "kit/media/audio_output_device.h"
#include "platform/audio/audio_objects.h"

#include <QLocale>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orbly {

// The output devices worth offering and the current default output, for the output
// picker; switches the default output on request. It listens to the sound system only
// while someone uses it (beginUse/endUse). Main thread only.
class AudioOutputService final : public QObject {
    Q_OBJECT
public:
    // How long `switchedTo` stays set after a switch.
    static constexpr int glintMilliseconds = 1600;

    struct Environment {
        // Runs the call once, that many milliseconds later on this thread (a single-shot
        // QTimer by default).
        std::function<void(int milliseconds, std::function<void()> call)> after;
        // The desktop's bell (QApplication::beep by default).
        std::function<void()> beep;
        // Orders names within a group.
        QLocale locale;
    };

    AudioOutputService(platform::AudioObjects& objects, Environment environment, QObject* parent = nullptr);
    ~AudioOutputService() override;

    const std::vector<AudioOutputDevice>& devices() const { return devices_; }
    std::optional<std::uint32_t> currentID() const { return currentID_; }
    const std::optional<AudioOutputDevice>& switchedTo() const { return switchedTo_; }
    int users() const { return users_; }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    void beginUse();
    void endUse();
    void refresh();
    // Makes the device the default output; false (after a beep) when the system refused.
    bool select(const AudioOutputDevice& device);

signals:
    void devicesChanged();
    void currentIDChanged();
    void switchedToChanged();

private:
    std::vector<AudioOutputDevice> readDevices();
    void setSwitchedTo(std::optional<AudioOutputDevice> device);

    platform::AudioObjects& objects_;
    Environment environment_;
    std::vector<AudioOutputDevice> devices_;
    std::optional<std::uint32_t> currentID_;
    std::optional<AudioOutputDevice> switchedTo_;
    std::vector<std::unique_ptr<platform::AudioListener>> listeners_;
    int users_ = 0;
    // Bumped by each switch: a clearing scheduled before the latest one does nothing.
    std::uint64_t glint_ = 0;
};

}  // namespace orbly
