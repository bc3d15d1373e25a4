/*
 * Gives code and link cards one set of accessors by visiting the content variant, and works out
 * how much of a card's lifetime is left. The free functions take bare content, so the board can
 * examine it before a card exists; the card's own methods forward to them. Both alternatives must
 * keep the field names used here, or the visits stop compiling.
 */
#include "kit/bridge/mail_code_card.h"

#include <cmath>

namespace orbly {

QString toString(MailCodePresentation presentation) {
    switch (presentation) {
    case MailCodePresentation::hidden: return QStringLiteral("hidden");
    case MailCodePresentation::card: return QStringLiteral("card");
    case MailCodePresentation::chip: return QStringLiteral("chip");
    }
    // Reached only by a value outside the three enumerators.
    return {};
}

const QString& contentID(const MailCodeCard::Content& content) {
    // The explicit reference return type matters: plain deduction would return a copy, and the
    // function would hand out a reference to a dead temporary. The result lives as long as the
    // content does.
    return std::visit([](const auto& value) -> const QString& { return value.id; }, content);
}

const QString& contentSender(const MailCodeCard::Content& content) {
    return std::visit([](const auto& value) -> const QString& { return value.sender; }, content);
}

const std::optional<QString>& contentAccount(const MailCodeCard::Content& content) {
    return std::visit([](const auto& value) -> const std::optional<QString>& { return value.account; }, content);
}

std::int64_t contentExpiresAt(const MailCodeCard::Content& content) {
    return std::visit([](const auto& value) { return value.expiresAt; }, content);
}

QString contentDescription(const MailCodeCard::Content& content) {
    return std::visit([](const auto& value) { return value.description(); }, content);
}

const QString& MailCodeCard::id() const { return contentID(content); }
const QString& MailCodeCard::sender() const { return contentSender(content); }
const std::optional<QString>& MailCodeCard::account() const { return contentAccount(content); }
std::int64_t MailCodeCard::expiresAt() const { return contentExpiresAt(content); }

const std::optional<QString>& MailCodeCard::accountColor() const {
    return std::visit([](const auto& value) -> const std::optional<QString>& { return value.accountColor; }, content);
}

bool MailCodeCard::verified() const {
    return std::visit([](const auto& value) { return value.verified; }, content);
}

double MailCodeCard::remainingFraction(double now) const {
    const double expiry = static_cast<double>(expiresAt());
    const double total = expiry - receivedAt;
    // Written as a negation so that not-a-number is caught along with zero and negative lifetimes,
    // before the division.
    if (!(total > 0)) {
        return 0;
    }
    // A card received at 100 that expires at 400 has (400 - 325) / 300 = 0.25 left at 325.
    const double fraction = (expiry - now) / total;
    if (!(fraction >= 0)) {  // below 0, or not a number
        return 0;
    }
    // Above 1 when now lies before receivedAt, for instance after the clock was set back without a
    // shift.
    return fraction >= 1 ? 1 : fraction;
}

QString MailCodeCard::description() const {
    // The extra digits keep receivedAt from collapsing to the default six.
    return QStringLiteral("MailCodeCard(") + contentDescription(content) + QStringLiteral(", receivedAt: ") +
           QString::number(receivedAt, 'g', 15) + QLatin1Char(')');
}

QDebug operator<<(QDebug debug, MailCodePresentation presentation) {
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << toString(presentation);
    return debug;
}

QDebug operator<<(QDebug debug, const MailCodeCard& card) {
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << card.debugDescription();
    return debug;
}

}  // namespace orbly
