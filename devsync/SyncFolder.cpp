/*
 * Answers the sync host's notifications about mapped ".vbd" files by comparing a file's current
 * stamp with the device stamp kept in its mapping. Initialize stores the partner bit and reads the
 * mappings, on which ObjectNotify depends; while they are not there, it reads them again or asks
 * to be called back. A file that passes the filters goes to IsFileDirty, which asks the main
 * program first and opens the file itself only if that brings neither an answer nor a refusal.
 * After the desktop has processed the data, OnClearChange renews the mapping's stamp, and the next
 * comparison starts from there.
 */
#include "devsync/SyncFolder.h"

#include "devsync/AppHelper.h"
#include "devsync/FolderConfig.h"
#include "devsync/QuickChangeTest.h"
#include "devsync/SyncGlobals.h"
#include "devsync/SyncObjHandler.h"
#include "devsync/UsedFileList.h"
#include "platform/base/Clock.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/String.h"
#include "platform/system/Interlocked.h"
#include "platform/system/Thread.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"
#include "vorbel/NotifyProtocol.h"

#include <cstring>
#include <new>

namespace {

bool SameText(const WCHAR* a, LPCTSTR b, bool ignoreCase) {
  CString left(a);
  return ignoreCase ? left.CompareNoCase(b) == 0 : left == b;
}

// A record's object type name, cut at its field's end.
CString ObjTypeOf(const OBJTYPENAME name) {
  // The scan stops at 100 characters, so a name that fills the whole field without a zero is still
  // read within its bounds.
  size_t length = 0;
  while (length < 100 && name[length] != 0) ++length;
  return CString(std::u16string_view(name, length));
}

CString FileNameOf(const CEOIDINFO& info) {
  size_t length = 0;
  while (length < MAX_PATH && info.infFile.szFileName[length] != 0) ++length;
  return CString(std::u16string_view(info.infFile.szFileName, length));
}

}  // namespace

// Creates the handler first: on either failure the partner bit and the mappings stay as they were.
// The handler gets a pointer to this folder.
BOOL CVBQSyncFolder::Initialize(IReplObjHandler** ppObjHandler, UINT uPartnerBit) {
  CLog* log = GetSyncLog();
  if (ppObjHandler == nullptr) {
    log->Error(u"ppObjHandler is NULL (invalid pointer).");
    return FALSE;
  }
  *ppObjHandler = new (std::nothrow) CVBQSyncObjHandler(this);
  if (*ppObjHandler == nullptr) {
    log->Error(u"*ppObjHandler is NULL (out of memory).");
    return FALSE;
  }
  g_uPartnerBit = uPartnerBit;
  // Bit 1 gives partner 0 and bit 2 gives partner 1; with both set (3) the lower bit wins, and
  // with neither m_nPartner keeps its value.
  if (uPartnerBit & 1) {
    m_nPartner = 0;
  } else if (uPartnerBit & 2) {
    m_nPartner = 1;
  }
  log->Write(u"Parnter #: %i, PartnerBit: %i", m_nPartner, uPartnerBit);
  CVBQSyncObjHandler::ReadFileMappingsFromRegistry(uPartnerBit);
  return TRUE;
}

BOOL CVBQSyncFolder::GetObjTypeInfo(OBJTYPEINFO* pInfo) {
  if (pInfo == nullptr) return FALSE;
  // The object count and total size are fixed figures, not measured, and the modification time is
  // simply the moment of the call.
  pInfo->cObjects = 16;
  pInfo->cbAllObj = 4096;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  SYSTEMTIME st{};
  COleDateTime(now).GetAsSystemTime(st);
  SystemTimeToFileTime(&st, &pInfo->ftLastModified);
  std::memset(pInfo->szName, 0, sizeof(pInfo->szName));
  // Eight characters: the seven letters and their closing zero.
  std::memcpy(pInfo->szName, u"VBQSync", 8 * sizeof(WCHAR));
  GetSyncLog()->Write(u"GetObjTypeInfo(): %i objects, %i bytes, '%s'", pInfo->cObjects, pInfo->cbAllObj,
                  pInfo->szName);
  return TRUE;
}

