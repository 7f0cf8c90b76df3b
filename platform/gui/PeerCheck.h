// Internal to platform/gui: who may talk to our window sockets. Only
// processes of the same user: the run folder is private (0700) already, and
// every connection's peer credentials (SO_PEERCRED) are checked on top.
// Thread-safe; pure except CheckSocketPeer, which asks the kernel.
#pragma once

#include <sys/types.h>

namespace platform::gui {

// The rule itself: a peer is accepted only when it runs as our user.
bool PeerIsAllowed(uid_t peerUid, uid_t ownUid);
// Reads the peer credentials of a connected Unix-domain socket and applies
// the rule; false (and the peer's pid in *peerPid when known) if refused.
bool CheckSocketPeer(int fd, pid_t* peerPid = nullptr);

}  // namespace platform::gui
