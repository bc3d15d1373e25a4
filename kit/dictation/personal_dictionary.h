#pragma once

#include "kit/foundation/uuid.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <set>

namespace orbly {

struct CompiledDictionary;

// One of the user's own words: how it is written and how the recogniser hears it. Texts
// are counted in characters (grapheme clusters); times are seconds since 1970.
struct DictionaryEntry {
    static constexpr qsizetype maxWrittenLength = 120;
    static constexpr qsizetype maxSpokenForms = 12;

    Uuid id;
    QString written;
    QStringList spokenForms;
    bool isEnabled = true;
    double addedAt = 0;

    DictionaryEntry() = default;
    // Normalises the written form, then the spoken forms against it; the rest is kept.
    DictionaryEntry(Uuid id, QStringView written, const QStringList& spokenForms, bool isEnabled, double addedAt);
    // A new enabled entry with a random id and one heard form.
    static DictionaryEntry heard(QStringView heard, QStringView written, double addedAt);

    bool hasSpokenForms() const { return !spokenForms.isEmpty(); }
    // The key two entries share when they are the same word.
    QString matchKey() const { return keyOf(written); }

    // Empty, or no space at either end, no two spaces in a row and no other white space.
    static bool isNormalized(QStringView text);
    // Words joined by single spaces, cut to 120 characters; a text already in normal form
    // and short enough comes back unchanged.
    static QString normalizedText(QStringView text);
    // The forms normalised, without empty ones, repeats (ignoring case) or the written
    // form itself, at most 12, in the given order.
    static QStringList normalizedSpokenForms(const QStringList& forms, QStringView normalizedWritten);
    // The normalised text lower-cased (no locale), in composed form so that canonically
    // equivalent texts share it.
    static QString keyOf(QStringView text);

    bool operator==(const DictionaryEntry&) const = default;
};

}  // namespace orbly

// Its members move by plain copies of their bytes, so lists of entries grow by memmove.
Q_DECLARE_TYPEINFO(orbly::DictionaryEntry, Q_RELOCATABLE_TYPE);

namespace orbly {

// The user's dictionary: entries newest first, each word once (ignoring case), at most
// 5000. Every operation keeps those rules.
struct PersonalDictionary {
    static constexpr qsizetype maxEntries = 5000;

    enum class Change { added, merged, unchanged, rejected };

    struct MergeCounts {
        qsizetype added = 0;
        qsizetype merged = 0;
        bool operator==(const MergeCounts&) const = default;
    };

    QList<DictionaryEntry> entries;

    PersonalDictionary() = default;
    // Each word once, where it first occurs (with that occurrence's id, flag and time), the
    // written form of its last occurrence and the spoken forms of all; entries without a
    // written form and beyond the 5000th are dropped.
    explicit PersonalDictionary(const QList<DictionaryEntry>& entries);

    // A known word takes the new written form and gains the new spoken forms; a new word
    // goes to the front. Rejected when the written form is empty, or the word is new and
    // the dictionary full.
    Change add(const DictionaryEntry& entry);
    // Known words merged in place, new ones put in front in the given order.
    MergeCounts merge(const QList<DictionaryEntry>& incoming);
    // Replaces the entry with the same id, keeping its time added; false (and nothing
    // changed) for an unknown id, an empty written form or another entry's word.
    bool update(const DictionaryEntry& entry);
    void remove(const std::set<Uuid>& ids);

    std::optional<DictionaryEntry> lookup(QStringView written) const;
    // Entries whose written or spoken forms contain the query, ignoring case and
    // diacritics; all of them for a blank query.
    QList<DictionaryEntry> search(QStringView query) const;
    // Spoken forms of enabled entries that are another enabled entry's word.
    QStringList conflicts() const;

    CompiledDictionary compiled() const;

    bool operator==(const PersonalDictionary&) const = default;

private:
    MergeCounts mergeEntries(const QList<DictionaryEntry>& incoming, bool atFront);
};

}  // namespace orbly
