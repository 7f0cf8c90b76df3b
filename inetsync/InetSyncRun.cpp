// The sync run of CInetSyncPerformer: logon, the rounds of download and
// upload with their shortcuts, the pairing committed after every step, and
// the worker thread behind the progress window.
#include "exchange/SyncDataProvider.h"
#include "inetsync/InetSyncHost.h"
#include "inetsync/InetSyncPerformer.h"
#include "model/InetSyncItem.h"
#include "platform/base/Guid.h"
#include "platform/base/OleDateTime.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "resources/include/inetsync_strings.rh"
#include "resources/include/vorbel_strings.rh"
#include "storage/DataProvider.h"
#include "storage/Log.h"
#include "storage/MainLog.h"
#include "storage/ProgressMessages.h"

#include <exception>
#include <memory>

namespace {

LPCTSTR YesNo(bool value) { return value ? u"yes" : u"no"; }

DATE Now() { return COleDateTime::GetCurrentTime().m_dt; }

// The program's path with "_inetsync.log" appended; empty when it cannot be had.
CString SyncLogPath() {
  // The buffer holds MAX_PATH units with the terminator. GetModuleFileName returns the full buffer
  // size when it had to cut the path, so a length of MAX_PATH counts as a failure, like 0.
  TCHAR module[MAX_PATH] = {};
  DWORD length = GetModuleFileName(nullptr, module, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return CString();
  CString path(module, static_cast<int>(length));
  path += u"_inetsync.log";
  // The suffix can push a long module path past the limit. Such a path is given up, and the run
  // then goes on without a sync log file.
  return path.GetLength() < MAX_PATH ? path : CString();
}

// Writes a line to the program log and to the sync log.
void WriteBoth(CLog* syncLog, bool error, LPCTSTR format, int value) {
  // The format must take exactly one 32-bit integer, because the same value goes to both logs.
  if (error) {
    GetLog()->Error(format, value);
    syncLog->Error(format, value);
  } else {
    GetLog()->Write(format, value);
    syncLog->Write(format, value);
  }
}

}  // namespace

// The id is kept with the host, so it outlives this object. Synchronize clears it at the end of a
// run, unless the program is ending; an id found here therefore belongs to a run that did not get
// that far. A new id is stored at once, before any data moves, so that a cut-off run can be picked
// up again.
CString CInetSyncPerformer::TakeSessionId() {
  IInetSyncHost* host = GetInetSyncHost();
  CString session = host != nullptr ? host->GetActiveSessionID() : CString();
  if (!session.IsEmpty()) {
    GetLog()->Write(u"Reusing the last sync session...");
    // A GUID in its braced text form has 38 characters; the buffer of 39 below adds the
    // terminator.
    return session.Left(38);
  }
  GetLog()->Write(u"Creating a new sync session...");
  GUID guid{};
  TCHAR text[39] = {};
  if (SUCCEEDED(CoCreateGuid(&guid))) StringFromGUID2(guid, text, 39);
  session = text;
  if (host != nullptr) host->SetActiveSessionID(session);
  return session;
}

// The item gets its ID only after the provider has saved it. On failure the user sees the
// provider's own error text, or a general one if there is none, and callers end the run on the 0
// returned.
BOOL CInetSyncPerformer::SaveSyncItem(CInetSyncItem* item) {
  HRESULT hr = m_pDataProvider->SaveInetSyncItem(item);
  if (SUCCEEDED(hr)) {
    item->SetID(1);
    return 1;
  }
  GetLog()->Error(u"Error 0x%.8x saving sync item.", static_cast<unsigned>(hr));
  CBstr error = m_pDataProvider->GetLastErrorText();
  ShowMessage(error.IsEmpty() ? CString(u"The sync profile cannot be saved.") : CString(error.Get()),
              MB_OK | MB_ICONSTOP);
  return 0;
}

// Two flags drive the run: needsDownload and hasUploads. A download can leave newer local records
// to send, and an upload can leave something to fetch, so the rounds repeat until both flags are
// down, a shortcut applies, a step fails or kMaxIterations is reached. For example, round 1
// downloads and uploads, round 2 fetches the new server stamps, finds nothing newer to send, and
// the loop ends. The result is 1 for success and 0 for failure.
BOOL CInetSyncPerformer::Synchronize(LPCTSTR login, LPCTSTR password, LPCTSTR proxyUser, LPCTSTR proxyPassword,
                                     const CInetSyncDataFile& serverFile, CInetSyncItem* item, int conflictRule,
                                     int direction, BOOL* remoteChanges) {
  CLog* log = GetLog();
  log->Enter(u"CInetSyncPerformer::Synchronize()");
  IInetSyncHost* host = GetInetSyncHost();
  InetSyncSettings settings;
  if (host != nullptr) settings = host->GetInetSyncSettings();
  CString syncLogPath = settings.bLogEnabled ? SyncLogPath() : CString();
  CLog syncLog(syncLogPath.IsEmpty() ? nullptr : syncLogPath.GetString(), settings.bLogEnabled);
  syncLog.Write(u"Starting a sync session");

  // 1. Logon.
  SetProgressText(IDS_INET_VERIFYING);
  log->Write(u"Logging on...");
  CSyncDataProvider* provider = GetSyncDataProvider();
  // The order matters: without a provider or an item no logon is tried, and everything after this
  // test uses both without checking again.
  BOOL ok = provider != nullptr && item != nullptr && Login(login, password, proxyUser, proxyPassword, FALSE, FALSE);
  if (!ok) {
    syncLog.Write(u"The sync session finished");
    log->Leave(u"CInetSyncPerformer::Synchronize() = %i", 0);
    return 0;
  }

  // 2-3. The pairing and the starting state.
  log->Write(u"Log on successfull");
  SetProgressText(IDS_INET_PREPARING);
  BOOL remote = FALSE;
  item->SetServer(m_strServerKey.AllocSysString());
  item->SetLastDirection(direction);
  // This has to come before keepLocal is worked out below, which reads the rule back from the item
  // and so sees the rule of this run.
  item->SetLastConflRes(conflictRule);
  if (proxyUser != nullptr) m_pTransport->SetProxyCredentials(proxyUser, proxyPassword);

  LONGLONG localVersion = provider->GetCurrentVersion();
  bool needsDownload = direction != INETSYNC_SEND_ONLY;
  // Versions are compared, not records: with a local version of 120 and a last sent stamp of 100
  // there is something to send, while equal values mean there is nothing new.
  bool hasUploads = direction != INETSYNC_RECEIVE_ONLY && localVersion > item->GetLastSentTS();
  // An OLE date counts days from 30 December 1899, so a value under 100 lies before 9 April 1900
  // and stands for a date that was not set. The flag is taken once and stays as it is when later
  // steps set the date.
  bool neverSynced = item->GetLastSyncDate().m_dt < 100.0;
  bool keepLocal = item->GetLastConflRes() == 1;

  // 4. The size of the local file, counted in the file itself (the worker
  // leaves the windows' lists alone).
  LONG todoCount = 0, places = 0, flags = 0, viewIndexes = 0, deleted = 0;
  // A file whose size is not known is never taken for a blank or nearly
  // blank one: those shortcuts would leave its records unsent.
  const bool sizeKnown = SUCCEEDED(provider->GetModifiedCount(0, &todoCount, &places, &flags, &viewIndexes, &deleted));
  if (!sizeKnown) log->Error(u"Unable to count the records of the local file");
  LONG total = todoCount + places + flags + viewIndexes + deleted;
  log->Write(u"Local file before sync (ts): %I64i", localVersion);
  log->Write(u"Local last before sync (ts): %I64i", item->GetLastSentTS());
  syncLog.Write(u"Local timestamp before sync: %I64i", localVersion);
  syncLog.Write(u"Local file was not sync'ed: %s", YesNo(neverSynced));
  syncLog.Write(u"Last sent timestamp: %I64i", item->GetLastSentTS());
  syncLog.Write(u"Needs download: %s", YesNo(needsDownload));
  syncLog.Write(u"Has uploads: %s", YesNo(hasUploads));

  // 5. The session: the unfinished run's, or a new one.
  CString session = TakeSessionId();

  // 6. A nearly empty file that never synced and keeps its own version
  // uploads first and then takes the server's state as sent.
  bool optimization3 = sizeKnown && neverSynced && keepLocal && todoCount <= 10 && total <= 35;
  if (optimization3) {
    syncLog.Write(u"The file appears to be a subject to the optimization 3:");
    syncLog.Write(u"\tLocal To-do Count: %i", static_cast<int>(todoCount));
    syncLog.Write(u"\tLocal Total Count: %i", static_cast<int>(total));
  }

  // 7. The rounds.
  BOOL failed = FALSE;
  bool dataStep = false;
  bool resynced = false;
  LONGLONG serverStamp = 0;
  int iteration = 0;
  bool leftEarly = false;  // a shortcut ended the rounds
  // Records how far the local file counts as sent and saves the pairing at once. It reports a
  // failed save through the shared failed flag, which outranks leftEarly in the final result.
  auto markSynced = [&](LONGLONG sent) {
    item->SetLastSentTS(sent);
    item->SetLastSyncDate(COleDateTime(Now()));
    if (!SaveSyncItem(item)) failed = TRUE;
  };
  while (!failed && (needsDownload || hasUploads) && iteration < kMaxIterations) {
    ++iteration;
    WriteBoth(&syncLog, false, u"Inet Sync Iteration %i", iteration);
    syncLog.Write(u"*****");

    // a. Download.
    if (optimization3 && iteration == 1) {
      syncLog.Write(u"Skipping the download on this iteration (optimization 3)");
    } else if (direction != INETSYNC_SEND_ONLY && needsDownload) {
      dataStep = true;
      BOOL roundChanges = FALSE;
      // A lambda because a re-sync runs the same download a second time within the round. It works
      // on the run's serverStamp and localVersion, which the steps after it read.
      auto download = [&]() {
        SetProgressText(IDS_INET_DOWNLOADING);
        syncLog.Write(u"Applying the data from the cloud...");
        RaiseStepCounter();
        BOOL done = DownloadAndApply(login, password, serverFile, item, conflictRule, direction, &serverStamp,
                                     &roundChanges, session, &syncLog, &localVersion);
        RaiseStepCounter();
        syncLog.Write(u"\tUpdated items received: %s", YesNo(roundChanges));
        syncLog.Write(u"\tMax received version: %I64i", serverStamp);
        return done;
      };
      BOOL downloaded = download();
      // If the pairing last received stamp 500 and the server now reports 300, the stored stamps
      // no longer describe this server file. The resynced flag allows one fresh start per run, so
      // a server that keeps reporting low stamps cannot trap the run here.
      if (downloaded && serverStamp < item->GetLastRecvTS() && !resynced) {
        // The server went back in time (restored from a backup): start the pairing afresh.
        resynced = true;
        syncLog.Write(u"\tWARNING: Re-sync needed! max server version: %I64i, last received version: %I64i",
                      serverStamp, item->GetLastRecvTS());
        ShowMessageById(IDS_INET_RESYNC_NEEDED, MB_OK | MB_ICONEXCLAMATION);
        // With both stamps at 0 the second download starts from the beginning, and the upload test
        // below then counts every local version above 0 as unsent.
        item->SetLastSentTS(0);
        item->SetLastRecvTS(0);
        serverStamp = 0;
        if (SUCCEEDED(m_pDataProvider->SaveInetSyncItem(item))) item->SetID(1);
        syncLog.Write(u"Re-syncing...");
        downloaded = download();
        syncLog.Write(u"\tMax server version after re-sync is: %I64i", serverStamp);
        syncLog.Write(u"\tUpdated items received: %s", YesNo(roundChanges));
      }
      // Done before the failure test, so that changes applied by a download that failed later on
      // are still reported to the caller.
      if (roundChanges) remote = TRUE;
      if (!downloaded) {
        failed = TRUE;
        break;
      }
      needsDownload = false;
      // Worked out anew because the download is handed localVersion to update and a re-sync may
      // have set the last sent stamp back to 0.
      hasUploads = direction != INETSYNC_RECEIVE_ONLY && localVersion > item->GetLastSentTS();
      log->Write(u"Current file version: %I64i, last sent version: %I64i, needs uploading: %s", localVersion,
                 item->GetLastSentTS(), YesNo(hasUploads));
      // The received stamp moves only after the download succeeded. A failed download leaves the
      // loop above, so the next run asks again from the earlier stamp.
      item->SetLastRecvTS(serverStamp);
      item->SetLastSyncDate(COleDateTime(Now()));
      if (!SaveSyncItem(item)) {
        failed = TRUE;
        break;
      }
      syncLog.Write(u"*****");
      if (optimization3) {
        syncLog.Write(u"The local file was almost blank and never sync'ed, optimization 3 enforced, exiting");
        // The current version is read after the download, so the records just received count as
        // sent too and do not go back to the server.
        markSynced(provider->GetCurrentVersion());
        leftEarly = true;
        break;
      }
    }

    // b. Upload.
    if (direction != INETSYNC_RECEIVE_ONLY && hasUploads) {
      dataStep = true;
      // The total was counted before the rounds, so it is still 0 after a download has filled a
      // blank file. Marking the current version as sent keeps those received records from being
      // uploaded again.
      if (sizeKnown && neverSynced && total == 0) {
        syncLog.Write(u"The local file was blank and never sync'ed, optimization 2 enforced, exiting");
        markSynced(provider->GetCurrentVersion());
        leftEarly = true;
        break;
      }
      SetProgressText(IDS_INET_UPLOADING);
      syncLog.Write(u"Uploading modified items newer than %I64i", item->GetLastSentTS());
      RaiseStepCounter();
      LONGLONG maxSent = 0;
      LONG sentCount = 0;
      BOOL uploaded =
          UploadModifications(login, password, serverFile, item, &maxSent, session, &syncLog, &sentCount);
      RaiseStepCounter();
      if (!uploaded) {
        failed = TRUE;
        break;
      }
      // What was sent comes back with the server's next stamp.
      needsDownload = maxSent > item->GetLastSentTS();
      syncLog.Write(u"\tMax sent version: %I64i, last sent version: %I64i, needs downloading: %s", maxSent,
                    item->GetLastSentTS(), YesNo(needsDownload));
      hasUploads = false;
      markSynced(maxSent);
      if (failed) break;
      syncLog.Write(u"*****");
    }

    // c. An empty server file has nothing to send back.
    if (!failed && serverStamp == 0 && !optimization3) {
      syncLog.Write(u"The server file was blank, optimization 1 enforced, exiting");
      leftEarly = true;
      break;
    }
  }

  // 8. The end of the run. A run the program's end cut off leaves its
  // session for the next run and asks the server nothing more.
  // A counter not read again may be below the stamps the run wrote: the next
  // change would go out under a stamp already sent.
  const HRESULT counter = m_pDataProvider->ReloadNextVersion(nullptr);
  if (FAILED(counter)) {
    WriteBoth(&syncLog, true, u"The data file's version counter cannot be read (0x%.8x)", static_cast<int>(counter));
    ShowMessage(u"The data file's version counter cannot be read: the sync did not finish. Try it again.",
                MB_OK | MB_ICONSTOP);
    failed = TRUE;
  }
  if (IsProgramEnding()) {
    syncLog.Write(u"The session is left for the next run: the program is ending");
  } else {
    // Failed runs give up their session here as well. The server is told only if a download or
    // upload step was entered, since otherwise the id was not used for any data.
    if (host != nullptr) host->SetActiveSessionID(u"");
    if (dataStep) ReleaseSyncSession(login, password, serverFile, item, session);
  }
  // Only a run that still has something to move after its last round failed
  // to converge; one whose last round left nothing behind is in sync.
  if (!failed && !leftEarly && iteration == kMaxIterations && (needsDownload || hasUploads)) {
    ShowMessageById(IDS_INET_VOLATILE_FILE, MB_OK | MB_ICONEXCLAMATION);
    WriteBoth(&syncLog, true, u"File appears to be volatile, cannot get it in sync in %i hops", kMaxIterations + 1);
    failed = TRUE;
  }
  SetProgressText(IDS_PROGRESS_ALMOST);
  log->Write(u"Local file after sync (ts): %I64i", provider->GetCurrentVersion());
  log->Write(u"Local last after sync (ts): %I64i", item->GetLastSentTS());
  syncLog.Write(u"Local file timestamp: %I64i", provider->GetCurrentVersion());
  syncLog.Write(u"Last sent timestamp: %I64i", item->GetLastSentTS());

  // 9.
  syncLog.Write(u"The sync session finished");
  // The flag is raised but never cleared, so the caller has to set it to FALSE beforehand. It is
  // raised for failed runs too.
  if (remoteChanges != nullptr && remote) *remoteChanges = TRUE;
  BOOL result = failed ? 0 : 1;
  log->Leave(u"CInetSyncPerformer::Synchronize() = %i", result);
  return result;
}

// The worker's entry point. It turns exceptions from the run into a result of 0, so that the steps
// after the try block still take back the loading flag and close the progress window. The block
// belongs to SynchronizeAsync, which waits for this thread.
unsigned CInetSyncPerformer::DoInetSyncProc(void* param) {
  auto* block = static_cast<SyncThreadBlock*>(param);
  CLog* log = GetLog();
  block->result = 0;
  IInetSyncHost* host = GetInetSyncHost();
  if (host != nullptr) host->SetDataBeingLoaded(TRUE);
  CInetSyncPerformer* performer = block->performer;
  try {
    performer->SetProgressWindow(block->window);
    InetSyncSettings settings;
    if (host != nullptr) settings = host->GetInetSyncSettings();
    // The proxy credentials come from the host's settings, not from the arguments of
    // SynchronizeAsync.
    block->result = performer->Synchronize(block->login, block->password, settings.strProxyUID, settings.strProxyPWD,
                                           *block->serverFile, block->item, block->conflictRule, block->direction,
                                           &block->remoteChanges);
  } catch (const std::exception& e) {
    log->Error(u"CInetSyncPerformer::DoInetSyncProc(): exception %S", e.what());
    block->result = 0;
  } catch (...) {
    log->Error(u"CInetSyncPerformer::DoInetSyncProc(): unknown exception");
    block->result = 0;
  }
  // The performer lets go of the window before the cancel is posted, so it holds no handle to a
  // window that is about to close.
  performer->SetProgressWindow(nullptr);
  if (host != nullptr) host->SetDataBeingLoaded(FALSE);
  if (block->window != nullptr) {
    log->Write(u"Posting cancel to wait window");
    // Posted last, when the result is already in the block: closing the window lets the waiting
    // caller go on and read it. Nothing may touch the block after this.
    PostProgressMessage(block->window, WM_COMMAND, IDCANCEL, 0);
  }
  return 0;
}

// Despite its name it returns with the finished result. The block is a local that the worker
// writes to, so RunBehindProgress must not return while the worker is still running. The two
// unnamed proxy arguments are ignored.
BOOL CInetSyncPerformer::SynchronizeAsync(LPCTSTR login, LPCTSTR password, LPCTSTR, LPCTSTR,
                                          const CInetSyncDataFile& serverFile, CInetSyncItem* item, int conflictRule,
                                          int direction, BOOL* remoteChanges) {
  CLog* log = GetLog();
  log->Enter(u"CInetSyncPerformer::SynchronizeAsync()");
  SyncThreadBlock block;
  block.performer = this;
  block.login = login;
  block.password = password;
  block.serverFile = &serverFile;
  block.item = item;
  block.direction = direction;
  block.conflictRule = conflictRule;
  BOOL started = FALSE;
  if (IInetSyncHost* host = GetInetSyncHost()) {
    started = host->RunBehindProgress(&CInetSyncPerformer::DoInetSyncProc, &block, kProgressCaption, &block.window);
  } else {
    // No application: the run still goes on a thread of its own.
    struct Plain : IInetSyncHost {
      InetSyncSettings GetInetSyncSettings() override { return {}; }
      DATE GetLastLogonTime() override { return 0.0; }
      void SetLastLogonTime(DATE) override {}
      int ShowMessage(LPCTSTR, LPCTSTR, UINT) override { return 0; }
    } plain;
    started = plain.RunBehindProgress(&CInetSyncPerformer::DoInetSyncProc, &block, kProgressCaption, &block.window);
  }
  if (remoteChanges != nullptr) *remoteChanges = block.remoteChanges;
  // If the worker could not be started the run counts as failed.
  BOOL result = started ? block.result : 0;
  log->Leave(u"CInetSyncPerformer::SynchronizeAsync() = %i, bRemoteModsApplied: %i", result, block.remoteChanges);
  return result;
}
