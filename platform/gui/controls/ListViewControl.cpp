// The list view's messages: rows, sub-items, columns, states and their
// notifications. Geometry and painting are in ListViewPaint.cpp, taps, keys,
// scrolling and the label edit in ListViewInput.cpp.
#include "platform/gui/controls/ListViewControl.h"

#include "platform/base/Utf.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Timer.h"
#include "platform/gui/gdi/ScopedSelect.h"

#include <algorithm>

namespace platform::controls {
namespace {

// Copies text into a caller's buffer of cch characters; the count copied.
int CopyOut(const std::u16string& text, LPTSTR out, int cch) {
  // The result leaves out the terminating null, and a text too long for the buffer is cut to fit.
  // With cch 4, "abcdef" gives "abc" and 3; with cch 1, only the terminator is written and the
  // result is 0.
  if (!out || cch <= 0) return 0;
  size_t n = std::min(text.size(), static_cast<size_t>(cch - 1));
  std::copy_n(text.data(), n, out);
  out[n] = u'\0';
  return static_cast<int>(n);
}

// LPSTR_TEXTCALLBACK is a marker pointer value, not the address of a text. The pointers are
// compared, and this test has to come before any code that reads characters through the pointer.
bool IsCallback(LPCTSTR text) { return text == LPSTR_TEXTCALLBACK; }

}  // namespace

// Row indexes arrive in wParam and are cast to int, so a program's -1 reaches Valid() or the
// called method as a negative number. Messages without a case go to Control::Handle.
LRESULT ListViewControl::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      DWORD headerStyle = WS_CHILD | ((Style() & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS);
      // The header window is created even when it is not to be seen; only WS_VISIBLE depends on
      // the style. LVM_GETHEADER therefore has a window to return, and WM_STYLECHANGED can show or
      // hide it later. It starts with an empty rectangle, and LayoutHeader follows to place it.
      bool shown = (Style() & LVS_TYPEMASK) == LVS_REPORT && !(Style() & LVS_NOCOLUMNHEADER);
      if (shown) headerStyle |= WS_VISIBLE;
      header_ = CreateWindowEx(0, u"SysHeader32", nullptr, headerStyle, 0, 0, 0, 0, hwnd(), nullptr, nullptr, nullptr);
      LayoutHeader();
      return 0;
    }
    case WM_DESTROY:
      EndEdit(true);
      KillTimer(hwnd(), kListViewEditTimer);
      // The list owns its image lists unless LVS_SHAREIMAGELISTS says that the program keeps them.
      // Clearing the entries leaves no handle to a destroyed list behind.
      if (!(Style() & LVS_SHAREIMAGELISTS)) {
        for (auto& list : images_) {
          if (list) ImageList_Destroy(list);
          list = nullptr;
        }
      }
      return 0;
    case WM_SIZE:
      LayoutHeader();
      ClampTop();
      Refresh();
      return 0;
    case WM_STYLECHANGED:
      if (header_) {
        bool shown = (Style() & LVS_TYPEMASK) == LVS_REPORT && !(Style() & LVS_NOCOLUMNHEADER);
        ShowWindow(header_, shown ? SW_SHOW : SW_HIDE);
      }
      LayoutHeader();
      Refresh();
      return 0;
    case WM_SETFONT:
      // Zero means that the height is measured again. It is reset before LayoutHeader and
      // ClampTop, and the base class gets the message before them too, so neither works from the
      // old font's height.
      rowHeight_ = 0;
      if (header_) SendMessage(header_, WM_SETFONT, wParam, 0);
      Control::Handle(msg, wParam, lParam);
      LayoutHeader();
      ClampTop();
      return 0;
    case WM_SETREDRAW:
      redraw_ = wParam != 0;
      // While redraw_ is false, Refresh() drops its requests. One full invalidation on switching
      // back on makes up for all of them.
      if (redraw_) Invalidate();
      return 0;

