// The "COMBOBOX" class: a drop-down list (CBS_DROPDOWNLIST) or an edit with
// a list (CBS_DROPDOWN, the edit is child 1001; with CBS_AUTOHSCROLL its text
// scrolls sideways, without it the field takes no more than its width). The
// items live in a pop-up list box owned by the combo box, sorted with
// CBS_SORT, with a bar with WS_VSCROLL.
//
// The device's drop height rule: the height a combo box is created or moved
// with is the height of the field and its dropped list together; the window
// itself keeps the field's height (which follows its font) and the list
// fills the rest (so programs set the drop height by moving the window
// taller). A list with fewer items than that room holds opens only as tall
// as its items; it is at least as wide as its widest entry, and never wider
// than the screen.
//
// While the list is dropped it holds the mouse: a tap on an entry picks it
// (CBN_SELCHANGE when it differs, then CBN_SELENDOK), a tap anywhere else
// only closes it (CBN_SELENDCANCEL), so one list at most is open. Escape and
// Enter close it, also from the edit field, before the dialog sees them;
// the focus stays with the combo box.
#include "platform/gui/controls/Control.h"

#include "platform/gui/Activation.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>

namespace platform::controls {
namespace {

constexpr int kEditId = 1001;

class ComboBoxControl : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_CREATE: return OnCreate(reinterpret_cast<const CREATESTRUCT*>(lParam));
      case WM_SIZE: OnSize(HIWORD(lParam)); return 0;
      case WM_DESTROY:
        if (list_) DestroyWindow(list_);
        list_ = nullptr;
        return 0;
      case WM_SETFONT: {
        if (edit_) SendMessage(edit_, WM_SETFONT, wParam, lParam);
        if (list_) SendMessage(list_, WM_SETFONT, wParam, lParam);
        LRESULT r = Control::Handle(msg, wParam, lParam);
        FitField();  // the field's height follows the font; the drop height stays
        return r;
      }
      case CB_ADDSTRING: return List(LB_ADDSTRING, wParam, lParam);
      case CB_INSERTSTRING: return List(LB_INSERTSTRING, wParam, lParam);
      case CB_DELETESTRING: return List(LB_DELETESTRING, wParam, lParam);
      case CB_GETCOUNT: return List(LB_GETCOUNT, 0, 0);
      case CB_GETCURSEL: return List(LB_GETCURSEL, 0, 0);
      case CB_GETLBTEXT: return List(LB_GETTEXT, wParam, lParam);
      case CB_GETLBTEXTLEN: return List(LB_GETTEXTLEN, wParam, lParam);
      case CB_FINDSTRING: return List(LB_FINDSTRING, wParam, lParam);
      case CB_FINDSTRINGEXACT: return List(LB_FINDSTRINGEXACT, wParam, lParam);
      case CB_GETITEMDATA: return List(LB_GETITEMDATA, wParam, lParam);
      case CB_SETITEMDATA: return List(LB_SETITEMDATA, wParam, lParam);
      case CB_GETITEMHEIGHT: return static_cast<int>(wParam) == -1 ? FieldHeight() : List(LB_GETITEMHEIGHT, 0, 0);
      case CB_SETITEMHEIGHT:
        if (static_cast<int>(wParam) == -1) {
          fieldHeight_ = static_cast<int>(lParam);
          OnSize(FieldHeight() + 1);
        } else {
          List(LB_SETITEMHEIGHT, 0, lParam);
        }
        return 0;
      case CB_RESETCONTENT:
        List(LB_RESETCONTENT, 0, 0);
        if (edit_) SetWindowText(edit_, u"");
        Invalidate();
        return CB_OKAY;
      case CB_SETCURSEL: {
        LRESULT r = List(LB_SETCURSEL, wParam, 0);
        ShowSelection();
        return r;
      }
      case CB_SELECTSTRING: {
        LRESULT r = List(LB_SELECTSTRING, wParam, lParam);
        ShowSelection();
        return r;
      }
      case CB_SHOWDROPDOWN: Drop(wParam != 0); return TRUE;
      case CB_GETDROPPEDSTATE: return dropped_;
      case CB_GETCOMBOBOXINFO: {
        auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
        if (!info) return FALSE;
        *info = {sizeof(COMBOBOXINFO), TextRect(), ButtonRect(), dropped_ ? STATE_SYSTEM_PRESSED : 0, hwnd(),
                 edit_ ? edit_ : hwnd(), list_};
        return TRUE;
      }
      case CB_GETDROPPEDCONTROLRECT:
        if (lParam) *reinterpret_cast<RECT*>(lParam) = DroppedRect();
        return CB_OKAY;
      case CB_SETDROPPEDWIDTH: droppedWidth_ = static_cast<int>(wParam); return droppedWidth_;
      case CB_GETDROPPEDWIDTH: return std::max<int>(droppedWidth_, ClientRect().right);
      case CB_LIMITTEXT: return edit_ ? SendMessage(edit_, EM_LIMITTEXT, wParam, 0), TRUE : CB_ERR;
      case CB_GETEDITSEL: return edit_ ? SendMessage(edit_, EM_GETSEL, wParam, lParam) : CB_ERR;
      case CB_SETEDITSEL: return edit_ ? SendMessage(edit_, EM_SETSEL, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))), TRUE : CB_ERR;
      case WM_SETTEXT:
        if (edit_) return SendMessage(edit_, WM_SETTEXT, wParam, lParam);
        return SendMessage(hwnd(), CB_SELECTSTRING, static_cast<WPARAM>(-1), lParam) == CB_ERR ? CB_ERR : TRUE;
      case WM_GETTEXT:
      case WM_GETTEXTLENGTH: return OnGetText(msg, wParam, lParam);
      case WM_CUT:
      case WM_COPY:
      case WM_PASTE:
      case WM_CLEAR:
      case EM_UNDO:
        return edit_ ? SendMessage(edit_, msg, wParam, lParam) : 0;
      case WM_COMMAND: OnChildCommand(HIWORD(wParam)); return 0;
      case kDropListEnded: OnListEnded(static_cast<int>(wParam)); return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:  // a quick second tap opens or closes the list again
        SetFocus(edit_ ? edit_ : hwnd());  // the keys go to the box whose list is open
        Drop(!dropped_);
        return 0;
      case WM_KEYDOWN: OnKey(static_cast<UINT>(wParam)); return 0;
      case WM_ENABLE:  // the field goes with the box
        if (edit_) EnableWindow(edit_, static_cast<BOOL>(wParam));
        if (!wParam) Drop(false);
        return Control::Handle(msg, wParam, lParam);
      case WM_SETFOCUS:
        if (edit_) {
          SetFocus(edit_);
          return 0;
        }
        Invalidate();
        NotifyCommand(CBN_SETFOCUS);
        return 0;
      case WM_KILLFOCUS:
        if (reinterpret_cast<HWND>(wParam) == list_) return 0;
        Drop(false);
        Invalidate();
        NotifyCommand(CBN_KILLFOCUS);
        return 0;
      case WM_GETDLGCODE: {
        // Enter and Escape close the dropped list, not the dialog.
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        const bool closing = dropped_ && key && key->message == WM_KEYDOWN &&
                             (key->wParam == VK_ESCAPE || key->wParam == VK_RETURN);
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (closing ? DLGC_WANTMESSAGE : 0);
      }
      default: return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    // A disabled box looks like a disabled edit field: grey text on the dialog's colour.
    HBRUSH brush = Enabled() ? ParentBrush(dc, WM_CTLCOLOREDIT, COLOR_WINDOW)
                             : ParentBrush(dc, WM_CTLCOLORSTATIC, COLOR_STATIC);
    FillRect(dc, &client, brush);
    RECT field = client;
    if (!edit_) {
      DrawEdge(dc, &field, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
      RECT text = TextRect();
      bool focusLook = Focused() && !dropped_;
      if (focusLook) FillSys(dc, text, COLOR_HIGHLIGHT);
      const int textColor = focusLook ? COLOR_HIGHLIGHTTEXT : Enabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
      DrawTextIn(dc, SelectedText(), {text.left + 2, text.top, text.right, text.bottom},
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, textColor);
    }
    RECT button = ButtonRect();
    DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (dropped_ ? DFCS_PUSHED : 0) | (Enabled() ? 0 : DFCS_INACTIVE));
  }

 private:
  bool HasEdit() const { return (Style() & 0x3) == CBS_DROPDOWN || (Style() & 0x3) == CBS_SIMPLE; }
  LRESULT List(UINT msg, WPARAM w, LPARAM l) const { return list_ ? SendMessage(list_, msg, w, l) : CB_ERR; }

  // Geometry: the field, its button, the text, and the dropped list.
  int FieldHeight() const { return fieldHeight_ > 0 ? fieldHeight_ : LineHeight() + platform::gdi::ScalePixels(6); }
  RECT ButtonRect() const {
    RECT c = ClientRect();
    int w = GetSystemMetrics(SM_CXVSCROLL);
    return {c.right - w - 2, c.top + 2, c.right - 2, c.bottom - 2};
  }
  RECT TextRect() const {
    RECT c = ClientRect();
    return {c.left + 2, c.top + 2, ButtonRect().left, c.bottom - 2};
  }
  RECT DroppedRect() const {
    RECT w{};
    GetWindowRect(hwnd(), &w);
    int width = std::max<int>(droppedWidth_, w.right - w.left);
    int height = std::max(dropHeight_, FieldHeight() + static_cast<int>(List(LB_GETITEMHEIGHT, 0, 0)));
    return {w.left, w.top, w.left + width, w.top + height};
  }

  // A short list opens only as tall as its items (and its border) need.
  int ListFitHeight() const {
    const int rows = std::max(static_cast<int>(List(LB_GETCOUNT, 0, 0)), 1);
    return rows * static_cast<int>(List(LB_GETITEMHEIGHT, 0, 0)) + 2 * GetSystemMetrics(SM_CYBORDER);
  }

  LRESULT OnCreate(const CREATESTRUCT* cs) {
    dropHeight_ = cs ? cs->cy : 0;
    DWORD listStyle = WS_POPUP | WS_BORDER | LBS_NOTIFY | (Style() & WS_VSCROLL) | ((Style() & CBS_SORT) ? LBS_SORT : 0) |
                      ((Style() & CBS_OWNERDRAWFIXED) ? LBS_OWNERDRAWFIXED : 0);
    list_ = CreateWindowEx(WS_EX_TOPMOST, u"LISTBOX", u"", listStyle, 0, 0, 10, 10, hwnd(), nullptr, nullptr, nullptr);
    if (list_) SendMessage(list_, kSetNotifyWindow, reinterpret_cast<WPARAM>(hwnd()), 0);
    if (HasEdit()) {
      RECT t = TextRect();
      DWORD editStyle = WS_CHILD | WS_VISIBLE | ((Style() & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0) |
                        ((Style() & CBS_UPPERCASE) ? ES_UPPERCASE : 0) |
                        ((Style() & CBS_LOWERCASE) ? ES_LOWERCASE : 0);
      edit_ = CreateWindowEx(0, u"EDIT", u"", editStyle, t.left, t.top, t.right - t.left, t.bottom - t.top, hwnd(),
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr, nullptr);
    }
    return list_ ? 0 : -1;
  }

  void OnSize(int height) {
    if (resizing_) return PlaceEdit();
    if (height > FieldHeight()) dropHeight_ = height;
    FitField();
  }
  // The window as tall as the field.
  void FitField() {
    RECT w{};
    GetWindowRect(hwnd(), &w);
    if (w.bottom - w.top != FieldHeight()) {
      resizing_ = true;
      SetWindowPos(hwnd(), nullptr, 0, 0, w.right - w.left, FieldHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      resizing_ = false;
    }
    PlaceEdit();
  }
  void PlaceEdit() {
    if (!edit_) return;
    RECT t = TextRect();
    MoveWindow(edit_, t.left, t.top, t.right - t.left, t.bottom - t.top, TRUE);
  }

  std::u16string SelectedText() const {
    LRESULT i = List(LB_GETCURSEL, 0, 0);
    if (i < 0) return {};
    std::u16string s(static_cast<size_t>(List(LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)) + 1, u'\0');
    List(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(s.size() - 1);
    return s;
  }
  void ShowSelection() {
    if (edit_ && List(LB_GETCURSEL, 0, 0) >= 0) SetWindowText(edit_, SelectedText().c_str());
    Invalidate();
  }

  LRESULT OnGetText(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (edit_) return SendMessage(edit_, msg, wParam, lParam);
    std::u16string s = SelectedText();
    if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(s.size());
    if (!wParam || !lParam) return 0;
    size_t n = std::min(s.size(), static_cast<size_t>(wParam) - 1);
    auto* out = reinterpret_cast<LPTSTR>(lParam);
    std::copy_n(s.data(), n, out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
  }

  // The widest entry with its margins, the list's border and, when the list
  // scrolls, its bar; 0 for owner-drawn entries, which the program measures.
  int EntriesWidth(int listHeight) const {
    if (Style() & CBS_OWNERDRAWFIXED) return 0;
    const int count = static_cast<int>(List(LB_GETCOUNT, 0, 0));
    HDC dc = GetDC(hwnd());
    int widest = 0;
    for (int i = 0; i < count; ++i) {
      std::u16string text(static_cast<size_t>(std::max<LRESULT>(List(LB_GETTEXTLEN, static_cast<WPARAM>(i), 0), 0)) + 1, u'\0');
      List(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
      text.resize(text.size() - 1);
      widest = std::max<int>(widest, TextSizeIn(dc, Font(), text).cx);
    }
    ReleaseDC(hwnd(), dc);
    const bool bar = (Style() & WS_VSCROLL) && listHeight < ListFitHeight();
    return widest + 6 + 2 * GetSystemMetrics(SM_CXBORDER) + (bar ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  }

  void Drop(bool drop) {
    if (drop == dropped_ || !list_) return;
    if (drop) {
      NotifyCommand(CBN_DROPDOWN);
      RECT r = DroppedRect();
      RECT field{r.left, r.top, r.right, r.top + FieldHeight()};
      const int height = std::min<int>(r.bottom - field.bottom, ListFitHeight());
      const int width = std::max<int>(r.right - r.left, EntriesWidth(height));
      SIZE size{std::min(width, GetSystemMetrics(SM_CXSCREEN)), height};
      POINT at = platform::gdi::DropDownOrigin(field, size, false);
      SetWindowPos(list_, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
      dropped_ = true;
      selectionTold_ = static_cast<int>(List(LB_GETCURSEL, 0, 0));
      // It opens from the top, or as far down as the choice needs to show.
      List(LB_SETTOPINDEX, 0, 0);
      if (selectionTold_ >= 0) List(LB_SETCURSEL, static_cast<WPARAM>(selectionTold_), 0);
      SetCapture(list_);  // a tap anywhere else closes it
    } else {
      dropped_ = false;
      if (GetCapture() == list_) ReleaseCapture();
      ShowWindow(list_, SW_HIDE);
      NotifyCommand(CBN_CLOSEUP);
    }
    Invalidate();
  }

  // A tap ended the dropped list: on an entry (picked), or elsewhere (-1).
  void OnListEnded(int picked) {
    if (!dropped_) return;
    if (picked < 0) {
      List(LB_SETCURSEL, static_cast<WPARAM>(selectionTold_), 0);  // what the pen marked is let go
      ShowSelection();
      NotifyCommand(CBN_SELENDCANCEL);
      return Drop(false);
    }
    List(LB_SETCURSEL, static_cast<WPARAM>(picked), 0);
    ShowSelection();
    if (picked != selectionTold_) NotifyCommand(CBN_SELCHANGE);
    NotifyCommand(CBN_SELENDOK);
    SetFocus(edit_ ? edit_ : hwnd());
    Drop(false);
  }

  void OnChildCommand(WORD code) {
    switch (code) {
      case EN_CHANGE: NotifyCommand(CBN_EDITCHANGE); return;
      case EN_UPDATE: NotifyCommand(CBN_EDITUPDATE); return;
      case EN_SETFOCUS: NotifyCommand(CBN_SETFOCUS); return;
      case EN_KILLFOCUS:
        if (GetFocus() != list_) {
          Drop(false);
          NotifyCommand(CBN_KILLFOCUS);
        }
        return;
      default: return;
    }
  }

  void OnKey(UINT vk) {
    if (vk == VK_F4) return Drop(!dropped_);
    if (vk == VK_RETURN || vk == VK_ESCAPE) return Drop(false);
    if (vk != VK_UP && vk != VK_DOWN) return;
    LRESULT cur = List(LB_GETCURSEL, 0, 0), count = List(LB_GETCOUNT, 0, 0);
    LRESULT to = vk == VK_UP ? std::max<LRESULT>(0, cur - 1) : std::min<LRESULT>(count - 1, cur + 1);
    if (to == cur || to < 0) return;
    List(LB_SETCURSEL, static_cast<WPARAM>(to), 0);
    selectionTold_ = static_cast<int>(to);  // told at once: a later pick of it is no change
    ShowSelection();
    NotifyCommand(CBN_SELCHANGE);
  }

  HWND list_ = nullptr;
  HWND edit_ = nullptr;
  int dropHeight_ = 0;
  int fieldHeight_ = 0;
  int droppedWidth_ = 0;
  int selectionTold_ = -1;
  bool dropped_ = false;
  bool resizing_ = false;
};

}  // namespace

void RegisterComboBoxClass() { RegisterControl<ComboBoxControl>(u"COMBOBOX"); }

}  // namespace platform::controls

BOOL GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info) {
  return static_cast<BOOL>(SendMessage(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(info)));
}
