#pragma once

#include "platform/peer/peer_verifier.h"

#include <filesystem>

namespace orbly::platform {

// Linux has no code signatures, so a peer is recognised by its user and by the program it
// runs. A peer is admitted only when every step succeeds:
//  1. SO_PEERCRED gives this process's user and a pid we can see (not 0);
//  2. the trusted program is an absolute path to a regular file that only its owner (root
//     or this user) may write; it is looked at again on every check, and links are followed;
//  3. pidfd_open(pid) succeeds and /proc/<pid>/exe (the running image) has the trusted
//     program's device and inode, so an old copy still running after an upgrade and a copy
//     elsewhere are both refused;
//  4. the pidfd still shows the process alive after that, so a pid reused meanwhile is not
//     taken for the peer.
//
// This is weaker than a signature check: any program of the same user can ptrace the
// trusted program or preload code into it. What guards a socket beyond this is that only
// the same user gets in at all, the 0700 sockets folder, and the user's own consent to the
// peer (the bridge's codes are shown only after the user allowed the mail app).
class LinuxPeerVerifier final : public PeerVerifier {
public:
    // An empty or relative path refuses every peer.
    explicit LinuxPeerVerifier(std::filesystem::path trustedProgram);

    std::expected<void, PeerRefusal> verify(int fd) const override;

    const std::filesystem::path& trustedProgram() const { return trustedProgram_; }

private:
    const std::filesystem::path trustedProgram_;
};

}  // namespace orbly::platform
