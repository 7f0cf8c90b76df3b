// CTodoItemPainter: the part of a task tree that is not the tree control. It
// is a second base class of each window that shows tasks in a CMyTreeCtrl
// (the outline page, the to-do list page, the dependencies dialog). It gives
// each row its text, colours it, draws the decorations at the right of the
// row (star, note, reminder, date label, recurrence) and the weekly-goal
// mark, keeps the check boxes and folders of the rows in step with the tasks,
// finds tasks by caption, opens Task Properties with Previous and Next, and
// shows the owner's row menu.
//
// How an owner uses it:
//  - Derive from it, construct it with the tree member, and implement
//    OnContextMenuManual (show the row menu at a screen point, usually with
//    TrackContextMenu) and UpdateToolbars (refresh the command states).
//  - Insert rows with the text callback (LPSTR_TEXTCALLBACK), the task (or,
//    with SetItemsAreRows, the CTodoListRow) as item data, and the state
//    image from GetCheckStateImage; header rows keep their own text and get
//    ClearStateImage.
//  - Pass every WM_NOTIFY to OnTreeNotify first; when it answers TRUE the
//    notification is handled and *result holds the answer. It supplies row
//    texts (TVN_GETDISPINFO), paints (NM_CUSTOMDRAW), swallows the space key
//    (TVN_KEYDOWN) and turns the shell's held tap (code 1000) into
//    OnContextMenuManual.
//  - Call ApplyAppearance when the window is made and on WM_APPLY_APPEARANCE
//    (fonts, check boxes, date column, spacer), and ApplyTapZones then and on
//    WM_SHOW_ICONS_CHANGED (which of the tree's tap zones exist, and their
//    widths, which always equal the slots drawn here).
//  - Answer WM_GET_ADJACENT_ITEM with MoveToAdjacentItem.
//
// A row's decorations need room: every row text ends with a spacer of blanks
// wide enough for three icons and the date column, so the tree scrolls far
// enough sideways to show them without drawing whole rows itself. The text
// rectangle T of a row is the one the tree reports (caption and spacer); its
// check box is the state image just left of T (CMyTreeCtrl::GetCheckBoxRect).
//
// Settings: the device-wide ones of the context's CAppSettings and the open
// file's CDatabaseConfig (its defaults when no file is open), read when they
// are needed. The images are the context's shared lists (LoadImages).
//
// UI thread only. The text buffer for row texts and the slot widths are
// shared by all painters of the process.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/Point.h"
#include "platform/gui/controls/TreeViewMessages.h"
#include "ui/pages/AdjacentItemData.h"

#include <functional>

class CAppContext;
class CAppSettings;
class CDatabaseConfig;
class CEdit;
class CMyTreeCtrl;
class CTodoItem;
class CWnd;

CAppContext& GetAppContext();

class CTodoItemPainter {
 public:
  // State images of task rows (the tree's state image index).
  static constexpr int kStateOpen = 1;
  static constexpr int kStateComplete = 2;
  static constexpr int kStateFolder = 3;
  static constexpr int kStateFolderOpen = 4;
  static constexpr int kStateRecurring = 5;

  explicit CTodoItemPainter(CMyTreeCtrl* tree, CAppContext& context = GetAppContext());
  virtual ~CTodoItemPainter();
  CTodoItemPainter(const CTodoItemPainter&) = delete;
  CTodoItemPainter& operator=(const CTodoItemPainter&) = delete;

  // The owner shows its row menu at a screen point.
  virtual void OnContextMenuManual(int x, int y) = 0;
  // One notification from the owner; TRUE when handled (*result is then the answer).
  virtual BOOL OnTreeNotify(NMHDR* header, LRESULT* result);
  // The owner refreshes its command states.
  virtual void UpdateToolbars() = 0;

  // --- walking and selecting ---
  // Answer TRUE to skip the entry's children and its later siblings.
  using TreeVisitor = std::function<BOOL(HTREEITEM entry, int depth)>;
  // Pre-order over every entry (or over `start` and its subtree), with its
  // depth below the start; children not entered yet (CMyTreeCtrl's pending
  // children) are entered below each visited entry, unless `enterPending` is
  // FALSE for a walk that only looks at rows already there.
  void WalkTree(const TreeVisitor& visitor, HTREEITEM start = nullptr, BOOL enterPending = TRUE) const;
  // The task of an entry, null for a header row or a stale entry.
  CTodoItem* GetEntryTask(HTREEITEM entry) const;
  // The task of the caret entry, or null.
  CTodoItem* GetSelectedItem() const;
  // Selects the first entry (pre-order) of the task with `id`: focuses the
  // tree when it is visible, makes the entry the caret and scrolls to it.
  // TRUE when it was found and selected; *found says whether it was found.
  // Always calls UpdateToolbars.
  BOOL SelectItemById(LONG id, BOOL* found = nullptr);
  HTREEITEM FindEntryById(LONG id) const;
  HTREEITEM FindEntryByTask(const CTodoItem* task) const;
  // Entries with the selected state (several may be selected at once).
  int CountSelected() const;

  // --- check boxes and folders ---
  // The state image of a task row: a folder 4 open or 3 closed; else 2 for a
  // completed task; else 5 for the recurring box, else 1.
  static int GetCheckStateImage(BOOL folder, BOOL complete, BOOL openFolder, BOOL recurringBox);
  // TRUE when the entry shows a folder (image 3 or 4).
  BOOL IsTreeItemChecked(HTREEITEM entry) const;
  void ClearStateImage(HTREEITEM entry);
  // After the display options changed: folders get bold from boldFolders;
  // open recurring tasks the recurring box when recurringBox, else image 1;
  // other open tasks image 1; completed tasks are left as they are.
  void RefreshStateImages(BOOL recurringBox, BOOL boldFolders);

