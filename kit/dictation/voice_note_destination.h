#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// Where a voice note goes instead of the front app.
enum class VoiceNoteDestination { notes, reminders };

inline constexpr std::array<VoiceNoteDestination, 2> allVoiceNoteDestinations{VoiceNoteDestination::notes,
                                                                              VoiceNoteDestination::reminders};

// The case name; any other text, compared exactly, is no destination.
QString toString(VoiceNoteDestination destination);
std::optional<VoiceNoteDestination> voiceNoteDestinationFromString(QStringView text);
// The localised title ("New note in Notes", "New reminder").
QString displayName(VoiceNoteDestination destination);

}  // namespace orbly
