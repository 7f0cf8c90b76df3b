// CServicesHost: what the services host program does with the requests of
// ActivateService, GetServiceHandle and DeregisterService (ServicesManager.h).
//
// Activating reads the service's key under HKEY_LOCAL_MACHINE "Services",
// refuses a service whose "Keep" is 0, loads its library by full path from
// the install folder (a "Dll" value that is not a plain file name is
// refused), calls "<Prefix>_Init"(context) and names the instance
// "<Prefix><Index>:". Deregistering calls "<Prefix>_Deinit" with what Init
// answered; the library is freed once the host's message loop is back at its
// top (FreeRetiredLibraries): a deregistration may come while a service's
// code is on the stack (a send of the service's handles the request while it
// waits for its answer), and that code must stay mapped until it returns.
// Every request block's size is checked before it is read.
//
// Used on the host's user-interface thread only (services create their
// windows on it).
#pragma once

#include "platform/base/Types.h"
#include "platform/gui/WinTypes.h"
#include "platform/system/Handle.h"

#include <string>
#include <vector>

class CServicesHost {
 public:
  CServicesHost() = default;
  ~CServicesHost();
  CServicesHost(const CServicesHost&) = delete;
  CServicesHost& operator=(const CServicesHost&) = delete;

  // The answer to one WM_COPYDATA request: a handle (> 0) or the negated
  // system error.
  LRESULT HandleRequest(const COPYDATASTRUCT* data);

  LRESULT Activate(const std::u16string& serviceName, DWORD context);
  LRESULT GetHandle(const std::u16string& deviceName) const;
  LRESULT Deregister(DWORD handle);
  // Deregisters every running service (at the host's end).
  void DeregisterAll();
  // Frees the libraries of the services deregistered since the last call;
  // only where no service's code is on the stack (the top of the loop).
  void FreeRetiredLibraries();
  bool HasRetiredLibraries() const { return !m_retired.empty(); }

 private:
  struct Instance {
    DWORD handle = 0;
    std::u16string deviceName;  // "VBQ0:"
    std::u16string prefix;
    HMODULE module = nullptr;
    DWORD initResult = 0;
  };

  std::vector<Instance> m_instances;
  std::vector<HMODULE> m_retired;  // deregistered, not yet freed
  DWORD m_nextHandle = 1;
};
