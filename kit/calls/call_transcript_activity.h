#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// The payload of the live activity of a running call transcript.
struct CallTranscriptActivity {
    enum class State { transcribing, paused, ended };

    State state = State::transcribing;
    double startedAt = 0;  // seconds since 2001-01-01 00:00:00 UTC
    QString callID;        // the id of the call being transcribed

    bool isOngoing() const { return state != State::ended; }

    // State, startedAt (a NaN equals nothing) and callID.
    bool operator==(const CallTranscriptActivity& other) const;
};

inline constexpr std::array<CallTranscriptActivity::State, 3> allCallTranscriptStates{
    CallTranscriptActivity::State::transcribing, CallTranscriptActivity::State::paused,
    CallTranscriptActivity::State::ended};

// "transcribing", "paused", "ended".
QString toString(CallTranscriptActivity::State state);
std::optional<CallTranscriptActivity::State> callTranscriptStateFromString(QStringView text);

}  // namespace orbly
