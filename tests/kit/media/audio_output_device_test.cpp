/*
 * Checks how an audio output gets its kind and its place in a list. A transport code and the
 * device name together decide the kind, and the list is filtered and sorted from the same device
 * data. On PulseAudio the code is first derived from sink properties and the port name, using the
 * same constants, so both routes end in one classification. Tables hold the expected results, and
 * the order of rows within them does not matter.
 */
#include "kit/media/audio_output_device.h"
#include "kit/media/pulse_audio_transport.h"

#include "tests/kit/media/media_text_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

// Characters are packed one byte each with the first in the highest place: "ab" is 0x61 then 0x62,
// giving 0x6162. At most four characters count, so "bltnXYZ" equals "bltn". The trailing space in
// "usb " is part of the code, and leaving it out would give a different number.
TEST(AudioTransport, Codes) {
    EXPECT_EQ(AudioTransport::builtIn, 0x626C746Eu);
    EXPECT_EQ(AudioTransport::code(u"ab"), 0x6162u);
    EXPECT_EQ(AudioTransport::code(u""), 0u);
    EXPECT_EQ(AudioTransport::code(u"usb "), AudioTransport::usb);
    EXPECT_EQ(AudioTransport::code(u"bltnXYZ"), AudioTransport::builtIn);
}

// The transport picks the group, and the name refines it, ignoring case. The longer AirPods names
// contain the shorter one, so Max and Pro must be recognised before plain AirPods. A Bluetooth
// device with no telling name counts as headphones, and the word "Speaker" in a name does not by
// itself change that. Code 0 and transports without a group of their own end as other.
TEST(AudioOutputList, Classify) {
    struct Case {
        const char* name;
        std::uint32_t transport;
        AudioOutputKind kind;
    };
    const Case cases[] = {
        {"External HEADPHONES", AudioTransport::builtIn, AudioOutputKind::headphones},
        {"Speakers", AudioTransport::builtIn, AudioOutputKind::builtIn},
        {"Ann's AirPods Max", AudioTransport::bluetooth, AudioOutputKind::airPodsMax},
        {"AIRPODS PRO", AudioTransport::bluetoothLE, AudioOutputKind::airPodsPro},
        {"AirPods", AudioTransport::bluetooth, AudioOutputKind::airPods},
        {"JBL Flip", AudioTransport::bluetooth, AudioOutputKind::speaker},
        {"Boombox", AudioTransport::bluetooth, AudioOutputKind::speaker},
        {"Bose QC Speaker", AudioTransport::bluetooth, AudioOutputKind::headphones},
        {"Car", AudioTransport::bluetooth, AudioOutputKind::headphones},
        {"LG TV", AudioTransport::hdmi, AudioOutputKind::tv},
        {"Monitor", AudioTransport::displayPort, AudioOutputKind::display},
        {"Dock", AudioTransport::thunderbolt, AudioOutputKind::display},
        {"USB Headset", AudioTransport::usb, AudioOutputKind::headphones},
        {"USB Audio", AudioTransport::usb, AudioOutputKind::usb},
        {"Living Room", AudioTransport::airPlay, AudioOutputKind::airPlay},
        {"Null", AudioTransport::virtual_, AudioOutputKind::virtual_},
        {"Multi", AudioTransport::aggregate, AudioOutputKind::virtual_},
        {"Card", AudioTransport::pci, AudioOutputKind::other},
        {"AVB", AudioTransport::avb, AudioOutputKind::other},
        {"Unknown", 0, AudioOutputKind::other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AudioOutputList::classify(QString::fromUtf8(c.name), c.transport), c.kind) << c.name;
    }
    EXPECT_EQ(symbolName(AudioOutputKind::speaker), "hifispeaker.fill");
    // The text form drops the underscore that keeps the enumerator clear of the C++ keyword.
    // Parsing takes the text form, so the spelling with the underscore is refused.
    EXPECT_EQ(toString(AudioOutputKind::virtual_), "virtual");
    EXPECT_EQ(audioOutputKindFromString(u"airPodsMax"), AudioOutputKind::airPodsMax);
    EXPECT_FALSE(audioOutputKindFromString(u"virtual_"));
}

