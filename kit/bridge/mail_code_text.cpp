/*
 * Turns cards and times into the texts and colours the panel presents. The card's variant decides
 * the wording, and fixed phrases go through L10n.
 */
#include "kit/bridge/mail_code_text.h"

#include "kit/bridge/secure_wipe.h"
#include "kit/foundation/c_number.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"

#include <cmath>
#include <cstdint>

namespace orbly::MailCodeText {

namespace {

// Accepts ASCII digits only, in either case: 'c' and 'C' give 12.
int hexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

}  // namespace

QString countdown(double seconds) {
    // Saturating: a non-finite value gives 0, and no value overflows.
    std::int64_t s = saturatingInt64(std::ceil(seconds));
    if (s < 0) {
        s = 0;
    }
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString announcement(const MailCodeCard& card) {
    if (const BridgeCode* code = card.code()) {
        // Spaces between the characters turn "123" into "1 2 3", so it is spelled out instead of
        // read as one number.
        QString spelled = text::graphemes(code->code.view()).join(QLatin1Char(' '));
        QString text = L10n::format(QStringLiteral("Verification code from %@, %@"), {card.sender(), spelled});
        // Comes after the formatting, which still needs the spelled text.
        secure::wipe(spelled);
        return text;
    }
    return L10n::format(QStringLiteral("Sign-in link from %@"), {card.sender()});
}

// A code from a new, verified sender gives "New sender · Verified" before translation; a known one
// gives just the last part. Links lead with their host.
QString senderBadge(const MailCodeCard& card) {
    QStringList parts;
    if (const BridgeLink* link = card.link()) {
        parts.append(link->host);
    } else if (const BridgeCode* code = card.code(); code != nullptr && code->newSender) {
        parts.append(L10n::string(QStringLiteral("New sender")));
    }
    parts.append(L10n::string(card.verified() ? QStringLiteral("Verified") : QStringLiteral("Not verified")));
    return parts.join(QStringLiteral(" · "));
}

std::optional<AccountColor> accountColor(const std::optional<QString>& text) {
    // The size test comes before front(), which needs a non-empty string.
    if (!text || text->size() != 7 || text->front() != QLatin1Char('#')) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const QChar c : QStringView(*text).sliced(1)) {
        const int digit = hexDigitValue(c.unicode());
        if (digit < 0) {
            return std::nullopt;
        }
        // Six digits of four bits fill 24 bits, so this cannot overflow. "#FF8000" splits into
        // 255, 128 and 0, giving 1.0, about 0.502 and 0.
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return AccountColor{
        .red = static_cast<double>((value >> 16) & 0xff) / 255.0,
        .green = static_cast<double>((value >> 8) & 0xff) / 255.0,
        .blue = static_cast<double>(value & 0xff) / 255.0,
    };
}

}  // namespace orbly::MailCodeText
