// The "BUTTON" class: push and default push buttons, check boxes (two and
// three states, automatic or not), radio buttons (automatic ones uncheck
// the others of their group: the siblings from the nearest WS_GROUP up to
// the next; a label's WS_GROUP, which templates give every static text,
// ends no group, since an option's own labels sit between its radio button
// and the next), group boxes and owner-drawn buttons (WM_DRAWITEM, ODT_BUTTON).
// A tap (down and up inside) or Space clicks: the automatic kinds change
// their check, then the parent hears BN_CLICKED.
#include "platform/gui/controls/Control.h"

#include "platform/gui/Activation.h"
#include "platform/gui/Message.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"

namespace platform::controls {
namespace {

bool IsButtonOfType(HWND hwnd, DWORD type) {
  return HasClass(hwnd, u"BUTTON") && (static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & BS_TYPEMASK) == type;
}

// Where a group of radio buttons begins: WS_GROUP on anything but a label.
bool StartsRadioGroup(HWND hwnd) {
  return (GetWindowLong(hwnd, GWL_STYLE) & WS_GROUP) && !HasClass(hwnd, u"STATIC");
}

class ButtonControl : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case BM_GETCHECK: return check_;
      case BM_SETCHECK:
        if (IsCheckable() && check_ != static_cast<UINT>(wParam)) {
          check_ = static_cast<UINT>(wParam) > BST_INDETERMINATE ? BST_CHECKED : static_cast<UINT>(wParam);
          Invalidate();
        }
        return 0;
      case BM_GETSTATE: return check_ | (pushed_ ? BST_PUSHED : 0) | (Focused() ? BST_FOCUS : 0);
      case BM_SETSTATE: SetPushed(wParam != 0); return 0;
      case BM_SETSTYLE:
        SetWindowLong(hwnd(), GWL_STYLE, static_cast<LONG_PTR>((Style() & ~0xFFFFu) | (wParam & 0xFFFFu)));
        if (LOWORD(lParam)) Invalidate();
        return 0;
      case BM_CLICK: Click(); return 0;
      case BCM_GETIDEALSIZE:
        if (!lParam || !IsCheckable() || (Style() & BS_PUSHLIKE)) return FALSE;
        *reinterpret_cast<SIZE*>(lParam) = IdealCheckSize(reinterpret_cast<SIZE*>(lParam)->cx);
        return TRUE;
      case WM_CREATE:
        // A group box lets taps through to the controls it frames.
        if (Type() == BS_GROUPBOX)
          SetWindowLong(hwnd(), GWL_EXSTYLE, GetWindowLong(hwnd(), GWL_EXSTYLE) | WS_EX_TRANSPARENT);
        return 0;
      case WM_GETDLGCODE: return DialogCode();
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        if (Type() == BS_GROUPBOX) return 0;
        SetFocus(hwnd());
        SetCapture(hwnd());
        SetPushed(true);
        return 0;
      case WM_MOUSEMOVE:
        if (GetCapture() == hwnd()) SetPushed(Inside(lParam));
        return 0;
      case WM_LBUTTONUP:
        if (GetCapture() != hwnd()) return 0;
        ReleaseCapture();
        if (pushed_ && Inside(lParam)) {
          SetPushed(false);
          Click();
        } else {
          SetPushed(false);
        }
        return 0;
      case WM_KEYDOWN:
        if (wParam == VK_SPACE) SetPushed(true);
        return 0;
      case WM_KEYUP:
        if (wParam == VK_SPACE && pushed_) {
          SetPushed(false);
          Click();
        }
        return 0;
      case WM_KILLFOCUS:
        if (pushed_) SetPushed(false);
        return Control::Handle(msg, wParam, lParam);
      default:
        return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    DWORD type = Type();
    if (type == BS_OWNERDRAW) {
      UINT state = (pushed_ ? ODS_SELECTED : 0) | (Focused() ? ODS_FOCUS : 0) | (Enabled() ? 0 : ODS_DISABLED);
      DRAWITEMSTRUCT dis{ODT_BUTTON, static_cast<UINT>(Id()), 0, ODA_DRAWENTIRE, state, hwnd(), dc, client, 0};
      SendMessage(Parent(), WM_DRAWITEM, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&dis));
      return;
    }
    HBRUSH brush = ParentBrush(dc, WM_CTLCOLORBTN, COLOR_BTNFACE);
    int textColor = Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    // A group box leaves its inside to the parent and the controls it groups.
    if (type == BS_GROUPBOX) return PaintGroupBox(dc, client, brush, textColor);
    FillRect(dc, &client, brush);
    if (IsCheckable() && !(Style() & BS_PUSHLIKE)) return PaintCheck(dc, client, textColor);
    PaintPush(dc, client, textColor);
  }

 private:
  DWORD Type() const { return Style() & BS_TYPEMASK; }
  bool IsCheckable() const {
    DWORD t = Type();
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_RADIOBUTTON || t == BS_3STATE ||
           t == BS_AUTO3STATE || t == BS_AUTORADIOBUTTON;
  }
  bool IsRadio() const { return Type() == BS_RADIOBUTTON || Type() == BS_AUTORADIOBUTTON; }

  LRESULT DialogCode() const {
    switch (Type()) {
      case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      case BS_PUSHBUTTON:
      case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
      case BS_GROUPBOX: return DLGC_STATIC;
      default: return DLGC_BUTTON;
    }
  }

  bool Inside(LPARAM lParam) const {
    RECT rc = ClientRect();
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
  }

  void SetPushed(bool pushed) {
    if (pushed_ == pushed) return;
    pushed_ = pushed;
    Invalidate();
  }

  void Click() {
    switch (Type()) {
      case BS_AUTOCHECKBOX: SendMessage(hwnd(), BM_SETCHECK, check_ ? BST_UNCHECKED : BST_CHECKED, 0); break;
      case BS_AUTO3STATE: SendMessage(hwnd(), BM_SETCHECK, (check_ + 1) % 3, 0); break;
      case BS_AUTORADIOBUTTON: CheckInGroup(); break;
      default: break;
    }
    NotifyCommand(BN_CLICKED);
  }

  // Checks this radio button and unchecks the other automatic ones of its group.
  void CheckInGroup() {
    HWND first = hwnd();
    while (!StartsRadioGroup(first)) {
      HWND prev = GetWindow(first, GW_HWNDPREV);
      if (!prev) break;
      first = prev;
    }
    for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (w != first && StartsRadioGroup(w)) break;
      if (w != hwnd() && IsButtonOfType(w, BS_AUTORADIOBUTTON)) SendMessage(w, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    SendMessage(hwnd(), BM_SETCHECK, BST_CHECKED, 0);
  }

  // Geometry: the box of a check box or radio button, and its label.
  RECT BoxRect(const RECT& client) const {
    int size = platform::gdi::ScalePixels(13);
    int top = (client.top + client.bottom - size) / 2;
    int left = (Style() & BS_LEFTTEXT) ? client.right - size : client.left;
    return {left, top, left + size, top + size};
  }
  RECT LabelRect(const RECT& client) const {
    RECT box = BoxRect(client);
    int gap = platform::gdi::ScalePixels(4);
    if (Style() & BS_LEFTTEXT) return {client.left, client.top, box.left - gap, client.bottom};
    return {box.right + gap, client.top, client.right, client.bottom};
  }

  // A check box's or radio button's size for its text beside the box,
  // wrapped to `width` (0: one line); never lower than the box.
  SIZE IdealCheckSize(int width) const {
    const RECT box = BoxRect({0, 0, 0, 0});
    const int boxSize = box.right - box.left;
    const RECT label = LabelRect({0, 0, width, 0});
    const int gaps = label.left + (width - label.right);  // the box and its gap beside the text
    HDC dc = GetDC(hwnd());
    RECT need{0, 0, std::max(width - gaps, 1), 0};
    {
      gui::ScopedSelect font(dc, Font());
      const std::u16string text = Text();
      DrawText(dc, text.c_str(), static_cast<int>(text.size()), &need,
               DT_CALCRECT | DT_NOPREFIX | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    }
    ReleaseDC(hwnd(), dc);
    return {width > 0 ? width : need.right + gaps, std::max(static_cast<int>(need.bottom), boxSize)};
  }

  void PaintCheck(HDC dc, const RECT& client, int textColor) {
    RECT box = BoxRect(client);
    UINT state = IsRadio() ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (check_ == BST_CHECKED) state |= DFCS_CHECKED;
    if (check_ == BST_INDETERMINATE) state |= DFCS_CHECKED | DFCS_INACTIVE;
    if (pushed_) state |= DFCS_PUSHED;
    if (!Enabled()) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &box, DFC_BUTTON, state);
    RECT label = LabelRect(client);
    UINT format = (Style() & BS_MULTILINE) ? DT_WORDBREAK | DT_VCENTER : DT_SINGLELINE | DT_VCENTER;
    DrawTextIn(dc, Text(), label, format, textColor);
    if (Focused()) {
      RECT focus = label;
      DrawFocusRect(dc, &focus);
    }
  }

  void PaintPush(HDC dc, const RECT& client, int textColor) {
    RECT rc = client;
    bool down = pushed_ || ((Style() & BS_PUSHLIKE) && check_ == BST_CHECKED);
    if (Type() == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
      InflateRect(&rc, -1, -1);
    }
    DrawFrameControl(dc, &rc, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
    RECT label = rc;
    if (down) OffsetRect(&label, 1, 1);
    UINT format = DT_CENTER | ((Style() & BS_MULTILINE) ? DT_WORDBREAK | DT_VCENTER : DT_SINGLELINE | DT_VCENTER);
    DrawTextIn(dc, Text(), label, format, textColor);
    if (Focused()) {
      RECT focus = rc;
      InflateRect(&focus, -3, -3);
      DrawFocusRect(dc, &focus);
    }
  }

  void PaintGroupBox(HDC dc, const RECT& client, HBRUSH brush, int textColor) {
    std::u16string text = Text();
    SIZE ts = TextSize(dc, text);
    RECT frame = client;
    frame.top += ts.cy / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (text.empty()) return;
    int inset = platform::gdi::ScalePixels(8);
    RECT label{client.left + inset, client.top, client.left + inset + ts.cx + 4, client.top + ts.cy};
    FillRect(dc, &label, brush);
    DrawTextIn(dc, text, label, DT_CENTER | DT_SINGLELINE, textColor);
  }

  UINT check_ = BST_UNCHECKED;
  bool pushed_ = false;
};

}  // namespace

void RegisterButtonClass() { RegisterControl<ButtonControl>(u"BUTTON"); }

}  // namespace platform::controls
