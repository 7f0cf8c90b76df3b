/*
 * Asks the kernel who is at the other end of a socket and accepts only this process's effective
 * user.
 */
#include "platform/gui/PeerCheck.h"

#include <sys/socket.h>
#include <unistd.h>

namespace platform::gui {

bool PeerIsAllowed(uid_t peerUid, uid_t ownUid) { return peerUid == ownUid; }

bool CheckSocketPeer(int fd, pid_t* peerPid) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  // A failed call or a short answer refuses the peer and leaves *peerPid untouched.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  if (peerPid) *peerPid = cred.pid;
  return PeerIsAllowed(cred.uid, geteuid());
}

}  // namespace platform::gui
