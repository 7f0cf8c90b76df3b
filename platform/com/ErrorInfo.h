// The thread's error object: IErrorInfo, SetErrorInfo and GetErrorInfo.
//
// A component that fails may leave a description of the failure with the
// thread (SetErrorInfo); the caller takes it with GetErrorInfo, which hands
// over the thread's reference and clears the slot (S_FALSE and null when
// there is none). Setting null clears the slot. Each thread has its own slot;
// an object left there at thread exit is released.
//
// Thread rules: per thread.
#pragma once

#include "platform/com/Unknown.h"

DEFINE_GUID(IID_IErrorInfo, 0x5BB41A32, 0xACFA, 0x42F6, 0x8F, 0x00, 0x9E, 0x03, 0x40, 0x2A, 0x2A, 0x52);

struct IErrorInfo : IUnknown {
  virtual HRESULT GetGUID(GUID* pGUID) = 0;
  virtual HRESULT GetSource(BSTR* pBstrSource) = 0;
  virtual HRESULT GetDescription(BSTR* pBstrDescription) = 0;
  virtual HRESULT GetHelpFile(BSTR* pBstrHelpFile) = 0;
  virtual HRESULT GetHelpContext(DWORD* pdwHelpContext) = 0;

 protected:
  ~IErrorInfo() = default;
};

// Keeps `perrinfo` (a reference is added) as the thread's error object; null clears it.
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
// Hands the thread's error object to the caller (S_OK) or null (S_FALSE).
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);
