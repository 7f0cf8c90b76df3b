// CDlgItemProps: the modal "Task Properties" dialog of one task. The task's
// caption heads it; seven pages on a tab strip at the bottom edit the task in
// memory (General, Contexts, Timing, Effort, Project, Notes, Stats). The
// dialog alone writes to the data file: on OK and before it pages to the
// previous or next task it saves the note, the reminder, the task (with a new
// version stamp), its context links and its predecessor links, in one
// transaction, records one undo step and tells the reminder service.
//
// A save that fails writes nothing (the transaction is rolled back), gives
// the records in memory their stored state back (IDs, version, links still
// to be saved), shows the error and leaves the dialog open on the task with
// the user's edits, so that OK can be tried again or Cancel taken.
// "Cancel the changes" puts the task back as it was when it was shown;
// what a Previous or Next step saved stays saved.
//
// It edits the task in place: while it is up, another program's change of a
// task (a new task, a dismiss, a snooze) waits as busy (InPlaceEdit.h), so
// that what Cancel throws away is never saved with it.
//
// The command bar pages through the visible rows of the page that opened the
// dialog (WM_GET_ADJACENT_ITEM with the navigation record the page filled).
//
// Tasks that go (app/TaskRelease.h) end it as cancelled: it shows other
// tasks besides its own (the predecessors, the parents its dates come
// from), so any such notice puts its task back as it was shown and lets go
// of it before they go; nothing is saved.
//
// How an opener uses it: fill the record; CDlgItemProps dlg(&record,
// provider, tree, places, parent); dlg.DoModal(); when IsNewPlaceCreated,
// the context lists of the pages are stale. The opener's task may be gone
// when DoModal returns (the record's row tells).
//
// Thread rules: the user-interface thread.
#pragma once

#include "model/NoteItem.h"
#include "ui/dialogs/DialogCommandBar.h"
#include "ui/dialogs/InPlaceEdit.h"
#include "ui/dialogs/PnlItemEffort.h"
#include "ui/dialogs/PnlItemGeneral.h"
#include "ui/dialogs/PnlItemPlaces.h"
#include "ui/dialogs/PnlItemProject.h"
#include "ui/dialogs/PnlItemStats.h"
#include "ui/dialogs/PnlItemTiming.h"
#include "ui/dialogs/PnlNote.h"
#include "ui/dialogs/PropsDialogFrame.h"
#include "ui/pages/AdjacentItemData.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyEdit.h"
#include "ui/pages/MyTabCtrl.h"

#include <memory>
#include <vector>

class CDataProvider;
class CPlaceItems;
class CTodoItem;
class CTodoTree;

class CDlgItemProps : public CMyDialog {
 public:
  static constexpr UINT_PTR kUpdateTimer = 669;
  static constexpr UINT kUpdatePeriodMs = 500;
  // The pages, in tab order.
  enum Page { kGeneral = 0, kContexts = 1, kTiming = 2, kEffort = 3, kProject = 4, kNotes = 5, kStats = 6, kPageCount = 7 };

  CDlgItemProps(ADJACENT_ITEM_DATA* record, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places,
                CWnd* pParent);
  ~CDlgItemProps() override;

  // A context was created from the Contexts page while the dialog was open.
  BOOL IsNewPlaceCreated() const { return m_places.IsNewPlaceCreated(); }

  // Makes the task the dialog's task: a new snapshot, the pages and the note
  // (null: no task, the pages let go of theirs).
  void LoadItem(CTodoItem* task);
  // Writes what changed (see the header comment); S_OK also when nothing did.
  HRESULT ApplyChanges();
  // Puts the task back as it was loaded.
  void RestoreItem();
  void SelectPage(int index);
  // The page's window, or null for an index outside 0..count-1 or a page not built.
  CWnd* GetPanel(int index);
  void HideCurrentPage();
  void UpdateCommandBar() { m_commandBar.UpdateButtons(); }
  int GetCurrentPage() const { return m_nCurrentPage; }
  CTodoItem* GetItem() const { return m_pItem; }

  BOOL IsItemModified();
  BOOL IsNoteModified() const { return m_note.IsModified(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void LetGoOfTasks() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnTabChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnPrevItem();
  afx_msg void OnNextItem();
  afx_msg void OnUpdatePrevItem(CCmdUI* pCmdUI);
  afx_msg void OnUpdateNextItem(CCmdUI* pCmdUI);
  afx_msg void OnCancelChanges();
  afx_msg void OnUpdateCancelChanges(CCmdUI* pCmdUI);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();
  afx_msg LRESULT OnReminderDismissed(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnReminderUpdated(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  struct SavedState;

  BOOL IsTimingModified() const { return m_timing.IsModified(); }
  // Saves and moves by one row (0 previous, 1 next).
  void MoveToAdjacent(int direction);
  void ShowFailure(HRESULT hr);
  std::vector<BYTE> ReminderBytes() const;

  CMyEdit m_caption;
  CMyTabCtrl m_tabs;
  CString m_strCaptionFormat;
  CPnlItemProject m_project;
  CPnlNote m_note;
  CPnlItemStats m_stats;
  CPnlItemGeneral m_general;
  CPnlItemPlaces m_places;
  CPnlItemEffort m_effort;
  CPnlItemTiming m_timing;

  ADJACENT_ITEM_DATA* m_pRecord;
  CDataProvider* m_pProvider;
  CTodoTree* m_pTree;
  [[maybe_unused]] CPlaceItems* m_pPlaces;
  CTodoItem* m_pItem = nullptr;
  std::unique_ptr<CNoteItem> m_pNote = std::make_unique<CNoteItem>();
  LONG m_nStoredNoteID = -1;
  LONG m_nNewNoteID = -1;
  std::vector<BYTE> m_snapshot;
  BOOL m_bHadStoredReminder = FALSE;
  // Whether the reminder counted as on, and its bytes, when the task was shown.
  BOOL m_bReminderOnAtLoad = FALSE;
  std::vector<BYTE> m_reminderAtLoad;
  BOOL m_bReminderDismissed = FALSE;
  LONG m_nLoadedReminderID = -1;
  int m_nCurrentPage = -1;
  BOOL m_bInitialized = FALSE;
  CDialogCommandBar m_commandBar;
  CPropsDialogFrame m_frame{*this, m_caption, m_tabs, m_commandBar};
  // Held while the window is up: the task, edited in place until OK or Cancel.
  CInPlaceEdit m_inPlaceEdit;
};
