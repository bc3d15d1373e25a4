/*
 * Checks the path from a single dictionary entry to the corrected text. An entry tidies its own
 * written and spoken forms, the dictionary keeps one entry per word whatever the letter case, and
 * compiling turns the enabled entries into rules keyed by normalised word sequences. Applying
 * those rules replaces matching words in a text. Numbered ids and a default time of 100 let the
 * tests see which entry survived a merge and whose identity it kept.
 */
#include "kit/dictation/compiled_dictionary.h"
#include "kit/dictation/personal_dictionary.h"

#include "tests/kit/dictation/numbered_id.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;

using testing::numberedId;

// The fixed default time makes a kept addedAt recognisable when a later entry arrives with another
// one.
DictionaryEntry entry(int n, const QString& written, const QStringList& spoken = {}, bool enabled = true,
                      double added = 100) {
    return DictionaryEntry(numberedId(n), written, spoken, enabled, added);
}

// Keeps the order of the entries, so a comparison checks position as well as content.
QStringList writtenForms(const PersonalDictionary& dictionary) {
    QStringList forms;
    for (const DictionaryEntry& e : dictionary.entries) {
        forms.append(e.written);
    }
    return forms;
}

// The words differ by their number, so none merge and the size depends on the count and the limit
// alone.
PersonalDictionary numbered(int count) {
    QList<DictionaryEntry> entries;
    for (int i = 0; i < count; ++i) {
        entries.append(entry(i, u"word%1"_s.arg(i)));
    }
    return PersonalDictionary(entries);
}

TEST(DictionaryEntry, NormalisesTheWrittenForm) {
    const QString a120 = QString(120, u'a');
    // One thumb with its skin tone is two code points and four UTF-16 units, so this string is 480
    // units long but 120 visible characters. It shows that the limit of 120 counts visible
    // characters.
    const QString emoji120 = QString(u"👍🏽"_s).repeated(120);
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {u"  New   York "_s, u"New York"_s},
        {u"New\tYork"_s, u"New York"_s},
        {u"New\nYork"_s, u"New York"_s},
        {u"New\u00A0York"_s, u"New York"_s},       // no-break space is white space
        {u"New\u3000York"_s, u"New York"_s},       // ideographic space too
        {QString(130, u'a'), a120},
        {a120, a120},
        {emoji120 + u"👍🏽"_s, emoji120},          // cut between whole characters
        {QString(119, u'a') + u"  b"_s, QString(119, u'a') + u" "_s},  // the cut keeps the space
        {u" \t\n"_s, u""_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictionaryEntry::normalizedText(c.input), c.expected) << c.input.toStdString();
    }
    EXPECT_TRUE(DictionaryEntry::isNormalized(u"New York"_s));
    // A single trailing space is enough to fail, since normalising would remove it.
    EXPECT_FALSE(DictionaryEntry::isNormalized(u"New York "_s));
}

TEST(DictionaryEntry, NormalisesSpokenFormsAgainstTheWrittenForm) {
    // Of the four forms one is left: the second repeats the first in another case, the third
    // equals the written form apart from case, and the last is empty.
    const DictionaryEntry e(numberedId(1), u"New York"_s, {u"nu york"_s, u"Nu York"_s, u"new york"_s, u""_s}, true, 0);
    EXPECT_EQ(e.spokenForms, QStringList{u"nu york"_s});

    QStringList thirteen;
    for (int i = 0; i < 13; ++i) {
        thirteen.append(u"form %1"_s.arg(i));
    }
    const DictionaryEntry many(numberedId(2), u"Word"_s, thirteen, true, 0);
    // At most 12 spoken forms are kept, and the first ones win: form 0 to form 11 stay and form 12
    // is dropped.
    EXPECT_EQ(many.spokenForms, thirteen.mid(0, 12));

    // The spoken form comes first and the written form second. Both pass through the usual
    // tidying, so the outer spaces disappear.
    const DictionaryEntry heard = DictionaryEntry::heard(u"  kube  "_s, u"Kubernetes"_s, 5);
    EXPECT_EQ(heard.spokenForms, QStringList{u"kube"_s});
    EXPECT_TRUE(heard.isEnabled);
    EXPECT_EQ(heard.addedAt, 5);
}

