#include "kit/dictation/dictation_stages.h"

#include "kit/dictation/dictation_text_pipeline.h"
#include "kit/clipboard/clipboard_text_util.h"
#include "kit/dictation/dictation_stage_text.h"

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

PreparedReplacements prepareReplacements(const QList<DictationReplacement>& replacements,
                                         const DictationLanguagePack& pack) {
    PreparedReplacements prepared;
    prepared.languageCode = pack.code;
    prepared.list.reserve(replacements.size());
    // A dictionary writes one form for many heard phrases: tokenise each output once.
    QHash<QString, DictationTokens> outputs;
    for (const DictationReplacement& r : replacements) {
        PreparedReplacement p;
        if (DictationToken::plainWords(r.phrase, pack)) {
            // Simple case mapping goes code point by code point and keeps spaces: the phrase
            // is lower-cased whole and then split.
            p.words = (r.caseSensitive ? r.phrase : text::lowercased(r.phrase)).split(u' ', Qt::SkipEmptyParts);
        } else {
            for (const DictationToken& t : DictationToken::tokenize(r.phrase, pack)) {
                if (t.isWord()) {
                    p.words.append(r.caseSensitive ? t.text : text::lowercased(t.text));
                }
            }
        }
        if (p.words.isEmpty()) {
            continue;
        }
        auto output = outputs.constFind(r.replacement);
        if (output == outputs.cend()) {
            output = outputs.insert(r.replacement, DictationToken::tokenize(r.replacement, pack));
        }
        p.output = *output;
        p.caseSensitive = r.caseSensitive;
        p.adoptsCase = !r.caseSensitive && r.replacement == text::lowercased(r.replacement);
        prepared.list.append(std::move(p));
    }
    std::stable_sort(prepared.list.begin(), prepared.list.end(),
                     [](const PreparedReplacement& a, const PreparedReplacement& b) { return a.words.size() > b.words.size(); });
    for (qsizetype i = 0; i < prepared.list.size(); ++i) {
        const PreparedReplacement& p = prepared.list[i];
        (p.caseSensitive ? prepared.byFirstWord : prepared.byLowerFirstWord)[p.words.front()].append(i);
    }
    return prepared;
}

DictationTokens applyReplacements(const DictationTokens& tokens, const QList<DictationReplacement>& replacements,
                                  const DictationLanguagePack& pack) {
    return applyReplacements(tokens, prepareReplacements(replacements, pack));
}

DictationTokens applyReplacements(const DictationTokens& tokens, const PreparedReplacements& prepared) {
    if (prepared.list.isEmpty()) {
        return tokens;
    }
    QStringList lower(tokens.size());
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        if (tokens[k].isWord()) {
            lower[k] = text::lowercased(tokens[k].text);
        }
    }
    const auto follows = [&](const PreparedReplacement& p, qsizetype g) {
        const qsizetype h = p.words.size();
        if (g + h > tokens.size()) {
            return false;
        }
        for (qsizetype k = 0; k < h; ++k) {
            if (!tokens[g + k].isWord() || (p.caseSensitive ? tokens[g + k].text : lower[g + k]) != p.words[k]) {
                return false;
            }
        }
        return true;
    };
    // The position in the list of the first candidate before `limit` that follows at g, else
    // `limit`; an index holds its positions in ascending order.
    const auto firstMatch = [&](const QHash<QString, QList<qsizetype>>& index, const QString& word, qsizetype g,
                                qsizetype limit) {
        const auto found = index.constFind(word);
        if (found == index.cend()) {
            return limit;
        }
        for (const qsizetype i : *found) {
            if (i >= limit) {
                break;
            }
            if (follows(prepared.list[i], g)) {
                return i;
            }
        }
        return limit;
    };
    const qsizetype none = prepared.list.size();
    DictationTokens out;
    out.reserve(tokens.size());
    qsizetype g = 0;
    while (g < tokens.size()) {
        qsizetype at = none;
        if (tokens[g].isWord()) {
            at = firstMatch(prepared.byLowerFirstWord, lower[g], g, at);
            at = firstMatch(prepared.byFirstWord, tokens[g].text, g, at);
        }
        if (at == none) {
            out.append(tokens[g]);
            ++g;
            continue;
        }
        const PreparedReplacement& match = prepared.list[at];
        const qsizetype first = out.size();
        out.append(match.output);
        if (match.adoptsCase && firstIsUpper(tokens[g].text)) {
            for (qsizetype k = first; k < out.size(); ++k) {
                if (out[k].isWord()) {
                    out[k].text = withFirstUpper(out[k].text);
                    break;
                }
            }
        }
        g += match.words.size();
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
