/*
 * Translates engine kinds to and from text and settles which engine a run gets. A setting is read
 * by storedKind, which parses it as a case name, and resolve turns such a choice into a concrete
 * engine for the given purpose and environment. Nothing is cached here, so a changed setting or
 * environment shows at the next call.
 */
#include "kit/dictation/dictation_engine_kind.h"

#include "kit/foundation/settings_store.h"

namespace orbly {

QString toString(DictationEngineKind kind) {
    switch (kind) {
    case DictationEngineKind::automatic:
        return QStringLiteral("automatic");
    case DictationEngineKind::appleSpeechAnalyzer:
        return QStringLiteral("appleSpeechAnalyzer");
    case DictationEngineKind::appleOnDevice:
        return QStringLiteral("appleOnDevice");
    case DictationEngineKind::external:
        return QStringLiteral("external");
    }
    // Reached only by a value outside the enumerators; the result is a null string.
    return {};
}

std::optional<DictationEngineKind> dictationEngineKindFromString(QStringView text) {
    for (const DictationEngineKind kind : allDictationEngineKinds) {
        // Comparing against toString keeps parsing its exact inverse, so a new kind must also be
        // added to allDictationEngineKinds to be readable. Case matters.
        if (text == toString(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

// These ids are not case names: "apple.sfSpeech" passed to dictationEngineKindFromString gives no
// kind.
QString engineID(DictationEngineKind kind) {
    switch (kind) {
    case DictationEngineKind::automatic:
        return QStringLiteral("automatic");
    case DictationEngineKind::appleSpeechAnalyzer:
        return QStringLiteral("apple.speechAnalyzer");
    case DictationEngineKind::appleOnDevice:
        return QStringLiteral("apple.sfSpeech");
    case DictationEngineKind::external:
        return QStringLiteral("external");
    }
    return {};
}

namespace DictationEngineSelector {

DictationEngineKind resolve(DictationEngineKind stored, DictationPurpose purpose,
                            const DictationEngineEnvironment& environment) {
    // The fallback for every choice that cannot be met. With osMajorVersion 25, a stored
    // appleSpeechAnalyzer therefore resolves to appleOnDevice.
    const DictationEngineKind base = environment.supportsSpeechAnalyzer() ? DictationEngineKind::appleSpeechAnalyzer
                                                                          : DictationEngineKind::appleOnDevice;
    switch (stored) {
    case DictationEngineKind::automatic:
    case DictationEngineKind::appleSpeechAnalyzer:
        return base;
    // An explicit on-device choice holds even where the speech analyzer is supported.
    case DictationEngineKind::appleOnDevice:
        return DictationEngineKind::appleOnDevice;
    case DictationEngineKind::external:
        // Both conditions are needed: a ready external engine still yields to the base engine for
        // another purpose, although availableKinds, which knows no purpose, lists it.
        if (environment.externalEngineReady && purpose == DictationPurpose::dictation) {
            return DictationEngineKind::external;
        }
        return base;
    }
    return base;
}

std::vector<DictationEngineKind> availableKinds(const DictationEngineEnvironment& environment) {
    std::vector<DictationEngineKind> kinds{DictationEngineKind::automatic};
    if (environment.supportsSpeechAnalyzer()) {
        kinds.push_back(DictationEngineKind::appleSpeechAnalyzer);
    }
    kinds.push_back(DictationEngineKind::appleOnDevice);
    if (environment.externalEngineReady) {
        kinds.push_back(DictationEngineKind::external);
    }
    return kinds;
}

DictationEngineKind storedKind(const SettingsStore& settings) {
    const auto text = settings.stringValue(DictationEngineDefaultsKey::kind);
    if (!text) {
        return DictationEngineKind::automatic;
    }
    // An unknown name reads as automatic, the same as a missing setting.
    return dictationEngineKindFromString(*text).value_or(DictationEngineKind::automatic);
}

}  // namespace DictationEngineSelector

}  // namespace orbly
