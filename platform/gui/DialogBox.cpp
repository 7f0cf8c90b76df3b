#include "platform/gui/DialogBox.h"

#include "platform/base/HResult.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Input.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/Message.h"
#include "platform/gui/TitleStrip.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

struct DialogState {
  HFONT font = nullptr;
  bool ownsFont = false;
  int baseX = 6;  // pixels per 4 horizontal dialog units
  int baseY = 13; // pixels per 8 vertical dialog units
  WORD defId = IDOK;
  bool ended = false;
  INT_PTR result = 0;
  HWND ownerToEnable = nullptr;  // a modal dialog's owner, disabled while it runs
};

struct DialogTable {
  std::mutex mutex;
  std::unordered_map<HWND, DialogState> map;
};

DialogTable& Dialogs() {
  static DialogTable* table = new DialogTable;
  return *table;
}

bool FindState(HWND h, DialogState* out) {
  auto& t = Dialogs();
  std::lock_guard lock(t.mutex);
  auto it = t.map.find(h);
  if (it == t.map.end()) return false;
  if (out) *out = it->second;
  return true;
}

template <typename F>
void UpdateState(HWND h, F f) {
  auto& t = Dialogs();
  std::lock_guard lock(t.mutex);
  auto it = t.map.find(h);
  if (it != t.map.end()) f(it->second);
}

// Average width and height of a font, the way dialog units are defined.
void MeasureFont(HFONT font, int* cx, int* cy) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (!dc) return;
  {
    platform::gui::ScopedSelect select(dc, font);
    TEXTMETRIC tm{};
    SIZE size{};
    static const char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (::GetTextMetrics(dc, &tm) && ::GetTextExtentPoint32(dc, kLetters, 52, &size) && size.cx > 0 &&
        tm.tmHeight > 0) {
      *cx = (int)((size.cx / 26 + 1) / 2);
      *cy = (int)tm.tmHeight;
    }
  }
  ::DeleteDC(dc);
}

bool IsDialogWindow(HWND h) { return FindState(h, nullptr); }

bool IsShownAndEnabled(HWND w) {
  DWORD style = (DWORD)::GetWindowLong(w, GWL_STYLE);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Tab order: the template order of the children, child dialogs flattened.
// A control that holds pages of its own (a tab control whose panels are its
// children) comes first, then the controls of the page it shows.
void CollectTabItems(HWND parent, std::vector<HWND>& out) {
  for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (!IsShownAndEnabled(c)) continue;
    if (IsDialogWindow(c)) {
      CollectTabItems(c, out);
      continue;
    }
    if ((DWORD)::GetWindowLong(c, GWL_STYLE) & WS_TABSTOP) out.push_back(c);
    for (HWND page = ::GetWindow(c, GW_CHILD); page; page = ::GetWindow(page, GW_HWNDNEXT)) {
      if (IsDialogWindow(page) && IsShownAndEnabled(page)) CollectTabItems(page, out);
    }
  }
}

// Focus given by the dialog manager (the first control as the dialog opens,
// Tab, WM_NEXTDLGCTL): the text of an edit field reached so is selected, and
// what is typed next replaces it. A tap into a field selects nothing.
void FocusDialogControl(HWND control) {
  ::SetFocus(control);
  HWND focus = ::GetFocus();  // an editable combo box passes the focus to its field
  if (focus && (::SendMessage(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) ::SendMessage(focus, EM_SETSEL, 0, -1);
}

void SendCommand(HWND dialog, int id) {
  HWND ctl = ::GetDlgItem(dialog, id);
  if (ctl && !::IsWindowEnabled(ctl)) return;  // a disabled button is not pressed
  ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, 0 /* BN_CLICKED */), (LPARAM)ctl);
}

// A top-level dialog stays on the screen: one larger than the screen is
// made as large as the screen, then moved in as far as it sticks out. The
// template's size is that of the client area; a title strip comes on top.
void FitOnScreen(POINT* origin, SIZE* size, DWORD style) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  if (platform::gui::HasTitleStrip(style)) size->cy += platform::gui::TitleStripHeight();
  size->cx = std::min<LONG>(size->cx, width);
  size->cy = std::min<LONG>(size->cy, height);
  origin->x = std::clamp<LONG>(origin->x, 0, width - size->cx);
  origin->y = std::clamp<LONG>(origin->y, 0, height - size->cy);
}

