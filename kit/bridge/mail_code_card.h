#pragma once

#include "kit/bridge/bridge_message.h"

#include <QDebug>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace orbly {

// What the panel shows: nothing, the full card, or a small chip with a countdown.
enum class MailCodePresentation { hidden, card, chip };

QString toString(MailCodePresentation presentation);

// One card on the mail-code board: a code or a sign-in link as received, and when it was
// put on the board (wall-clock seconds since 1970).
struct MailCodeCard {
    using Content = std::variant<BridgeCode, BridgeLink>;

    Content content;
    double receivedAt = 0;

    // Read from the content, whichever case it is.
    const QString& id() const;
    const QString& sender() const;
    const std::optional<QString>& account() const;
    const std::optional<QString>& accountColor() const;
    bool verified() const;
    std::int64_t expiresAt() const;
    // The code of a code card, null for a link card; the link of a link card, null for a
    // code card.
    const BridgeCode* code() const { return std::get_if<BridgeCode>(&content); }
    const BridgeLink* link() const { return std::get_if<BridgeLink>(&content); }

    // The share of the card's lifetime still left, 0...1, for the countdown ring.
    double remainingFraction(double now) const;

    // "MailCodeCard(BridgeCode(id: 0123abcd…, code: <redacted>), receivedAt: 100)"
    QString description() const;
    QString debugDescription() const { return description(); }
    bool operator==(const MailCodeCard&) const = default;
};

// The id, sender, account and expiry of content of either case.
const QString& contentID(const MailCodeCard::Content& content);
const QString& contentSender(const MailCodeCard::Content& content);
const std::optional<QString>& contentAccount(const MailCodeCard::Content& content);
std::int64_t contentExpiresAt(const MailCodeCard::Content& content);
// "BridgeCode(…)" or "BridgeLink(…)", without code or sender.
QString contentDescription(const MailCodeCard::Content& content);

QDebug operator<<(QDebug debug, MailCodePresentation presentation);
QDebug operator<<(QDebug debug, const MailCodeCard& card);

}  // namespace orbly