// Runs when the desktop has processed the data: finds the mapping through the object's file name
// and gives it a new device stamp, so that the changes already sent no longer count as newer.
BOOL CVBQSyncFolder::OnClearChange(OBJNOTIFY* pNotify) {
  CLog* log = GetSyncLog();
  log->Write(u"The data were processed on the desktop computer.");
  CFolderConfig* config = g_pFolderConfig;
  if (config != nullptr) {
    log->Write(u"Flags: 0x%.8x, type: '%s', oid: 0x%.8x, list: 0x%p", pNotify->uFlags,
               ObjTypeOf(pNotify->szObjType).GetString(), pNotify->oidObject, pNotify->poid);
    CEOIDINFO info{};
    // The id list goes before oidObject when there is one, and only its first entry is read.
    CEOID oid = pNotify->poid != nullptr ? *pNotify->poid : pNotify->oidObject;
    if (!CeOidGetInfo(oid, &info)) {
      log->Error(u"CeOidGetInfo() returned 0x%.8x", GetLastError());
    } else {
      CString file = FileNameOf(info);
      log->Write(u"Updating the device timestamp of '%s'...", file.GetString());
      CFolderConfigItem* item = config->FindByDeviceFile(file);
      if (item == nullptr) {
        // After a desktop failure the old stamp stays, so the next dirty test still finds the same
        // changes newer and they can be sent again.
        log->Error(u"The config item was not found.");
      } else if (!g_bDesktopFailed) {
        item->m_nMinTimeStampDevice = config->GetCurrentStamp();
        log->Write(u"The new device timestamp value is %I64i (pConfigItem: 0x%p).", item->m_nMinTimeStampDevice,
                   item);
        log->Write(u"Notifying the VBQ of the timestamp change");
        // The mapping already has its new stamp here; the program is told second, and its refusal
        // is only logged.
        const HRESULT told = CVBQAppHelper::SetFileTimestamp(item->m_strDeviceFile, item->m_nMinTimeStampDevice);
        if (told == NOTIFY_E_JOB_RUNNING || told == NOTIFY_E_COUNTER_UNREAD) {
          // The desktop has the changes all the same: the mapping keeps its
          // new stamp.
          log->Error(u"The VBQ did not take the new timestamp in: %s", CVBQAppHelper::RefusalText(told));
        }
      } else {
        log->Write(u"There was a failure on the desktop side, the timestamp will NOT be changed.");
      }
      config->DumpToLog();
    }
  }
  // The answer is the same on every path, also when the file information or the mapping was not
  // found.
  pNotify->cOidChg = 0;
  pNotify->cOidDel = 1;
  return FALSE;
}