// Brings a control the keyboard moved to into view in every dialog around it
// that scrolls it (with its own vertical scroll bar), the innermost first.
void ScrollIntoView(HWND control, HWND top) {
  for (HWND w = control; w != nullptr && w != top;) {
    HWND parent = ::GetParent(w);
    if (parent == nullptr) break;
    if (IsDialogWindow(parent) && ((DWORD)::GetWindowLong(parent, GWL_STYLE) & WS_VSCROLL)) {
      RECT rc{}, client{};
      ::GetWindowRect(control, &rc);
      ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
      ::GetClientRect(parent, &client);
      const int pos = ::GetScrollPos(parent, SB_VERT);
      int want = pos;
      if (rc.bottom > client.bottom) want = pos + rc.bottom - client.bottom;
      if (rc.top < 0) want = pos + rc.top;
      if (want != pos) ::SendMessage(parent, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, std::max(want, 0)), 0);
    }
    w = parent;
  }
}

// The top dialog a child dialog's control belongs to, for the keyboard.
HWND TopDialog(HWND dialog) {
  HWND top = dialog;
  for (HWND h = ::GetParent(dialog); h && ((DWORD)::GetWindowLong(top, GWL_STYLE) & WS_CHILD); h = ::GetParent(h)) {
    if (IsDialogWindow(h)) top = h;
  }
  return top;
}

}  // namespace

namespace platform::gui {

HFONT MakeDialogFont(const char16_t* face, int pointSize, int weight, bool italic) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ::DeleteDC(dc);
  if (dpi <= 0) dpi = 96;
  LOGFONT lf{};
  lf.lfHeight = -(pointSize * dpi + 36) / 72;
  lf.lfWeight = weight ? weight : 400;
  lf.lfItalic = italic ? 1 : 0;
  int i = 0;
  for (; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  lf.lfFaceName[i] = 0;
  return ::CreateFontIndirect(&lf);
}

BOOL IsDialogEnded(HWND dialog, INT_PTR* result) {
  DialogState s;
  if (!FindState(dialog, &s)) return TRUE;  // gone counts as ended
  if (result) *result = s.result;
  return s.ended;
}

void SetModalDialogOwner(HWND dialog, HWND owner) {
  UpdateState(dialog, [&](DialogState& s) { s.ownerToEnable = owner; });
}

LPCTSTR DialogClassName() {
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefDlgProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = u"#32770";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  return u"#32770";
}

}  // namespace platform::gui

