#pragma once

#include <QDebug>
#include <QString>

#include <cstdint>

namespace orbly {

// Why a frame or message of the bridge was refused. Errors are for logs and tests only;
// none is shown to the user, and no text of one carries a code, a sender or anything
// else the peer wrote.
struct BridgeError {
    enum class Kind {
        frameTooLarge,       // count: the byte count of a payload or frame header over 2048
        unsupportedVersion,  // count: the received "v"
        unknownType,         // text: the received "type"
        invalidField,        // text: the JSON key at fault
        emptyFrame,          // a frame header declares length 0
        invalidJSON,         // not a JSON object, or the record does not decode
    };

    Kind kind = Kind::invalidJSON;
    std::int64_t count = 0;
    QString text;

    static BridgeError frameTooLarge(std::int64_t bytes) { return {Kind::frameTooLarge, bytes, {}}; }
    static BridgeError unsupportedVersion(std::int64_t version) { return {Kind::unsupportedVersion, version, {}}; }
    static BridgeError unknownType(QString type) { return {Kind::unknownType, 0, std::move(type)}; }
    static BridgeError invalidField(QString key) { return {Kind::invalidField, 0, std::move(key)}; }
    static BridgeError emptyFrame() { return {Kind::emptyFrame, 0, {}}; }
    static BridgeError invalidJSON() { return {Kind::invalidJSON, 0, {}}; }

    // For example "frame too large (2049 bytes)" or "invalid field \"code\"". An unknown
    // type is described without the received text, which the peer chose.
    QString description() const;
    QString debugDescription() const { return description(); }

    bool operator==(const BridgeError&) const = default;
};

QDebug operator<<(QDebug debug, const BridgeError& error);

}  // namespace orbly
