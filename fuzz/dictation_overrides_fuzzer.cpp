// Fuzzes the readers of the dictation's stored per-app rules and of its ducking marker.
// The first byte picks the reader, the rest is the stored value: the style overrides as
// text or as data, the category overrides as a dictionary (read from JSON the way an
// outside edit of the settings file gives it), or the ducking marker's bytes.
// Besides the sanitizers it checks that overrides come back with normalised keys and
// survive a save and a load, that category keys are lower-cased and non-empty, and that a
// marker survives encoding and restores only a volume it holds.

#include "fuzz/fuzz_support.h"
#include "kit/dictation/dictation_ducking.h"
#include "kit/dictation/dictation_mode_overrides.h"
#include "kit/dictation/dictation_override_store.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/settings_store.h"

#include <QJsonDocument>

#include <cmath>

namespace {

using orbly::DictationModeOverrides;
using orbly::fuzz::require;

constexpr const char* kTarget = "dictation overrides fuzzer";

void checkModeOverrides(const QVariant& stored) {
    orbly::MemorySettingsStore store;
    store.setValue(orbly::DictationOverrideStore::modeOverridesKey, stored);
    const DictationModeOverrides overrides = orbly::DictationOverrideStore::loadModeOverrides(store);
    for (const QString& key : overrides.byBundleID.keys()) {
        require(key == orbly::text::lowercased(key), kTarget, "a bundle key that is not lower-cased");
    }
    for (const QString& key : overrides.byWebHost.keys()) {
        require(key == DictationModeOverrides::normalizeHost(key), kTarget, "a host key that is not normalised");
    }
    orbly::MemorySettingsStore saved;
    orbly::DictationOverrideStore::saveModeOverrides(overrides, saved);
    require(orbly::DictationOverrideStore::loadModeOverrides(saved) == overrides, kTarget,
            "overrides change across a save and a load");
}

void checkCategoryOverrides(QByteArrayView bytes) {
    const QVariant dictionary = QJsonDocument::fromJson(bytes.toByteArray()).toVariant();
    orbly::MemorySettingsStore store;
    store.setValue(orbly::DictationOverrideStore::categoryOverridesKey, dictionary);
    const auto categories = orbly::DictationOverrideStore::loadCategoryOverrides(store);
    for (const QString& key : categories.keys()) {
        require(!key.isEmpty() && key == orbly::text::lowercased(key), kTarget,
                "a category key that is empty or not lower-cased");
    }
}

void checkDuckingMarker(QByteArrayView bytes) {
    const auto marker = orbly::DictationDuckingMarker::decode(bytes.toByteArray());
    if (!marker) {
        return;
    }
    require(std::isfinite(marker->originalVolume) && std::isfinite(marker->duckedVolume) &&
                std::isfinite(marker->createdAt),
            kTarget, "a marker with a number that is not finite");
    const auto again = orbly::DictationDuckingMarker::decode(marker->encode());
    require(again.has_value(), kTarget, "an encoded marker does not decode");
    require(again->encode() == marker->encode(), kTarget, "a marker's encoding is not stable");
    for (const double now : {marker->createdAt, marker->createdAt + 3600, 0.0}) {
        const auto restored = marker->volumeToRestore(marker->deviceUID, now, marker->duckedVolume);
        require(!restored || *restored == marker->originalVolume, kTarget, "a restored volume the marker never held");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orbly::fuzz::Input input(data, size);
    switch (input.byte() % 4) {
    case 0:
        checkModeOverrides(input.restAsText());
        break;
    case 1:
        checkModeOverrides(input.rest().toByteArray());
        break;
    case 2:
        checkCategoryOverrides(input.rest());
        break;
    default:
        checkDuckingMarker(input.rest());
        break;
    }
    return 0;
}
