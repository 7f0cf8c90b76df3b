// The file behind one handle to a named kernel object (mutex, event), and the
// rule that gives the platform's exact "already exists" answer across
// processes.
//
// Each named object is a file in $VORBEL_HOME/run (platform/system/Home.h),
// named "<kind>.<name made safe>": letters, digits, '-' and '_' stay, every
// other byte of the UTF-8 name becomes %XX, and a name whose safe form is too
// long for a file name is cut and completed with a 128-bit hash of the whole
// name. Names are case-sensitive; mutexes and events have separate names.
// Links are never followed (O_NOFOLLOW); a file that is not a regular file of
// ours is refused with ERROR_ACCESS_DENIED.
//
// Every open handle owns one open file description holding byte 0 with a
// shared Linux open-file-description lock (F_OFD_SETLK). Opening first tries
// byte 0 exclusive: success means no handle to the name is open in any
// process, so the object is new; the opener initialises the file's state and
// then downgrades to shared atomically. Failure means the name exists (the
// ERROR_ALREADY_EXISTS answer); the opener then waits for byte 0 shared, which
// a creator grants as soon as it has initialised the state. The kernel drops a
// dead process's locks, so a crashed holder never keeps a name alive.
//
// Closing the last handle anywhere (upgrading byte 0 to exclusive succeeds)
// removes the file while still holding it; an opener that locked a file that
// was meanwhile removed or replaced notices (the path no longer names the
// locked file) and starts again. Files of crashed processes stay behind and
// are reused, their state initialised afresh by the next creator.
//
// Objects of this class are used by one handle each; not thread-safe by themselves.
#pragma once

#include "platform/base/Types.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class NamedObjectFile {
 public:
  // Opens the object file for `kind` and `name`, holding byte 0 shared.
  // `created` says whether this handle is the first one (the name was new).
  // `initialise` runs for a new name while byte 0 is still exclusive.
  // Null on failure, with the last error set.
  static std::unique_ptr<NamedObjectFile> Open(std::string_view kind, std::u16string_view name,
                                               const std::function<bool(int fd)>& initialise, bool* created);

  ~NamedObjectFile();
  NamedObjectFile(const NamedObjectFile&) = delete;
  NamedObjectFile& operator=(const NamedObjectFile&) = delete;

  int fd() const { return fd_; }
  // The file's full host path; also the key that tells objects apart in a process.
  const std::string& path() const { return path_; }

  // Opens a further description of the same file (its locks are independent
  // of this handle's); -1 on failure with the last error set.
  int OpenAnother() const;

  // The file name used for a name (exposed for tests).
  static std::string SafeFileName(std::string_view kind, std::u16string_view name);

 private:
  NamedObjectFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_;
  std::string path_;
};

// Linux open-file-description locks on single bytes.
namespace ofd_lock {
// Non-blocking; false when another description holds a conflicting lock.
bool Try(int fd, short type, off_t byte);
// Blocks until granted; false on an error other than EINTR.
bool Wait(int fd, short type, off_t byte);
void Unlock(int fd, off_t byte);
}  // namespace ofd_lock

}  // namespace platform
