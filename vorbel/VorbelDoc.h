// CVorbelDoc: the main program's document. It keeps no data of its own: the
// open file's store and lists live in the application context. It creates the
// store for a file, opens and loads it (on a worker behind the progress
// window), hands store and lists to the context and gives the old ones back;
// it serves File New, open, Save As, close and the refresh command, refuses
// files it cannot use and reports database failures. Main thread, except the
// load and copy workers, which touch only their own parameter block; the
// main thread waits for a worker to have left before it reads the block,
// answering messages sent from other threads and processes meanwhile.
//
// A file is opened only under its data-file lock, and the data-being-loaded
// flag of the context is set for every open as for a reload. Save As opens
// the copy on a store of its own and keeps the open file until that worked.
// The boxes and file dialogs are the platform's (answerable through its
// answering hook); the support report goes to the Info dialog unless
// a report viewer was installed there; what the pages are told goes
// through the context's IAppContextUi.
#pragma once

#include "platform/base/ProcessHook.h"
#include "platform/base/String.h"
#include "platform/gui/Document.h"
#include "resources/include/document_strings.rh"

#include <functional>
#include <memory>

class CDataProvider;
class CFrameWnd;
class CMainFrame;
class CPlaceItems;
class CTodoTree;
class CTodoViewIndexItems;

// The refresh command (File menu); the notify window posts it too.
constexpr UINT ID_FILE_REFRESH = 32901;

