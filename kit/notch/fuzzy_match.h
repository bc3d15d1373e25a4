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

// Scores many items against one query's words; keywords shared by many items (every
// Shortcut item has the same ones) are prepared once.
class Matcher {
public:
    explicit Matcher(const QStringList& words);
    std::optional<std::int64_t> itemScore(QStringView title, const QStringList& keywords);

private:
    const Prepared& keyword(const QString& text);

    std::vector<Prepared> words_;
    std::unordered_map<QString, Prepared> keywords_;
};
std::optional<std::int64_t> score(QStringView query, QStringView candidate);

// The sum over the words of each word's best score against the title and the keywords;
// nothing when some word matches none of them.
std::optional<std::int64_t> itemScore(const QStringList& words, QStringView title,
                                      const QStringList& keywords);

}  // namespace FuzzyMatch

}  // namespace orbly
