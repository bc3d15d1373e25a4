/*
 * Builds one ordered transcript from the recognised segments of both sides of a call. ingest()
 * places each segment in session time, keeps at most one unfinished turn per side in `volatile_`,
 * and moves final turns into `turns_`, which stays sorted by comesBefore. Turns of the `you` side
 * are dropped when they fall in an excluded range or repeat what the call side said. Either side's
 * words may arrive first, so the checks run both ways: on each new `you` turn, and again over
 * turns already held when a final call turn or an exclusion comes in.
 */
#include "kit/transcripts/transcript_assembler.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orbly {

namespace {

double nonNegative(double value) {
    return value >= 0 ? value : 0;  // NaN fails the test too
}

// At equal starts the call side goes first, then the shorter turn. Turns equal in all three are
// not before each other, which lets the stable sort and insert() keep their arrival order.
bool comesBefore(const TranscriptTurn& a, const TranscriptTurn& b) {
    if (a.start != b.start) {
        return a.start < b.start;
    }
    if (a.speaker != b.speaker) {
        return a.speaker == TranscriptSpeaker::call;
    }
    return a.end < b.end;
}

// The turns in turn order, by a stable sort of pointers (the turns themselves are copied
// once, into place).
std::vector<TranscriptTurn> inTurnOrder(std::vector<const TranscriptTurn*> turns) {
    std::stable_sort(turns.begin(), turns.end(),
                     [](const TranscriptTurn* a, const TranscriptTurn* b) { return comesBefore(*a, *b); });
    std::vector<TranscriptTurn> sorted;
    sorted.reserve(turns.size());
    for (const auto* turn : turns) {
        sorted.push_back(*turn);
    }
    return sorted;
}

// A single instant, with equal bounds, counts as a range; NaN or reversed bounds do not.
bool holdsTime(const TranscriptAssembler::Range& range) {
    return !std::isnan(range.lower) && !std::isnan(range.upper) && range.lower <= range.upper;
}

// The overlap of [start, end] with [lower, upper]; negative when they are apart.
double overlap(double start, double end, double lower, double upper) {
    return std::min(end, upper) - std::max(start, lower);
}

}  // namespace

// Negative and NaN settings become 0, so the window and padding can only widen a range, and
// `secondsPerWord` cannot put an estimated start after its end.
TranscriptAssembler::Options::Options(double echoWindow, double echoTextOverlap, double echoTimeOverlap,
                                      int minEchoTokens, double dictationPadding, double secondsPerWord)
    : echoWindow_(nonNegative(echoWindow)),
      echoTextOverlap_(nonNegative(echoTextOverlap)),
      echoTimeOverlap_(nonNegative(echoTimeOverlap)),
      minEchoTokens_(std::max(minEchoTokens, 0)),
      dictationPadding_(nonNegative(dictationPadding)),
      secondsPerWord_(nonNegative(secondsPerWord)) {}

TranscriptAssembler::TranscriptAssembler(Options options) : options_(options) {}

// Carries over final turns only and sorts them, since insert() relies on the order. Offsets and
// exclusions are not restored; the caller has to set them again.
TranscriptAssembler TranscriptAssembler::resume(Options options, const std::vector<TranscriptTurn>& turns) {
    TranscriptAssembler assembler(options);
    std::vector<const TranscriptTurn*> finals;
    for (const auto& turn : turns) {
        if (turn.isFinal) {
            finals.push_back(&turn);
        }
    }
    assembler.turns_ = inTurnOrder(std::move(finals));
    return assembler;
}

// Applies to segments placed from now on; turns already placed keep their times. A NaN or infinite
// offset counts as 0.
void TranscriptAssembler::setOffset(TranscriptSpeaker side, double seconds) {
    offsets_[side] = std::isfinite(seconds) ? seconds : 0;
}

