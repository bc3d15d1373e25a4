/*
 * Lowers the output volume and later restores it by way of a marker in the settings. duckOutput
 * stores the device, both volumes and the time before it writes the lower volume;
 * restoreDuckedOutput takes the marker out and lets it decide which volume, if any, to put back.
 * restoreLeftoverMarker uses the same path at set-up, once the device list can be read. Restoring
 * leaves the ducked flag as it is, so the caller has to clear it or the next duckOutput returns at
 * once.
 */
#include "app/dictation/dictation_ducking_controller.h"

#include "kit/dictation/dictation_ducking.h"
#include "kit/dictation/dictation_engine_kind.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"

#include <algorithm>

namespace orbly {

using namespace platform;

namespace {
constexpr AudioAddress kDuckedVolume{AudioSelector::virtualMainVolume, AudioScope::output, 0};
constexpr AudioAddress kDeviceList{AudioSelector::devices};
constexpr float kAttenuationDB = 15.0f;
}  // namespace

DictationDuckingController::DictationDuckingController(AudioObjects& objects, const Clock& clock)
    : devices_(objects), clock_(clock) {}

DictationDuckingController::~DictationDuckingController() = default;

void DictationDuckingController::duckOutput(SettingsStore& defaults) {
    if (outputDucked_) {
        return;
    }
    const auto device = devices_.defaultOutput();
    if (!device) {
        return;
    }
    const auto uid = devices_.deviceUID(*device);
    if (!uid) {
        return;
    }
    const auto volume = devices_.outputVolume(*device);
    // Written as a negated comparison so that a NaN volume is turned away too.
    if (!volume || !(*volume > DictationDucking::threshold)) {
        return;
    }
    AudioObjects& objects = devices_.objects();
    if (!objects.isSettable(*device, kDuckedVolume)) {
        return;
    }
    const float ducked = DictationDucking::duckedVolume(*volume, kAttenuationDB);
    const DictationDuckingMarker marker{*uid, *volume, ducked, clock_.now()};
    const QByteArray data = marker.encode();
    if (data.isEmpty()) {
        return;
    }
    defaults.setValue(DictationEngineDefaultsKey::duckingMarker, data);
    defaults.flush();
    // The volume wasn't lowered, so the marker must go, or a later restore would act on a change
    // that didn't happen.
    if (!objects.writeFloat32(*device, kDuckedVolume, std::clamp(ducked, 0.0f, 1.0f))) {
        defaults.remove(DictationEngineDefaultsKey::duckingMarker);
        return;
    }
    outputDucked_ = true;
}

void DictationDuckingController::restoreDuckedOutput(SettingsStore& defaults) {
    const auto data = defaults.dataValue(DictationEngineDefaultsKey::duckingMarker);
    if (!data) {
        return;
    }
    // Removed before it is decoded, so a marker is tried once even if it is unreadable or its
    // device is gone.
    defaults.remove(DictationEngineDefaultsKey::duckingMarker);
    const auto marker = DictationDuckingMarker::decode(*data);
    if (!marker) {
        return;
    }
    const auto device = devices_.outputDevice(marker->deviceUID);
    if (!device) {
        return;
    }
    const auto volume = devices_.outputVolume(*device);
    if (!volume) {
        return;
    }
    if (const auto restore = marker->volumeToRestore(marker->deviceUID, clock_.now(), *volume)) {
        devices_.objects().writeFloat32(*device, kDuckedVolume, std::clamp(*restore, 0.0f, 1.0f));
    }
}

void DictationDuckingController::restoreLeftoverMarker(SettingsStore& defaults) {
    waitForDevices_.reset();
    if (outputDucked_ || !defaults.hasStoredValue(DictationEngineDefaultsKey::duckingMarker)) {
        return;
    }
    AudioObjects& objects = devices_.objects();
    if (objects.readIDs(kAudioSystemObject, kDeviceList)) {
        restoreDuckedOutput(defaults);
        return;
    }
    // The callback holds the settings by reference, so they must outlive this listener.
    waitForDevices_ = AudioListener::make(objects, kAudioSystemObject, kDeviceList, nullptr, [this, &defaults] {
        if (devices_.objects().readIDs(kAudioSystemObject, kDeviceList)) {
            restoreLeftoverMarker(defaults);
        }
    });
}

}  // namespace orbly
