// Registration of every basic control class, once per process.
#include "platform/gui/controls/ControlMessages.h"

#include <mutex>

namespace platform::controls {

void RegisterStaticClass();
void RegisterButtonClass();
void RegisterEditClass();
void RegisterListBoxClass();
void RegisterComboBoxClass();
void RegisterProgressClass();
void RegisterTrackbarClass();
void RegisterHeaderClass();
void RegisterListViewClass();

void RegisterControlClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStaticClass();
    RegisterButtonClass();
    RegisterEditClass();
    RegisterListBoxClass();
    RegisterComboBoxClass();
    RegisterProgressClass();
    RegisterTrackbarClass();
    RegisterHeaderClass();
    RegisterListViewClass();
  });
}

}  // namespace platform::controls

void InitCommonControls() { platform::controls::RegisterControlClasses(); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init) return FALSE;
  platform::controls::RegisterControlClasses();
  return TRUE;
}
