#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace orbly {

// The palette's fuzzy score: the query's characters found in order in a candidate, more for
// characters at word starts and in runs, less for gaps, a late first match and a long
// candidate.
namespace FuzzyMatch {

// A text lower-cased and cut into characters once, so a query or a candidate can be scored
// against many others. Characters compare by canonical equivalence (both sides NFC).
class Prepared {
public:
    enum class Role { candidate, query };
    explicit Prepared(QStringView text, Role role = Role::candidate);

    qsizetype size() const { return static_cast<qsizetype>(firsts_.size()); }
    bool characterEquals(qsizetype index, const Prepared& other, qsizetype otherIndex) const;
    bool isLetterOrNumber(qsizetype index) const { return letterOrNumber_[index]; }

private:
    QString text_;
    std::vector<qsizetype> starts_;  // one per character, then the end
    std::vector<char32_t> firsts_;   // first code point of each character
    std::vector<bool> letterOrNumber_;
};

std::optional<std::int64_t> score(const Prepared& query, const Prepared& candidate);

// Candidate texts prepared once and kept by their text, so a list that is ranked on every
// keystroke, or that changes by a few names, prepares each distinct text once. References
// stay valid until the text is swept.
class PreparedTexts {
public:
    const Prepared& get(const QString& text);
    // Drops the texts not asked for since the last sweep.
    void sweep();

private:
    struct Entry {
        Prepared prepared;
        bool used = true;
    };
    std::unordered_map<QString, Entry> entries_;
};

// An item's title and keywords, prepared.
struct PreparedItem {
    const Prepared* title = nullptr;
    std::vector<const Prepared*> keywords;
};

// Scores many items against one query's words; keywords shared by many items (every
// Shortcut item has the same ones) are scored once per word.
class Matcher {
public:
    explicit Matcher(const QStringList& words);
    std::optional<std::int64_t> itemScore(QStringView title, const QStringList& keywords);
    std::optional<std::int64_t> itemScore(const PreparedItem& item);

private:
    std::optional<std::int64_t> keywordScore(std::size_t word, const Prepared& keyword);

    // Each distinct word once (a pasted text repeats its words), and for every word of the
    // query the index of its distinct word.
    std::vector<Prepared> words_;
    std::vector<std::size_t> order_;
    PreparedTexts keywords_;
    // Per distinct word, the score against each keyword met so far.
    std::vector<std::unordered_map<const Prepared*, std::optional<std::int64_t>>> keywordScores_;
    // Per distinct word, its best score against the item being scored, once computed.
    std::vector<std::optional<std::optional<std::int64_t>>> best_;
};
std::optional<std::int64_t> score(QStringView query, QStringView candidate);

// The sum over the words of each word's best score against the title and the keywords;
// nothing when some word matches none of them.
std::optional<std::int64_t> itemScore(const QStringList& words, QStringView title,
                                      const QStringList& keywords);

}  // namespace FuzzyMatch

}  // namespace orbly
