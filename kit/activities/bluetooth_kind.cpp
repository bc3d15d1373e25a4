/*
 * Guesses a device kind from words in its name and converts kinds to and from fixed text names.
 * The guess walks ordered keyword lists and stops at the first hit, while the text lookup needs an
 * exact match with what toString gives.
 */
#include "kit/activities/bluetooth_kind.h"

#include "kit/foundation/qstring_text.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace orbly {

using namespace Qt::StringLiterals;

QString toString(BluetoothKind kind) {
    switch (kind) {
    case BluetoothKind::headphones:
        return QStringLiteral("headphones");
    case BluetoothKind::speaker:
        return QStringLiteral("speaker");
    case BluetoothKind::keyboard:
        return QStringLiteral("keyboard");
    case BluetoothKind::mouse:
        return QStringLiteral("mouse");
    case BluetoothKind::trackpad:
        return QStringLiteral("trackpad");
    case BluetoothKind::controller:
        return QStringLiteral("controller");
    case BluetoothKind::generic:
        return QStringLiteral("generic");
    }
    return {};
}

// Case counts here: "mouse" is found, "Mouse" gives none.
std::optional<BluetoothKind> bluetoothKindFromString(QStringView text) {
    for (const BluetoothKind kind : allBluetoothKinds) {
        if (text == toString(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

// Names often fit several lists, and the earlier one wins: "Magic Keyboard with Trackpad" becomes
// a trackpad, and an "Xbox Wireless Headset" becomes headphones. Moving a list changes such
// results.
BluetoothKind classifyBluetoothName(QStringView name) {
    // The order matters: the first list with a keyword in the name decides.
    static const std::vector<std::pair<BluetoothKind, QStringList>> lists{
        {BluetoothKind::headphones,
         {u"airpods"_s, u"beats"_s, u"buds"_s, u"headphone"_s, u"headset"_s, u"wh-"_s, u"wf-"_s, u"bose qc"_s,
          u"earbud"_s, u"powerbeats"_s}},
        {BluetoothKind::trackpad, {u"trackpad"_s}},
        {BluetoothKind::mouse, {u"mouse"_s, u"mx master"_s, u"mx anywhere"_s}},
        {BluetoothKind::keyboard, {u"keyboard"_s, u"keys"_s, u"mx mechanical"_s}},
        {BluetoothKind::controller,
         {u"controller"_s, u"dualsense"_s, u"dualshock"_s, u"xbox"_s, u"joy-con"_s, u"gamepad"_s}},
        {BluetoothKind::speaker, {u"speaker"_s, u"homepod"_s, u"soundlink"_s, u"boom"_s, u"jbl"_s, u"sonos"_s}},
    };
    // The keywords are written in lower case, so a new one with a capital letter would never
    // match.
    const QString lowered = text::lowercased(name);
    for (const auto& [kind, keywords] : lists) {
        for (const QString& keyword : keywords) {
            // Matches anywhere in the name, not just whole words, so short keywords such as "keys"
            // or "boom" also hit inside longer words.
            if (lowered.contains(keyword)) {
                return kind;
            }
        }
    }
    return BluetoothKind::generic;
}

}  // namespace orbly
