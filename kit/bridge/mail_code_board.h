#pragma once

#include "kit/bridge/mail_code_card.h"

#include <QDebug>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace orbly {

// The cards under the notch while codes and sign-in links are live. A plain value that
// its owner changes only through these operations; every time is wall-clock seconds
// since 1970 passed in by the caller. A card that leaves the board takes its code with
// it: the last copy of a code overwrites it (SecretString).
struct MailCodeBoard {
    static constexpr qsizetype maxCards = 5;
    // How long the full card stays open after a new card arrives.
    static constexpr double openSeconds = 20.0;

    QList<MailCodeCard> cards;  // oldest first
    qsizetype selected = 0;     // the card the panel shows
    std::optional<double> openUntil;

    // The selected card, or null when `selected` lies outside `cards`.
    const MailCodeCard* current() const;

    // Puts a new card on the board, selected and open for 20 s. Nothing when the content
    // has expired by `now` or its id is already on the board (the board is unchanged);
    // else the ids of the cards it removed: the superseded ones in board order, then the
    // evicted ones, oldest first.
    std::optional<QStringList> insert(MailCodeCard::Content content, double now);
    // Removes the card with that id, keeping the same card selected where it can; false
    // when there is none.
    bool remove(QStringView id);
    // Removes the cards whose expiry has come (now >= expiresAt) and closes the full card
    // once `openUntil` has passed; the removed ids in board order.
    QStringList expire(double now);
    MailCodePresentation presentation(double now) const;
    // Keeps the full card open until now + seconds, when there is a card to show.
    void keepOpen(double now, double seconds);
    void collapse() { openUntil.reset(); }
    // Moves the selection by step, wrapping around.
    void page(std::int64_t step);
    // "+2" for three cards; nothing for fewer than two.
    std::optional<QString> overflowLabel() const;
    // The next moment after `now` at which expire or presentation would answer
    // differently, or nothing.
    std::optional<double> nextDeadline(double now) const;
    // Moves every stored time by a wall-clock jump, so countdowns keep their remaining
    // time. Expiries move by the jump rounded to whole seconds (halves away from zero).
    void shift(double delta);
    void clear();

    // Whether new content replaces the card: same sender, same account (both absent
    // counts as equal) and same kind.
    static bool supersedes(const MailCodeCard::Content& content, const MailCodeCard& card);

    // The cards' descriptions, the selection and openUntil; no code, no sender.
    QString description() const;
    QString debugDescription() const { return description(); }
    bool operator==(const MailCodeBoard&) const = default;
};

QDebug operator<<(QDebug debug, const MailCodeBoard& board);

}  // namespace orbly
