/*
 * Picks the recogniser for an engine kind and reads the stored configuration that decides whether
 * the external one may be used. That configuration is decoded, validated and trust-checked again
 * on each use, so a changed setting takes effect at the next call. The same check feeds the
 * selector's environment and the making of a backend, while the notice runs a shorter one to
 * explain a refusal. An external backend stays in the slot between calls; on-device ones are not
 * kept here.
 */
#include "app/dictation/recognition_backend_factory.h"

#include "app/dictation/external_engine_backend.h"
#include "app/dictation/external_engine_path_trust.h"
#include "app/dictation/on_device_speech_backend.h"
#include "kit/foundation/settings_store.h"


namespace orbly {

ExternalBackendSlot& ExternalBackendSlot::shared() {
    static ExternalBackendSlot slot;
    return slot;
}

// Settings and slot are kept by reference, so both must outlive the factory.
RecognitionBackendFactory::RecognitionBackendFactory(const SettingsStore& settings, std::optional<QString> installRoot,
                                                     Makers makers, ExternalBackendSlot& slot)
    : settings_(settings), installRoot_(std::move(installRoot)), makers_(std::move(makers)), slot_(slot) {}

RecognitionBackendFactory RecognitionBackendFactory::forApp(const SettingsStore& settings) {
    Makers makers;
    makers.onDevice = [] { return std::make_shared<OnDeviceSpeechBackend>(); };
    makers.external = [](const DictationExternalEngineConfiguration& configuration) {
        auto backend = ExternalEngineBackend::make(configuration);
        // Weak, so the unload function does not itself keep the backend alive. It also keeps the
        // concrete type, since `unload` is called on ExternalEngineBackend and not through the
        // base pointer in the slot.
        const std::weak_ptr<ExternalEngineBackend> weak = backend;
        return ExternalRecognitionBackend{backend, [weak] {
                                              if (auto held = weak.lock()) {
                                                  held->unload();
                                              }
                                          }};
    };
    makers.isTrusted = &ExternalEngineBackend::pathIsTrusted;
    makers.refusal = &ExternalEngineBackend::pathRefusal;
    return RecognitionBackendFactory(settings, appInstallRoot(), std::move(makers));
}

std::optional<QString> RecognitionBackendFactory::appInstallRoot() { return ExternalEnginePathTrust::appInstallRoot(); }

std::optional<DictationExternalEngineConfiguration> RecognitionBackendFactory::usableExternalConfiguration() const {
    auto configuration =
        DictationExternalEngineConfiguration::decode(settings_.dataValue(DictationEngineDefaultsKey::external));
    if (!configuration || !configuration->isUsable(installRoot_)) {
        return std::nullopt;
    }
    // `refusal` wins when set, and no refusal means trusted. With neither function set the result
    // is false.
    const bool trusted = makers_.refusal ? !makers_.refusal(*configuration)
                                         : makers_.isTrusted && makers_.isTrusted(*configuration);
    if (!trusted) {
        return std::nullopt;
    }
    return configuration;
}

std::optional<QString> RecognitionBackendFactory::externalEngineNotice() const {
    const auto configuration =
        DictationExternalEngineConfiguration::decode(settings_.dataValue(DictationEngineDefaultsKey::external));
    if (!configuration || !makers_.refusal) {
        return std::nullopt;
    }
    // A refusal is worth telling only to a user who asked for the engine; a leftover configuration
    // that is switched off and not the stored kind stays silent.
    const bool chosen = DictationEngineSelector::storedKind(settings_) == DictationEngineKind::external;
    if (!chosen && !configuration->enabled) {
        return std::nullopt;
    }
    const auto refused = makers_.refusal(*configuration);
    if (!refused) {
        return std::nullopt;
    }
    return DictationError::engineRefused(refused->text()).message();
}

DictationEngineEnvironment RecognitionBackendFactory::currentEnvironment() const {
    DictationEngineEnvironment environment;
    environment.osMajorVersion = 0;
    environment.hasSpeechAnalyzerSDK = true;
    environment.externalEngineReady = usableExternalConfiguration().has_value();
    return environment;
}

std::shared_ptr<RecognitionBackend> RecognitionBackendFactory::makeRecognitionBackend(DictationEngineKind kind) {
    if (kind == DictationEngineKind::external && makers_.external) {
        if (auto configuration = usableExternalConfiguration()) {
            // The configuration is compared by value, so saving the same settings again keeps the
            // running engine.
            if (slot_.held.backend && slot_.configuration == configuration) {
                return slot_.held.backend;
            }
            // Engines may still share the old backend, so letting go of the slot's pointer would
            // not be enough to end it; it is unloaded explicitly before the new one is made.
            if (slot_.held.backend && slot_.held.unload) {
                slot_.held.unload();
            }
            slot_.held = makers_.external(*configuration);
            slot_.configuration = std::move(configuration);
            // A maker that gave no backend falls through to the on-device one. The null in the
            // slot fails the reuse test above, so the next call tries the maker again.
            if (slot_.held.backend) {
                return slot_.held.backend;
            }
        }
    }
    // Called without a check, unlike `external`, so `onDevice` must be set in every Makers.
    return makers_.onDevice();
}

}  // namespace orbly
