/*
 * Holds one error object per thread in a slot that owns a reference to it.
 */
#include "platform/com/ErrorInfo.h"

namespace {

// The slot releases what it holds when its thread ends.
struct ThreadErrorSlot {
  IErrorInfo* info = nullptr;
  ~ThreadErrorSlot() {
    if (info != nullptr) info->Release();
  }
};

thread_local ThreadErrorSlot t_slot;

}  // namespace

HRESULT SetErrorInfo(ULONG, IErrorInfo* perrinfo) {
  // Adding before the old reference is released keeps the object alive when the same one is set
  // again.
  if (perrinfo != nullptr) perrinfo->AddRef();
  IErrorInfo* old = t_slot.info;
  t_slot.info = perrinfo;
  if (old != nullptr) old->Release();
  return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** pperrinfo) {
  if (pperrinfo == nullptr) return E_INVALIDARG;
  *pperrinfo = t_slot.info;
  t_slot.info = nullptr;
  return *pperrinfo != nullptr ? S_OK : S_FALSE;
}
