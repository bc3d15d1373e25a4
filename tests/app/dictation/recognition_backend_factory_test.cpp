/*
 * Checks which recognition backend a stored configuration and an engine kind lead to. The factory
 * reads the external engine's configuration from the settings, refuses it or compares it with the
 * one in the slot, and then reuses the held backend, replaces it or falls back to an on-device
 * one. The slot outlives a single factory, so a running engine carries over from one call to the
 * next. Counting makers and a preset slot show which path was taken. The environment and the
 * notice to the user are checked against the same stored configurations.
 */
#include "app/dictation/recognition_backend_factory.h"

#include "kit/foundation/settings_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace orbly {
namespace {

// Does no recognition and drops the callbacks it is given, so code that waits for one of them
// would wait forever. The tests compare only its id and its pointer: the id tells the kind of
// backend, the pointer tells whether an instance was reused.
class FakeBackend final : public RecognitionBackend {
public:
    explicit FakeBackend(QString id) : id_(std::move(id)) {}
    QString id() const override { return id_; }
    void availability(const DictationRequest&, std::function<void(DictationAvailability)>) override {}
    void prepare(const DictationRequest&, std::function<void(std::expected<void, DictationError>)>) override {}
    std::expected<void, DictationError> preflight(const DictationRequest&) override { return {}; }
    void start(const DictationRequest&, RecognitionSink,
               std::function<void(std::expected<std::optional<platform::AudioFormat>, RecognitionStartError>)>) override {}
    void append(const platform::AudioBuffer&) override {}
    void endAudio(std::function<void()>) override {}
    void cancel() override {}

private:
    QString id_;
};

const QString installRoot = QStringLiteral("/opt/orbly");

// The defaults describe an engine the factory accepts: switched on, with an absolute path outside
// the install root. A test changes only the part it wants refused.
DictationExternalEngineConfiguration engine(QStringList arguments, bool enabled = true,
                                            QString path = QStringLiteral("/home/me/engine/run")) {
    DictationExternalEngineConfiguration configuration;
    configuration.enabled = enabled;
    configuration.name = QStringLiteral("My engine");
    configuration.transport = DictationExternalEngineConfiguration::Transport::process(std::move(path), arguments);
    return configuration;
}

// Writes the JSON form that the factory decodes from the settings, with path and arguments nested
// under transport and process. It must decode to a configuration equal to the one passed in, or
// the "unchanged" case would replace the running engine.
QByteArray stored(const DictationExternalEngineConfiguration& configuration) {
    const QJsonObject transport{{QStringLiteral("process"),
                                 QJsonObject{{QStringLiteral("path"), configuration.transport.path},
                                             {QStringLiteral("arguments"),
                                              QJsonArray::fromStringList(configuration.transport.arguments)}}}};
    return QJsonDocument(QJsonObject{{QStringLiteral("enabled"), configuration.enabled},
                                     {QStringLiteral("name"), configuration.name},
                                     {QStringLiteral("transport"), transport}})
        .toJson(QJsonDocument::Compact);
}

// The makers with counters, over a trust check that refuses one path.
struct Harness {
    // Settings and slot live here and not in the factory, so a test can fill them before a call
    // and inspect the slot after the factory is gone.
    MemorySettingsStore settings;
    ExternalBackendSlot slot;
    int onDeviceMade = 0;
    std::vector<DictationExternalEngineConfiguration> externalMade;
    int unloads = 0;
    QString untrustedPath = QStringLiteral("/home/me/untrusted/run");

