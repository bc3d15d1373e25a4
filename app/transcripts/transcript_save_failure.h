#pragma once

#include "kit/transcripts/transcript_store.h"

#include <QString>

namespace orbly {

// What the card says when the store refused to save a transcript: the system's reason where
// a call failed ("No space left on device"), and that the transcript stays in memory and is
// saved again.
QString transcriptSaveFailureText(const TranscriptStore::Error& error);

}  // namespace orbly
