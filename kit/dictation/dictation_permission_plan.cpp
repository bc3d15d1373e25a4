/*
 * Turns gathered permission states into an ordered list of set-up steps and answers questions
 * about it. The constructor filters the fixed permission set by trigger and speech need and copies
 * the states in; the queries read only that list, so a later status change needs a new plan. A
 * restricted step is not granted, yet is never offered as the current one, so a plan can have no
 * current step and still be incomplete.
 */
#include "kit/dictation/dictation_permission_plan.h"

#include "kit/foundation/l10n.h"

#include <algorithm>
#include <array>

namespace orbly {

namespace {

// dictationPermissionStateFromString finds only the states listed here, so a new enumerator needs
// an entry here as well as a case in toString.
constexpr std::array<DictationPermissionState, 4> allStates{
    DictationPermissionState::granted, DictationPermissionState::notAsked, DictationPermissionState::denied,
    DictationPermissionState::restricted};

}  // namespace

QString toString(DictationPermissionState state) {
    switch (state) {
    case DictationPermissionState::granted:
        return QStringLiteral("granted");
    case DictationPermissionState::notAsked:
        return QStringLiteral("notAsked");
    case DictationPermissionState::denied:
        return QStringLiteral("denied");
    case DictationPermissionState::restricted:
        return QStringLiteral("restricted");
    }
    return {};
}

// Comparing with toString keeps the two directions in step. The match is exact: "Granted" or an
// empty text gives nullopt.
std::optional<DictationPermissionState> dictationPermissionStateFromString(QStringView text) {
    for (const DictationPermissionState state : allStates) {
        if (text == toString(state)) {
            return state;
        }
    }
    return std::nullopt;
}

DictationPermissionPlan::DictationPermissionPlan(DictationTriggerKey trigger, bool needsSpeechRecognition,
                                                 const std::map<SystemPermission, DictationPermissionState>& states) {
    // The set's own order becomes the step order, on which currentStep, missing and progress
    // depend.
    for (const SystemPermission permission : dictationPermissionSet) {
        if (permission == SystemPermission::systemAudioRecording) {
            continue;
        }
        if (permission == SystemPermission::speechRecognition && !needsSpeechRecognition) {
            continue;
        }
        if (permission == SystemPermission::inputMonitoring && !isModifierHold(trigger)) {
            continue;
        }
        const auto found = states.find(permission);
        steps.push_back({permission, found == states.end() ? DictationPermissionState::notAsked : found->second,
                         permission != SystemPermission::accessibility});
    }
}

std::optional<DictationPermissionStep> DictationPermissionPlan::currentStep() const {
    for (const DictationPermissionStep& step : steps) {
        if (step.state == DictationPermissionState::notAsked || step.state == DictationPermissionState::denied) {
            return step;
        }
    }
    return std::nullopt;
}

bool DictationPermissionPlan::allGranted() const {
    return std::all_of(steps.begin(), steps.end(), [](const auto& step) { return step.isGranted(); });
}

bool DictationPermissionPlan::requiredGranted() const {
    // With accessibility denied and the other steps granted this is true, while allGranted is
    // false and currentStep still returns accessibility.
    return std::all_of(steps.begin(), steps.end(),
                       [](const auto& step) { return !step.isRequired || step.isGranted(); });
}

std::vector<SystemPermission> DictationPermissionPlan::missing() const {
    std::vector<SystemPermission> result;
    for (const DictationPermissionStep& step : steps) {
        if (!step.isGranted()) {
            result.push_back(step.permission);
        }
    }
    return result;
}

std::optional<std::pair<int, int>> DictationPermissionPlan::progress() const {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // The test must stay the same as in currentStep, or the position would belong to another
        // step. Passed-over steps still count: granted, restricted, denied gives 3 of 3; granted,
        // notAsked, notAsked gives 2 of 3.
        const auto state = steps[i].state;
        if (state == DictationPermissionState::notAsked || state == DictationPermissionState::denied) {
            return std::pair{static_cast<int>(i) + 1, static_cast<int>(steps.size())};
        }
    }
    return std::nullopt;
}

QString DictationPermissionPlan::reason(SystemPermission permission) {
    const auto text = [](const char* english) {
        return L10n::string(QStringLiteral("DictationLibrary"), QString::fromUtf8(english));
    };
    switch (permission) {
    case SystemPermission::microphone:
        return text("Hears you while you hold the key. Nothing is recorded to disk.");
    case SystemPermission::speechRecognition:
        return text("Turns speech into text on this computer.");
    case SystemPermission::accessibility:
        return text("Types the text into the app you're using.");
    case SystemPermission::inputMonitoring:
        return text("Notices when you hold right Alt. Orbly never reads what you type.");
    // The constructor makes no step for this permission, so it has no sentence and gets an empty
    // text.
    case SystemPermission::systemAudioRecording:
        break;
    }
    return {};
}

}  // namespace orbly
