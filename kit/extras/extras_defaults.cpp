/*
 * Names the extras' tools, builds and reads their settings, and converts between snippet ids and
 * command ids. Tool names come from one table, and enabledKey derives the switch keys from them,
 * so registration and isEnabled use the same key. The readers turn absent or unusable stored
 * values into a default or into nothing.
 */
#include "kit/extras/extras_defaults.h"

#include "kit/foundation/settings_store.h"

namespace orbly {

namespace {

struct ToolName {
    ExtraTool tool;
    const char16_t* name;
};

constexpr std::array<ToolName, 4> kToolNames = {{
    {ExtraTool::translate, u"translate"},
    {ExtraTool::colorPicker, u"colorPicker"},
    {ExtraTool::systemStats, u"systemStats"},
    {ExtraTool::snippets, u"snippets"},
}};

}  // namespace

QString toString(ExtraTool tool) {
    for (const ToolName& entry : kToolNames) {
        if (entry.tool == tool) {
            return QString::fromUtf16(entry.name);
        }
    }
    return {};
}

std::optional<ExtraTool> extraToolFromString(QStringView rawValue) {
    for (const ToolName& entry : kToolNames) {
        if (rawValue == QStringView(entry.name)) {
            return entry.tool;
        }
    }
    return std::nullopt;
}

// The raw name is part of the stored key, so renaming it in kToolNames would leave saved switches
// behind under the old key.
QString enabledKey(ExtraTool tool) {
    return QStringLiteral("extras.") + toString(tool) + QStringLiteral(".enabled");
}

namespace ExtrasDefaults {

QVariantMap registrationDefaults() {
    QVariantMap defaults;
    for (const ExtraTool tool : kAllExtraTools) {
        defaults.insert(enabledKey(tool), false);
    }
    defaults.insert(translateTargetKey, QString());
    defaults.insert(translateUseSelectionKey, false);
    defaults.insert(colorPickerHotKeyKey, QString());
    defaults.insert(colorPickerFormatKey, QStringLiteral("hex"));
    defaults.insert(snippetsPasteKey, true);
    return defaults;
}

bool isEnabled(ExtraTool tool, const SettingsStore& settings) {
    return settings.boolValue(enabledKey(tool));
}

ClipboardColor::Format colorFormat(const SettingsStore& settings) {
    const std::optional<QString> stored = settings.stringValue(colorPickerFormatKey);
    // Nothing stored and an unknown text both end in hex, the same value that registrationDefaults
    // sets.
    if (!stored) {
        return ClipboardColor::Format::hex;
    }
    return clipboardColorFormatFromString(*stored).value_or(ClipboardColor::Format::hex);
}

std::optional<HotKeySpec> colorPickerHotKey(const SettingsStore& settings) {
    const std::optional<QString> stored = settings.stringValue(colorPickerHotKeyKey);
    // The registered default is an empty text, which stands for no shortcut and is settled before
    // parsing.
    if (!stored || stored->isEmpty()) {
        return std::nullopt;
    }
    // The parser gives only valid shortcuts.
    return HotKeySpec::fromStorageString(*stored);
}

}  // namespace ExtrasDefaults

namespace ExtrasCommandID {

// Lower case gives a snippet one fixed command id, whatever case toString uses.
QString snippet(const Uuid& snippetID) {
    return snippetPrefix + QString::fromStdString(snippetID.toString()).toLower();
}

std::optional<Uuid> snippetID(QStringView commandID) {
    // sliced requires a text at least as long as the prefix, which this test ensures. The prefix
    // ends in a dot, so "extras.snippets.paste" does not match.
    if (!commandID.startsWith(snippetPrefix)) {
        return std::nullopt;
    }
    return Uuid::parse(commandID.sliced(snippetPrefix.size()).toUtf8().toStdString());
}

}  // namespace ExtrasCommandID

}  // namespace orbly
