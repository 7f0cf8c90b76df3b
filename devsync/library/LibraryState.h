// The library's own resources while one of its exports runs: the platform
// library is shared with the host, and its current resource module is the
// host's; every export switches it to this library for its duration, as a
// framework library does on each entry.
#pragma once

#include "platform/rc/ImageBase.h"
#include "platform/rc/Resources.h"

class CLibraryState {
 public:
  CLibraryState() : m_previous(AfxGetResourceHandle()) { AfxSetResourceHandle(OwnModule()); }
  ~CLibraryState() { AfxSetResourceHandle(m_previous); }
  CLibraryState(const CLibraryState&) = delete;
  CLibraryState& operator=(const CLibraryState&) = delete;

 private:
  static HINSTANCE OwnModule() {
    static const char anchor = 0;
    static const HINSTANCE own = platform::rc::ModuleOfAddress(&anchor);
    return own;
  }
  HINSTANCE m_previous;
};
