// Registration of every basic control class, once per process.
#include "platform/gui/controls/ControlMessages.h"

#include "platform/base/ProcessHook.h"

#include <atomic>
#include <mutex>

namespace platform::controls {

// Declared here and not in a header: a new control class needs its declaration here and its call
// in RegisterControlClasses.
void RegisterStaticClass();
void RegisterButtonClass();
void RegisterEditClass();
void RegisterListBoxClass();
void RegisterComboBoxClass();
void RegisterProgressClass();
void RegisterTrackbarClass();
void RegisterUpDownClass();
void RegisterTabClass();
void RegisterScrollBarClass();
void RegisterDateTimePickerClass();
void RegisterTreeViewClass();
void RegisterHeaderClass();
void RegisterListViewClass();

void RegisterControlClasses() {
  static std::once_flag once;
  // A thread that arrives during the first run waits for it to finish, so no caller returns before
  // the classes have been registered.
  std::call_once(once, [] {
    RegisterStaticClass();
    RegisterButtonClass();
    RegisterEditClass();
    RegisterListBoxClass();
    RegisterComboBoxClass();
    RegisterProgressClass();
    RegisterTrackbarClass();
    RegisterUpDownClass();
    RegisterTabClass();
    RegisterScrollBarClass();
    RegisterDateTimePickerClass();
    RegisterTreeViewClass();
    RegisterHeaderClass();
    RegisterListViewClass();
  });
}

namespace {
// Atomic because it can be replaced on one thread while a control on another reads it.
std::atomic<HoldRecognizer> holdRecognizer{nullptr};
}  // namespace

HoldRecognizer SetHoldRecognizer(HoldRecognizer recognizer) { return holdRecognizer.exchange(recognizer); }

namespace {
// The lambda loads the pointer when it is called, so it reports the recognizer of that moment.
const ProcessHookListing kHoldRecognizerListing{
    "the hold recognizer", [] { return PointerReading(reinterpret_cast<const void*>(holdRecognizer.load())); }};
}  // namespace

BOOL RecognizeHold(HWND control, POINT screenPoint, DWORD_PTR itemSpec) {
  // Loaded once into a local: a second load after the null test could find the pointer cleared in
  // between.
  HoldRecognizer recognizer = holdRecognizer.load();
  return recognizer ? recognizer(control, screenPoint, itemSpec) : FALSE;
}

}  // namespace platform::controls

void InitCommonControls() { platform::controls::RegisterControlClasses(); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  // A null record registers nothing. Otherwise dwICC is not consulted, and every class is
  // registered whichever ones were asked for.
  if (!init) return FALSE;
  platform::controls::RegisterControlClasses();
  return TRUE;
}
