#pragma once

#include "kit/calls/transcript_turn.h"
#include "kit/dictation/dictation_segment.h"
#include "kit/foundation/uuid.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace orbly {

// Both sides' recognised speech as one transcript on the session's time line (seconds
// since the transcription started): final turns in turn order plus each side's one partial
// turn, without what the microphone heard of the call's own audio (echoes) and without what
// it heard while the user dictated.
//
// Turn order: earlier start first; at equal starts a call turn before a `you` turn, and of
// one side the earlier end first; turns equal in all of these keep their arrival order.
class TranscriptAssembler {
public:
    // The tuning. Every value is non-negative: a negative or NaN value becomes 0 when the
    // options are made, so no widened span turns inside out.
    class Options {
    public:
        explicit Options(double echoWindow = 0.6, double echoTextOverlap = 0.6, double echoTimeOverlap = 0.6,
                         int minEchoTokens = 2, double dictationPadding = 0.4, double secondsPerWord = 0.4);

        // How far around a turn call turns are searched, and each call turn's span widened,
        // when testing for an echo.
        double echoWindow() const { return echoWindow_; }
        // Share of a `you` turn's tokens that must occur among nearby call tokens.
        double echoTextOverlap() const { return echoTextOverlap_; }
        // Share of a `you` turn's duration that must lie inside the widened call spans.
        double echoTimeOverlap() const { return echoTimeOverlap_; }
        // `you` turns with fewer tokens are judged by exact match instead.
        int minEchoTokens() const { return minEchoTokens_; }
        // How far each dictation span is widened on both sides.
        double dictationPadding() const { return dictationPadding_; }
        // Assumed speaking time per token of a result without a start.
        double secondsPerWord() const { return secondsPerWord_; }

        bool operator==(const Options&) const = default;

    private:
        double echoWindow_;
        double echoTextOverlap_;
        double echoTimeOverlap_;
        int minEchoTokens_;
        double dictationPadding_;
        double secondsPerWord_;
    };

    // A closed span of seconds. Both bounds are numbers and lower ≤ upper.
    struct Range {
        double lower = 0;
        double upper = 0;
        bool operator==(const Range&) const = default;
    };

    explicit TranscriptAssembler(Options options = Options());
    // As a new assembler, holding those of the turns that are final, in turn order.
    static TranscriptAssembler resume(Options options, const std::vector<TranscriptTurn>& turns);

    const Options& options() const { return options_; }
    void setOptions(const Options& options) { options_ = options; }
    // The final turns, in turn order.
    const std::vector<TranscriptTurn>& turns() const { return turns_; }
    // Each side's current partial turn (`volatile` in other places; a keyword here).
    const std::map<TranscriptSpeaker, TranscriptTurn>& volatileTurns() const { return volatile_; }
    // Added to a side's recognition times; a missing side counts as 0.
    const std::map<TranscriptSpeaker, double>& offsets() const { return offsets_; }
    // The padded spans of the user's dictation, sorted and merged.
    const std::vector<Range>& exclusions() const { return exclusions_; }
    int droppedEchoes() const { return droppedEchoes_; }
    int droppedDictation() const { return droppedDictation_; }

    // A non-finite offset is stored as 0.
    void setOffset(TranscriptSpeaker side, double seconds);
    // Applies one recognition result of a side that arrived at session time `now`; true when
    // the final turns or the side's partial turn changed.
    bool ingest(const DictationSegment& segment, TranscriptSpeaker side, double now);
    // Records a span of the user's dictation and removes what already lies in it; true when
    // a turn was removed. A span with a NaN bound or a lower bound above the upper one holds
    // no time and changes nothing.
    bool exclude(Range range);
    // Removes that side's partial turn, or both.
    void clearVolatile(std::optional<TranscriptSpeaker> side = std::nullopt);
    // Takes the side's partial turn as final, as it stands (a recogniser cut off before its
    // final word); false when it has none.
    bool keepVolatile(TranscriptSpeaker side);
    // Flips the star of the first final turn with that id; false when there is none.
    bool toggleStar(const Uuid& id);
    // Labels the first final turn with that id when it is a call turn.
    void setSpeakerLabel(const std::optional<QString>& label, const Uuid& id);
    // The last max(0, limit) final turns and both partial turns, in turn order.
    std::vector<TranscriptTurn> recentTurns(int limit) const;
    // The largest end of the final turns; 0 without any.
    double latestEnd() const;

    // Lower-cased runs of letters and digits; apostrophes are dropped, and each kana, CJK
    // ideograph or Hangul syllable is a token of its own.
    static QStringList tokens(const QString& text);
    // Whether `tokens` makes a token of a character starting with this code point alone.
    static bool standsAlone(char32_t codePoint);
    // Sorted by lower bound; overlapping and touching ranges merged.
    static std::vector<Range> mergedRanges(std::vector<Range> ranges);
    // An interval of wall time as seconds of the session that started at `sessionStart`;
    // the upper bound is never below the lower one.
    static Range sessionRange(const QDateTime& intervalStart, const QDateTime& intervalEnd,
                              const QDateTime& sessionStart);

    bool operator==(const TranscriptAssembler&) const = default;

private:
    struct Placement {
        double start;
        double end;
    };
    Placement place(const DictationSegment& segment, const QString& text, TranscriptSpeaker side, double now) const;
    void insert(TranscriptTurn turn);
    bool isExcluded(const TranscriptTurn& turn) const;
    std::vector<const TranscriptTurn*> echoCandidates(const TranscriptTurn& turn) const;
    bool isEcho(const TranscriptTurn& turn) const;
    void dropEchoes(const TranscriptTurn& callTurn);
    bool removeVolatile(TranscriptSpeaker side);

    Options options_;
    std::vector<TranscriptTurn> turns_;
    std::map<TranscriptSpeaker, TranscriptTurn> volatile_;
    std::map<TranscriptSpeaker, double> offsets_;
    std::vector<Range> exclusions_;
    int droppedEchoes_ = 0;
    int droppedDictation_ = 0;
};

}  // namespace orbly
