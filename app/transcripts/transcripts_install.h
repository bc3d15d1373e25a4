#pragma once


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

}  // namespace transcripts
}  // namespace orbly
