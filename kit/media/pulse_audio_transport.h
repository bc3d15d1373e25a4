#pragma once

#include <QMap>
#include <QString>

#include <cstdint>

namespace orbly {

// Translates a PulseAudio (or PipeWire-Pulse) sink into an AudioTransport code, from
// its property list and the name of its active port:
//   Bluetooth ("device.api" "bluez" or "device.bus" "bluetooth") → bluetooth, or
//     bluetoothLE on an LE audio profile ("bap" in "api.bluez5.profile");
//   a RAOP sink (any "raop." property, or "device.api" "raop") → airPlay;
//   "device.class" "abstract" or "filter" (null, combine and effect sinks) → virtual;
//   "device.bus" "usb" → usb, "thunderbolt" → thunderbolt;
//   an HDMI or DisplayPort port or profile ("hdmi", "displayport" in the active port,
//     "device.profile.name" or "alsa.id") → hdmi or displayPort;
//   the computer's own sound ("device.bus" "pci", "isa" or "platform", or
//     "device.form_factor" "internal") → builtIn;
//   anything else → 0, which classifies as other.
namespace PulseAudioTransport {

std::uint32_t transport(const QMap<QString, QString>& properties, const QString& activePort);

}  // namespace PulseAudioTransport

}  // namespace orbly
