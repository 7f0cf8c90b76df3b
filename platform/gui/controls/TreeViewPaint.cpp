// The tree view's geometry (rows, indent, the parts of a row, hit testing)
// and its painting: lines, buttons, state images, icons, labels, custom
// draw, the scroll bar, and the drag image of an item.
#include "platform/gui/controls/TreeViewControl.h"

#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>

namespace platform::controls {
namespace {

// Places and paints the rows of the tree. All positions derive from the row list, the first row
// shown (top_), the pixels cut off it (topCut_) and the sideways scroll (scrollX_). Layout turns
// these into the parts of one row, and painting, hit testing and ItemRect share it, so a click
// lands on what was drawn. Paint walks the rows from top_ down and hands each to PaintRow.
// Custom-draw notifications run the program's code in the middle of this, so nodes are looked up
// again after each one that could have deleted them.
constexpr int kLabelMargin = 3;  // between a label's edge and its text
constexpr int kImageGap = 3;     // after an icon

// Gives 0 by 0 for a null list or a failed query, so callers can add the size without checking for
// a list.
SIZE IconSize(HIMAGELIST list) {
  SIZE s{0, 0};
  int cx = 0, cy = 0;
  if (list && ImageList_GetIconSize(list, &cx, &cy)) s = {cx, cy};
  return s;
}

bool IsEmpty(const RECT& rc) { return rc.right <= rc.left || rc.bottom <= rc.top; }

}  // namespace

// A height set by the program wins; otherwise the tallest of text and images is worked out once
// and kept in autoHeight_. Whatever changes the font or an image list has to zero that cache. With
// a 16 pixel line and 32 pixel icons the candidates are 20 and 34, so rows are 34 high.
int TreeViewControl::ItemHeight() {
  if (itemHeight_ > 0) return itemHeight_;
  if (autoHeight_ > 0) return autoHeight_;
  int h = LineHeight() + 4;
  h = std::max<int>(h, IconSize(normal_).cy + 2);
  h = std::max<int>(h, IconSize(StateList()).cy + 2);
  autoHeight_ = h;
  return h;
}

// With 16 pixel icons and rows of 20 the candidates are 19, 19 and 15, giving 19; with 32 pixel
// icons and rows of 34 they are 19, 35 and 25, giving 35.
int TreeViewControl::Indent() {
  if (indent_ > 0) return indent_;
  return std::max<int>({19, static_cast<int>(IconSize(normal_).cx) + kImageGap, ItemHeight() * 3 / 4});
}

// Counts whole rows only: a client height of 105 with rows of 20 holds 5, so a sixth row brings up
// the bar. At least one row is taken to fit, so a single item never needs a bar.
bool TreeViewControl::ScrollBarShown() {
  if (Style() & TVS_NOSCROLL) return false;
  int rows = static_cast<int>(items_.Rows().size());
  int h = std::max(1, ItemHeight());
  return rows > std::max(1, static_cast<int>(ClientRect().bottom) / h);
}

int TreeViewControl::ContentWidth() {
  int w = ClientRect().right;
  if (ScrollBarShown()) w -= GetSystemMetrics(SM_CXVSCROLL);
  return std::max(0, w);
}

int TreeViewControl::VisibleCount() { return static_cast<int>(ClientRect().bottom) / std::max(1, ItemHeight()); }

// The last row that may stand at the top: 12 rows with 5 visible give 7. In a window lower than
// one row VisibleCount is 0, and counting it as 1 keeps the result a valid row.
int TreeViewControl::MaxTop() {
  return std::max(0, static_cast<int>(items_.Rows().size()) - std::max(1, VisibleCount()));
}

// With top_ 3, topCut_ 5 and rows of 20, row 3 starts at -5 and row 4 at 15. HitTest does the
// reverse sum, so the two must change together.
int TreeViewControl::RowTop(int row) { return (row - top_) * ItemHeight() - topCut_; }

void TreeViewControl::SetTop(int top) { ScrollTo(std::clamp(top, 0, MaxTop()), 0); }

// Pulls the view back when rows have gone or the window has grown. At the last allowed top a
// remaining cut would scroll past the end, so it is dropped too.
void TreeViewControl::KeepInRange() {
  const int top = MaxTop();
  if (top_ > top || (top_ == top && topCut_ > 0)) ScrollTo(top, 0);
}

// Does not clamp; callers pass a position already in range. An unchanged position returns early,
// which also leaves a label edit running.
void TreeViewControl::ScrollTo(int top, int cut) {
  if (top == top_ && cut == topCut_) return;
  if (edit_) EndEdit(false);  // the editor would float over another row
  top_ = top;
  topCut_ = cut;
  // The cached parts hold coordinates from before the scroll; without this ItemRect would hand
  // them out during an item's post-paint notification.
  paintNode_ = nullptr;  // its rows moved
  Refresh();
}

// A list set by the program comes first. The check box list is drawn only when TVS_CHECKBOXES is
// set and no such list exists, then kept in checkBoxes_.
HIMAGELIST TreeViewControl::StateList() {
  if (state_ || !(Style() & TVS_CHECKBOXES)) return state_;
  if (checkBoxes_) return checkBoxes_;
  // Entry 0 stays blank; 1 is an empty box, 2 a ticked one.
  int size = std::max(13, LineHeight() - 2);
  checkBoxes_ = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 3, 1);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP strip = CreateCompatibleBitmap(screen, size * 3, size);
  {
    // The inner scope takes the strip out of the DC again before it is added to the list and
    // deleted; GDI allows neither reliably while a bitmap is selected.
    platform::gui::ScopedSelect select(dc, strip);
    RECT all{0, 0, size * 3, size};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (int i = 1; i <= 2; ++i) {
      RECT box{i * size + 1, 1, (i + 1) * size - 1, size - 1};
      DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (i == 2 ? DFCS_CHECKED : 0));
    }
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  // The strip is three images wide, so one call adds entries 0 to 2. White becomes transparent,
  // which is what leaves entry 0 blank.
  ImageList_AddMasked(checkBoxes_, strip, RGB(255, 255, 255));
  DeleteObject(strip);
  return checkBoxes_;
}

