/*
 * Classifies a sink by a chain of tests in which the first match wins, so their order is part of
 * the result. Wireless and virtual sinks are settled first, then external buses, then port names,
 * and the general bus test comes last.
 */
#include "kit/media/pulse_audio_transport.h"

#include "kit/media/audio_output_device.h"

namespace orbly::PulseAudioTransport {

std::uint32_t transport(const QMap<QString, QString>& properties, const QString& activePort) {
    // Values are lowercased before comparison, but keys must match exactly. A missing property
    // reads as empty text and matches no test.
    const auto value = [&](const char* key) { return properties.value(QLatin1String(key)).toLower(); };
    const QString api = value("device.api");
    const QString bus = value("device.bus");
    const QString deviceClass = value("device.class");

    if (api == QLatin1String("bluez") || bus == QLatin1String("bluetooth")) {
        return value("api.bluez5.profile").contains(QLatin1String("bap")) ? AudioTransport::bluetoothLE
                                                                           : AudioTransport::bluetooth;
    }
    if (api == QLatin1String("raop")) {
        return AudioTransport::airPlay;
    }
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        if (it.key().startsWith(QLatin1String("raop."))) {
            return AudioTransport::airPlay;
        }
    }
    if (deviceClass == QLatin1String("abstract") || deviceClass == QLatin1String("filter")) {
        return AudioTransport::virtual_;
    }
    // Tested before the port names, so a USB device whose profile mentions HDMI stays usb.
    if (bus == QLatin1String("usb")) {
        return AudioTransport::usb;
    }
    if (bus == QLatin1String("thunderbolt")) {
        return AudioTransport::thunderbolt;
    }
    // The active port is asked first, so its "hdmi" outweighs a "displayport" in the profile name.
    const QString outputs[] = {activePort.toLower(), value("device.profile.name"), value("alsa.id")};
    for (const QString& output : outputs) {
        if (output.contains(QLatin1String("displayport"))) {
            return AudioTransport::displayPort;
        }
        if (output.contains(QLatin1String("hdmi"))) {
            return AudioTransport::hdmi;
        }
    }
    // An HDMI output on a PCI card has already returned above; moved earlier, this test would call
    // it built-in.
    if (bus == QLatin1String("pci") || bus == QLatin1String("isa") || bus == QLatin1String("platform") ||
        value("device.form_factor") == QLatin1String("internal")) {
        return AudioTransport::builtIn;
    }
    return 0;
}

}  // namespace orbly::PulseAudioTransport
