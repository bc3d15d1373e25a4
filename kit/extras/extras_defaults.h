#pragma once

#include "kit/clipboard/clipboard_color.h"
#include "kit/foundation/uuid.h"
#include "kit/notch/hot_key_spec.h"

#include <QString>
#include <QStringView>
#include <QVariantMap>

#include <array>
#include <optional>

namespace orbly {

class SettingsStore;

// The four tools of the extras palette, in the order they are listed and registered; the
// raw value is the case name.
enum class ExtraTool { translate, colorPicker, systemStats, snippets };

inline constexpr std::array<ExtraTool, 4> kAllExtraTools = {
    ExtraTool::translate, ExtraTool::colorPicker, ExtraTool::systemStats, ExtraTool::snippets};

QString toString(ExtraTool tool);
// Exact, case-sensitive raw value; nothing for any other text.
std::optional<ExtraTool> extraToolFromString(QStringView rawValue);
// The tool's switch: "extras.<raw value>.enabled".
QString enabledKey(ExtraTool tool);

// The extras' settings keys, their registered defaults and their readers.
namespace ExtrasDefaults {

inline const QString translateTargetKey = QStringLiteral("extras.translate.target");
inline const QString translateUseSelectionKey = QStringLiteral("extras.translate.useSelection");
inline const QString colorPickerHotKeyKey = QStringLiteral("extras.colorPicker.hotKey");
inline const QString colorPickerFormatKey = QStringLiteral("extras.colorPicker.format");
inline const QString snippetsPasteKey = QStringLiteral("extras.snippets.paste");

// The nine keys with their defaults (switches as bools, texts as texts), for registration.
QVariantMap registrationDefaults();

// The switch stored (or registered) under the tool's key; false when there is none.
bool isEnabled(ExtraTool tool, const SettingsStore& settings);
// The format a picked colour is copied in: "hex", "rgb" or "hsl" exactly; hex otherwise.
ClipboardColor::Format colorFormat(const SettingsStore& settings);
// The colour picker's shortcut, when one is stored in the hot key's storage form and is a
// valid shortcut.
std::optional<HotKeySpec> colorPickerHotKey(const SettingsStore& settings);

}  // namespace ExtrasDefaults

// The command ids of the extras' palette entries.
namespace ExtrasCommandID {

// The palette extension id: the part of a command id before its first ".".
inline const QString prefix = QStringLiteral("extras");
inline const QString translate = QStringLiteral("extras.translate");
inline const QString color = QStringLiteral("extras.color");
inline const QString stats = QStringLiteral("extras.stats");
inline const QString snippetPrefix = QStringLiteral("extras.snippet.");

// "extras.snippet." and the snippet's UUID in lower case.
QString snippet(const Uuid& snippetID);
// The snippet's UUID from its command id (the bare 36-character form, either case).
std::optional<Uuid> snippetID(QStringView commandID);

}  // namespace ExtrasCommandID

}  // namespace orbly