// With a start, the offset is added: offset 10 and segment 2 to 5 give 12 to 15, and a missing end
// falls on the start. Without one, the start is estimated backwards from the end: four words at
// 0.5 s each, ending at 20, start at 18. `now` stands in for a missing end and gets no offset. The
// result is finite, with 0 <= start <= end.
TranscriptAssembler::Placement TranscriptAssembler::place(const DictationSegment& segment, const QString& text,
                                                          TranscriptSpeaker side, double now) const {
    const auto found = offsets_.find(side);
    const double offset = found == offsets_.end() ? 0 : found->second;
    double start = 0;
    double end = 0;
    if (segment.start) {
        start = offset + *segment.start;
        end = offset + segment.end.value_or(*segment.start);
        if (end < start) {
            end = start;
        }
    } else {
        // Text without any token still counts as one word.
        const auto words = std::max<qsizetype>(tokens(text).size(), 1);
        end = segment.end ? offset + *segment.end : now;
        start = end - options_.secondsPerWord() * static_cast<double>(words);
        if (start < 0) {
            start = 0;
        }
    }
    double placedStart = start >= 0 ? start : 0;
    // Also catches a segment wholly before the session: -8 to -5 becomes 0 to 0. A NaN end fails
    // the comparison and takes the start.
    double placedEnd = placedStart <= end ? end : placedStart;
    // A saved transcript cannot hold an infinite time.
    if (!std::isfinite(placedStart)) {
        placedStart = 0;
    }
    if (!std::isfinite(placedEnd)) {
        placedEnd = placedStart;
    }
    return {placedStart, placedEnd};
}

// Returns whether the held turns changed, so a dropped final reports true only if an unfinished
// turn vanished with it. A turn keeps its id from the first partial text to the final one.
bool TranscriptAssembler::ingest(const DictationSegment& segment, TranscriptSpeaker side, double now) {
    const QString text = text::trimmed(segment.text);
    std::optional<TranscriptTurn> previous;
    if (const auto it = volatile_.find(side); it != volatile_.end()) {
        previous = it->second;
    }

    if (segment.isFinal) {
        // Erased before the checks, as a final segment ends the unfinished turn whatever its own
        // fate. Left in place, an old call partial would still count as an echo candidate in
        // dropEchoes().
        volatile_.erase(side);
        if (text.isEmpty()) {
            return previous.has_value();
        }
        const Placement at = place(segment, text, side, now);
        TranscriptTurn turn(previous ? previous->id : Uuid::random(), side, std::nullopt, text, at.start, at.end,
                            true, false);
        if (side == TranscriptSpeaker::you) {
            // Exclusion is tested first, so a turn that is both dictation and echo is counted
            // once, as dictation.
            if (isExcluded(turn)) {
                ++droppedDictation_;
                return previous.has_value();
            }
            if (isEcho(turn)) {
                ++droppedEchoes_;
                return previous.has_value();
            }
        }
        insert(turn);
        // Must follow insert(), because isEcho() finds the call turn by looking in `turns_`.
        if (side == TranscriptSpeaker::call) {
            dropEchoes(turn);
        }
        return true;
    }

    if (text.isEmpty()) {
        return removeVolatile(side);
    }
    const Placement at = place(segment, text, side, now);
    TranscriptTurn turn(previous ? previous->id : Uuid::random(), side, std::nullopt, text, at.start, at.end, false,
                        false);
    // Dropped partials leave the counters alone; the utterance is counted when its final is
    // dropped.
    if (side == TranscriptSpeaker::you && (isExcluded(turn) || isEcho(turn))) {
        return removeVolatile(side);
    }
    const bool changed = !previous || *previous != turn;
    volatile_.insert_or_assign(side, std::move(turn));
    return changed;
}

// Scans from the end, so a turn that belongs last needs one comparison. A tie lands after the
// turns already there.
void TranscriptAssembler::insert(TranscriptTurn turn) {
    auto at = turns_.end();
    while (at != turns_.begin() && comesBefore(turn, *std::prev(at))) {
        --at;
    }
    turns_.insert(at, std::move(turn));
}

