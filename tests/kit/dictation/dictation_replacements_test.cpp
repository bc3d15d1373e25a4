/*
 * Checks the prepared replacement code against slow, plain reimplementations fed with the same
 * random data. referenceApply and referenceRunList compute the expected results directly,
 * Generated supplies phrases from a fixed seed, and the two tests compare token lists and run-list
 * order for equality. The first test then compares one long-lived pipeline with freshly built
 * ones, across languages and after its options are edited. The references call tokenize,
 * lowercased and phraseKey themselves, so they check matching and ordering, not those helpers.
 */
#include "kit/dictation/compiled_dictionary.h"
#include "kit/dictation/dictation_locale.h"
#include "kit/dictation/dictation_run_setup.h"
#include "kit/dictation/dictation_stages.h"
#include "kit/dictation/dictation_strings.h"
#include "kit/dictation/dictation_text_pipeline.h"
#include "kit/foundation/qstring_text.h"

#include <gtest/gtest.h>

#include <random>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;

// The straightforward forms the prepared list and its index must agree with: every
// replacement tokenised at each call, tried in order at every word; the run list sorted by
// splitting each phrase at every comparison.
DictationTokens referenceApply(const DictationTokens& tokens, const QList<DictationReplacement>& replacements,
                               const DictationLanguagePack& pack) {
    struct Tokenised {
        QStringList words;  // lower-cased unless case-sensitive
        DictationTokens output;
        bool caseSensitive = false;
        bool adoptsCase = false;
    };
    QList<Tokenised> prepared;
    for (const DictationReplacement& r : replacements) {
        Tokenised p;
        for (const DictationToken& t : DictationToken::tokenize(r.phrase, pack)) {
            if (t.isWord()) {
                p.words.append(r.caseSensitive ? t.text : text::lowercased(t.text));
            }
        }
        // A phrase made only of punctuation has no words. Kept, it would match at every word with
        // length zero, and the scan below would not advance.
        if (p.words.isEmpty()) {
            continue;
        }
        p.output = DictationToken::tokenize(r.replacement, pack);
        p.caseSensitive = r.caseSensitive;
        // The written form takes over a capital from the text only if it has none of its own: "be
        // right back" may become "Be right back", while "NYC" stays as written.
        p.adoptsCase = !r.caseSensitive && r.replacement == text::lowercased(r.replacement);
        prepared.append(std::move(p));
    }
    // Longer phrases are tried first, so "new york" wins over "new". The sort must be stable:
    // among phrases of equal length the one listed first wins.
    std::stable_sort(prepared.begin(), prepared.end(),
                     [](const auto& a, const auto& b) { return a.words.size() > b.words.size(); });
    DictationTokens out;
    qsizetype g = 0;
    while (g < tokens.size()) {
        const Tokenised* match = nullptr;
        if (tokens[g].isWord()) {
            for (const auto& p : prepared) {
                const qsizetype h = p.words.size();
                // The bounds test comes first, because the loop below indexes g + k without
                // checking and relies on equal being false near the end.
                bool equal = g + h <= tokens.size();
                for (qsizetype k = 0; k < h && equal; ++k) {
                    const QString& w = tokens[g + k].text;
                    // Each token in the span must be a word, so punctuation or a line break
                    // between two words stops a phrase from matching across it.
                    equal = tokens[g + k].isWord() && (p.caseSensitive ? w : text::lowercased(w)) == p.words[k];
                }
                if (equal) {
                    match = &p;
                    break;
                }
            }
        }
        if (!match) {
            out.append(tokens[g++]);
            continue;
        }
        const qsizetype first = out.size();
        out.append(match->output);
        qsizetype start = 0;
        // The whole code point is read, not one UTF-16 unit, so a capital outside the basic plane
        // is recognised too.
        if (match->adoptsCase && QChar::isUpper(text::nextCodePoint(tokens[g].text, start))) {
            for (qsizetype k = first; k < out.size(); ++k) {
                if (out[k].isWord()) {
                    // A whole grapheme is raised, which keeps combining marks with their letter.
                    // Upper-casing can lengthen it, as ß becomes SS, so the rest is cut by the old
                    // head's size.
                    const QString head = text::graphemes(out[k].text).front();
                    out[k].text = head.toUpper() + out[k].text.sliced(head.size());
                    break;
                }
            }
        }
        // The scan resumes after the matched words and does not look at the inserted output, so
        // one replacement cannot set off another.
        g += match->words.size();
    }
    return out;
}

QList<DictationReplacement> referenceRunList(const CompiledDictionary& dictionary) {
    QList<DictationReplacement> result;
    for (auto it = dictionary.rules.cbegin(); it != dictionary.rules.cend(); ++it) {
        // A rule whose written form has the same key as its spoken form is left out of the run
        // list.
        if (CompiledDictionary::phraseKey(it.value()) != it.key()) {
            result.append(DictationReplacement{it.key(), it.value(), false});
        }
    }
    // Empty parts are skipped so that doubled spaces do not count as words.
    const auto words = [](const QString& phrase) { return phrase.split(u' ', Qt::SkipEmptyParts).size(); };
    // More words come first, then code-point order. With distinct keys no two entries compare
    // equal, so the result does not depend on the map's iteration order.
    std::sort(result.begin(), result.end(), [&](const auto& a, const auto& b) {
        return words(a.phrase) != words(b.phrase) ? words(a.phrase) > words(b.phrase)
                                                  : codePointLess(a.phrase, b.phrase);
    });
    return result;
}

