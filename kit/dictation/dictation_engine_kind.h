#pragma once

#include "kit/dictation/app_category.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace orbly {

class SettingsStore;

// The recognition engines a run can get. Raw values and engine ids are stored and logged
// as they stand; on this system `appleOnDevice` is the built-in on-device recogniser.
enum class DictationEngineKind { automatic, appleSpeechAnalyzer, appleOnDevice, external };

inline constexpr std::array<DictationEngineKind, 4> allDictationEngineKinds{
    DictationEngineKind::automatic, DictationEngineKind::appleSpeechAnalyzer, DictationEngineKind::appleOnDevice,
    DictationEngineKind::external};

// The case name.
QString toString(DictationEngineKind kind);
// Exactly a case name; anything else is no kind.
std::optional<DictationEngineKind> dictationEngineKindFromString(QStringView text);
// The identifier the engine's backend reports ("apple.sfSpeech", …).
QString engineID(DictationEngineKind kind);

// The facts the engine choice depends on.
struct DictationEngineEnvironment {
    int osMajorVersion = 0;
    bool hasSpeechAnalyzerSDK = true;
    bool externalEngineReady = false;

    bool supportsSpeechAnalyzer() const { return osMajorVersion >= 26 && hasSpeechAnalyzerSDK; }
    bool operator==(const DictationEngineEnvironment&) const = default;
};

namespace DictationEngineSelector {

// The engine a run gets, never automatic. The external engine serves dictation only.
DictationEngineKind resolve(DictationEngineKind stored, DictationPurpose purpose,
                            const DictationEngineEnvironment& environment);
// The kinds that can be offered, in a fixed order.
std::vector<DictationEngineKind> availableKinds(const DictationEngineEnvironment& environment);
// The stored choice: "dictation.engine.kind" as a case name, automatic when missing or
// anything else. Never written back.
DictationEngineKind storedKind(const SettingsStore& settings);

}  // namespace DictationEngineSelector

namespace DictationEngineDefaultsKey {

inline const QString kind = QStringLiteral("dictation.engine.kind");
inline const QString ducking = QStringLiteral("orbly.dictation.ducking");
inline const QString allowBluetoothMicrophone = QStringLiteral("dictation.engine.allowBluetoothMicrophone");
inline const QString refine = QStringLiteral("orbly.dictation.refine");
inline const QString external = QStringLiteral("dictation.engine.external");
inline const QString duckingMarker = QStringLiteral("dictation.engine.duckingMarker");

}  // namespace DictationEngineDefaultsKey

// When an idle external engine is stopped. Times are seconds on one clock.
struct DictationEngineIdlePolicy {
    double unloadAfter = 600;

    // Never while busy; otherwise once `unloadAfter` has passed since the last use.
    bool shouldUnload(double lastUse, double now, bool busy) const { return !busy && now - lastUse >= unloadAfter; }
    double unloadDeadline(double lastUse) const { return lastUse + unloadAfter; }

    bool operator==(const DictationEngineIdlePolicy&) const = default;
};

}  // namespace orbly
