#pragma once

#include "kit/bridge/secret_string.h"

#include <QDebug>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>

// The messages of the bridge. Text forms (description, debugDescription, QDebug) never
// carry a code or a sender and show at most the first 8 characters of an id.
namespace orbly {

// The app's pairing state as it announces it.
enum class BridgeState {
    paired,   // the user allowed codes from the mail app
    pending,  // codes are on but the mail app is not allowed yet
    off,      // codes are switched off
};

// What happened to a card, reported to the mail app.
enum class BridgeEvent { shown, copied, pasted, open, dismissed, expired };

// Raw values equal the case names; parsing is exact and case-sensitive.
QString toString(BridgeState state);
std::optional<BridgeState> bridgeStateFromString(QStringView text);
QString toString(BridgeEvent event);
std::optional<BridgeEvent> bridgeEventFromString(QStringView text);

struct BridgeHello {
    QString app;                        // "parcelle" for the mail app
    std::optional<QString> appVersion;  // any value
    QStringList features;
    std::optional<BridgeState> state;

    QString description() const;
    QString debugDescription() const { return description(); }
    bool operator==(const BridgeHello&) const = default;
};

struct BridgeCode {
    QString id;           // chosen by the mail app: hex digits and dashes
    SecretString code;    // the text that is copied
    SecretString display; // the code as shown: letters, digits and spaces
    QString sender;
    std::optional<QString> account;
    std::optional<QString> accountColor;  // "#RRGGBB"
    std::int64_t expiresAt = 0;           // whole seconds since 1970-01-01 UTC
    bool verified = false;
    bool newSender = false;
    // Seconds after copying at which the copied code is cleared from the clipboard.
    std::optional<std::int64_t> clearAfter;

    // expiresAt as seconds since 1970.
    double expiryDate() const { return static_cast<double>(expiresAt); }

    // "BridgeCode(id: 0123abcd…, code: <redacted>)"
    QString description() const;
    QString debugDescription() const { return description(); }
    bool operator==(const BridgeCode&) const = default;
};

struct BridgeLink {
    QString id;
    QString sender;
    QString host;  // the host the sign-in link points to, lower case
    std::optional<QString> account;
    std::optional<QString> accountColor;
    bool verified = false;
    std::int64_t expiresAt = 0;

    double expiryDate() const { return static_cast<double>(expiresAt); }

    // "BridgeLink(id: 0123abcd…)"
    QString description() const;
    QString debugDescription() const { return description(); }
    bool operator==(const BridgeLink&) const = default;
};

struct BridgeMessage {
    struct Revoke {
        QString id;
        bool operator==(const Revoke&) const = default;
    };
    struct Event {
        QString id;
        BridgeEvent event = BridgeEvent::shown;
        bool operator==(const Event&) const = default;
    };
    struct Status {
        BridgeState state = BridgeState::off;
        bool operator==(const Status&) const = default;
    };

    // In the order of Payload's alternatives.
    enum class Kind { hello, code, link, revoke, event, status };
    using Payload = std::variant<BridgeHello, BridgeCode, BridgeLink, Revoke, Event, Status>;

    Payload payload;

    static BridgeMessage hello(BridgeHello hello) { return {std::move(hello)}; }
    static BridgeMessage code(BridgeCode code) { return {std::move(code)}; }
    static BridgeMessage link(BridgeLink link) { return {std::move(link)}; }
    static BridgeMessage revoke(QString id) { return {Revoke{std::move(id)}}; }
    static BridgeMessage event(QString id, BridgeEvent event) { return {Event{std::move(id), event}}; }
    static BridgeMessage status(BridgeState state) { return {Status{state}}; }

    Kind kind() const { return static_cast<Kind>(payload.index()); }
    // "hello", "code", "link", "revoke", "event" or "status".
    QString type() const;

    // The payload of one case, or null for another case.
    const BridgeHello* asHello() const { return std::get_if<BridgeHello>(&payload); }
    const BridgeCode* asCode() const { return std::get_if<BridgeCode>(&payload); }
    const BridgeLink* asLink() const { return std::get_if<BridgeLink>(&payload); }
    const Revoke* asRevoke() const { return std::get_if<Revoke>(&payload); }
    const Event* asEvent() const { return std::get_if<Event>(&payload); }
    const Status* asStatus() const { return std::get_if<Status>(&payload); }

    // "hello(parcelle)", "code(0123abcd…)", "link(…)", "revoke(…)",
    // "event(0123abcd…, copied)", "status(paired)".
    QString description() const;
    QString debugDescription() const { return description(); }
    bool operator==(const BridgeMessage&) const = default;
};

// The first 8 characters of an id followed by "…", as the text forms show it.
QString bridgeIdPrefix(QStringView id);

QDebug operator<<(QDebug debug, BridgeState state);
QDebug operator<<(QDebug debug, BridgeEvent event);
QDebug operator<<(QDebug debug, const BridgeHello& hello);
QDebug operator<<(QDebug debug, const BridgeCode& code);
QDebug operator<<(QDebug debug, const BridgeLink& link);
QDebug operator<<(QDebug debug, const BridgeMessage& message);

}  // namespace orbly
