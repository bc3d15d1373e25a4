/*
 * Keeps the live cards in arrival order with one selection and one time until which the full card
 * stays open. The operations that add or remove cards also repair the selection, so current()
 * finds a card whenever the board has one. Since presentation does not look at expiries, expire
 * has to run first for a given time; nextDeadline tells when that is next worthwhile, which lets a
 * single timer drive the board.
 */
#include "kit/bridge/mail_code_board.h"

#include <algorithm>
#include <cmath>

namespace orbly {

const MailCodeCard* MailCodeBoard::current() const {
    // `selected` is a public field, so it is checked here rather than trusted; on an empty board 0
    // is already out of range. The pointer goes into `cards` and does not outlive a change to the
    // list.
    if (selected < 0 || selected >= cards.size()) {
        return nullptr;
    }
    return &cards[selected];
}

// The variant index stands for the kind, so a link never replaces a code from the same sender. An
// absent account and an empty one count as different.
bool MailCodeBoard::supersedes(const MailCodeCard::Content& content, const MailCodeCard& card) {
    return card.sender() == contentSender(content) && card.account() == contentAccount(content) &&
           card.content.index() == content.index();
}

std::optional<QStringList> MailCodeBoard::insert(MailCodeCard::Content content, double now) {
    if (now >= static_cast<double>(contentExpiresAt(content))) {
        return std::nullopt;
    }
    // Refers into `content`, so it may be used only until the content is moved into its card
    // below.
    const QString& id = contentID(content);
    const bool known = std::any_of(cards.cbegin(), cards.cend(), [&id](const MailCodeCard& card) { return card.id() == id; });
    if (known) {
        // A repeated delivery is ignored, not refreshed.
        return std::nullopt;
    }

    QStringList removed;
    QList<MailCodeCard> kept;
    kept.reserve(cards.size() + 1);
    for (const MailCodeCard& card : std::as_const(cards)) {
        if (supersedes(content, card)) {
            removed.append(card.id());
        } else {
            kept.append(card);
        }
    }
    cards = std::move(kept);
    cards.append(MailCodeCard{std::move(content), now});
    // The new card is last and eviction takes from the front, so it always survives. With five
    // cards and none superseded, a sixth pushes out the oldest.
    while (cards.size() > maxCards) {
        removed.append(cards.first().id());
        cards.removeFirst();
    }
    selected = cards.size() - 1;
    openUntil = now + openSeconds;
    return removed;
}

bool MailCodeBoard::remove(QStringView id) {
    const auto it = std::find_if(cards.cbegin(), cards.cend(), [id](const MailCodeCard& card) { return card.id() == id; });
    if (it == cards.cend()) {
        return false;
    }
    const qsizetype index = it - cards.cbegin();
    cards.removeAt(index);
    if (cards.isEmpty()) {
        selected = 0;
        openUntil.reset();
        return true;
    }
    // An earlier card leaving shifts the rest down: with A, B, C and C selected, removing A turns
    // 2 into 1, still C.
    if (index < selected) {
        --selected;
    }
    // When the selected card itself goes, the next newer one takes its index; if it was the last,
    // the selection falls back to the new last card.
    selected = std::min(selected, cards.size() - 1);
    return true;
}

QStringList MailCodeBoard::expire(double now) {
    QStringList expired;
    // Ids are collected first because remove changes the list being walked.
    for (const MailCodeCard& card : std::as_const(cards)) {
        if (now >= static_cast<double>(card.expiresAt())) {
            expired.append(card.id());
        }
    }
    for (const QString& id : std::as_const(expired)) {
        remove(id);
    }
    if (openUntil && now >= *openUntil) {
        openUntil.reset();
    }
    return expired;
}

MailCodePresentation MailCodeBoard::presentation(double now) const {
    if (current() == nullptr) {
        return MailCodePresentation::hidden;
    }
    // Strictly later than now, matching expire, which drops openUntil at the very moment it is
    // reached.
    if (openUntil && *openUntil > now) {
        return MailCodePresentation::card;
    }
    return MailCodePresentation::chip;
}

void MailCodeBoard::keepOpen(double now, double seconds) {
    if (current() != nullptr) {
        // Replaces the old time instead of adding to it, so a short span can also bring the
        // closing forward.
        openUntil = now + seconds;
    }
}

void MailCodeBoard::page(std::int64_t step) {
    const auto n = static_cast<std::int64_t>(cards.size());
    if (n == 0) {
        return;
    }
    // ((selected + step) mod n + n) mod n, with each term reduced first so that no
    // step overflows.
    const std::int64_t sum = static_cast<std::int64_t>(selected) % n + step % n;
    // The second reduction lifts negative sums: with three cards, selection 0 and step -1 the sum
    // is -1, and (-1 + 3) mod 3 selects 2.
    selected = static_cast<qsizetype>((sum % n + n) % n);
}

std::optional<QString> MailCodeBoard::overflowLabel() const {
    if (cards.size() < 2) {
        return std::nullopt;
    }
    return QStringLiteral("+") + QString::number(cards.size() - 1);
}

std::optional<double> MailCodeBoard::nextDeadline(double now) const {
    std::optional<double> next;
    const auto consider = [&next, now](double moment) {
        // Moments at or before now are skipped, since they are already due for expire and would
        // make a timer fire at once, again and again.
        if (moment > now && (!next || moment < *next)) {
            next = moment;
        }
    };
    for (const MailCodeCard& card : cards) {
        consider(static_cast<double>(card.expiresAt()));
    }
    if (openUntil) {
        consider(*openUntil);
    }
    return next;
}

void MailCodeBoard::shift(double delta) {
    // The bound keeps the rounded jump well inside 64 bits, so the cast below is defined.
    if (delta == 0 || !std::isfinite(delta) || std::abs(delta) >= 1e12) {
        return;
    }
    const auto whole = static_cast<std::int64_t>(std::round(delta));
    for (MailCodeCard& card : cards) {
        card.receivedAt += delta;
        // A jump of 2.5 moves receivedAt by 2.5 but the whole-second expiry by 3. An expiry that
        // would overflow stays as it is.
        std::visit(
            [whole](auto& value) {
                std::int64_t moved = 0;
                if (!__builtin_add_overflow(value.expiresAt, whole, &moved)) {
                    value.expiresAt = moved;
                }
            },
            card.content);
    }
    if (openUntil) {
        *openUntil += delta;
    }
}

void MailCodeBoard::clear() {
    cards.clear();
    selected = 0;
    openUntil.reset();
}

QString MailCodeBoard::description() const {
    QStringList described;
    for (const MailCodeCard& card : cards) {
        described.append(card.description());
    }
    QString text = QStringLiteral("MailCodeBoard(cards: [") + described.join(QStringLiteral(", ")) +
                   QStringLiteral("], selected: ") + QString::number(selected) + QStringLiteral(", openUntil: ");
    // Fifteen digits keep present-day times readable; the default of six would print them in
    // exponent form.
    text += openUntil ? QString::number(*openUntil, 'g', 15) : QStringLiteral("none");
    return text + QLatin1Char(')');
}

QDebug operator<<(QDebug debug, const MailCodeBoard& board) {
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << board.debugDescription();
    return debug;
}

}  // namespace orbly
