/*
 * Adds icon tap zones, a long press of Enter, children filled on demand and drag and drop to a
 * tree of tasks. Icon taps and finished drops go to the parent as messages; the tree does not
 * change the tasks itself. Pending children are filled through the owner's callback just before
 * their row expands. A drag runs from OnBeginDrag through mouse moves and timer ticks to
 * FinishDrag or CancelDrag, or ends in ForgetDragRow when one of its rows is deleted. EndDragImage
 * must come before the capture is released, since losing it during a drag cancels the drag.
 */
#include "ui/pages/MyTreeCtrl.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/TodoItem.h"
#include "model/TodoListRow.h"
#include "platform/gui/Input.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/ClientDC.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "storage/CommonHelpers.h"
#include "storage/DatabaseConfig.h"
#include "storage/Log.h"
#include "storage/MainLog.h"
#include "ui/pages/ControlGestures.h"
#include "ui/pages/DisplayHelpers.h"
#include "ui/pages/TodoItemPainter.h"

namespace {

constexpr TCHAR kChildDropText[] = u"You cannot copy or move an item to its child item.";
// The drag scrolls while the stylus is this close to the top or bottom edge.
constexpr int kScrollMargin = 10;

}  // namespace

// The row under the stylus and the number of timer ticks it has been there. Trees share these two,
// so the start and the end of a drag both reset them.
HTREEITEM CMyTreeCtrl::s_hHoverItem = nullptr;
int CMyTreeCtrl::s_nHoverTicks = 0;

IMPLEMENT_DYNAMIC(CMyTreeCtrl, CWnd)

BEGIN_MESSAGE_MAP(CMyTreeCtrl, CTreeCtrl)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_WM_TIMER()
  ON_WM_CAPTURECHANGED()
  ON_WM_DESTROY()
  ON_NOTIFY_REFLECT_EX(TVN_BEGINDRAG, &CMyTreeCtrl::OnBeginDrag)
  ON_NOTIFY_REFLECT_EX(TVN_DELETEITEM, &CMyTreeCtrl::OnDeleteItem)
  ON_NOTIFY_REFLECT_EX(TVN_ITEMEXPANDING, &CMyTreeCtrl::OnItemExpanding)
  ON_NOTIFY_REFLECT_EX(ui::kGestureRecognize, &CMyTreeCtrl::OnGestureNotify)
  ON_NOTIFY_REFLECT_EX(ui::kGestureQuery, &CMyTreeCtrl::OnGestureNotify)
END_MESSAGE_MAP()

CMyTreeCtrl::CMyTreeCtrl(CAppContext& context) : m_context(context) {
  // The zones start as wide as the icons the painter draws beside rows.
  const int iconSize = GetItemIconSize(context);
  for (Zone* zone : {&m_star, &m_dueDate, &m_note, &m_reminder, &m_recurrence}) zone->width = iconSize;
  m_hMenu = LoadMenu(AfxGetResourceHandle(), kMenuResource);
  if (m_hMenu) m_hDropMenu = GetSubMenu(m_hMenu, kDropMenuPosition);
  if (!m_hDropMenu) GetLog()->Error(u"CMyTreeCtrl: menu %u has no drop menu.", kMenuResource);
}

CMyTreeCtrl::~CMyTreeCtrl() {
  if (m_bDragging) EndDragImage();
  StopLongPress();
  // Destroying the loaded menu destroys its popups too, so the drop menu needs no call of its own.
  if (m_hMenu) DestroyMenu(m_hMenu);
  DeleteFonts();
}

// --- tap zones ---------------------------------------------------------------

void CMyTreeCtrl::SetShowStar(BOOL show) { m_star.shown = show; }
void CMyTreeCtrl::SetShowNote(BOOL show) { m_note.shown = show; }
void CMyTreeCtrl::SetShowReminder(BOOL show) { m_reminder.shown = show; }
void CMyTreeCtrl::SetShowDueDate(BOOL show) { m_dueDate.shown = show; }
void CMyTreeCtrl::SetShowRecurrence(BOOL show) { m_recurrence.shown = show; }
void CMyTreeCtrl::SetStarWidth(int width) { m_star.width = width; }
void CMyTreeCtrl::SetNoteWidth(int width) { m_note.width = width; }
void CMyTreeCtrl::SetReminderWidth(int width) { m_reminder.width = width; }
void CMyTreeCtrl::SetDueDateWidth(int width) { m_dueDate.width = width; }
void CMyTreeCtrl::SetRecurrenceWidth(int width) { m_recurrence.width = width; }

