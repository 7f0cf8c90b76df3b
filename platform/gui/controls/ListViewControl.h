// The "SysListView32" class (private to the controls): a report list of
// rows and columns under a header, drawn by ListViewPaint.cpp, driven by
// taps and keys in ListViewInput.cpp, and answering the LVM_ messages in
// ListViewControl.cpp.
//
// Report view is the view this system uses; the other view styles are
// drawn as report rows too. A row holds its texts (one per sub-item, or
// LPSTR_TEXTCALLBACK to ask the parent with LVN_GETDISPINFO each time), a
// small image, the state bits (selection, focus, the state image index in
// bits 12..15, drawn from entry index - 1 of the state image list) and the
// program's item data. The list draws its own scroll bars inside its
// client area: a vertical one at the right edge when the rows do not fit
// (it scrolls by rows) and a horizontal one at the bottom when the columns
// are wider than the list (it scrolls by pixels; the header moves along).
// The mouse wheel scrolls the rows.
//
// A row cut off by the bottom edge is brought into view only as far as it
// takes: it ends at that edge afterwards, so the point a tap landed on still
// lies on it; the row at the top may then be cut. Every other scroll puts a
// whole row at the top.
//
// Used on the thread that owns the window.
#pragma once

#include "platform/gui/controls/Control.h"
#include "platform/gui/controls/ScrollBarLayout.h"
#include "platform/gui/gdi/ImageListApi.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/Screen.h"

#include <string>
#include <vector>

