// The tree view's messages and its item operations: insert, delete, get and
// set, relations, sorting, selection and expansion with their notifications.
#include "platform/gui/controls/TreeViewControl.h"

#include "platform/base/Utf.h"

#include <algorithm>

namespace platform::controls {
namespace {

// Routes window messages to operations on the nodes in items_, looking up handles that come from
// the program before using them. Visible changes mostly end in Refresh, which holds back while
// redraw_ is off, and changes of expansion mark the row list as stale. Selection, deletion,
// expansion by the user and callback fields notify the parent, whose program may alter the tree
// during that call, so several paths look a node up again before going on. caret_, drop_,
// pressItem_ and paintNode_ point at nodes and are cleared as those nodes are deleted.
int CompareNoCase(const std::u16string& a, const std::u16string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = platform::ToLower(a[i]), y = platform::ToLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // Equal as far as the shorter one reaches, so the shorter sorts first: "tab" comes before
  // "Table".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Longest text taken from a program's buffer (TVN_GETDISPINFO answers).
constexpr size_t kMaxText = 4096;
// Copies at most kMaxText characters, so a buffer without a terminator cannot make it run on. The
// callback marker is not a real address and must be caught before the first read; like null, it
// gives empty text.
std::u16string BoundedText(LPCTSTR s) {
  std::u16string out;
  if (!s || s == LPSTR_TEXTCALLBACK) return out;
  while (out.size() < kMaxText && s[out.size()]) out.push_back(s[out.size()]);
  return out;
}

}  // namespace

// Frees only what the control made for itself. Lists set through TVM_SETIMAGELIST are not among
// them.
TreeViewControl::~TreeViewControl() {
  if (checkBoxes_) ImageList_Destroy(checkBoxes_);
  if (boldFont_) DeleteObject(boldFont_);
}

LRESULT TreeViewControl::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case TVM_INSERTITEM: return InsertItem(reinterpret_cast<const TVINSERTSTRUCT*>(lParam));
    case TVM_DELETEITEM: return DeleteItem(reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND: {
      TreeNode* node = items_.Find(reinterpret_cast<HTREEITEM>(lParam));
      // The false marks an expansion asked for by the program, which goes through without
      // notifications.
      return node && Expand(node, static_cast<UINT>(wParam), false);
    }
    case TVM_GETITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(lParam);
      if (!rc) return FALSE;
      // The handle is read from the start of the caller's rectangle, so this must come before
      // ItemRect writes there.
      TreeNode* node = items_.Find(*reinterpret_cast<HTREEITEM*>(rc));
      return node ? ItemRect(node, wParam != 0, rc) : FALSE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(items_.Count());
    case TVM_GETINDENT: return Indent();
    case TVM_SETINDENT:
      // A negative indent is stored as 0.
      indent_ = std::max(0, static_cast<int>(wParam));
      Refresh();
      return 0;
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(static_cast<int>(wParam) == TVSIL_STATE ? state_ : normal_);
    case TVM_SETIMAGELIST: {
      HIMAGELIST& slot = static_cast<int>(wParam) == TVSIL_STATE ? state_ : normal_;
      HIMAGELIST old = slot;
      slot = reinterpret_cast<HIMAGELIST>(lParam);
      // Reset as on a new font, so that no height based on the old images is kept.
      autoHeight_ = 0;
      Refresh();
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
      return reinterpret_cast<LRESULT>(NextItem(static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM: {
      auto item = reinterpret_cast<HTREEITEM>(lParam);
      TreeNode* node = items_.Find(item);
      // A null item is allowed and clears the caret or the drop target; a handle that is not in
      // the tree is refused.
      if (item && !node) return FALSE;
      switch (static_cast<UINT>(wParam)) {
        case TVGN_CARET: return SelectCaret(node, TVC_UNKNOWN);
        case TVGN_DROPHILITE: SelectDropTarget(node); return TRUE;
        case TVGN_FIRSTVISIBLE:
          if (!node) return FALSE;
          // Ancestors must be open before RowOf is asked, because an item under a collapsed parent
          // has no row.
          ShowItem(node);
          SetTop(items_.RowOf(node));
          return TRUE;
        default: return FALSE;
      }
    }
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(edit_);
    case TVM_GETVISIBLECOUNT: return VisibleCount();
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!info) return 0;
      TVHITTESTINFO hit = HitTest(info->pt);
      info->flags = hit.flags;
      info->hItem = hit.hItem;
      return reinterpret_cast<LRESULT>(hit.hItem);
    }
    case TVM_CREATEDRAGIMAGE: {
      TreeNode* node = items_.Find(reinterpret_cast<HTREEITEM>(lParam));
      return reinterpret_cast<LRESULT>(node ? CreateDragImage(node) : nullptr);
    }
    case TVM_SORTCHILDREN: {
      // The true lets the lookup answer the hidden root as well, so the top level can be sorted
      // like any other.
      TreeNode* node = items_.Find(reinterpret_cast<HTREEITEM>(lParam), true);
      return node ? SortChildren(node, wParam != 0, nullptr) : FALSE;
    }
    case TVM_SORTCHILDRENCB: {
      const auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
      TreeNode* node = sort ? items_.Find(sort->hParent, true) : nullptr;
      return node && sort->lpfnCompare ? SortChildren(node, wParam != 0, sort) : FALSE;
    }
    case TVM_ENSUREVISIBLE: {
      TreeNode* node = items_.Find(reinterpret_cast<HTREEITEM>(lParam));
      if (!node) return FALSE;
      ShowItem(node);
      return TRUE;
    }
    case TVM_ENDEDITLABELNOW: return EndEdit(wParam != 0);
    case TVM_EDITLABEL: {
      TreeNode* node = items_.Find(reinterpret_cast<HTREEITEM>(lParam));
      return reinterpret_cast<LRESULT>(node ? BeginEdit(node) : nullptr);
    }
    case TVM_SETITEMHEIGHT: {
      // Read before the change, since the message answers the former height. A height of -1
      // arrives as 0xFFFF, becomes -1 through the cast to short and is stored as 0, like any other
      // value that is not positive.
      int old = ItemHeight();
      int h = static_cast<int>(static_cast<short>(LOWORD(wParam)));
      itemHeight_ = h > 0 ? h : 0;
      // The same top row is set again because the new height changes how many rows fit.
      SetTop(top_);
      Refresh();
      return old;
    }
    case TVM_GETITEMHEIGHT: return ItemHeight();
    case TVM_SETBKCOLOR: {
      COLORREF old = bkColor_;
      bkColor_ = static_cast<COLORREF>(lParam);
      Refresh();
      return static_cast<LRESULT>(old);
    }
    case TVM_SETTEXTCOLOR: {
      COLORREF old = textColor_;
      textColor_ = static_cast<COLORREF>(lParam);
      Refresh();
      return static_cast<LRESULT>(old);
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(bkColor_);
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(textColor_);
    case TVM_GETITEMSTATE: {
      TreeNode* node = items_.Find(reinterpret_cast<HTREEITEM>(wParam));
      return node ? static_cast<LRESULT>(node->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETITEM: return GetItem(reinterpret_cast<TVITEM*>(lParam));
    case TVM_SETITEM: return SetItem(reinterpret_cast<const TVITEM*>(lParam));

    case WM_LBUTTONDOWN: OnButtonDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false); return 0;
    case WM_LBUTTONDBLCLK: OnButtonDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true); return 0;
    case WM_MOUSEMOVE: OnMouseMove({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam); return 0;
    case WM_LBUTTONUP: OnButtonUp({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_RBUTTONUP: {
      NMHDR hdr{};
      NotifyParent(&hdr, NM_RCLICK);
      return 0;
    }
    case WM_CAPTURECHANGED:
      tracking_ = false;
      barPen_.Release();
      return 0;
    case WM_KEYDOWN: OnKey(static_cast<UINT>(wParam)); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_VSCROLL: OnVScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam))); return 0;
    case WM_MOUSEWHEEL: SetTop(top_ + WheelLines(wParam)); return 0;
    case kGetOwnScrollInfo: {
      auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!info) return FALSE;
      // The maximum is inclusive, hence the 1: content 500 wide scrolls over 0 to 499. An empty
      // tree gives 0, not -1.
      if (wParam == SB_HORZ) FillOwnScrollInfo(info, 0, std::max(0, widest_ - 1), ContentWidth(), scrollX_);
      else FillOwnScrollInfo(info, 0, std::max(0, static_cast<int>(items_.Rows().size()) - 1), VisibleCount(), top_);
      return TRUE;
    }
    case WM_HSCROLL: {
      int code = LOWORD(wParam);
      int step = Indent();
      if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) scrollX_ = static_cast<short>(HIWORD(wParam));
      else if (code == SB_LINELEFT) scrollX_ -= step;
      else if (code == SB_LINERIGHT) scrollX_ += step;
      else if (code == SB_PAGELEFT) scrollX_ -= ContentWidth();
      else if (code == SB_PAGERIGHT) scrollX_ += ContentWidth();
      else if (code == SB_LEFT) scrollX_ = 0;
      // The furthest position shows the right end of the content: 500 wide in a view of 200 stops
      // at 300. Content that fits gives 0.
      scrollX_ = std::clamp(scrollX_, 0, std::max(0, widest_ - ContentWidth()));
      Refresh();
      return 0;
    }
    case WM_SIZE:
      KeepInRange();
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      Invalidate();
      NMHDR hdr{};
      NotifyParent(&hdr, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
      return 0;
    }
    case WM_SETFONT:
      autoHeight_ = 0;
      return Control::Handle(msg, wParam, lParam);
    case WM_SETREDRAW:
      redraw_ = wParam != 0;
      // Changes made while drawing was off were not painted, so one full repaint catches up with
      // them.
      if (redraw_) Invalidate();
      return 0;
    case WM_STYLECHANGED:
      Refresh();
      return 0;
    case WM_COMMAND:
      // Leaving the editor keeps the typed text, as false means not cancelled. The handle is
      // compared so that a message from any other child window does not end the edit.
      if (edit_ && reinterpret_cast<HWND>(lParam) == edit_ && HIWORD(wParam) == EN_KILLFOCUS) EndEdit(false);
      return 0;
    case kTreeDestroyEdit:
      // The window comes in wParam, so this does not depend on what edit_ holds by now.
      DestroyWindow(reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_DESTROY:
      // The edit is cancelled first, then the items go through DeleteItem so that the program gets
      // its TVN_DELETEITEM and can free what it attached to them.
      EndEdit(true);
      DeleteItem(TVI_ROOT);
      return 0;
    default: return Control::Handle(msg, wParam, lParam);
  }
}

void TreeViewControl::Refresh() {
  if (redraw_) Invalidate();
}

// --- Items -------------------------------------------------------------------

LRESULT TreeViewControl::InsertItem(const TVINSERTSTRUCT* insert) {
  if (!insert) return 0;
  TreeNode* parent = items_.Find(insert->hParent, true);
  if (!parent) return 0;
  TreeNode* raw = items_.Allocate();
  // Set before ApplyItem so that it is only a default: a state given by the program with the image
  // bits in its mask replaces the clear box.
  if (Style() & TVS_CHECKBOXES) raw->state = INDEXTOSTATEIMAGEMASK(1);
  ApplyItem(raw, insert->item);
  // The default place is the end. TVI_LAST, TVI_ROOT, null and a sibling that belongs to another
  // parent all keep it.
  TreeNode* after = parent->last;
  HTREEITEM where = insert->hInsertAfter;
  if (where == TVI_FIRST) {
    after = nullptr;
  } else if (where == TVI_SORT) {
    // Fetched once before the walk, since callback text means asking the program.
    std::u16string text = DisplayText(raw);
    after = nullptr;
    // The program may have deleted the parent while it answered.
    if (parent != items_.Root() && !items_.Find(parent->Handle())) {
      // The node is not linked into the tree yet, so it has to be given back on every early
      // return.
      items_.Discard(raw);
      return 0;
    }
    // Walks past the children that sort before or equal to the new text, so equal texts keep the
    // order of insertion. It expects the children to be in order already: it stops at the first
    // larger one.
    for (TreeNode* c = parent->first; c && CompareNoCase(DisplayText(c), text) <= 0; c = c->next) after = c;
  } else if (where && where != TVI_LAST && where != TVI_ROOT) {
    TreeNode* sibling = items_.Find(where);
    if (!sibling) {
      items_.Discard(raw);
      return 0;
    }
    if (sibling->parent == parent) after = sibling;
  }
  items_.Insert(parent, after, raw);
  if (raw->state & TVIS_SELECTED) raw->state &= ~TVIS_SELECTED;  // only the caret or SetItem select
  Refresh();
  return reinterpret_cast<LRESULT>(raw->Handle());
}

BOOL TreeViewControl::DeleteItem(HTREEITEM item) {
  TreeNode* node = items_.Find(item, true);
  // deleting_ refuses a nested delete from a TVN_DELETEITEM handler, which would otherwise change
  // the tree while it is being taken apart.
  if (!node || deleting_) return FALSE;
  bool all = node == items_.Root();
  // The editor must be closed before its item, or an ancestor of it, disappears.
  if (editItem_ && (editItem_ == node || all || TreeViewItems::IsAncestor(node, editItem_))) EndEdit(true);
  // The caret moves to a neighbour when its item goes, as a person expects.
  TreeNode* successor = nullptr;
  if (!all && caret_ && (caret_ == node || TreeViewItems::IsAncestor(node, caret_))) {
    // Next sibling first, then the previous one, then the parent. With A, B and C, deleting B
    // selects C, while deleting C selects B. The hidden root cannot be selected, so the last
    // top-level item leaves no successor.
    successor = node->next ? node->next : node->prev ? node->prev : node->parent;
    if (successor == items_.Root()) successor = nullptr;
  }
  deleting_ = true;
  items_.Delete(node, [this](TreeNode* gone) {
    // The program is told before the pointers are cleared, and the notice carries the node's
    // handle and param as the old item.
    NotifyTree(TVN_DELETEITEM, 0, gone, nullptr);
    if (gone == caret_) caret_ = nullptr;
    if (gone == drop_) drop_ = nullptr;
    if (gone == paintNode_) paintNode_ = nullptr;
    if (gone == pressItem_) {
      pressItem_ = nullptr;
      tracking_ = false;
    }
  });
  // Lowered before the successor is selected, because the program may rightly delete items from a
  // selection notice.
  deleting_ = false;
  if (all) top_ = topCut_ = scrollX_ = 0;
  KeepInRange();
  if (successor && items_.Find(successor->Handle())) SelectCaret(successor, TVC_UNKNOWN);
  Refresh();
  return TRUE;
}

// Copies only the fields named in the mask; the rest of the node keeps its values. Insert and set
// both come through here, and neither repainting nor notifying is done at this level.
void TreeViewControl::ApplyItem(TreeNode* node, const TVITEM& item) {
  if (item.mask & TVIF_TEXT) {
    node->textCallback = item.pszText == LPSTR_TEXTCALLBACK;
    // For the callback marker this stores empty text, so nothing stale remains behind the flag.
    node->text = BoundedText(item.pszText);
  }
  if (item.mask & TVIF_IMAGE) node->image = item.iImage;
  if (item.mask & TVIF_SELECTEDIMAGE) node->selectedImage = item.iSelectedImage;
  if (item.mask & TVIF_PARAM) node->param = item.lParam;
  if (item.mask & TVIF_CHILDREN) {
    node->children = item.cChildren;
    // Records that the program has spoken about children; from then on HasButton goes by its value
    // and not by the real child list.
    node->childrenGiven = true;
  }
  if (item.mask & TVIF_STATE) {
    UINT before = node->state;
    // Bits outside stateMask survive. A state of 0x1020 given 0x2000 with mask 0xF000 becomes
    // 0x2020: the box is ticked and the item stays expanded.
    node->state = (node->state & ~item.stateMask) | (item.state & item.stateMask);
    if ((before ^ node->state) & TVIS_EXPANDED) items_.RowsChanged();
  }
}

void TreeViewControl::FillItem(TVITEM& out, TreeNode* node) {
  out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  // Without a node the other fields keep what the caller put there, which is zero in the
  // structures built here.
  if (!node) return;
  out.hItem = node->Handle();
  out.state = node->state;
  out.stateMask = 0xFFFF;
  out.lParam = node->param;
  out.iImage = node->image;
  out.iSelectedImage = node->selectedImage;
}

BOOL TreeViewControl::GetItem(TVITEM* item) {
  if (!item) return FALSE;
  TreeNode* node = items_.Find(item->hItem);
  if (!node) return FALSE;
  if (item->mask & TVIF_TEXT) {
    if (item->pszText && item->cchTextMax > 0) {
      std::u16string text = DisplayText(node);
      // One place is kept for the terminator: a cchTextMax of 5 yields at most 4 characters.
      size_t n = std::min(text.size(), static_cast<size_t>(item->cchTextMax - 1));
      std::copy_n(text.data(), n, item->pszText);
      item->pszText[n] = u'\0';
    }
  }
  if (item->mask & TVIF_IMAGE) item->iImage = DisplayImage(node, false);
  if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = DisplayImage(node, true);
  if (item->mask & TVIF_PARAM) item->lParam = node->param;
  // A stateMask of 0 is taken as a request for the low 16 bits, so callers that leave it empty
  // still get the state.
  if (item->mask & TVIF_STATE) item->state = node->state & (item->stateMask ? item->stateMask : 0xFFFFu);
  // Answers with 1 or 0, as HasButton decides, and not with the number given by the program.
  if (item->mask & TVIF_CHILDREN) item->cChildren = HasButton(node) ? 1 : 0;
  return TRUE;
}

BOOL TreeViewControl::SetItem(const TVITEM* item) {
  if (!item) return FALSE;
  TreeNode* node = items_.Find(item->hItem);
  if (!node) return FALSE;
  // The fields compared to decide on a repaint. param is not among them, so storing item data
  // alone repaints nothing.
  struct Shown {
    bool textCallback;
    int image, selectedImage, children;
    UINT state;
    bool operator==(const Shown&) const = default;
  };
  auto shown = [node] {
    return Shown{node->textCallback, node->image, node->selectedImage, node->children, node->state};
  };
  const Shown before = shown();
  bool changed = false;
  // The old text is copied only when new literal text arrives, because only then can a comparison
  // matter.
  if ((item->mask & TVIF_TEXT) && item->pszText != LPSTR_TEXTCALLBACK) {
    std::u16string text = node->text;
    ApplyItem(node, *item);
    changed = text != node->text;
  } else {
    ApplyItem(node, *item);
  }
  changed = changed || !(before == shown());
  // Clearing the expanded bit hides the children; the caret may not stay there.
  if ((before.state & TVIS_EXPANDED) && !node->Expanded() && TreeViewItems::IsAncestor(node, caret_)) {
    SelectCaret(node, TVC_UNKNOWN);
  }
  if ((before.state ^ node->state) & TVIS_DROPHILITED) {
    // The bit is already on this node; SelectDropTarget takes it off the former target and moves
    // drop_ here.
    if (node->state & TVIS_DROPHILITED) SelectDropTarget(node);
    else if (drop_ == node) drop_ = nullptr;
  }
  // Only expanding or collapsing changes which rows there are.
  if ((before.state ^ node->state) & TVIS_EXPANDED) KeepInRange();
  if (changed) Refresh();
  return TRUE;
}

HTREEITEM TreeViewControl::NextItem(UINT relation, HTREEITEM item) {
  auto handle = [](TreeNode* n) { return n ? n->Handle() : nullptr; };
  // Only the visible relations need the rows (rebuilt after each insert).
  auto rows = [this]() -> const std::vector<TreeNode*>& { return items_.Rows(); };
  // The first switch answers the relations that ignore item. Those after it need a node and give
  // null for an unknown handle.
  switch (relation) {
    case TVGN_ROOT: return handle(items_.Root()->first);
    case TVGN_CARET: return handle(caret_);
    case TVGN_DROPHILITE: return handle(drop_);
    case TVGN_FIRSTVISIBLE:
      return top_ < static_cast<int>(rows().size()) ? rows()[static_cast<size_t>(top_)]->Handle() : nullptr;
    case TVGN_LASTVISIBLE: return rows().empty() ? nullptr : rows().back()->Handle();
    default: break;
  }
  // Only the child relation accepts the root as a start, which gives the first top-level item.
  TreeNode* node = items_.Find(item, relation == TVGN_CHILD);
  if (!node) return nullptr;
  switch (relation) {
    case TVGN_NEXT: return handle(node->next);
    case TVGN_PREVIOUS: return handle(node->prev);
    // The root is internal, so a top-level item reports no parent.
    case TVGN_PARENT: return node->parent == items_.Root() ? nullptr : handle(node->parent);
    case TVGN_CHILD: return handle(node->first);
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      // Visible here means having a row, whether or not it is scrolled into view. Items under a
      // collapsed parent have none and get null.
      int row = items_.RowOf(node);
      if (row < 0) return nullptr;
      row += relation == TVGN_NEXTVISIBLE ? 1 : -1;
      return row >= 0 && row < static_cast<int>(rows().size()) ? rows()[static_cast<size_t>(row)]->Handle() : nullptr;
    }
    default: return nullptr;
  }
}

BOOL TreeViewControl::SortChildren(TreeNode* parent, bool recurse, const TVSORTCB* callback) {
  if (callback) {
    // The function and its data are copied out, so the comparison does not go back to the
    // program's structure.
    PFNTVCOMPARE compare = callback->lpfnCompare;
    LPARAM data = callback->lParam;
    items_.Sort(parent, recurse, [compare, data](TreeNode* a, TreeNode* b) { return compare(a->param, b->param, data) < 0; });
  } else {
    items_.Sort(parent, recurse, [this](TreeNode* a, TreeNode* b) { return CompareNoCase(DisplayText(a), DisplayText(b)) < 0; });
  }
  Refresh();
  return TRUE;
}

std::u16string TreeViewControl::DisplayText(TreeNode* node) {
  if (!node->textCallback) return node->text;
  // One character longer than the size announced below, so the text is still terminated if the
  // program fills all 260.
  char16_t buffer[261] = {};
  NMTVDISPINFO info{};
  FillItem(info.item, node);
  info.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  info.item.pszText = buffer;
  info.item.cchTextMax = 260;
  NotifyParent(&info.hdr, TVN_GETDISPINFO);
  // Read through the pointer in the answer, because the program may have pointed it at its own
  // text instead of filling the buffer.
  std::u16string text = BoundedText(info.item.pszText);
  // With TVIF_DI_SETITEM the program asks for its answer to be kept, so later calls return the
  // stored text without asking.
  if ((info.item.mask & TVIF_DI_SETITEM) && items_.Find(node->Handle())) {
    node->text = text;
    node->textCallback = false;
  }
  return text;
}

// FillItem has already put the callback value in the answer, so a program that leaves it alone
// gets I_IMAGECALLBACK returned here.
int TreeViewControl::DisplayImage(TreeNode* node, bool selected) {
  int image = selected ? node->selectedImage : node->image;
  if (image != I_IMAGECALLBACK) return image;
  NMTVDISPINFO info{};
  FillItem(info.item, node);
  info.item.mask = (selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE) | TVIF_HANDLE | TVIF_PARAM;
  NotifyParent(&info.hdr, TVN_GETDISPINFO);
  return selected ? info.item.iSelectedImage : info.item.iImage;
}

// Three sources, in order: the real children if the program never gave a count, the count it gave,
// or a question to it for I_CHILDRENCALLBACK. An unanswered question leaves 0 and so no button.
bool TreeViewControl::HasButton(TreeNode* node) {
  if (!node->childrenGiven) return node->first != nullptr;
  if (node->children != I_CHILDRENCALLBACK) return node->children > 0;
  NMTVDISPINFO info{};
  FillItem(info.item, node);
  info.item.mask = TVIF_CHILDREN | TVIF_HANDLE | TVIF_PARAM;
  NotifyParent(&info.hdr, TVN_GETDISPINFO);
  return info.item.cChildren > 0;
}

// Returns the parent's answer. SelectCaret and Expand take a nonzero one to the "changing" notices
// as a refusal.
LRESULT TreeViewControl::NotifyTree(UINT code, UINT action, TreeNode* oldNode, TreeNode* newNode, POINT drag) {
  NMTREEVIEW nm{};
  nm.action = action;
  FillItem(nm.itemOld, oldNode);
  FillItem(nm.itemNew, newNode);
  nm.ptDrag = drag;
  return NotifyParent(&nm.hdr, code);
}

// Moves the selection, or clears it for a null node. Returns false if the parent refuses or the
// node is gone after the question; selecting the current caret succeeds without notices.
bool TreeViewControl::SelectCaret(TreeNode* node, UINT action) {
  if (node == caret_) {
    if (node) {
      // Selected again after its state was cleared (a page unmarks every
      // row, then selects the one it remembers): it shows selected again.
      if (!(node->state & TVIS_SELECTED)) {
        node->state |= TVIS_SELECTED;
        Refresh();
      }
      ShowItem(node);
    }
    return true;
  }
  if (NotifyTree(TVN_SELCHANGING, action, caret_, node)) return false;
  // The parent may have deleted items while it was asked.
  if (node && !items_.Find(node->Handle())) return false;
  // Read only now: if the caret's item was deleted during the question, caret_ has been cleared
  // and no dead node is touched.
  TreeNode* old = caret_;
  if (old) old->state &= ~TVIS_SELECTED;
  caret_ = node;
  if (node) {
    node->state |= TVIS_SELECTED;
    ShowItem(node);
  }
  Refresh();
  NotifyTree(TVN_SELCHANGED, action, old, node);
  return true;
}

// Keeps the highlight on one node by clearing the former target first. Null just removes it.
void TreeViewControl::SelectDropTarget(TreeNode* node) {
  if (drop_ && drop_ != node) drop_->state &= ~TVIS_DROPHILITED;
  drop_ = node;
  if (node) node->state |= TVIS_DROPHILITED;
  Refresh();
}

bool TreeViewControl::Expand(TreeNode* node, UINT code, bool byUser) {
  // TVE_TOGGLE is 3, the collapse bit 1 and the expand bit 2 together, so it also serves as the
  // mask that strips extra flags such as TVE_COLLAPSERESET.
  UINT action = code & TVE_TOGGLE;
  bool want = action == TVE_EXPAND || (action == TVE_TOGGLE && !node->Expanded());
  if (action == 0) return false;
  // Already as wanted: this counts as success and sends nothing.
  if (want == node->Expanded()) return true;
  if (byUser && NotifyTree(TVN_ITEMEXPANDING, want ? TVE_EXPAND : TVE_COLLAPSE, nullptr, node)) return false;
  // The program may have deleted the item while answering the notice above.
  if (!items_.Find(node->Handle())) return false;
  if (want) node->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  else node->state &= ~TVIS_EXPANDED;
  items_.RowsChanged();
  if (!want && (code & TVE_COLLAPSERESET)) {
    while (node->first) DeleteItem(node->first->Handle());
    node->state &= ~TVIS_EXPANDEDONCE;
  }
  // A caret inside the closed branch would have no row, so it moves up to the collapsed node.
  if (!want && TreeViewItems::IsAncestor(node, caret_)) SelectCaret(node, TVC_UNKNOWN);
  KeepInRange();
  Refresh();
  if (byUser) NotifyTree(TVN_ITEMEXPANDED, want ? TVE_EXPAND : TVE_COLLAPSE, nullptr, node);
  return true;
}

// Opens the ancestors without notices and leaves the node's own expansion alone, then scrolls no
// further than needed.
void TreeViewControl::ShowItem(TreeNode* node) {
  for (TreeNode* p = node->parent; p && p != items_.Root(); p = p->parent) {
    if (!p->Expanded()) {
      p->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
      items_.RowsChanged();
    }
  }
  int row = items_.RowOf(node);
  if (row < 0) return;
  const int h = std::max(1, ItemHeight());
  const int bottom = static_cast<int>(ClientRect().bottom);
  const int y = RowTop(row);
  // Cut off at the top or wholly above: the item becomes the top row.
  if (y < 0) {
    SetTop(row);
  } else if (y + h > bottom && y < bottom && h <= bottom) {
    // Cut off at the bottom: scrolls by pixels until the row ends at the client edge. Row 12 at
    // height 20 in a client area of 190 gives 13 * 20 - 190 = 70, which is 3 whole rows and 10
    // pixels.
    const int cut = (row + 1) * h - bottom;  // the rows' pixels above the client area afterwards
    ScrollTo(cut / h, cut % h);
  } else if (y + h > bottom) {
    // Wholly below, or taller than the client area: with 9 visible rows, row 12 gets row 4 at the
    // top and becomes the last one shown.
    SetTop(row - std::max(1, VisibleCount()) + 1);
  }
  Refresh();
}

void RegisterTreeViewClass() { RegisterControl<TreeViewControl>(WC_TREEVIEW); }

}  // namespace platform::controls
