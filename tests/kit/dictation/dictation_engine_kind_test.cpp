/*
 * Checks how a stored engine choice becomes the engine that runs. The choice is read from a
 * settings store as text, parsed into a kind, and resolved against a purpose and an environment;
 * that environment also decides which kinds are offered. Environments are plain values built by
 * the tests, so no result depends on the machine running them. The idle rule at the end takes its
 * times as arguments for the same reason.
 */
#include "kit/dictation/dictation_engine_kind.h"
#include "kit/foundation/settings_store.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using K = DictationEngineKind;

TEST(DictationEngineSelector, ResolvesTheStoredKind) {
    // The number is the major system version. The first flag must be true for the speech analyzer,
    // and the second for an external engine; the rows below show both effects.
    const DictationEngineEnvironment macOS26{26, true, false};
    const DictationEngineEnvironment macOS15{15, true, false};
    const DictationEngineEnvironment linuxReady{0, true, true};
    const DictationEngineEnvironment readyOn26{26, true, true};
    const DictationEngineEnvironment noSdk{26, false, false};
    // A kind that cannot be used gives what automatic would give: external without a ready engine
    // becomes the analyzer on 26, and the analyzer on 15 becomes appleOnDevice. The purpose counts
    // too: a call transcript passes over a ready external engine.
    const struct {
        K stored;
        DictationPurpose purpose;
        DictationEngineEnvironment environment;
        K resolved;
    } cases[] = {
        {K::automatic, DictationPurpose::dictation, macOS26, K::appleSpeechAnalyzer},
        {K::automatic, DictationPurpose::dictation, macOS15, K::appleOnDevice},
        {K::appleSpeechAnalyzer, DictationPurpose::dictation, macOS15, K::appleOnDevice},
        {K::appleSpeechAnalyzer, DictationPurpose::callTranscript, macOS26, K::appleSpeechAnalyzer},
        {K::appleOnDevice, DictationPurpose::dictation, macOS26, K::appleOnDevice},
        {K::external, DictationPurpose::dictation, linuxReady, K::external},
        {K::external, DictationPurpose::callTranscript, linuxReady, K::appleOnDevice},
        {K::external, DictationPurpose::callTranscript, readyOn26, K::appleSpeechAnalyzer},
        {K::external, DictationPurpose::dictation, macOS26, K::appleSpeechAnalyzer},
        {K::automatic, DictationPurpose::dictation, noSdk, K::appleOnDevice},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictationEngineSelector::resolve(c.stored, c.purpose, c.environment), c.resolved)
            << toString(c.stored).toStdString() << " on " << c.environment.osMajorVersion;
    }
    // Version 26 alone is not enough while the first flag is false.
    EXPECT_FALSE(noSdk.supportsSpeechAnalyzer());
}

TEST(DictationEngineSelector, OffersKindsInTableOrder) {
    EXPECT_EQ(DictationEngineSelector::availableKinds({15, true, false}), (std::vector{K::automatic, K::appleOnDevice}));
    EXPECT_EQ(DictationEngineSelector::availableKinds({26, true, true}),
              (std::vector{K::automatic, K::appleSpeechAnalyzer, K::appleOnDevice, K::external}));
    EXPECT_EQ(DictationEngineSelector::availableKinds({0, true, true}),
              (std::vector{K::automatic, K::appleOnDevice, K::external}));
}

TEST(DictationEngineSelector, UnknownStoredKindsReadAsAutomaticAndStayStored) {
    MemorySettingsStore settings;
    EXPECT_EQ(DictationEngineSelector::storedKind(settings), K::automatic);
    // Names must match exactly, so a capital letter is enough to lose the choice. A list holding a
    // valid name is not unwrapped.
    const struct {
        QVariant stored;
        K kind;
    } cases[] = {
        {QStringLiteral("External"), K::automatic},
        {QStringLiteral(""), K::automatic},
        {QStringLiteral("external"), K::external},
        {QStringLiteral("appleOnDevice"), K::appleOnDevice},
        {QVariantList{QStringLiteral("external")}, K::automatic},
    };
    for (const auto& c : cases) {
        settings.setValue(DictationEngineDefaultsKey::kind, c.stored);
        EXPECT_EQ(DictationEngineSelector::storedKind(settings), c.kind) << c.stored.toString().toStdString();
        EXPECT_TRUE(settings.hasStoredValue(DictationEngineDefaultsKey::kind));  // never written back
    }
}

TEST(DictationEngineKind, RawValuesAndEngineIDs) {
    // The raw name and the engine ID differ for the two Apple kinds, so one cannot stand in for
    // the other. Only the raw name is parsed back.
    const struct {
        K kind;
        const char* raw;
        const char* id;
    } cases[] = {{K::automatic, "automatic", "automatic"},
                 {K::appleSpeechAnalyzer, "appleSpeechAnalyzer", "apple.speechAnalyzer"},
                 {K::appleOnDevice, "appleOnDevice", "apple.sfSpeech"},
                 {K::external, "external", "external"}};
    for (const auto& c : cases) {
        EXPECT_EQ(toString(c.kind), QString::fromUtf8(c.raw));
        EXPECT_EQ(engineID(c.kind), QString::fromUtf8(c.id));
        EXPECT_EQ(dictationEngineKindFromString(QString::fromUtf8(c.raw)), c.kind);
    }
    EXPECT_EQ(dictationEngineKindFromString(u"External"), std::nullopt);
}

TEST(DictationEngineIdlePolicy, UnloadsAfterTheIdleTimeUnlessBusy) {
    // The deadline is last use plus idle time, 1000 + 600 = 1600, and it is inclusive: 1599.9
    // keeps the engine, 1600.0 unloads it. Being busy overrides any amount of elapsed time.
    const DictationEngineIdlePolicy policy{600};
    EXPECT_FALSE(policy.shouldUnload(1000.0, 1599.9, false));
    EXPECT_TRUE(policy.shouldUnload(1000.0, 1600.0, false));
    EXPECT_FALSE(policy.shouldUnload(1000.0, 1600.0, true));
    EXPECT_FALSE(policy.shouldUnload(1000.0, 99999.0, true));
    EXPECT_EQ(policy.unloadDeadline(1000.0), 1600.0);
}

}  // namespace
}  // namespace orbly