    case LVM_GETITEMCOUNT: return Count();
    case LVM_INSERTITEM: return InsertItem(reinterpret_cast<const LVITEM*>(lParam));
    case LVM_DELETEITEM: return DeleteItem(static_cast<int>(wParam));
    case LVM_DELETEALLITEMS: return DeleteAllItems();
    case LVM_GETITEM: return GetItem(reinterpret_cast<LVITEM*>(lParam));
    case LVM_SETITEM: return SetItem(reinterpret_cast<const LVITEM*>(lParam));
    case LVM_GETITEMTEXT: return GetItemText(static_cast<int>(wParam), reinterpret_cast<LVITEM*>(lParam));
    case LVM_SETITEMTEXT: {
      const auto* item = reinterpret_cast<const LVITEM*>(lParam);
      return item ? SetItemText(static_cast<int>(wParam), item->iSubItem, item->pszText) : FALSE;
    }
    case LVM_SETITEMSTATE: {
      const auto* item = reinterpret_cast<const LVITEM*>(lParam);
      int i = static_cast<int>(wParam);
      // -1 addresses every row and is passed on to SetState; other indexes must name an existing
      // row.
      if (!item || (i != -1 && !Valid(i))) return FALSE;
      return SetState(i, item->state, item->stateMask);
    }
    case LVM_GETITEMSTATE:
      return Valid(static_cast<int>(wParam)) ? rows_[wParam].state & static_cast<UINT>(lParam) : 0;
    case LVM_GETNEXTITEM: return GetNextItem(static_cast<int>(wParam), static_cast<UINT>(LOWORD(lParam)));
    case LVM_FINDITEM: return FindItem(static_cast<int>(wParam), reinterpret_cast<const LVFINDINFO*>(lParam));
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
    case LVM_GETSELECTIONMARK: return mark_;
    case LVM_SETSELECTIONMARK: {
      int old = mark_;
      // An index outside the list clears the mark instead of failing. The previous mark is
      // returned in both cases.
      mark_ = Valid(static_cast<int>(lParam)) ? static_cast<int>(lParam) : -1;
      return old;
    }
    case LVM_ENSUREVISIBLE:
      if (!Valid(static_cast<int>(wParam))) return FALSE;
      EnsureVisible(static_cast<int>(wParam), lParam != 0);
      return TRUE;
    case LVM_GETITEMRECT: return ItemRect(static_cast<int>(wParam), reinterpret_cast<RECT*>(lParam), 0);
    case LVM_GETSUBITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(lParam);
      // For this message the caller passes the sub-item number in rc->top, so it is read before
      // the rectangle is overwritten with the answer.
      return rc ? ItemRect(static_cast<int>(wParam), rc, rc->top) : FALSE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      Hit hit = HitTest(info->pt);
      info->flags = hit.flags;
      info->iItem = hit.item;
      // A plain LVM_HITTEST leaves the caller's iSubItem as it was.
      if (msg == LVM_SUBITEMHITTEST) info->iSubItem = hit.subItem;
      return hit.item;
    }
    case LVM_INSERTCOLUMN: return InsertColumn(static_cast<int>(wParam), reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_DELETECOLUMN: return DeleteColumn(static_cast<int>(wParam));
    case LVM_GETCOLUMN: return GetColumn(static_cast<int>(wParam), reinterpret_cast<LVCOLUMN*>(lParam));
    case LVM_SETCOLUMN: return SetColumn(static_cast<int>(wParam), reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_GETCOLUMNWIDTH:
      // The cast to size_t turns a negative index into a huge number, so one comparison rejects
      // both ends.
      return static_cast<size_t>(wParam) < columns_.size() ? columns_[wParam].width : 0;
    // The width is taken as a signed 16-bit value, because the automatic widths are negative:
    // LVSCW_AUTOSIZE is -1 and LVSCW_AUTOSIZE_USEHEADER is -2. Without the sign they would look
    // like widths of 65535 and 65534.
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(static_cast<int>(wParam), static_cast<short>(LOWORD(lParam)));
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(header_);
    case LVM_SETIMAGELIST: {
      if (wParam > LVSIL_STATE) return 0;
      // The replaced list goes back to the caller and is not destroyed here, so with this return
      // its ownership passes to the program. Row height may depend on the images, hence the reset
      // before ClampTop.
      HIMAGELIST old = images_[wParam];
      images_[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
      rowHeight_ = 0;
      ClampTop();
      Refresh();
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST: return wParam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(images_[wParam]) : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = extended_;
      // A zero mask means that all bits are replaced; otherwise only the masked bits change. With
      // extended_ 0x21, wParam 0x4 and lParam 0x4 the result is 0x25; with wParam 0 it would be
      // 0x4.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      extended_ = (extended_ & ~mask) | (static_cast<DWORD>(lParam) & mask);
      // When check boxes are switched on, rows without a state image get index 1, the unchecked
      // box. Rows that already carry an index keep it. InsertItem does the same for rows added
      // later.
      if ((extended_ & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
        for (auto& r : rows_) {
          if (!(r.state & LVIS_STATEIMAGEMASK)) r.state |= INDEXTOSTATEIMAGEMASK(1);
        }
      }
      Refresh();
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return extended_;
    case LVM_SORTITEMS: return SortItems(reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam));
    case LVM_EDITLABEL:
      if (static_cast<int>(wParam) == -1) {
        EndEdit(true);
        return 0;
      }
      return reinterpret_cast<LRESULT>(BeginEdit(static_cast<int>(wParam)));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(edit_);
    case LVM_CANCELEDITLABEL: EndEdit(true); return 0;
    case LVM_SCROLL: {
      if (wParam) ScrollLeftTo(left_ + static_cast<int>(wParam));
      int dy = static_cast<int>(lParam);
      // The distance comes in pixels, but the list scrolls by whole rows. With rows 20 pixels
      // high, 50 becomes 2 rows. A distance shorter than a row would divide to 0, so it moves one
      // row in its direction: -5 becomes -1.
      int rows = dy / std::max(1, RowHeight());
      if (rows == 0 && dy != 0) rows = dy > 0 ? 1 : -1;
      ScrollTo(top_ + rows);
      return TRUE;
    }
    case LVM_GETTOPINDEX: return top_;
    case LVM_GETCOUNTPERPAGE: return PageRows();
    case LVM_REDRAWITEMS:
    case LVM_UPDATE: Refresh(); return TRUE;
    case LVM_GETSTRINGWIDTH: {
      const auto* text = reinterpret_cast<LPCTSTR>(lParam);
      if (!text) return 0;
      HDC dc = GetDC(hwnd());
      int width = TextSizeIn(dc, Font(), text).cx;
      ReleaseDC(hwnd(), dc);
      return width;
    }
    // CLR_DEFAULT is stored as it is and turned into a colour at each query, so the answer follows
    // a change of the system colours.
    case LVM_GETBKCOLOR: return bkColor_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : bkColor_;
    case LVM_SETBKCOLOR: bkColor_ = static_cast<COLORREF>(lParam); Refresh(); return TRUE;
    case LVM_GETTEXTCOLOR: return textColor_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : textColor_;
    case LVM_SETTEXTCOLOR: textColor_ = static_cast<COLORREF>(lParam); Refresh(); return TRUE;
    case LVM_GETTEXTBKCOLOR: return textBkColor_;
    case LVM_SETTEXTBKCOLOR: textBkColor_ = static_cast<COLORREF>(lParam); Refresh(); return TRUE;

    case WM_LBUTTONDOWN: OnTap({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false); return 0;
    case WM_LBUTTONDBLCLK: OnTap({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true); return 0;
    case WM_LBUTTONUP: OnRelease({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_MOUSEMOVE:
      if (dragBar_ >= 0) DragThumb({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture ends a tap or a thumb drag halfway. Without this reset, later
      // WM_MOUSEMOVE messages would go on dragging the thumb.
      pressed_ = false;
      dragBar_ = -1;
      barPen_.Release();
      return 0;
    case WM_TIMER:
      if (wParam == kListViewEditTimer) {
        // Window timers repeat, so this one is stopped at its first tick. The armed row is taken
        // and cleared before the edit starts, and the edit begins only if that row still exists
        // and is selected and the list has the focus.
        KillTimer(hwnd(), kListViewEditTimer);
        int row = editArmedRow_;
        editArmedRow_ = -1;
        if (Valid(row) && Focused() && (rows_[static_cast<size_t>(row)].state & LVIS_SELECTED)) BeginEdit(row);
        return 0;
      }
      return Control::Handle(msg, wParam, lParam);
    case WM_KEYDOWN: OnKey(static_cast<UINT>(wParam), lParam); return 0;
    case WM_VSCROLL: OnScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam))); return 0;
    case WM_MOUSEWHEEL: ScrollTo(top_ + WheelLines(wParam)); return 0;
    case WM_HSCROLL: OnHScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam))); return 0;
    case kGetOwnScrollInfo: {
      auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!info) return FALSE;
      ScrollBarLayout bar = BarLayout(static_cast<int>(wParam));
      FillOwnScrollInfo(info, bar.min, bar.max, static_cast<int>(bar.page), BarPos(static_cast<int>(wParam)));
      return TRUE;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: {
      NMHDR nm{};
      NotifyParent(&nm, NM_SETFOCUS);
      Refresh();
      return 0;
    }
    case WM_KILLFOCUS: {
      NMHDR nm{};
      NotifyParent(&nm, NM_KILLFOCUS);
      Refresh();
      return 0;
    }
    case WM_CANCELMODE:
      EndEdit(true);
      return Control::Handle(msg, wParam, lParam);
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      // Only the list's own header is served; notifications from other child windows are answered
      // with 0.
      if (header && header->hwndFrom == header_) return OnHeaderNotify(header);
      return 0;
    }
    default: return Control::Handle(msg, wParam, lParam);
  }
}

void ListViewControl::Refresh() {
  if (redraw_) Invalidate();
}

// The row's item data is looked up here, so the row must still be in rows_ when its notification
// is sent. For an index outside the list, such as the -1 of LVN_DELETEALLITEMS, lParam is 0. The
// result is the parent's answer, which some callers treat as a refusal.
LRESULT ListViewControl::NotifyList(UINT code, int item, int subItem, UINT newState, UINT oldState, UINT changed,
                                    POINT pt) {
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.iSubItem = subItem;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = changed;
  nm.ptAction = pt;
  nm.lParam = Valid(item) ? rows_[static_cast<size_t>(item)].data : 0;
  return NotifyParent(&nm.hdr, code);
}

int ListViewControl::FocusedRow() const {
  for (int i = 0; i < Count(); ++i) {
    if (rows_[static_cast<size_t>(i)].state & LVIS_FOCUSED) return i;
  }
  return -1;
}

// Ids stay with a row while its index changes, so code that must find a row again after a
// notification or a sort keeps the id and looks it up here. The result is -1 if the row has gone.
int ListViewControl::IndexOfId(unsigned id) const {
  for (int i = 0; i < Count(); ++i) {
    if (rows_[static_cast<size_t>(i)].id == id) return i;
  }
  return -1;
}

// ---- Rows ----

void ListViewControl::StoreText(Row& row, int subItem, LPCTSTR text) {
  // Both vectors grow together, so an index that is inside texts is also inside callback.
  // Sub-items skipped on the way become empty, ordinary texts. A null text is stored as empty.
  if (subItem < 0) return;
  auto n = static_cast<size_t>(subItem) + 1;
  if (row.texts.size() < n) {
    row.texts.resize(n);
    row.callback.resize(n, false);
  }
  row.callback[static_cast<size_t>(subItem)] = IsCallback(text);
  row.texts[static_cast<size_t>(subItem)] = (text && !IsCallback(text)) ? std::u16string(text) : std::u16string();
}

// Adds a whole row, so iSubItem must be 0; texts of further sub-items come through SetItem or
// SetItemText. Returns the index the row really got, which may differ from the one asked for, or
// -1 for bad input.
LRESULT ListViewControl::InsertItem(const LVITEM* item) {
  if (!item || item->iSubItem != 0 || item->iItem < 0) return -1;
  Row row;
  row.id = nextId_++;
  StoreText(row, 0, (item->mask & LVIF_TEXT) ? item->pszText : nullptr);
  if (item->mask & LVIF_IMAGE) row.image = item->iImage;
  if (item->mask & LVIF_PARAM) row.data = item->lParam;
  if (item->mask & LVIF_INDENT) row.indent = item->iIndent;
  UINT state = (item->mask & LVIF_STATE) ? (item->state & item->stateMask) : 0;
  if ((extended_ & LVS_EX_CHECKBOXES) && !(state & LVIS_STATEIMAGEMASK)) state |= INDEXTOSTATEIMAGEMASK(1);
  // Selection and focus arrive through SetState, so the rules and notifications hold.
  row.state = state & ~(LVIS_SELECTED | LVIS_FOCUSED);

  // An index past the end appends: 99 in a list of 3 rows becomes 3.
  int at = std::min(item->iItem, Count());
  // In a sorted list the requested index is ignored and the place is found by comparing first
  // texts. A new row with a callback text is not sorted and keeps the requested place.
  if ((Style() & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !row.callback[0]) {
    bool descending = (Style() & LVS_SORTDESCENDING) != 0;
    at = 0;
    while (at < Count()) {
      int c = CompareNoCase(Text(at, 0), row.texts[0]);
      // Stops at the first row that belongs after the new one, so equal texts keep their order of
      // arrival. Ascending, "c" into "b", "c", "d" passes "b" and "c", stops at "d" and gets index
      // 2.
      if (descending ? c < 0 : c > 0) break;
      ++at;
    }
  }
  rows_.insert(rows_.begin() + at, std::move(row));
  // Stored indexes at or behind the new row move along with their rows. The value -1 for none
  // stays untouched, since at is not negative.
  if (mark_ >= at) ++mark_;
  if (editRow_ >= at) ++editRow_;
  NotifyList(LVN_INSERTITEM, at, 0, 0, 0, 0);
  if (state & (LVIS_SELECTED | LVIS_FOCUSED)) SetState(at, state, LVIS_SELECTED | LVIS_FOCUSED);
  Refresh();
  return at;
}

LRESULT ListViewControl::DeleteItem(int i) {
  if (!Valid(i)) return FALSE;
  // The parent is told while the row is still there, so it can read the item data from the
  // notification and free what belongs to it.
  NotifyList(LVN_DELETEITEM, i, 0, 0, 0, 0);
  if (!Valid(i)) return FALSE;  // the parent changed the list meanwhile
  if (editRow_ == i) {
    editRow_ = -1;
    EndEdit(true);
  }
  rows_.erase(rows_.begin() + i);
  // The mark is lost with its row; a mark further down moves up by one. With the mark at 5,
  // deleting row 2 makes it 4.
  if (mark_ == i) mark_ = -1;
  else if (mark_ > i) --mark_;
  if (editRow_ > i) --editRow_;
  // An armed edit at or behind the deleted row is dropped, so the timer cannot open an edit on a
  // row that moved into that index.
  if (editArmedRow_ >= i) editArmedRow_ = -1;
  ClampTop();
  Refresh();
  return TRUE;
}

LRESULT ListViewControl::DeleteAllItems() {
  EndEdit(true);
  // A nonzero answer means that the parent does not want a notification per row. The rows are
  // cleared after all notifications, because these still read the item data.
  if (!NotifyList(LVN_DELETEALLITEMS, -1, 0, 0, 0, 0)) {
    for (int i = 0; i < Count(); ++i) NotifyList(LVN_DELETEITEM, i, 0, 0, 0, 0);
  }
  rows_.clear();
  mark_ = -1;
  top_ = topCut_ = 0;
  editArmedRow_ = -1;
  Refresh();
  return TRUE;
}

std::u16string ListViewControl::Text(int i, int subItem) {
  if (!Valid(i) || subItem < 0) return {};
  Row& row = rows_[static_cast<size_t>(i)];
  auto s = static_cast<size_t>(subItem);
  if (s >= row.texts.size()) return {};
  if (!row.callback[s]) return row.texts[s];
  // Ask the parent; it may fill our buffer or point at its own text, which
  // only has to stay valid until we copied it.
  TCHAR buffer[260] = {};
  NMLVDISPINFO info{};
  info.item.mask = LVIF_TEXT;
  info.item.iItem = i;
  info.item.iSubItem = subItem;
  info.item.state = row.state;
  info.item.lParam = row.data;
  info.item.pszText = buffer;
  info.item.cchTextMax = 260;
  NotifyParent(&info.hdr, LVN_GETDISPINFO);
  std::u16string text = (info.item.pszText && !IsCallback(info.item.pszText)) ? std::u16string(info.item.pszText)
                                                                              : std::u16string();
  // With LVIF_DI_SETITEM the parent asks the list to keep the answer. StoreText then also clears
  // the callback flag, so the next call returns the stored text without asking. The row is fetched
  // again by index, since the parent may have changed rows_ and left the earlier reference
  // dangling.
  if (Valid(i) && (info.item.mask & LVIF_DI_SETITEM)) StoreText(rows_[static_cast<size_t>(i)], subItem, text.c_str());
  return text;
}

int ListViewControl::Image(int i) {
  if (!Valid(i)) return I_IMAGENONE;
  Row& row = rows_[static_cast<size_t>(i)];
  if (row.image != I_IMAGECALLBACK) return row.image;
  NMLVDISPINFO info{};
  info.item.mask = LVIF_IMAGE;
  info.item.iItem = i;
  info.item.lParam = row.data;
  // Preset so that a parent that does not answer yields no image.
  info.item.iImage = I_IMAGENONE;
  NotifyParent(&info.hdr, LVN_GETDISPINFO);
  if (Valid(i) && (info.item.mask & LVIF_DI_SETITEM)) rows_[static_cast<size_t>(i)].image = info.item.iImage;
  return info.item.iImage;
}

LRESULT ListViewControl::GetItem(LVITEM* item) {
  if (!item || !Valid(item->iItem)) return FALSE;
  // State, item data and indent are copied first. Image() and Text() may call the parent, which
  // may change the list and invalidate this reference, so they come last and take the index
  // instead.
  const Row& row = rows_[static_cast<size_t>(item->iItem)];
  if (item->mask & LVIF_STATE) item->state = row.state & item->stateMask;
  if (item->mask & LVIF_PARAM) item->lParam = row.data;
  if (item->mask & LVIF_INDENT) item->iIndent = row.indent;
  if (item->mask & LVIF_IMAGE) item->iImage = Image(item->iItem);
  if (item->mask & LVIF_TEXT) CopyOut(Text(item->iItem, item->iSubItem), item->pszText, item->cchTextMax);
  return TRUE;
}

LRESULT ListViewControl::SetItem(const LVITEM* item) {
  if (!item || !Valid(item->iItem) || item->iSubItem < 0) return FALSE;
  int i = item->iItem;
  if (item->mask & LVIF_TEXT) StoreText(rows_[static_cast<size_t>(i)], item->iSubItem, item->pszText);
  // Image, item data, indent and state belong to the row as a whole, so they are ignored for other
  // sub-items. SetState comes last because its notifications let the parent change the list, after
  // which the reference to the row must not be used.
  if (item->iSubItem == 0) {
    Row& row = rows_[static_cast<size_t>(i)];
    if (item->mask & LVIF_IMAGE) row.image = item->iImage;
    if (item->mask & LVIF_PARAM) row.data = item->lParam;
    if (item->mask & LVIF_INDENT) row.indent = item->iIndent;
    if (item->mask & LVIF_STATE) SetState(i, item->state, item->stateMask);
  }
  Refresh();
  return TRUE;
}

LRESULT ListViewControl::GetItemText(int i, LVITEM* item) {
  if (!item || !Valid(i)) return 0;
  return CopyOut(Text(i, item->iSubItem), item->pszText, item->cchTextMax);
}

LRESULT ListViewControl::SetItemText(int i, int subItem, LPCTSTR text) {
  if (!Valid(i) || subItem < 0) return FALSE;
  StoreText(rows_[static_cast<size_t>(i)], subItem, text);
  Refresh();
  return TRUE;
}

// Changes the masked bits of one row: old 0x1003 with state 0x2 and mask 0x3 gives 0x1002. If
// nothing changes, it succeeds without a notification. It fails if the parent answers
// LVN_ITEMCHANGING with nonzero or the index is no longer valid afterwards. The caller must pass a
// valid index and keep the rules between rows, as SetState does.
bool ListViewControl::ChangeOne(int i, UINT state, UINT mask) {
  Row& row = rows_[static_cast<size_t>(i)];
  UINT old = row.state;
  UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  if (NotifyList(LVN_ITEMCHANGING, i, 0, now, old, LVIF_STATE)) return false;
  if (!Valid(i)) return false;
  rows_[static_cast<size_t>(i)].state = now;
  NotifyList(LVN_ITEMCHANGED, i, 0, now, old, LVIF_STATE);
  return true;
}

bool ListViewControl::SetState(int i, UINT state, UINT mask) {
  if (i == -1) {
    bool all = true;
    // Selecting every row makes no sense in single selection; the focus is never given to all.
    if ((Style() & LVS_SINGLESEL) && (state & mask & LVIS_SELECTED)) mask &= ~LVIS_SELECTED;
    // Focus is removed from the mask only when it would be set; clearing it on all rows still
    // works.
    mask &= ~(state & LVIS_FOCUSED);
    // ChangeOne stands first in the expression, so the remaining rows are still changed after one
    // was refused.
    for (int k = 0; k < Count(); ++k) all = ChangeOne(k, state, mask) && all;
    Refresh();
    return all;
  }
  if (!Valid(i)) return false;
  // The changes to other rows below notify the parent, which may insert, delete or sort rows. The
  // target is therefore remembered by id and looked up again before its own change; if it has
  // gone, the result is false.
  unsigned id = rows_[static_cast<size_t>(i)].id;
  // Only one row holds the focus, and in single selection only one is selected.
  if (mask & state & LVIS_FOCUSED) {
    int old = FocusedRow();
    if (old >= 0 && old != i) ChangeOne(old, 0, LVIS_FOCUSED);
  }
  if ((mask & state & LVIS_SELECTED) && (Style() & LVS_SINGLESEL)) {
    for (int k = 0; k < Count(); ++k) {
      if (rows_[static_cast<size_t>(k)].id != id && (rows_[static_cast<size_t>(k)].state & LVIS_SELECTED))
        ChangeOne(k, 0, LVIS_SELECTED);
    }
  }
  i = IndexOfId(id);
  bool ok = i >= 0 && ChangeOne(i, state, mask);
  Refresh();
  return ok;
}

LRESULT ListViewControl::GetNextItem(int start, UINT flags) const {
  // Without state flags want is 0, which every row matches, so the search simply returns the
  // neighbouring row.
  UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED);
  auto matches = [&](int k) { return (rows_[static_cast<size_t>(k)].state & want) == want; };
  if (flags & LVNI_ABOVE) {
    // Searches upwards, beginning just before start. A start past the end is pulled back to
    // Count(), so the search then begins at the last row.
    for (int k = std::min(start, Count()) - 1; k >= 0; --k) {
      if (matches(k)) return k;
    }
    return -1;
  }
  // The start row itself is not tested; a negative start begins at row 0.
  for (int k = start < 0 ? 0 : start + 1; k < Count(); ++k) {
    if (matches(k)) return k;
  }
  return -1;
}

LRESULT ListViewControl::FindItem(int start, const LVFINDINFO* find) {
  if (!find || Count() == 0) return -1;
  int from = start < 0 ? 0 : start + 1;
  int n = Count();
  // With LVFI_WRAP every row gets one try and the start row comes last: 5 rows and start 3 give 4,
  // 0, 1, 2, 3. Without it, the search ends at the last row, so only row 4 is tried.
  int tries = (find->flags & LVFI_WRAP) ? n : std::max(0, n - from);
  for (int t = 0; t < tries; ++t) {
    int k = (from + t) % n;
    // Item data takes precedence: with LVFI_PARAM the texts are not looked at.
    if (find->flags & LVFI_PARAM) {
      if (rows_[static_cast<size_t>(k)].data == find->lParam) return k;
      continue;
    }
    if (!find->psz) return -1;
    std::u16string want(find->psz), text = Text(k, 0);
    // The row's text is cut to the length of the wanted one, so that only its beginning is
    // compared. A shorter text stays whole and does not match.
    if (find->flags & LVFI_PARTIAL) text = text.substr(0, want.size());
    if (CompareNoCase(text, want) == 0) return k;
  }
  return -1;
}

LRESULT ListViewControl::SortItems(PFNLVCOMPARE compare, LPARAM data) {
  if (!compare) return FALSE;
  // The edit is tied to a row index, which the sort would make point at another row.
  EndEdit(true);
  // Ids start at 1, so 0 can stand for no mark. Selection and focus need no such care, since they
  // are bits in the row and move with it.
  unsigned markId = Valid(mark_) ? rows_[static_cast<size_t>(mark_)].id : 0;
  // The program's function compares the item data of two rows, not their indexes. Rows it calls
  // equal keep their order.
  std::stable_sort(rows_.begin(), rows_.end(),
                   [&](const Row& a, const Row& b) { return compare(a.data, b.data, data) < 0; });
  mark_ = markId ? IndexOfId(markId) : -1;
  Refresh();
  return TRUE;
}

// ---- Columns ----

LRESULT ListViewControl::InsertColumn(int at, const LVCOLUMN* column) {
  if (!column || at < 0) return -1;
  at = std::min(at, ColumnCount());
  Column c;
  // The column's position serves as its sub-item when the program names none.
  c.subItem = (column->mask & LVCF_SUBITEM) ? column->iSubItem : at;
  if (column->mask & LVCF_TEXT) c.text = column->pszText ? std::u16string(column->pszText) : std::u16string();
  if (column->mask & LVCF_FMT) c.fmt = column->fmt;
  if (column->mask & LVCF_WIDTH) c.width = std::max(0, column->cx);
  // The first column is always left aligned.
  if (at == 0) c.fmt &= ~LVCFMT_JUSTIFYMASK;
  columns_.insert(columns_.begin() + at, std::move(c));
  // Called after the insertion, because SyncHeader reads columns_[at]. The header's items and
  // columns_ must keep the same order, as both are addressed by the same index.
  SyncHeader(at, true);
  Refresh();
  return at;
}

LRESULT ListViewControl::DeleteColumn(int at) {
  if (at < 0 || at >= ColumnCount()) return FALSE;
  // The rows' texts stay: they are stored by sub-item, not by column position, so the remaining
  // columns go on showing theirs.
  columns_.erase(columns_.begin() + at);
  if (header_) SendMessage(header_, HDM_DELETEITEM, static_cast<WPARAM>(at), 0);
  Refresh();
  return TRUE;
}

LRESULT ListViewControl::GetColumn(int at, LVCOLUMN* column) const {
  if (!column || at < 0 || at >= ColumnCount()) return FALSE;
  const Column& c = columns_[static_cast<size_t>(at)];
  if (column->mask & LVCF_FMT) column->fmt = c.fmt;
  if (column->mask & LVCF_WIDTH) column->cx = c.width;
  if (column->mask & LVCF_SUBITEM) column->iSubItem = c.subItem;
  if (column->mask & LVCF_ORDER) column->iOrder = at;
  if (column->mask & LVCF_TEXT) CopyOut(c.text, column->pszText, column->cchTextMax);
  return TRUE;
}

LRESULT ListViewControl::SetColumn(int at, const LVCOLUMN* column) {
  if (!column || at < 0 || at >= ColumnCount()) return FALSE;
  Column& c = columns_[static_cast<size_t>(at)];
  if (column->mask & LVCF_TEXT) c.text = column->pszText ? std::u16string(column->pszText) : std::u16string();
  if (column->mask & LVCF_FMT) c.fmt = at == 0 ? (column->fmt & ~LVCFMT_JUSTIFYMASK) : column->fmt;
  if (column->mask & LVCF_WIDTH) c.width = std::max(0, column->cx);
  if (column->mask & LVCF_SUBITEM) c.subItem = column->iSubItem;
  SyncHeader(at, false);
  Refresh();
  return TRUE;
}

LRESULT ListViewControl::SetColumnWidth(int at, int width) {
  if (at < 0 || at >= ColumnCount()) return FALSE;
  // Automatic widths are measured first; any other negative width becomes 0 below.
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) width = AutoWidth(at, width == LVSCW_AUTOSIZE_USEHEADER);
  columns_[static_cast<size_t>(at)].width = std::max(0, width);
  SyncHeader(at, false);
  // The total width has changed, so the horizontal offset may lie beyond the new range.
  ClampTop();
  Refresh();
  return TRUE;
}

