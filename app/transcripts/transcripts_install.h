#pragma once

#include "kit/dictation/dictation_locale.h"

class QLocale;
class QObject;

namespace orbly {

struct FeatureContext;

namespace transcripts {

// The call-transcript feature.
void install(FeatureContext& context);

// Tells the permission centre (as its object; null: nothing) that the call side was heard, so
// system-audio recording reads granted, and has it read again.
void recordSystemAudioHeard(QObject* permissions);

// The language both sides are recognised in: the system locale's, where the C (POSIX) locale,
// which names no language, reads as English (en-US).
DictationLocale recognitionLocale(const QLocale& system);

}  // namespace transcripts
}  // namespace orbly
