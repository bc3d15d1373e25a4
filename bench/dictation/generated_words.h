#pragma once

#include <QString>
#include <QStringList>

// Words for the dictation benchmarks: accented, Greek, Japanese and plain syllables, a
// different word for every number.
namespace orbly::bench {

inline QString generatedWord(int n) {
    using namespace Qt::StringLiterals;
    static const QStringList syllables{u"ka"_s,  u"zoë"_s, u"müll"_s, u"tor"_s, u"café"_s, u"lin"_s, u"東京"_s,
                                       u"ri"_s,  u"ñu"_s,  u"dev"_s,  u"ops"_s, u"Ψ"_s,    u"bé"_s,  u"x"_s};
    QString text;
    do {
        text += syllables[n % syllables.size()];
        n /= syllables.size();
    } while (n > 0);
    return text;
}

}  // namespace orbly::bench