struct Generated {
    std::mt19937 random{7};
    const QStringList syllables{u"ka"_s, u"Zoë"_s, u"müll"_s, u"tor"_s, u"café"_s, u"東京"_s, u"Ψυχ"_s, u"ñu"_s,
                                u"Дом"_s, u"e\u0301"_s, u"😀"_s, u"👩‍👩‍👧"_s, u"ops"_s, u"İst"_s, u"straße"_s,
                                // The ends of the ASCII capitals, the character before them, a capital past ASCII;
                                // a unit above the surrogates, which code-point order puts below a letter that needs them.
                                u"AZ@À"_s, u"ｶ"_s, u"𐐨"_s};
    const QStringList marks{u""_s, u""_s, u""_s, u","_s, u"."_s, u"!"_s, u"-x"_s, u"'s"_s, u"\""_s, u"»"_s};

    // Both ends are included, so callers pass size() - 1 for an index, and pick(3) == 0 is true
    // one time in four.
    int pick(int most) { return std::uniform_int_distribution<int>(0, most)(random); }
    QString word() {
        QString w;
        for (int n = pick(1) + 1; n > 0; --n) {
            w += syllables[pick(static_cast<int>(syllables.size()) - 1)];
        }
        return (pick(3) == 0 ? u"("_s : QString()) + w + marks[pick(static_cast<int>(marks.size()) - 1)];
    }
    // Gives one to most words. About one phrase in six is joined with double spaces, to exercise
    // the splitting and tokenising of uneven gaps.
    QString phrase(int most) {
        QStringList words;
        for (int n = pick(most - 1) + 1; n > 0; --n) {
            words.append(word());
        }
        return words.join(pick(5) == 0 ? u"  "_s : u" "_s);
    }
};

TEST(DictationReplacements, PreparedOnceMatchesTheStraightforwardScan) {
    Generated g;
    QList<DictationReplacement> replacements;
    for (int i = 0; i < 400; ++i) {
        // About a third of the written forms are lower-cased, so that the rule for adopting a
        // capital gets used as well as the rule for leaving case alone.
        const QString written = g.pick(2) == 0 ? text::lowercased(g.phrase(2)) : g.phrase(2);
        replacements.append({g.phrase(3), written, g.pick(4) == 0});
    }
    QString dictated;
    for (int i = 0; i < 300; ++i) {
        // Heard phrases in other letter cases, and ordinary words between them.
        const QString heard = replacements[g.pick(static_cast<int>(replacements.size()) - 1)].phrase;
        // Roughly a third of the pieces are a phrase as listed, a third the same phrase in
        // capitals and a third an unrelated word.
        dictated += (g.pick(2) == 0 ? heard : g.pick(1) ? text::uppercased(heard) : g.word()) + u' ';
        if (g.pick(9) == 0) {
            dictated += u"\n"_s;
        }
    }
    for (const char16_t* code : {u"en-US", u"de-DE", u"fr-FR"}) {
        SCOPED_TRACE(QString::fromUtf16(code).toStdString());
        const DictationLanguagePack pack{DictationLocale(code)};
        const DictationTokens tokens = DictationToken::tokenize(dictated, pack);
        const DictationTokens expected = referenceApply(tokens, replacements, pack);
        EXPECT_NE(expected, tokens);  // the data does replace something
        const DictationStages::PreparedReplacements prepared = DictationStages::prepareReplacements(replacements, pack);
        EXPECT_EQ(DictationStages::applyReplacements(tokens, prepared), expected);
    }

    // One pipeline runs many segments, in more than one language, with the same results as
    // a fresh pipeline each time; a changed list is prepared again.
    DictationPipelineOptions options;
    options.replacements = replacements;
    DictationTextPipeline kept(options);
    // English comes back after German, so anything the pipeline keeps per language must be right
    // after a switch in both directions.
    for (const char16_t* code : {u"en-US", u"de-DE", u"en-US"}) {
        const DictationLocale locale(code);
        for (int segment = 0; segment < 3; ++segment) {
            // The slices start at 0, 200 and 400 and overlap, cutting the text wherever the offset
            // falls, even inside a phrase.
            const QString text = dictated.sliced(segment * 200, 400);
            EXPECT_EQ(kept.run(text, locale, DictationMode::formal, true),
                      DictationTextPipeline(options).run(text, locale, DictationMode::formal, true));
        }
    }
    // The list is edited in place on a pipeline that has already run. Output still based on the
    // earlier list could differ from that of the fresh pipeline below.
    kept.options.replacements.first() = {replacements.first().phrase, u"changed"_s, false};
    const QString first = replacements.first().phrase;
    EXPECT_EQ(kept.run(first, DictationLocale(u"en-US"), DictationMode::formal, true),
              DictationTextPipeline(kept.options).run(first, DictationLocale(u"en-US"), DictationMode::formal, true));
}

TEST(DictationReplacements, RunListOrderIsUnchanged) {
    Generated g;
    QList<DictionaryEntry> entries;
    for (int i = 0; i < 300; ++i) {
        QStringList spoken;
        // An entry gets zero to five spoken forms, so entries without any are compiled too.
        for (int s = g.pick(5); s > 0; --s) {
            spoken.append(g.phrase(4));
        }
        entries.append(DictionaryEntry(Uuid::random(), g.phrase(2), spoken, true, 0));
    }
    const CompiledDictionary compiled = CompiledDictionary::compile(entries);
    const QList<DictationReplacement> expected = referenceRunList(compiled);
    // Guards against a comparison of two short or empty lists, which would pass without testing
    // the order.
    EXPECT_GT(expected.size(), 500);
    EXPECT_EQ(DictationRunSetup::replacements(compiled), expected);
}

}  // namespace
}  // namespace orbly
