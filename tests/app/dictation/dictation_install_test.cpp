/*
 * Checks what dictation::install() adds to a FeatureContext on a fake platform: launch steps, an
 * engine factory, registered defaults and a feature type. Installing prepares these, and the
 * effects come later, when the launch steps are run or when a feature made by the hub is attached
 * and enabled. The fakes are fetched back from the platform by cast, so a test can change the
 * hardware or the lock state and read the result. Two table tests at the end cover the mapping of
 * modifier flags and of the microphone's state.
 */
#include "app/dictation/dictation_hot_key.h"
#include "app/dictation/dictation_install.h"
#include "app/shell/feature_bus.h"
#include "app/shell/feature_hub.h"
#include "kit/dictation/dictation_settings.h"
#include "platform/input/fake_global_hot_keys.h"
#include "app/dictation/microphone_authorization.h"
#include "app/shell/feature_context.h"
#include "kit/dictation/dictation_ducking.h"
#include "kit/dictation/dictation_engine_kind.h"
#include "kit/media/audio_output_device.h"
#include "platform/audio/fake_audio_objects.h"
#include "platform/input/fake_key_event_tap.h"
#include "platform/observers/system_events.h"
#include "tests/app/dictation/dictation_audio_fixture.h"
#include "platform/permissions/fake_permission_probes.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace platform;

TEST(DictationInstallTest, TheLaunchPutsBackAVolumeACrashLeftLowered) {
    auto platform = Platform::createFake();
    auto& objects = static_cast<FakeAudioObjects&>(platform->audio());
    // The device starts at 0.0889, the same level the marker below records as the lowered one, and
    // 0.5 is the level to return to. The marker is dated 60 seconds before the clock's wall time.
    objects.addDevice({20, QStringLiteral("speakers"), AudioTransport::builtIn, false, true, 0.0889f});
    objects.set(kAudioSystemObject, {AudioSelector::defaultOutput}, std::uint32_t{20});
    ManualClock clock(10, 1.7e9);
    const DictationDuckingMarker leftover{QStringLiteral("speakers"), 0.5f, 0.0889f, 1.7e9 - 60};
    platform->settings().setValue(DictationEngineDefaultsKey::duckingMarker, leftover.encode());

    FeatureContext context(*platform, clock);
    dictation::install(context);
    EXPECT_FLOAT_EQ(*objects.readFloat32(20, {AudioSelector::virtualMainVolume, AudioScope::output, 0}), 0.0889f)
        << "nothing happens before the launch";
    // install() merely queues its work in context.launching; running the steps here stands for the
    // launch. The volume then goes from 0.0889 to 0.5, and the marker is removed so that a later
    // launch does not restore it again.
    for (const auto& step : context.launching) {
        step();
    }
    EXPECT_FLOAT_EQ(*objects.readFloat32(20, {AudioSelector::virtualMainVolume, AudioScope::output, 0}), 0.5f);
    EXPECT_FALSE(platform->settings().hasStoredValue(DictationEngineDefaultsKey::duckingMarker));
}

// Other areas (the teleprompter) reach a microphone engine through the context alone.
TEST(DictationInstallTest, OtherAreasGetAMicrophoneEngineThroughTheContext) {
    auto platform = Platform::createFake();
    ManualClock clock(10, 1.7e9);
    FeatureContext context(*platform, clock);
    EXPECT_FALSE(context.makeDictationEngine);
    dictation::install(context);
    ASSERT_TRUE(context.makeDictationEngine);
    // Both engines are kept alive while they are compared. If the first were already destroyed, a
    // new one could land at the same address and the check would prove nothing.
    auto first = context.makeDictationEngine(DictationPurpose::dictation);
    auto second = context.makeDictationEngine(DictationPurpose::dictation);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(context.makeDictationEngine(DictationPurpose::callTranscript), nullptr);
    EXPECT_NE(first.get(), second.get()) << "a new engine per run";
}

