/*
 * Implements events as waitable kernel objects built on two 32-bit flags, signalled and manual
 * reset, that are read and changed atomically. An unnamed event keeps the flags in process memory,
 * a named one in a shared mapping of its object file. CreateEvent picks the state and wraps it in
 * an EventHandle; SetEvent and ResetEvent reach it through ChangeEvent, which holds KernelLock()
 * while it changes the flag. Handles to one name in this process share one state object, and with
 * it one wait queue.
 */
#include "platform/system/Event.h"

#include "platform/base/HResult.h"
#include "platform/system/KernelText.h"
#include "platform/system/NamedObjectFile.h"
#include "platform/system/Wait.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <unordered_map>

namespace platform {
namespace {

constexpr size_t kStatePage = 4096;

// An event's state: in this process's memory, or in the shared page of a named
// event. Changed under KernelLock() in this process; atomically for the others.
class EventState {
 public:
  EventState(uint32_t* signalled, uint32_t* manual) : signalled_(signalled), manual_(manual) {}
  virtual ~EventState() = default;

  // Manual reset only reads the flag, so it stays set for later waiters. Auto reset swaps 1 for 0
  // in one step: if two takers meet a flag of 1, even from different processes, the first gets
  // kYes and the second finds 0 and gets kNo.
  Waitable::Take TryTake() {
    std::atomic_ref<uint32_t> signalled(*signalled_);
    if (std::atomic_ref<uint32_t>(*manual_).load()) {
      return signalled.load() ? Waitable::Take::kYes : Waitable::Take::kNo;
    }
    uint32_t expected = 1;
    return signalled.compare_exchange_strong(expected, 0) ? Waitable::Take::kYes : Waitable::Take::kNo;
  }
  void Set(bool on) {
    std::atomic_ref<uint32_t>(*signalled_).store(on ? 1 : 0);
    // Waking follows the store, so a woken waiter finds the flag set. The whole queue is woken
    // even for auto reset; TryTake then decides who passes.
    if (on) queue.WakeAllLocked();
  }

  WaitQueue queue;

 private:
  uint32_t* signalled_;
  uint32_t* manual_;
};

class LocalEventState : public EventState {
 public:
  // The names here mean this class's own integers, which hide the base's pointers. The base is
  // constructed before them, so its constructor may store the addresses but must not read through
  // them.
  LocalEventState(bool manual, bool initial)
      : EventState(&signalled_, &manual_), signalled_(initial ? 1 : 0), manual_(manual ? 1 : 0) {}

 private:
  alignas(4) uint32_t signalled_;
  alignas(4) uint32_t manual_;
};

class SharedEventState : public EventState {
 public:
  // Takes over the mapping: the destructor unmaps it when the last handle sharing this state is
  // gone.
  explicit SharedEventState(void* page)
      : EventState(static_cast<uint32_t*>(page), static_cast<uint32_t*>(page) + 1), page_(page) {}
  ~SharedEventState() override { ::munmap(page_, kStatePage); }

 private:
  void* page_;
};

class EventHandle : public Waitable {
 public:
  EventHandle(std::unique_ptr<NamedObjectFile> file, std::shared_ptr<EventState> state)
      : file_(std::move(file)), state_(std::move(state)) {}

  Take TryTakeLocked() override { return state_->TryTake(); }
  void UntakeLocked() override { state_->Set(true); }
  bool NeedsPolling() const override { return file_ != nullptr; }
  WaitQueue& Queue() override { return state_->queue; }
  EventState& state() { return *state_; }

 private:
  std::unique_ptr<NamedObjectFile> file_;  // declared first: the shared state goes before the name
  std::shared_ptr<EventState> state_;
};

// The mapped state of each named event this process has open, by file path.
std::shared_ptr<EventState> NamedState(const NamedObjectFile& file) {
  static std::mutex* lock = new std::mutex;
  static auto* states = new std::unordered_map<std::string, std::weak_ptr<SharedEventState>>;
  std::lock_guard<std::mutex> guard(*lock);
  // The table holds weak pointers, so it does not keep a mapping alive after its last handle
  // closes.
  std::shared_ptr<SharedEventState> state = (*states)[file.path()].lock();
  if (!state) {
    struct stat st;
    // Touching a mapped page that lies beyond the end of its file raises SIGBUS, so a file shorter
    // than 4096 bytes is refused first.
    if (::fstat(file.fd(), &st) != 0 || st.st_size < static_cast<off_t>(kStatePage)) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    void* page = ::mmap(nullptr, kStatePage, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd(), 0);
    if (page == MAP_FAILED) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    state = std::make_shared<SharedEventState>(page);
    (*states)[file.path()] = state;
  }
  // Drops the entries of events closed since; the one just returned survives because `state` still
  // owns it.
  for (auto it = states->begin(); it != states->end();) {
    it = it->second.expired() ? states->erase(it) : std::next(it);
  }
  return state;
}

bool ChangeEvent(HANDLE event, bool on) {
  auto handle = LookupHandleAs<EventHandle>(event);
  if (!handle) return false;
  std::lock_guard<std::mutex> guard(KernelLock());
  handle->state().Set(on);
  return true;
}

}  // namespace
}  // namespace platform

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCTSTR name) {
  using namespace platform;
  size_t name_length = kernel_text::Length(name);
  std::shared_ptr<EventHandle> handle;
  bool created = true;
  if (name_length == 0) {
    handle = std::make_shared<EventHandle>(nullptr, std::make_shared<LocalEventState>(manual_reset, initial_state));
  } else {
    if (name_length > 260) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return nullptr;
    }
    auto initialise = [&](int fd) {
      // The order matches the pointers SharedEventState sets up: a manual-reset event that starts
      // unset is written as {0, 1}.
      uint32_t header[2] = {initial_state ? 1u : 0u, manual_reset ? 1u : 0u};
      if (::ftruncate(fd, kStatePage) != 0 || ::pwrite(fd, header, sizeof header, 0) != sizeof header) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
      }
      return true;
    };
    std::unique_ptr<NamedObjectFile> file =
        NamedObjectFile::Open("event", std::u16string_view(name, name_length), initialise, &created);
    if (!file) return nullptr;
    std::shared_ptr<EventState> state = NamedState(*file);
    if (!state) return nullptr;
    handle = std::make_shared<EventHandle>(std::move(file), std::move(state));
  }
  HANDLE result = AllocHandle(std::move(handle));
  SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return result;
}

BOOL SetEvent(HANDLE event) { return platform::ChangeEvent(event, true) ? TRUE : FALSE; }

BOOL ResetEvent(HANDLE event) { return platform::ChangeEvent(event, false) ? TRUE : FALSE; }
