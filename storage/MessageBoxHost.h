// IMessageBoxHost: how the storage core shows a message box. The storage core
// has no windows; the application installs a host that shows the box over the
// currently active window. Until one is installed nothing is shown (the
// message still goes to the log).
//
// Thread rules: install the host before other threads use it; ShowMessageBox
// runs on the calling thread (the user-interface thread).
#pragma once

#include "platform/base/ProcessHook.h"
#include "platform/base/Types.h"

// A stop-icon box with an OK button (the platform's MB_OK | MB_ICONHAND).
constexpr UINT kMessageBoxStop = 0x00000010;

class IMessageBoxHost {
 public:
  virtual ~IMessageBoxHost() = default;
  // Shows a modal box; answers the button pressed (0 when none was shown).
  virtual int ShowMessageBox(LPCTSTR text, LPCTSTR caption, UINT type) = 0;
};

// The installed host (not owned), or null.
IMessageBoxHost* GetMessageBoxHost();
void SetMessageBoxHost(IMessageBoxHost* host);
// Installs a host (or null) and answers the one it replaced.
IMessageBoxHost* ExchangeMessageBoxHost(IMessageBoxHost* host);

using CScopedMessageBoxHost = platform::ScopedHook<&ExchangeMessageBoxHost>;
