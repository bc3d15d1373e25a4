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

DictationTokens applyReplacements(const DictationTokens& tokens, const QList<DictationReplacement>& replacements,
                                  const DictationLanguagePack& pack) {
    QList<PreparedReplacement> prepared;
    for (const DictationReplacement& r : replacements) {
        PreparedReplacement p;
        for (const DictationToken& t : DictationToken::tokenize(r.phrase, pack)) {
            if (t.isWord()) {
                p.words.append(r.caseSensitive ? t.text : text::lowercased(t.text));
            }
        }
        if (p.words.isEmpty()) {
            continue;
        }
        p.output = DictationToken::tokenize(r.replacement, pack);
        p.caseSensitive = r.caseSensitive;
        p.adoptsCase = !r.caseSensitive && r.replacement == text::lowercased(r.replacement);
        prepared.append(std::move(p));
    }
    std::stable_sort(prepared.begin(), prepared.end(),
                     [](const PreparedReplacement& a, const PreparedReplacement& b) { return a.words.size() > b.words.size(); });
    if (prepared.isEmpty()) {
        return tokens;
    }
    QStringList lower(tokens.size());
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        if (tokens[k].isWord()) {
            lower[k] = text::lowercased(tokens[k].text);
        }
    }
    DictationTokens out;
    qsizetype g = 0;
    while (g < tokens.size()) {
        const PreparedReplacement* match = nullptr;
        if (tokens[g].isWord()) {
            for (const PreparedReplacement& p : prepared) {
                const qsizetype h = p.words.size();
                if (g + h > tokens.size()) {
                    continue;
                }
                bool equal = true;
                for (qsizetype k = 0; k < h && equal; ++k) {
                    equal = tokens[g + k].isWord() && (p.caseSensitive ? tokens[g + k].text : lower[g + k]) == p.words[k];
                }
                if (equal) {
                    match = &p;
                    break;
                }
            }
        }
        if (!match) {
            out.append(tokens[g]);
            ++g;
            continue;
        }
        const qsizetype first = out.size();
        out.append(match->output);
        if (match->adoptsCase && firstIsUpper(tokens[g].text)) {
            for (qsizetype k = first; k < out.size(); ++k) {
                if (out[k].isWord()) {
                    out[k].text = withFirstUpper(out[k].text);
                    break;
                }
            }
        }
        g += match->words.size();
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
