/*
 * Supplies the bridge's build-time peer identity, its feature list, the socket path and the
 * signing requirement text. Nothing here keeps changing state; each function derives its result
 * from constants and its arguments.
 */
#include "kit/bridge/bridge_protocol.h"

#include <QDir>

#ifndef ORBLY_PARCELLE_BUNDLE_ID
#error "ORBLY_PARCELLE_BUNDLE_ID must be set by the build"
#endif

namespace orbly::BridgeProtocol {

QString peerBundleID() {
    return QStringLiteral(ORBLY_PARCELLE_BUNDLE_ID);
}

QString peerProgram() {
    return QString::fromUtf8(ORBLY_PARCELLE_PROGRAM);
}

const QStringList& features() {
    // Built once; the first use from several threads at once still builds it once.
    static const QStringList list{QStringLiteral("code"), QStringLiteral("link")};
    return list;
}

// Only joins names and does not touch the disk: "/run/x" gives "/run/x/Orbly/bridge.sock", whether
// or not that exists.
QString socketURL(const QString& baseFolder) {
    return QDir(baseFolder).filePath(QStringLiteral("%1/%2").arg(QLatin1String(socketFolderName),
                                                                QLatin1String(socketFileName)));
}

// An absent team and an empty one are treated alike: the text then holds the identifier clause
// alone.
QString codeRequirement(const QString& bundleIdentifier, const std::optional<QString>& signingTeam) {
    if (signingTeam && !signingTeam->isEmpty()) {
        return QStringLiteral("anchor apple generic and certificate leaf[subject.OU] = \"") + *signingTeam +
               QStringLiteral("\" and identifier \"") + bundleIdentifier + QLatin1Char('"');
    }
    return QStringLiteral("identifier \"") + bundleIdentifier + QLatin1Char('"');
}

}  // namespace orbly::BridgeProtocol
