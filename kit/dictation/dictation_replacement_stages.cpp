#include "kit/dictation/dictation_stages.h"

#include "kit/dictation/dictation_text_pipeline.h"
#include "kit/clipboard/clipboard_text_util.h"
#include "kit/dictation/dictation_stage_text.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <QHash>

#include <algorithm>

namespace orbly::DictationStages {

namespace {

// Upper-cases the first character with the full mapping ("ß" → "SS").
QString withFirstUpper(const QString& word) {
    const QStringList chars = text::graphemes(word);
    if (chars.isEmpty()) {
        return word;
    }
    return chars.front().toUpper() + word.sliced(chars.front().size());
}

bool firstIsUpper(const QString& word) { return QChar::isUpper(detail::firstCodePoint(word)); }

// The words of all replacements written into one text, as spans of it.
class WordWriter {
public:
    explicit WordWriter(PreparedReplacements& prepared) : prepared_(prepared) {}
    ~WordWriter() { prepared_.wordText.truncate(used_); }
    WordWriter(const WordWriter&) = delete;
    WordWriter& operator=(const WordWriter&) = delete;

    // The text's pieces between spaces, lower-cased code point by code point unless
    // `keepCase`: what text::lowercased and then a split at spaces give, as simple case
    // mapping never makes or removes a space.
    void spaceSeparated(QStringView phrase, bool keepCase) {
        // A code unit lower-cases to at most two.
        QChar* out = room(phrase.size() * 2);
        qsizetype start = -1;
        const auto close = [&] {
            if (start >= 0) {
                prepared_.words.push_back({start, used_ - start});
                start = -1;
            }
        };
        for (qsizetype i = 0; i < phrase.size();) {
            const char16_t unit = phrase[i].unicode();
            if (unit == u' ') {
                close();
                ++i;
                continue;
            }
            if (start < 0) {
                start = used_;
            }
            if (keepCase) {
                out[used_++] = QChar(unit);
                ++i;
            } else if (unit < 0x80) {
                out[used_++] = QChar(unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit);
                ++i;
            } else {
                const char32_t c = text::lowercasedCodePoint(text::nextCodePoint(phrase, i));
                if (QChar::requiresSurrogates(c)) {
                    out[used_++] = QChar(QChar::highSurrogate(c));
                    out[used_++] = QChar(QChar::lowSurrogate(c));
                } else {
                    out[used_++] = QChar(static_cast<char16_t>(c));
                }
            }
        }
        close();
    }

    void word(QStringView word) {
        QChar* out = room(word.size());
        std::copy(word.begin(), word.end(), out + used_);
        prepared_.words.push_back({used_, word.size()});
        used_ += word.size();
    }

private:
    QChar* room(qsizetype units) {
        QString& text = prepared_.wordText;
        if (used_ + units > text.size()) {
            text.resize(std::max(used_ + units, text.size() * 2));
        }
        return text.data();
    }