// Three devices drop out: 3 has no output channels, 4 is hidden and 5 has a blank name. The
// built-in device 7 comes first and the virtual group last, where "Combined" precedes "Null
// Output". In between, names sort without regard to case and with digits read as numbers, so 2
// comes before 10. Devices 6 and 9 tie and stay in that order, which matches both their input
// order and their ids.
TEST(AudioOutputList, VisibleDevicesInOrder) {
    const auto device = [](std::uint32_t id, const char* name, std::uint32_t transport, int channels = 2,
                           bool hidden = false) {
        return AudioOutputDevice{id, QStringLiteral("uid-%1").arg(id), QString::fromUtf8(name), transport, channels,
                                 hidden};
    };
    const std::vector<AudioOutputDevice> devices{
        device(1, "Speaker 10", AudioTransport::usb),
        device(2, "Null Output", AudioTransport::virtual_),
        device(3, "Microphone", AudioTransport::usb, 0),
        device(4, "Secret", AudioTransport::usb, 2, true),
        device(5, " \t ", AudioTransport::usb),
        device(6, "speaker 2", AudioTransport::usb),
        device(7, "Built-in Audio", AudioTransport::builtIn),
        device(9, "Speaker 2", AudioTransport::usb),
        device(8, "Combined", AudioTransport::aggregate),
    };
    // The same order must come out under both locales, so the sorting rules may not depend on the
    // user's language.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        std::vector<std::uint32_t> ids;
        for (const AudioOutputDevice& kept : AudioOutputList::visible(devices, locale)) {
            ids.push_back(kept.id);
        }
        // The extra brackets keep the preprocessor from splitting the braced list at its commas
        // into separate macro arguments.
        EXPECT_EQ(ids, (std::vector<std::uint32_t>{7, 6, 9, 1, 8, 2})) << locale.name().toStdString();
    }
}

// The more specific hint has to win. The first two rows share the ALSA api and the PCI bus, yet
// the internal form factor gives built-in and the HDMI port and profile give HDMI. For Bluetooth
// the profile separates the classic transport from the low-energy one. A sink with no usable hint
// gets 0, which classify turns into other.
TEST(PulseAudioTransport, TranslatesSinkProperties) {
    using Props = QMap<QString, QString>;
    struct Case {
        const char* what;
        Props properties;
        const char* port;
        std::uint32_t transport;
    };
    const Case cases[] = {
        {"laptop speakers",
         {{"device.api", "alsa"}, {"device.bus", "pci"}, {"device.form_factor", "internal"}},
         "analog-output-speaker", AudioTransport::builtIn},
        {"hdmi port",
         {{"device.api", "alsa"}, {"device.bus", "pci"}, {"device.profile.name", "hdmi-stereo"}},
         "hdmi-output-0", AudioTransport::hdmi},
        {"usb headset", {{"device.api", "alsa"}, {"device.bus", "usb"}}, "analog-output", AudioTransport::usb},
        {"bluetooth", {{"device.api", "bluez"}, {"api.bluez5.profile", "a2dp-sink"}}, "", AudioTransport::bluetooth},
        {"bluetooth le", {{"device.api", "bluez"}, {"api.bluez5.profile", "bap-sink"}}, "",
         AudioTransport::bluetoothLE},
        {"raop", {{"raop.ip", "10.0.0.5"}, {"device.description", "Kitchen"}}, "", AudioTransport::airPlay},
        {"null sink", {{"device.class", "abstract"}}, "", AudioTransport::virtual_},
        {"effect sink", {{"device.class", "filter"}}, "", AudioTransport::virtual_},
        {"unknown", {{"device.api", "alsa"}}, "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PulseAudioTransport::transport(c.properties, QString::fromUtf8(c.port)), c.transport) << c.what;
    }
}

}  // namespace
}  // namespace orbly