// The widest text of a column (the first column counts its images too),
// with the margins the cells draw; with the title, at least the title. The
// last column, sized with its title, reaches the right edge.
int ListViewControl::AutoWidth(int column, bool withTitle) {
  HDC dc = GetDC(hwnd());
  int widest = 0;
  {
    gui::ScopedSelect font(dc, Font());
    int margin = 2 * gdi::ScalePixels(3);
    int sub = columns_[static_cast<size_t>(column)].subItem;
    for (int i = 0; i < Count(); ++i) widest = std::max(widest, TextSize(dc, Text(i, sub)).cx);
    // The margin covers both sides of a cell. At a scale where 3 pixels stay 3, it is 6, so a
    // widest text of 40 pixels gives 46. A title gets twice the margin: one of 50 pixels gives 62,
    // and with the title counted the column becomes 62 wide.
    widest += margin;
    if (sub == 0 && Count() > 0) {
      // The space taken before the label is measured on row 0, as the distance from the column's
      // left edge to its label.
      FirstCell cell = FirstCellOf(0);
      widest += cell.label.left - ColumnLeft(column);
    }
    if (withTitle) {
      widest = std::max(widest, TextSize(dc, columns_[static_cast<size_t>(column)].text).cx + 2 * margin);
      if (column == ColumnCount() - 1) {
        RECT area = RowsArea();
        widest = std::max(widest, static_cast<int>(area.right) - ColumnLeft(column));
      }
    }
  }
  // The inner block has ended by now, so the ScopedSelect is destroyed before its device context
  // is released.
  ReleaseDC(hwnd(), dc);
  return widest;
}

void ListViewControl::SyncHeader(int at, bool insert) {
  if (!header_) return;
  const Column& c = columns_[static_cast<size_t>(at)];
  HDITEM item{};
  item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
  item.cxy = c.width;
  // HDITEM has a non-const pointer because the same structure also serves for reading. Here the
  // header is given the text, and c.text outlives the SendMessage call.
  item.pszText = const_cast<LPTSTR>(c.text.c_str());
  // The alignment bits have the same values in the list's and the header's formats, so they are
  // passed on unchanged; other format bits of the column are dropped.
  item.fmt = (c.fmt & LVCFMT_JUSTIFYMASK) | HDF_STRING;
  SendMessage(header_, insert ? HDM_INSERTITEM : HDM_SETITEM, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
}

void RegisterListViewClass() { RegisterControl<ListViewControl>(u"SysListView32"); }

}  // namespace platform::controls