    PreparedReplacements& prepared_;
    qsizetype used_ = 0;
};

// Heads for a power-of-two number of buckets, at least twice the entries; none for none.
std::vector<qsizetype> emptyHeads(qsizetype entries) {
    if (entries == 0) {
        return {};
    }
    size_t buckets = 2;
    while (buckets < static_cast<size_t>(entries) * 2) {
        buckets *= 2;
    }
    return std::vector<qsizetype>(buckets, -1);
}

// FNV-1a over the code units with a final mix, so the low bits that pick a bucket depend on
// every bit. Qt's string hash costs several times more, and an index is built for every
// pipeline from the user's own words.
size_t bucketOf(const std::vector<qsizetype>& heads, QStringView word) {
    std::uint64_t h = 0xcbf29ce484222325U;
    for (const QChar c : word) {
        h = (h ^ c.unicode()) * 0x100000001b3U;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdU;
    h ^= h >> 33;
    return static_cast<size_t>(h) & (heads.size() - 1);
}

// Splitting at spaces gives tokenize's tokens for text that splitsPlainly accepts.
DictationTokens outputTokens(const QString& written, const DictationLanguagePack& pack) {
    if (!DictationToken::splitsPlainly(written, pack)) {
        return DictationToken::tokenize(written, pack);
    }
    DictationTokens tokens;
    for (const QStringView piece : QStringView(written).split(u' ', Qt::SkipEmptyParts)) {
        tokens.append(DictationToken::word(piece.toString()));
    }
    return tokens;
}

}  // namespace

PreparedReplacements prepareReplacements(const QList<DictationReplacement>& replacements,
                                         const DictationLanguagePack& pack) {
    constexpr qsizetype kPrefetchAhead = 8;
    PreparedReplacements prepared;
    prepared.languageCode = pack.code;
    std::vector<PreparedReplacement> inOrder;
    inOrder.reserve(static_cast<size_t>(replacements.size()));
    qsizetype phraseUnits = 0;
    for (const DictationReplacement& r : replacements) {
        phraseUnits += r.phrase.size();
    }
    prepared.words.reserve(static_cast<size_t>(replacements.size()) * 2);
    // A dictionary writes one form for many heard phrases: tokenise each output once. Its
    // phrases share the written form's string data, so most are found by that alone without
    // hashing the text.
    QHash<QString, qsizetype> outputIndex;
    QHash<std::pair<quintptr, qsizetype>, qsizetype> outputByData;
    std::vector<bool> outputIsLower;
    const auto outputOf = [&](const QString& written) {
        const std::pair<quintptr, qsizetype> data{reinterpret_cast<quintptr>(written.constData()), written.size()};
        auto byData = outputByData.constFind(data);
        if (byData != outputByData.cend()) {
            return *byData;
        }
        auto byText = outputIndex.constFind(written);
        if (byText == outputIndex.cend()) {
            byText = outputIndex.insert(written, prepared.outputs.size());
            prepared.outputs.append(outputTokens(written, pack));
            outputIsLower.push_back(written == text::lowercased(written));
        }
        outputByData.insert(data, *byText);
        return *byText;
    };
    qsizetype mostWords = 0;
    prepared.wordText.resize(phraseUnits);
    {
        WordWriter writer(prepared);
        for (qsizetype k = 0; k < replacements.size(); ++k) {
            // The phrases' texts lie all over the heap: reading them waits on memory unless
            // asked for a few phrases ahead.
            if (k + kPrefetchAhead < replacements.size()) {
                __builtin_prefetch(replacements[k + kPrefetchAhead].phrase.constData());
            }
            const DictationReplacement& r = replacements[k];
            PreparedReplacement p;
            p.firstWord = static_cast<qsizetype>(prepared.words.size());
            if (DictationToken::splitsPlainly(r.phrase, pack)) {
                writer.spaceSeparated(r.phrase, r.caseSensitive);
            } else {
                for (const DictationToken& t : DictationToken::tokenize(r.phrase, pack)) {
                    if (t.isWord()) {
                        writer.word(r.caseSensitive ? t.text : text::lowercased(t.text));
                    }
                }
            }
            p.wordCount = static_cast<qsizetype>(prepared.words.size()) - p.firstWord;
            if (p.wordCount == 0) {
                continue;
            }
            p.output = outputOf(r.replacement);
            p.caseSensitive = r.caseSensitive;
            p.adoptsCase = !r.caseSensitive && outputIsLower[static_cast<size_t>(p.output)];
            mostWords = std::max(mostWords, p.wordCount);
            inOrder.push_back(p);
        }
    }
    // Most words first, stable: a counting sort by word count.
    std::vector<size_t> startOf(static_cast<size_t>(mostWords) + 2, 0);
    for (const PreparedReplacement& p : inOrder) {
        ++startOf[static_cast<size_t>(mostWords - p.wordCount) + 1];
    }
    for (size_t k = 1; k < startOf.size(); ++k) {
        startOf[k] += startOf[k - 1];
    }
    prepared.list.resize(inOrder.size());
    qsizetype lowerCount = 0;
    for (const PreparedReplacement& p : inOrder) {
        prepared.list[startOf[static_cast<size_t>(mostWords - p.wordCount)]++] = p;
        lowerCount += p.caseSensitive ? 0 : 1;
    }
    // Filled from the back, so every chain runs in ascending positions.
    prepared.lowerHeads = emptyHeads(lowerCount);
    prepared.exactHeads = emptyHeads(static_cast<qsizetype>(prepared.list.size()) - lowerCount);
    prepared.next.assign(prepared.list.size(), -1);
    for (qsizetype i = static_cast<qsizetype>(prepared.list.size()) - 1; i >= 0; --i) {
        const PreparedReplacement& p = prepared.list[static_cast<size_t>(i)];
        std::vector<qsizetype>& heads = p.caseSensitive ? prepared.exactHeads : prepared.lowerHeads;
        qsizetype& head = heads[bucketOf(heads, prepared.word(p.firstWord))];
        prepared.next[static_cast<size_t>(i)] = head;
        head = i;
    }
    return prepared;
}

DictationTokens applyReplacements(const DictationTokens& tokens, const QList<DictationReplacement>& replacements,
                                  const DictationLanguagePack& pack) {
    return applyReplacements(tokens, prepareReplacements(replacements, pack));
}

DictationTokens applyReplacements(const DictationTokens& tokens, const PreparedReplacements& prepared) {
    if (prepared.list.empty()) {
        return tokens;
    }
    QStringList lower(tokens.size());
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        if (tokens[k].isWord()) {
            lower[k] = text::lowercased(tokens[k].text);
        }
    }
    const auto follows = [&](const PreparedReplacement& p, qsizetype g) {
        const qsizetype h = p.wordCount;
        if (g + h > tokens.size()) {
            return false;
        }
        for (qsizetype k = 0; k < h; ++k) {
            if (!tokens[g + k].isWord() ||
                (p.caseSensitive ? tokens[g + k].text : lower[g + k]) != prepared.word(p.firstWord + k)) {
                return false;
            }
        }
        return true;
    };
    // The position in the list of the first candidate before `limit` that follows at g, else
    // `limit`. A chain holds the positions of its bucket in ascending order; positions of
    // other first words that share the bucket do not follow.
    const auto firstMatch = [&](const std::vector<qsizetype>& heads, const QString& word, qsizetype g,
                                qsizetype limit) {
        if (heads.empty()) {
            return limit;
        }
        for (qsizetype i = heads[bucketOf(heads, word)]; i >= 0 && i < limit;
             i = prepared.next[static_cast<size_t>(i)]) {
            if (follows(prepared.list[static_cast<size_t>(i)], g)) {
                return i;
            }
        }
        return limit;
    };
    const qsizetype none = static_cast<qsizetype>(prepared.list.size());
    DictationTokens out;
    out.reserve(tokens.size());
    qsizetype g = 0;
    while (g < tokens.size()) {
        qsizetype at = none;
        if (tokens[g].isWord()) {
            at = firstMatch(prepared.lowerHeads, lower[g], g, at);
            at = firstMatch(prepared.exactHeads, tokens[g].text, g, at);
        }
        if (at == none) {
            out.append(tokens[g]);
            ++g;
            continue;
        }
        const PreparedReplacement& match = prepared.list[static_cast<size_t>(at)];
        const qsizetype first = out.size();
        out.append(prepared.outputs[match.output]);
        if (match.adoptsCase && firstIsUpper(tokens[g].text)) {
            for (qsizetype k = first; k < out.size(); ++k) {
                if (out[k].isWord()) {
                    out[k].text = withFirstUpper(out[k].text);
                    break;
                }
            }
        }
        g += match.wordCount;
    }
    return out;
}

QString termKey(QStringView textValue) {
    QString out;
    for (QChar c : text::lowercased(textValue)) {
        if (c != u'-' && !c.isSpace()) {
            out += c;
        }
    }
    return out;
}

DictationTokens applyTerms(const DictationTokens& tokens, const QStringList& terms) {
    QHash<QString, QString> table;
    for (const QString& term : terms) {
        // White space other than line breaks is trimmed.
        const QString trimmed = clipboard_text::trimmedHorizontally(term).toString();
        if (!trimmed.isEmpty()) {
            table.insert(termKey(trimmed), trimmed);
        }
    }
    if (table.isEmpty()) {
        return tokens;
    }
    const DictationLanguagePack english = DictationLanguagePack::english();
    DictationTokens out;
    qsizetype i = 0;
    while (i < tokens.size()) {
        bool matched = false;
        if (tokens[i].isWord()) {
            for (qsizetype n = 3; n >= 1 && !matched; --n) {
                if (i + n > tokens.size()) {
                    continue;
                }
                QString joined;
                bool words = true;
                for (qsizetype k = 0; k < n && words; ++k) {
                    words = tokens[i + k].isWord();
                    joined += tokens[i + k].text;
                }
                if (!words) {
                    continue;
                }
                const auto found = table.constFind(termKey(joined));
                if (found == table.cend()) {
                    continue;
                }
                for (const DictationToken& t : DictationToken::tokenize(*found, english)) {
                    if (t.isWord()) {
                        out.append(t);
                    }
                }
                i += n;
                matched = true;
            }
        }
        if (!matched) {
            out.append(tokens[i]);
            ++i;
        }
    }
    return out;
}

}  // namespace orbly::DictationStages