BOOL CVBQSyncFolder::ObjectNotify(OBJNOTIFY* pNotify) {
  CLog* log = GetSyncLog();
  // The order matters: the pointer is tested before the size, and the size before the type name is
  // read from the structure.
  if (pNotify == nullptr || pNotify->cbStruct < kMinNotifySize || !SameText(pNotify->szObjType, u"VBQSync", true)) {
    return FALSE;
  }
  // Tested before ONF_FILE, so a clear notification is handled whether or not it carries the file
  // flag.
  if (pNotify->uFlags & ONF_CLEAR_CHANGE) return OnClearChange(pNotify);
  if (!(pNotify->uFlags & ONF_FILE)) return FALSE;

  // The preset answer for the early returns below: a changed or deleted notification reports
  // neither count, while a scan reports the object as deleted until the dirty test says otherwise.
  pNotify->cOidDel = (pNotify->uFlags & (ONF_CHANGED | ONF_DELETED)) ? 0 : 1;
  pNotify->cOidChg = 0;
  CFolderConfig* config = g_pFolderConfig;
  const BOOL detail = config != nullptr && config->GetKeepTempFiles();
  CString path = FileNameOf(pNotify->oidInfo);
  if (path.IsEmpty()) {
    if (detail) {
      log->Write(u"File 0x%.8x name is empty, obj.type is %i, flags: 0x%.4x", pNotify->oidObject,
                 pNotify->oidInfo.wObjType, pNotify->uFlags);
      if (pNotify->uFlags & ONF_DELETED) log->Write(u"This is the file deleted notification.");
    }
    return FALSE;
  }
  if (detail) log->Write(u"Processing '%s' notification...", path.GetString());
  // The length test comes first, for names too short to hold the extension; case does not matter,
  // so "A.VBD" passes.
  if (path.GetLength() < 4 || path.Right(4).CompareNoCase(u".vbd") != 0) return FALSE;
  log->Write(u"Processing '%s' file, flags: 0x%.8X, oidObject: 0x%.8x (is call back: %i)...", path.GetString(),
             pNotify->uFlags, pNotify->oidObject, (pNotify->uFlags & ONF_CALLING_BACK) ? 1 : 0);

  // Another try for mappings that are not read yet: it holds the calling thread for one second,
  // then reads with the partner bit Initialize stored. It is left out once an exit is requested.
  if (!g_bMappingsRead && !CDataProvider::IsExitRequested()) {
    log->Write(u"Trying to read the config from registry...");
    Sleep(1000);
    CVBQSyncObjHandler::ReadFileMappingsFromRegistry(g_uPartnerBit);
  }
  if (config == nullptr || !g_bMappingsRead) {
    log->Write(u"The global mappings are not defined.");
    // Counts 0 to 99 ask for a call back, which replaces all the flags of the notification; from
    // 100 on the file is passed over without one.
    if (m_nCallBacks < kMaxCallBacks) {
      log->Write(u"Wait for 2 seconds (%i) and call back.", m_nCallBacks);
      ++m_nCallBacks;
      pNotify->uFlags = ONF_CALL_BACK;
    } else {
      log->Write(u"Wait is timed out.");
    }
    return FALSE;
  }
  CFolderConfigItem* item = config->FindByDeviceFile(path);
  if (item == nullptr) {
    log->Write(u"The global mappings do not contain the mapping for this file, skipping it.");
    return FALSE;
  }
  if (item->m_nSyncDirection == CFolderConfigItem::kDesktopToDevice) {
    log->Write(u"The sync direction is desktop-to-device, skipping the file.");
    return FALSE;
  }
  // Makes a list of one id out of the notification's own field, so poid is valid only as long as
  // the notification is.
  pNotify->poid = reinterpret_cast<UINT*>(&pNotify->oidObject);
  log->Write(u"poid: 0x%p, oidObject: 0x%.8x", pNotify->poid, pNotify->oidObject);

  LONGLONG current = 0;
  HRESULT refusal = S_OK;
  if (pNotify->uFlags & (ONF_CHANGED | ONF_DELETED)) {
    pNotify->cOidChg = 0;
    pNotify->cOidDel = 0;
    BOOL result = FALSE;
    // A deletion is not tested at all: both counts stay 0 and the result is FALSE.
    if (!(pNotify->uFlags & ONF_DELETED)) {
      if (IsFileDirty(path, item, &current, &refusal)) {
        pNotify->cOidChg = 1;
        // The refusal goes before the stamp comparison, because a refused query says nothing about
        // the file's current stamp.
        result = TRUE;
      } else if (refusal != S_OK) {
        return AfterRefusal(pNotify, refusal);
      } else if (current < item->m_nMinTimeStampDevice) {
        log->Write(u"The current file timestamp is less than the one in the config. Update the config value with "
                   u"%I64i.",
                   current);
        item->m_nMinTimeStampDevice = current;
        pNotify->cOidChg = 1;
        result = TRUE;
      }
    }
    // The file was answered for, or deleted, so the run of job call backs ends here.
    m_nJobCallBacks = 0;
    log->Write(u"CVBQSyncFolder::ObjectNotify() = %s (cOidDel: %i, pNotify->cOidChg: %i)",
               result ? u"TRUE" : u"FALSE", pNotify->cOidDel, pNotify->cOidChg);
    return result;
  }

  log->Write(u"\tThis is an initial scan, check if the obj is dirty...");
  BOOL dirty = IsFileDirty(path, item, &current, &refusal);
  if (refusal != S_OK) return AfterRefusal(pNotify, refusal);
  m_nJobCallBacks = 0;
  // The stored stamp is lowered here as well, but unlike in the branch above the file is still
  // reported as not dirty.
  if (!dirty && current < item->m_nMinTimeStampDevice) {
    log->Write(u"The current file timestamp is less than the one in the config. Update the config value with %I64i.",
               current);
    item->m_nMinTimeStampDevice = current;
  }
  log->Write(u"\tThe obj is%s dirty.", dirty ? u"" : u" NOT");
  // In a scan exactly one of the two counts is 1.
  pNotify->cOidChg = dirty ? 1 : 0;
  pNotify->cOidDel = dirty ? 0 : 1;
  log->Write(u"CVBQSyncFolder::ObjectNotify() = TRUE (cOidDel: %i, pNotify->cOidChg: %i)", pNotify->cOidDel,
             pNotify->cOidChg);
  return TRUE;
}

