/*
 * Ranks texts against typed words by matching characters in order. Prepared normalises a text and
 * cuts it into grapheme clusters, so that score can walk a query and a candidate by index without
 * touching Unicode rules again. Matcher prepares the query's words once and adds up, for each
 * item, every word's best score over title and keywords. It remembers keyword scores between
 * items, while best_ holds results for the current item only. PreparedTexts owns prepared
 * candidates and hands out references that serve as cache keys.
 */
#include "kit/notch/fuzzy_match.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <algorithm>

namespace orbly::FuzzyMatch {
namespace {


constexpr std::int64_t kWordStartBase = 9;
constexpr std::int64_t kInnerBase = 1;
constexpr std::int64_t kRunBonus = 4;
constexpr std::int64_t kMaximumGapPenalty = 3;
constexpr std::int64_t kMaximumLatePenalty = 10;
constexpr std::int64_t kLengthPenaltyDivisor = 8;

// Lower-cased and in NFC. ASCII text, the common case of names and keywords, is already
// NFC and lower-cases letter by letter, so it skips the two Unicode passes.
QString normalised(QStringView text) {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        return text::nfc(text::lowercased(text));
    }
    QString lowered = text.toString();
    for (QChar& c : lowered) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z') {
            c = QChar(c.unicode() + (u'a' - u'A'));
        }
    }
    return lowered;
}

}  // namespace

Prepared::Prepared(QStringView text, Role role) : text_(normalised(text)) {
    const qsizetype length = text_.size();
    starts_.reserve(static_cast<std::size_t>(length) + 1);
    firsts_.reserve(static_cast<std::size_t>(length));
    text::GraphemeBreaker breaker;
    QString kept;
    if (role == Role::query) {
        kept.reserve(length);
    }
    qsizetype index = 0;
    qsizetype clusterStart = 0;
    char32_t clusterFirst = 0;
    // Walks the clusters; for a query, clusters that start with white space are dropped and
    // the kept ones are copied together.
    const auto finish = [&](qsizetype end) {
        if (role == Role::query) {
            if (text::isWhitespace(clusterFirst)) {
                return;
            }
            // The offset refers to the compacted text, so it must be taken before the cluster is
            // appended.
            starts_.push_back(kept.size());
            kept.append(QStringView(text_).sliced(clusterStart, end - clusterStart));
        } else {
            starts_.push_back(clusterStart);
        }
        firsts_.push_back(clusterFirst);
        letterOrNumber_.push_back(text::isLetter(clusterFirst) || text::isNumber(clusterFirst));
    };
    while (index < length) {
        const qsizetype start = index;
        const char32_t codePoint = text::nextCodePoint(text_, index);
        if (breaker.startsCluster(codePoint)) {
            // The first code point opens a cluster with none before it to close.
            if (start > 0) {
                finish(start);
            }
            clusterStart = start;
            clusterFirst = codePoint;
        }
    }
    if (length > 0) {
        finish(length);
    }
    if (role == Role::query) {
        // Replacing text_ has to wait until the last cluster is finished, because finish copies
        // out of it.
        text_ = std::move(kept);
    }
    // The extra entry gives the last character an end, which characterEquals reads at index + 1.
    // It has to be the length of the text finally kept.
    starts_.push_back(text_.size());
}

bool Prepared::characterEquals(qsizetype index, const Prepared& other, qsizetype otherIndex) const {
    // Comparing the stored first code points is cheap and settles many pairs; equal ones can still
    // differ in a later combining mark, so the whole cluster is compared below.
    if (firsts_[index] != other.firsts_[otherIndex]) {
        return false;
    }
    const qsizetype length = starts_[index + 1] - starts_[index];
    if (length != other.starts_[otherIndex + 1] - other.starts_[otherIndex]) {
        return false;
    }
    return QStringView(text_).sliced(starts_[index], length) ==
           QStringView(other.text_).sliced(other.starts_[otherIndex], length);
}

