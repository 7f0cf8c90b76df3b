// CMyTreeCtrl: the tree view in which the outline page, the to-do list page
// and the dependencies dialog show tasks. Its rows are drawn by a
// CTodoItemPainter (TodoItemPainter.h) that the owner binds to it; the
// control itself does three things:
//
// Tap zones. The painter draws, from the right edge of each row leftwards,
// the star, the note icon, the reminder icon, the date label and the
// recurrence icon. A tap on one of those zones is sent to the parent, and the
// tree does not see it:
//   WM_STAR_ICON_TAPPED, WM_NOTE_ICON_TAPPED, WM_REMINDER_ICON_TAPPED,
//   WM_DUE_DATE_TAPPED, WM_RECURRENCE_ICON_TAPPED (app/AppMessages.h):
//   wParam the tree item, lParam 0, sent.
// A zone answers only for a task that has what it shows (a note, a reminder,
// an own or inherited due date, a recurrence); other taps there are ordinary
// taps. The zones exist while switched on (SetShow...) and are as wide as the
// painter's slots: CTodoItemPainter::ApplyTapZones sets both, so a tap
// always hits the icon drawn there. Before the zone is looked at, a tap on an
// unselected row selects it; IsSelectionChangedByTap tells the owner whether
// the last such tap moved the selection (a page refuses a caption edit then).
//
// Long press of Enter. Holding Enter acts as a tap held on the selected row
// (the shell's tap-and-hold, so the owner's row menu opens; IsEmulatingTap
// is TRUE meanwhile). A short press asks the parent for the row's details
// (WM_SHOW_ITEM_DETAILS posted, wParam the tree's window).
//
// Drag and drop (SetDragEnabled). A task dragged onto another row opens the
// drop menu (Move or Copy, as child or as sibling; popup 7 of menu 144) where
// the stylus is lifted; the choice is sent to the parent as WM_DROP_ITEM
// (wParam the tree's window, lParam a DROP_ITEM_DATA valid during the send).
// Hovering over a collapsed row for five ticks of 75 ms opens it, and the
// tree scrolls while the stylus is near its top or bottom edge. A drop onto
// the dragged row's own subtree is refused with a message. A drag whose row
// or drop row goes (with its task) ends without a drop.
//
// Item data are CTodoItem pointers, or, with SetItemsAreRows, CTodoListRow
// pointers (the to-do list page); GetItemData maps either to the task.
//
// The control reads the device-wide and per-file settings of the context it
// was made with. UI thread only.
#pragma once

#include "platform/gui/controls/TreeCtrl.h"
#include "platform/gui/gdi/ImageList.h"
#include "resources/include/control_commands.rh"

#include <functional>
#include <unordered_set>

class CAppContext;
class CTodoItem;

CAppContext& GetAppContext();

class CMyTreeCtrl : public CTreeCtrl {
  DECLARE_DYNAMIC(CMyTreeCtrl)

 public:
  // The drop menu (its commands are in control_commands.rh).
  static constexpr UINT kMenuResource = 144;
  static constexpr int kDropMenuPosition = 7;
  // The drag's hover and auto-scroll timer.
  static constexpr UINT_PTR kDragTimer = 987;
  static constexpr UINT kDragTimerMs = 75;
  static constexpr int kHoverExpandTicks = 5;

  explicit CMyTreeCtrl(CAppContext& context = GetAppContext());
  ~CMyTreeCtrl() override;
  CMyTreeCtrl(const CMyTreeCtrl&) = delete;
  CMyTreeCtrl& operator=(const CMyTreeCtrl&) = delete;

  // --- tap zones ---
  // A zone's width in effect is its stored width while it is shown, else 0.
  void SetShowStar(BOOL show);
  void SetShowNote(BOOL show);
  void SetShowReminder(BOOL show);
  void SetShowDueDate(BOOL show);
  void SetShowRecurrence(BOOL show);
  void SetStarWidth(int width);
  void SetNoteWidth(int width);
  void SetReminderWidth(int width);
  void SetDueDateWidth(int width);
  void SetRecurrenceWidth(int width);
  int GetStarWidth() const { return m_star.Effective(); }
  int GetNoteWidth() const { return m_note.Effective(); }
  int GetReminderWidth() const { return m_reminder.Effective(); }
  int GetDueDateWidth() const { return m_dueDate.Effective(); }
  int GetRecurrenceWidth() const { return m_recurrence.Effective(); }
  BOOL IsSelectionChangedByTap() const { return m_bSelectionChangedByTap; }

  // --- behaviour switches ---
  // With no-tap-and-hold the control answers its own gesture notifications
  // (codes -16 and -50, reflected by the parent) with 1.
  void SetNoTapAndHold(BOOL noTapAndHold) { m_bNoTapAndHold = noTapAndHold; }
  void SetDragEnabled(BOOL enabled) { m_bDragEnabled = enabled; }
  void SetItemsAreRows(BOOL rows) { m_bItemsAreRows = rows; }
  BOOL IsItemsAreRows() const { return m_bItemsAreRows; }
  // Off: a drop takes "Move as sibling" without asking.
  void SetDropMenuEnabled(BOOL enabled) { m_bDropMenuEnabled = enabled; }
  // The drop menu while enabled, else null (owned here).
  HMENU GetDropMenu() const { return m_bDropMenuEnabled ? m_hDropMenu : nullptr; }
  // TRUE from the moment a long press of Enter sent its tap until Enter is
  // let go (or another key or a real tap comes).
  BOOL IsEmulatingTap() const { return m_bEmulation; }
  BOOL IsDragging() const { return m_bDragging; }

