// Mutexes: CreateMutex, ReleaseMutex, and waiting (WaitForSingleObject) as
// taking ownership. Ownership is recursive for the owning thread; a mutex
// whose owner thread ends without releasing it is abandoned, and the next
// thread that takes it gets WAIT_ABANDONED (and owns it).
//
// An unnamed mutex lives in this process. A named mutex is shared by every
// process of the user and follows the platform exactly:
// - CreateMutex(name) answers a handle in every case; the last error is
//   ERROR_ALREADY_EXISTS (183) exactly while some handle to that name is open
//   in any process, this process included (a second CreateMutex in the same
//   process sees 183 too), else 0. The name disappears when its last handle
//   closes or the last process holding one dies. See NamedObjectFile.h.
// - Ownership is separate from existence: byte 1 of the object file, held
//   exclusive by the owning process's own file description. Offset 8 of the
//   file carries the owner's process id while owned, so that an owner that
//   died (the kernel dropped its lock) is seen as abandoned.
// - Within a process, all handles to one name share one ownership state.
// Other processes' releases are noticed by polling (see Wait.h).
//
// Thread-safe.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/Handle.h"
#include "platform/system/SecurityAttributes.h"

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES security, BOOL initial_owner, LPCTSTR name);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);