bool TranscriptAssembler::removeVolatile(TranscriptSpeaker side) {
    return volatile_.erase(side) > 0;
}

// A turn from 10 to 20 goes for range 14 to 16, which holds its middle, 15. It stays for range 10
// to 14, which misses the middle and covers 0.4 of it. A turn without duration is judged by its
// middle alone, avoiding a division by zero.
bool TranscriptAssembler::isExcluded(const TranscriptTurn& turn) const {
    if (turn.speaker == TranscriptSpeaker::call) {
        return false;
    }
    const double middle = (turn.start + turn.end) * 0.5;
    const double duration = turn.end - turn.start;
    return std::any_of(exclusions_.begin(), exclusions_.end(), [&](const Range& range) {
        return (range.lower <= middle && middle <= range.upper) ||
               (duration > 0 && overlap(turn.start, turn.end, range.lower, range.upper) / duration >= 0.5);
    });
}

// The pointers lead into `turns_` and `volatile_`, so use them before either changes. The
// unfinished call turn is included, so an echo can be caught before the call side's final arrives.
std::vector<const TranscriptTurn*> TranscriptAssembler::echoCandidates(const TranscriptTurn& turn) const {
    const double lower = turn.start - options_.echoWindow();
    const double upper = turn.end + options_.echoWindow();
    const auto near = [&](const TranscriptTurn& candidate) {
        return candidate.end >= lower && candidate.start <= upper;
    };
    std::vector<const TranscriptTurn*> candidates;
    for (const auto& candidate : turns_) {
        if (candidate.speaker == TranscriptSpeaker::call && near(candidate)) {
            candidates.push_back(&candidate);
        }
    }
    if (const auto it = volatile_.find(TranscriptSpeaker::call); it != volatile_.end() && near(it->second)) {
        candidates.push_back(&it->second);
    }
    return candidates;
}

// Tests time first, then words. With a window of 1, a call turn from 10 to 12 spans 9 to 13, so a
// turn from 11 to 15 has a time share of 2/4 = 0.5. If that reaches `echoTimeOverlap`, the share
// of its words also found in nearby call turns decides.
bool TranscriptAssembler::isEcho(const TranscriptTurn& turn) const {
    const auto candidates = echoCandidates(turn);
    if (candidates.empty()) {
        return false;
    }
    const QStringList heard = tokens(turn.text);
    if (heard.isEmpty()) {
        return false;
    }

    std::vector<QStringList> candidateTokens;
    std::vector<Range> spans;
    candidateTokens.reserve(candidates.size());
    spans.reserve(candidates.size());
    for (const auto* candidate : candidates) {
        candidateTokens.push_back(tokens(candidate->text));
        spans.push_back({candidate->start - options_.echoWindow(), candidate->end + options_.echoWindow()});
    }
    // Merged so shared time counts once. Spans 9 to 13 and 11 to 15 would otherwise give a turn
    // from 11 to 13 a share of 2 instead of 1.
    spans = mergedRanges(std::move(spans));

    double timeShare = 0;
    const double duration = turn.end - turn.start;
    if (duration > 0) {
        double inside = 0;
        for (const auto& span : spans) {
            inside += std::max(0.0, overlap(turn.start, turn.end, span.lower, span.upper));
        }
        timeShare = inside / duration;
    } else {
        const bool within = std::any_of(spans.begin(), spans.end(), [&](const Range& span) {
            return span.lower <= turn.start && turn.start <= span.upper;
        });
        timeShare = within ? 1 : 0;
    }
    if (timeShare < options_.echoTimeOverlap()) {
        return false;
    }

    // Words are pooled over all candidates and their order is ignored, so an echo spread across
    // two call turns is still found. A word heard twice counts twice: three matches in four words
    // give 0.75.
    if (heard.size() >= options_.minEchoTokens()) {
        QSet<QString> callWords;
        for (const auto& words : candidateTokens) {
            for (const auto& word : words) {
                callWords.insert(word);
            }
        }
        const auto shared = std::count_if(heard.begin(), heard.end(),
                                          [&](const QString& word) { return callWords.contains(word); });
        return static_cast<double>(shared) / static_cast<double>(heard.size()) >= options_.echoTextOverlap();
    }
    // A short utterance must match a call turn word for word, and lie almost wholly in it.
    return timeShare >= 0.8 && std::any_of(candidateTokens.begin(), candidateTokens.end(),
                                           [&](const QStringList& words) { return words == heard; });
}

