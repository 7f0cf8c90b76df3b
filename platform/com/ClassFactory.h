// IClassFactory: what an in-process server's DllGetClassObject hands out for
// one of its classes. CreateInstance makes a new object and answers the
// interface asked for; LockServer keeps the server loaded between objects.
//
// The four exports an in-process server library carries, by these names:
//   HRESULT DllGetClassObject(REFCLSID, REFIID, void**)
//   HRESULT DllCanUnloadNow()            S_OK when it may be unloaded
//   HRESULT DllRegisterServer() / DllUnregisterServer()
#pragma once

#include "platform/com/Unknown.h"

DEFINE_GUID(IID_IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT LockServer(BOOL fLock) = 0;

 protected:
  ~IClassFactory() = default;
};

using DllGetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
