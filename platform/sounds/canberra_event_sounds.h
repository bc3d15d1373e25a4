#pragma once

#include "platform/sounds/event_sounds.h"

#include <cstdint>

struct ca_context;

namespace orbly::platform {

// libcanberra: "Glass" is the sound theme's event "complete", "Ping" its "bell". The
// sound server connection opens on the first sound.
class CanberraEventSounds final : public EventSounds {
public:
    CanberraEventSounds();
    ~CanberraEventSounds() override;
    CanberraEventSounds(const CanberraEventSounds&) = delete;
    CanberraEventSounds& operator=(const CanberraEventSounds&) = delete;

    bool play(const QString& name) override;

    // The theme event a name stands for; empty for names the app does not use.
    static QString eventID(const QString& name);

private:
    ca_context* context_ = nullptr;
    std::uint32_t nextID_ = 1;
};

}  // namespace orbly::platform