BOOL CMyTreeCtrl::AnyZoneShown() const {
  return m_star.shown || m_note.shown || m_reminder.shown || m_dueDate.shown || m_recurrence.shown;
}

CTodoItem* CMyTreeCtrl::GetItemData(DWORD_PTR data) const {
  // The item data is one of two types, and only this flag tells which. It has to match what the
  // owner stored, or the cast reads the wrong object.
  if (!m_bItemsAreRows) return reinterpret_cast<CTodoItem*>(data);
  auto* row = reinterpret_cast<CTodoListRow*>(data);
  return row ? row->GetTodoItem() : nullptr;
}

BOOL CMyTreeCtrl::GetCheckBoxRect(HTREEITEM item, LPRECT rect) const {
  // The state image index sits in bits 12 to 15: 0x2000 gives 2. Index 0 means no image, hence no
  // check box.
  if (!item || !rect || !(GetItemState(item, TVIS_STATEIMAGEMASK) >> 12)) return FALSE;
  CImageList* states = GetImageList(TVSIL_STATE);
  int cx = 0, cy = 0;
  if (!states || !states->GetSafeHandle() || !ImageList_GetIconSize(states->GetSafeHandle(), &cx, &cy)) return FALSE;
  RECT text{};
  if (!GetItemRect(item, &text, TRUE)) return FALSE;
  // The box is centred on the text's height and ends at its left edge: text from 40 to 60 with an
  // image 16 high gives 42 to 58.
  const int top = text.top + (text.bottom - text.top - cy) / 2;
  *rect = {text.left - cx, top, text.left, top + cy};
  return TRUE;
}