  // --- items ---
  using CTreeCtrl::GetItemData;
  // The task that an item's data stand for (the row's task with items-are-rows;
  // null for a header row).
  CTodoItem* GetItemData(DWORD_PTR data) const;
  CTodoItem* GetItemTask(HTREEITEM item) const { return item ? GetItemData(CTreeCtrl::GetItemData(item)) : nullptr; }
  // The row's check box (its state image, just left of the text); FALSE when
  // the item shows none or is not on a visible row.
  BOOL GetCheckBoxRect(HTREEITEM item, LPRECT rect) const;

  // --- children entered when wanted ---
  // An owner may leave the children of a collapsed item out until they are
  // wanted: it marks the item pending (it shows its button meanwhile) and
  // the filler enters them. They are entered before the item expands (by a
  // person, by the owner, by a drag's hover or drop) and when the owner's
  // painter walks or searches below it; a filler also clears the mark.
  using ChildFiller = std::function<void(HTREEITEM item)>;
  void SetChildFiller(ChildFiller filler) { m_childFiller = std::move(filler); }
  void MarkChildrenPending(HTREEITEM item);
  void ClearChildrenPending(HTREEITEM item) { m_pendingItems.erase(item); }
  BOOL HasPendingChildren(HTREEITEM item) const { return m_pendingItems.count(item) != 0; }
  // Enters a pending item's children now; FALSE when none were pending.
  BOOL EnterPendingChildren(HTREEITEM item);
  // Whether the item has children, entered or pending.
  BOOL HasChildRows(HTREEITEM item) const;
  // CTreeCtrl's, with the children entered first when it expands.
  BOOL Expand(HTREEITEM item, UINT code);
  BOOL DeleteAllItems();

  // --- fonts ---
  // Takes both fonts (deleting the previous ones). The window font follows
  // the row font when it was one of the old fonts.
  void SetFonts(HFONT rowFont, HFONT smallRowFont);
  HFONT GetRowFont() const { return m_hRowFont; }
  HFONT GetSmallRowFont() const { return m_hSmallRowFont; }
  void DeleteFonts();

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg void OnDestroy();
  afx_msg BOOL OnBeginDrag(NMHDR* header, LRESULT* result);
  afx_msg BOOL OnGestureNotify(NMHDR* header, LRESULT* result);
  afx_msg BOOL OnDeleteItem(NMHDR* header, LRESULT* result);
  afx_msg BOOL OnItemExpanding(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  struct Zone {
    BOOL shown = TRUE;
    int width = 0;
    int Effective() const { return shown ? width : 0; }
  };

  // The zone message a tap at x on the row of `item` (showing `task`)
  // stands for, or 0 when the tree should have it.
  UINT ZoneMessage(HTREEITEM item, const CTodoItem& task, int x);
  BOOL AnyZoneShown() const;
  void OnLongPress();
  void StopLongPress();
  // The drag's steps.
  void DragOver(CPoint client);
  void DragTick();
  void EndDragImage();
  void FinishDrag(CPoint client);
  void CancelDrag();
  // The row of a drag in progress, or its drop row, is deleted.
  void ForgetDragRow(HTREEITEM item);
  BOOL IsItem(HTREEITEM item) const;
  BOOL IsAncestor(HTREEITEM ancestor, HTREEITEM item) const;

  CAppContext& m_context;
  Zone m_star, m_dueDate, m_note, m_reminder, m_recurrence;
  HFONT m_hRowFont = nullptr;
  HFONT m_hSmallRowFont = nullptr;
  BOOL m_bNoTapAndHold = FALSE;
  UINT_PTR m_nLongPressTimer = 0;
  BOOL m_bEnterDown = FALSE;
  BOOL m_bEmulation = FALSE;
  BOOL m_bSendingEmulatedTap = FALSE;
  BOOL m_bDragEnabled = FALSE;
  CImageList* m_pDragImage = nullptr;  // owned unless it is one of the context's
  BOOL m_bOwnsDragImage = FALSE;
  BOOL m_bDragging = FALSE;
  HTREEITEM m_hDragSource = nullptr;
  HTREEITEM m_hDropTarget = nullptr;
  CPoint m_ptLastDrag;  // screen
  BOOL m_bItemsAreRows = FALSE;
  HMENU m_hMenu = nullptr;
  HMENU m_hDropMenu = nullptr;  // popup of m_hMenu
  BOOL m_bSelectionChangedByTap = FALSE;
  BOOL m_bDropMenuEnabled = TRUE;
  ChildFiller m_childFiller;
  std::unordered_set<HTREEITEM> m_pendingItems;

  // The hover count of a drag; one for all trees, as one drag runs at a time.
  static HTREEITEM s_hHoverItem;
  static int s_nHoverTicks;
};
