// CVBQSyncStore: the device sync library's process-wide store behind the five
// ActiveSync provider exports (InitObjType, ObjectNotify, GetObjTypeInfo,
// ReportStatus, SyncData): it owns the one folder, creates data files for the
// desktop, and runs the timer thread VBQTimerProc that asks the main program
// to reopen a synchronised file every 10 seconds while no transfer runs.
//
// One instance per process, made when the library is loaded (GetSyncStore)
// and destroyed when it is unloaded (ReleaseSyncStore).
//
// Thread rules: the exports are called on the service manager's threads; the
// timer thread is stopped and joined before a new one starts and at unload.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/sync/ActiveSync.h"
#include "platform/system/Handle.h"

#include <memory>

class CVBQSyncFolder;

// SyncData request codes.
constexpr UINT SYNCDATA_PARTNER_BIT = 1;
constexpr UINT SYNCDATA_CREATE_RESULT = 2;
constexpr UINT SYNCDATA_VERSIONS = 3;
constexpr UINT SYNCDATA_DESKTOP_FAILED = 9;
constexpr UINT SYNCDATA_MAPPINGS_CHANGED = 10;
constexpr UINT SYNCDATA_CREATE_FILE = 11;

class CVBQSyncStore {
 public:
  static constexpr DWORD kTimerPeriod = 10000;

  CVBQSyncStore();
  ~CVBQSyncStore();
  CVBQSyncStore(const CVBQSyncStore&) = delete;
  CVBQSyncStore& operator=(const CVBQSyncStore&) = delete;

  BOOL InitObjType(LPCTSTR objType, IReplObjHandler** handler, UINT partnerBit);
  BOOL ObjectNotify(OBJNOTIFY* notify);
  BOOL GetObjTypeInfo(OBJTYPEINFO* info);
  BOOL ReportStatus(LPCTSTR objType, UINT code, UINT param);
  HRESULT SyncData(SDREQUEST* request);

  CVBQSyncFolder* FindFolder(LPCTSTR objType);
  static HRESULT CreateDatabase(LPCTSTR path, LPCTSTR login, LPCTSTR password, BOOL b31, BOOL bSQLite, BOOL bSQLCe,
                                CString* createdName);
  static HRESULT DoCreateDatabase(LPCTSTR path, CString* createdName);

  CVBQSyncFolder* GetFolder() const { return m_pFolder.get(); }
  BOOL IsTimerRunning() const { return m_hTimerThread != nullptr; }
  // The timer's period; tests shorten it.
  void SetTimerPeriod(DWORD period) { m_nTimerPeriod = period; }

 private:
  void StopTimer(DWORD waitMs);
  HRESULT GetData(SDREQUEST* request);
  HRESULT SetData(SDREQUEST* request);

  std::unique_ptr<CVBQSyncFolder> m_pFolder;
  UINT m_uPartnerBit = 0;
  HANDLE m_hTimerThread = nullptr;
  HANDLE m_hStopEvent = nullptr;
  HRESULT m_hrLastCreate = S_OK;
  DWORD m_nTimerPeriod = kTimerPeriod;
};

// The process's store, made on first use.
CVBQSyncStore* GetSyncStore();
// Destroys the store (library unload).
void ReleaseSyncStore();

// The four version parts of a module file, each cut to its low byte; zeros
// when the file or its version is missing. The path may use the platform's
// module names ("…\vorbel.exe").
void GetModuleVersionBytes(LPCTSTR path, BYTE out[4]);
// The path of a program beside the library: the library's file name replaced
// by `name`; empty when that program does not exist.
CString GetSiblingModule(const CString& libraryPath, LPCTSTR name);
