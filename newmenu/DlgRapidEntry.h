// CDlgRapidEntry: the quick entry dialog ("New VBQ To-Do Item"). The user
// picks a data file and a parent (a top-level task, or "<Inbox>"), types a
// caption and may add a due date and time, notes, a goal, contexts and a
// reminder. Add task stores the task and clears the fields for the next
// one; Close stores a typed task too and ends the dialog.
//
// Where a task goes is decided per task: when the main program has this very
// file open, the task is sent to it (MSG_ADD_TASK) so that its tree stays
// right, and the file is not written here; otherwise the dialog writes the
// task, its note, contexts and reminder into the file itself under the
// data-file lock, in one store transaction, so a failed write leaves the
// file as it was. The file is open only for the length of one operation.
//
// A request the main program did not answer (its time ran out, or it ended)
// may still store the task. Its UID is remembered (CRapidEntrySettings) and
// the next try of a task for that file carries it; a task of that UID in the
// file is not stored again, by the main program nor here, so that the file
// never holds it twice. When that try finds the task stored and the typed
// values have changed since the unanswered request, the dialog says that the
// task was stored as first sent and keeps the changed values, the next Add
// storing them as a new task.
//
// Thread rules: the thread that runs the dialog.
#pragma once

#include "model/IntList.h"
#include "newmenu/PnlPlaces.h"
#include "platform/base/OleDateTime.h"
#include "storage/DataProvider.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyDateTimeCtrl.h"
#include "ui/pages/MyEdit.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/ScrollDialog.h"

#include <memory>

class CMyFileDialog;
class CNoteItem;
class CPlaceItems;
class CReminderItem;
class CTextFile;
class CCsvDataset;

class CDlgRapidEntry : public CScrollDialog, public IPlacesPanelOwner {
 public:
  static constexpr const TCHAR* kTitle = u"New VBQ To-Do Item";
  static constexpr const TCHAR* kInbox = u"<Inbox>";
  static constexpr int kLockTries = 60;
  // How long the main program is given to store a sent task.
  static constexpr UINT kAddTaskTimeout = 60000;

  // Sets how long the main program is given (tests shorten it); answers the
  // time it replaced. The dialog's thread.
  static UINT ExchangeAddTaskTimeout(UINT timeoutMs);
  // What builds the store the dialog opens a file with (tests put in one
  // that fails); answers the one it replaced. The dialog's thread.
  using StoreMaker = CDataProvider* (*)(BOOL bADOCE31, BOOL bSQLite, BOOL bSQLCe);
  static StoreMaker ExchangeStoreMaker(StoreMaker make);

  explicit CDlgRapidEntry(CWnd* pParent);
  ~CDlgRapidEntry() override;

  BOOL DestroyWindow() override;

  CMyStatic m_lblFile, m_lblParent, m_lblCaption, m_lblDue, m_lblNotes, m_lblGoal;
  CMyEdit m_edtFile, m_edtCaption, m_edtNotes;
  CMyButton m_btnBrowse, m_btnPlaces, m_btnAdd, m_btnClose, m_chkReminder;
  CMyComboBox m_cmbParent, m_cmbGoal;
  CMyDateTimeCtrl m_dtpDueDate;
  CDateTimeCtrl m_dtpDueTime;

  // The open context panel, or null.
  CPnlPlaces* GetPlacesPanel() const { return m_pPnlPlaces; }
  const CIntList& GetSelectedPlaces() const { return m_selPlaces; }
  // The shell menu bar below the dialog (its only button the input panel's).
  HWND GetMenuBar() const { return m_hMenuBar; }

  // The due moment of the pickers; an invalid date (0) without a date.
  COleDateTime GetDueDateTime() const;
  void SetDueDateTime(DATE value);
  void UpdateControls();
  void ClearInputs();
  void SaveSettings();
  void FillParentList(BOOL bFull);

  // Stores the typed task: 1 stored or sent, 0 not.
  int OnAddTaskButton();

  CDataProvider* OpenDataFile(BOOL bSilent);
  void CloseDataFile();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnPlacesPanelClosed(CPnlPlaces* panel) override;
  void LayOutChildren(int cx) override;
  // Puts the data file's path (the platform's form) into the file field.
  void ShowDataFile(LPCTSTR path);

  afx_msg void OnAddTaskClicked();
  afx_msg void OnBrowse();
  afx_msg void OnPlaces();
  afx_msg void OnReminderClicked();
  afx_msg void OnDueDateChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDueTimeChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDueDateDropdown(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDueDateCloseup(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnChangeCaption();
  afx_msg void OnSetfocusEdtCaption();
  afx_msg void OnDropdownParent();
  afx_msg void OnSelchangeParent();
  afx_msg void OnCloseupParent();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnCancelMode();

  DECLARE_MESSAGE_MAP()

 private:
  int OnAddTask();
  std::unique_ptr<CTodoItem> CreateTask(BOOL bOpenByVBQ);
  std::unique_ptr<CTodoItem> GetParentItem(LONG id, BOOL bAllowCreate, BOOL bWithPlaces);
  int SaveTaskToFile(CTodoItem* item, CNoteItem* note, CReminderItem* reminder);
  int SendTaskToApp(CTodoItem* item, CNoteItem* note, CReminderItem* reminder);
  void LoadFromSettings();
  CPlaceItems* GetPlaces();
  HRESULT LoadPlacesFromApp();
  HRESULT LoadPlacesFromFile();
  void FreePlaces();
  CTodoItemList* GetRootItems();
  HRESULT LoadRootItemsFromApp(CTodoItemList* list);
  HRESULT LoadRootItemsFromFile(CTodoItemList* list);
  // Runs `request` (RequestPlaces or RequestRootItems) into a new temporary
  // file and calls `read` on the section `name` of it; the file is deleted.
  template <typename Request, typename Read>
  HRESULT LoadListFromApp(LPCTSTR name, Request request, Read read);
  static std::unique_ptr<CCsvDataset> GetDataset(CTextFile* file, LPCTSTR name);
  CString GetDataFilePath() const;
  LONG GetSelectedParentID() const;
  void ShowInputPanel(BOOL show);
  void ShowOwnControls(BOOL show);
  void ReportStoreFailure(HRESULT hr);
  // The typed values as one text (a hash), to tell whether they changed.
  CString TypedTaskKey() const;
  // After a try stored the task, or found it stored (bStoredBefore): clears
  // the inputs for the next task and forgets an unanswered request; 1. When
  // the task found stored was first sent with other values, says so and
  // keeps them; 0.
  int FinishStoredTask(BOOL bStoredBefore);

  std::unique_ptr<CDataProvider> m_pProvider;  // the open store, between OpenDataFile and CloseDataFile
  HANDLE m_hLock = nullptr;
  CPlaceItems* m_pPlaces = nullptr;
  CPnlPlaces* m_pPnlPlaces = nullptr;
  CIntList m_selPlaces;
  LONG m_bInheritPlaces = 0;
  COleDateTime m_dtRememberedDue;
  BOOL m_bCalendarOpen = FALSE;
  CMyFileDialog* m_pFileDialog = nullptr;
  HWND m_hMenuBar = nullptr;  // the shell menu bar with the input panel's button
  BOOL m_bFillingParents = FALSE;
  int m_nGoalWidth = 0;  // the goal list's width in the template (it gives up room to the reminder box)
  CString m_strRetryUID;  // during a try: the UID of the unanswered request it repeats
};
