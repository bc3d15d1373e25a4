/*
 * Sorts audio outputs into kinds by how they are connected and by words in their names, and
 * prepares a filtered, ordered device list. A device's kind is worked out from its name and
 * transport at each call and not stored, so it follows a changed name. The list uses the kind to
 * group devices before ordering them by name. The text and symbol lookups are plain tables over
 * the same kinds and need a new entry whenever a kind is added.
 */
#include "kit/media/audio_output_device.h"

#include "kit/activities/bluetooth_kind.h"
#include "kit/foundation/qstring_text.h"

#include <QCollator>

#include <algorithm>

namespace orbly {

// audioOutputKindFromString reads these texts back, so text written with an old spelling would no
// longer be recognised after a change. The underscore in virtual_ avoids the C++ keyword and is
// not part of the text.
QString toString(AudioOutputKind kind) {
    switch (kind) {
    case AudioOutputKind::builtIn:
        return QStringLiteral("builtIn");
    case AudioOutputKind::airPods:
        return QStringLiteral("airPods");
    case AudioOutputKind::airPodsPro:
        return QStringLiteral("airPodsPro");
    case AudioOutputKind::airPodsMax:
        return QStringLiteral("airPodsMax");
    case AudioOutputKind::headphones:
        return QStringLiteral("headphones");
    case AudioOutputKind::speaker:
        return QStringLiteral("speaker");
    case AudioOutputKind::tv:
        return QStringLiteral("tv");
    case AudioOutputKind::display:
        return QStringLiteral("display");
    case AudioOutputKind::usb:
        return QStringLiteral("usb");
    case AudioOutputKind::airPlay:
        return QStringLiteral("airPlay");
    case AudioOutputKind::virtual_:
        return QStringLiteral("virtual");
    case AudioOutputKind::other:
        return QStringLiteral("other");
    }
    // Reached just for a value outside the listed kinds, which gives a null string.
    return {};
}

// Compares with toString for each listed kind, so the two directions cannot drift apart. The match
// is exact: "airPods" is found, "airpods" is not. A kind left out of allAudioOutputKinds would not
// be found.
std::optional<AudioOutputKind> audioOutputKindFromString(QStringView text) {
    for (const auto kind : allAudioOutputKinds) {
        if (text == toString(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

// The results are SF Symbols names, so they follow that library's spelling and not the kind's own:
// usb gives "cable.connector".
QString symbolName(AudioOutputKind kind) {
    switch (kind) {
    case AudioOutputKind::builtIn:
        return QStringLiteral("laptopcomputer");
    case AudioOutputKind::airPods:
        return QStringLiteral("airpods");
    case AudioOutputKind::airPodsPro:
        return QStringLiteral("airpodspro");
    case AudioOutputKind::airPodsMax:
        return QStringLiteral("airpodsmax");
    case AudioOutputKind::headphones:
        return QStringLiteral("headphones");
    case AudioOutputKind::speaker:
        return QStringLiteral("hifispeaker.fill");
    case AudioOutputKind::tv:
        return QStringLiteral("tv");
    case AudioOutputKind::display:
        return QStringLiteral("display");
    case AudioOutputKind::usb:
        return QStringLiteral("cable.connector");
    case AudioOutputKind::airPlay:
        return QStringLiteral("airplayaudio");
    case AudioOutputKind::virtual_:
        return QStringLiteral("waveform");
    case AudioOutputKind::other:
        return QStringLiteral("speaker.wave.2.fill");
    }
    return {};
}

std::uint32_t AudioTransport::code(QStringView text) {
    // The length passed on is that of the UTF-8 bytes, which can exceed the number of characters
    // in the text.
    const QByteArray bytes = text.toUtf8();
    return code(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

AudioOutputKind AudioOutputDevice::kind() const {
    return AudioOutputList::classify(name, transport);
}

namespace AudioOutputList {

// The transport decides first and the name refines it, so a USB device called "AirPods" is still
// usb. Name tests ignore case because they search the lowered copy.
AudioOutputKind classify(QStringView name, std::uint32_t transport) {
    const QString lowered = text::lowercased(name);
    const auto has = [&](const char* word) { return lowered.contains(QLatin1String(word)); };
    if (transport == AudioTransport::builtIn) {
        return has("headphone") ? AudioOutputKind::headphones : AudioOutputKind::builtIn;
    }
    if (transport == AudioTransport::bluetooth || transport == AudioTransport::bluetoothLE) {
        // The longer names must be tested first: "AirPods Max" also contains "airpods" and would
        // otherwise end as plain airPods.
        if (has("airpods max")) {
            return AudioOutputKind::airPodsMax;
        }
        if (has("airpods pro")) {
            return AudioOutputKind::airPodsPro;
        }
        if (has("airpods")) {
            return AudioOutputKind::airPods;
        }
        // Headphones are the fallback for Bluetooth, so a name that is not recognised as a speaker
        // ends there and not in other.
        if (classifyBluetoothName(name) == BluetoothKind::speaker) {
            return AudioOutputKind::speaker;
        }
        return AudioOutputKind::headphones;
    }
    if (transport == AudioTransport::hdmi) {
        return AudioOutputKind::tv;
    }
    if (transport == AudioTransport::displayPort || transport == AudioTransport::thunderbolt) {
        return AudioOutputKind::display;
    }
    if (transport == AudioTransport::usb) {
        return has("headset") || has("headphone") ? AudioOutputKind::headphones : AudioOutputKind::usb;
    }
    if (transport == AudioTransport::airPlay) {
        return AudioOutputKind::airPlay;
    }
    if (transport == AudioTransport::virtual_ || transport == AudioTransport::aggregate) {
        return AudioOutputKind::virtual_;
    }
    return AudioOutputKind::other;
}

std::vector<AudioOutputDevice> visible(const std::vector<AudioOutputDevice>& devices, const QLocale& locale) {
    std::vector<AudioOutputDevice> kept;
    for (const AudioOutputDevice& device : devices) {
        // std::all_of is true for an empty range, so an empty name is dropped along with one made
        // of spaces and tabs.
        const bool blank = std::all_of(device.name.begin(), device.name.end(),
                                       [](QChar c) { return c == u' ' || c == u'\t'; });
        if (device.outputChannels > 0 && !device.isHidden && !blank) {
            kept.push_back(device);
        }
    }
    // Lower numbers come first: built-in outputs, then ordinary devices, then virtual ones. A new
    // kind falls into the middle group unless it is given a case.
    const auto group = [](const AudioOutputDevice& device) {
        switch (device.kind()) {
        case AudioOutputKind::builtIn:
            return 0;
        case AudioOutputKind::virtual_:
            return 2;
        default:
            return 1;
        }
    };
    // The C locale has no language rules for ordering names, so US English stands in for it.
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale);
    // Digits compare as numbers, so "Speaker 2" comes before "Speaker 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(kept.begin(), kept.end(), [&](const AudioOutputDevice& a, const AudioOutputDevice& b) {
        if (group(a) != group(b)) {
            return group(a) < group(b);
        }
        if (const int order = collator.compare(a.name, b.name); order != 0) {
            return order < 0;
        }
        // Devices in one group whose names compare equal, such as two identical monitors, are
        // ordered by id. As long as the ids differ, they do not swap places when the input order
        // changes.
        return a.id < b.id;
    });
    return kept;
}

}  // namespace AudioOutputList

}  // namespace orbly
