#pragma once

#include "kit/dictation/compiled_dictionary.h"
#include "kit/dictation/dictation_context.h"
#include "kit/dictation/dictation_locale.h"
#include "kit/dictation/dictation_mode_overrides.h"
#include "kit/dictation/dictation_request.h"
#include "kit/dictation/dictation_settings.h"
#include "kit/dictation/dictation_text_pipeline.h"
#include "kit/notch/hot_key_spec.h"

#include <QList>

#include <optional>

namespace orbly {

// What a dictation run starts with.
namespace DictationRunSetup {

// A microphone dictation in the context's style: the user's override for the site or app,
// else the category's default; the dictionary's vocabulary as the recogniser's hints.
DictationRequest makeRequest(const DictationLocale& locale, const DictationContext& context,
                             const CompiledDictionary& dictionary, const DictationModeOverrides& overrides);

// With voice notes on and a usable modifier: a run from the voice-note hot key, or a
// hold-key run whose modifier snapshot holds the voice-note modifier.
bool isVoiceNote(const DictationSettings& settings, bool fromVoiceNoteHotKey,
                 std::optional<HotKeyModifiers> heldModifiers);

// One case-insensitive replacement per heard phrase that differs from its written form in
// more than letter case; most words first, then by phrase in code-point order.
QList<DictationReplacement> replacements(const CompiledDictionary& dictionary);

}  // namespace DictationRunSetup

}  // namespace orbly
