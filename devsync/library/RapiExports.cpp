// The RAPI extension functions: (input length, input, out output length, out
// output, stream) -> HRESULT. The outcome travels in the output buffer; an
// exception in a function gives E_FAIL and no output.
#include "devsync/RapiFunctions.h"
#include "devsync/SyncGlobals.h"
#include "devsync/library/LibraryState.h"
#include "platform/system/LocalMemory.h"
#include "storage/MainLog.h"

#define DEVSYNC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The worker returns its output block and writes the block's length through the pointer it is
// given. The result is S_OK unless the worker threw, so a null block without an exception still
// gives S_OK, with an output length of 0.
template <typename Worker>
HRESULT RunExport(LPCTSTR name, DWORD* pcbOutput, BYTE** ppOutput, Worker worker) {
  CLog* log = GetSyncLog();
  log->Enter(u"%s()", name);
  HRESULT hr = S_OK;
  DWORD length = 0;
  BYTE* output = nullptr;
  try {
    output = worker(&length);
  } catch (...) {
    log->Error(u"Unknown error in %s()", name);
    hr = E_FAIL;
  }
  // A length without a block would make the caller read bytes that are not there, so it is
  // reported as 0 when the output is null, even if the worker had already set it.
  if (pcbOutput != nullptr) *pcbOutput = output != nullptr ? length : 0;
  if (ppOutput != nullptr) {
    *ppOutput = output;
  } else if (output != nullptr) {
    // The block passes to the caller through ppOutput. With nowhere to put it, it is released
    // here, so a worker must allocate its output with the matching local allocator.
    LocalFree(output);
  }
  // This stands after the catch, so a call that failed sets it too.
  g_bRapiUsed = TRUE;
  log->Leave(u"%s() = 0x%.8x", name, hr);
  return hr;
}

}  // namespace

DEVSYNC_EXPORT HRESULT GetDeviceID(DWORD, BYTE*, DWORD* pcbOutput, BYTE** ppOutput, void*) {
  // Built before RunExport and destroyed after it returns, so the switched resource module covers
  // the worker and its log lines.
  CLibraryState state;
  return RunExport(u"GetDeviceID", pcbOutput, ppOutput, [](DWORD* length) { return RapiGetDeviceID(length); });
}

DEVSYNC_EXPORT HRESULT GetVersions(DWORD, BYTE*, DWORD* pcbOutput, BYTE** ppOutput, void*) {
  CLibraryState state;
  return RunExport(u"GetVersions", pcbOutput, ppOutput, [](DWORD* length) { return RapiGetVersions(length); });
}

DEVSYNC_EXPORT HRESULT CreateVBDFile(DWORD cbInput, BYTE* pInput, DWORD* pcbOutput, BYTE** ppOutput, void*) {
  CLibraryState state;
  // Capturing by reference is enough because RunExport calls the worker before it returns. The
  // worker takes the pointer first and the length second, the reverse of the export.
  return RunExport(u"CreateVBDFile", pcbOutput, ppOutput,
                   [&](DWORD* length) { return RapiCreateVBDFile(pInput, cbInput, length); });
}

DEVSYNC_EXPORT HRESULT GetHasModifications(DWORD cbInput, BYTE* pInput, DWORD* pcbOutput, BYTE** ppOutput, void*) {
  CLibraryState state;
  return RunExport(u"GetHasModifications", pcbOutput, ppOutput,
                   [&](DWORD* length) { return RapiGetHasModifications(pInput, cbInput, length); });
}

DEVSYNC_EXPORT HRESULT GetModifications(DWORD cbInput, BYTE* pInput, DWORD* pcbOutput, BYTE** ppOutput, void*) {
  CLibraryState state;
  return RunExport(u"GetModifications", pcbOutput, ppOutput,
                   [&](DWORD* length) { return RapiGetModifications(pInput, cbInput, length); });
}

DEVSYNC_EXPORT HRESULT ApplyModifications(DWORD cbInput, BYTE* pInput, DWORD* pcbOutput, BYTE** ppOutput, void*) {
  CLibraryState state;
  return RunExport(u"ApplyModifications", pcbOutput, ppOutput,
                   [&](DWORD* length) { return RapiApplyModifications(pInput, cbInput, length); });
}
