/*
 * Implements recursive mutexes owned by threads, with an optional second layer of ownership shared
 * between processes. A handle passes takes and releases to a state object, which settles ownership
 * between threads first and then, for a named mutex, locks a byte of the object file. Handles to
 * one name in this process share one state, found by file path. Ownership fields are changed under
 * KernelLock(), which CreateMutex and ReleaseMutex take themselves before calling in.
 */
#include "platform/system/Mutex.h"

#include "platform/base/HResult.h"
#include "platform/system/KernelText.h"
#include "platform/system/NamedObjectFile.h"
#include "platform/system/Thread.h"
#include "platform/system/ThreadId.h"
#include "platform/system/Wait.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <unordered_map>

namespace platform {
namespace {

// Byte 0 of the same file is the lock that keeps the name alive, so ownership needs a byte of its
// own.
constexpr off_t kOwnershipByte = 1;
constexpr off_t kOwnerPidOffset = 8;

// Who owns a mutex in this process, and how often. Under KernelLock().
class MutexState : public Ownable, public std::enable_shared_from_this<MutexState> {
 public:
  // Never blocks. The owning thread only raises the count, so two takes need two releases before
  // another thread can get in. A free mutex must also win the outer ownership before any field
  // changes, so a refusal leaves the state as it was.
  Waitable::Take TryTake() {
    DWORD me = GetCurrentThreadId();
    if (owner_ == me) {
      ++count_;
      return Waitable::Take::kYes;
    }
    if (owner_ != 0) return Waitable::Take::kNo;
    // Works on a copy: AcquireOuter may turn it true, and the member is cleared only once the take
    // has succeeded, so a refused attempt does not lose the abandoned report.
    bool abandoned = abandoned_;
    if (!AcquireOuter(&abandoned)) return Waitable::Take::kNo;
    owner_ = me;
    count_ = 1;
    abandoned_ = false;
    NoteOwnedLocked(shared_from_this());
    return abandoned ? Waitable::Take::kAbandoned : Waitable::Take::kYes;
  }

  // Takes back one successful TryTake. It does not check the owner, so it must only follow a take
  // by the current thread.
  void Untake() {
    if (--count_ == 0) ReleaseFully();
  }

  bool Release() {
    if (owner_ != GetCurrentThreadId()) return false;
    if (--count_ == 0) ReleaseFully();
    return true;
  }

  // Drops all recursion levels at once, whatever the count was. The flag makes the next successful
  // take in this process answer kAbandoned.
  void AbandonLocked() override {
    owner_ = 0;
    count_ = 0;
    abandoned_ = true;
    ReleaseOuter(true);
    queue.WakeAllLocked();
  }

  WaitQueue queue;

 protected:
  // Named mutexes take and give up the cross-process ownership here.
  virtual bool AcquireOuter(bool* /*abandoned*/) { return true; }
  virtual void ReleaseOuter(bool /*abandoned*/) {}

 private:
  void ReleaseFully() {
    owner_ = 0;
    ReleaseOuter(false);
    NoteReleasedLocked(this);
    queue.WakeAllLocked();
  }

  DWORD owner_ = 0;
  DWORD count_ = 0;
  bool abandoned_ = false;
};

// A named mutex's ownership: byte 1 of the object file, on a file description
// of this process's own, plus the owner's process id at offset 8.
class NamedMutexState : public MutexState {
 public:
  // Takes over the descriptor. Closing it in the destructor also drops the lock held through it.
  explicit NamedMutexState(int fd) : fd_(fd) {}
  ~NamedMutexState() override { ::close(fd_); }

 protected:
  bool AcquireOuter(bool* abandoned) override {
    // Locks conflict only between file descriptions, and a second try on this one would succeed.
    // Threads of this process are therefore kept apart by owner_, not by this lock.
    if (!ofd_lock::Try(fd_, F_WRLCK, kOwnershipByte)) return false;
    uint32_t owner_pid = 0;
    // The lock was free, yet a process id is still there: the last owner went without clearing it,
    // so the take is reported as abandoned.
    if (::pread(fd_, &owner_pid, sizeof owner_pid, kOwnerPidOffset) == sizeof owner_pid && owner_pid != 0) {
      *abandoned = true;
    }
    uint32_t me = static_cast<uint32_t>(::getpid());
    if (::pwrite(fd_, &me, sizeof me, kOwnerPidOffset) != sizeof me) {
      // Without the mark a later death would not read as abandoned; ownership still holds.
    }
    return true;
  }

