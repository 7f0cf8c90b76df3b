// The list view's geometry and painting: rows under the header, the first
// cell's state image, small image and label, sub-item cells, selection,
// grid lines, owner-drawn rows (WM_DRAWITEM), custom draw (NM_CUSTOMDRAW,
// down to sub-items) and the list's own vertical scroll bar.
#include "platform/gui/controls/ListViewControl.h"

#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>

namespace platform::controls {

// ---- Geometry ----

int ListViewControl::Margin() const { return gdi::ScalePixels(3); }

// A missing image list measures 0 by 0, so the callers can add its width or centre it without
// asking first.
SIZE ListViewControl::ImageSize(int list) const {
  SIZE s{0, 0};
  if (images_[list]) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images_[list], &cx, &cy);
    s = {cx, cy};
  }
  return s;
}

// Worked out once and kept in rowHeight_; a value of 0 or less there makes the next call measure
// again. The row must hold the text line and both kinds of image. With LVS_OWNERDRAWFIXED the
// parent gets that height as a proposal in WM_MEASUREITEM, and an answer of 0 leaves it as it was.
int ListViewControl::RowHeight() {
  if (rowHeight_ > 0) return rowHeight_;
  int h = LineHeight() + gdi::ScalePixels(2);
  h = std::max<int>(h, ImageSize(LVSIL_SMALL).cy + 1);
  h = std::max<int>(h, ImageSize(LVSIL_STATE).cy + 1);
  if (Style() & LVS_OWNERDRAWFIXED) {
    MEASUREITEMSTRUCT mis{ODT_LISTVIEW, static_cast<UINT>(Id()), 0, 0, static_cast<UINT>(h), 0};
    SendMessage(Parent(), WM_MEASUREITEM, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&mis));
    if (mis.itemHeight > 0) h = static_cast<int>(mis.itemHeight);
  }
  rowHeight_ = h;
  return h;
}

// The header's own style says whether it shows: a list laid out before its
// dialog is shown has its header all the same.
int ListViewControl::HeaderHeight() const {
  if (!header_ || !(GetWindowLong(header_, GWL_STYLE) & WS_VISIBLE)) return 0;
  RECT rc{};
  GetWindowRect(header_, &rc);
  return rc.bottom - rc.top;
}