TEST(PersonalDictionary, AddAnswers) {
    PersonalDictionary dictionary(QList<DictionaryEntry>{entry(1, u"iPhone"_s, {u"eye phone"_s})});
    // The word and its spoken form are already there, so the new id alone does not count as a
    // change.
    EXPECT_EQ(dictionary.add(entry(2, u"iPhone"_s, {u"eye phone"_s})), PersonalDictionary::Change::unchanged);
    EXPECT_EQ(dictionary.add(entry(3, u"iPhone"_s, {u"i phone"_s})), PersonalDictionary::Change::merged);
    EXPECT_EQ(dictionary.entries.first().spokenForms, (QStringList{u"eye phone"_s, u"i phone"_s}));
    // The latest written form wins, letter case included; id and time stay.
    EXPECT_EQ(dictionary.add(entry(4, u"iphone"_s, {}, true, 999)), PersonalDictionary::Change::merged);
    EXPECT_EQ(dictionary.entries.first().written, u"iphone"_s);
    EXPECT_EQ(dictionary.entries.first().id, numberedId(1));
    EXPECT_EQ(dictionary.entries.first().addedAt, 100);
    EXPECT_EQ(dictionary.add(entry(5, u"Kubernetes"_s)), PersonalDictionary::Change::added);
    // A new word goes to the front, and a merged one stays where it was.
    EXPECT_EQ(writtenForms(dictionary), (QStringList{u"Kubernetes"_s, u"iphone"_s}));
    EXPECT_EQ(dictionary.add(entry(6, u"   "_s)), PersonalDictionary::Change::rejected);
}

TEST(PersonalDictionary, FullDictionaryRejectsNewWordsButMergesKnownOnes) {
    PersonalDictionary dictionary = numbered(5000);
    ASSERT_EQ(dictionary.entries.size(), 5000);
    EXPECT_EQ(dictionary.add(entry(9000, u"brand new"_s)), PersonalDictionary::Change::rejected);
    // The limit holds for the number of entries, not for changes: WORD7 matches word7 without
    // regard to case, so nothing grows and the merge is allowed.
    EXPECT_EQ(dictionary.add(entry(9001, u"WORD7"_s, {u"word seven"_s})), PersonalDictionary::Change::merged);
    EXPECT_EQ(dictionary.merge({entry(9002, u"another"_s)}), (PersonalDictionary::MergeCounts{0, 0}));
    EXPECT_EQ(dictionary.entries.size(), 5000);
}

TEST(PersonalDictionary, MergeAddsInFrontAndCounts) {
    PersonalDictionary dictionary(QList<DictionaryEntry>{entry(1, u"Old"_s)});
    // New is added, new merges into it, the blank entry is ignored and Second is added, which
    // gives two added and one merged.
    const auto counts = dictionary.merge({entry(2, u"New"_s), entry(3, u"new"_s, {u"gnu"_s}), entry(4, u" "_s),
                                          entry(5, u"Second"_s)});
    EXPECT_EQ(counts, (PersonalDictionary::MergeCounts{2, 1}));
    // The batch keeps its own order in front of the old entries. Adding the same words one by one
    // would put Second first.
    EXPECT_EQ(writtenForms(dictionary), (QStringList{u"new"_s, u"Second"_s, u"Old"_s}));
    EXPECT_EQ(dictionary.entries.first().id, numberedId(2));
    EXPECT_EQ(dictionary.entries.first().spokenForms, QStringList{u"gnu"_s});
}

TEST(PersonalDictionary, ConstructionKeepsFirstPositionAndIdentity) {
    // Entries 1 and 3 are the same word. The first gives position, id, time and the disabled
    // switch, the later one gives the spelling, and the spoken forms of both are joined.
    const PersonalDictionary dictionary(QList<DictionaryEntry>{
        entry(1, u"iPhone"_s, {u"eye phone"_s}, false, 10), entry(2, u"Other"_s),
        entry(3, u"iphone"_s, {u"i phone"_s}, true, 20)});
    ASSERT_EQ(dictionary.entries.size(), 2);
    const DictionaryEntry& first = dictionary.entries.first();
    EXPECT_EQ(first.written, u"iphone"_s);
    EXPECT_EQ(first.spokenForms, (QStringList{u"eye phone"_s, u"i phone"_s}));
    EXPECT_EQ(first.id, numberedId(1));
    EXPECT_FALSE(first.isEnabled);
    EXPECT_EQ(first.addedAt, 10);
    // Construction applies the limit too, so one entry of 5001 is left out.
    EXPECT_EQ(numbered(5001).entries.size(), 5000);
}