  void ReleaseOuter(bool abandoned) override {
    // The mark is cleared while the lock is still held; after unlocking, the write could wipe out
    // the id of the next owner. An abandoned release leaves the mark for other processes to find.
    if (!abandoned) {
      uint32_t none = 0;
      if (::pwrite(fd_, &none, sizeof none, kOwnerPidOffset) != sizeof none) {
        // A stale mark only makes the next owner see "abandoned".
      }
    }
    ofd_lock::Unlock(fd_, kOwnershipByte);
  }

 private:
  int fd_;
};

class MutexHandle : public Waitable {
 public:
  MutexHandle(std::unique_ptr<NamedObjectFile> file, std::shared_ptr<MutexState> state)
      : file_(std::move(file)), state_(std::move(state)) {}

  Take TryTakeLocked() override { return state_->TryTake(); }
  void UntakeLocked() override { state_->Untake(); }
  // A release in another process does not wake this process's queue, so waiters on a named mutex
  // have to try again by themselves.
  bool NeedsPolling() const override { return file_ != nullptr; }
  WaitQueue& Queue() override { return state_->queue; }
  bool Release() { return state_->Release(); }

 private:
  std::unique_ptr<NamedObjectFile> file_;  // declared first: the shared state goes before the name
  std::shared_ptr<MutexState> state_;
};

// The ownership state of each named mutex this process has open, by file path.
std::shared_ptr<MutexState> NamedState(const NamedObjectFile& file) {
  static std::mutex* lock = new std::mutex;
  // Weak references let a state, and its descriptor, go away with the last handle that uses it.
  static auto* states = new std::unordered_map<std::string, std::weak_ptr<NamedMutexState>>;
  std::lock_guard<std::mutex> guard(*lock);
  std::shared_ptr<NamedMutexState> state = (*states)[file.path()].lock();
  if (!state) {
    int fd = file.OpenAnother();
    if (fd < 0) return nullptr;
    state = std::make_shared<NamedMutexState>(fd);
    (*states)[file.path()] = state;
  }
  // Sweeps out the entries of closed mutexes so that the map does not keep growing. The entry just
  // found or made survives because `state` holds it.
  for (auto it = states->begin(); it != states->end();) {
    it = it->second.expired() ? states->erase(it) : std::next(it);
  }
  return state;
}

}  // namespace
}  // namespace platform

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCTSTR name) {
  using namespace platform;
  size_t name_length = kernel_text::Length(name);
  std::shared_ptr<MutexHandle> handle;
  bool created = true;
  if (name_length == 0) {
    handle = std::make_shared<MutexHandle>(nullptr, std::make_shared<MutexState>());
  } else {
    // 260 units are accepted, 261 are refused.
    if (name_length > 260) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return nullptr;
    }
    // Runs only for a new name. A file left by a dead process may still hold an owner id in bytes
    // 8 to 11; zeroing 16 bytes keeps the new mutex from starting out as abandoned.
    auto clear_state = [](int fd) {
      char zeros[16] = {};
      if (::pwrite(fd, zeros, sizeof zeros, 0) != sizeof zeros) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
      }
      return true;
    };
    std::unique_ptr<NamedObjectFile> file =
        NamedObjectFile::Open("mutex", std::u16string_view(name, name_length), clear_state, &created);
    if (!file) return nullptr;
    std::shared_ptr<MutexState> state = NamedState(*file);
    if (!state) return nullptr;
    handle = std::make_shared<MutexHandle>(std::move(file), std::move(state));
  }
  // A caller that opened an existing mutex does not become its owner, even when it asked to; it
  // has to wait for it.
  if (initial_owner && created) {
    std::lock_guard<std::mutex> guard(KernelLock());
    handle->TryTakeLocked();
  }
  HANDLE result = AllocHandle(std::move(handle));
  // Set on success too, since the last error is how the caller tells a new mutex from an existing
  // one.
  SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return result;
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto handle = platform::LookupHandleAs<platform::MutexHandle>(mutex);
  if (!handle) return FALSE;
  std::lock_guard<std::mutex> guard(platform::KernelLock());
  if (!handle->Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}
