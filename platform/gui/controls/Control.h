// The common part of our basic controls: one object per control window,
// created on the window's first message and kept as the window's state
// (Window.h), so that it goes with the window: at WM_NCDESTROY, or with the
// window when its thread ends without one (GWL_USERDATA stays the
// program's). A control paints in Paint(), reads the font the parent set
// with WM_SETFONT, and tells its parent through WM_COMMAND / WM_NOTIFY.
//
// A control is used on the thread that owns its window.
#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"
#include "platform/gui/gdi/Gdi.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::controls {

class Control : public gui::WindowState {
 public:
  explicit Control(HWND hwnd) : hwnd_(hwnd) {}
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Handles one message; what the control leaves goes to DefWindowProc.
  virtual LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

 protected:
  // Paints the whole client area (the font is selected already).
  virtual void Paint(HDC dc, const RECT& client) = 0;

  HWND hwnd() const { return hwnd_; }
  DWORD Style() const;
  int Id() const { return GetDlgCtrlID(hwnd_); }
  // Where notifications go: the parent, or the window a combo box named.
  HWND Parent() const { return notify_ ? notify_ : GetParent(hwnd_); }
  RECT ClientRect() const;
  HFONT Font() const;
  bool Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
  bool Focused() const;
  std::u16string Text() const;
  void Invalidate() const;
  // WM_COMMAND (id, code) to the parent.
  void NotifyCommand(WORD code) const;
  // WM_NOTIFY to the parent with the header filled in; the parent's answer.
  LRESULT NotifyParent(NMHDR* header, UINT code) const;
  // Asks the parent for the colours (WM_CTLCOLOR*); the brush to fill with,
  // or the given system colour's brush when the parent answers nothing.
  HBRUSH ParentBrush(HDC dc, UINT ctlColorMessage, int defaultColor) const;
  // Text height of the control's font.
  int LineHeight() const;

 private:
  HWND hwnd_;
  HWND notify_ = nullptr;
  HFONT font_ = nullptr;
};

// Private: a combo box names itself as the receiver of its list's notifications.
constexpr UINT kSetNotifyWindow = 0x01FE;
// Private: a combo box's dropped list tells its combo box that a tap ended
// it: wParam the entry picked, or -1 for a tap elsewhere (or a lost capture).
constexpr UINT kDropListEnded = 0x01FC;
// Whether the window is of the class (the name without regard to case, as
// window classes are found).
bool HasClass(HWND hwnd, std::u16string_view name);
// Private: GetScrollInfo / GetScrollPos on a control that draws its own bars
// (CS_OWNSCROLLBARS) ask it for bar wParam (SB_HORZ / SB_VERT) into the
// SCROLLINFO at lParam; TRUE when it answered.
constexpr UINT kGetOwnScrollInfo = 0x01FD;
// Fills a SCROLLINFO as fMask asks from a control's own bar values.
void FillOwnScrollInfo(SCROLLINFO* info, int min, int max, int page, int pos);

// Registers a control class whose windows get a T each.
template <class T>
LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCDESTROY) {
    gui::TakeWindowState(hwnd);  // the control goes now
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  auto* control = static_cast<Control*>(gui::GetWindowState(hwnd));
  if (!control) {
    auto made = std::make_unique<T>(hwnd);
    control = made.get();
    gui::SetWindowState(hwnd, std::move(made));
  }
  return control->Handle(msg, wParam, lParam);
}
void RegisterControlClass(LPCTSTR name, WNDPROC proc);
template <class T>
void RegisterControl(LPCTSTR name) {
  RegisterControlClass(name, &ControlProc<T>);
}

// Drawing helpers shared by the controls.
void FillSys(HDC dc, const RECT& rc, int sysColor);
void DrawTextIn(HDC dc, const std::u16string& text, RECT rc, UINT format, int sysColor);
SIZE TextSize(HDC dc, const std::u16string& text);
// The same in a font, the DC's own selection left as it was.
SIZE TextSizeIn(HDC dc, HFONT font, const std::u16string& text);
// Short notes of the focus and the sunken field look.
void DrawSunkenField(HDC dc, RECT rc, int fillColor);

}  // namespace platform::controls
