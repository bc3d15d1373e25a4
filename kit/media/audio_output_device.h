#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orbly {

// What kind of sound output a device is, for its symbol.
enum class AudioOutputKind { builtIn, airPods, airPodsPro, airPodsMax, headphones, speaker, tv, display, usb, airPlay, virtual_, other };

inline constexpr std::array<AudioOutputKind, 12> allAudioOutputKinds{
    AudioOutputKind::builtIn,    AudioOutputKind::airPods, AudioOutputKind::airPodsPro, AudioOutputKind::airPodsMax,
    AudioOutputKind::headphones, AudioOutputKind::speaker, AudioOutputKind::tv,         AudioOutputKind::display,
    AudioOutputKind::usb,        AudioOutputKind::airPlay, AudioOutputKind::virtual_,   AudioOutputKind::other};

// The case name ("virtual" for virtual_).
QString toString(AudioOutputKind kind);
std::optional<AudioOutputKind> audioOutputKindFromString(QStringView text);
// The system symbol drawn for the kind.
QString symbolName(AudioOutputKind kind);

// Transport types as four-character codes, the first character most significant.
namespace AudioTransport {

// The first four bytes of the UTF-8 text; fewer bytes give the value of those it has.
constexpr std::uint32_t code(std::string_view text) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < text.size() && i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(text[i]);
    }
    return value;
}
std::uint32_t code(QStringView text);

inline constexpr std::uint32_t builtIn = code("bltn");
inline constexpr std::uint32_t aggregate = code("grup");
inline constexpr std::uint32_t virtual_ = code("virt");
inline constexpr std::uint32_t usb = code("usb ");
inline constexpr std::uint32_t bluetooth = code("blue");
inline constexpr std::uint32_t bluetoothLE = code("blea");
inline constexpr std::uint32_t hdmi = code("hdmi");
inline constexpr std::uint32_t displayPort = code("dprt");
inline constexpr std::uint32_t airPlay = code("airp");
inline constexpr std::uint32_t thunderbolt = code("thun");
inline constexpr std::uint32_t pci = code("pci ");
inline constexpr std::uint32_t avb = code("eavb");

}  // namespace AudioTransport

// One sound output device.
struct AudioOutputDevice {
    std::uint32_t id = 0;  // the device's identifier, also the value's identity
    QString uid;           // persistent unique identifier
    QString name;
    std::uint32_t transport = 0;  // an AudioTransport code
    int outputChannels = 0;
    bool isHidden = false;

    AudioOutputKind kind() const;

    bool operator==(const AudioOutputDevice&) const = default;
};

namespace AudioOutputList {

// The kind from the transport first, then words in the lower-cased name.
AudioOutputKind classify(QStringView name, std::uint32_t transport);

// Devices with output channels, not hidden and with a name that is not blank; the
// built-in output first, virtual devices last, the rest in between, each group by name
// in the file manager's order for `locale` (numbers by value, case ignored), equal names
// by id. The C locale, which compares code units, sorts like English.
std::vector<AudioOutputDevice> visible(const std::vector<AudioOutputDevice>& devices,
                                       const QLocale& locale = QLocale());

}  // namespace AudioOutputList

}  // namespace orbly
