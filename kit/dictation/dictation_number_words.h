#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace orbly {

// The number vocabulary of one language. Keys are lower-case.
struct DictationNumberWords {
    QHash<QString, std::int64_t> small;  // 0 to 19
    QHash<QString, std::int64_t> tens;   // 20, 30, …, 90
    QSet<QString> hundred;
    QHash<QString, std::int64_t> scales;  // 1000 and up
    QSet<QString> joiners;
    QSet<QString> decimalWords;
    QSet<QString> percentWords;  // one or two words, space-separated
    QSet<QString> zeroInYears;
    bool compounds = false;  // numbers are written as one compound word
    QString compoundJoiner;  // between the unit and the tens of a compound

    // Built once; every call hands out a copy.
    static DictationNumberWords english();
    static DictationNumberWords german();

    // The value of one word, case-blind: a small or tens word, else (with compounds) a
    // compound. Hundred and scale words alone have no value here.
    std::optional<std::int64_t> valueOf(QStringView word) const;

    // The value of a lower-case word that may be a compound ("dreihundertvierzig").
    // Words longer than kMaxCompoundLength characters have no value.
    std::optional<std::int64_t> compoundValue(QStringView word) const;

    // Longer than any compound the German table can read (about 222 characters).
    static constexpr qsizetype kMaxCompoundLength = 256;

    bool operator==(const DictationNumberWords&) const = default;
};

}  // namespace orbly