TEST(PersonalDictionary, Update) {
    PersonalDictionary dictionary(QList<DictionaryEntry>{entry(1, u"Alpha"_s), entry(2, u"Beta"_s)});
    const PersonalDictionary before = dictionary;
    EXPECT_FALSE(dictionary.update(entry(2, u"ALPHA"_s)));  // another entry's word, any case
    EXPECT_FALSE(dictionary.update(entry(2, u"  "_s)));
    EXPECT_FALSE(dictionary.update(entry(7, u"Gamma"_s)));
    // A refused update must leave nothing half changed, so the whole dictionary is compared with
    // the copy.
    EXPECT_EQ(dictionary, before);
    EXPECT_TRUE(dictionary.update(entry(2, u"beta  max"_s, {u"bee tah"_s}, false, 555)));
    const DictionaryEntry& updated = dictionary.entries[1];
    EXPECT_EQ(updated.written, u"beta max"_s);
    EXPECT_EQ(updated.spokenForms, QStringList{u"bee tah"_s});
    EXPECT_FALSE(updated.isEnabled);
    EXPECT_EQ(updated.addedAt, 100);  // kept from the old entry
    EXPECT_TRUE(dictionary.update(entry(1, u"alpha"_s)));  // renaming an entry to its own word in another case
}

TEST(PersonalDictionary, LookupSearchRemove) {
    PersonalDictionary dictionary(QList<DictionaryEntry>{entry(1, u"Café"_s), entry(2, u"Kubernetes"_s, {u"cube"_s}),
                                                         entry(3, u"Zed"_s)});
    EXPECT_EQ(dictionary.lookup(u" KUBERNETES "_s)->id, numberedId(2));
    // Lookup needs the whole word; the beginning of Kubernetes finds nothing.
    EXPECT_FALSE(dictionary.lookup(u"kube"_s));
    // A blank query does not filter, so all three entries come back.
    EXPECT_EQ(dictionary.search(u" "_s).size(), 3);
    // Search ignores accents as well as case, so plain letters find the accented word.
    EXPECT_EQ(dictionary.search(u"cafe"_s).first().id, numberedId(1));
    EXPECT_EQ(dictionary.search(u"CUB"_s).first().id, numberedId(2));  // spoken forms count
    EXPECT_TRUE(dictionary.search(u"xyz"_s).isEmpty());
    dictionary.remove({numberedId(1), numberedId(3)});
    EXPECT_EQ(writtenForms(dictionary), QStringList{u"Kubernetes"_s});
}

TEST(PersonalDictionary, ConflictsSkipDisabledEntries) {
    const struct {
        bool speakerEnabled;
        bool wordEnabled;
        QStringList expected;
    } cases[] = {
        {true, true, {u"Jon"_s}},
        {false, true, {}},
        {true, false, {}},
    };
    for (const auto& c : cases) {
        const PersonalDictionary dictionary(
            QList<DictionaryEntry>{entry(1, u"John"_s, {u"Jon"_s}, c.speakerEnabled), entry(2, u"jon"_s, {}, c.wordEnabled)});
        EXPECT_EQ(dictionary.conflicts(), c.expected);
    }
}