TEST(DictationInstallTest, TheHubsDictationFeatureGrabsTheShortcutOfItsApp) {
    auto platform = Platform::createFake();
    ManualClock clock(10, 1.7e9);
    // Declared ahead of the context and features that point to it, so it is destroyed after them.
    FeatureBus bus;
    FeatureContext context(*platform, clock);
    context.bus = &bus;
    dictation::install(context);
    EXPECT_TRUE(platform->settings().registeredDefaults().contains(DictationSettings::Keys::trigger));
    ASSERT_FALSE(context.featureTypes.empty());
    EXPECT_EQ(context.featureTypes.front().name, QStringLiteral("dictation"));

    auto features = FeatureHub::makeFeatures(context.featureTypes);
    // A borrowed pointer: features owns the object and has to stay in scope until detach() below.
    NotchFeature* feature = nullptr;
    for (const auto& made : features) {
        if (made->jar() == Jar::dictation) {
            feature = made.get();
        }
    }
    ASSERT_NE(feature, nullptr);
    auto& keys = static_cast<FakeGlobalHotKeys&>(platform->hotKeys());
    FeatureEnvironment environment;
    environment.bus = &bus;
    feature->attach(environment);
    EXPECT_TRUE(keys.registered().empty()) << "nothing while switched off";
    // Attaching alone grabs nothing. Enabling registers the trigger, and with no shortcut stored
    // by the test it is the default one.
    feature->setEnabled(true);
    ASSERT_TRUE(keys.registered().contains(DictationHotKey::triggerID));
    EXPECT_EQ(keys.registered().at(DictationHotKey::triggerID), DictationSettings::defaultShortcut);
    feature->setEnabled(false);
    feature->detach();
    EXPECT_TRUE(keys.registered().empty());
}

// The app's feature reads the lock from the platform's system events: a run (which grabs
// Escape as it starts) starts only while the screen is unlocked.
TEST(DictationInstallTest, TheShortcutStartsNoRunWhileTheScreenIsLocked) {
    // Each round builds its own platform, bus and feature, so no registration or lock state
    // carries over from the unlocked round to the locked one.
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        auto platform = Platform::createFake();
        ManualClock clock(10, 1.7e9);
        FeatureBus bus;
        FeatureContext context(*platform, clock);
        context.bus = &bus;
        dictation::install(context);
        // Set in both rounds before the feature is made, which leaves the lock as the one
        // difference between them.
        platform->settings().setValue(DictationSettings::Keys::setupCompleted, true);
        auto features = FeatureHub::makeFeatures(context.featureTypes);
        ASSERT_EQ(features.size(), 1u);
        NotchFeature& feature = *features.front();
        FeatureEnvironment environment;
        environment.bus = &bus;
        feature.attach(environment);
        feature.setEnabled(true);
        static_cast<FakeSystemEvents&>(platform->systemEvents()).setScreenLocked(locked);

        auto& keys = static_cast<FakeGlobalHotKeys&>(platform->hotKeys());
        // Taken after enabling, so the shortcut's own registration is not counted. The difference
        // is then 1 for Escape when a run starts and 0 when the lock prevents it.
        const int grabs = keys.registerCalls();
        // The press must succeed in both rounds: the shortcut stays grabbed under the lock, and it
        // is the start of the run that is held back.
        ASSERT_TRUE(keys.press(DictationSettings::defaultShortcut));
        testing::settle();
        EXPECT_EQ(keys.registerCalls() - grabs, locked ? 0 : 1) << "Escape is grabbed for a run";
        feature.setEnabled(false);
        feature.detach();
    }
}

TEST(DictationInstallTest, TheKeyboardsFlagsGiveTheChordModifiers) {
    // A flag for one side of the keyboard adds nothing to its general flag, so option with
    // rightOption gives plain option. The function key has no chord modifier and gives an empty
    // set.
    const struct {
        ModifierFlags flags;
        HotKeyModifiers modifiers;
    } cases[] = {
        {ModifierFlags{}, HotKeyModifiers{}},
        {ModifierFlags::option | ModifierFlags::rightOption, HotKeyModifiers::option},
        {ModifierFlags::control | ModifierFlags::shift | ModifierFlags::command,
         HotKeyModifiers::control | HotKeyModifiers::shift | HotKeyModifiers::command},
        {ModifierFlags::function, HotKeyModifiers{}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dictation::hotKeyModifiersOf(c.flags), c.modifiers) << c.flags.rawValue;
    }
}

TEST(MicrophoneAuthorizationTest, IsAuthorisedOnlyWhileTheServerOffersASource) {
    const struct {
        SoundInput input;
        MicrophoneAuthorization status;
    } cases[] = {
        {SoundInput::available, MicrophoneAuthorization::authorized},
        {SoundInput::noSource, MicrophoneAuthorization::restricted},
        {SoundInput::noServer, MicrophoneAuthorization::restricted},
    };
    FakeMicrophoneProbe probe;
    // The reader keeps using the probe after this call, so the probe has to outlive it. Nothing is
    // cached: three cases change the input and cause three reads.
    const MicrophoneAuthorizationReader read = microphoneAuthorizationFrom(probe);
    for (const auto& c : cases) {
        probe.input = c.input;
        EXPECT_EQ(read(), c.status) << static_cast<int>(c.input);
    }
    EXPECT_EQ(probe.reads, 3) << "asked afresh at each start";
}

}  // namespace
}  // namespace orbly
