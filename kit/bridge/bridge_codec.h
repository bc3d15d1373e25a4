#pragma once

#include "kit/bridge/bridge_error.h"
#include "kit/bridge/bridge_message.h"
#include "kit/bridge/bridge_protocol.h"
#include "kit/bridge/secret_string.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <optional>

namespace orbly {

// The JSON records of the bridge: encoding, decoding, cleaning and validation. Every
// buffer the codec fills with a code is overwritten once it is done with it.
class BridgeCodec {
public:
    // The one flat record every message travels as; the JSON keys are the field names.
    // Absent fields are left out of the JSON, never written as null.
    struct Wire {
        std::int64_t v = BridgeProtocol::version;
        QString type;
        std::optional<QString> app;
        std::optional<QString> appVersion;
        std::optional<QStringList> features;
        std::optional<QString> state;
        std::optional<QString> id;
        std::optional<SecretString> code;
        std::optional<SecretString> display;
        std::optional<QString> sender;
        std::optional<QString> account;
        std::optional<QString> accountColor;
        std::optional<QString> host;
        std::optional<std::int64_t> expiresAt;
        std::optional<bool> verified;
        std::optional<bool> newSender;
        std::optional<std::int64_t> clearAfter;
        std::optional<QString> event;

        // The record of a message, before any validation.
        static Wire from(const BridgeMessage& message);
        // Reads the record from a JSON object. A missing or non-text "type", or a known
        // key whose value has the wrong JSON type, gives invalidJSON; null counts as
        // absent and unknown keys are ignored. "v" must be an integer.
        static std::expected<Wire, BridgeError> fromJson(const nlohmann::json& object);
        // The JSON object of the record. It may hold a code: wipe it with
        // secure::wipeStrings when done.
        nlohmann::json toJson() const;

        // "Wire(type: code, id: 0123abcd…)": no code, no sender.
        QString description() const;
        QString debugDescription() const { return description(); }
        bool operator==(const Wire&) const = default;
    };

    // The compact JSON of one message, keys sorted, "/" not escaped. frameTooLarge when
    // it exceeds 2048 bytes (checked before validation), else validation's error.
    static std::expected<QByteArray, BridgeError> encode(const BridgeMessage& message);
    // The message of one JSON payload; see the .cpp for the order of the checks.
    static std::expected<BridgeMessage, BridgeError> decode(QByteArrayView payload);
    // Checks a message against the field rules; the first broken rule gives
    // invalidField with its key.
    static std::expected<void, BridgeError> validate(const BridgeMessage& message);
    // Drops control characters (Cc) and bidirectional formatting characters, then trims
    // white space and newlines at both ends. Applied to senders and accounts.
    static QString cleanText(QStringView text);
};

QDebug operator<<(QDebug debug, const BridgeCodec::Wire& wire);

}  // namespace orbly
