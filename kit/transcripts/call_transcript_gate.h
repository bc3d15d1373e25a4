#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// Why transcription cannot start, in order of precedence.
enum class CallTranscriptBlocker { managedDisabled, unsupportedSystem, featureOff, screenLocked, noCall };

inline constexpr std::array<CallTranscriptBlocker, 5> allCallTranscriptBlockers{
    CallTranscriptBlocker::managedDisabled, CallTranscriptBlocker::unsupportedSystem,
    CallTranscriptBlocker::featureOff, CallTranscriptBlocker::screenLocked, CallTranscriptBlocker::noCall};

QString toString(CallTranscriptBlocker blocker);
std::optional<CallTranscriptBlocker> callTranscriptBlockerFromString(QStringView text);
// The localised text shown to the user.
QString message(CallTranscriptBlocker blocker);

// Whether transcription is possible at all, as the owner observes it.
struct CallTranscriptGate {
    bool featureEnabled = false;   // the jar that owns call transcripts is on
    bool screenLocked = false;
    bool managedDisabled = false;  // an administrator switched call transcripts off
    bool systemSupported = false;

    bool isOpen() const { return featureEnabled && systemSupported && !screenLocked && !managedDisabled; }
    // The first of managedDisabled, unsupportedSystem, featureOff and screenLocked that
    // applies; nothing when the gate is open.
    std::optional<CallTranscriptBlocker> blocker() const;

    bool operator==(const CallTranscriptGate&) const = default;
};

}  // namespace orbly
