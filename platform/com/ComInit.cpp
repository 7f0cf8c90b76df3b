/*
 * Tracks how often each thread has initialised COM and in which model. The initialise and
 * uninitialise calls work on one thread-local record, whose count decides what IsComInitialized
 * answers. The unused-library handler is separate: one atomic pointer for the whole process, run
 * by CoFreeUnusedLibraries after the server libraries have been dealt with.
 */
#include "platform/com/ComInit.h"

#include "platform/com/CoCreate.h"

#include <atomic>

namespace platform {
namespace {

struct ComThreadState {
  int count = 0;
  DWORD model = COINIT_MULTITHREADED;
};

ComThreadState& State() {
  thread_local ComThreadState state;
  return state;
}

std::atomic<void (*)()> g_free_unused_handler{nullptr};

}  // namespace

bool IsComInitialized() { return State().count > 0; }

void SetFreeUnusedLibrariesHandler(void (*handler)()) { ExchangeFreeUnusedLibrariesHandler(handler); }

FreeUnusedLibrariesHandler ExchangeFreeUnusedLibrariesHandler(FreeUnusedLibrariesHandler handler) {
  return g_free_unused_handler.exchange(handler);
}

namespace {
const ProcessHookListing kFreeUnusedListing{"the unused-library handler", [] {
  return PointerReading(reinterpret_cast<const void*>(g_free_unused_handler.load()));
}};
}  // namespace

}  // namespace platform

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(LPVOID, DWORD co_init) {
  platform::ComThreadState& state = platform::State();
  // Other flags are dropped, so 0x6 and 0x2 both give model 0x2 and do not conflict.
  DWORD model = co_init & COINIT_APARTMENTTHREADED;
  if (state.count == 0) {
    state.model = model;
    state.count = 1;
    return S_OK;
  }
  if (state.model != model) return RPC_E_CHANGED_MODE;
  ++state.count;
  return S_FALSE;
}

void CoUninitialize() {
  platform::ComThreadState& state = platform::State();
  // A surplus call leaves the count at 0 instead of wrapping below it.
  if (state.count > 0) --state.count;
}

HRESULT OleInitialize(LPVOID) {
  platform::ComThreadState& state = platform::State();
  if (state.count == 0) state.model = COINIT_APARTMENTTHREADED;
  return state.count++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize() { CoUninitialize(); }

void CoFreeUnusedLibraries() {
  platform::FreeUnusedComLibraries();
  // One load serves both test and call, so a concurrent exchange cannot slip a null in between.
  if (auto handler = platform::g_free_unused_handler.load()) handler();
}
