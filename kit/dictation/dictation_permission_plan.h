#pragma once

#include "kit/dictation/dictation_trigger_key.h"
#include "kit/dictation/system_permission.h"

#include <QString>
#include <QStringView>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace orbly {

enum class DictationPermissionState { granted, notAsked, denied, restricted };

QString toString(DictationPermissionState state);
std::optional<DictationPermissionState> dictationPermissionStateFromString(QStringView text);

struct DictationPermissionStep {
    SystemPermission permission = SystemPermission::microphone;  // also the step's identity
    DictationPermissionState state = DictationPermissionState::notAsked;
    bool isRequired = true;

    bool isGranted() const { return state == DictationPermissionState::granted; }
    bool operator==(const DictationPermissionStep&) const = default;
};

// The set-up steps dictation needs, from statuses the caller gathered: the microphone
// always, speech recognition where the system needs it, accessibility (the one optional
// step) and input monitoring for a held modifier trigger.
struct DictationPermissionPlan {
    std::vector<DictationPermissionStep> steps;

    // A permission missing from `states` counts as not asked.
    DictationPermissionPlan(DictationTriggerKey trigger, bool needsSpeechRecognition,
                            const std::map<SystemPermission, DictationPermissionState>& states);

    // The first step not asked or denied; granted and restricted ones are passed over.
    std::optional<DictationPermissionStep> currentStep() const;
    bool allGranted() const;
    // Every required step is granted; accessibility does not count.
    bool requiredGranted() const;
    // The permissions of the steps not granted, restricted ones included, in step order.
    std::vector<SystemPermission> missing() const;
    // The current step's position from 1 and the number of steps.
    std::optional<std::pair<int, int>> progress() const;
    // Why the permission is needed.
    static QString reason(SystemPermission permission);

    bool operator==(const DictationPermissionPlan&) const = default;
};

}  // namespace orbly
