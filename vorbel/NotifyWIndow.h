// CNotifyWIndow: the main program's hidden top-level window "VBQ_Notify_Class",
// through which other processes of the same user reach it: WM_COPYDATA
// requests for the open file (NotifyProtocol.h), the plain messages
// WM_ACTIVESYNC_TIMER, WM_IS_DATA_LOADED, WM_BRING_TO_FRONT, WM_SETFOCUS and
// the popup messages. It keeps the list of the program's open dialogs
// (popups; installed as CMyDialog's popup hook while it exists), closes them
// when a device sync needs the file, and shows a wait window on a thread of
// its own while the sync runs.
//
// Only processes of the user reach the window: the platform checks every
// peer's user id before a message is handled. Every request block is checked
// against its layout before it is read; a popup from another process is not
// taken.
//
// While a job runs (app/JobScope.h: from its first step until its results
// are the program's, not only while its progress window shows), the requests
// that read or change the tree, the file or the store's counters are refused
// (IsRefusedBesideJob), in one place before any of them is served. While a
// command waits for the person beneath the request (a box, a dialog, a menu,
// a drag or a hold: it holds tasks of the open file's lists until it
// returns), the device sync's requests that would replace the file or read
// it again are refused the same way, and those that change a task unless the
// command waits in a dialog that hears of it (IsRefusedBesideCommand). A
// second start's command line is never refused: it is queued and carried out
// once nothing waits (CCommandLineRunner). While a
// dialog edits a task, a context or the options in place (ui/dialogs/
// InPlaceEdit.h), the task changes and the reminder service's list are
// refused even inside that dialog's own loop: what its Cancel throws away
// must not be saved with them.
//
// Thread rules: one object per process; made, used and destroyed on the main
// (user-interface) thread, where its window procedure runs. RegisterPopup and
// UnregisterPopup may be called from any thread (dialogs of other threads);
// IsSyncInProgress from any thread. SyncMonitorProc runs on its own thread.
#pragma once

#include "platform/base/HResult.h"
#include "platform/gui/WinTypes.h"
#include "ui/pages/MyDialog.h"
#include "vorbel/NotifyProtocol.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CTodoItem;
class CWinThread;
struct SYNC_FIELDS;

class CNotifyWIndow : public IPopupRegistry {
 public:
  static constexpr LPCTSTR kClassName = u"VBQ_Notify_Class";
  static constexpr LPCTSTR kWindowName = u"VBQ_Notify_Window";

  ~CNotifyWIndow() override;

  // Makes the object and its hidden window once; the window, or null.
  static HWND CreateNotifyWindow();
  static void DestroyNotifyWindow();
  static CNotifyWIndow* Get();  // null before CreateNotifyWindow
  HWND GetWindowHandle() const { return m_hWnd; }

  // Takes a top-level window of this process that is not the main window nor
  // the progress window; drops anything else.
  void RegisterPopup(HWND hWnd) override;
  void UnregisterPopup(HWND hWnd) override;
  static void ClosePopups();
  int GetPopupCount();
  BOOL IsPopup(HWND hWnd);
  static BOOL IsSyncInProgress();
  // The sync wait window while it is shown, else null.
  HWND GetWaitWindow() const;

  static LRESULT DlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

  // The timer of the watch on the process that started the sync (its mark),
  // and how often it looks.
  static constexpr UINT_PTR kSyncProcessWatchTimer = 1;
  static constexpr UINT kSyncProcessWatchMs = 1000;

  // Whether a request of this code is refused now: it reads or changes the
  // tree, the file or the store's counters, and a job runs (an import, a
  // sync, Save As, a reload, a load...), which has them until its results
  // are the program's. Such a request would race with the job's worker or
  // wait for its statement on the store's connection, a change would join
  // the job's transaction, be answered as done and go with its rollback, or
  // land in lists that the job then replaces. The quick entry's and the
  // reminder service's requests are refused also beside a device sync's wait
  // window; the device sync's own only beside a job. The refused request is
  // answered NOTIFY_E_JOB_RUNNING, nothing done; its sender keeps it and
  // asks again.
  static bool IsRefusedBesideJob(ULONG_PTR code);

