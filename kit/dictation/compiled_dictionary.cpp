/*
 * Compiles dictionary entries into a hash from normalised phrase keys to written forms, then
 * rewrites dictated text with it. Both sides cut text into tokens with collectWordRanges and
 * normalise them with appendTokenKey, so a heard phrase finds its rule only while compile and
 * apply keep using the same two helpers. compile also records the token count of the longest rule,
 * which bounds how far apply looks ahead. apply does not change the compiled value, so one value
 * can serve many texts.
 */
#include "kit/dictation/compiled_dictionary.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <QVarLengthArray>

#include <algorithm>

namespace orbly {

namespace {

// Covers kana and Hangul syllables as well as Han, so each such character becomes its own token.
// Han characters above U+FFFF are outside these ranges and fall to the letter test in
// wordCharClass.
bool isIdeograph(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Appends one token's part of a phrase key: lower-cased, composed. Built in place, as
// compiling makes tens of thousands of keys.
void appendTokenKey(QString& key, QStringView token) {
    const qsizetype start = key.size();
    bool mayCompose = false;
    for (qsizetype index = 0; index < token.size();) {
        const char32_t c = text::lowercasedCodePoint(text::nextCodePoint(token, index));
        // Code points below U+0300 are already composed, so plain tokens skip the normalisation. A
        // token with "e" followed by U+0301 does reach it and ends up with the same key as one
        // with U+00E9.
        mayCompose = mayCompose || (c >= 0x300 && !text::isNormalizationInert(c));
        if (QChar::requiresSurrogates(c)) {
            key.append(QChar(QChar::highSurrogate(c)));
            key.append(QChar(QChar::lowSurrogate(c)));
        } else {
            key.append(QChar(static_cast<char16_t>(c)));
        }
    }
    if (mayCompose) {
        const QString composed = text::nfc(QStringView(key).sliced(start));
        key.truncate(start);
        key.append(composed);
    }
}

// Needs from < to, as both end ranges are read before the loop; the callers check for empty ranges
// first.
QString phraseKeyOf(QStringView text, const QList<CompiledDictionary::Range>& ranges, qsizetype from,
                    qsizetype to) {
    QString key;
    key.reserve(ranges[to - 1].end - ranges[from].start + (to - from));  // ideographs need spaces added
    for (qsizetype i = from; i < to; ++i) {
        if (i > from) {
            key.append(u' ');
        }
        appendTokenKey(key, text.sliced(ranges[i].start, ranges[i].end - ranges[i].start));
    }
    return key;
}

void collectWordRanges(QStringView text, QList<CompiledDictionary::Range>& ranges);

// Sets the rule for the phrase key of `form`, when it has tokens. `ranges` is scratch
// space shared by the calls of one compilation.
void addRule(CompiledDictionary& compiled, const QString& form, const QString& written,
             QList<CompiledDictionary::Range>& ranges) {
    collectWordRanges(form, ranges);
    if (ranges.isEmpty()) {
        return;
    }
    compiled.rules.insert(phraseKeyOf(form, ranges, 0, ranges.size()), written);
    compiled.maxWords = std::max(compiled.maxWords, ranges.size());
}

QString firstCharacter(QStringView text) {
    return text::graphemePrefix(text, 1);
}

}  // namespace

WordCharClass wordCharClass(char32_t c) {
    if (c <= 0x7F) {
        if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) {
            return WordCharClass::word;
        }
        switch (c) {
        case U'\'': case U'+': case U'-': case U'.': case U'@': case U'_':
            return WordCharClass::joiner;
        default:
            return WordCharClass::separator;
        }
    }
    if (c == 0x2019) {
        return WordCharClass::joiner;
    }
    // Has to come before the letter test, since Han and kana characters are letters too and would
    // run together into one long word.
    if (isIdeograph(c)) {
        return WordCharClass::ideograph;
    }
    if (text::isLetter(c) || text::isMark(c) || text::isNumber(c)) {
        return WordCharClass::word;
    }
    return WordCharClass::separator;
}

const CompiledDictionary& CompiledDictionary::empty() {
    static const CompiledDictionary shared;
    return shared;
}

CompiledDictionary CompiledDictionary::compile(const QList<DictionaryEntry>& entries) {
    QList<const DictionaryEntry*> kept;
    for (const DictionaryEntry& entry : entries) {
        if (entry.isEnabled && !entry.written.isEmpty()) {
            kept.append(&entry);
        }
    }
    CompiledDictionary compiled;
    compiled.allTerms.reserve(kept.size());
    for (const DictionaryEntry* entry : kept) {
        compiled.allTerms.append(entry->written);
    }
    // The first 100 terms in dictionary order: 250 kept entries give 100 words here and 250 in
    // allTerms.
    compiled.vocabulary = compiled.allTerms.mid(0, vocabularyLimit);
    qsizetype forms = kept.size();
    for (const DictionaryEntry* entry : kept) {
        forms += entry->spokenForms.size();
    }
    compiled.rules.reserve(forms);
    QList<Range> ranges;
    // Written forms first, so a spoken form of the same key replaces them.
    for (const DictionaryEntry* entry : kept) {
        addRule(compiled, entry->written, entry->written, ranges);
    }
    for (const DictionaryEntry* entry : kept) {
        // insert overwrites, so when two entries share a spoken form the later entry wins.
        for (const QString& form : entry->spokenForms) {
            addRule(compiled, form, entry->written, ranges);
        }
    }
    return compiled;
}

CompiledDictionary PersonalDictionary::compiled() const {
    return CompiledDictionary::compile(entries);
}

namespace {

// The token's end moves only on word characters, so joiners count only between two of them:
// "e-mail." gives [0, 6), with the hyphen inside and the full stop outside. `ranges` is cleared
// first, which lets callers reuse one list.
void collectWordRanges(QStringView text, QList<CompiledDictionary::Range>& ranges) {
    using Range = CompiledDictionary::Range;
    ranges.clear();
    bool open = false;
    Range word;
    qsizetype index = 0;
    while (index < text.size()) {
        const qsizetype start = index;
        const char32_t c = text::nextCodePoint(text, index);
        switch (wordCharClass(c)) {
        case WordCharClass::word:
            if (!open) {
                open = true;
                word.start = start;
            }
            word.end = index;
            break;
        case WordCharClass::joiner:
            break;
        case WordCharClass::separator:
            if (open) {
                ranges.append(word);
                open = false;
            }
            break;
        case WordCharClass::ideograph:
            // The text "ab" followed by two Han characters gives [0, 2), [2, 3) and [3, 4).
            if (open) {
                ranges.append(word);
                open = false;
            }
            ranges.append(Range{start, index});
            break;
        }
    }
    if (open) {
        ranges.append(word);
    }
}

}  // namespace

QList<CompiledDictionary::Range> CompiledDictionary::wordRanges(QStringView text) {
    QList<Range> ranges;
    collectWordRanges(text, ranges);
    return ranges;
}

QString CompiledDictionary::phraseKey(QStringView text) {
    const QList<Range> ranges = wordRanges(text);
    return ranges.isEmpty() ? QString() : phraseKeyOf(text, ranges, 0, ranges.size());
}

QString CompiledDictionary::adoptCase(const QString& written, QStringView span) {
    if (written.isEmpty()) {
        return written;
    }
    const QString first = firstCharacter(written);
    // The comparison with the upper-case form rules out digits and caseless letters, so "3d" is
    // returned as written; the test of the whole term below does the same for "iPhone".
    const bool firstIsLower = text::uppercased(first) != first && text::lowercased(first) == first;
    if (!firstIsLower || text::lowercased(written) != written) {
        return written;
    }
    const QString spanFirst = firstCharacter(span);
    const bool spanIsUpper = text::lowercased(spanFirst) != spanFirst && text::uppercased(spanFirst) == spanFirst;
    if (!spanIsUpper) {
        return written;
    }
    return text::uppercased(first) + written.sliced(first.size());
}

QString CompiledDictionary::apply(QStringView text) const {
    if (rules.isEmpty() || text.isEmpty()) {
        return text.toString();
    }
    const QList<Range> ranges = wordRanges(text);
    if (ranges.isEmpty()) {
        return text.toString();
    }
    QStringList keys;
    keys.reserve(ranges.size());
    for (const Range& range : ranges) {
        QString key;
        appendTokenKey(key, text.sliced(range.start, range.end - range.start));
        keys.append(std::move(key));
    }
    QString output;
    output.reserve(text.size());
    qsizetype cursor = 0;
    qsizetype b = 0;
    QString key;
    key.reserve(256);
    QVarLengthArray<qsizetype, 16> keyEnds;
    while (b < ranges.size()) {
        const qsizetype longest = std::min(ranges.size() - b, maxWords);
        // The key of the longest phrase once; each shorter phrase's key is a prefix of it.
        key.truncate(0);  // keeps its capacity
        keyEnds.clear();
        for (qsizetype i = b; i < b + longest; ++i) {
            if (i > b) {
                key.append(u' ');
            }
            key.append(keys[i]);
            keyEnds.append(key.size());
        }
        bool matched = false;
        for (qsizetype n = longest; n >= 1; --n) {
            // For "new york" keyEnds is {3, 8}: n = 2 looks up the full key, n = 1 cuts it to
            // "new".
            key.truncate(keyEnds[n - 1]);
            const auto rule = rules.constFind(key);
            if (rule == rules.constEnd()) {
                continue;
            }
            const qsizetype spanStart = ranges[b].start;
            const qsizetype spanEnd = ranges[b + n - 1].end;
            // Copies the pending text since the last match. Separators between the matched tokens
            // belong to the span and are replaced with it.
            output.append(text.sliced(cursor, spanStart - cursor));
            output.append(adoptCase(*rule, text.sliced(spanStart, spanEnd - spanStart)));
            cursor = spanEnd;
            // The written form is not scanned again, so a replacement cannot trigger another rule.
            b += n;
            matched = true;
            break;
        }
        if (!matched) {
            ++b;
        }
    }
    output.append(text.sliced(cursor));
    return output;
}

}  // namespace orbly
