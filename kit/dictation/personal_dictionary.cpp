/*
 * Keeps the user's words in a list where each word is identified by a key that ignores case,
 * spacing and composition. Texts are first brought to a normal form, and keyOf derives the key
 * from that, so lookups, merges and conflict checks all agree on what the same word is. Single
 * additions scan the list, while bulk merges build hash indexes first. Merging into a known word
 * keeps its id, flag, time and place, and changes only its texts.
 */
#include "kit/dictation/personal_dictionary.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include <utility>

namespace orbly {

namespace {

bool isAscii(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

// Texts compare as equal when canonically equivalent.
bool sameText(QStringView a, QStringView b) {
    // Both sides are composed only when both hold non-ASCII characters, so plain words cost one
    // comparison. An "é" stored as one code point equals "e" with a combining accent, but "Orbly"
    // and "orbly" differ here.
    return a == b || (!isAscii(a) && !isAscii(b) && text::nfc(a) == text::nfc(b));
}

bool sameForms(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameText(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

// `target` takes `written` and the spoken forms of both; false when nothing changed.
bool mergeWord(DictionaryEntry& target, const QString& written, const QStringList& spokenForms) {
    // The target's own forms come first, so they keep their places when the limit of 12 cuts the
    // list. Normalising against the new written form also drops a form that now equals it. If 12
    // forms are already kept, a 13th falls off and, with the same written form, the merge reports
    // no change.
    QStringList forms = DictionaryEntry::normalizedSpokenForms(target.spokenForms + spokenForms, written);
    if (sameForms(forms, target.spokenForms) && sameText(target.written, written)) {
        return false;
    }
    target.written = written;
    target.spokenForms = std::move(forms);
    return true;
}

}  // namespace

DictionaryEntry::DictionaryEntry(Uuid id, QStringView written, const QStringList& spokenForms, bool isEnabled,
                                 double addedAt)
    : id(id), written(normalizedText(written)), isEnabled(isEnabled), addedAt(addedAt) {
    // The parameters hide the members of the same name, hence this->. The written form is already
    // normalised here, which normalizedSpokenForms expects.
    this->spokenForms = normalizedSpokenForms(spokenForms, this->written);
}

DictionaryEntry DictionaryEntry::heard(QStringView heard, QStringView written, double addedAt) {
    return DictionaryEntry(Uuid::random(), written, QStringList{heard.toString()}, true, addedAt);
}

bool DictionaryEntry::isNormalized(QStringView text) {
    if (text.isEmpty()) {
        return true;
    }
    bool previousSpace = true;  // a space at the start is as bad as two in a row
    qsizetype index = 0;
    while (index < text.size()) {
        const char32_t c = text::nextCodePoint(text, index);
        if (c == U' ') {
            if (previousSpace) {
                return false;
            }
            previousSpace = true;
        } else if (text::isWhitespace(c)) {
            // A tab, line break or other white space fails even between words, since only U+0020
            // may separate them.
            return false;
        } else {
            previousSpace = false;
        }
    }
    // Still set here when the text ends in a space.
    return !previousSpace;
}

QString DictionaryEntry::normalizedText(QStringView text) {
    // A character counts as white space by its first scalar, so a space with a combining
    // mark on it separates words like a bare space.
    if (isNormalized(text) && (text.size() <= maxWrittenLength || text::graphemeCount(text) <= maxWrittenLength)) {
        // A cluster takes at least one UTF-16 unit, so a text of up to 120 units cannot exceed 120
        // characters, and the clusters are counted only for longer ones.
        return text.toString();
    }
    QString joined;
    joined.reserve(text.size());
    text::GraphemeBreaker breaker;
    bool inSeparator = true;
    bool pendingSpace = false;
    qsizetype index = 0;
    while (index < text.size()) {
        const qsizetype start = index;
        const char32_t c = text::nextCodePoint(text, index);
        // Only the first code point of a cluster decides whether it separates words; the code
        // points after it share its fate, so a combining mark on a space is dropped with the
        // space.
        if (breaker.startsCluster(c)) {
            inSeparator = text::isWhitespace(c);
            if (inSeparator) {
                // A separator is only remembered, and its space is written when the next word
                // starts. Leading separators are ignored because nothing is joined yet, and
                // trailing ones are never written: "  New \t York " becomes "New York".
                pendingSpace = !joined.isEmpty();
            } else if (pendingSpace) {
                joined.append(u' ');
                pendingSpace = false;
            }
        }
        if (!inSeparator) {
            joined.append(text.sliced(start, index - start));
        }
    }
    // Cutting by clusters keeps an accented letter or a joined emoji whole.
    return text::graphemePrefix(joined, maxWrittenLength);
}

QString DictionaryEntry::keyOf(QStringView text) {
    const QString normal = normalizedText(text);
    if (isAscii(normal)) {
        return normal.toLower();  // ASCII: the same as the Unicode mapping, and composed
    }
    // Composition comes last because lower-casing keeps decomposed letters apart: "E" with a
    // combining acute becomes "e" with the accent, then the same "é" that a single "É" gives.
    return text::nfc(text::lowercased(normal));
}

QStringList DictionaryEntry::normalizedSpokenForms(const QStringList& forms, QStringView normalizedWritten) {
    // Starting with the written form's key makes forms equal to it count as repeats. For written
    // "Orbly", the forms "orbly", "or bly", "Or Bly" and "orb lee" leave "or bly" and "orb lee".
    QSet<QString> seen{keyOf(normalizedWritten)};
    QStringList taken;
    for (const QString& form : forms) {
        // Only kept forms count towards the limit; blanks and repeats use up no place.
        if (taken.size() >= maxSpokenForms) {
            break;
        }
        QString normal = normalizedText(form);
        if (normal.isEmpty()) {
            continue;
        }
        QString key = keyOf(normal);
        if (seen.contains(key)) {
            continue;
        }
        seen.insert(std::move(key));
        taken.append(std::move(normal));
    }
    return taken;
}

PersonalDictionary::PersonalDictionary(const QList<DictionaryEntry>& entries) {
    // The argument here is the parameter, which hides the member. The member is still empty, so
    // repeats are found through the index of added words, and appending keeps the given order.
    mergeEntries(entries, false);
}

PersonalDictionary::MergeCounts PersonalDictionary::mergeEntries(const QList<DictionaryEntry>& incoming,
                                                                 bool atFront) {
    // Positions stay valid through the loop, because entries is not resized until afterwards and a
    // merge only replaces a written form with one that has the same key.
    QHash<QString, qsizetype> existingIndex;
    existingIndex.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        existingIndex.insert(entries[i].matchKey(), i);  // a later duplicate wins
    }
    QList<DictionaryEntry> added;
    if (atFront) {
        added.reserve(entries.size() + std::min(incoming.size(), maxEntries));  // it becomes the whole list
    }
    QHash<QString, qsizetype> addedIndex;
    MergeCounts counts;
    for (const DictionaryEntry& x : incoming) {
        const QString written = DictionaryEntry::normalizedText(x.written);
        if (written.isEmpty()) {
            continue;
        }
        const QString key = DictionaryEntry::keyOf(written);
        // Looked up afresh for each word, since appending to added may move its storage and leave
        // an older pointer dangling.
        DictionaryEntry* target = nullptr;
        if (auto it = existingIndex.constFind(key); it != existingIndex.constEnd()) {
            target = &entries[*it];
        } else if (auto jt = addedIndex.constFind(key); jt != addedIndex.constEnd()) {
            target = &added[*jt];
        }
        if (target) {
            // Repeats of a new word land here too: a word given twice with different spoken forms
            // counts once as added and once as merged.
            if (mergeWord(*target, written, x.spokenForms)) {
                ++counts.merged;
            }
        } else if (entries.size() + added.size() < maxEntries) {
            // The size before the append is the position the new entry will get. With 4999 entries
            // and three new words, the first is added and the other two are dropped uncounted,
            // while known words still merge.
            addedIndex.insert(key, added.size());
            added.append(x);
            ++counts.added;
        }
    }
    if (atFront) {
        added.append(std::move(entries));
        entries = std::move(added);
    } else {
        entries.append(std::move(added));
    }
    return counts;
}

PersonalDictionary::Change PersonalDictionary::add(const DictionaryEntry& entry) {
    const QString key = DictionaryEntry::keyOf(entry.written);
    if (key.isEmpty()) {
        return Change::rejected;
    }
    // Known words are handled before the size check, so a full dictionary still takes new forms
    // for them.
    for (DictionaryEntry& existing : entries) {
        if (existing.matchKey() == key) {
            return mergeWord(existing, entry.written, entry.spokenForms) ? Change::merged : Change::unchanged;
        }
    }
    if (entries.size() >= maxEntries) {
        return Change::rejected;
    }
    entries.prepend(entry);
    return Change::added;
}

PersonalDictionary::MergeCounts PersonalDictionary::merge(const QList<DictionaryEntry>& incoming) {
    return mergeEntries(incoming, true);
}

bool PersonalDictionary::update(const DictionaryEntry& entry) {
    qsizetype position = -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].id == entry.id) {
            position = i;
            break;
        }
    }
    if (position < 0) {
        return false;
    }
    const QString written = DictionaryEntry::normalizedText(entry.written);
    if (written.isEmpty()) {
        return false;
    }
    const QString key = DictionaryEntry::keyOf(written);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The entry's own position is left out, so changing just the case of its word is allowed.
        if (i != position && entries[i].matchKey() == key) {
            return false;
        }
    }
    // Rebuilt through the constructor so the spoken forms are normalised against the new written
    // form. The time comes from the stored entry, not from the one passed in.
    entries[position] = DictionaryEntry(entry.id, written, entry.spokenForms, entry.isEnabled,
                                        entries[position].addedAt);
    return true;
}