// Works out which icon zone holds x by adding up widths leftwards from the row's right edge: star,
// note, reminder, due date, recurrence. The result 0 means an ordinary tap. The widths have to
// follow what the painter draws, or taps would go to the neighbouring icon.
UINT CMyTreeCtrl::ZoneMessage(HTREEITEM item, const CTodoItem& task, int x) {
  CAppSettings& settings = m_context.GetSettings();
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  const BOOL fixed = config ? config->GetShowFixedLabels() : FALSE;
  const BOOL fixedDueWidth = config ? config->GetShowFixedDueLabels() : FALSE;
  double due = 0.0, start = 0.0;
  const DWORD status = task.GetDateStatus(&due, &start);
  const BOOL hasNote = task.HasNote();
  const LONG recType = task.GetRecType();
  // Types 0 to 7 count as recurring; a negative or higher one does not.
  const BOOL recurs = recType >= 0 && recType <= 7;
  const BOOL reminderShown = CTodoItemPainter::IsReminderShown(task, m_context);
  const BOOL dueText = m_dueDate.Effective() > 0 && CTodoItemPainter::IsDateLabelDrawn(task, status, settings);

  // The row's right edge: the tree's rows end left of its scroll bar.
  RECT row{};
  if (!GetItemRect(item, &row, FALSE)) return 0;
  const int r = row.right;
  const int s = m_star.Effective();
  // With fixed labels a zone keeps its width even if the task has no such icon, so the zones
  // further left stay in place. Otherwise an absent icon takes no room and those zones move right.
  const int n = fixed || hasNote ? m_note.Effective() : 0;
  const int m = fixed || reminderShown ? m_reminder.Effective() : 0;
  int d = 0;
  if (fixed || dueText) {
    d = m_dueDate.Effective();
    if (dueText && !fixedDueWidth && d > 0) {
      CClientDC dc(this);
      // The label is measured in the small row font when one is set, because its width decides
      // where this zone ends and the recurrence zone begins. A text 50 wide makes a zone of 54.
      platform::gui::ScopedSelect font(dc.GetSafeHdc(), m_hSmallRowFont ? m_hSmallRowFont : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
      CString label = CTodoItemPainter::FormatDateLabel(task, settings);
      d = dc.GetTextExtent(label, label.GetLength()).cx + 4;
    }
  }
  const int c = fixed || recurs ? m_recurrence.Effective() : 0;

  // With the right edge at 240 and star and note 20 wide each, the star starts at 220 and the note
  // covers 200 to 220. The shared border 220 goes to the star, which is tested first. A zone hit
  // without its icon's content returns 0.
  if (m_star.shown && x >= r - s) return WM_STAR_ICON_TAPPED;
  if (m_note.shown && x >= r - s - n && x <= r - s) return hasNote ? WM_NOTE_ICON_TAPPED : 0;
  if (m_reminder.shown && x >= r - s - n - m && x <= r - s - n) return task.GetReminder() ? WM_REMINDER_ICON_TAPPED : 0;
  if (m_dueDate.shown && x >= r - s - n - m - d && x <= r - s - n - m)
    return task.HasDueDateInherited() ? WM_DUE_DATE_TAPPED : 0;
  if (m_recurrence.shown && x >= r - s - n - m - d - c && x <= r - s - n - m - d)
    return recurs ? WM_RECURRENCE_ICON_TAPPED : 0;
  return 0;
}

void CMyTreeCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  // A real tap ends what a long press of Enter started.
  if (!m_bSendingEmulatedTap) m_bEmulation = FALSE;
  // While a label is being edited, or with no zone shown, the tap is the base class's alone.
  if (GetEditControl() || !AnyZoneShown()) {
    CTreeCtrl::OnLButtonDown(nFlags, point);
    return;
  }
  CRect client;
  GetClientRect(&client);
  UINT flags = 0;
  HTREEITEM item = point.y > client.top && point.y < client.bottom ? HitTest(point, &flags) : nullptr;
  // TVHT_ONITEMRIGHT is accepted because the zones lie at the right end of the row, past its text.
  if (!item || !(flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT))) {
    CTreeCtrl::OnLButtonDown(nFlags, point);
    return;
  }
  // Noted before SelectItem runs; afterwards the tapped row would be the selected one and the
  // comparison would tell nothing.
  m_bSelectionChangedByTap = item != GetSelectedItem();
  if (m_bSelectionChangedByTap) {
    if (GetFocus() != this) SetFocus();
    SelectItem(item);
  }
  CTodoItem* task = GetItemTask(item);
  UINT message = task ? ZoneMessage(item, *task, point.x) : 0;
  if (!message) {
    CTreeCtrl::OnLButtonDown(nFlags, point);
    return;
  }
  // The base class does not see a tap on an icon, so such a tap starts neither a drag nor a label
  // edit.
  GetParent()->SendMessage(message, reinterpret_cast<WPARAM>(item), 0);
}

void CMyTreeCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // A double tap on a check box would toggle it twice.
  UINT flags = 0;
  if (HitTest(point, &flags) && (flags & TVHT_ONITEMSTATEICON)) return;
  CTreeCtrl::OnLButtonDblClk(nFlags, point);
}

BOOL CMyTreeCtrl::OnGestureNotify(NMHDR*, LRESULT* result) {
  // FALSE passes the notification on to the parent.
  if (!m_bNoTapAndHold) return FALSE;
  *result = 1;
  return TRUE;
}

// --- long press of Enter -----------------------------------------------------

void CMyTreeCtrl::StopLongPress() {
  ui::StopLongPressTimer(*this, m_nLongPressTimer);
}

void CMyTreeCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_RETURN) {
    // Only the first press starts the wait; the host's repeats do not.
    if (nRepCnt == 1 && !m_bEnterDown && !m_nLongPressTimer)
      m_nLongPressTimer = SetTimer(ui::kLongPressTimer, ui::kLongPressMs);
    // Stays set until the key goes up. Once the timer has fired it no longer blocks a new wait,
    // and this flag keeps the key still held from starting one.
    m_bEnterDown = TRUE;
    return;
  }
  StopLongPress();
  m_bEmulation = FALSE;
  CTreeCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CMyTreeCtrl::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_RETURN) {
    m_bEnterDown = FALSE;
    m_bEmulation = FALSE;  // the held press is over
    // A timer still pending means that the key came up before the long press was reached.
    if (m_nLongPressTimer) {  // a short press
      StopLongPress();
      // Without a selected row the rectangle stays empty and the button-up goes to (0, 0).
      CRect text(0, 0, 0, 0);
      if (HTREEITEM item = GetSelectedItem()) GetItemRect(item, &text, TRUE);
      SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(text.left, text.top));
      // Posted, so that this handler has returned before the parent acts on it.
      GetParent()->PostMessage(WM_SHOW_ITEM_DETAILS, reinterpret_cast<WPARAM>(m_hWnd));
    }
    return;
  }
  StopLongPress();
  m_bEmulation = FALSE;
  CTreeCtrl::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CMyTreeCtrl::OnLongPress() {
  StopLongPress();
  if (!ui::IsEnterHeld()) return;
  CPoint point;
  CRect rect;
  HTREEITEM item = GetSelectedItem();
  if (item && GetItemRect(item, &rect, TRUE)) {
    // A row scrolled off to the left still gets a point inside the tree: left -10 gives 50 + 16 =
    // 66, left 30 gives 46. On a VGA screen the step is 32, giving 82 and 62.
    point.x = (rect.left < 0 ? 50 : rect.left) + (IsVGAScreen() ? 32 : 16);
    // Top -4 counts as 1, so with bottom 16 the tap is at y 8, inside the visible part.
    point.y = ((rect.top < 0 ? 1 : rect.top) + rect.bottom) / 2;
  } else {
    GetClientRect(&rect);
    rect.OffsetRect(20, 20);
    point = CPoint(rect.left, rect.top);
  }
  m_bEmulation = TRUE;
  // Tells OnLButtonDown that this tap is not a real one, so it leaves m_bEmulation set.
  // SendMessage returns after the tap was handled, so the flag covers exactly that call.
  m_bSendingEmulatedTap = TRUE;
  SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
  m_bSendingEmulatedTap = FALSE;
}

void CMyTreeCtrl::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == ui::kLongPressTimer) {
    OnLongPress();
  } else if (nIDEvent == kDragTimer) {
    // Killing a timer does not remove a tick already in the queue, so one may still arrive after
    // the drag.
    if (m_bDragging) DragTick();
  } else {
    CTreeCtrl::OnTimer(nIDEvent);
  }
}

// --- fonts -------------------------------------------------------------------

void CMyTreeCtrl::SetFonts(HFONT rowFont, HFONT smallRowFont) {
  // The tree owns the fonts it is given and deletes them when they are replaced. The window is
  // moved to the new font first, because WM_SETFONT makes no copy and the control would go on
  // drawing with a deleted one.
  HFONT oldRow = m_hRowFont, oldSmall = m_hSmallRowFont;
  m_hRowFont = rowFont;
  m_hSmallRowFont = smallRowFont;
  if (m_hWnd && (oldRow || oldSmall)) {
    auto current = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    if (current && (current == oldRow || current == oldSmall))
      SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(rowFont), FALSE);
  }
  // Passing the same handle again keeps the font alive.
  if (oldRow && oldRow != rowFont) DeleteObject(oldRow);
  if (oldSmall && oldSmall != smallRowFont) DeleteObject(oldSmall);
}

void CMyTreeCtrl::DeleteFonts() {
  // The destructor comes here too, when the window may already be gone; the fonts still have to be
  // deleted then.
  if (m_hWnd && IsWindow(m_hWnd)) {
    auto current = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    if (current && (current == m_hRowFont || current == m_hSmallRowFont)) SendMessage(WM_SETFONT, 0, FALSE);
  }
  if (m_hRowFont) DeleteObject(m_hRowFont);
  if (m_hSmallRowFont) DeleteObject(m_hSmallRowFont);
  m_hRowFont = m_hSmallRowFont = nullptr;
}

void CMyTreeCtrl::OnDestroy() {
  // Done while the window still exists, because cancelling kills a timer, releases the capture and
  // selects a row.
  if (m_bDragging) CancelDrag();
  StopLongPress();
  CTreeCtrl::OnDestroy();
}

// --- items -------------------------------------------------------------------

