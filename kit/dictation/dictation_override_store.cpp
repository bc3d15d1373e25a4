/*
 * Moves the dictation overrides between the settings store and their in-memory types, keeping no
 * state between calls. Mode overrides travel as one JSON text: saving encodes and writes it,
 * loading undoes this step by step and falls back to empty overrides at the first step that fails.
 * Category overrides are only read here, entry by entry, so a bad entry costs just itself.
 */
#include "kit/dictation/dictation_override_store.h"

#include "kit/dictation/dictation_strings.h"
#include "kit/foundation/json.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/settings_store.h"

#include <QByteArray>
#include <QVariant>

namespace orbly::DictationOverrideStore {

DictationModeOverrides loadModeOverrides(const SettingsStore& defaults) {
    const QVariant stored = defaults.value(modeOverridesKey);
    QByteArray json;
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        // Bounded before converting: a UTF-16 unit takes at least one UTF-8 byte.
        if (text.size() > maxModeOverridesBytes) {
            return {};
        }
        json = text.toUtf8();
    } else if (stored.typeId() == QMetaType::QByteArray) {
        json = stored.toByteArray();
    } else {
        return {};
    }
    // UTF-8 can be longer than the UTF-16 text measured above: 600,000 "ü" pass that test but
    // become 1,200,000 bytes, over the limit of 1,048,576. A stored byte array gets its only size
    // test here.
    if (json.size() > maxModeOverridesBytes) {
        return {};
    }
    const auto parsed = parseJson(std::string_view(json.constData(), static_cast<std::size_t>(json.size())));
    if (!parsed) {
        return {};
    }
    const auto decoded = DictationModeOverrides::decode(*parsed);
    if (!decoded) {
        return {};
    }
    return DictationModeOverrides(decoded->byBundleID, decoded->byWebHost);
}

void saveModeOverrides(const DictationModeOverrides& overrides, SettingsStore& defaults) {
    if (overrides.isEmpty()) {
        defaults.remove(modeOverridesKey);
        return;
    }
    const auto encoded = overrides.encode();
    if (!encoded) {
        return;
    }
    const auto json = writeJson(*encoded);
    if (!json) {
        return;
    }
    defaults.setValue(modeOverridesKey, text::fromUtf8(*json));
}

QMap<QString, AppCategory> loadCategoryOverrides(const SettingsStore& defaults) {
    QMap<QString, AppCategory> result;
    const auto stored = defaults.dictionaryValue(categoryOverridesKey);
    if (!stored) {
        return result;
    }
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString) {
            continue;
        }
        const auto category = appCategoryFromString(it.value().toString());
        if (!category) {
            continue;
        }
        // Keys that differ only in case or in outer spaces and tabs fall together here, and insert
        // lets the one visited later win.
        const QString key = text::lowercased(trimmedOfSpacesAndTabs(it.key()));
        if (key.isEmpty()) {
            continue;
        }
        result.insert(key, *category);
    }
    return result;
}

}  // namespace orbly::DictationOverrideStore
