#pragma once

#include "kit/bridge/mail_code_card.h"

#include <QString>

#include <optional>

// The texts of the mail-code cards.
namespace orbly::MailCodeText {

// "m:ss" of the seconds rounded up ("1:00" for 59.2 s, "10:00" for 600 s); negative and
// non-finite values count as 0. Not localised.
QString countdown(double seconds);

// The spoken text for a new card: "Sign-in link from <sender>", or "Verification code
// from <sender>, <code>" with the code's characters as separate words so that speech
// reads them one by one. It carries the code by design: hand it to speech only, never
// to a log.
QString announcement(const MailCodeCard& card);

// The facts about the sender joined by " · ": the host and "Verified"/"Not verified" for
// a link; "New sender" (when new) and "Verified"/"Not verified" for a code.
QString senderBadge(const MailCodeCard& card);

struct AccountColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const AccountColor&) const = default;
};

// The components (0...1) of a "#RRGGBB" text; nothing for anything else.
std::optional<AccountColor> accountColor(const std::optional<QString>& text);

}  // namespace orbly::MailCodeText