// Expects `callTurn` to be in `turns_` already. Works on copies, since erasing shifts the elements
// of `turns_`. Only `you` turns go, so the call turns isEcho() compares with stay the same
// throughout.
void TranscriptAssembler::dropEchoes(const TranscriptTurn& callTurn) {
    const double lower = callTurn.start - options_.echoWindow();
    const double upper = callTurn.end + options_.echoWindow();
    const auto near = [&](const TranscriptTurn& turn) { return turn.end >= lower && turn.start <= upper; };

    std::vector<TranscriptTurn> nearby;
    for (const auto& turn : turns_) {
        if (turn.speaker == TranscriptSpeaker::you && near(turn)) {
            nearby.push_back(turn);
        }
    }
    for (const auto& turn : nearby) {
        if (isEcho(turn)) {
            std::erase_if(turns_, [&](const TranscriptTurn& t) { return t.id == turn.id; });
            ++droppedEchoes_;
        }
    }
    if (const auto it = volatile_.find(TranscriptSpeaker::you);
        it != volatile_.end() && near(it->second) && isEcho(it->second)) {
        volatile_.erase(it);
    }
}

// Returns whether a turn was removed, not whether the range was accepted. The range is kept either
// way, so later segments are tested against it too.
bool TranscriptAssembler::exclude(Range range) {
    const Range padded{range.lower - options_.dictationPadding(), range.upper + options_.dictationPadding()};
    // The unpadded range is checked as well, because padding can hide reversed bounds: 5 to 4.5
    // padded by 0.5 becomes 4.5 to 5.
    if (!holdsTime(range) || !holdsTime(padded)) {
        return false;
    }
    auto ranges = exclusions_;
    ranges.push_back(padded);
    exclusions_ = mergedRanges(std::move(ranges));

    const auto before = turns_.size();
    std::erase_if(turns_, [&](const TranscriptTurn& turn) { return isExcluded(turn); });
    const auto removed = before - turns_.size();
    droppedDictation_ += static_cast<int>(removed);

    bool removedPartial = false;
    if (const auto it = volatile_.find(TranscriptSpeaker::you); it != volatile_.end() && isExcluded(it->second)) {
        volatile_.erase(it);
        removedPartial = true;
    }
    return removed > 0 || removedPartial;
}

void TranscriptAssembler::clearVolatile(std::optional<TranscriptSpeaker> side) {
    if (side) {
        volatile_.erase(*side);
    } else {
        volatile_.clear();
    }
}

// Keeps an unfinished turn as if its final had arrived, with the same id and times. Exclusions
// need no second look, as ingest() and exclude() already drop a partial that falls in one.
bool TranscriptAssembler::keepVolatile(TranscriptSpeaker side) {
    const auto it = volatile_.find(side);
    if (it == volatile_.end()) {
        return false;
    }
    TranscriptTurn turn = std::move(it->second);
    volatile_.erase(it);
    turn.isFinal = true;
    insert(turn);
    if (side == TranscriptSpeaker::call) {
        dropEchoes(turn);
    }
    return true;
}

// Searches kept turns only, so the id of an unfinished turn returns false.
bool TranscriptAssembler::toggleStar(const Uuid& id) {
    const auto it = std::find_if(turns_.begin(), turns_.end(), [&](const TranscriptTurn& t) { return t.id == id; });
    if (it == turns_.end()) {
        return false;
    }
    it->starred = !it->starred;
    return true;
}