// For "sb" in "status bar", the s at 0 earns 9 and the b at 7, a word start after a gap of 6,
// earns 9 - 3. The eight extra characters cost 1, which leaves 14. An empty query matches
// everything with 0.
std::optional<std::int64_t> score(const Prepared& query, const Prepared& candidate) {
    const qsizetype queryLength = query.size();
    if (queryLength == 0) {
        return 0;
    }
    const qsizetype candidateLength = candidate.size();
    qsizetype next = 0;
    std::int64_t total = 0;
    qsizetype previous = -1;
    std::int64_t run = 0;
    qsizetype firstMatch = 0;
    // Greedy: each query character takes the first fitting candidate character.
    for (qsizetype j = 0; j < candidateLength && next < queryLength; ++j) {
        if (!candidate.characterEquals(j, query, next)) {
            continue;
        }
        const std::int64_t base =
            (j == 0 || !candidate.isLetterOrNumber(j - 1)) ? kWordStartBase : kInnerBase;
        std::int64_t step = base;
        if (previous < 0) {
            firstMatch = j;
        } else {
            const std::int64_t gap = j - previous - 1;
            if (gap == 0) {
                // The bonus grows with the run: "sta" in "status" earns 9, then 1 + 4, then 1 + 8.
                ++run;
                step = base + kRunBonus * run;
            } else {
                run = 0;
                step = base - std::min(gap, kMaximumGapPenalty);
            }
        }
        total += step;
        previous = j;
        ++next;
    }
    if (next < queryLength) {
        return std::nullopt;
    }
    // A match can score below zero: a single inner letter at index 12 has 1 - 10 = -9 even before
    // the length penalty. Callers must therefore test for an empty result, not for a low number.
    total -= std::min<std::int64_t>(firstMatch, kMaximumLatePenalty);
    if (candidateLength > queryLength) {
        // Whole division lets up to seven extra characters go free.
        total -= (candidateLength - queryLength) / kLengthPenaltyDivisor;
    }
    return total;
}

std::optional<std::int64_t> score(QStringView query, QStringView candidate) {
    return score(Prepared(query, Prepared::Role::query), Prepared(candidate));
}

const Prepared& PreparedTexts::get(const QString& text) {
    auto it = entries_.find(text);
    if (it == entries_.end()) {
        // An unordered_map does not move its elements when it grows, so references handed out
        // earlier survive this insertion.
        it = entries_.emplace(text, Entry{Prepared(text)}).first;
    }
    it->second.used = true;
    return it->second.prepared;
}

void PreparedTexts::sweep() {
    std::erase_if(entries_, [](const auto& entry) { return !entry.second.used; });
    for (auto& [text, entry] : entries_) {
        // Survivors lose their mark, so an entry must be fetched again before the next sweep to
        // outlast it.
        entry.used = false;
    }
}

// The words "tab", "new", "tab" give two prepared words and the order 0, 1, 0. They are compared
// as typed, so "Tab" and "tab" are prepared separately.
Matcher::Matcher(const QStringList& words) {
    std::unordered_map<QString, std::size_t> distinct;
    order_.reserve(static_cast<std::size_t>(words.size()));
    for (const QString& word : words) {
        const auto [it, added] = distinct.emplace(word, words_.size());
        if (added) {
            words_.emplace_back(word, Prepared::Role::query);
        }
        order_.push_back(it->second);
    }
    keywordScores_.resize(words_.size());
    best_.resize(words_.size());
}

// The cache key is the keyword's address, not its text. A prepared keyword must therefore stay
// alive and unchanged for as long as this matcher is used.
std::optional<std::int64_t> Matcher::keywordScore(std::size_t word, const Prepared& keyword) {
    auto& scores = keywordScores_[word];
    auto it = scores.find(&keyword);
    // A keyword that does not match is cached too, as an empty score, so presence in the map is
    // what counts here.
    if (it == scores.end()) {
        it = scores.emplace(&keyword, score(words_[word], keyword)).first;
    }
    return it->second;
}

std::optional<std::int64_t> Matcher::itemScore(const PreparedItem& item) {
    // The results belong to the previous item and would otherwise be taken for this one's.
    std::fill(best_.begin(), best_.end(), std::nullopt);
    std::int64_t total = 0;
    for (const std::size_t word : order_) {
        auto& best = best_[word];
        // The outer optional says whether the word was scored for this item, the inner one whether
        // it matched anything.
        if (!best) {
            std::optional<std::int64_t> value = score(words_[word], *item.title);
            for (const Prepared* keyword : item.keywords) {
                const auto other = keywordScore(word, *keyword);
                if (other && (!value || *other > *value)) {
                    value = other;
                }
            }
            best = value;
        }
        if (!*best) {
            return std::nullopt;
        }
        // A repeated word counts each time it occurs, though it is scored once.
        total += **best;
    }
    return total;
}

std::optional<std::int64_t> Matcher::itemScore(QStringView title, const QStringList& keywords) {
    const Prepared preparedTitle(title);
    PreparedItem item{&preparedTitle, {}};
    item.keywords.reserve(static_cast<std::size_t>(keywords.size()));
    for (const QString& text : keywords) {
        // keywords_ is not swept by the matcher, so equal keyword texts keep one address and hit
        // the score cache on later items.
        item.keywords.push_back(&keywords_.get(text));
    }
    return itemScore(item);
}

std::optional<std::int64_t> itemScore(const QStringList& words, QStringView title,
                                      const QStringList& keywords) {
    // The caches end with this temporary matcher; to rank many items, keep one Matcher and call it
    // for each.
    return Matcher(words).itemScore(title, keywords);
}

}  // namespace orbly::FuzzyMatch
