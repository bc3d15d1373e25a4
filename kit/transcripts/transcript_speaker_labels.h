#pragma once

#include "kit/calls/transcript_turn.h"
#include "kit/foundation/uuid.h"

#include <QString>

#include <map>
#include <vector>

namespace orbly {

// One span of one voice on the session's time line, as speaker diarization reports it.
struct DiarizationSegment {
    double start = 0;
    double end = 0;
    int cluster = 0;  // the diarizer's voice id; only equality matters

    bool operator==(const DiarizationSegment&) const = default;
};

// Readable labels for the call side, which mixes every remote participant into one
// speaker.
namespace TranscriptSpeakerLabels {

// Turn id → "Speaker N" for each call turn (final or partial) after the voice that overlaps
// it most; voices are numbered from 1 in the order they first speak. Empty with fewer than
// two voices; `you` turns and turns that overlap no span get no entry.
std::map<Uuid, QString> apply(const std::vector<TranscriptTurn>& turns, const std::vector<DiarizationSegment>& segments);

}  // namespace TranscriptSpeakerLabels

}  // namespace orbly