  // Whether a command of this (the main) thread waits beneath the request
  // being served: a handler further down the stack runs a loop or a wait of
  // its own (a message box, a dialog, a menu, a drag, a hold, the wait of a
  // job: MessageNesting above 1), or a dialog registered as a popup is up.
  // Such a command holds pointers into the open file's lists until it
  // returns.
  bool IsCommandWaiting();
  // Whether a change of a task (the quick entry's new task, the reminder
  // service's dismiss and snooze: a task changed, an undo step recorded,
  // the windows told) would reach a command that waits without hearing of
  // it: anything waits beneath the request but a dialog registered as a
  // popup whose own loop took the request in (such a dialog hears of the
  // change and keeps to it); and always while a dialog edits in place.
  bool IsTaskChangeRefused();
  // Whether a request of this code is refused now because a command waits:
  // the device sync's start and end (the file written under the program,
  // then read again) beside any waiting command; the
  // changes of a task as IsTaskChangeRefused says; the reminder service's
  // list while a dialog edits in place. Answered NOTIFY_E_JOB_RUNNING,
  // nothing done: the sender asks again, and is served
  // once the command has returned. The device sync's start first ends what
  // can be ended of the command's wait (EndWaitingLoops), so that it waits
  // only for what the person must answer, as a second start's line does
  // when it is queued. Reads are served.
  bool IsRefusedBesideCommand(ULONG_PTR code);

  // The requests that change or read the open file; `block` was checked
  // against the fixed part of its layout by the caller.
  static HRESULT SafeAddTask(const CNotifyBlock& block);
  static HRESULT AddTask(const CNotifyBlock& block);
  static HRESULT DismissReminder(LONG nReminderID, LONG nTodoItemID);
  static HRESULT UpdateReminder(const CNotifyBlock& block);
  static HRESULT WritePlaces(const CNotifyBlock& block);
  static HRESULT WriteRootItems(const CNotifyBlock& block);
  static HRESULT WriteReminderList(const CNotifyBlock& block);
  static HRESULT WriteTodoItem(const CNotifyBlock& block);

 private:
  CNotifyWIndow();

  LRESULT OnCopyData(const COPYDATASTRUCT* pData);
  LRESULT ServeRequest(ULONG_PTR code, const CNotifyBlock& block, bool* malformed);
  LRESULT OnSyncStart(const CNotifyBlock& block);
  LRESULT OnSyncEnd(const CNotifyBlock& block);
  // The end of a device sync on `file` in `mode`: its wait ends, and what it
  // wrote is taken in (a reload when the mode or a failed load asks for one).
  void EndSync(DWORD mode, const CString& file);
  // Every second while a sync's wait is on: when the process that started
  // the latest sync is gone without the sync's end (IsSyncProcessThere),
  // the wait ends as a changing sync's end would have ended it.
  void OnSyncProcessWatch();
  LRESULT OnStampCheck(ULONG_PTR code, const CNotifyBlock& block);
  LRESULT OnOpenFile(const CNotifyBlock& block, bool* malformed);
  void OnActiveSyncTimer();
  // A request of this code met a waiting command: a second start's line
  // cancels a menu, a drag or a hold (the line is queued); the device sync's
  // start also closes the popups, and is refused this time and taken when
  // asked again, once the command has returned.
  static void EndWaitingLoops(ULONG_PTR code);
  // Ends the wait of every sync monitor started: its wait window goes.
  void CancelWaitWindow();
  std::vector<HWND> CopyPopups();

  HWND m_hWnd = nullptr;
  std::mutex m_popupLock;
  std::vector<HWND> m_popups;  // in the order of registration
  std::shared_ptr<SYNC_FIELDS> m_sync;
  // From a sync's start until its wait is cancelled: the file it was for.
  bool m_bSyncWaits = false;
  CString m_strSyncFile;
  IPopupRegistry* m_pPreviousHook = nullptr;
  bool m_bHookInstalled = false;
};

// The thread that shows the sync wait window until its cancel event is set;
// takes what OnSyncStart made for it and deletes it.
UINT SyncMonitorProc(LPVOID pParam);
// TRUE while the device sync library holds "VBQSYNC_MUTEX" (in any process
// that has it loaded).
BOOL IsSyncLibraryLoaded();
// TRUE while a process holds the sync mark SyncMarkName(processId, number).
BOOL IsSyncMarkHeld(DWORD processId, DWORD number);
// Whether the process that started the latest sync is still there: its mark
// is held; for a start that named no mark, the library is loaded somewhere.
BOOL IsSyncProcessThere();
