// CVorbelView: the main frame's single view, a form view on dialog 130
// holding the tab strip of the three pages, the title line and the More
// button. It switches between the pages, lays them out and remembers the
// active one in the per-file settings. The pages themselves are attached with
// CreatePages at the first initial update; SetPage puts another window in a
// page's place (the view owns it from then on). A tab without a page shows
// nothing: ShowPage only hides.
//
// The view also carries the commands that work on the whole data file
// (VorbelViewFile.cpp): XML import and export, which run on worker threads
// behind the progress window, backup and restore, CSV export and import of a
// modification dataset, the dump, the cloud sync and the options; and it
// hands the task commands to the outline page and paging to the to-do page.
// Main thread only, except the XML workers, which touch only their block,
// the importer and the store while the main thread waits in the progress
// window.
#pragma once

#include "platform/gui/FormView.h"
#include "resources/include/shell.rh"
#include "storage/DataProvider.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/MyTabCtrl.h"

class CDataProvider;
class CFlagItems;
class CPlaceItems;
class CTodoItem;
class CTodoTree;
class CCmdUI;

class CVorbelView : public CFormView {
  DECLARE_DYNCREATE(CVorbelView)

 public:
  enum { IDD = IDD_VORBEL_VIEW };
  static constexpr int IDC_TABS = 1000;
  static constexpr int IDC_TITLE = 1001;
  static constexpr int IDC_MORE = 1018;
  static constexpr int kPageCount = 3;  // outline, to-do, contexts
  static constexpr int kTitleHeight = 23;  // the caption strip on a 240x320 screen, at least
  static constexpr int kMoreButtonTop = 5;  // with the caption shown

  CVorbelView();
  ~CVorbelView() override;

  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, CCreateContext* pContext = nullptr) override;

  CWnd* GetOutlinePage() const { return m_pPages[0]; }
  CWnd* GetTodoPage() const { return m_pPages[1]; }
  CWnd* GetPlacesPage() const { return m_pPages[2]; }
  CWnd* GetActivePage() const { return m_pActivePage; }
  int GetActiveIndex() const { return m_nActiveIndex; }
  // Hosts page nIndex (a window the view owns and deletes from now on).
  void SetPage(int nIndex, CWnd* pPage);
  void ShowPage(int nIndex);
  void HidePage();
  void RecalcLayout(BOOL bForce);
  void SizeActivePage();
  // The shown page's More menu (its marks set), or null.
  HMENU GetActiveMoreMenu() const;
  void FocusActivePage();
  // A device sync started (the shown page leaves its modes and its command
  // bar goes) or ended (the page is shown again: its bar, the keys in its
  // list); while the main window is in front.
  void OnSyncInProgress(BOOL bInProgress);

  void OnInitialUpdate() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Stores an XML import's lists in the open file in one transaction:
  // notes, contexts (merged by caption into the file's), their relations,
  // flags (merged by caption) and the tasks, under the import and export
  // item or else the zoom item (*pParent). On success the tasks hang in the
  // application's tree and `todoTree` no longer owns them; on failure the
  // file holds nothing of the import and the application's lists are as
  // they were. Progress goes to `progressWnd` when it is not null.
  HRESULT SaveImportedData(CTodoTree* todoTree, CPlaceItems* places, CNoteItemList* notes, CTodoItem** pParent,
                           HWND progressWnd, CFlagItems* flags);

  CMyTabCtrl& GetTabCtrl() { return m_tabCtrl; }
  CMyButton& GetMoreButton() { return m_btnMore; }
  CMyStatic& GetTitleLabel() { return m_stTitle; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg LRESULT OnRecalcLayoutMessage(WPARAM wParam, LPARAM lParam);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnTabSelChanging(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnTabSelChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnMoreButton();
  afx_msg void OnIgnoredCommand();
  afx_msg void OnOptions();

  // --- the file and tool commands (VorbelViewFile.cpp) ---
  afx_msg void OnFileImport();
  afx_msg void OnFileExport();
  afx_msg void OnFileBackup();
  afx_msg void OnFileRestore();
  afx_msg void OnExportCsv();
  afx_msg void OnImportCsv();
  afx_msg void OnDumpData();
  afx_msg void OnFileInetSync();
  afx_msg void OnDatabaseInfo();
  afx_msg void OnNewTask();
  afx_msg void OnNewSubtask();
  afx_msg void OnDeleteTask();
  afx_msg void OnTodoPaging(UINT nID);
  afx_msg void OnUpdateProviderOpen(CCmdUI* pCmdUI);
  afx_msg void OnUpdateFileExport(CCmdUI* pCmdUI);
  afx_msg void OnUpdateOutlineShown(CCmdUI* pCmdUI);
  afx_msg void OnUpdateOutlineTaskChosen(CCmdUI* pCmdUI);

  void CreatePages();
  // Height of the shown page's toolbar, kept free at the bottom; and whether
  // the page takes a resize now.
  int GetActivePageToolbarHeight() const;
  BOOL CanResizeActivePage() const;
  // Places and shows the caption; the height of the strip it stands in.
  int LayOutTitle(const CRect& client, SIZE button);

  CMyButton m_btnMore;
  CMyStatic m_stTitle;
  CMyTabCtrl m_tabCtrl;
  BOOL m_bPagesCreated = FALSE;
  // The last device-sync state the view was told of.
  BOOL m_bLastSyncInProgress = FALSE;
  int m_nActiveIndex = -1;
  HFONT m_hTitleFont = nullptr;
  CWnd* m_pActivePage = nullptr;
  CWnd* m_pPages[kPageCount] = {};
  BOOL m_bMorePushed = FALSE;

  DECLARE_MESSAGE_MAP()
};
