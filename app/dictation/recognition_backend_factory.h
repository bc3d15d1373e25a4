#pragma once

#include "app/dictation/external_engine_path_trust.h"
#include "app/dictation/recognition_backend.h"
#include "kit/dictation/dictation_engine_kind.h"
#include "kit/dictation/dictation_external_engine_configuration.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orbly {

class SettingsStore;

// An external-engine backend as the factory keeps it: the recogniser, and how to close its
// connection and end its process when a changed configuration replaces it.
struct ExternalRecognitionBackend {
    std::shared_ptr<RecognitionBackend> backend;
    std::function<void()> unload;
};

// The one external backend of the process, shared by every engine made while its
// configuration stays the same. Only the factory fills or replaces it; it stays when its
// engine unloads itself while idle. Main thread only.
struct ExternalBackendSlot {
    std::optional<DictationExternalEngineConfiguration> configuration;
    ExternalRecognitionBackend held;

    static ExternalBackendSlot& shared();
};

// Every engine set-up (dictation, the teleprompter, call transcripts) gets its backend and
// the selector's environment here. Main thread only.
//
// The seam: the recognisers come from `Makers`. The on-device maker gives a new
// `OnDeviceSpeechBackend`; the external maker gives an `ExternalEngineBackend`, whose
// `pathIsTrusted` is the trust check. `forApp` is the app's wiring.
class RecognitionBackendFactory {
public:
    struct Makers {
        std::function<std::shared_ptr<RecognitionBackend>()> onDevice;
        // A new backend for a configuration that passed the checks.
        std::function<ExternalRecognitionBackend(const DictationExternalEngineConfiguration&)> external;
        // Whether the configured engine's files may be run (who owns and may write them).
        // Asked only about a configuration that `validate` accepts; unset trusts nothing.
        std::function<bool(const DictationExternalEngineConfiguration&)> isTrusted;
        // Why not, where it can tell; when set it decides instead of isTrusted.
        std::function<std::optional<ExternalEngineRefusal>(const DictationExternalEngineConfiguration&)> refusal = {};
    };

    // `installRoot`: the folder holding bin/Orbly, whose files an external engine may not be.
    RecognitionBackendFactory(const SettingsStore& settings, std::optional<QString> installRoot, Makers makers,
                              ExternalBackendSlot& slot = ExternalBackendSlot::shared());

    // The app's: the on-device backend over the XDG data folders, the shared slot, the
    // install root of the running executable.
    static RecognitionBackendFactory forApp(const SettingsStore& settings);
    static std::optional<QString> appInstallRoot();

    // The backend for a resolved kind; never fails. `external` gives the shared backend
    // while its configuration is unchanged, a new one in the slot (the old one unloaded)
    // when it changed, and a new on-device backend when none is stored, it does not
    // decode or validate, or it is not trusted (the slot left as it is). Every other kind
    // gives a new on-device backend: Linux has no speech analyser.
    std::shared_ptr<RecognitionBackend> makeRecognitionBackend(DictationEngineKind kind);

    // What the selector needs: no macOS version (0), the analyser's interface built in,
    // and whether a stored external engine decodes, validates and is trusted.
    DictationEngineEnvironment currentEnvironment() const;

    // The stored configuration under "dictation.engine.external" when it passes every
    // check; nothing otherwise.
    std::optional<DictationExternalEngineConfiguration> usableExternalConfiguration() const;

    // "External engine not used: <reason>" when the user chose the external engine (the
    // stored kind, or a configuration switched on) and it may not run; nothing otherwise.
    std::optional<QString> externalEngineNotice() const;

private:
    const SettingsStore& settings_;
    std::optional<QString> installRoot_;
    Makers makers_;
    ExternalBackendSlot& slot_;
};

}  // namespace orbly