// The header works out its own place from the client rectangle. It is then moved left by left_ and
// widened by as much, so its right end stays put: at x 0 and 240 wide, a left_ of 30 gives x -30
// and width 270.
void ListViewControl::LayoutHeader() {
  if (!header_) return;
  RECT rc = ClientRect();
  WINDOWPOS pos{};
  HDLAYOUT layout{&rc, &pos};
  SendMessage(header_, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  // Scrolled sideways, the header moves with the columns.
  SetWindowPos(header_, nullptr, pos.x - left_, pos.y, pos.cx + left_, pos.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each bar takes room from the other, so the vertical one is tested twice. With 180 pixels for
// rows, 10 rows of 17 need 170 and fit; if the columns then call for a horizontal bar of 13
// pixels, only 167 are left and the vertical bar appears too. This measures from ClientRect
// because RowsArea itself calls here.
auto ListViewControl::BarsShown() -> Bars {
  if (Style() & LVS_NOSCROLL) return {false, false};
  RECT client = ClientRect();
  int bar = GetSystemMetrics(SM_CXVSCROLL);
  int rowsHeight = client.bottom - HeaderHeight(), needed = Count() * RowHeight();
  bool vertical = needed > rowsHeight;
  // Without columns the rows are as wide as the list.
  bool horizontal = !columns_.empty() && TotalWidth() > client.right - (vertical ? bar : 0);
  if (horizontal && !vertical) vertical = needed > rowsHeight - bar;
  return {vertical, horizontal};
}

RECT ListViewControl::RowsArea() {
  RECT rc = ClientRect();
  rc.top += HeaderHeight();
  Bars bars = BarsShown();
  if (bars.vertical) rc.right -= GetSystemMetrics(SM_CXVSCROLL);
  if (bars.horizontal) rc.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // A window smaller than its header and bars gives an empty area, not an inverted one.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

// Each bar stops where the other begins, which leaves the corner that PaintScrollBars fills. The
// vertical bar counts rows, the horizontal one pixels. With the usual Win32 range, the furthest
// position is max - page + 1: 50 rows with 10 to a page end at 40, the limit ClampTop also uses.
ScrollBarLayout ListViewControl::BarLayout(int bar) {
  RECT client = ClientRect(), rows = RowsArea();
  if (bar == SB_VERT) {
    RECT area{rows.right, client.top + HeaderHeight(), client.right, rows.bottom};
    return {area, true, 0, std::max(0, Count() - 1), static_cast<UINT>(PageRows())};
  }
  RECT area{client.left, rows.bottom, rows.right, client.bottom};
  return {area, false, 0, std::max(0, TotalWidth() - 1), static_cast<UINT>(rows.right - rows.left)};
}

// Counts whole rows only, and at least one, so that paging still moves in a very low window.
int ListViewControl::PageRows() {
  RECT area = RowsArea();
  return std::max(1, static_cast<int>(area.bottom - area.top) / std::max(1, RowHeight()));
}

int ListViewControl::ColumnWidth(int column) {
  // A list without columns acts as if it had one, as wide as the rows area. BarsShown must go on
  // testing for empty columns before it calls TotalWidth, or TotalWidth, ColumnWidth, RowsArea and
  // BarsShown would call each other without end.
  if (columns_.empty()) return static_cast<int>(RowsArea().right);
  return columns_[static_cast<size_t>(column)].width;
}

int ListViewControl::SubItemOf(int column) const {
  return columns_.empty() ? 0 : columns_[static_cast<size_t>(column)].subItem;
}

int ListViewControl::ColumnLeft(int column) {
  int left = 0;
  for (int c = 0; c < column; ++c) left += ColumnWidth(c);
  return left;
}

int ListViewControl::TotalWidth() { return ColumnLeft(std::max(1, ColumnCount())); }

// Client coordinates, not clipped: rows scrolled out get a place above or below the area, which
// EnsureVisible relies on. topCut_ is the number of pixels hidden from row top_. With the area at
// 20, rows of 17, top_ 3 and topCut_ 5, row 5 starts at 20 + 2 * 17 - 5 = 49.
RECT ListViewControl::RowRect(int i) {
  RECT area = RowsArea();
  int h = RowHeight();
  int top = area.top + (i - top_) * h - topCut_;
  return {-left_, top, TotalWidth() - left_, top + h};
}

RECT ListViewControl::CellRect(int i, int column) {
  RECT row = RowRect(i);
  int left = ColumnLeft(column) - left_;
  return {left, row.top, left + ColumnWidth(column), row.bottom};
}

// Lays the parts out from left to right. The box lambda centres an image in the row and moves x
// past it, so the order of its calls is the order on screen. With scaling at 1, images 16 wide and
// an indent of 1, the state image starts at 18, the small image at 36 and the label at 52.
auto ListViewControl::FirstCellOf(int i) -> FirstCell {
  RECT cell = CellRect(i, 0);
  int x = cell.left + gdi::ScalePixels(2);
  // Indent counts in small image widths, so it has no effect without a small image list.
  if (Valid(i)) x += rows_[static_cast<size_t>(i)].indent * ImageSize(LVSIL_SMALL).cx;
  auto box = [&](SIZE s) {
    int top = cell.top + (cell.bottom - cell.top - s.cy) / 2;
    RECT rc{x, top, x + s.cx, top + s.cy};
    x += s.cx;
    return rc;
  };
  FirstCell parts{};
  parts.stateIcon = box(ImageSize(LVSIL_STATE));
  if (images_[LVSIL_SMALL]) x += gdi::ScalePixels(2);
  parts.icon = box(ImageSize(LVSIL_SMALL));
  // In a column narrower than its images the label shrinks to nothing instead of turning inside
  // out.
  parts.label = {std::min<LONG>(x, cell.right), cell.top, cell.right, cell.bottom};
  return parts;
}

int ListViewControl::LabelTextWidth(int i) {
  HDC dc = GetDC(hwnd());
  int width = TextSizeIn(dc, Font(), Text(i, 0)).cx;
  ReleaseDC(hwnd(), dc);
  return width;
}

// What a selected row highlights: from its label to the last column with
// full-row selection, else the label's text.
RECT ListViewControl::SelectionRect(int i) {
  FirstCell cell = FirstCellOf(i);
  RECT rc = cell.label;
  if (extended_ & LVS_EX_FULLROWSELECT) {
    rc.right = std::max<LONG>(rc.left, TotalWidth() - left_);
  } else {
    // The two margins match the inset PaintCell gives the text on either side; the column's edge
    // still limits the highlight.
    rc.right = std::min<LONG>(rc.right, rc.left + LabelTextWidth(i) + 2 * Margin());
  }
  return rc;
}

LRESULT ListViewControl::ItemRect(int i, RECT* rc, int subItem) {
  if (!rc || !Valid(i)) return FALSE;
  // The caller passes the wanted part in rc->left, so it has to be read before rc is filled.
  int kind = rc->left;
  int column = -1;
  // Finds the column that shows this sub-item; if several do, the last one counts.
  for (int c = 0; c < std::max(1, ColumnCount()); ++c) {
    if (SubItemOf(c) == subItem) column = c;
  }
  if (column < 0) return FALSE;
  // The kind matters for sub-item 0 only; other sub-items answer with their whole cell.
  if (subItem > 0) {
    *rc = CellRect(i, column);
    return TRUE;
  }
  FirstCell cell = FirstCellOf(i);
  switch (kind) {
    case LVIR_ICON: *rc = cell.icon; break;
    case LVIR_LABEL: *rc = cell.label; break;
    case LVIR_SELECTBOUNDS: *rc = {cell.icon.left, cell.label.top, cell.label.right, cell.label.bottom}; break;
    default: *rc = RowRect(i); break;
  }
  return TRUE;
}

// The inverse of RowRect and CellRect. Outside the rows area the first matching side is reported
// alone, so a point both above and to the left gives LVHT_ABOVE.
auto ListViewControl::HitTest(POINT pt) -> Hit {
  Hit hit;
  RECT area = RowsArea();
  RECT client = ClientRect();
  if (pt.y < area.top) hit.flags = LVHT_ABOVE;
  else if (pt.y >= area.bottom || pt.y >= client.bottom) hit.flags = LVHT_BELOW;
  else if (pt.x < 0) hit.flags = LVHT_TOLEFT;
  else if (pt.x >= area.right) hit.flags = LVHT_TORIGHT;
  if (hit.flags != LVHT_NOWHERE) return hit;
  // Adding topCut_ undoes the shift in RowRect: with the area at 20, rows of 17, top_ 3 and
  // topCut_ 5, y 49 gives 3 + 34 / 17 = row 5.
  int i = top_ + (pt.y - area.top + topCut_) / std::max(1, RowHeight());
  // Below the last row or right of the last column the flags stay LVHT_NOWHERE, which OnTap takes
  // as the sign to clear the selection.
  if (!Valid(i) || pt.x + left_ >= TotalWidth()) return hit;
  for (int c = 0; c < std::max(1, ColumnCount()); ++c) {
    RECT cell = CellRect(i, c);
    if (pt.x >= cell.left && pt.x < cell.right) hit.subItem = SubItemOf(c);
  }
  hit.item = i;
  hit.flags = LVHT_ONITEMLABEL;
  if (hit.subItem == 0) {
    FirstCell cell = FirstCellOf(i);
    // Only the right edges are compared, so the indent and gap left of an image count as part of
    // it.
    if (images_[LVSIL_STATE] && pt.x < cell.stateIcon.right) hit.flags = LVHT_ONITEMSTATEICON;
    else if (images_[LVSIL_SMALL] && pt.x < cell.icon.right) hit.flags = LVHT_ONITEMICON;
  }
  return hit;
}

// Brings top_, topCut_ and left_ back into range. With 50 rows and 10 to a page, top_ ends at 40
// and must have no cut there. The header is laid out again if left_ had to change.
void ListViewControl::ClampTop() {
  int most = std::max(0, Count() - PageRows());
  // A cut top row stays only while rows below it are left to show.
  if (top_ < 0 || top_ > most || (top_ == most && topCut_ > 0) || topCut_ >= RowHeight()) {
    top_ = std::clamp(top_, 0, most);
    topCut_ = 0;
  }
  RECT rows = RowsArea();
  int wide = columns_.empty() ? 0 : std::max(0, TotalWidth() - static_cast<int>(rows.right - rows.left));
  if (int left = std::clamp(left_, 0, wide); left != left_) {
    left_ = left;
    LayoutHeader();
  }
}

void ListViewControl::ScrollTo(int top, int cut) {
  int oldTop = top_, oldCut = topCut_;
  top_ = top;
  topCut_ = cut;
  ClampTop();
  // Compared after clamping, so a scroll past either end neither closes a label edit nor repaints.
  if (top_ == oldTop && topCut_ == oldCut) return;
  // The edit is a child window placed over its label and would not move with the rows, so it ends
  // here and its text is offered to the parent.
  EndEdit(false);
  Refresh();
}

void ListViewControl::ScrollLeftTo(int left) {
  int old = left_;
  left_ = left;
  ClampTop();
  if (left_ == old) return;
  EndEdit(false);
  // ClampTop moves the header only when it corrects left_; a position already in range needs this
  // call.
  LayoutHeader();
  Refresh();
}

void ListViewControl::EnsureVisible(int i, bool partialOk) {
  RECT area = RowsArea(), row = RowRect(i);
  const int h = std::max(1, RowHeight()), height = area.bottom - area.top;
  const bool partlyShown = row.bottom > area.top && row.top < area.bottom;
  if (row.top >= area.top && row.bottom <= area.bottom) return;
  if (partialOk && partlyShown) return;
  if (row.top < area.top) {
    ScrollTo(i);  // down by whole rows: no further than the part cut off
  } else if (partlyShown && h <= height) {
    // Cut by the bottom edge: up only until it ends there.
    const int cut = (i + 1) * h - height;  // the rows' pixels above the area afterwards
    ScrollTo(cut / h, cut % h);
  } else {
    // Makes row i the last whole row of the page: row 30 with 10 to a page puts row 21 on top. A
    // row taller than the area also comes here and goes to the top, since PageRows is then 1.
    ScrollTo(i - PageRows() + 1);
  }
}

// ---- Painting ----

bool ListViewControl::HighlightShown() const { return Focused() || (Style() & LVS_SHOWSELALWAYS); }

// Sends one NM_CUSTOMDRAW stage to the parent. The state and colour pointers work both ways: what
// the parent changes in the record is copied back for the caller to paint with. Null means the
// caller has no such value to offer or take back.
LRESULT ListViewControl::CustomDraw(HDC dc, DWORD stage, int item, int subItem, RECT rc, UINT* itemState,
                                    COLORREF* text, COLORREF* back) {
  NMLVCUSTOMDRAW nm{};
  nm.nmcd.dwDrawStage = stage;
  nm.nmcd.hdc = dc;
  nm.nmcd.rc = rc;
  nm.nmcd.dwItemSpec = item >= 0 ? static_cast<DWORD_PTR>(item) : 0;
  nm.nmcd.uItemState = itemState ? *itemState : 0;
  nm.nmcd.lItemlParam = Valid(item) ? rows_[static_cast<size_t>(item)].data : 0;
  nm.clrText = text ? *text : CLR_DEFAULT;
  nm.clrTextBk = back ? *back : CLR_DEFAULT;
  nm.iSubItem = subItem;
  LRESULT r = NotifyParent(&nm.nmcd.hdr, NM_CUSTOMDRAW);
  if (itemState) *itemState = nm.nmcd.uItemState;
  if (text) *text = nm.clrText;
  if (back) *back = nm.clrTextBk;
  return r;
}

void ListViewControl::Paint(HDC dc, const RECT& client) {
  COLORREF background = bkColor_ == CLR_DEFAULT || bkColor_ == CLR_NONE ? GetSysColor(COLOR_WINDOW) : bkColor_;
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  RECT area = RowsArea();
  LRESULT ask = CustomDraw(dc, CDDS_PREPAINT, -1, 0, client, nullptr, nullptr, nullptr);
  if (!(ask & CDRF_SKIPDEFAULT)) {
    int saved = SaveDC(dc);
    // Keeps a cut top row off the header and the last row off the scroll bars. The clip must be
    // undone before PaintScrollBars, whose bars lie outside it.
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    for (int i = top_; i < Count(); ++i) {
      if (RowRect(i).top >= area.bottom) break;
      PaintRow(dc, i, ask);
    }
    if (extended_ & LVS_EX_GRIDLINES) PaintGrid(dc, area);
    RestoreDC(dc, saved);
  }
  if (ask & CDRF_NOTIFYPOSTPAINT) CustomDraw(dc, CDDS_POSTPAINT, -1, 0, client, nullptr, nullptr, nullptr);
  PaintScrollBars(dc);
}

void ListViewControl::PaintRow(HDC dc, int i, LRESULT ask) {
  const Row& row = rows_[static_cast<size_t>(i)];
  bool selected = (row.state & LVIS_SELECTED) != 0;
  bool focusRow = (row.state & LVIS_FOCUSED) && Focused();
  RECT rc = RowRect(i);
  // The parent draws such a row entirely; no item custom draw is sent for it. Its rectangle
  // reaches at least to the right edge of the rows area, even when the columns end earlier.
  if (Style() & LVS_OWNERDRAWFIXED) {
    rc.right = std::max<LONG>(rc.right, RowsArea().right);
    UINT state = (selected ? ODS_SELECTED : 0) | (focusRow ? ODS_FOCUS : 0);
    DRAWITEMSTRUCT dis{ODT_LISTVIEW, static_cast<UINT>(Id()), static_cast<UINT>(i), ODA_DRAWENTIRE, state,
                       hwnd(), dc, rc, static_cast<ULONG_PTR>(row.data)};
    SendMessage(Parent(), WM_DRAWITEM, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&dis));
    return;
  }
  COLORREF text = textColor_;
  COLORREF back = textBkColor_;
  UINT itemState = (selected ? CDIS_SELECTED : 0) | (focusRow ? CDIS_FOCUS : 0);
  LRESULT itemAsk = 0;
  // Saved before the parent is asked: PaintCell selects no font, so one the parent selects now
  // serves this row's cells and is dropped again by RestoreDC.
  int saved = SaveDC(dc);
  if (ask & CDRF_NOTIFYITEMDRAW) itemAsk = CustomDraw(dc, CDDS_ITEMPREPAINT, i, 0, rc, &itemState, &text, &back);
  // The parent may have removed rows while it answered, so the index is checked again.
  if (!(itemAsk & CDRF_SKIPDEFAULT) && Valid(i)) {
    // Uses the state as the parent left it: clearing CDIS_SELECTED lets a selected row show in the
    // parent's own colours.
    bool highlight = (itemState & CDIS_SELECTED) && HighlightShown();
    if (highlight) {
      RECT sel = SelectionRect(i);
      FillSys(dc, sel, Focused() ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    }
    for (int c = 0; c < std::max(1, ColumnCount()); ++c) {
      // Fresh copies for each column, so colours set for one sub-item do not carry over to the
      // next.
      COLORREF cellText = text, cellBack = back;
      int sub = SubItemOf(c);
      RECT cell = CellRect(i, c);
      LRESULT cellAsk = 0;
      if (itemAsk & CDRF_NOTIFYSUBITEMDRAW) {
        cellAsk = CustomDraw(dc, CDDS_ITEMPREPAINT | CDDS_SUBITEM, i, sub, cell, &itemState, &cellText, &cellBack);
        if (cellAsk & CDRF_SKIPDEFAULT) continue;
      }
      bool cellHighlight = highlight && (c == 0 || (extended_ & LVS_EX_FULLROWSELECT));
      PaintCell(dc, i, c, cellHighlight, cellText, cellBack);
      if (cellAsk & CDRF_NOTIFYPOSTPAINT)
        CustomDraw(dc, CDDS_ITEMPOSTPAINT | CDDS_SUBITEM, i, sub, cell, &itemState, nullptr, nullptr);
    }
    if (focusRow) {
      RECT sel = SelectionRect(i);
      DrawFocusRect(dc, &sel);
    }
  }
  RestoreDC(dc, saved);
  if ((itemAsk & CDRF_NOTIFYPOSTPAINT) && Valid(i))
    CustomDraw(dc, CDDS_ITEMPOSTPAINT, i, 0, rc, &itemState, nullptr, nullptr);
}

void ListViewControl::PaintCell(HDC dc, int i, int column, bool highlight, COLORREF text, COLORREF back) {
  RECT rc = CellRect(i, column);
  int sub = SubItemOf(column);
  if (sub == 0) {
    FirstCell cell = FirstCellOf(i);
    UINT stateImage = STATEIMAGEMASKTOINDEX(rows_[static_cast<size_t>(i)].state);
    // State image n is entry n - 1: index 0 means no state image.
    if (images_[LVSIL_STATE] && stateImage > 0)
      ImageList_Draw(images_[LVSIL_STATE], static_cast<int>(stateImage) - 1, dc, cell.stateIcon.left, cell.stateIcon.top,
                     ILD_TRANSPARENT);
    int image = Image(i);
    if (images_[LVSIL_SMALL] && image >= 0)
      ImageList_Draw(images_[LVSIL_SMALL], image, dc, cell.icon.left, cell.icon.top, ILD_TRANSPARENT);
    rc = cell.label;
  }
  // A highlighted cell is not filled, since that would cover the selection PaintRow has already
  // drawn beneath it.
  if (!highlight && back != CLR_DEFAULT && back != CLR_NONE) {
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
  }
  COLORREF color = text == CLR_DEFAULT || text == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : text;
  // On a highlight the system colours win over the ones the parent chose, to fit the bar PaintRow
  // filled for a focused or unfocused list.
  if (highlight) color = GetSysColor(Focused() ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  int fmt = columns_.empty() ? LVCFMT_LEFT : columns_[static_cast<size_t>(column)].fmt & LVCFMT_JUSTIFYMASK;
  UINT align = fmt == LVCFMT_RIGHT ? DT_RIGHT : fmt == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
  InflateRect(&rc, -Margin(), 0);
  std::u16string label = Text(i, sub);
  SetTextColor(dc, color);
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, label.c_str(), static_cast<int>(label.size()), &rc,
           align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void ListViewControl::PaintGrid(HDC dc, const RECT& area) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  {
    gui::ScopedSelect select(dc, pen);
    int h = std::max(1, RowHeight());
    int right = TotalWidth() - left_;
    // Each line takes the last pixel of its row: with the area at 20, rows of 17 and a cut of 5
    // they fall on 31 and 48, and the next row starts at 49. They go on below the last row down to
    // the bottom of the area.
    for (int y = area.top + h - 1 - topCut_; y < area.bottom; y += h) {
      MoveToEx(dc, -left_, y, nullptr);
      LineTo(dc, right, y);
    }
    for (int c = 0; c < ColumnCount(); ++c) {
      int x = ColumnLeft(c + 1) - 1 - left_;
      MoveToEx(dc, x, area.top, nullptr);
      LineTo(dc, x, area.bottom);
    }
  }
  // The inner block ends first so that ScopedSelect has put the old pen back; a pen still selected
  // into a DC must not be deleted.
  DeleteObject(pen);
}

void ListViewControl::PaintScrollBars(HDC dc) {
  Bars bars = BarsShown();
  if (bars.vertical) BarLayout(SB_VERT).Paint(dc, top_, ScrollBarLayout::Part::kNone, Enabled());
  if (bars.horizontal) BarLayout(SB_HORZ).Paint(dc, left_, ScrollBarLayout::Part::kNone, Enabled());
  if (bars.vertical && bars.horizontal) {
    RECT client = ClientRect(), rows = RowsArea();
    RECT corner{rows.right, rows.bottom, client.right, client.bottom};
    FillSys(dc, corner, COLOR_BTNFACE);
  }
}

}  // namespace platform::controls
