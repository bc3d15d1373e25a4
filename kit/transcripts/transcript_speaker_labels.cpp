/*
 * Gives the call's turns numbered speaker labels by matching them in time with diarization
 * segments. Clusters are numbered first, and each call turn then takes the number of the segment
 * it overlaps longest.
 */
#include "kit/transcripts/transcript_speaker_labels.h"

#include "kit/foundation/l10n.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace orbly::TranscriptSpeakerLabels {

namespace {

QString label(long long number) {
    const QList<FormatArg> args{FormatArg(number)};
    return L10n::format(QStringLiteral("CallTranscript"), QStringLiteral("Speaker %lld"), args);
}

}  // namespace

std::map<Uuid, QString> apply(const std::vector<TranscriptTurn>& turns,
                              const std::vector<DiarizationSegment>& segments) {
    std::vector<DiarizationSegment> byStart = segments;
    // NaN starts sort last, so the order stays a strict weak one.
    std::stable_sort(byStart.begin(), byStart.end(), [](const DiarizationSegment& a, const DiarizationSegment& b) {
        return a.start < b.start || (!std::isnan(a.start) && std::isnan(b.start));
    });
    // Numbers follow first appearance in time: clusters 7, 3, 7 by start become 7 = 1 and 3 = 2.
    QHash<int, long long> numbers;
    for (const auto& segment : byStart) {
        if (!numbers.contains(segment.cluster)) {
            numbers.insert(segment.cluster, numbers.size() + 1);
        }
    }
    // With a single voice there is nobody to tell apart, so no turn is labelled.
    if (numbers.size() < 2) {
        return {};
    }

    std::map<Uuid, QString> labels;
    for (const auto& turn : turns) {
        if (turn.speaker != TranscriptSpeaker::call) {
            continue;
        }
        const DiarizationSegment* best = nullptr;
        // Starting at 0 with a strict comparison leaves out segments that merely touch the turn,
        // and on a tie the earlier one in the given order wins. A turn without overlap gets no
        // entry.
        double bestOverlap = 0;
        for (const auto& segment : segments) {
            const double overlap = std::min(turn.end, segment.end) - std::max(turn.start, segment.start);
            if (overlap > bestOverlap) {
                best = &segment;
                bestOverlap = overlap;
            }
        }
        if (best) {
            labels.insert_or_assign(turn.id, label(numbers.value(best->cluster)));
        }
    }
    return labels;
}

}  // namespace orbly::TranscriptSpeakerLabels
