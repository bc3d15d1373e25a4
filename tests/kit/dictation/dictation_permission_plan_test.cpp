/*
 * Checks which permissions a dictation trigger asks for, in which order, and what a plan answers
 * once their states are known. The trigger and the need for speech recognition choose the steps,
 * and the map of states fills them in. From these the plan derives the current step, the progress,
 * what is missing and whether dictation can start without the optional step.
 */
#include "kit/dictation/dictation_permission_plan.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using P = SystemPermission;
using S = DictationPermissionState;

// Keeps the order of the steps, so comparing the result checks the sequence as well as the
// selection.
std::vector<P> permissionsOf(const DictationPermissionPlan& plan) {
    std::vector<P> out;
    for (const auto& step : plan.steps) {
        out.push_back(step.permission);
    }
    return out;
}

TEST(DictationPermissionPlan, StepsDependOnTriggerAndSystem) {
    const struct {
        DictationTriggerKey trigger;
        bool needsSpeech;
        std::vector<P> steps;
    } cases[] = {
        {DictationTriggerKey::shortcut, false, {P::microphone, P::accessibility}},
        {DictationTriggerKey::shortcut, true, {P::microphone, P::speechRecognition, P::accessibility}},
        {DictationTriggerKey::fn, true, {P::microphone, P::speechRecognition, P::accessibility, P::inputMonitoring}},
        {DictationTriggerKey::rightOption, false, {P::microphone, P::accessibility, P::inputMonitoring}},
    };
    for (const auto& c : cases) {
        // The state passed in belongs to a permission outside these plans. It must not add a step:
        // states describe steps but do not create them.
        const DictationPermissionPlan plan(c.trigger, c.needsSpeech, {{P::systemAudioRecording, S::denied}});
        EXPECT_EQ(permissionsOf(plan), c.steps) << toString(c.trigger).toStdString() << c.needsSpeech;
        for (const auto& step : plan.steps) {
            // Accessibility is the one optional step, whichever trigger is used.
            EXPECT_EQ(step.isRequired, step.permission != P::accessibility);
        }
    }
}

TEST(DictationPermissionPlan, AnswersFromTheStates) {
    const struct {
        std::map<P, S> states;
        std::optional<P> current;
        std::optional<std::pair<int, int>> progress;
        bool all;
        bool required;
        std::vector<P> missing;
    } cases[] = {
        // Nothing known: both not asked.
        {{}, P::microphone, std::pair{1, 2}, false, false, {P::microphone, P::accessibility}},
        // Only the optional step denied.
        {{{P::microphone, S::granted}, {P::accessibility, S::denied}},
         P::accessibility, std::pair{2, 2}, false, true, {P::accessibility}},
        // A restricted microphone is passed over but still missing.
        {{{P::microphone, S::restricted}, {P::accessibility, S::granted}},
         std::nullopt, std::nullopt, false, false, {P::microphone}},
        {{{P::microphone, S::granted}, {P::accessibility, S::granted}}, std::nullopt, std::nullopt, true, true, {}},
    };
    for (const auto& c : cases) {
        // This trigger without speech recognition gives two steps, microphone and then
        // accessibility. The current step is the first that is neither granted nor restricted, so
        // a denied one still counts as current. Progress is its position counted from one and the
        // total, and is empty when there is no current step.
        const DictationPermissionPlan plan(DictationTriggerKey::shortcut, false, c.states);
        const auto current = plan.currentStep();
        EXPECT_EQ(current ? std::optional(current->permission) : std::nullopt, c.current);
        EXPECT_EQ(plan.progress(), c.progress);
        EXPECT_EQ(plan.allGranted(), c.all);
        EXPECT_EQ(plan.requiredGranted(), c.required);
        EXPECT_EQ(plan.missing(), c.missing);
    }
    // The fn trigger's input monitoring is required.
    const DictationPermissionPlan fn(DictationTriggerKey::fn, false,
                                     {{P::microphone, S::granted}, {P::accessibility, S::granted},
                                      {P::inputMonitoring, S::denied}});
    // Denied input monitoring blocks this trigger, while a denied accessibility step did not block
    // the shortcut above. It is the last of three steps, hence the progress of 3 of 3.
    EXPECT_FALSE(fn.requiredGranted());
    EXPECT_EQ(fn.progress(), (std::pair{3, 3}));
}

TEST(DictationPermissionPlan, ReasonsAndStateNames) {
    EXPECT_EQ(DictationPermissionPlan::reason(P::microphone),
              u"Hears you while you hold the key. Nothing is recorded to disk.");
    EXPECT_EQ(DictationPermissionPlan::reason(P::speechRecognition), u"Turns speech into text on this computer.");
    EXPECT_EQ(DictationPermissionPlan::reason(P::accessibility), u"Types the text into the app you're using.");
    EXPECT_EQ(DictationPermissionPlan::reason(P::inputMonitoring),
              QString::fromUtf8("Notices when you hold right Alt. Orbly never reads what you type."));
    // A permission that no plan above includes has an empty reason.
    EXPECT_EQ(DictationPermissionPlan::reason(P::systemAudioRecording), u"");
    EXPECT_EQ(dictationPermissionStateFromString(u"notAsked"), S::notAsked);
    // State names are matched with their exact case, and an unknown name gives no value instead of
    // a default.
    EXPECT_EQ(dictationPermissionStateFromString(u"NotAsked"), std::nullopt);
}

}  // namespace
}  // namespace orbly