HFONT TreeViewControl::ItemFont(TreeNode* node) {
  HFONT base = Font();
  if (!(node->state & TVIS_BOLD)) return base;
  // The bold font is derived from the control's font and remembered with it, so a new control font
  // causes a rebuild. If creation fails, the plain font is used and the next call tries again.
  if (!boldFont_ || boldFrom_ != base) {
    if (boldFont_) DeleteObject(boldFont_);
    LOGFONT lf{};
    GetObject(base, sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    boldFont_ = CreateFontIndirect(&lf);
    boldFrom_ = base;
  }
  return boldFont_ ? boldFont_ : base;
}

// Moves x from left to right over the parts present. Example: depth 1 with TVS_LINESATROOT, indent
// 19 and no scroll gives column 2, x 38 and buttonX 29. A 16 pixel state image then takes 38 to
// 54, a 16 pixel icon 54 to 70, and the label starts at 73; text 40 wide ends it at 119.
TreeViewControl::RowParts TreeViewControl::Layout(HDC dc, TreeNode* node, int row) {
  RowParts p;
  int h = ItemHeight();
  int top = RowTop(row);
  p.row = {0, top, ContentWidth(), top + h};
  int indent = Indent();
  int column = node->depth + ((Style() & TVS_LINESATROOT) ? 1 : 0);
  int x = column * indent - scrollX_;
  if (column > 0) p.buttonX = x - indent / 2;
  p.button = column > 0 && (Style() & TVS_HASBUTTONS) && HasButton(node);
  HIMAGELIST states = StateList();
  if (states && node->StateImage() > 0) {
    SIZE s = IconSize(states);
    // Right against what follows: programs find the box just left of the label.
    p.state = {x, top + (h - s.cy) / 2, x + s.cx, top + (h - s.cy) / 2 + s.cy};
    x += s.cx;
  }
  if (normal_) {
    SIZE s = IconSize(normal_);
    p.icon = {x, top + (h - s.cy) / 2, x + s.cx, top + (h - s.cy) / 2 + s.cy};
    x += s.cx + kImageGap;
  }
  p.text = DisplayText(node);
  SIZE text = TextSizeIn(dc, ItemFont(node), p.text);
  p.label = {x, top, x + text.cx + 2 * kLabelMargin, top + h};
  return p;
}

TreeViewControl::RowParts TreeViewControl::LayoutOnScreen(TreeNode* node, int row) {
  HDC dc = GetDC(hwnd());
  RowParts p = Layout(dc, node, row);
  ReleaseDC(hwnd(), dc);
  return p;
}

TVHITTESTINFO TreeViewControl::HitTest(POINT pt) {
  TVHITTESTINFO hit{pt, 0, nullptr};
  RECT client = ClientRect();
  if (pt.y < 0) hit.flags |= TVHT_ABOVE;
  if (pt.y >= client.bottom) hit.flags |= TVHT_BELOW;
  if (pt.x < 0) hit.flags |= TVHT_TOLEFT;
  // ContentWidth leaves out the scroll bar, so a point on the bar counts as right of the content.
  if (pt.x >= ContentWidth()) hit.flags |= TVHT_TORIGHT;
  if (hit.flags) return hit;
  const auto& rows = items_.Rows();
  // With top_ 3, topCut_ 5 and rows of 20, y 30 gives 3 + 35 / 20 = row 4, which spans 15 to 35.
  int row = top_ + (pt.y + topCut_) / std::max(1, ItemHeight());
  if (row >= static_cast<int>(rows.size())) {
    hit.flags = TVHT_NOWHERE;
    return hit;
  }
  TreeNode* node = rows[static_cast<size_t>(row)];
  RowParts p = LayoutOnScreen(node, row);
  // Set for any point on a row, even in the indent or right of the label, so callers must look at
  // flags to know whether the item itself was hit.
  hit.hItem = node->Handle();
  int indent = Indent();
  // The whole indent column reacts, not just the drawn box: buttonX 29 with indent 19 covers 20 to
  // 38. It is tested first, so it wins the pixel it shares with the part that follows.
  if (p.buttonX >= 0 && pt.x >= p.buttonX - indent / 2 && pt.x < p.buttonX + indent / 2 + 1 && p.button) {
    hit.flags = TVHT_ONITEMBUTTON;
  } else if (!IsEmpty(p.state) && pt.x >= p.state.left && pt.x < p.state.right) {
    hit.flags = TVHT_ONITEMSTATEICON;
  } else if (!IsEmpty(p.icon) && pt.x >= p.icon.left && pt.x < p.icon.right + kImageGap) {
    hit.flags = TVHT_ONITEMICON;
  } else if (pt.x >= p.label.left && pt.x < p.label.right) {
    hit.flags = TVHT_ONITEMLABEL;
  } else if (pt.x >= p.label.right) {
    hit.flags = TVHT_ONITEMRIGHT;
  } else {
    hit.flags = TVHT_ONITEMINDENT;
  }
  return hit;
}

// Fails only for an item hidden by a collapsed ancestor; one that is scrolled out of view still
// gets a rectangle, outside the client area.
BOOL TreeViewControl::ItemRect(TreeNode* node, bool textOnly, RECT* out) {
  int row = items_.RowOf(node);
  if (row < 0) return FALSE;
  // During an item's post-paint notification the parts just painted are reused, so a program
  // asking for the rectangle there does not cause the row to be measured again.
  RowParts p = node == paintNode_ ? paintParts_ : LayoutOnScreen(node, row);
  *out = textOnly ? p.label : p.row;
  return TRUE;
}

LRESULT TreeViewControl::CustomDraw(DWORD stage, HDC dc, const RECT& rc, TreeNode* node, COLORREF* text,
                                    COLORREF* back) {
  NMTVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = stage;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = rc;
  if (node) {
    cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(node->Handle());
    cd.nmcd.uItemState = ((node->state & TVIS_SELECTED) ? CDIS_SELECTED : 0) |
                         (node == caret_ && Focused() ? CDIS_FOCUS : 0);
    cd.nmcd.lItemlParam = node->param;
    cd.iLevel = node->depth;
  }
  if (text) cd.clrText = *text;
  if (back) cd.clrTextBk = *back;
  // The parent may delete the node in here, so nothing below this call touches it.
  LRESULT r = NotifyParent(&cd.nmcd.hdr, NM_CUSTOMDRAW);
  if (text) *text = cd.clrText;
  if (back) *back = cd.clrTextBk;
  return r;
}

void TreeViewControl::Paint(HDC dc, const RECT& client) {
  COLORREF bk = bkColor_ != CLR_NONE ? bkColor_ : GetSysColor(COLOR_WINDOW);
  HBRUSH brush = CreateSolidBrush(bk);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  LRESULT prepaint = CustomDraw(CDDS_PREPAINT, dc, client, nullptr, nullptr, nullptr);
  if (!(prepaint & CDRF_SKIPDEFAULT)) {
    // The list is copied: a custom-draw answer may add or remove items.
    std::vector<TreeNode*> rows = items_.Rows();
    // Gathered anew from the rows this pass paints, so it reflects the labels now in view rather
    // than the whole tree.
    widest_ = 0;
    for (int row = top_; row < static_cast<int>(rows.size()) && RowTop(row) < client.bottom; ++row) {
      // Handle only converts the address, so a node deleted by an earlier row's notification is
      // dropped here before its fields are read.
      if (!items_.Find(rows[static_cast<size_t>(row)]->Handle())) continue;
      PaintRow(dc, rows[static_cast<size_t>(row)], row, prepaint);
    }
  }
  if (prepaint & CDRF_NOTIFYPOSTPAINT) CustomDraw(CDDS_POSTPAINT, dc, client, nullptr, nullptr, nullptr);
  // Painted last, over anything the rows drew into its strip.
  if (ScrollBarShown()) Bar().Paint(dc, top_, ScrollBarLayout::Part::kNone, Enabled());
}

void TreeViewControl::PaintRow(HDC dc, TreeNode* node, int row, LRESULT prepaint) {
  // While a label is being edited the focus is in the editor, yet the tree's selection should
  // still look active.
  bool focused = Focused() || (edit_ && GetFocus() == edit_);
  bool selected = (node->state & TVIS_SELECTED) != 0;
  bool dropped = (node->state & TVIS_DROPHILITED) != 0;
  bool showSelection = selected && (focused || (Style() & TVS_SHOWSELALWAYS));
  // A drop target or a selection with focus gets the highlight colour; a selection without focus
  // gets the button face, and only with TVS_SHOWSELALWAYS; -1 means no fill.
  int backIndex = dropped || (showSelection && focused) ? COLOR_HIGHLIGHT : showSelection ? COLOR_BTNFACE : -1;
  COLORREF text = backIndex == COLOR_HIGHLIGHT ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                  : textColor_ != CLR_NONE     ? textColor_
                                               : GetSysColor(COLOR_WINDOWTEXT);
  COLORREF back = backIndex >= 0 ? GetSysColor(backIndex) : (bkColor_ != CLR_NONE ? bkColor_ : GetSysColor(COLOR_WINDOW));
  COLORREF plainBack = back;
  HFONT font = ItemFont(node);
  RECT rowRc{0, RowTop(row), ContentWidth(), RowTop(row) + ItemHeight()};
  LRESULT item = CDRF_DODEFAULT;
  if (prepaint & CDRF_NOTIFYITEMDRAW) {
    {
      // The font is selected before notifying so that a font the program selects instead can be
      // read from the DC, which must happen before this scope restores the old one.
      platform::gui::ScopedSelect select(dc, font);
      item = CustomDraw(CDDS_ITEMPREPAINT, dc, rowRc, node, &text, &back);
      // The answer may have changed the item (its bold state, say) or picked a font.
      font = (item & CDRF_NEWFONT) ? static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT)) : nullptr;
    }
    if (!items_.Find(node->Handle())) return;
    // Fetched again rather than reusing the earlier handle, since the answer may have changed the
    // bold state or the control's font.
    if (!font) font = ItemFont(node);
  }
  RowParts p{};
  if (!(item & CDRF_SKIPDEFAULT)) {
    p = Layout(dc, node, row);
    PaintLines(dc, node, p);
    if (!IsEmpty(p.state)) {
      ImageList_Draw(StateList(), node->StateImage(), dc, p.state.left, p.state.top, ILD_TRANSPARENT);
    }
    if (!IsEmpty(p.icon)) {
      int image = DisplayImage(node, node == caret_);
      if (image >= 0) ImageList_Draw(normal_, image, dc, p.icon.left, p.icon.top, ILD_TRANSPARENT);
    }
    const std::u16string& label = p.text;
    RECT labelRc = p.label;
    {
      platform::gui::ScopedSelect select(dc, font);
      // Layout measured with the item's own font; a font picked by the program needs its own
      // width.
      if (font != ItemFont(node)) labelRc.right = labelRc.left + TextSize(dc, label).cx + 2 * kLabelMargin;
      // Filled only for a highlight or a background the program changed. Otherwise whatever was
      // drawn at pre-paint stays visible behind the text.
      if (back != plainBack || backIndex >= 0) {
        HBRUSH fill = CreateSolidBrush(back);
        FillRect(dc, &labelRc, fill);
        DeleteObject(fill);
      }
      RECT textRc = labelRc;
      textRc.left += kLabelMargin;
      SetTextColor(dc, text);
      SetBkMode(dc, TRANSPARENT);
      DrawText(dc, label.c_str(), static_cast<int>(label.size()), &textRc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (node == caret_ && Focused()) DrawFocusRect(dc, &labelRc);
    // Adding scrollX_ makes the width independent of scrolling: a label ending at 89 with scrollX_
    // 30 counts as 119.
    widest_ = std::max<int>(widest_, labelRc.right + scrollX_);
  }
  if (item & CDRF_NOTIFYPOSTPAINT) {
    if (!(item & CDRF_SKIPDEFAULT)) {
      // Lets ItemRect answer from these parts while the notification below runs; cleared right
      // after, because later changes would make them stale.
      paintNode_ = node;
      paintParts_ = p;
    }
    CustomDraw(CDDS_ITEMPOSTPAINT, dc, rowRc, node, &text, &back);
    paintNode_ = nullptr;
  }
}

void TreeViewControl::PaintLines(HDC dc, TreeNode* node, const RowParts& p) {
  if (p.buttonX < 0) return;
  int indent = Indent();
  int top = p.row.top, bottom = p.row.bottom, mid = (top + bottom) / 2;
  if (Style() & TVS_HASLINES) {
    HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_GRAYTEXT));
    {
      platform::gui::ScopedSelect select(dc, pen);
      bool rootColumn = (Style() & TVS_LINESATROOT) != 0;
      // This item: up to its previous sibling or parent, across to the
      // content, and down when a sibling follows.
      bool fromAbove = node->prev || node->depth > 0 || !rootColumn;
      // Only the first top-level item starts at the middle, as nothing lies above it to connect
      // to.
      MoveToEx(dc, p.buttonX, fromAbove ? top : mid, nullptr);
      // LineTo leaves out its end point, hence mid + 1 to include the middle pixel.
      LineTo(dc, p.buttonX, node->next ? bottom : mid + 1);
      MoveToEx(dc, p.buttonX, mid, nullptr);
      LineTo(dc, p.buttonX + indent / 2, mid);
      // Ancestors whose later siblings continue their line through this row.
      int x = p.buttonX;
      // Stops before the hidden root, the one node without a parent. For depth 2 with root lines
      // and indent 19 the item's column is at 48, its parent's at 29 and its grandparent's at 10.
      // Each is drawn through only if that ancestor has a later sibling.
      for (TreeNode* a = node->parent; a && a->parent; a = a->parent) {
        x -= indent;
        if (x < -indent) break;
        bool hasColumn = a->depth + (rootColumn ? 1 : 0) > 0;
        if (hasColumn && a->next) {
          MoveToEx(dc, x, top, nullptr);
          LineTo(dc, x, bottom);
        }
      }
    }
    DeleteObject(pen);
  }
  if (p.button) {
    // The | 1 makes the size odd, so the sign has a centre pixel. Indent 19 and rows of 20 give
    // min(13, 10) = 10, then 11: five pixels either side of buttonX, with arms of 3.
    int box = std::max(9, std::min(indent - 6, ItemHeight() / 2)) | 1;
    RECT rc{p.buttonX - box / 2, mid - box / 2, p.buttonX + box / 2 + 1, mid + box / 2 + 1};
    FillSys(dc, rc, COLOR_WINDOW);
    HPEN frame = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT));
    HPEN sign = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    {
      platform::gui::ScopedSelect pen(dc, frame);
      platform::gui::ScopedSelect brush(dc, GetStockObject(NULL_BRUSH));
      Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom);
      platform::gui::ScopedSelect signPen(dc, sign);
      int arm = box / 2 - 2;
      MoveToEx(dc, p.buttonX - arm, mid, nullptr);
      LineTo(dc, p.buttonX + arm + 1, mid);
      // The extra upright stroke turns the minus into a plus for a collapsed item.
      if (!node->Expanded()) {
        MoveToEx(dc, p.buttonX, mid - arm, nullptr);
        LineTo(dc, p.buttonX, mid + arm + 1);
      }
    }
    DeleteObject(sign);
    DeleteObject(frame);
  }
}

