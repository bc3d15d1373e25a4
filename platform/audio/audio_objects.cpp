/*
 * Ties a property listener's registration to an object's lifetime, and checks that a property
 * exists before listening to it or reading it.
 */
#include "platform/audio/audio_objects.h"

namespace orbly::platform {

std::unique_ptr<AudioListener> AudioListener::make(AudioObjects& objects, std::uint32_t object, AudioAddress address,
                                                   SerialQueue* queue, AudioObjects::Block block) {
    if (!objects.has(object, address)) {
        return nullptr;
    }
    const auto id = objects.addListener(object, address, queue, std::move(block));
    if (!id) {
        return nullptr;
    }
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<AudioListener>(new AudioListener(objects, object, address, *id));
}

AudioListener::~AudioListener() { stop(); }

void AudioListener::stop() {
    // The flag makes a repeated stop, or destruction after one, do nothing.
    if (active_) {
        active_ = false;
        objects_.removeListener(id_);
    }
}

std::optional<std::uint32_t> readAudioUInt32(AudioObjects& objects, std::uint32_t object, AudioAddress address) {
    if (!objects.has(object, address)) {
        return std::nullopt;
    }
    return objects.readUInt32(object, address);
}

}  // namespace orbly::platform
