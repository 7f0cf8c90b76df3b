// CVorbelDoc: the main program's document. It keeps no data of its own: the
// open file's store and lists live in the application context. It creates the
// store for a file, opens and loads it (on a worker behind the progress
// window), hands store and lists to the context and gives the old ones back;
// it serves File New, open, Save As, close and the refresh command, refuses
// files it cannot use and reports database failures. Main thread, except the
// load and copy workers, which touch only their own parameter block.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/Document.h"

class CDataProvider;
class CPlaceItems;
class CTodoTree;
class CTodoViewIndexItems;

// What CheckDataFile found a file to be.
struct DATA_FILE_KIND {
  BOOL bDesktop = FALSE;
  BOOL bCDB = FALSE;
  BOOL bSQLite = FALSE;
  BOOL bSQLCe = FALSE;
};

class CVorbelDoc : public CDocument {
  DECLARE_DYNCREATE(CVorbelDoc)

 public:
  CVorbelDoc();
  ~CVorbelDoc() override;

  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
  BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
  void OnCloseDocument() override;

  // Closes the open data as the rest of the program sees it.
  void DoCloseDocument(BOOL bReleaseProvider, BOOL bSaveConfig);

  // Open and load under the data-file lock; see OpenAndLoad.
  static HRESULT OpenAndLoadLocked(CDataProvider* pProvider, LPCTSTR path, CTodoTree* pTree,
                                   CPlaceItems* pPlaces, CTodoViewIndexItems* pViewOrder, BOOL bNewFile,
                                   BOOL bShowRefusal);
  // S_FALSE when the file is refused, the open's result when it fails, else
  // the load's result.
  static HRESULT OpenAndLoad(CDataProvider* pProvider, LPCTSTR path, CTodoTree* pTree, CPlaceItems* pPlaces,
                             CTodoViewIndexItems* pViewOrder, BOOL bNewFile, BOOL bShowRefusal);
  static HRESULT CreateFirstTask(CDataProvider* pProvider);
  static HRESULT DoLoadData(CDataProvider* pProvider, CTodoTree* pTree, CPlaceItems* pPlaces,
                            CTodoViewIndexItems* pViewOrder);
  static HRESULT LoadData(CDataProvider* pProvider, CTodoTree* pTree, CPlaceItems* pPlaces,
                          CTodoViewIndexItems* pViewOrder);

  static BOOL CheckDataFile(LPCTSTR path, BOOL bShowMessage, DATA_FILE_KIND* pKind = nullptr);
  static HRESULT CreateDefaultDataFile(LPCTSTR path, LPCTSTR login, LPCTSTR password, BOOL bReportErrors,
                                       BOOL bADOCE31, BOOL bSQLite, BOOL bSQLCe);
  static void ReportDataError(CDataProvider* pProvider, HRESULT hr, BOOL* pbHandled = nullptr);

  // Process-wide flags: a file was opened or created at least once; the last
  // load failed (the next end of a device sync forces a reload).
  static BOOL IsDataFileOpened();
  static BOOL GetLastLoadFailed();
  static void SetLastLoadFailed(BOOL bFailed);

  // The data-file lock's number of one-second tries (tests lower it).
  static void SetLockTries(int nTries);

  void OnFileRefresh();

 protected:
  DECLARE_MESSAGE_MAP()
};

// For the data-error report.
BOOL IsFolderWritable(LPCTSTR folder);
CString GetStorageReport(LPCTSTR volume);
