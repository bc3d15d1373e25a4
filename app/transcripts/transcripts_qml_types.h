#pragma once

namespace orbly {

// The call transcript views' types ("Orbly.Transcripts"): the ear and peek decisions
// (`CallTranscriptViews`). Safe to call more than once; needs a QGuiApplication.
void registerTranscriptsQmlTypes();

}  // namespace orbly
