#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// What kind of device a Bluetooth (or audio output) device is, guessed from its name.
enum class BluetoothKind { headphones, speaker, keyboard, mouse, trackpad, controller, generic };

inline constexpr std::array<BluetoothKind, 7> allBluetoothKinds{
    BluetoothKind::headphones, BluetoothKind::speaker,    BluetoothKind::keyboard, BluetoothKind::mouse,
    BluetoothKind::trackpad,   BluetoothKind::controller, BluetoothKind::generic};

QString toString(BluetoothKind kind);
std::optional<BluetoothKind> bluetoothKindFromString(QStringView text);

// The kind whose keywords the lower-cased name contains first, in a fixed order of lists
// (headphones, trackpad, mouse, keyboard, controller, speaker); generic otherwise.
BluetoothKind classifyBluetoothName(QStringView name);

}  // namespace orbly