TEST(CompiledDictionary, AppliesRules) {
    // Some entries compete on purpose. The phrase New York must win over the shorter new, and jon
    // is one entry's written word but another's spoken form, where the spoken form decides.
    const PersonalDictionary dictionary(QList<DictionaryEntry>{
        entry(1, u"Kubernetes"_s, {u"cube and at ease"_s}), entry(2, u"New York"_s), entry(3, u"new"_s),
        entry(4, u"kubectl"_s), entry(5, u"iPhone"_s), entry(6, u"wow!!"_s), entry(7, u"Jon"_s),
        entry(8, u"Jonathan"_s, {u"jon"_s})});
    const CompiledDictionary compiled = dictionary.compiled();
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {u"deploy to cube and at ease now"_s, u"deploy to Kubernetes now"_s},
        {u"I love new, york"_s, u"I love New York"_s},
        {u"new york"_s, u"New York"_s},
        {u"Kubectl runs"_s, u"Kubectl runs"_s},
        {u"use kubectl"_s, u"use kubectl"_s},
        {u"IPHONE"_s, u"iPhone"_s},
        {u"wow"_s, u"wow!!"_s},
        {u"ask jon"_s, u"ask Jonathan"_s},
        {u"?!, ..."_s, u"?!, ..."_s},
        {u""_s, u""_s},
    };
    for (const auto& c : cases) {
        // Matching works on words, so the comma in "new, york" does not prevent a match and is
        // replaced with the phrase. Kubectl keeps its capital at the start of the text, while
        // IPHONE takes the entry's spelling.
        EXPECT_EQ(compiled.apply(c.input), c.expected) << c.input.toStdString();
    }
    // The longest phrase, "cube and at ease", has four words.
    EXPECT_EQ(compiled.maxWords, 4);
    EXPECT_EQ(CompiledDictionary::empty().apply(u"cube and at ease"_s), u"cube and at ease"_s);
}

TEST(CompiledDictionary, TermsAndVocabulary) {
    QList<DictionaryEntry> entries;
    for (int i = 0; i < 101; ++i) {
        entries.append(entry(i, u"term%1"_s.arg(i)));
    }
    entries.append(entry(200, u"disabled"_s, {u"off"_s}, false));
    entries.append(entry(201, u"!!"_s));  // no word tokens: a term without a rule
    const CompiledDictionary compiled = CompiledDictionary::compile(entries);
    // The vocabulary stops at 100 although 102 enabled terms exist; the list of all terms is not
    // cut.
    EXPECT_EQ(compiled.vocabulary.size(), 100);
    EXPECT_EQ(compiled.allTerms.size(), 102);
    EXPECT_EQ(compiled.allTerms.last(), u"!!"_s);
    EXPECT_FALSE(compiled.rules.contains(u"disabled"_s));
    EXPECT_FALSE(compiled.rules.contains(u"off"_s));
    // Each of the 101 numbered terms gives one rule. The disabled entry and the one without word
    // tokens give none.
    EXPECT_EQ(compiled.rules.size(), 101);
    EXPECT_EQ(CompiledDictionary::compile({}), CompiledDictionary::empty());
}

TEST(CompiledDictionary, WordTokens) {
    const struct {
        QString input;
        QStringList tokens;
    } cases[] = {
        {u"don't"_s, {u"don't"_s}},
        {u"e-mail."_s, {u"e-mail"_s}},
        {u"x++"_s, {u"x"_s}},
        {u"漢字"_s, {u"漢"_s, u"字"_s}},
        {u"a--b user_name 3.5"_s, {u"a--b"_s, u"user_name"_s, u"3.5"_s}},
        {u"\"quoted\" it’s"_s, {u"quoted"_s, u"it’s"_s}},
        {u"naïve café 👍 x"_s, {u"naïve"_s, u"café"_s, u"x"_s}},
        {u"ab漢cd"_s, {u"ab"_s, u"漢"_s, u"cd"_s}},
    };
    for (const auto& c : cases) {
        QStringList tokens;
        for (const auto& range : CompiledDictionary::wordRanges(c.input)) {
            // A range is half open, so its length is end minus start. Marks inside a word stay,
            // marks at its edges fall away, and each Han character is a token of its own.
            tokens.append(c.input.sliced(range.start, range.end - range.start));
        }
        EXPECT_EQ(tokens, c.tokens) << c.input.toStdString();
    }
    // Case and punctuation vanish from the key, which is why differently typed versions of a
    // phrase meet the same rule.
    EXPECT_EQ(CompiledDictionary::phraseKey(u"New, YORK!"_s), u"new york"_s);
}

}  // namespace
}  // namespace orbly