void CMyTreeCtrl::MarkChildrenPending(HTREEITEM item) {
  // The insert fails for a row that is already marked, so marking twice changes nothing.
  if (item == nullptr || !m_pendingItems.insert(item).second) return;
  // The button shows as long as the owner's painter says there are children.
  TVITEM tvi{};
  tvi.mask = TVIF_CHILDREN;
  tvi.hItem = item;
  tvi.cChildren = I_CHILDRENCALLBACK;
  SetItem(&tvi);
}

BOOL CMyTreeCtrl::EnterPendingChildren(HTREEITEM item) {
  // The mark is removed before the filler runs, so a filler that expands this same row does not
  // fill it twice.
  if (m_pendingItems.erase(item) == 0) return FALSE;
  if (m_childFiller) m_childFiller(item);
  return TRUE;
}

BOOL CMyTreeCtrl::HasChildRows(HTREEITEM item) const {
  return item != nullptr && (HasPendingChildren(item) || GetChildItem(item) != nullptr);
}

BOOL CMyTreeCtrl::Expand(HTREEITEM item, UINT code) {
  // The mask drops extra flags and leaves collapse, expand or toggle. A toggle fills only a row
  // that is closed, since on an open row it collapses. OnItemExpanding does the same for rows
  // opened by the control itself.
  const UINT action = code & TVE_TOGGLE;
  if (action == TVE_EXPAND || (action == TVE_TOGGLE && !(GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED)))
    EnterPendingChildren(item);
  return CTreeCtrl::Expand(item, code);
}

BOOL CMyTreeCtrl::DeleteAllItems() {
  // Cleared first, so the delete notifications that follow have no marks left to look up.
  m_pendingItems.clear();
  return CTreeCtrl::DeleteAllItems();
}

BOOL CMyTreeCtrl::OnDeleteItem(NMHDR* header, LRESULT*) {
  HTREEITEM item = reinterpret_cast<NMTREEVIEW*>(header)->itemOld.hItem;
  // A mark left behind would make a later row with the same handle count as pending.
  if (!m_pendingItems.empty()) m_pendingItems.erase(item);
  ForgetDragRow(item);
  return FALSE;  // the owner sees it too
}

BOOL CMyTreeCtrl::OnItemExpanding(NMHDR* header, LRESULT*) {
  const auto* info = reinterpret_cast<NMTREEVIEW*>(header);
  if ((info->action & TVE_TOGGLE) == TVE_EXPAND) EnterPendingChildren(info->itemNew.hItem);
  return FALSE;  // the owner sees it too
}

BOOL CMyTreeCtrl::IsItem(HTREEITEM item) const {
  // Asking for the state is a probe: the call fails when the handle does not name a row.
  TVITEM tvi{TVIF_STATE, item, 0, 0, nullptr, 0, 0, 0, 0, 0};
  return item && GetItem(&tvi);
}

BOOL CMyTreeCtrl::IsAncestor(HTREEITEM ancestor, HTREEITEM item) const {
  // The walk starts at the parent, so a row does not count as its own ancestor.
  for (HTREEITEM p = item ? GetParentItem(item) : nullptr; p; p = GetParentItem(p))
    if (p == ancestor) return TRUE;
  return FALSE;
}

// --- drag and drop -----------------------------------------------------------

BOOL CMyTreeCtrl::OnBeginDrag(NMHDR* header, LRESULT* result) {
  if (!m_bDragEnabled || m_bDragging) return FALSE;
  auto* info = reinterpret_cast<NMTREEVIEW*>(header);
  *result = 0;
  m_hDragSource = info->itemNew.hItem;
  m_hDropTarget = nullptr;
  m_pDragImage = nullptr;
  m_bOwnsDragImage = FALSE;
  if (m_context.GetSettings().m_nEnableDragImage) {
    m_pDragImage = CreateDragImage(m_hDragSource);
    // An image made here is the tree's to delete; the lists from the context are borrowed. The
    // flag carries that difference to EndDragImage.
    m_bOwnsDragImage = m_pDragImage != nullptr;
    if (!m_pDragImage) m_pDragImage = m_context.GetImageList(IMAGELIST_POINTER);
  } else {
    m_pDragImage = m_context.GetImageList(IMAGELIST_BLANK);
  }
  m_bDragging = TRUE;
  s_hHoverItem = nullptr;
  s_nHoverTicks = 0;
  CPoint start = info->ptDrag;
  m_ptLastDrag = start;
  ClientToScreen(&m_ptLastDrag);
  if (m_pDragImage && m_pDragImage->GetSafeHandle()) {
    m_pDragImage->BeginDrag(0, CPoint(0, 0));
    // The image keeps x at 0 and follows the stylus only up and down.
    CImageList::DragEnter(this, CPoint(0, start.y));
  }
  // The capture brings moves and the button-up from outside the tree as well. The timer keeps
  // scrolling and hover expansion going while the stylus rests and sends no moves.
  SetCapture();
  SetTimer(kDragTimer, kDragTimerMs);
  return TRUE;
}