// What CheckDataFile found a file to be.
struct PROGRESS_THREAD_INFO;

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
  // A refused open keeps the path of the file that stays open.
  void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE) override;

  // Closes the open data as the rest of the program sees it.
  void DoCloseDocument(BOOL bReleaseProvider, BOOL bSaveConfig);

  // Open and load under the data-file lock (see OpenAndLoad), with the
  // data-being-loaded flag set; when the lock stays taken through every try,
  // HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION) with the store's error text set.
  static HRESULT OpenAndLoadLocked(CDataProvider* pProvider, LPCTSTR path, CTodoTree* pTree,
                                   CPlaceItems* pPlaces, CTodoViewIndexItems* pViewOrder, BOOL bNewFile,
                                   BOOL bShowRefusal);
  // S_FALSE when the file is refused, the open's result when it fails, else
  // the load's result: HRESULT_FROM_WIN32(ERROR_CANCELLED) for a load that
  // the program's end cut short (CDataProvider::IsExitRequested), whose lists
  // are of no use.
  static HRESULT OpenAndLoad(CDataProvider* pProvider, LPCTSTR path, CTodoTree* pTree, CPlaceItems* pPlaces,
                             CTodoViewIndexItems* pViewOrder, BOOL bNewFile, BOOL bShowRefusal);
  static HRESULT CreateFirstTask(CDataProvider* pProvider);
  static HRESULT DoLoadData(CDataProvider* pProvider, CTodoTree* pTree, CPlaceItems* pPlaces,
                            CTodoViewIndexItems* pViewOrder);
  static HRESULT LoadData(CDataProvider* pProvider, CTodoTree* pTree, CPlaceItems* pPlaces,
                          CTodoViewIndexItems* pViewOrder);

  // Whether a failed store call failed because another program has the file
  // (its lock, or the database busy or locked).
  static BOOL IsFileInUse(HRESULT hr);

  // Refuses (with the message when asked) a missing file, a file too short
  // to be any data file, a desktop file and a file of no known kind.
  static BOOL CheckDataFile(LPCTSTR path, BOOL bShowMessage, DATA_FILE_KIND* pKind = nullptr);
  static HRESULT CreateDefaultDataFile(LPCTSTR path, LPCTSTR login, LPCTSTR password, BOOL bReportErrors,
                                       BOOL bADOCE31, BOOL bSQLite, BOOL bSQLCe);
  // `pszFile`: the file the failed call was for, shown in the host's form
  // (the store knows it only once it has opened it).
  static void ReportDataError(CDataProvider* pProvider, HRESULT hr, BOOL* pbHandled = nullptr,
                              LPCTSTR pszFile = nullptr);

  // Process-wide flags: a file was opened or created at least once; the last
  // load failed (the next end of a device sync forces a reload).
  static BOOL IsDataFileOpened();
  static BOOL GetLastLoadFailed();
  static void SetLastLoadFailed(BOOL bFailed);

  // The data-file lock's number of one-second tries (tests lower it). When
  // they run out the open fails: a file is never opened, upgraded or written
  // without the lock. After the first few silent tries the person is asked
  // whether to go on waiting, so a lock that another program keeps (a quick
  // entry left open) never leaves the program silent for hours.
  static constexpr int kDefaultLockTries = 43200;
  static constexpr int kSilentLockTries = 3;
  static void SetLockTries(int nTries);
  static int GetLockTries();
  // Sets the tries as SetLockTries does; answers the count it replaced.
  static int ExchangeLockTries(int nTries);

  // Shows the support report of ReportDataError; the default is the Info
  // dialog. Tests put a function here (CScopedReportViewer); an empty one
  // restores the default. Answers the viewer it replaced.
  using ReportViewer = std::function<void(LPCTSTR text)>;
  static ReportViewer ExchangeReportViewer(ReportViewer viewer);
  // Sets both process-wide flags at once and answers what they were (tests
  // clear them for a test and put them back with CScopedDocumentFlags).
  struct ProcessFlags {
    BOOL bDataFileOpened = FALSE;
    BOOL bLastLoadFailed = FALSE;
  };
  static ProcessFlags ExchangeProcessFlags(ProcessFlags flags);

  void OnFileRefresh();
  // The refresh command (File > Refresh, and the reload that a job or the
  // device sync's end posts). Met beneath a command that waits (a box, a
  // dialog, a menu, a drag or a hold whose command holds tasks of the lists
  // a reload replaces), it is asked for again once that command has
  // returned; that post, taken in turn beneath another command, is put off
  // again. The reload owed runs once, and the job scopes handed to it stay
  // open until it has run.
  void OnFileRefreshCommand();
  // File > Save As: the save dialog, then OnSaveDocument with its path; the
  // document then names the copy.
  void OnFileSaveAs();

  // A file the platform marks read-only: opened for reading, nothing saved.
  static BOOL IsReadOnlyFile(LPCTSTR path);
  // Makes a new data file with its first task under a name of its own in
  // the same folder and renames it into place when it is complete; the store
  // is left closed. Nothing stays behind on failure.
  static HRESULT CreateDataFile(CDataProvider* pProvider, LPCTSTR path, LPCTSTR login, LPCTSTR password);
  // The name a data file is made under before it is renamed to `path`.
  static CString CreationPath(LPCTSTR path);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  // The three lists a load fills, new and empty; they belong to whoever made
  // them until HandToContext gives them to the application context.
  struct LoadedLists {
    std::unique_ptr<CTodoTree> pTree;
    std::unique_ptr<CPlaceItems> pPlaces;
    std::unique_ptr<CTodoViewIndexItems> pViewOrder;
    LoadedLists();
    LoadedLists(LoadedLists&&) noexcept;
    LoadedLists& operator=(LoadedLists&&) noexcept;
    ~LoadedLists();
    void HandToContext();
  };

  // Runs proc(block) on a worker behind the progress window titled
  // `caption` and returns once the worker has left; FALSE (nothing run) when
  // no worker could be started. `info` lies inside the block.
  static BOOL RunBehindProgress(UINT (*proc)(void*), void* block, PROGRESS_THREAD_INFO* info, LPCTSTR caption);
  // The frame of the program, or null (no frame, or not ours).
  static CMainFrame* GetMainFrame();
  // The frame that shows this document (made by the template before the open).
  CFrameWnd* GetOwnFrame();
  // Shows the document's own frame as the main window for the first load;
  // TRUE when it did. HideFrameAfterFailedLoad takes that back.
  BOOL ShowFrameForLoad();
  void HideFrameAfterFailedLoad();
  // TRUE when the program had a main window and it is gone now.
  static BOOL IsMainWindowGone();
  // A second store of the same engine as `pProvider`.
  static std::unique_ptr<CDataProvider> CreateStoreLike(CDataProvider* pProvider);
  // The store's last error text ("" without a store).
  static CString LastErrorText(CDataProvider* pProvider);
  // Asks whether the existing file at `path` may be replaced.
  static BOOL ConfirmReplace(LPCTSTR path);
  // The checks and words of DocFiles.cpp.
  static BOOL CheckFileExists(LPCTSTR path, BOOL bShowMessage);
  static BOOL IsTooShortForData(LPCTSTR path);
  static void ShowReadOnlyNotice(LPCTSTR path);
  static void ReportOpenFailure(LPCTSTR path, HRESULT hr, CDataProvider* pProvider);
  // Takes the data-file lock of `path` within the lock tries, asking the
  // person whether to go on after each few silent ones; the tries run on a
  // worker behind the progress window, never on this thread. S_OK with the lock;
  // the lock violation when the tries ran out or the program is ending;
  // ERROR_CANCELLED when the person chose to leave the file.
  static HRESULT TakeDataFileLock(LPCTSTR path, HANDLE* phLock);
  static BOOL AskToWaitForLock(LPCTSTR path);
  static void DiscardCreation(LPCTSTR path);
  // Renames the complete file `temp` to `path`, replacing what is there.
  static HRESULT PutInPlace(LPCTSTR temp, LPCTSTR path);

  // The reload put off beneath a command is asked for again (AfxGetMainWnd's
  // window is posted the refresh command); with no window to take the post it
  // runs here: the thread has left every command that waited.
  void AskForOwedReload();

  BOOL m_bRefusedOpen = FALSE;
  // A refresh command met beneath a command that waits: the reload is owed
  // until it has run, whichever loop takes the post that asks for it; one
  // call waits at a time for the thread to have left every command. The
  // call holds this state weakly: the document may be gone by then.
  struct RefreshPutOff {
    BOOL bOwed = FALSE;
    BOOL bCallWaiting = FALSE;
  };
  std::shared_ptr<RefreshPutOff> m_pRefreshPutOff = std::make_shared<RefreshPutOff>();
};

using CScopedReportViewer = platform::ScopedHook<&CVorbelDoc::ExchangeReportViewer>;
using CScopedLockTries = platform::ScopedHook<&CVorbelDoc::ExchangeLockTries>;
using CScopedDocumentFlags = platform::ScopedHook<&CVorbelDoc::ExchangeProcessFlags>;

// For the data-error report (StorageReport.cpp).
BOOL IsFolderWritable(LPCTSTR folder);
CString GetStorageReport(LPCTSTR volume);
