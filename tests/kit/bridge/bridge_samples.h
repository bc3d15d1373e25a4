/*
 * Builds the sample messages that the bridge tests compare and encode, and wraps raw payloads into
 * frames without going through the encoder. The ids and expiry times are parameters with defaults,
 * so a test changes only what it is about.
 */
#pragma once

#include "kit/bridge/bridge_message.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// Messages and payloads that several bridge tests share.
namespace orbly::bridge_samples {

// The two ids differ from the first character on, so they can still be told apart in text forms
// that show just the first 8.
inline constexpr char kId[] = "0123abcd-4567-89ef-0123-456789abcdef";
inline constexpr char kOtherId[] = "fedcba98-7654-3210-fedc-ba9876543210";
inline constexpr char kCode[] = "7Q4ZK9";
inline constexpr char kSender[] = "Northwind Billing";

inline BridgeCode code(const QString& id = QString::fromLatin1(kId), std::int64_t expiresAt = 2000) {
    BridgeCode code;
    code.id = id;
    code.code = kCode;
    // The same characters as the code with a space in the middle, so a search for the code does
    // not find this form.
    code.display = "7Q4 ZK9";
    code.sender = QString::fromLatin1(kSender);
    code.account = QStringLiteral("work@example.com");
    code.accountColor = QStringLiteral("#1A2b3C");
    code.expiresAt = expiresAt;
    code.verified = true;
    code.newSender = false;
    code.clearAfter = 30;
    return code;
}

inline BridgeLink link(const QString& id = QString::fromLatin1(kOtherId), std::int64_t expiresAt = 2000) {
    BridgeLink link;
    link.id = id;
    link.sender = QString::fromLatin1(kSender);
    link.host = QStringLiteral("accounts.example.com");
    link.account = QStringLiteral("work@example.com");
    link.verified = false;
    link.expiresAt = expiresAt;
    return link;
}

inline BridgeHello appHello(BridgeState state) {
    return BridgeHello{QStringLiteral("orbly"), std::nullopt, {QStringLiteral("code"), QStringLiteral("link")}, state};
}

// A frame around a payload: the length as 4 bytes, big-endian.
inline QByteArray frame(const QByteArray& payload) {
    // Takes any payload, even one that is not JSON, which lets tests build frames the codec cannot
    // decode. Each cast below keeps the low 8 bits of the shifted length: 300 is 0x12c and gives
    // 00 00 01 2c.
    const auto n = static_cast<std::uint32_t>(payload.size());
    QByteArray bytes;
    bytes.append(static_cast<char>(n >> 24)).append(static_cast<char>(n >> 16));
    bytes.append(static_cast<char>(n >> 8)).append(static_cast<char>(n));
    return bytes + payload;
}

}  // namespace orbly::bridge_samples
