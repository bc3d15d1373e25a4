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

}  // namespace

namespace {

// Appends the text's pieces between spaces to the word text, lower-cased code point by code
// point unless `keepCase` (as text::lowercased and then split at spaces would give them:
// simple case mapping never makes or removes a space).
void appendSpaceSeparated(PreparedReplacements& prepared, QStringView phrase, bool keepCase) {
    qsizetype start = -1;
    const auto close = [&] {
        if (start >= 0) {
            prepared.words.push_back({start, prepared.wordText.size() - start});
            start = -1;
        }
    };
    for (qsizetype i = 0; i < phrase.size();) {
        const QChar unit = phrase[i];
        if (unit == u' ') {
            close();
            ++i;
            continue;
        }
        if (start < 0) {
            start = prepared.wordText.size();
        }
        if (keepCase) {
            prepared.wordText.append(unit);
            ++i;
        } else if (unit.unicode() < 0x80) {
            prepared.wordText.append(unit.unicode() >= u'A' && unit.unicode() <= u'Z'
                                         ? QChar(static_cast<char16_t>(unit.unicode() + (u'a' - u'A')))
                                         : unit);
            ++i;
        } else {
            const char32_t c = text::lowercasedCodePoint(text::nextCodePoint(phrase, i));
            if (QChar::requiresSurrogates(c)) {
                prepared.wordText.append(QChar(QChar::highSurrogate(c)));
                prepared.wordText.append(QChar(QChar::lowSurrogate(c)));
            } else {
                prepared.wordText.append(QChar(static_cast<char16_t>(c)));
            }
        }
    }
    close();
}

void appendWord(PreparedReplacements& prepared, QStringView word) {
    prepared.words.push_back({prepared.wordText.size(), word.size()});
    prepared.wordText.append(word);
}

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

size_t bucketOf(const std::vector<qsizetype>& heads, QStringView word, size_t seed) {
    return qHash(word, seed) & (heads.size() - 1);
}

}  // namespace

PreparedReplacements prepareReplacements(const QList<DictationReplacement>& replacements,
                                         const DictationLanguagePack& pack) {
    PreparedReplacements prepared;
    prepared.languageCode = pack.code;
    prepared.seed = QHashSeed::globalSeed();
    std::vector<PreparedReplacement> inOrder;
    inOrder.reserve(static_cast<size_t>(replacements.size()));
    qsizetype phraseUnits = 0;
    for (const DictationReplacement& r : replacements) {
        phraseUnits += r.phrase.size();
    }
    prepared.wordText.reserve(phraseUnits);
    prepared.words.reserve(static_cast<size_t>(replacements.size()) * 2);
    // A dictionary writes one form for many heard phrases: tokenise each output once.
    QHash<QString, qsizetype> outputIndex;
    std::vector<bool> outputIsLower;
    qsizetype mostWords = 0;
    for (const DictationReplacement& r : replacements) {
        PreparedReplacement p;
        p.firstWord = static_cast<qsizetype>(prepared.words.size());
        if (DictationToken::splitsPlainly(r.phrase, pack)) {
            appendSpaceSeparated(prepared, r.phrase, r.caseSensitive);
        } else {
            for (const DictationToken& t : DictationToken::tokenize(r.phrase, pack)) {
                if (t.isWord()) {
                    appendWord(prepared, r.caseSensitive ? t.text : text::lowercased(t.text));
                }
            }
        }
        p.wordCount = static_cast<qsizetype>(prepared.words.size()) - p.firstWord;
        if (p.wordCount == 0) {
            continue;
        }
        auto output = outputIndex.constFind(r.replacement);
        if (output == outputIndex.cend()) {
            output = outputIndex.insert(r.replacement, prepared.outputs.size());
            prepared.outputs.append(DictationToken::tokenize(r.replacement, pack));
            outputIsLower.push_back(r.replacement == text::lowercased(r.replacement));
        }
        p.output = *output;
        p.caseSensitive = r.caseSensitive;
        p.adoptsCase = !r.caseSensitive && outputIsLower[static_cast<size_t>(*output)];
        mostWords = std::max(mostWords, p.wordCount);
        inOrder.push_back(p);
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
        qsizetype& head = heads[bucketOf(heads, prepared.word(p.firstWord), prepared.seed)];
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
        for (qsizetype i = heads[bucketOf(heads, word, prepared.seed)]; i >= 0 && i < limit;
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
