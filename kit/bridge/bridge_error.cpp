/*
 * Builds the log text of a bridge error from its kind and count or key, and streams that same text
 * to QDebug.
 */
#include "kit/bridge/bridge_error.h"

namespace orbly {

QString BridgeError::description() const {
    switch (kind) {
    case Kind::frameTooLarge: return QStringLiteral("frame too large (%1 bytes)").arg(count);
    case Kind::unsupportedVersion: return QStringLiteral("unsupported bridge version %1").arg(count);
    case Kind::unknownType: return QStringLiteral("unknown message type");
    case Kind::invalidField: return QStringLiteral("invalid field \"%1\"").arg(text);
    case Kind::emptyFrame: return QStringLiteral("empty frame");
    case Kind::invalidJSON: return QStringLiteral("invalid JSON");
    }
    // Reached only when kind holds no named enumerator, since each case above returns.
    return QStringLiteral("bridge error");
}

QDebug operator<<(QDebug debug, const BridgeError& error) {
    // Restores the caller's spacing and quoting settings on return, so nospace and noquote end
    // here.
    QDebugStateSaver saver(debug);
    // Without noquote, QDebug would quote the text and escape the quotes around a key.
    debug.nospace().noquote() << "BridgeError(" << error.description() << ')';
    return debug;
}

}  // namespace orbly
