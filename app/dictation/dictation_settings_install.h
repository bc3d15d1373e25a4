#pragma once

#include "kit/dictation/dictation_locale.h"

#include <functional>
#include <memory>

namespace orbly {

struct DictationSettings;
struct FeatureContext;
class DictationHotKey;
class DictationLibraryHost;
class DictationShortcutRecording;
class VoiceNoteRouter;

namespace platform {
class Platform;
}

namespace dictation {

// The set-up window and the settings window's Dictation section of one app: adds the
// section's maker under "dictation" and gives back the window's opener (for the
// "dictation.setup" command). The library host, the router, the hot key and the recording
// notice outlive the app's run; every recording of the window's recorder suspends the hot key
// and posts the notice.
std::function<void()> installSettings(FeatureContext& context, DictationLibraryHost& library, VoiceNoteRouter& router,
                                      DictationHotKey& hotKey, DictationShortcutRecording& recording);

// Whether a run of dictation would use the on-device recogniser, which needs speech
// recognition, for the stored engine choice.
bool runNeedsSpeechRecognition(FeatureContext& context);

// A run's locale for the settings' language choice: the keyboard layout's languages, the
// desktop's preferred languages and the system locale's region, with no supported list.
DictationLocale resolvedRunLocale(platform::Platform& platform, const DictationSettings& settings);

}  // namespace dictation
}  // namespace orbly
