// The "msctls_updown32" class (spin): two arrow halves that step a position
// inside a range, optionally driving a buddy window.
//
// The up (or right) arrow moves towards the upper end of the range, which
// may be below the lower end (the default range is 100 down to 0). Before a
// step the parent hears UDN_DELTAPOS and may refuse it by answering nonzero;
// after it WM_VSCROLL (WM_HSCROLL with UDS_HORZ) with SB_THUMBPOSITION and
// the new position. UDS_WRAP wraps past an end instead of stopping there.
//
// The buddy: UDS_AUTOBUDDY takes the previous sibling when the spin is
// created; UDS_ALIGNRIGHT/LEFT place the spin over the buddy's edge and
// narrow the buddy by the spin's width; UDS_SETBUDDYINT keeps the position
// as the buddy's text (read back on UDM_GETPOS, so typed numbers count);
// UDS_ARROWKEYS lets Up and Down typed into the buddy step the spin.
#include "platform/gui/controls/Control.h"

#include "platform/base/Locale.h"
#include "platform/gui/Activation.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/AutoRepeat.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace platform::controls {
namespace {

constexpr UINT kBuddyKey = WM_USER + 0x1F0;  // private: an arrow key typed into the buddy

// Buddies whose arrow keys go to a spin: the buddy's own procedure and its spin.
struct BuddyHook {
  WNDPROC proc;
  HWND spin;
};
std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}
std::map<HWND, BuddyHook>& Hooks() {
  static std::map<HWND, BuddyHook> hooks;
  return hooks;
}
bool FindHook(HWND buddy, BuddyHook* hook) {
  std::lock_guard lock(HookMutex());
  auto it = Hooks().find(buddy);
  if (it == Hooks().end()) return false;
  *hook = it->second;
  return true;
}

LRESULT BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  BuddyHook hook{};
  if (!FindHook(hwnd, &hook)) return DefWindowProc(hwnd, msg, wParam, lParam);
  if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(hook.spin)) {
    SendMessage(hook.spin, kBuddyKey, wParam, 0);
    return 0;
  }
  if (msg == WM_GETDLGCODE) return CallWindowProc(hook.proc, hwnd, msg, wParam, lParam) | DLGC_WANTARROWS;
  if (msg == WM_NCDESTROY) {
    std::lock_guard lock(HookMutex());
    Hooks().erase(hwnd);
  }
  return CallWindowProc(hook.proc, hwnd, msg, wParam, lParam);
}

void Hook(HWND buddy, HWND spin) {
  std::lock_guard lock(HookMutex());
  auto it = Hooks().find(buddy);
  if (it != Hooks().end()) {
    it->second.spin = spin;
    return;
  }
  auto old = reinterpret_cast<WNDPROC>(GetWindowLong(buddy, GWL_WNDPROC));
  Hooks()[buddy] = {old, spin};
  SetWindowLong(buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&BuddyProc));
}

void Unhook(HWND buddy, HWND spin) {
  std::lock_guard lock(HookMutex());
  auto it = Hooks().find(buddy);
  if (it == Hooks().end() || it->second.spin != spin) return;
  if (reinterpret_cast<WNDPROC>(GetWindowLong(buddy, GWL_WNDPROC)) == &BuddyProc) {
    SetWindowLong(buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.proc));
    Hooks().erase(it);
  } else {
    it->second.spin = nullptr;  // subclassed again since: stay in the chain, do nothing
  }
}

std::u16string ThousandsSeparator() {
  TCHAR sep[8] = {};
  return GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, sep, 8) > 0 ? std::u16string(sep) : u",";
}