  // --- caption editing ---
  // Ends an open in-place caption edit at once, keeping its text.
  void EndLabelEdit();
  // Puts the editable caption in the edit box (StripCaption), selects it all
  // and raises the input panel unless it is switched off.
  void PrepareLabelEdit(CEdit* edit);
  // A row text made editable: trailing blanks go, and with the stamps shown
  // the exact stamp " (i: n, v: n)" at the end; a caption's own "(...)" stays.
  static CString StripCaption(LPCTSTR text, BOOL stampsShown);

  // --- appearance ---
  // Fonts, check boxes, date column and spacer from the current settings;
  // repaints when the date column changed.
  void ApplyAppearance();
  // The tree's tap zones on or off from the file's show switches (all on
  // without an open file), each as wide as the slot drawn for it.
  void ApplyTapZones();
  int GetIconSize() const { return m_nIconSize; }
  int GetDateColumnWidth() const { return m_rcDateColumn.right; }
  int GetSpacerWidth() const { return m_nSpacerWidth; }
  // The text a task's row shows (project name, caption or "<unnamed item>",
  // stamps, then the spacer).
  CString GetRowText(const CTodoItem& task) const;

  // --- find, properties, neighbours, menu ---
  // The next entry whose caption holds `text` (or equals it with
  // wholeCaption), from the caret on; see the .cpp for where it starts.
  // Selects and shows it; otherwise says "not found". TRUE when found.
  BOOL FindNext(LPCTSTR text, BOOL matchCase, BOOL wholeCaption, BOOL findNext);
  // The next search is a first one again (a new Find dialog).
  void MarkNextFindFirst() { m_bFindFromStart = TRUE; }
  // Task Properties for the caret's task, paging through the visible rows
  // with `record` (null: the painter's own).
  void ShowItemProperties(CWnd* owner, ADJACENT_ITEM_DATA* record = nullptr);
  // WM_GET_ADJACENT_ITEM: moves to the previous (0) or next (1) visible row
  // that holds a task and updates the record. TRUE when it moved.
  BOOL MoveToAdjacentItem(int direction, ADJACENT_ITEM_DATA* record);
  ADJACENT_ITEM_DATA* GetAdjacentItemData() { return &m_adjacent; }
  // The row menu (owned from now on; the previous one is destroyed).
  void SetPopupMenu(HMENU menu);
  HMENU GetPopupMenu() const { return m_hPopupMenu; }
  // Shows the row menu at a screen point ((-1, -1): where the current message
  // happened), owned by `window`, and answers the command chosen, 0 for none
  // (the row under the point then becomes the caret).
  UINT TrackContextMenu(CWnd* window, int x, int y);

  // --- what a row shows, also for the tree's tap zones ---
  // The date label of a task ("Today", a time, a day name, "in 3 days", a date).
  static CString FormatDateLabel(const CTodoItem& task, const CAppSettings& settings);
  // Whether the settings let a task with this date status show its date label
  // (before the file's SHOWDUEDATES switch).
  static BOOL IsDateLabelDrawn(const CTodoItem& task, DWORD dateStatus, const CAppSettings& settings);
  // Whether the task's reminder shows its icon (an active one, or any with
  // the disabled-reminder sign switched on).
  static BOOL IsReminderShown(const CTodoItem& task, CAppContext& context);
  // The colour pair of an unselected row: folder, completed, hidden, project,
  // or the due status's pair, the first that applies. FALSE (nothing set)
  // when none does and the list's own colours stay.
  static BOOL GetRowColors(const CTodoItem& task, const CAppSettings& settings, COLORREF* text, COLORREF* back);

 protected:
  // Custom draw: colours before the row, decorations after it.
  LRESULT OnCustomDraw(NMTVCUSTOMDRAW* draw);
  void DrawDecorations(NMTVCUSTOMDRAW* draw, CTodoItem& task);
  BOOL OnGetDispInfo(NMTVDISPINFO* info);
  BOOL OnTapAndHold(NMRGINFO* gesture);

  CMyTreeCtrl* m_pTree;  // not owned
  CAppContext& m_context;

 private:
  CDatabaseConfig& FileSettings() const;
  BOOL ShowsRecurringBox() const;
  // Gives an entry whose folder image no longer matches its task the right
  // image and bold state.
  void RepairFolderState(HTREEITEM entry, const CTodoItem& task);
  void RepairStateImage(HTREEITEM entry, UINT state, const CTodoItem& task);
  void SetStateImage(HTREEITEM entry, int image, BOOL bold, BOOL setBold);
  // The previous (0) or next (1) visible entry that holds a task.
  HTREEITEM AdjacentTaskEntry(HTREEITEM entry, int direction) const;
  HTREEITEM NextInPreOrder(HTREEITEM entry) const;
  BOOL Matches(HTREEITEM entry, const CString& text, BOOL matchCase, BOOL wholeCaption) const;
  void DeleteFonts();

  int m_nSpacerWidth = 0;
  CString m_strSpacer;
  RECT m_rcDateColumn{0, 0, 0, 0};
  int m_nIconSize = 16;
  BOOL m_bFindFromStart = TRUE;
  ADJACENT_ITEM_DATA m_adjacent;
  HPEN m_hBackgroundPen = nullptr;
  HBRUSH m_hBackgroundBrush = nullptr;
  CString m_strUnnamed;
  HMENU m_hPopupMenu = nullptr;
  // The spacer's width in the row font and its bold form, which the tree
  // draws it in; and the bold row font for measuring.
  int m_nSpacerRowWidth[2] = {0, 0};
  HFONT m_hBoldRowFont = nullptr;
  int m_nLastScrollX = 0;
};