void CMyTreeCtrl::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bDragging) {
    CTreeCtrl::OnMouseMove(nFlags, point);
    return;
  }
  DragOver(point);
}

void CMyTreeCtrl::DragOver(CPoint client) {
  CPoint screen = client;
  ClientToScreen(&screen);
  CLog* log = GetLog();
  log->Write(u"Point    : %i, %i", client.x, client.y);
  log->Write(u"Last     : %i, %i", m_ptLastDrag.x, m_ptLastDrag.y);
  // Kept in screen coordinates; DragTick converts it back to the client area.
  m_ptLastDrag = screen;
  CImageList::DragMove(CPoint(0, client.y));
  log->Write(u"DragPoint: %i, %i", 0, client.y);
  HTREEITEM target = HitTest(client);
  // Off the rows the last target stays, so letting go below the last row still drops on the row
  // passed before.
  if (!target) return;
  CRect rc;
  if (GetItemRect(target, &rc, FALSE)) log->Write(u"Item rect: %i, %i, %i, %i", rc.left, rc.top, rc.right, rc.bottom);
  m_hDropTarget = target;
  // The image is hidden while the rows repaint, and UpdateWindow makes them do so at once;
  // otherwise the image would leave traces on the rows.
  CImageList::DragShowNolock(FALSE);
  SelectDropTarget(target);
  SelectItem(target);
  UpdateWindow();
  CImageList::DragShowNolock(TRUE);
}

void CMyTreeCtrl::DragTick() {
  CPoint client = m_ptLastDrag;
  ScreenToClient(&client);
  HTREEITEM item = HitTest(client);
  CRect rc;
  // A tick snaps the image to the top of the row, while a move puts it at the stylus.
  if (item && GetItemRect(item, &rc, FALSE)) CImageList::DragMove(CPoint(0, rc.top));
  else CImageList::DragMove(CPoint(0, client.y));
  if (item && item == s_hHoverItem) {
    ++s_nHoverTicks;
  } else {
    s_hHoverItem = item;
    // The first tick on a row counts as 1, and leaving the rows resets the count to 0.
    s_nHoverTicks = item ? 1 : 0;
  }
  if (item) {
    // The equality lets a row be expanded at a single tick of one stay; to try again the stylus
    // has to leave it and come back.
    if (s_nHoverTicks == kHoverExpandTicks && ItemHasChildren(item) && !(GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED))
      Expand(item, TVE_EXPAND);
    m_hDropTarget = item;
    CImageList::DragShowNolock(FALSE);
    SelectDropTarget(item);
    SelectItem(item);
    UpdateWindow();
    CImageList::DragShowNolock(TRUE);
  }
  CRect client_rc;
  GetClientRect(&client_rc);
  // In a client area from 0 to 200, y from 1 to 9 scrolls a line up per tick and y above 190 a
  // line down, also below the tree.
  if (client.y > client_rc.top && client.y < client_rc.top + kScrollMargin) {
    SendMessage(WM_VSCROLL, SB_LINEUP, 0);
  } else if (client.y > client_rc.bottom - kScrollMargin) {
    SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  }
}