    // The makers capture this harness, so a factory must not be used after its harness is
    // destroyed. Each call gives a new factory over the same settings, slot and counters.
    RecognitionBackendFactory factory() {
        RecognitionBackendFactory::Makers makers;
        makers.onDevice = [this] {
            ++onDeviceMade;
            return std::make_shared<FakeBackend>(QStringLiteral("apple.sfSpeech"));
        };
        // Keeps the configuration as the factory decoded it, so that a test can compare it with
        // what ends up in the slot. The second member is the unload step, which only counts here.
        makers.external = [this](const DictationExternalEngineConfiguration& configuration) {
            externalMade.push_back(configuration);
            return ExternalRecognitionBackend{std::make_shared<FakeBackend>(QStringLiteral("external")),
                                              [this] { ++unloads; }};
        };
        makers.isTrusted = [this](const DictationExternalEngineConfiguration& configuration) {
            return configuration.transport.path != untrustedPath;
        };
        return RecognitionBackendFactory(settings, installRoot, std::move(makers), slot);
    }
};

TEST(RecognitionBackendFactory, ExternalKindByStoredConfiguration) {
    const auto running = engine({QStringLiteral("--model"), QStringLiteral("small")});
    enum class Outcome { onDevice, sameExternal, newExternal };
    const struct {
        const char* name;
        std::optional<QByteArray> data;
        DictationEngineKind kind;
        Outcome outcome;
    } cases[] = {
        {"configuration missing", std::nullopt, DictationEngineKind::external, Outcome::onDevice},
        {"not decodable", QByteArray("{\"enabled\":true"), DictationEngineKind::external, Outcome::onDevice},
        {"disabled", stored(engine(running.transport.arguments, false)), DictationEngineKind::external,
         Outcome::onDevice},
        {"inside the install tree",
         stored(engine(running.transport.arguments, true, installRoot + QStringLiteral("/libexec/orbly/engine"))),
         DictationEngineKind::external, Outcome::onDevice},
        {"untrusted", stored(engine(running.transport.arguments, true, QStringLiteral("/home/me/untrusted/run"))),
         DictationEngineKind::external, Outcome::onDevice},
        {"unchanged", stored(running), DictationEngineKind::external, Outcome::sameExternal},
        {"arguments reordered", stored(engine({QStringLiteral("small"), QStringLiteral("--model")})),
         DictationEngineKind::external, Outcome::newExternal},
        {"another name", stored([&] {
             auto renamed = running;
             renamed.name = QStringLiteral("Renamed");
             return renamed;
         }()),
         DictationEngineKind::external, Outcome::newExternal},
        {"speech analyser", stored(running), DictationEngineKind::appleSpeechAnalyzer, Outcome::onDevice},
        {"on-device", stored(running), DictationEngineKind::appleOnDevice, Outcome::onDevice},
        {"automatic", stored(running), DictationEngineKind::automatic, Outcome::onDevice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness harness;
        // An external engine already runs with `running`.
        auto held = std::make_shared<FakeBackend>(QStringLiteral("external"));
        // The slot is filled by hand, as if an earlier call had made this engine. Its
        // configuration must be set along with the backend, because the factory decides between
        // reuse and replacement by comparing configurations.
        harness.slot.configuration = running;
        harness.slot.held = {held, [&harness] { ++harness.unloads; }};
        if (c.data) {
            harness.settings.setValue(DictationEngineDefaultsKey::external, *c.data);
        }

        const auto backend = harness.factory().makeRecognitionBackend(c.kind);
        ASSERT_TRUE(backend);
        switch (c.outcome) {
        case Outcome::onDevice:
            // Falling back does not end the engine that is already running: it is not unloaded,
            // and backend and configuration stay in the slot for a later external request.
            EXPECT_EQ(backend->id(), QStringLiteral("apple.sfSpeech"));
            EXPECT_EQ(harness.onDeviceMade, 1);
            EXPECT_EQ(harness.unloads, 0);
            EXPECT_EQ(harness.slot.held.backend, held);
            EXPECT_EQ(harness.slot.configuration, running);
            break;
        case Outcome::sameExternal:
            // Equality of the pointers is what shows reuse, since a newly made external fake would
            // carry the same id.
            EXPECT_EQ(backend, held);
            EXPECT_EQ(harness.unloads, 0);
            EXPECT_TRUE(harness.externalMade.empty());
            break;
        case Outcome::newExternal:
            // The replaced engine is unloaded exactly once, through the closure that was stored
            // beside it in the slot.
            EXPECT_EQ(harness.unloads, 1);
            // Stops the case here when nothing was made, because front() on an empty vector is
            // undefined.
            ASSERT_EQ(harness.externalMade.size(), 1u);
            EXPECT_NE(backend, held);
            EXPECT_EQ(backend->id(), QStringLiteral("external"));
            // Backend and configuration must change together. A new backend beside the old
            // configuration would make the next call replace it again.
            EXPECT_EQ(harness.slot.held.backend, backend);
            EXPECT_EQ(harness.slot.configuration, harness.externalMade.front());
            EXPECT_NE(harness.slot.configuration, running);
            break;
        }
        if (c.outcome != Outcome::newExternal) {
            EXPECT_TRUE(harness.externalMade.empty());
        }
    }
}

TEST(RecognitionBackendFactory, EmptySlotIsFilledOnceAndOnDeviceBackendsAreNeverShared) {
    Harness harness;
    harness.settings.setValue(DictationEngineDefaultsKey::external, stored(engine({QStringLiteral("-v")})));
    auto factory = harness.factory();

    const auto first = factory.makeRecognitionBackend(DictationEngineKind::external);
    const auto second = factory.makeRecognitionBackend(DictationEngineKind::external);
    // The first call fills the empty slot and has nothing to unload; the second finds an equal
    // configuration there and returns the same instance.
    EXPECT_EQ(first, second);
    EXPECT_EQ(harness.externalMade.size(), 1u);
    EXPECT_EQ(harness.unloads, 0);

    // Both temporaries live until the end of the statement, so the second backend cannot reuse the
    // address of the first and the pointer comparison is meaningful.
    EXPECT_NE(factory.makeRecognitionBackend(DictationEngineKind::appleOnDevice),
              factory.makeRecognitionBackend(DictationEngineKind::appleOnDevice));
}

TEST(RecognitionBackendFactory, EnvironmentReportsTheExternalEngineReadyOnlyWhenUsableAndTrusted) {
    const struct {
        const char* name;
        std::optional<QByteArray> data;
        bool ready;
    } cases[] = {
        {"no configuration", std::nullopt, false},
        {"trusted", stored(engine({})), true},
        {"disabled", stored(engine({}, false)), false},
        {"relative path", stored(engine({}, true, QStringLiteral("engine/run"))), false},
        {"the app itself", stored(engine({}, true, installRoot + QStringLiteral("/bin/Orbly"))), false},
        {"untrusted", stored(engine({}, true, QStringLiteral("/home/me/untrusted/run"))), false},
        {"too large", QByteArray(16385, ' '), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness harness;
        if (c.data) {
            harness.settings.setValue(DictationEngineDefaultsKey::external, *c.data);
        }
        const DictationEngineEnvironment environment = harness.factory().currentEnvironment();
        // These two values do not depend on the stored engine, so they are the same in every case.
        EXPECT_EQ(environment.osMajorVersion, 0);
        EXPECT_TRUE(environment.hasSpeechAnalyzerSDK);
        EXPECT_EQ(environment.externalEngineReady, c.ready);
    }
}

// The app's trust check looks at the file system: an engine that is not there is refused.
TEST(RecognitionBackendFactory, AppWiringRefusesAnEngineThatIsNotThere) {
    MemorySettingsStore settings;
    settings.setValue(DictationEngineDefaultsKey::external, stored(engine({})));
    ExternalBackendSlot& slot = ExternalBackendSlot::shared();
    // The shared slot belongs to the whole process and may already hold something from earlier
    // use. The test therefore compares with the state it found and does not expect an empty slot.
    const auto before = slot.held.backend;

    auto factory = RecognitionBackendFactory::forApp(settings);
    EXPECT_FALSE(factory.currentEnvironment().externalEngineReady);
    const auto backend = factory.makeRecognitionBackend(DictationEngineKind::external);
    ASSERT_TRUE(backend);
    EXPECT_EQ(backend->id(), QStringLiteral("apple.sfSpeech"));
    EXPECT_EQ(slot.held.backend, before);
}

// The user who chose an external engine is told why it is not used; one who never chose
// one (a configuration switched off, another kind) is told nothing.
TEST(RecognitionBackendFactory, ARefusedEngineThatWasChosenSaysWhy) {
    const QString path = QStringLiteral("/home/me/untrusted/run");
    const struct {
        const char* name;
        bool enabled;
        const char* kind;
        std::optional<QString> notice;
    } cases[] = {
        {"chosen by kind", true, "external", QStringLiteral("External engine not used: others can change ") + path},
        {"switched on, another kind", true, "automatic", QStringLiteral("External engine not used: others can change ") + path},
        {"switched off, chosen by kind", false, "external", QStringLiteral("External engine not used: it is switched off")},
        {"switched off, another kind", false, "automatic", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness harness;
        harness.settings.setValue(DictationEngineDefaultsKey::external, stored(engine({}, c.enabled, path)));
        harness.settings.setValue(QStringLiteral("dictation.engine.kind"), QString::fromLatin1(c.kind));
        RecognitionBackendFactory::Makers makers;
        makers.onDevice = [] { return std::make_shared<FakeBackend>(QStringLiteral("apple.sfSpeech")); };
        // As the file system's check answers for a group-writable program.
        makers.refusal = [](const DictationExternalEngineConfiguration& configuration) {
            using Kind = ExternalEngineRefusal::Kind;
            return ExternalEngineRefusal{configuration.enabled ? Kind::writableByOthers : Kind::disabled,
                                         configuration.transport.path};
        };
        const RecognitionBackendFactory factory(harness.settings, installRoot, std::move(makers), harness.slot);
        EXPECT_EQ(factory.externalEngineNotice(), c.notice);
        EXPECT_FALSE(factory.currentEnvironment().externalEngineReady);
    }
}

}  // namespace
}  // namespace orbly
