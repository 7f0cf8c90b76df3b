// COM start-up and shut-down per thread: CoInitialize/CoInitializeEx,
// CoUninitialize, OleInitialize/OleUninitialize, CoFreeUnusedLibraries.
//
// Each thread counts its initialisations; the first one fixes the thread's
// model (multithreaded or apartment), a later CoInitializeEx with the other
// model answers RPC_E_CHANGED_MODE and does not count. OleInitialize joins
// whatever model the thread already has (the application shell initialises
// COM multithreaded and then starts OLE), S_OK the first time, S_FALSE after.
// Every successful call (S_OK or S_FALSE) needs its uninitialise.
//
// CoFreeUnusedLibraries unloads the in-process servers that have no objects
// left (CoCreate.h), then runs the handler a caller may have set.
//
// Thread-safe (the state is per thread).
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/ProcessHook.h"
#include "platform/base/Types.h"

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

constexpr HRESULT RPC_E_CHANGED_MODE = (HRESULT)0x80010106;

HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD co_init);
void CoUninitialize();
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();
void CoFreeUnusedLibraries();

namespace platform {

// True while the calling thread has COM initialised.
bool IsComInitialized();

// What CoFreeUnusedLibraries runs (null: nothing).
using FreeUnusedLibrariesHandler = void (*)();
void SetFreeUnusedLibrariesHandler(FreeUnusedLibrariesHandler handler);
// Sets the handler; answers the one it replaced.
FreeUnusedLibrariesHandler ExchangeFreeUnusedLibrariesHandler(FreeUnusedLibrariesHandler handler);

using ScopedFreeUnusedLibrariesHandler = ScopedHook<&ExchangeFreeUnusedLibrariesHandler>;

}  // namespace platform