void CMyTreeCtrl::EndDragImage() {
  // Cleared first, so that the capture change caused by the callers' ReleaseCapture no longer
  // finds a drag to cancel. The source and target stay set, because FinishDrag compares them once
  // its menu has closed.
  m_bDragging = FALSE;
  if (m_hWnd) KillTimer(kDragTimer);
  CImageList::DragLeave(this);
  CImageList::EndDrag();
  if (m_bOwnsDragImage) delete m_pDragImage;
  m_pDragImage = nullptr;
  m_bOwnsDragImage = FALSE;
  s_hHoverItem = nullptr;
  s_nHoverTicks = 0;
}

void CMyTreeCtrl::CancelDrag() {
  HTREEITEM source = m_hDragSource;
  EndDragImage();
  if (GetCapture() == this) ReleaseCapture();
  SelectDropTarget(nullptr);
  // The drag moved the selection along with the stylus, so it goes back to the source, provided
  // that row still exists.
  if (IsItem(source)) SelectItem(source);
}

// Its handle may soon name another row: the drag ends without a drop, and
// a drop menu that is open finds it gone.
void CMyTreeCtrl::ForgetDragRow(HTREEITEM item) {
  if (item == nullptr || (item != m_hDragSource && item != m_hDropTarget)) return;
  m_hDragSource = m_hDropTarget = nullptr;
  // Without a running drag the drop menu may be open; clearing the two handles is then enough for
  // FinishDrag to give up.
  if (!m_bDragging) return;
  EndDragImage();
  if (GetCapture() == this) ReleaseCapture();
}

void CMyTreeCtrl::OnCaptureChanged(CWnd* pWnd) {
  // A drag whose capture went elsewhere (a message box, a menu) would never
  // see its button-up.
  if (m_bDragging && pWnd != this) CancelDrag();
  CTreeCtrl::OnCaptureChanged(pWnd);
}

void CMyTreeCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
  CTreeCtrl::OnLButtonUp(nFlags, point);
  if (m_bDragging) FinishDrag(point);
}

void CMyTreeCtrl::FinishDrag(CPoint client) {
  // Local copies, because a row deleted while the menu is open clears the members; the comparison
  // after the menu detects that.
  HTREEITEM source = m_hDragSource, target = m_hDropTarget;
  EndDragImage();
  if (GetCapture() == this) ReleaseCapture();
  SelectDropTarget(nullptr);
  if (!IsItem(source) || !IsItem(target)) {
    if (IsItem(source)) SelectItem(source);
    return;
  }
  if (source == target) return;
  if (IsAncestor(source, target)) {
    AfxMessageBox(kChildDropText, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Expanding also fills the target's pending children before the menu opens.
  Expand(target, TVE_EXPAND);
  // Applies when there is no drop menu to ask with.
  UINT command = ID_DROP_MOVE_AS_SIBLING;
  if (HMENU menu = GetDropMenu()) {
    CPoint screen = client;
    ClientToScreen(&screen);
    UINT align = m_context.GetSettings().m_bLeftHandPopupMenus ? TPM_LEFTALIGN : TPM_RIGHTALIGN;
    // TPM_RETURNCMD hands back the choice instead of sending a command, and 0 when the menu is
    // dismissed.
    command = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | align, screen.x, screen.y, 0, m_hWnd, nullptr));
  }
  // The rows went while the menu was open.
  if (source != m_hDragSource || target != m_hDropTarget) return;
  if (command == 0 || command == ID_DROP_CANCEL || !IsItem(source) || !IsItem(target)) {
    if (IsItem(source)) SelectItem(source);
    return;
  }
  SelectItem(target);
  // The last two fields say whether to copy and whether to drop as a child: copy as child gives 1
  // and 1, move as sibling 0 and 0.
  DROP_ITEM_DATA record{reinterpret_cast<UINT_PTR>(source), reinterpret_cast<UINT_PTR>(target),
                        command == ID_DROP_COPY_AS_CHILD || command == ID_DROP_COPY_AS_SIBLING ? 1u : 0u,
                        command == ID_DROP_MOVE_AS_CHILD || command == ID_DROP_COPY_AS_CHILD ? 1u : 0u};
  // Sent rather than posted, because the record lives on this stack frame.
  GetParent()->SendMessage(WM_DROP_ITEM, reinterpret_cast<WPARAM>(m_hWnd), reinterpret_cast<LPARAM>(&record));
}