LONG GetDialogBaseUnits() {
  int cx = 6, cy = 13;
  if (HFONT f = platform::gui::MakeDialogFont(u"Tahoma", 8, 400, false)) {
    MeasureFont(f, &cx, &cy);
    ::DeleteObject(f);
  }
  return MAKELONG(cx, cy);
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  DialogState s;
  if (!rect || !FindState(dialog, &s)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  rect->left = rect->left * s.baseX / 4;
  rect->right = rect->right * s.baseX / 4;
  rect->top = rect->top * s.baseY / 8;
  rect->bottom = rect->bottom * s.baseY / 8;
  return TRUE;
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const platform::rc::DialogTemplate* t, HWND parent,
                               DLGPROC dialogProc, LPARAM init) {
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  platform::controls::RegisterControlClasses();  // any template may name the basic controls
  DialogState state;
  if ((t->style & DS_SETFONT) && t->face && *t->face && t->point_size) {
    state.font = platform::gui::MakeDialogFont(t->face, t->point_size, t->weight, t->italic);
  } else {
    state.font = platform::gui::MakeDialogFont(u"Tahoma", 8, 400, false);
  }
  state.ownsFont = state.font != nullptr;
  if (state.font) MeasureFont(state.font, &state.baseX, &state.baseY);

  auto px = [&](int v) { return v * state.baseX / 4; };
  auto py = [&](int v) { return v * state.baseY / 8; };
  DWORD style = t->style;
  POINT origin{px(t->x), py(t->y)};
  if (parent && !(style & WS_CHILD)) ::ClientToScreen(parent, &origin);
  LPCTSTR cls = (t->class_name && *t->class_name) ? t->class_name : platform::gui::DialogClassName();

  SIZE size{px(t->cx), py(t->cy)};
  if (!(style & WS_CHILD)) FitOnScreen(&origin, &size, style);
  HWND dlg = ::CreateWindowEx(t->ex_style, cls, t->caption, style & ~WS_VISIBLE, origin.x, origin.y, size.cx,
                              size.cy, parent, nullptr, instance, nullptr);
  if (!dlg) {
    if (state.ownsFont) ::DeleteObject(state.font);
    return nullptr;
  }
  {
    auto& table = Dialogs();
    std::lock_guard lock(table.mutex);
    table.map[dlg] = state;
  }
  ::SetWindowLong(dlg, DWL_DLGPROC, (LONG_PTR)dialogProc);
  ::SendMessage(dlg, WM_SETFONT, (WPARAM)state.font, FALSE);

  for (std::size_t i = 0; i < t->item_count; ++i) {
    const auto& item = t->items[i];
    HWND ctl = ::CreateWindowEx(item.ex_style, item.class_name, item.text_is_id ? u"" : item.text,
                                item.style | WS_CHILD, px(item.x), py(item.y), px(item.cx), py(item.cy), dlg,
                                (HMENU)(UINT_PTR)item.id, instance, nullptr);
    if (!ctl) {
      DWORD error = GetLastError();
      ::DestroyWindow(dlg);
      SetLastError(error ? error : 1407u);  // ERROR_CANNOT_FIND_WND_CLASS
      return nullptr;
    }
    ::SendMessage(ctl, WM_SETFONT, (WPARAM)state.font, FALSE);
  }
  if (const auto* data = platform::rc::FindDialogInitData(instance, t->id)) {
    for (std::size_t i = 0; i < data->entry_count; ++i) {
      const auto& e = data->entries[i];
      ::SendMessage(::GetDlgItem(dlg, e.control_id), e.message, 0, (LPARAM)e.text);
    }
  }
  SetLastError(ERROR_SUCCESS);

  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  LRESULT focus = ::SendMessage(dlg, WM_INITDIALOG, (WPARAM)first, init);
  if (!::IsWindow(dlg)) return nullptr;  // destroyed while initialising
  if (focus) {
    first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    if (first) FocusDialogControl(first);
  }
  if (style & WS_VISIBLE) ::ShowWindow(dlg, SW_SHOW);
  return dlg;
}

HWND CreateDialogParam(HINSTANCE instance, UINT templateId, HWND parent, DLGPROC dialogProc, LPARAM init) {
  return CreateDialogIndirectParam(instance, platform::rc::FindDialogTemplate(instance, templateId), parent,
                                   dialogProc, init);
}

INT_PTR DialogBoxParam(HINSTANCE instance, UINT templateId, HWND parent, DLGPROC dialogProc, LPARAM init) {
  parent = platform::gui::CancelModesForModal(parent);
  HWND owner = parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
  bool reenable = owner && ::IsWindowEnabled(owner);
  if (reenable) ::EnableWindow(owner, FALSE);
  HWND dlg = CreateDialogParam(instance, templateId, owner, dialogProc, init);
  INT_PTR result = -1;
  if (dlg && reenable) platform::gui::SetModalDialogOwner(dlg, owner);
  if (dlg) {
    if (!platform::gui::IsDialogEnded(dlg, nullptr)) ::ShowWindow(dlg, SW_SHOW);
    platform::gui::ScopedModalLoop loop(dlg);
    MSG msg{};
    while (!platform::gui::IsDialogEnded(dlg, &result)) {
      if (!::GetMessage(&msg, nullptr, 0, 0)) {
        ::PostQuitMessage((int)msg.wParam);  // the outer loop ends too
        result = -1;
        break;
      }
      if (!IsDialogMessage(dlg, &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
      }
    }
    platform::gui::IsDialogEnded(dlg, &result);
  }
  if (reenable) ::EnableWindow(owner, TRUE);
  if (dlg && ::IsWindow(dlg)) ::DestroyWindow(dlg);
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  if (!IsDialogWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  HWND owner = nullptr;
  UpdateState(dialog, [&](DialogState& s) {
    s.ended = true;
    s.result = result;
    std::swap(owner, s.ownerToEnable);
  });
  // The owner first: hiding the dialog then hands it the activation, and
  // with it the focus it had before the dialog.
  if (owner) ::EnableWindow(owner, TRUE);
  ::ShowWindow(dialog, SW_HIDE);
  ::PostMessage(dialog, WM_NULL, 0, 0);  // wakes the modal loop
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> items;
  CollectTabItems(dialog, items);
  if (items.empty()) return nullptr;
  const std::size_t n = items.size();
  // The control itself, else the last item holding it (an editable combo box
  // holds its field; a tab control holds its pages' controls, listed after
  // it, so from the end the control comes before its holder).
  for (std::size_t i = n; i-- > 0;) {
    if (items[i] == control || (control && ::IsChild(items[i], control)))
      return previous ? items[(i + n - 1) % n] : items[(i + 1) % n];
  }
  return previous ? items.back() : items.front();
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto proc = (DLGPROC)::GetWindowLong(dialog, DWL_DLGPROC)) {
    ::SetWindowLong(dialog, DWL_MSGRESULT, 0);
    INT_PTR handled = proc(dialog, message, wParam, lParam);
    if (handled) {
      bool direct = message == WM_INITDIALOG || message == WM_GETDLGCODE ||
                    (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
      return direct ? handled : ::GetWindowLong(dialog, DWL_MSGRESULT);
    }
  }
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_CLOSE:
      SendCommand(dialog, IDCANCEL);
      return 0;
    case DM_GETDEFID: {
      DialogState s;
      if (FindState(dialog, &s) && s.defId) return MAKELRESULT(s.defId, DC_HASDEFID);
      return 0;
    }
    case DM_SETDEFID:
      UpdateState(dialog, [&](DialogState& s) { s.defId = (WORD)wParam; });
      return TRUE;
    case WM_GETFONT: {
      DialogState s;
      return FindState(dialog, &s) ? (LRESULT)s.font : 0;
    }
    case WM_SETFONT:
      UpdateState(dialog, [&](DialogState& s) {
        if (s.font == (HFONT)wParam) return;
        if (s.ownsFont) ::DeleteObject(s.font);
        s.font = (HFONT)wParam;
        s.ownsFont = false;
      });
      return 0;
    case WM_ERASEBKGND: {
      // The dialog's colour is the one it answers for WM_CTLCOLORDLG.
      HDC dc = (HDC)wParam;
      auto brush = (HBRUSH)::SendMessage(dialog, WM_CTLCOLORDLG, wParam, (LPARAM)dialog);
      RECT rc{};
      ::GetClientRect(dialog, &rc);
      ::FillRect(dc, &rc, brush ? brush : ::GetSysColorBrush(COLOR_STATIC));
      return 1;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // Labels, check boxes and radio buttons sit on the dialog's own colour.
      ::SetBkColor((HDC)wParam, ::GetSysColor(COLOR_STATIC));
      return (LRESULT)::GetSysColorBrush(COLOR_STATIC);
    case WM_NEXTDLGCTL: {
      HWND next = lParam ? (HWND)wParam : GetNextDlgTabItem(dialog, ::GetFocus(), wParam != 0);
      if (next) FocusDialogControl(next);
      return 0;
    }
    case WM_NCDESTROY: {
      DialogState s;
      {
        auto& t = Dialogs();
        std::lock_guard lock(t.mutex);
        auto it = t.map.find(dialog);
        if (it != t.map.end()) {
          s = it->second;
          t.map.erase(it);
        }
      }
      if (s.ownsFont && s.font) ::DeleteObject(s.font);
      return ::DefWindowProc(dialog, message, wParam, lParam);
    }
    default:
      return ::DefWindowProc(dialog, message, wParam, lParam);
  }
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (!msg || !dialog || !msg->hwnd) return FALSE;
  if (msg->hwnd != dialog && !::IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    HWND top = TopDialog(dialog);
    UINT code = (UINT)::SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, (LPARAM)msg);
    if (!(code & DLGC_WANTMESSAGE)) {
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          if (HWND next = GetNextDlgTabItem(top, ::GetFocus(), ::GetKeyState(VK_SHIFT) < 0)) {
            FocusDialogControl(next);
            ScrollIntoView(next, top);
          }
          return TRUE;
        case VK_RETURN: {
          int id;
          if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            id = ::GetDlgCtrlID(msg->hwnd);
            ::SendMessage(::GetParent(msg->hwnd), WM_COMMAND, MAKEWPARAM(id, 0), (LPARAM)msg->hwnd);
            return TRUE;
          }
          LRESULT def = ::SendMessage(top, DM_GETDEFID, 0, 0);
          id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
          SendCommand(top, id);
          return TRUE;
        }
        case VK_ESCAPE:
          SendCommand(top, IDCANCEL);
          return TRUE;
        default:
          break;
      }
    }
  }
  ::TranslateMessage(msg);
  ::DispatchMessage(msg);
  return TRUE;
}
