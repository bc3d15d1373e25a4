#pragma once

#include "platform/sounds/event_sounds.h"

#include <cstdint>

struct ca_context;

namespace orbly::platform {

// libcanberra: "Glass" is the sound theme's event "complete", "Ping" its "bell". The
// library is loaded, and the sound server connection opened, on the first sound.
class CanberraEventSounds final : public EventSounds {
public:
    CanberraEventSounds();
    ~CanberraEventSounds() override;
    CanberraEventSounds(const CanberraEventSounds&) = delete;
    CanberraEventSounds& operator=(const CanberraEventSounds&) = delete;

    bool play(const QString& name) override;

    // The theme event a name stands for; empty for names the app does not use.
    static QString eventID(const QString& name);
    static constexpr const char* libraryName = "libcanberra.so.0";

private:
    // Loads the library and makes the context, once; false when either failed.
    bool open();

    bool tried_ = false;
    ca_context* context_ = nullptr;
    std::uint32_t nextID_ = 1;
};

}  // namespace orbly::platform
