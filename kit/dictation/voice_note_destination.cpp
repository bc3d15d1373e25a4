/*
 * Keeps one row per destination with its case name and English title, and reads the names and the
 * reverse lookup from it. displayName hands the English title to L10n::string for the localised
 * one.
 */
#include "kit/dictation/voice_note_destination.h"

#include "kit/foundation/l10n.h"

namespace orbly {

namespace {

struct Row {
    VoiceNoteDestination destination;
    const char16_t* raw;
    const char* title;
};

constexpr std::array<Row, 2> kRows{{
    {VoiceNoteDestination::notes, u"notes", "New note in Notes"},
    {VoiceNoteDestination::reminders, u"reminders", "New reminder"},
}};

// The enum value is the index, so rows must stay in declaration order: reminders is 1, the second
// row.
const Row& rowOf(VoiceNoteDestination destination) {
    return kRows[static_cast<std::size_t>(destination)];
}

}  // namespace

QString toString(VoiceNoteDestination destination) {
    return QString::fromUtf16(rowOf(destination).raw);
}

std::optional<VoiceNoteDestination> voiceNoteDestinationFromString(QStringView text) {
    for (const Row& row : kRows) {
        if (text == QStringView(row.raw)) {
            return row.destination;
        }
    }
    return std::nullopt;
}

QString displayName(VoiceNoteDestination destination) {
    return L10n::string(QStringLiteral("DictationLibrary"), QString::fromUtf8(rowOf(destination).title));
}

}  // namespace orbly
