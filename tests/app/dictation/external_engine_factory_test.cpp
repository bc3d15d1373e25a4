#include "app/dictation/recognition_backend_factory.h"
#include "tests/app/dictation/external_engine_fixture.h"
#include "tests/support/process_state.h"

#include "kit/foundation/settings_store.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace orbly::testing;

QByteArray stored(const DictationExternalEngineConfiguration& configuration) {
    const QJsonObject process{{QStringLiteral("path"), configuration.transport.path},
                              {QStringLiteral("arguments"), QJsonArray::fromStringList(configuration.transport.arguments)}};
    return QJsonDocument(QJsonObject{{QStringLiteral("enabled"), configuration.enabled},
                                     {QStringLiteral("name"), configuration.name},
                                     {QStringLiteral("transport"), QJsonObject{{QStringLiteral("process"), process}}}})
        .toJson(QJsonDocument::Compact);
}

// The app's wiring with the scripted engine: a changed configuration replaces the shared
// backend, and the old engine ends without its run hearing of it.
TEST(ExternalEngineFactory, ANewConfigurationEndsTheOldProcessWithoutAClosedReport) {
    ScriptedEngineFolder oldEngine;
    ScriptedEngineFolder newEngine;
    MemorySettingsStore settings;
    settings.setValue(DictationEngineDefaultsKey::external, stored(oldEngine.process()));
    auto factory = RecognitionBackendFactory::forApp(settings);
    ASSERT_TRUE(factory.currentEnvironment().externalEngineReady);

    const auto first = factory.makeRecognitionBackend(DictationEngineKind::external);
    ASSERT_EQ(first->id(), QStringLiteral("external"));
    auto* oldBackend = dynamic_cast<ExternalEngineBackend*>(first.get());
    ASSERT_NE(oldBackend, nullptr);
    SinkRecorder oldRun;
    ASSERT_TRUE(startRun(*oldBackend, oldRun));
    // Up, with its SIGTERM handler set, once it has the start line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivedTypes(oldEngine.copyPath()).contains(u"start"); },
                                kEngineWaitMs));
    const pid_t oldPid = oldBackend->processId();
    EXPECT_EQ(factory.makeRecognitionBackend(DictationEngineKind::external), first);

    settings.setValue(DictationEngineDefaultsKey::external, stored(newEngine.process()));
    const auto second = factory.makeRecognitionBackend(DictationEngineKind::external);
    ASSERT_NE(second, first);
    auto* newBackend = dynamic_cast<ExternalEngineBackend*>(second.get());
    ASSERT_NE(newBackend, nullptr);
    EXPECT_EQ(newBackend->configuration(), newEngine.process());

    EXPECT_TRUE(QTest::qWaitFor([&] { return receivedTypes(oldEngine.copyPath()).contains(u"#SIGTERM"); },
                                kEngineWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return processState(oldPid) == '\0'; }, kEngineWaitMs));
    // A whole run on the new engine, meanwhile the old run would have heard any report.
    SinkRecorder newRun;
    fullRun(*newBackend, newRun);
    EXPECT_EQ(newRun.segments(), scriptedSegments());
    EXPECT_TRUE(oldRun.failures().empty());
    EXPECT_TRUE(oldRun.segments().empty());

    // The shared slot outlives the test: its engine is ended here.
    ExternalBackendSlot& slot = ExternalBackendSlot::shared();
    slot.held.unload();
    slot = ExternalBackendSlot();
}

}  // namespace
}  // namespace orbly