class UpDownControl : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_CREATE:
        if (Style() & UDS_AUTOBUDDY) SetBuddy(GetWindow(hwnd(), GW_HWNDPREV));
        return 0;
      case WM_DESTROY: SetBuddy(nullptr); return 0;
      case UDM_SETRANGE: SetRange(static_cast<short>(HIWORD(lParam)), static_cast<short>(LOWORD(lParam))); return 0;
      case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(upper_), static_cast<WORD>(lower_));
      case UDM_SETRANGE32: SetRange(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
      case UDM_GETRANGE32:
        if (wParam) *reinterpret_cast<int*>(wParam) = lower_;
        if (lParam) *reinterpret_cast<int*>(lParam) = upper_;
        return 0;
      case UDM_SETPOS: return SetPos(static_cast<short>(LOWORD(lParam)));
      case UDM_SETPOS32: return SetPos(static_cast<int>(lParam));
      case UDM_GETPOS: {
        bool ok = ReadBuddy();
        return MAKELONG(static_cast<WORD>(pos_), ok ? 0 : 1);
      }
      case UDM_GETPOS32: {
        bool ok = ReadBuddy();
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
        return pos_;
      }
      case UDM_SETBUDDY: {
        HWND old = buddy_;
        SetBuddy(reinterpret_cast<HWND>(wParam));
        return reinterpret_cast<LRESULT>(old);
      }
      case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(buddy_);
      case kBuddyKey: Step(wParam == VK_UP ? 1 : -1); return 0;
      case WM_LBUTTONDOWN: OnDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
      case WM_LBUTTONUP: OnUp(); return 0;
      case WM_TIMER:
        if (pressed_ && repeat_.Due(hwnd(), wParam)) Step(pressed_);
        return 0;
      case WM_KEYDOWN: OnKey(static_cast<UINT>(wParam)); return 0;
      case WM_GETDLGCODE: return DLGC_WANTARROWS;
      default: return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT&) override {
    RECT up = Half(1), down = Half(-1);
    UINT off = Enabled() ? 0 : DFCS_INACTIVE;
    DrawFrameControl(dc, &up, DFC_SCROLL, (Horizontal() ? DFCS_SCROLLRIGHT : DFCS_SCROLLUP) | off | (pressed_ == 1 ? DFCS_PUSHED : 0));
    DrawFrameControl(dc, &down, DFC_SCROLL, (Horizontal() ? DFCS_SCROLLLEFT : DFCS_SCROLLDOWN) | off | (pressed_ == -1 ? DFCS_PUSHED : 0));
  }

 private:
  bool Horizontal() const { return (Style() & UDS_HORZ) != 0; }
  // The half of the client area that steps in a direction: +1 up/right, -1 down/left.
  RECT Half(int direction) const {
    RECT c = ClientRect();
    if (Horizontal()) {
      int mid = (c.left + c.right) / 2;
      return direction > 0 ? RECT{mid, c.top, c.right, c.bottom} : RECT{c.left, c.top, mid, c.bottom};
    }
    int mid = (c.top + c.bottom) / 2;
    return direction > 0 ? RECT{c.left, c.top, c.right, mid} : RECT{c.left, mid, c.right, c.bottom};
  }
  int Low() const { return std::min(lower_, upper_); }
  int High() const { return std::max(lower_, upper_); }

  void SetRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    pos_ = std::clamp(pos_, Low(), High());
  }
  LRESULT SetPos(int pos) {
    int old = pos_;
    pos_ = std::clamp(pos, Low(), High());
    WriteBuddy();
    return old;
  }

  void SetBuddy(HWND buddy) {
    if (buddy_) Unhook(buddy_, hwnd());
    buddy_ = buddy;
    if (!buddy_) return;
    if (Style() & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) Align();
    if (Style() & UDS_ARROWKEYS) Hook(buddy_, hwnd());
    WriteBuddy();
  }
  // Sits over the buddy's right (left) edge, as tall as the buddy, which
  // gives up the spin's width.
  void Align() {
    HWND parent = GetParent(hwnd());
    RECT b{}, self{};
    GetWindowRect(buddy_, &b);
    GetWindowRect(hwnd(), &self);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
    int w = self.right - self.left, h = b.bottom - b.top;
    if (Style() & UDS_ALIGNRIGHT) {
      MoveWindow(buddy_, b.left, b.top, std::max(0, b.right - b.left - w), h, TRUE);
      MoveWindow(hwnd(), b.right - w, b.top, w, h, TRUE);
    } else {
      MoveWindow(buddy_, b.left + w, b.top, std::max(0, b.right - b.left - w), h, TRUE);
      MoveWindow(hwnd(), b.left, b.top, w, h, TRUE);
    }
  }
  bool BuddyInt() const { return buddy_ && (Style() & UDS_SETBUDDYINT); }
  void WriteBuddy() const {
    if (!BuddyInt()) return;
    std::u16string digits;
    for (unsigned v = static_cast<unsigned>(pos_ < 0 ? -static_cast<long>(pos_) : pos_);; v /= 10) {
      digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
      if (v < 10) break;
    }
    if (!(Style() & UDS_NOTHOUSANDS)) {
      std::u16string sep = ThousandsSeparator();
      for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), sep);
    }
    if (pos_ < 0) digits.insert(digits.begin(), u'-');
    SetWindowText(buddy_, digits.c_str());
  }
  // Takes a number typed into the buddy; false when the text is no number
  // in the range (the position stays).
  bool ReadBuddy() {
    if (!BuddyInt()) return true;
    TCHAR buf[64] = {};
    GetWindowText(buddy_, buf, 64);
    std::u16string sep = ThousandsSeparator();
    std::u16string text(buf);
    long value = 0;
    bool negative = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
      char16_t c = text[i];
      if (i == 0 && c == u'-') {
        negative = true;
      } else if (c >= u'0' && c <= u'9') {
        value = value * 10 + (c - u'0');
        any = true;
        if (value > 0x7FFFFFFF) return false;
      } else if (!sep.empty() && text.compare(i, sep.size(), sep) == 0) {
        i += sep.size() - 1;
      } else if (c != u' ') {
        return false;
      }
    }
    if (!any) return false;
    if (negative) value = -value;
    if (value < Low() || value > High()) return false;
    pos_ = static_cast<int>(value);
    return true;
  }

  // One step in a direction (+1 towards the upper end).
  void Step(int direction) {
    ReadBuddy();
    int delta = (upper_ >= lower_) ? direction : -direction;
    NMUPDOWN nm{};
    nm.iPos = pos_;
    nm.iDelta = delta;
    if (NotifyParent(&nm.hdr, UDN_DELTAPOS)) return;  // refused
    long next = static_cast<long>(pos_) + nm.iDelta;
    if (next > High()) next = (Style() & UDS_WRAP) ? Low() : High();
    if (next < Low()) next = (Style() & UDS_WRAP) ? High() : Low();
    if (next == pos_) return;
    pos_ = static_cast<int>(next);
    WriteBuddy();
    SendMessage(Parent(), Horizontal() ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(pos_)),
                reinterpret_cast<LPARAM>(hwnd()));
  }

  void OnDown(int x, int y) {
    RECT up = Half(1);
    int direction = (x >= up.left && x < up.right && y >= up.top && y < up.bottom) ? 1 : -1;
    SetCapture(hwnd());
    pressed_ = direction;
    Invalidate();
    Step(direction);
    repeat_.Start(hwnd());
  }
  void OnUp() {
    if (!pressed_) return;
    repeat_.Stop(hwnd());
    if (GetCapture() == hwnd()) ReleaseCapture();
    pressed_ = 0;
    Invalidate();
    SendMessage(Parent(), Horizontal() ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(pos_)),
                reinterpret_cast<LPARAM>(hwnd()));
  }
  void OnKey(UINT vk) {
    if (vk == VK_UP || vk == VK_RIGHT) Step(1);
    if (vk == VK_DOWN || vk == VK_LEFT) Step(-1);
  }

  int lower_ = 100;
  int upper_ = 0;
  int pos_ = 0;
  AutoRepeat repeat_;
  int pressed_ = 0;  // the arrow held down: +1, -1 or none
  HWND buddy_ = nullptr;
};

}  // namespace

void RegisterUpDownClass() { RegisterControl<UpDownControl>(u"msctls_updown32"); }

}  // namespace platform::controls