namespace platform::controls {

// The timer that starts a label edit a moment after a second tap on the
// selected row (a double tap stops it); tests may send WM_TIMER with it.
constexpr UINT_PTR kListViewEditTimer = 0x4C56;

class ListViewControl : public Control {
 public:
  explicit ListViewControl(HWND hwnd) : Control(hwnd) {}
  ~ListViewControl() override = default;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Ends a running label edit (from the edit's own procedure).
  void EndEdit(bool cancel);

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  struct Row {
    std::vector<std::u16string> texts;  // by sub-item
    std::vector<bool> callback;         // by sub-item: text asked for each time
    int image = I_IMAGENONE;
    UINT state = 0;
    LPARAM data = 0;
    int indent = 0;
    unsigned id = 0;  // follows the row through sorts
  };
  struct Column {
    std::u16string text;
    int width = 0;
    int fmt = LVCFMT_LEFT;
    int subItem = 0;
  };
  struct Hit {
    int item = -1;
    int subItem = -1;
    UINT flags = LVHT_NOWHERE;
  };
  // The parts of a row's first cell, left to right.
  struct FirstCell {
    RECT stateIcon;
    RECT icon;
    RECT label;
  };

  // Items and columns (ListViewControl.cpp).
  int Count() const { return static_cast<int>(rows_.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  LRESULT InsertItem(const LVITEM* item);
  LRESULT DeleteItem(int i);
  LRESULT DeleteAllItems();
  LRESULT GetItem(LVITEM* item);
  LRESULT SetItem(const LVITEM* item);
  LRESULT GetItemText(int i, LVITEM* item);
  LRESULT SetItemText(int i, int subItem, LPCTSTR text);
  void StoreText(Row& row, int subItem, LPCTSTR text);
  // The text shown for a sub-item (asks the parent for callback texts).
  std::u16string Text(int i, int subItem);
  int Image(int i);
  LRESULT GetNextItem(int start, UINT flags) const;
  LRESULT FindItem(int start, const LVFINDINFO* find);
  LRESULT InsertColumn(int at, const LVCOLUMN* column);
  LRESULT DeleteColumn(int at);
  LRESULT GetColumn(int at, LVCOLUMN* column) const;
  LRESULT SetColumn(int at, const LVCOLUMN* column);
  LRESULT SetColumnWidth(int at, int width);
  int AutoWidth(int column, bool withTitle);
  void SyncHeader(int at, bool insert);
  LRESULT SortItems(PFNLVCOMPARE compare, LPARAM data);
  // Changes a row's state bits (i = -1: every row), telling the parent
  // LVN_ITEMCHANGING (which may refuse) and LVN_ITEMCHANGED. Single
  // selection and the one focused row are kept.
  bool SetState(int i, UINT state, UINT mask);
  bool ChangeOne(int i, UINT state, UINT mask);
  LRESULT NotifyList(UINT code, int item, int subItem, UINT newState, UINT oldState, UINT changed, POINT pt = {0, 0});
  int FocusedRow() const;
  int IndexOfId(unsigned id) const;
  void Refresh();

  // Geometry (ListViewPaint.cpp).
  int RowHeight();
  int HeaderHeight() const;
  RECT RowsArea();
  struct Bars {
    bool vertical;
    bool horizontal;
  };
  Bars BarsShown();
  // A shown bar (SB_VERT in rows, SB_HORZ in pixels) and its position.
  ScrollBarLayout BarLayout(int bar);
  int BarPos(int bar) const { return bar == SB_VERT ? top_ : left_; }
  int Margin() const;
  int PageRows();
  int ColumnLeft(int column);
  int ColumnWidth(int column);  // no columns: one as wide as the rows
  int SubItemOf(int column) const;
  int TotalWidth();
  RECT RowRect(int i);
  RECT CellRect(int i, int column);
  FirstCell FirstCellOf(int i);
  RECT SelectionRect(int i);
  LRESULT ItemRect(int i, RECT* rc, int subItem);
  Hit HitTest(POINT pt);
  void LayoutHeader();
  void ClampTop();  // and the horizontal offset, after the rows or the size changed
  void ScrollTo(int top, int cut = 0);
  void ScrollLeftTo(int left);
  void EnsureVisible(int i, bool partialOk);
  SIZE ImageSize(int list) const;

  // Painting (ListViewPaint.cpp).
  void PaintRow(HDC dc, int i, LRESULT askItems);
  void PaintCell(HDC dc, int i, int column, bool highlight, COLORREF text, COLORREF back);
  int LabelTextWidth(int i);
  void PaintGrid(HDC dc, const RECT& area);
  void PaintScrollBars(HDC dc);
  LRESULT CustomDraw(HDC dc, DWORD stage, int item, int subItem, RECT rc, UINT* itemState, COLORREF* text,
                     COLORREF* back);
  bool HighlightShown() const;

  // Input (ListViewInput.cpp).
  void OnTap(POINT pt, bool doubleTap);
  void OnRelease(POINT pt);
  void OnKey(UINT vk, LPARAM flags);
  void OnScroll(int code, int pos);
  void OnHScroll(int code, int pos);
  bool OnScrollBarTap(POINT pt);
  void DragThumb(POINT pt);
  LRESULT NotifyActivate(UINT code, const Hit& hit, POINT pt);
  void SelectOnly(int i);
  void ToggleCheck(int i);
  LRESULT OnHeaderNotify(NMHDR* header);
  HWND BeginEdit(int i);
  static LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  std::vector<Row> rows_;
  std::vector<Column> columns_;
  HIMAGELIST images_[3] = {nullptr, nullptr, nullptr};  // LVSIL_NORMAL, SMALL, STATE
  DWORD extended_ = 0;
  int top_ = 0;    // first row shown
  int topCut_ = 0; // pixels of it above the rows area (a row brought up from the bottom edge)
  int left_ = 0;   // pixels scrolled to the left
  int mark_ = -1;  // selection mark
  unsigned nextId_ = 1;
  int rowHeight_ = 0;  // 0: measure again
  HWND header_ = nullptr;
  bool redraw_ = true;
  COLORREF bkColor_ = CLR_DEFAULT;
  COLORREF textColor_ = CLR_DEFAULT;
  COLORREF textBkColor_ = CLR_DEFAULT;

  // A tap in progress: where it went down, and whether its release arms a label edit.
  bool pressed_ = false;
  POINT pressPoint_{0, 0};
  Hit pressHit_;
  bool armEdit_ = false;
  int editArmedRow_ = -1;
  // The bar whose thumb is dragged (SB_VERT / SB_HORZ, -1: none) and the pen on it.
  int dragBar_ = -1;
  ScrollBarPen barPen_;

  // The label edit.
  HWND edit_ = nullptr;
  int editRow_ = -1;
  WNDPROC editSuper_ = nullptr;
  bool ending_ = false;
};

}  // namespace platform::controls
