/*
 * Installs the transcripts feature into a context built on a fake platform and checks what comes
 * out: its place among the feature types, its default settings and jar, whether it reports system
 * support, and the calls it makes on the call notes tabs. The bus is set on the context before
 * install. The type's make() yields a deferred wrapper, and the tests attach it before asking
 * made() for the real controller.
 */
#include "app/shell/feature_bus.h"
#include "app/shell/feature_context.h"
#include "app/transcripts/call_transcript_controller.h"
#include "app/transcripts/transcripts_install.h"
#include "kit/transcripts/call_transcript_preferences.h"
#include "platform/permissions/fake_permission_probes.h"
#include "platform/platform.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace orbly::testing {
namespace {

// A placeholder type with empty settings and a factory returning null, good for checking order by
// name but not for making a feature.
FeatureType named(const char* name) {
    return {QString::fromLatin1(name), [] { return QVariantMap{}; }, [] { return std::unique_ptr<NotchFeature>(); }};
}

QStringList namesOf(const std::vector<FeatureType>& types) {
    QStringList names;
    for (const FeatureType& type : types) {
        names.append(type.name);
    }
    return names;
}

TEST(TranscriptsInstall, TheFeatureFollowsCallNotesInTheHubAndIsSwitchedByItsJar) {
    auto platform = platform::Platform::createFake();
    ManualClock clock;
    FeatureContext context(*platform, clock);
    FeatureBus bus;
    context.bus = &bus;
    context.addFeatureType(named("extras"));
    context.addFeatureType(named("callNotes"));
    transcripts::install(context);
    // The types were added as extras, then callNotes, so the expected list differs from
    // registration order and puts the new type directly after callNotes.
    EXPECT_EQ(namesOf(context.featureTypes), (QStringList{"callNotes", "callTranscripts", "extras"}));
    // Index 1 relies on the order just checked.
    const FeatureType& type = context.featureTypes.at(1);
    EXPECT_EQ(type.defaultSettings(), CallTranscriptPreferences::defaults());
    EXPECT_TRUE(platform->settings().boolValue(CallTranscriptPreferences::offerOnCallStartKey));

    std::unique_ptr<NotchFeature> feature = type.make();
    ASSERT_NE(feature, nullptr);
    // The jar is callNotes although the type is named callTranscripts.
    EXPECT_EQ(feature->jar(), Jar::callNotes);
}

TEST(TranscriptsInstall, SupportedExactlyWhenASoundServerAnswers) {
    for (const auto input : {platform::SoundInput::available, platform::SoundInput::noServer}) {
        auto platform = platform::Platform::createFake();
        // Set before install and attach, so support is judged with this input in place. The cast
        // is unchecked and relies on createFake supplying the fake probe.
        static_cast<platform::FakeMicrophoneProbe&>(*platform->permissions().microphone).input = input;
        ManualClock clock;
        FeatureContext context(*platform, clock);
        FeatureBus bus;
        context.bus = &bus;
        transcripts::install(context);
        // Nothing else was added to this context, so the last type is the installed one.
        auto feature = context.featureTypes.back().make();
        FeatureEnvironment environment;
        environment.bus = &bus;
        feature->attach(environment);
        auto* deferred = dynamic_cast<DeferredFeature*>(feature.get());
        // ASSERT rather than EXPECT, because the pointer is dereferenced next.
        ASSERT_NE(deferred, nullptr);
        auto* controller = dynamic_cast<CallTranscriptController*>(deferred->made());
        ASSERT_NE(controller, nullptr);
        // Expected true for available and false for noServer; each pass builds its own platform
        // and context.
        EXPECT_EQ(controller->model().consent().gate().systemSupported, input != platform::SoundInput::noServer);
        feature->detach();
    }
}

TEST(TranscriptsInstall, TheTabGoesThroughTheTabsAnAreaInstalledLaterFilled) {
    auto platform = platform::Platform::createFake();
    ManualClock clock;
    FeatureContext context(*platform, clock);
    FeatureBus bus;
    context.bus = &bus;
    transcripts::install(context);
    std::vector<QString> calls;
    // Assigned after install on purpose: the feature has to look the tab functions up when it
    // needs them, as a copy taken during install would miss these.
    context.callNotesTabs.setTab = [&calls](const FeatureContext::CallNotesTabs::Tab& tab) {
        calls.push_back("set " + tab.id + " " + tab.title + " " + tab.symbol);
    };
    context.callNotesTabs.removeTab = [&calls](const QString& id) { calls.push_back("remove " + id); };
    context.callNotesTabs.showNotes = [&calls] { calls.push_back(QStringLiteral("notes")); };

    auto feature = context.featureTypes.back().make();
    FeatureEnvironment environment;
    environment.bus = &bus;
    feature->attach(environment);
    // The reference cast throws std::bad_cast on a wrong type, while the pointer cast around it
    // gives null, which the next line catches.
    auto* controller = dynamic_cast<CallTranscriptController*>(dynamic_cast<DeferredFeature&>(*feature).made());
    ASSERT_NE(controller, nullptr);
    feature->setEnabled(true);
    controller->hideTab();
    feature->setEnabled(false);
    // Comparing the whole list also catches an extra, repeated or reordered call across enabling,
    // hiding and disabling.
    EXPECT_EQ(calls, (std::vector<QString>{"set transcript Transcript text.bubble", "notes", "remove transcript"}));
    feature->detach();
}

}  // namespace
}  // namespace orbly::testing
