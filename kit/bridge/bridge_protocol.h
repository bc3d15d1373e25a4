#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The constants of the bridge over which the mail app hands codes and sign-in links to
// the notch.
namespace orbly::BridgeProtocol {

// Written as the record's "v".
inline constexpr std::int64_t version = 1;
// Largest JSON payload of one frame, in bytes.
inline constexpr std::int64_t maxFrameBytes = 2048;
// A frame is a 4-byte length and the payload.
inline constexpr std::int64_t headerBytes = 4;
inline constexpr char socketFileName[] = "bridge.sock";
// The folder inside the base folder that holds the socket.
inline constexpr char socketFolderName[] = "Orbly";

// The mail app's bundle identifier, fixed when the app is built.
QString peerBundleID();

// The mail app's program on Linux, fixed when the app is built: the only executable the
// bridge admits (empty: none). Never read from settings or the environment.
QString peerProgram();

// What the app announces in its hello: "code", "link".
const QStringList& features();

// The socket file inside `baseFolder`: <baseFolder>/Orbly/bridge.sock. The app passes the
// folder that holds its sockets folder, so this names the same file as
// bridgeSocketPath() of the foundation.
QString socketURL(const QString& baseFolder);

// The code-signing requirement text for a peer with this bundle identifier, anchored at
// the signing team when there is one. It is part of what both ends agree on; on Linux the
// listener checks the peer by its user and executable instead.
QString codeRequirement(const QString& bundleIdentifier, const std::optional<QString>& signingTeam);

}  // namespace orbly::BridgeProtocol
