// CFolderConfig: the file mappings of the device sync library, each pairing
// a desktop data file with a device data file (CFolderConfigItem), read from
// the registry or from the head of an upload, plus the current stamp of the
// last download and the KeepTempFiles switch.
//
// Thread rules: every operation takes the mappings' lock. Items dropped by
// Clear stay allocated until the mappings are destroyed, so that a pointer
// handed out by GetAt or FindByDeviceFile stays valid while another thread
// rebuilds the mappings (the rebuild is rare: a registry read or an upload).
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/system/CriticalSection.h"

#include <memory>
#include <vector>

class CFolderConfig;

class CFolderConfigItem {
 public:
  static constexpr int kBidirectional = 0;
  static constexpr int kDesktopToDevice = 1;
  static constexpr int kDeviceToDesktop = 2;
  static constexpr int kDesktopWins = 0;
  static constexpr int kDeviceWins = 1;
  static constexpr int kLeaveIntact = 2;

  CFolderConfigItem(LPCTSTR desktopFile, LPCTSTR deviceFile, int syncDirection = kBidirectional,
                    int conflictResolution = kLeaveIntact, LONGLONG desktopStamp = 0, LONGLONG deviceStamp = 0);

  CString m_strDesktopFile;
  CString m_strDeviceFile;
  int m_nSyncDirection;
  int m_nConflictResolution;
  CFolderConfig* m_pOwner = nullptr;
  LONGLONG m_nMinTimeStampDesktop;
  LONGLONG m_nMinTimeStampDevice;

  // Same desktop and device files, case-sensitive.
  bool IsEqual(const CFolderConfigItem& other) const;
};

class CFolderConfig {
 public:
  CFolderConfig();
  ~CFolderConfig();
  CFolderConfig(const CFolderConfig&) = delete;
  CFolderConfig& operator=(const CFolderConfig&) = delete;

  int GetCount();
  CFolderConfigItem* GetAt(int index);  // null out of range
  void Clear();
  // Index of an equal item already there (which stays unchanged and the new
  // one is dropped), else of the appended item; -1 for null. Takes ownership.
  int AddItem(CFolderConfigItem* item);
  // First item whose device file equals the path, without regard to case.
  CFolderConfigItem* FindByDeviceFile(LPCTSTR path);
  BOOL GetKeepTempFiles() { return m_bKeepTempFiles; }
  void SetKeepTempFiles(BOOL keep) { m_bKeepTempFiles = keep; }
  LONGLONG GetCurrentStamp() { return m_nCurrentStamp; }
  void SetCurrentStamp(LONGLONG stamp) { m_nCurrentStamp = stamp; }
  // Empties `target` and gives it copies of the items with both files set
  // and the KeepTempFiles switch.
  void CopyTo(CFolderConfig* target);
  void DumpToLog();

  // The lock under which the readers rebuild the mappings.
  CRITICAL_SECTION* GetLock() { return &m_lock; }

 private:
  CRITICAL_SECTION m_lock;
  std::vector<CFolderConfigItem*> m_items;
  std::vector<std::unique_ptr<CFolderConfigItem>> m_owned;  // every item ever added
  LONGLONG m_nCurrentStamp = 0;
  BOOL m_bKeepTempFiles = FALSE;
};

// Holds the mappings' lock for a scope.
class CFolderConfigLock {
 public:
  explicit CFolderConfigLock(CFolderConfig* config) : m_lock(config->GetLock()) { EnterCriticalSection(m_lock); }
  ~CFolderConfigLock() { LeaveCriticalSection(m_lock); }
  CFolderConfigLock(const CFolderConfigLock&) = delete;
  CFolderConfigLock& operator=(const CFolderConfigLock&) = delete;

 private:
  CRITICAL_SECTION* m_lock;
};