// An unknown id or a turn of the `you` side is ignored. The label plays no part in the sort order,
// so it can change in place.
void TranscriptAssembler::setSpeakerLabel(const std::optional<QString>& label, const Uuid& id) {
    const auto it = std::find_if(turns_.begin(), turns_.end(), [&](const TranscriptTurn& t) { return t.id == id; });
    if (it != turns_.end() && it->speaker == TranscriptSpeaker::call) {
        it->speakerLabel = label;
    }
}

// Unfinished turns come on top of the limit: a limit of 3 with one unfinished turn can return
// four. A negative limit is raised to 0 before the cast, which would otherwise make it enormous.
std::vector<TranscriptTurn> TranscriptAssembler::recentTurns(int limit) const {
    const auto count = std::min(static_cast<std::size_t>(std::max(limit, 0)), turns_.size());
    std::vector<const TranscriptTurn*> recent;
    for (auto i = turns_.size() - count; i < turns_.size(); ++i) {
        recent.push_back(&turns_[i]);
    }
    for (const auto& [side, turn] : volatile_) {
        recent.push_back(&turn);
    }
    return inTurnOrder(std::move(recent));
}

double TranscriptAssembler::latestEnd() const {
    if (turns_.empty()) {
        return 0;
    }
    // The last turn by start need not end last: after 0 to 30 and 5 to 8 the answer is 30.
    return std::max_element(turns_.begin(), turns_.end(),
                            [](const TranscriptTurn& a, const TranscriptTurn& b) { return a.end < b.end; })
        ->end;
}

// Kana, CJK ideographs and Hangul syllables are words of their own.
bool TranscriptAssembler::standsAlone(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Judges each grapheme by its first code point, so combining marks stay with their letter.
// Apostrophes are skipped without ending the word, so both forms of "Don't" give "dont"; other
// punctuation and spaces separate words.
QStringList TranscriptAssembler::tokens(const QString& input) {
    QStringList result;
    QString word;
    const auto emitWord = [&] {
        if (!word.isEmpty()) {
            result.append(word);
            word.clear();
        }
    };
    for (const QString& character : text::graphemes(text::lowercased(input))) {
        qsizetype index = 0;
        const char32_t first = text::nextCodePoint(character, index);
        if (text::isLetter(first) || text::isNumber(first)) {
            if (standsAlone(first)) {
                emitWord();
                result.append(character);
            } else {
                word.append(character);
            }
        } else if (first != U'\'' && first != U'\u2019') {
            emitWord();
        }
    }
    emitWord();
    return result;
}

// Turns 3 to 6, 1 to 4 and 8 to 9 into 1 to 6 and 8 to 9; ranges that merely touch are joined too.
// NaN bounds are removed first because they would break the sort's ordering.
std::vector<TranscriptAssembler::Range> TranscriptAssembler::mergedRanges(std::vector<Range> ranges) {
    std::erase_if(ranges, [](const Range& range) { return !holdsTime(range); });
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.lower < b.lower; });
    std::vector<Range> merged;
    for (const auto& range : ranges) {
        if (!merged.empty() && range.lower <= merged.back().upper) {
            merged.back().upper = std::max(merged.back().upper, range.upper);
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}

// Gives seconds from the session start, the scale exclude() compares with turn times: 5.5 s to 8 s
// after it gives 5.5 to 8. An interval that began earlier has a negative lower bound, and an end
// before its start collapses onto the start.
TranscriptAssembler::Range TranscriptAssembler::sessionRange(const QDateTime& intervalStart,
                                                             const QDateTime& intervalEnd,
                                                             const QDateTime& sessionStart) {
    const double lower = static_cast<double>(sessionStart.msecsTo(intervalStart)) / 1000.0;
    const double upper = static_cast<double>(sessionStart.msecsTo(intervalEnd)) / 1000.0;
    return {lower, std::max(lower, upper)};
}

}  // namespace orbly