void PersonalDictionary::remove(const std::set<Uuid>& ids) {
    entries.removeIf([&](const DictionaryEntry& entry) { return ids.contains(entry.id); });
}

std::optional<DictionaryEntry> PersonalDictionary::lookup(QStringView written) const {
    const QString key = DictionaryEntry::keyOf(written);
    // Disabled entries are found as well, and the caller gets a copy.
    for (const DictionaryEntry& entry : entries) {
        if (entry.matchKey() == key) {
            return entry;
        }
    }
    return std::nullopt;
}

QList<DictionaryEntry> PersonalDictionary::search(QStringView query) const {
    const QString trimmedQuery = text::trimmed(query);
    if (trimmedQuery.isEmpty()) {
        return entries;
    }
    // The query is folded once, outside the loop; each form is folded the same way before the
    // comparison.
    const QString folded = text::foldedForSearch(trimmedQuery);
    const auto matches = [&](const QString& form) { return text::foldedForSearch(form).contains(folded); };
    QList<DictionaryEntry> found;
    for (const DictionaryEntry& entry : entries) {
        if (matches(entry.written) || std::any_of(entry.spokenForms.begin(), entry.spokenForms.end(), matches)) {
            found.append(entry);
        }
    }
    return found;
}

QStringList PersonalDictionary::conflicts() const {
    // All enabled words are gathered first, because a form may clash with a word further down the
    // list. With "Qt" heard as "cute" and a separate entry "Cute", the result is "cute"; switching
    // either entry off clears it.
    QSet<QString> words;
    for (const DictionaryEntry& entry : entries) {
        if (entry.isEnabled) {
            words.insert(entry.matchKey());
        }
    }
    QStringList found;
    for (const DictionaryEntry& entry : entries) {
        if (!entry.isEnabled) {
            continue;
        }
        for (const QString& form : entry.spokenForms) {
            if (words.contains(DictionaryEntry::keyOf(form))) {
                found.append(form);
            }
        }
    }
    return found;
}

}  // namespace orbly