// Draws icon and label into a bitmap and wraps it in a one-image list, which the caller then owns;
// null on failure. A 16 pixel icon and text 40 wide give a width of 16 + 3 + 40 + 6 = 65.
HIMAGELIST TreeViewControl::CreateDragImage(TreeNode* node) {
  HDC screen = GetDC(hwnd());
  std::u16string label = DisplayText(node);
  SIZE text = TextSizeIn(screen, ItemFont(node), label);
  SIZE icon = IconSize(normal_);
  int w = (normal_ ? icon.cx + kImageGap : 0) + text.cx + 2 * kLabelMargin;
  int h = ItemHeight();
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP picture = CreateCompatibleBitmap(screen, w, h);
  {
    platform::gui::ScopedSelect bitmap(dc, picture);
    RECT all{0, 0, w, h};
    FillSys(dc, all, COLOR_WINDOW);
    int x = 0;
    if (normal_) {
      ImageList_Draw(normal_, DisplayImage(node, false), dc, 0, (h - icon.cy) / 2, ILD_TRANSPARENT);
      x = icon.cx + kImageGap;
    }
    platform::gui::ScopedSelect font(dc, ItemFont(node));
    RECT textRc{x + kLabelMargin, 0, w, h};
    DrawTextIn(dc, label, textRc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, COLOR_WINDOWTEXT);
  }
  DeleteDC(dc);
  ReleaseDC(hwnd(), screen);
  HIMAGELIST list = ImageList_Create(w, h, ILC_COLOR32, 1, 1);
  if (list && ImageList_Add(list, picture, nullptr) < 0) {
    ImageList_Destroy(list);
    list = nullptr;
  }
  // The list keeps its own copy of the picture, so the bitmap goes whether or not adding it
  // worked.
  DeleteObject(picture);
  return list;
}

}  // namespace platform::controls
