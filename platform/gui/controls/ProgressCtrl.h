// CProgressCtrl: the framework's wrapper of a "msctls_progress32" window.
// Same thread rules as CWnd.
#pragma once

#include "platform/gui/Wnd.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"

// Turns each call into a PBM_ message to the control window and holds no state of its own, so
// range, position and step live in the window and the calls need it to be created first.
class CProgressCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The class must be registered before a window can be created by its name.
    platform::controls::RegisterControlClasses();
    return CWnd::Create(u"msctls_progress32", nullptr, style, rect, parent, id);
  }
  void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(lower), static_cast<WORD>(upper))); }
  void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
  void GetRange(int& lower, int& upper) const {
    // Zeroed first, so both limits come out as 0 if nothing fills the structure.
    PBRANGE range{};
    SendMessage(PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&range));
    lower = range.iLow;
    upper = range.iHigh;
  }
  // Each answers the old position.
  int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
  int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
  // Answers the old step, and leaves the position as it is until StepIt.
  int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
};
