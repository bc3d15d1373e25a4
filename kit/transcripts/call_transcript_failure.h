#pragma once

#include "kit/dictation/dictation_error.h"
#include "kit/dictation/system_permission.h"
#include "kit/transcripts/call_transcript_gate.h"

#include <QString>

#include <cstdint>
#include <utility>

namespace orbly {

// A text of the "CallTranscript" table: the English text is key and default.
QString callTranscriptText(const char* english);

// What went wrong with a call transcript, with the text shown to the user.
struct CallTranscriptFailure {
    enum class Kind { permissionDenied, tapFailed, engine, blocked, unsupportedSystem, noCallAudio };

    // Shared by the blocker and the failure of the same name.
    static constexpr const char* unsupportedSystemText = "Call transcripts need PulseAudio or PipeWire.";

    Kind kind = Kind::noCallAudio;
    SystemPermission permission = SystemPermission::microphone;     // permissionDenied only
    std::int32_t status = 0;                                        // tapFailed only
    DictationError error;                                           // engine only
    CallTranscriptBlocker blocker = CallTranscriptBlocker::noCall;  // blocked only

    static CallTranscriptFailure permissionDenied(SystemPermission permission) {
        auto failure = of(Kind::permissionDenied);
        failure.permission = permission;
        return failure;
    }
    static CallTranscriptFailure tapFailed(std::int32_t status) {
        auto failure = of(Kind::tapFailed);
        failure.status = status;
        return failure;
    }
    static CallTranscriptFailure engine(DictationError error) {
        auto failure = of(Kind::engine);
        failure.error = std::move(error);
        return failure;
    }
    static CallTranscriptFailure blocked(CallTranscriptBlocker blocker) {
        auto failure = of(Kind::blocked);
        failure.blocker = blocker;
        return failure;
    }
    static CallTranscriptFailure unsupportedSystem() { return of(Kind::unsupportedSystem); }
    static CallTranscriptFailure noCallAudio() { return of(Kind::noCallAudio); }

    // The localised text; a tap failure's status is not shown.
    QString message() const;

    // The kind and the payload that kind carries.
    bool operator==(const CallTranscriptFailure& other) const;

private:
    static CallTranscriptFailure of(Kind kind) {
        CallTranscriptFailure failure;
        failure.kind = kind;
        return failure;
    }
};

}  // namespace orbly
