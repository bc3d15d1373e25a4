/*
 * Ties each voice-note modifier to its case name and hot-key flag in one table, and works out
 * which modifiers are still free beside a dictation trigger. symbol and available both go through
 * modifierFlag, so they follow the same table.
 */
#include "kit/dictation/voice_note_modifier.h"

namespace orbly {

namespace {

struct Row {
    VoiceNoteModifier modifier;
    const char16_t* raw;
    HotKeyModifiers flag;
};

constexpr std::array<Row, 4> kRows{{
    {VoiceNoteModifier::shift, u"shift", HotKeyModifiers::shift},
    {VoiceNoteModifier::command, u"command", HotKeyModifiers::command},
    {VoiceNoteModifier::control, u"control", HotKeyModifiers::control},
    {VoiceNoteModifier::option, u"option", HotKeyModifiers::option},
}};

// Indexes by enum value, so the rows must keep the order in which the enum declares its cases.
const Row& rowOf(VoiceNoteModifier modifier) { return kRows[static_cast<std::size_t>(modifier)]; }

}  // namespace

QString toString(VoiceNoteModifier modifier) { return QString::fromUtf16(rowOf(modifier).raw); }

std::optional<VoiceNoteModifier> voiceNoteModifierFromString(QStringView text) {
    for (const Row& row : kRows) {
        if (text == QStringView(row.raw)) {
            return row.modifier;
        }
    }
    return std::nullopt;
}

namespace VoiceNoteModifiers {

HotKeyModifiers modifierFlag(VoiceNoteModifier modifier) { return rowOf(modifier).flag; }

// Relies on the prefix ending in a one-character joiner: "Shift+" becomes "Shift".
QString symbol(VoiceNoteModifier modifier) {
    // The chord formatter's name for the key, without the "+" that joins it to the next.
    return modifierFlag(modifier).displayPrefix().chopped(1);
}

QList<VoiceNoteModifier> available(DictationTriggerKey trigger, const std::optional<HotKeySpec>& shortcut) {
    QList<VoiceNoteModifier> result;
    for (const VoiceNoteModifier modifier : allVoiceNoteModifiers) {
        switch (trigger) {
        case DictationTriggerKey::shortcut:
            // continue acts on the loop and skips the append, while break merely leaves the
            // switch. A shortcut holding command and shift leaves control and option; with no
            // shortcut set, all four remain.
            if (shortcut && shortcut->modifiers.contains(modifierFlag(modifier))) {
                continue;
            }
            break;
        case DictationTriggerKey::fn:
            break;
        case DictationTriggerKey::rightOption:
            if (modifier == VoiceNoteModifier::option) {
                continue;
            }
            break;
        }
        result.append(modifier);
    }
    return result;
}

}  // namespace VoiceNoteModifiers

}  // namespace orbly
