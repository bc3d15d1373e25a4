#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace orbly::testing {

// A recogniser as a speaker meets one: it hears each spoken word and now and then gets it
// wrong the way real ones do: a short word taken for another ("this" heard as "the"), a
// word lost, a filler or a repeated word added. Its text grows as speech goes on, the whole
// of it handed over after every word, as partial results are. Seeded, so a run repeats.
class MishearingRecogniser {
public:
    struct Rates {
        // Out of 100, per spoken word.
        int substitute = 10;
        int drop = 6;
        int insert = 6;
    };

    MishearingRecogniser(std::uint32_t seed, Rates rates) : state_(seed * 2654435761u + 1), rates_(rates) {}

    // The recognised text once `word` has been said.
    QString hear(const QString& word) {
        const int roll = next(100);
        if (roll < rates_.drop) {
            return text();
        }
        if (roll < rates_.drop + rates_.substitute) {
            heard_.append(confusion(word));
        } else {
            heard_.append(word);
        }
        if (next(100) < rates_.insert) {
            static const QStringList fillers = {QStringLiteral("the"), QStringLiteral("uh"), QStringLiteral("and"),
                                                QStringLiteral("a"), QStringLiteral("of")};
            heard_.append(fillers[next(static_cast<int>(fillers.size()))]);
        }
        return text();
    }

    QString text() const { return heard_.join(QLatin1Char(' ')); }

private:
    // What a recogniser takes a word for: short function words for each other, others for a
    // common word or a near form.
    QString confusion(const QString& word) {
        static const QStringList small = {QStringLiteral("the"), QStringLiteral("a"),   QStringLiteral("of"),
                                          QStringLiteral("and"), QStringLiteral("in"),  QStringLiteral("to"),
                                          QStringLiteral("it"),  QStringLiteral("is"),  QStringLiteral("that")};
        const QString lower = word.toLower();
        if (lower == u"this" || lower == u"these" || lower == u"those") {
            return QStringLiteral("the");
        }
        if (lower.size() <= 4) {
            return small[next(static_cast<int>(small.size()))];
        }
        return next(2) == 0 ? small[next(static_cast<int>(small.size()))] : lower.left(lower.size() - 2);
    }

    int next(int bound) {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<int>((state_ >> 16) % static_cast<std::uint32_t>(bound));
    }

    std::uint32_t state_;
    Rates rates_;
    QStringList heard_;
};

}  // namespace orbly::testing
