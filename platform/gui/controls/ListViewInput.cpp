// The list view's input: a tap selects and focuses the row under it (and
// flips a check box with LVS_EX_CHECKBOXES), its release tells the parent
// NM_CLICK; a double tap NM_DBLCLK. A second tap on the label of the row
// that was already selected starts a label edit (LVS_EDITLABELS) once the
// double-tap time has passed without a double tap. Keys move the focus and
// selection, after LVN_KEYDOWN went to the parent. The list's scroll bar,
// the header's clicks and width changes, and the in-place label edit.
#include "platform/gui/controls/ListViewControl.h"

#include "platform/gui/Activation.h"
#include "platform/gui/Timer.h"
#include "platform/gui/VirtualKeys.h"

#include <algorithm>

namespace platform::controls {
namespace {

// Our double-tap time: a second tap on the selected row waits this long
// before it becomes a label edit.
constexpr UINT kEditDelayMs = 400;

}  // namespace

LRESULT ListViewControl::NotifyActivate(UINT code, const Hit& hit, POINT pt) {
  NMITEMACTIVATE nm{};
  nm.iItem = hit.item;
  nm.iSubItem = hit.subItem < 0 ? 0 : hit.subItem;
  nm.ptAction = pt;
  nm.lParam = Valid(hit.item) ? rows_[static_cast<size_t>(hit.item)].data : 0;
  return NotifyParent(&nm.hdr, code);
}

void ListViewControl::SelectOnly(int i) {
  unsigned id = rows_[static_cast<size_t>(i)].id;
  for (int k = 0; k < Count(); ++k) {
    if (rows_[static_cast<size_t>(k)].id != id && (rows_[static_cast<size_t>(k)].state & LVIS_SELECTED))
      ChangeOne(k, 0, LVIS_SELECTED);
  }
  i = IndexOfId(id);
  if (i < 0) return;
  SetState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  i = IndexOfId(id);
  if (i < 0) return;
  mark_ = i;
  EnsureVisible(i, false);
}

// Check boxes: state image 1 is the empty box, 2 the ticked one.
void ListViewControl::ToggleCheck(int i) {
  UINT index = STATEIMAGEMASKTOINDEX(rows_[static_cast<size_t>(i)].state);
  SetState(i, INDEXTOSTATEIMAGEMASK(index == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

void ListViewControl::OnTap(POINT pt, bool doubleTap) {
  KillTimer(hwnd(), kListViewEditTimer);
  editArmedRow_ = -1;
  if (edit_) EndEdit(false);
  bool hadFocus = Focused();
  SetFocus(hwnd());
  if (OnScrollBarTap(pt)) return;
  Hit hit = HitTest(pt);
  // Tap-and-hold: the parent may refuse it (answer nonzero); a held stylus
  // uses the tap up.
  if (!doubleTap) {
    NMRGINFO gesture{};
    gesture.ptAction = pt;
    ClientToScreen(hwnd(), &gesture.ptAction);
    gesture.dwItemSpec = static_cast<DWORD_PTR>(hit.item);
    if (!NotifyParent(&gesture.hdr, NM_RECOGNIZEGESTURE) &&
        RecognizeHold(hwnd(), gesture.ptAction, gesture.dwItemSpec))
      return;
    hit = HitTest(pt);  // the parent may have changed the rows
  }
  pressed_ = !doubleTap;
  pressPoint_ = pt;
  pressHit_ = hit;
  armEdit_ = false;
  if (Valid(hit.item)) {
    bool wasSelected = (rows_[static_cast<size_t>(hit.item)].state & LVIS_SELECTED) != 0;
    armEdit_ = !doubleTap && hadFocus && wasSelected && (Style() & LVS_EDITLABELS) && hit.subItem == 0 &&
               (hit.flags & LVHT_ONITEMLABEL);
    if ((extended_ & LVS_EX_CHECKBOXES) && (hit.flags & LVHT_ONITEMSTATEICON)) ToggleCheck(hit.item);
    if (Valid(hit.item)) SelectOnly(hit.item);
  } else if (hit.flags == LVHT_NOWHERE) {
    SetState(-1, 0, LVIS_SELECTED);
  }
  if (pressed_) SetCapture(hwnd());
  if (doubleTap) NotifyActivate(NM_DBLCLK, hit, pt);
}

void ListViewControl::OnRelease(POINT pt) {
  if (dragBar_ >= 0) {
    dragBar_ = -1;
    barPen_.Release();
    if (GetCapture() == hwnd()) ReleaseCapture();
    return;
  }
  if (!pressed_) return;
  pressed_ = false;
  if (GetCapture() == hwnd()) ReleaseCapture();
  Hit hit = pressHit_;
  NotifyActivate(NM_CLICK, hit, pressPoint_);
  if (armEdit_ && Valid(hit.item) && HitTest(pt).item == hit.item) {
    editArmedRow_ = hit.item;
    SetTimer(hwnd(), kListViewEditTimer, kEditDelayMs, nullptr);
  }
  armEdit_ = false;
}

void ListViewControl::OnKey(UINT vk, LPARAM) {
  NMLVKEYDOWN nm{};
  nm.wVKey = static_cast<WORD>(vk);
  NotifyParent(&nm.hdr, LVN_KEYDOWN);
  int from = FocusedRow();
  if (from < 0) from = mark_;
  int last = Count() - 1;
  int step = std::max(1, PageRows() - 1);
  int to = from;
  switch (vk) {
    case VK_UP: to = from < 0 ? 0 : from - 1; break;
    case VK_DOWN: to = from < 0 ? 0 : from + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = last; break;
    case VK_PRIOR: to = from < 0 ? 0 : from - step; break;
    case VK_NEXT: to = from < 0 ? 0 : from + step; break;
    case VK_SPACE:
      if ((extended_ & LVS_EX_CHECKBOXES) && Valid(from)) ToggleCheck(from);
      return;
    case VK_RETURN: {
      NMHDR ret{};
      NotifyParent(&ret, NM_RETURN);
      return;
    }
    case VK_F2:
      if ((Style() & LVS_EDITLABELS) && Valid(from)) BeginEdit(from);
      return;
    default: return;
  }
  if (last < 0) return;
  SelectOnly(std::clamp(to, 0, last));
}

// ---- Scrolling ----

void ListViewControl::OnScroll(int code, int pos) {
  int page = PageRows();
  switch (code) {
    case SB_LINEUP: ScrollTo(topCut_ > 0 ? top_ : top_ - 1); break;
    case SB_LINEDOWN: ScrollTo(top_ + 1); break;
    case SB_PAGEUP: ScrollTo(top_ - page); break;
    case SB_PAGEDOWN: ScrollTo(top_ + page); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(Count()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollTo(pos); break;
    default: break;
  }
}

void ListViewControl::OnHScroll(int code, int pos) {
  RECT rows = RowsArea();
  int page = rows.right - rows.left, line = gdi::ScalePixels(16);
  switch (code) {
    case SB_LINELEFT: ScrollLeftTo(left_ - line); break;
    case SB_LINERIGHT: ScrollLeftTo(left_ + line); break;
    case SB_PAGELEFT: ScrollLeftTo(left_ - page); break;
    case SB_PAGERIGHT: ScrollLeftTo(left_ + page); break;
    case SB_LEFT: ScrollLeftTo(0); break;
    case SB_RIGHT: ScrollLeftTo(TotalWidth()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollLeftTo(pos); break;
    default: break;
  }
}

// A tap on one of the list's bars: a line or a page, or the thumb taken.
bool ListViewControl::OnScrollBarTap(POINT pt) {
  Bars bars = BarsShown();
  for (int bar : {SB_VERT, SB_HORZ}) {
    if (!(bar == SB_VERT ? bars.vertical : bars.horizontal)) continue;
    const bool onBar = barPen_.Press(hwnd(), BarLayout(bar), pt, BarPos(bar), [&](int code) {
      if (bar == SB_VERT) OnScroll(code, 0);
      else OnHScroll(code, 0);
    });
    if (!onBar) continue;
    if (barPen_.Dragging()) dragBar_ = bar;
    return true;
  }
  return false;
}

// The thumb follows the pen.
void ListViewControl::DragThumb(POINT pt) {
  if (dragBar_ < 0) return;
  int pos = barPen_.DragTo(BarLayout(dragBar_), pt);
  if (dragBar_ == SB_VERT) ScrollTo(pos);
  else ScrollLeftTo(pos);
}

// ---- Header ----

// The parent hears the header's notifications too (and may refuse a change);
// a tap on a title becomes LVN_COLUMNCLICK, a new width the column's.
LRESULT ListViewControl::OnHeaderNotify(NMHDR* header) {
  HWND parent = Parent();
  LRESULT answer = parent ? SendMessage(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
  auto* nm = reinterpret_cast<NMHEADER*>(header);
  int column = nm->iItem;
  if (column < 0 || column >= ColumnCount()) return answer;
  if (header->code == HDN_ITEMCLICK) {
    NotifyList(LVN_COLUMNCLICK, -1, SubItemOf(column), 0, 0, 0);
  } else if (header->code == HDN_ITEMCHANGED && nm->pitem && (nm->pitem->mask & HDI_WIDTH)) {
    columns_[static_cast<size_t>(column)].width = std::max(0, nm->pitem->cxy);
    Refresh();
  } else if (header->code == HDN_DIVIDERDBLCLICK) {
    SetColumnWidth(column, LVSCW_AUTOSIZE);
  }
  return answer;
}

// ---- Label edit ----

HWND ListViewControl::BeginEdit(int i) {
  if (!Valid(i)) return nullptr;
  EndEdit(false);
  if (!Focused()) SetFocus(hwnd());
  EnsureVisible(i, false);
  std::u16string text = Text(i, 0);
  NMLVDISPINFO info{};
  info.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  info.item.iItem = i;
  info.item.state = rows_[static_cast<size_t>(i)].state;
  info.item.lParam = rows_[static_cast<size_t>(i)].data;
  info.item.pszText = text.data();
  info.item.cchTextMax = static_cast<int>(text.size()) + 1;
  if (NotifyParent(&info.hdr, LVN_BEGINLABELEDIT) || !Valid(i)) return nullptr;
  RECT rc = FirstCellOf(i).label;
  HWND e = CreateWindowEx(0, u"EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rc.left,
                          rc.top, rc.right - rc.left, rc.bottom - rc.top, hwnd(), nullptr, nullptr, nullptr);
  if (!e) return nullptr;
  edit_ = e;
  editRow_ = i;
  SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), 0);
  editSuper_ = reinterpret_cast<WNDPROC>(SetWindowLong(e, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc)));
  SendMessage(e, EM_SETSEL, 0, -1);
  SetFocus(e);
  return e;
}

// Tells the parent LVN_ENDLABELEDIT (text null when cancelled); a nonzero
// answer keeps the new text. Leaving the edit any way ends it: Enter and
// losing the focus keep it, Escape cancels.
void ListViewControl::EndEdit(bool cancel) {
  if (!edit_ || ending_) return;
  ending_ = true;
  HWND e = edit_;
  int n = GetWindowTextLength(e);
  std::u16string text(static_cast<size_t>(n) + 1, u'\0');
  n = GetWindowText(e, text.data(), n + 1);
  text.resize(static_cast<size_t>(std::max(0, n)));
  bool hadFocus = GetFocus() == e;
  NMLVDISPINFO info{};
  info.item.mask = LVIF_TEXT | LVIF_PARAM;
  info.item.iItem = editRow_;
  info.item.lParam = Valid(editRow_) ? rows_[static_cast<size_t>(editRow_)].data : 0;
  info.item.pszText = cancel ? nullptr : text.data();
  info.item.cchTextMax = static_cast<int>(text.size()) + 1;
  LRESULT keep = NotifyParent(&info.hdr, LVN_ENDLABELEDIT);
  if (keep && !cancel && Valid(editRow_) && !rows_[static_cast<size_t>(editRow_)].callback[0])
    rows_[static_cast<size_t>(editRow_)].texts[0] = text;
  edit_ = nullptr;
  editRow_ = -1;
  if (hadFocus) SetFocus(hwnd());
  DestroyWindow(e);
  ending_ = false;
  Refresh();
}

LRESULT ListViewControl::EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND list = GetParent(hwnd);
  auto* self = list ? dynamic_cast<ListViewControl*>(gui::GetWindowState(list)) : nullptr;
  if (!self || !self->editSuper_) return DefWindowProc(hwnd, msg, wParam, lParam);
  WNDPROC super = self->editSuper_;
  switch (msg) {
    case WM_GETDLGCODE: return CallWindowProc(super, hwnd, msg, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        if (self->edit_ == hwnd) self->EndEdit(wParam == VK_ESCAPE);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == u'\r' || wParam == 0x1B) return 0;
      break;
    case WM_KILLFOCUS: {
      LRESULT r = CallWindowProc(super, hwnd, msg, wParam, lParam);
      if (self->edit_ == hwnd) self->EndEdit(false);
      return r;
    }
    default: break;
  }
  return CallWindowProc(super, hwnd, msg, wParam, lParam);
}

}  // namespace platform::controls
