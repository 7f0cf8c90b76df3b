// The "SysTreeView32" class: items in a hierarchy with text (kept or asked
// for with TVN_GETDISPINFO), images, selected images and state images (the
// tree draws state image n from entry n of its state list), lines, buttons,
// expand and collapse, one caret with TVN_SELCHANGING/ED, per-item selected
// and drop-highlight states, hit testing, sorting, label editing in an
// "EDIT" child (a second tap on the selected item's label, TVM_EDITLABEL or
// F2), custom draw, a vertical scroll bar drawn inside the client area,
// TVN_BEGINDRAG when a pressed item moves, and tap-and-hold through the
// shell's recogniser (RecognizeHold).
//
// The scroll bar, when the rows do not fit, takes the right edge of the
// client area (the window manager has no non-client scroll bars): rows, and
// so custom-draw rectangles and TVM_GETITEMRECT's whole-row answer, end left
// of it. WM_VSCROLL / WM_HSCROLL sent to the tree scroll it as a bar would;
// the mouse wheel scrolls it by rows.
//
// A row partly shown is brought into view only as far as it takes: one cut
// off at the bottom edge ends at that edge afterwards, so the point a tap
// landed on still lies on it; the row at the top may then be cut. Every
// other scroll puts a whole row at the top.
//
// Programmatic expansion (TVM_EXPAND, TVM_ENSUREVISIBLE, selecting an item
// under a collapsed parent) sends no expand notifications; a person's
// expansion (button, double tap, keys) sends TVN_ITEMEXPANDING/ED.
//
// Used on the thread that owns the window, like every control.
#pragma once

#include "platform/gui/Activation.h"
#include "platform/gui/controls/Control.h"
#include "platform/gui/controls/ScrollBarLayout.h"
#include "platform/gui/controls/TreeViewItems.h"
#include "platform/gui/gdi/Painting.h"

namespace platform::controls {

class TreeViewControl : public Control {
 public:
  explicit TreeViewControl(HWND hwnd) : Control(hwnd) {}
  ~TreeViewControl() override;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  // Where the pieces of one row are, in client coordinates.
  struct RowParts {
    RECT row{};         // the whole row (content width)
    int buttonX = -1;   // centre of the line/button column, -1: none
    RECT state{};       // empty when the item shows no state image
    RECT icon{};        // empty without a normal image list
    RECT label{};       // text plus its margins
    std::u16string text;  // the label's text as the item gives it
    bool button = false;
  };

  // Items (TreeViewControl.cpp).
  LRESULT InsertItem(const TVINSERTSTRUCT* insert);
  BOOL DeleteItem(HTREEITEM item);
  void ApplyItem(TreeNode* node, const TVITEM& item);
  BOOL GetItem(TVITEM* item);
  BOOL SetItem(const TVITEM* item);
  HTREEITEM NextItem(UINT relation, HTREEITEM item);
  BOOL SortChildren(TreeNode* parent, bool recurse, const TVSORTCB* callback);
  std::u16string DisplayText(TreeNode* node);
  int DisplayImage(TreeNode* node, bool selected);
  bool HasButton(TreeNode* node);
  void FillItem(TVITEM& out, TreeNode* node);
  LRESULT NotifyTree(UINT code, UINT action, TreeNode* oldNode, TreeNode* newNode, POINT drag = {});
  bool SelectCaret(TreeNode* node, UINT action);
  void SelectDropTarget(TreeNode* node);
  bool Expand(TreeNode* node, UINT code, bool byUser);
  void ShowItem(TreeNode* node);  // expands its ancestors and scrolls it into view
  void Refresh();

  // Geometry and painting (TreeViewPaint.cpp).
  int ItemHeight();
  int Indent();
  int ContentWidth();
  int VisibleCount();
  int MaxTop();
  int RowTop(int row);      // in client coordinates
  void SetTop(int top);     // a whole row at the top
  void ScrollTo(int top, int cut);
  void KeepInRange();       // after the rows or the size changed
  bool ScrollBarShown();
  RowParts Layout(HDC dc, TreeNode* node, int row);
  RowParts LayoutOnScreen(TreeNode* node, int row);
  TVHITTESTINFO HitTest(POINT pt);
  BOOL ItemRect(TreeNode* node, bool textOnly, RECT* out);
  HFONT ItemFont(TreeNode* node);
  HIMAGELIST StateList();
  void PaintRow(HDC dc, TreeNode* node, int row, LRESULT prepaint);
  void PaintLines(HDC dc, TreeNode* node, const RowParts& parts);
  LRESULT CustomDraw(DWORD stage, HDC dc, const RECT& rc, TreeNode* node, COLORREF* text, COLORREF* back);
  HIMAGELIST CreateDragImage(TreeNode* node);

  // Input, scrolling and label editing (TreeViewInput.cpp).
  void OnButtonDown(POINT pt, bool doubleTap);
  void OnMouseMove(POINT pt, WPARAM keys);
  void OnButtonUp(POINT pt);
  void OnKey(UINT vk);
  void OnVScroll(int code, int pos);
  bool ScrollBarTap(POINT pt);
  ScrollBarLayout Bar();  // the vertical bar at the right edge, in rows
  void ToggleCheck(TreeNode* node);
  HWND BeginEdit(TreeNode* node);
  BOOL EndEdit(bool cancel);
  static LRESULT EditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam);

  TreeViewItems items_;
  TreeNode* caret_ = nullptr;
  TreeNode* drop_ = nullptr;
  int top_ = 0;       // first row shown
  int topCut_ = 0;    // pixels of it above the client area (a row brought up from the bottom edge)
  int scrollX_ = 0;   // horizontal scroll in pixels
  int widest_ = 0;    // widest row of the last paint
  int itemHeight_ = 0;      // set by the program; 0: from the font and images
  int autoHeight_ = 0;      // cached
  int indent_ = 0;          // set by the program; 0: default
  HIMAGELIST normal_ = nullptr;
  HIMAGELIST state_ = nullptr;
  HIMAGELIST checkBoxes_ = nullptr;  // ours, for TVS_CHECKBOXES without a state list
  HFONT boldFont_ = nullptr;
  HFONT boldFrom_ = nullptr;
  COLORREF bkColor_ = CLR_NONE;
  COLORREF textColor_ = CLR_NONE;
  bool redraw_ = true;
  bool deleting_ = false;  // TVN_DELETEITEM is out: no deletions from inside it

  // A press on an item: where, on what, and whether it may still become a
  // click, a label edit or a drag.
  bool tracking_ = false;
  POINT pressPoint_{};
  TreeNode* pressItem_ = nullptr;
  UINT pressFlags_ = 0;
  bool editOnRelease_ = false;
  // The item the last tap went down on (null: none, or the scroll bar): a
  // double tap is two taps on one item.
  HTREEITEM tapped_ = nullptr;
  // The pen on the scroll bar's thumb.
  ScrollBarPen barPen_;

  HWND edit_ = nullptr;
  TreeNode* editItem_ = nullptr;

  // The row being painted and its parts: what TVM_GETITEMRECT answers for it
  // while its custom-draw notifications are out, without laying it out again.
  TreeNode* paintNode_ = nullptr;
  RowParts paintParts_;
};

// Private: destroys a finished label editor after the message that ended it.
constexpr UINT kTreeDestroyEdit = WM_USER + 0x3F0;

}  // namespace platform::controls
