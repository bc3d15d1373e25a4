/*
 * Names the refusal reasons and implements the test verifier, whose answer comes from a flag and
 * not from the peer.
 */
#include "platform/peer/peer_verifier.h"

namespace orbly::platform {

std::string_view toString(PeerRefusal refusal) {
    // Without a default case, compilers can warn about a reason that has no name here.
    switch (refusal) {
    case PeerRefusal::credentials: return "credentials";
    case PeerRefusal::otherUser: return "otherUser";
    case PeerRefusal::hiddenProcess: return "hiddenProcess";
    case PeerRefusal::noTrustedProgram: return "noTrustedProgram";
    case PeerRefusal::unsafeTrustedProgram: return "unsafeTrustedProgram";
    case PeerRefusal::processGone: return "processGone";
    case PeerRefusal::unreadableImage: return "unreadableImage";
    case PeerRefusal::otherProgram: return "otherProgram";
    }
    return "unknown";
}

std::expected<void, PeerRefusal> FakePeerVerifier::verify(int fd) const {
    checks_.fetch_add(1);
    // Runs before admit is read, so the hook can still change this answer.
    if (onVerify) {
        onVerify(fd);
    }
    if (!admit.load()) {
        return std::unexpected(PeerRefusal::otherProgram);
    }
    return {};
}

}  // namespace orbly::platform
