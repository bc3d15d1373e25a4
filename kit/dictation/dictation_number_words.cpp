/*
 * Supplies the English and German number-word tables and works out the value of one word,
 * including German numbers written as a single word. valueOf checks the length, lower-cases the
 * word, tries the small and tens tables and, where the language has compounds, goes on to
 * compoundValue. That hands the word to a CompoundReader, which splits it at a scale word, then at
 * a hundred, then at the joiner between unit and tens, and reads the pieces by recursion. The
 * tables hold lower-case words, so text reaching compoundValue directly must be lower-cased
 * already.
 */
#include "kit/dictation/dictation_number_words.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace orbly {

namespace {

DictationNumberWords buildEnglishNumberWords() {
    DictationNumberWords w;
    const char* small[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
                           "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen",
                           "seventeen", "eighteen", "nineteen"};
    for (int i = 0; i < 20; ++i) {
        w.small.insert(QString::fromUtf8(small[i]), i);
    }
    const char* tens[] = {"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
    for (int i = 0; i < 8; ++i) {
        // The list starts at twenty, so index 0 gives (0 + 2) * 10 = 20 and index 7 gives 90.
        w.tens.insert(QString::fromUtf8(tens[i]), (i + 2) * 10);
    }
    w.hundred = {QStringLiteral("hundred")};
    w.scales = {{QStringLiteral("thousand"), 1000},
                {QStringLiteral("million"), 1000000},
                {QStringLiteral("billion"), 1000000000}};
    w.joiners = {QStringLiteral("and")};
    w.decimalWords = {QStringLiteral("point")};
    // The entry with a space stands for two tokens, which the number stage joins with a space
    // before looking them up.
    w.percentWords = {QStringLiteral("percent"), QStringLiteral("per cent")};
    // Kept out of `small`, so these words count as zero inside a year and not elsewhere.
    w.zeroInYears = {QStringLiteral("oh"), QStringLiteral("o")};
    return w;
}

// Lookups need an exact word, so inflected forms and both spellings of thirty have entries of
// their own.
DictationNumberWords buildGermanNumberWords() {
    DictationNumberWords w;
    const std::pair<const char*, int> small[] = {
        {"null", 0},      {"eins", 1},      {"ein", 1},       {"eine", 1},      {"zwei", 2},       {"drei", 3},
        {"vier", 4},      {"fünf", 5},      {"sechs", 6},     {"sieben", 7},    {"acht", 8},       {"neun", 9},
        {"zehn", 10},     {"elf", 11},      {"zwölf", 12},    {"dreizehn", 13}, {"vierzehn", 14},  {"fünfzehn", 15},
        {"sechzehn", 16}, {"siebzehn", 17}, {"achtzehn", 18}, {"neunzehn", 19}};
    for (const auto& [word, value] : small) {
        w.small.insert(QString::fromUtf8(word), value);
    }
    const std::pair<const char*, int> tens[] = {{"zwanzig", 20}, {"dreißig", 30}, {"dreissig", 30},
                                                {"vierzig", 40}, {"fünfzig", 50}, {"sechzig", 60},
                                                {"siebzig", 70}, {"achtzig", 80}, {"neunzig", 90}};
    for (const auto& [word, value] : tens) {
        w.tens.insert(QString::fromUtf8(word), value);
    }
    w.hundred = {QStringLiteral("hundert")};
    w.scales = {{QStringLiteral("tausend"), 1000},
                {QStringLiteral("million"), 1000000},
                {QStringLiteral("millionen"), 1000000},
                {QStringLiteral("milliarde"), 1000000000},
                {QStringLiteral("milliarden"), 1000000000}};
    w.joiners = {QStringLiteral("und")};
    w.decimalWords = {QStringLiteral("komma")};
    w.percentWords = {QStringLiteral("prozent")};
    // Besides enabling single-word numbers, this flag turns off parseYear's two-part years.
    w.compounds = true;
    // The joiner inside a word, as in "einundzwanzig"; `joiners` holds those that stand as
    // separate tokens.
    w.compoundJoiner = QStringLiteral("und");
    return w;
}

// True when the text has more than `limit` characters; stops counting there, so a huge
// word costs no more than a short one.
bool longerThan(QStringView text, qsizetype limit) {
    // A character takes at least one code unit, so a text this short cannot exceed the limit and
    // needs no counting.
    if (text.size() <= limit) {
        return false;
    }
    text::GraphemeBreaker breaker;
    qsizetype count = 0;
    // nextCodePoint moves `i` on, which is why the loop has no step. A letter with its combining
    // marks counts once, where the cluster starts.
    for (qsizetype i = 0; i < text.size();) {
        if (breaker.startsCluster(text::nextCodePoint(text, i)) && ++count > limit) {
            return true;
        }
    }
    return false;
}

// Reads compounds over ranges of one word. Every range is read at most once: without the
// memo, each scale word may recurse into both a prefix and a suffix, which grows
// exponentially on words such as "tausendmillion" repeated.
class CompoundReader {
public:
    CompoundReader(const DictationNumberWords& words, QStringView word) : words_(words), word_(word) {
        for (auto it = words.scales.cbegin(); it != words.scales.cend(); ++it) {
            scales_.emplace_back(it.key(), it.value());
        }
        // Largest first; equal values by name so the order does not depend on hashing.
        std::sort(scales_.begin(), scales_.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
    }

    std::optional<std::int64_t> read(qsizetype begin, qsizetype end) {
        // Packs both bounds into one key, unique while each is below 2^32.
        const quint64 key = (quint64(begin) << 32) | quint64(end);
        if (const auto found = memo_.constFind(key); found != memo_.cend()) {
            return *found;
        }
        const auto value = compute(begin, end);
        // Failures are stored too, so an unreadable range is not tried again.
        memo_.insert(key, value);
        return value;
    }

private:
    // A missing multiplier means one: "tausend" and "eintausend" are both 1000.
    bool isOne(QStringView prefix) const { return prefix.isEmpty() || prefix == u"ein"; }

    // Tries whole-word entries first, then splits by scale, hundred and joiner. The joiner must
    // come last, since "und" also occurs inside "hundert". Each recursive read covers a shorter
    // range than this one, so the recursion ends.
    std::optional<std::int64_t> compute(qsizetype begin, qsizetype end) {
        const QStringView w = word_.sliced(begin, end - begin);
        if (w.isEmpty()) {
            return std::nullopt;
        }
        const QString key = w.toString();
        if (const auto it = words_.small.constFind(key); it != words_.small.cend()) {
            return *it;
        }
        if (const auto it = words_.tens.constFind(key); it != words_.tens.cend()) {
            return *it;
        }
        if (words_.hundred.contains(key)) {
            return 100;
        }
        if (const auto it = words_.scales.constFind(key); it != words_.scales.cend()) {
            return *it;
        }
        // The largest scale splits first: "zweimillionendreitausend" cut at "tausend" would leave
        // a multiplier of 2000003, which is refused for not being below 1000.
        for (const auto& [scale, value] : scales_) {
            const qsizetype at = w.indexOf(scale);
            if (at < 0) {
                continue;
            }
            const QStringView prefix = w.first(at);
            std::int64_t multiplier = 1;
            if (isOne(prefix)) {
                if (value <= 1) {
                    continue;
                }
            } else {
                const auto m = read(begin, begin + at);
                // Keeping the multiplier below the scale also bounds the product: with the largest
                // scale in the tables, 1000000000, it stays under 10^18 and fits 64 bits.
                if (!m || *m >= value) {
                    continue;
                }
                multiplier = *m;
            }
            const qsizetype suffixBegin = begin + at + scale.size();
            if (suffixBegin == end) {
                return multiplier * value;
            }
            const auto rest = read(suffixBegin, end);
            // "zweitausenddreihundert" is 2 * 1000 + 300. An unreadable rest moves on to the next
            // scale: in "zweimillionen", "million" matches first and leaves "en", then "millionen"
            // fits exactly.
            if (rest && *rest < value) {
                return multiplier * value + *rest;
            }
        }
        // "dreihundertfünfundzwanzig" is 3 * 100 + 25. The multiplier must be a single digit and
        // the rest at most 99.
        for (const QString& hundred : words_.hundred) {
            const qsizetype at = w.indexOf(hundred);
            if (at < 0) {
                continue;
            }
            const QStringView prefix = w.first(at);
            std::int64_t multiplier = 1;
            if (!isOne(prefix)) {
                const auto it = words_.small.constFind(prefix.toString());
                if (it == words_.small.cend() || *it > 9) {
                    continue;
                }
                multiplier = *it;
            }
            const qsizetype suffixBegin = begin + at + hundred.size();
            if (suffixBegin == end) {
                return multiplier * 100;
            }
            const auto rest = read(suffixBegin, end);
            if (!rest || *rest > 99) {
                continue;
            }
            return multiplier * 100 + *rest;
        }
        // The unit stands before the tens: "einundzwanzig" is 1 + 20. What follows the joiner must
        // be exactly a tens word, and a unit of zero is refused.
        if (!words_.compoundJoiner.isEmpty()) {
            const qsizetype at = w.indexOf(words_.compoundJoiner);
            if (at >= 0) {
                const QStringView prefix = w.first(at);
                std::int64_t unit = 0;
                if (prefix == u"ein") {
                    unit = 1;
                } else {
                    const auto it = words_.small.constFind(prefix.toString());
                    if (it == words_.small.cend() || *it < 1 || *it > 9) {
                        return std::nullopt;
                    }
                    unit = *it;
                }
                const auto tens = words_.tens.constFind(w.sliced(at + words_.compoundJoiner.size()).toString());
                if (tens == words_.tens.cend()) {
                    return std::nullopt;
                }
                return unit + *tens;
            }
        }
        return std::nullopt;
    }

    // Both the tables and the word are borrowed, so they must outlive the reader.
    const DictationNumberWords& words_;
    QStringView word_;
    std::vector<std::pair<QString, std::int64_t>> scales_;
    QHash<quint64, std::optional<std::int64_t>> memo_;
};

}  // namespace

DictationNumberWords DictationNumberWords::english() {
    // Built on the first call and kept; callers receive a copy they may change.
    static const DictationNumberWords words = buildEnglishNumberWords();
    return words;
}

DictationNumberWords DictationNumberWords::german() {
    static const DictationNumberWords words = buildGermanNumberWords();
    return words;
}

std::optional<std::int64_t> DictationNumberWords::valueOf(QStringView word) const {
    // No table key comes near this length; checking first keeps a huge word cheap.
    if (longerThan(word, kMaxCompoundLength)) {
        return std::nullopt;
    }
    const QString lower = text::lowercased(word);
    if (const auto it = small.constFind(lower); it != small.cend()) {
        return *it;
    }
    if (const auto it = tens.constFind(lower); it != tens.cend()) {
        return *it;
    }
    // Without compounds a hundred or scale word has no value here; with them, "hundert" goes
    // through compoundValue and gives 100.
    if (compounds) {
        return compoundValue(lower);
    }
    return std::nullopt;
}

std::optional<std::int64_t> DictationNumberWords::compoundValue(QStringView word) const {
    // compoundValue is also called directly by the number stage, so it repeats the length check,
    // which limits the reader's work.
    if (word.isEmpty() || longerThan(word, kMaxCompoundLength)) {
        return std::nullopt;
    }
    return CompoundReader(*this, word).read(0, word.size());
}

}  // namespace orbly
