#pragma once

#include "kit/dictation/dictation_trigger_key.h"
#include "kit/notch/hot_key_spec.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// The modifier that, held with the dictation trigger, makes the run a voice note.
enum class VoiceNoteModifier { shift, command, control, option };

inline constexpr std::array<VoiceNoteModifier, 4> allVoiceNoteModifiers{
    VoiceNoteModifier::shift, VoiceNoteModifier::command, VoiceNoteModifier::control, VoiceNoteModifier::option};

// The case name; any other text, compared exactly, is no modifier.
QString toString(VoiceNoteModifier modifier);
std::optional<VoiceNoteModifier> voiceNoteModifierFromString(QStringView text);

namespace VoiceNoteModifiers {

HotKeyModifiers modifierFlag(VoiceNoteModifier modifier);
// The key's name as chords show it: "Shift", "Super", "Ctrl", "Alt".
QString symbol(VoiceNoteModifier modifier);
// The modifiers that can still mark a voice note, in case order: for the shortcut trigger
// those the shortcut does not hold already, for fn all four, for right Option all but
// option (the trigger itself).
QList<VoiceNoteModifier> available(DictationTriggerKey trigger, const std::optional<HotKeySpec>& shortcut);

}  // namespace VoiceNoteModifiers

}  // namespace orbly
