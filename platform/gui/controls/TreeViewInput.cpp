// What a person does to a tree view: taps (select, buttons, check boxes,
// second tap to edit, tap-and-hold), drags, keys, the scroll bar, and the
// label editor.
#include "platform/gui/controls/TreeViewControl.h"

#include "platform/gui/VirtualKeys.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>
#include <cstdlib>

namespace platform::controls {

// --- Taps and drags ----------------------------------------------------------

void TreeViewControl::OnButtonDown(POINT pt, bool doubleTap) {
  // tracking_ turns true again only at the end, so after an early return below OnMouseMove and
  // OnButtonUp see no press on an item. tapped_ is cleared too: after a tap on the bar or a
  // button, a double tap on an item counts as a single one.
  tracking_ = editOnRelease_ = false;
  const HTREEITEM first = tapped_;
  tapped_ = nullptr;
  if (ScrollBarTap(pt)) return;
  bool hadFocus = Focused();
  if (!hadFocus) SetFocus(hwnd());  // also ends a label edit, keeping its text
  // Hit testing waits until the focus has moved, because ending a label edit notifies the parent,
  // which may change the items.
  TVHITTESTINFO hit = HitTest(pt);
  TreeNode* node = items_.Find(hit.hItem);
  if (node && (hit.flags & TVHT_ONITEMBUTTON)) {
    Expand(node, TVE_TOGGLE, true);
    return;
  }
  bool onItem = node && ((hit.flags & TVHT_ONITEM) ||
                         ((Style() & TVS_FULLROWSELECT) && (hit.flags & (TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT))));
  // A quick second tap after one on the bar or on another item is a tap.
  if (doubleTap && onItem && node->Handle() != first) doubleTap = false;
  if (doubleTap) {
    if (!onItem) return;
    SelectCaret(node, TVC_BYMOUSE);
    NMHDR hdr{};
    // A nonzero answer from the parent replaces the toggle, and the item is looked up again
    // because the parent may have deleted it meanwhile.
    if (!NotifyParent(&hdr, NM_DBLCLK) && items_.Find(node->Handle()) && !(hit.flags & TVHT_ONITEMSTATEICON) &&
        HasButton(node)) {
      Expand(node, TVE_TOGGLE, true);
    }
    return;
  }
  if (onItem) tapped_ = node->Handle();
  // Read before SelectCaret moves the caret; afterwards every tapped item would look like the old
  // caret and a first tap could start an edit.
  bool wasCaret = onItem && node == caret_;
  if (onItem && !SelectCaret(node, TVC_BYMOUSE)) return;
  // Tap-and-hold: the parent may decline; otherwise the shell watches the
  // stylus and, when it is held, sends the context-menu gesture itself.
  NMRGINFO gesture{};
  gesture.ptAction = pt;
  ClientToScreen(hwnd(), &gesture.ptAction);
  gesture.dwItemSpec = reinterpret_cast<DWORD_PTR>(onItem ? node->Handle() : nullptr);
  // A nonzero answer from the parent skips the recogniser. Once a hold is recognised, the press is
  // not tracked and so ends in neither a click nor a drag.
  if (!NotifyParent(&gesture.hdr, NM_RECOGNIZEGESTURE) &&
      RecognizeHold(hwnd(), gesture.ptAction, gesture.dwItemSpec)) {
    return;
  }
  if (onItem && !items_.Find(node->Handle())) return;
  tracking_ = true;
  pressPoint_ = pt;
  pressItem_ = onItem ? node : nullptr;
  pressFlags_ = hit.flags;
  // Only a second tap edits: the first one into an unfocused tree just
  // brings it forward, even onto the selected item.
  editOnRelease_ = wasCaret && hadFocus && (hit.flags & TVHT_ONITEMLABEL) && (Style() & TVS_EDITLABELS);
  // With the capture, the move and the release reach the tree even when the stylus leaves its
  // window.
  SetCapture(hwnd());
}

void TreeViewControl::OnMouseMove(POINT pt, WPARAM keys) {
  if (barPen_.Dragging()) {
    SetTop(barPen_.DragTo(Bar(), pt));
    return;
  }
  if (!tracking_ || !(keys & MK_LBUTTON) || !pressItem_) return;
  int dx = std::abs(pt.x - pressPoint_.x), dy = std::abs(pt.y - pressPoint_.y);
  // Movement up to and including the system distance is still a tap: with a metric of 4, 4 pixels
  // do nothing and 5 start a drag.
  if (dx <= GetSystemMetrics(SM_CXDRAG) && dy <= GetSystemMetrics(SM_CYDRAG)) return;
  // Cleared before the parent hears of the drag, so TVN_BEGINDRAG goes out once per press and the
  // later release sends no NM_CLICK. The capture is given up first too, leaving the parent free to
  // take it.
  tracking_ = editOnRelease_ = false;
  if (GetCapture() == hwnd()) ReleaseCapture();
  if (!(Style() & TVS_DISABLEDRAGDROP)) NotifyTree(TVN_BEGINDRAG, 0, nullptr, pressItem_, pressPoint_);
}

void TreeViewControl::OnButtonUp(POINT pt) {
  if (barPen_.Dragging()) {
    barPen_.Release();
    if (GetCapture() == hwnd()) ReleaseCapture();
    return;
  }
  if (!tracking_) return;
  tracking_ = false;
  if (GetCapture() == hwnd()) ReleaseCapture();
  // NM_CLICK goes out for a press on empty space as well. The parent can delete the item or start
  // another press while handling it, hence the local copy and the lookup after it.
  TreeNode* pressed = pressItem_;
  NMHDR hdr{};
  LRESULT handled = NotifyParent(&hdr, NM_CLICK);
  if (!pressed || !items_.Find(pressed->Handle())) return;
  if (!handled && (pressFlags_ & TVHT_ONITEMSTATEICON) && (Style() & TVS_CHECKBOXES)) ToggleCheck(pressed);
  if (editOnRelease_) {
    editOnRelease_ = false;
    // The label is tested again where the stylus came up: sliding off it within the drag distance,
    // or a caret moved by the parent, means no edit.
    TVHITTESTINFO hit = HitTest(pt);
    if (hit.hItem == pressed->Handle() && (hit.flags & TVHT_ONITEMLABEL) && pressed == caret_) BeginEdit(pressed);
  }
}

void TreeViewControl::ToggleCheck(TreeNode* node) {
  // Only state image 2 turns into 1; any other value, including no state image, turns into 2. The
  // mask macro shifts the index into bits 12 to 15, so 2 is stored as 0x2000.
  int next = node->StateImage() == 2 ? 1 : 2;
  node->state = (node->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(next);
  Refresh();
}

// --- Keys --------------------------------------------------------------------

void TreeViewControl::OnKey(UINT vk) {
  NMTVKEYDOWN key{};
  key.wVKey = static_cast<WORD>(vk);
  // A character key the parent answers for is not the tree's any more.
  if (NotifyParent(&key.hdr, TVN_KEYDOWN) && vk == VK_SPACE) return;
  const auto& rows = items_.Rows();
  if (rows.empty()) return;
  int last = static_cast<int>(rows.size()) - 1;
  // Without a caret the row is -1, which makes both Up and Down land on row 0 through the clamping
  // below.
  int row = caret_ ? items_.RowOf(caret_) : -1;
  // One row of the old page stays in view: with 10 visible rows a page key moves by 9.
  int page = std::max(1, VisibleCount() - 1);
  int to = -1;
  switch (vk) {
    case VK_UP: to = std::max(0, row - 1); break;
    case VK_DOWN: to = std::min(last, row + 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = last; break;
    case VK_PRIOR: to = std::max(0, row - page); break;
    case VK_NEXT: to = std::min(last, std::max(0, row) + page); break;
    case VK_LEFT:
      if (!caret_) break;
      // Left first collapses an open item and only on the next press goes to the parent; a
      // top-level item has no parent to go to, as the root is not a row.
      if (caret_->Expanded() && HasButton(caret_)) Expand(caret_, TVE_COLLAPSE, true);
      else if (caret_->parent != items_.Root()) SelectCaret(caret_->parent, TVC_BYKEYBOARD);
      return;
    case VK_RIGHT:
      if (!caret_) break;
      if (!caret_->Expanded() && HasButton(caret_)) Expand(caret_, TVE_EXPAND, true);
      else if (caret_->first) SelectCaret(caret_->first, TVC_BYKEYBOARD);
      return;
    case VK_ADD:
      if (caret_) Expand(caret_, TVE_EXPAND, true);
      return;
    case VK_SUBTRACT:
      if (caret_) Expand(caret_, TVE_COLLAPSE, true);
      return;
    case VK_SPACE:
      if (caret_ && (Style() & TVS_CHECKBOXES)) ToggleCheck(caret_);
      return;
    case VK_RETURN: {
      NMHDR hdr{};
      NotifyParent(&hdr, NM_RETURN);
      return;
    }
    case VK_F2:
      if (caret_ && (Style() & TVS_EDITLABELS)) BeginEdit(caret_);
      return;
    default: return;
  }
  // A target of -1 means that no move was asked for; a target equal to the current row sends no
  // selection notifications.
  if (to >= 0 && to != row) SelectCaret(rows[static_cast<size_t>(to)], TVC_BYKEYBOARD);
}

// --- Scrolling ---------------------------------------------------------------

ScrollBarLayout TreeViewControl::Bar() {
  const RECT client = ClientRect();
  const RECT area{client.right - GetSystemMetrics(SM_CXVSCROLL), 0, client.right, client.bottom};
  // Positions are row indexes: 50 rows with 10 visible give a range of 0 to 49 and a page of 10.
  return {area, true, 0, std::max(0, static_cast<int>(items_.Rows().size()) - 1),
          static_cast<UINT>(std::max(1, VisibleCount()))};
}

// A tap on the bar: a row or a page, or the thumb taken. False off the bar.
bool TreeViewControl::ScrollBarTap(POINT pt) {
  return ScrollBarShown() && barPen_.Press(hwnd(), Bar(), pt, top_, [this](int code) { OnVScroll(code, 0); });
}

void TreeViewControl::OnVScroll(int code, int pos) {
  int page = std::max(1, VisibleCount());
  switch (code) {
    // If the top row is cut, one line up only uncovers it: from row 7 with 5 pixels cut the first
    // step goes to row 7 whole, the next to row 6.
    case SB_LINEUP: SetTop(topCut_ > 0 ? top_ : top_ - 1); break;
    case SB_LINEDOWN: SetTop(top_ + 1); break;
    case SB_PAGEUP: SetTop(top_ - page); break;
    case SB_PAGEDOWN: SetTop(top_ + page); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: SetTop(pos); break;
    case SB_TOP: SetTop(0); break;
    case SB_BOTTOM: SetTop(MaxTop()); break;
    default: break;
  }
}

// --- Label editing -----------------------------------------------------------

HWND TreeViewControl::BeginEdit(TreeNode* node) {
  if (edit_) EndEdit(false);
  // Ending the previous edit notifies the parent, which may have deleted this item.
  if (!items_.Find(node->Handle())) return nullptr;
  // Scrolling comes before ItemRect, since the editor is placed at the label's position on screen.
  ShowItem(node);
  std::u16string text = DisplayText(node);
  RECT rc{};
  ItemRect(node, true, &rc);
  rc.right = std::max<LONG>(rc.right, ContentWidth());
  // The editor exists (hidden) while the parent is asked, so that it can
  // reach it through TVM_GETEDITCONTROL.
  HWND edit = CreateWindowEx(0, u"EDIT", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, rc.left, rc.top,
                             rc.right - rc.left, rc.bottom - rc.top, hwnd(), nullptr, nullptr, nullptr);
  if (!edit) return nullptr;
  SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(ItemFont(node)), FALSE);
  // The editor's Enter and Escape end the edit; its procedure is kept in
  // its user data, which nobody else uses on an editor of ours.
  SetWindowLong(edit, GWL_USERDATA, GetWindowLong(edit, GWL_WNDPROC));
  SetWindowLong(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&TreeViewControl::EditProc));
  edit_ = edit;
  editItem_ = node;
  NMTVDISPINFO info{};
  FillItem(info.item, node);
  info.item.mask |= TVIF_TEXT;
  info.item.pszText = text.data();
  // The count includes the terminator, so "abc" gives 4.
  info.item.cchTextMax = static_cast<int>(text.size()) + 1;
  // Three outcomes stop the edit here: the parent refuses, the edit was ended or replaced during
  // the notification, or the item is gone. The members are cleared only if they still refer to
  // this editor, so a newer edit is left alone.
  if (NotifyParent(&info.hdr, TVN_BEGINLABELEDIT) || edit_ != edit || !items_.Find(node->Handle())) {
    if (edit_ == edit) {
      edit_ = nullptr;
      editItem_ = nullptr;
    }
    if (IsWindow(edit)) DestroyWindow(edit);
    return nullptr;
  }
  ShowWindow(edit, SW_SHOW);
  SendMessage(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
  return edit;
}

BOOL TreeViewControl::EndEdit(bool cancel) {
  if (!edit_) return FALSE;
  HWND edit = edit_;
  TreeNode* node = editItem_;
  // Cleared before anything that can call back: hiding the editor, moving the focus and notifying
  // the parent may all re-enter EndEdit, which then returns FALSE at once.
  edit_ = nullptr;
  editItem_ = nullptr;
  int n = GetWindowTextLength(edit);
  std::u16string text(static_cast<size_t>(n) + 1, u'\0');
  n = GetWindowText(edit, text.data(), n + 1);
  text.resize(static_cast<size_t>(std::max(0, n)));
  // Asked before the editor is hidden; the tree takes the focus only if the editor had it, not
  // from another window.
  bool hadFocus = GetFocus() == edit;
  ShowWindow(edit, SW_HIDE);
  if (hadFocus) SetFocus(hwnd());
  // Destroyed later: this may run inside one of the editor's own messages.
  PostMessage(hwnd(), kTreeDestroyEdit, reinterpret_cast<WPARAM>(edit), 0);
  if (!items_.Find(node->Handle())) return TRUE;
  NMTVDISPINFO info{};
  FillItem(info.item, node);
  info.item.mask |= TVIF_TEXT;
  // A null text tells the parent that the edit was cancelled.
  info.item.pszText = cancel ? nullptr : text.data();
  info.item.cchTextMax = static_cast<int>(text.size()) + 1;
  LRESULT keep = NotifyParent(&info.hdr, TVN_ENDLABELEDIT);
  if (!cancel && keep && items_.Find(node->Handle())) {
    // An item whose text is asked for stores none, so the accepted text is handed to the parent
    // with TVN_SETDISPINFO.
    if (node->textCallback) {
      NMTVDISPINFO set{};
      FillItem(set.item, node);
      set.item.mask |= TVIF_TEXT;
      set.item.pszText = text.data();
      NotifyParent(&set.hdr, TVN_SETDISPINFO);
    } else {
      node->text = text;
    }
  }
  Refresh();
  return TRUE;
}

LRESULT TreeViewControl::EditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto original = reinterpret_cast<WNDPROC>(GetWindowLong(edit, GWL_USERDATA));
  if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    SendMessage(GetParent(edit), TVM_ENDEDITLABELNOW, wParam == VK_ESCAPE, 0);
    return 0;
  }
  // The key press that ended the edit is followed by its character message, which is swallowed
  // here so that the edit control does not act on it.
  if (msg == WM_CHAR && (wParam == u'\r' || wParam == 0x1B)) return 0;
  // Asks a dialog's keyboard handling to leave Enter and Escape to the editor instead of pressing
  // a dialog button.
  if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS | (original ? CallWindowProc(original, edit, msg, wParam, lParam) : 0);
  return original ? CallWindowProc(original, edit, msg, wParam, lParam) : DefWindowProc(edit, msg, wParam, lParam);
}

}  // namespace platform::controls