BOOL CVBQSyncFolder::AfterRefusal(OBJNOTIFY* pNotify, HRESULT refusal) {
  CLog* log = GetSyncLog();
  // Nothing is known of the file yet: neither changed nor gone.
  pNotify->cOidChg = 0;
  pNotify->cOidDel = 0;
  if (refusal != NOTIFY_E_JOB_RUNNING) {
    // No job to wait for: a call back would hear the same.
    log->Error(u"The file is left out of this sync: %s", CVBQAppHelper::RefusalText(refusal));
    m_nJobCallBacks = 0;
    return FALSE;
  }
  // After 100 call backs in a row the next refusal gives up and clears the count, so a later
  // notification has the full number again. The count belongs to the folder, not to one file.
  if (m_nJobCallBacks < kMaxCallBacks) {
    log->Write(u"The main program runs a job on the file; wait for 2 seconds (%i) and call back.", m_nJobCallBacks);
    ++m_nJobCallBacks;
    pNotify->uFlags = ONF_CALL_BACK;
  } else {
    log->Error(u"The main program's job did not end; the file is left for the next notification.");
    m_nJobCallBacks = 0;
  }
  return FALSE;
}

// Presets *pCurrent to `stamp`, so that without an answer the callers see a file neither newer nor
// behind.
BOOL CVBQSyncFolder::IsFileDirty(LPCTSTR path, LONGLONG stamp, LONGLONG* pCurrent, BOOL direct, BOOL* pQueried,
                                 HRESULT* pRefusal) {
  CLog* log = GetSyncLog();
  log->Enter(u"CVBQSyncFolder::IsFileDirty('%s', %I64i, %i)", path, stamp, direct);
  *pCurrent = stamp;
  BOOL dirty = FALSE;
  BOOL queried = FALSE;
  HRESULT refusal = S_OK;
  if (CVBQAppHelper::IsFileOpenInApp(path)) {
    log->Write(u"The file is open by VBQ, query the app for newer than %I64i...", stamp);
    const HRESULT told = CVBQAppHelper::GetFileTimestamp(path, stamp, pCurrent);
    if (told == S_OK) {
      queried = TRUE;
      // Strictly newer: with stamp 40, an answer of 40 is not dirty and 41 is.
      dirty = *pCurrent > stamp ? TRUE : FALSE;
    } else if (told == NOTIFY_E_JOB_RUNNING) {
      // Its job has the file: the file is not opened beside it either.
      log->Write(u"The app runs a job on the file and did not tell the timestamp.");
      refusal = told;
    } else if (told == NOTIFY_E_COUNTER_UNREAD) {
      // Not opened beside it either: the sync of this file ends here.
      log->Write(u"The app cannot read the file's version counter and did not tell the timestamp.");
      refusal = told;
    } else {
      // It ended before it told the whole stamp: the file is no longer its to tell.
      log->Write(u"The app did not tell the timestamp.");
    }
  }
  // Reached when the program does not have the file open or ended before it answered; a refusal
  // keeps the file closed here.
  if (!queried && refusal == S_OK && direct) {
    dirty = HasModifications(path, stamp, pCurrent, &g_UsedFiles);
    queried = TRUE;
  }
  if (pQueried != nullptr) *pQueried = queried;
  if (pRefusal != nullptr) *pRefusal = refusal;
  // Clears the error code that the calls above may have left, so the caller does not take it for a
  // failure of this test.
  SetLastError(0);
  log->Leave(u"CVBQSyncFolder::IsFileDirty() = %i, queried: %i", dirty, queried);
  return dirty;
}

// Tests against the mapping's stamp, or against 0 without a mapping. An empty path is not dirty,
// and both outputs are set before that check so they hold a value then too.
BOOL CVBQSyncFolder::IsFileDirty(LPCTSTR path, CFolderConfigItem* item, LONGLONG* pCurrent, HRESULT* pRefusal) {
  LONGLONG stamp = item != nullptr ? item->m_nMinTimeStampDevice : 0;
  CLog* log = GetSyncLog();
  log->Enter(u"CVBQSyncFolder::IsFileDirty('%s', %I64i)", path ? path : u"", stamp);
  *pCurrent = stamp;
  if (pRefusal != nullptr) *pRefusal = S_OK;
  BOOL dirty = FALSE;
  if (path != nullptr && path[0] != 0) {
    // The count must come back down after the test, so no return may be put between these two
    // calls.
    InterlockedIncrement(&g_nActiveSessions);
    dirty = IsFileDirty(path, stamp, pCurrent, TRUE, nullptr, pRefusal);
    InterlockedDecrement(&g_nActiveSessions);
  }
  log->Leave(u"CVBQSyncFolder::IsFileDirty() = %i, nCurVersion = %I64i", dirty, *pCurrent);
  return dirty;
}
