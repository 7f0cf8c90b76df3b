/*
 * Keeps the list of desktop and device file pairs that several threads read while one may rebuild
 * it. AddItem stores each item in m_owned for its lifetime and in m_items for its visibility, and
 * Clear empties just m_items, so a rebuild does not free what other threads still point to.
 * Methods that touch the list take the critical section, which its owning thread may enter again,
 * so a caller can hold the lock across Clear and a run of AddItem calls.
 */
#include "devsync/FolderConfig.h"
#include "devsync/SyncGlobals.h"

#include "storage/MainLog.h"

namespace {

// The registry reader stores the direction unchecked, so a number outside 0 to 2 can reach this
// and is logged as invalid.
LPCTSTR DirectionText(int direction) {
  switch (direction) {
    case CFolderConfigItem::kBidirectional: return u"Bidirectional";
    case CFolderConfigItem::kDesktopToDevice: return u"DesktopToDevice";
    case CFolderConfigItem::kDeviceToDesktop: return u"DeviceToDesktop";
    default: return u"<INVALID>";
  }
}

LPCTSTR ConflictText(int conflict) {
  switch (conflict) {
    case CFolderConfigItem::kDesktopWins: return u"DesktopWins";
    case CFolderConfigItem::kDeviceWins: return u"DeviceWins";
    case CFolderConfigItem::kLeaveIntact: return u"LeaveIntact";
    default: return u"<INVALID>";
  }
}

}  // namespace

CFolderConfigItem::CFolderConfigItem(LPCTSTR desktopFile, LPCTSTR deviceFile, int syncDirection,
                                     int conflictResolution, LONGLONG desktopStamp, LONGLONG deviceStamp)
    : m_strDesktopFile(desktopFile ? desktopFile : u""),
      m_strDeviceFile(deviceFile ? deviceFile : u""),
      m_nSyncDirection(syncDirection),
      m_nConflictResolution(conflictResolution),
      m_nMinTimeStampDesktop(desktopStamp),
      m_nMinTimeStampDevice(deviceStamp) {}

bool CFolderConfigItem::IsEqual(const CFolderConfigItem& other) const {
  return m_strDesktopFile == other.m_strDesktopFile && m_strDeviceFile == other.m_strDeviceFile;
}

CFolderConfig::CFolderConfig() { InitializeCriticalSection(&m_lock); }

CFolderConfig::~CFolderConfig() { DeleteCriticalSection(&m_lock); }

int CFolderConfig::GetCount() {
  CFolderConfigLock guard(this);
  return static_cast<int>(m_items.size());
}

CFolderConfigItem* CFolderConfig::GetAt(int index) {
  CFolderConfigLock guard(this);
  if (index < 0 || index >= static_cast<int>(m_items.size())) return nullptr;
  return m_items[index];
}

void CFolderConfig::Clear() {
  CFolderConfigLock guard(this);
  m_items.clear();
}

int CFolderConfig::AddItem(CFolderConfigItem* item) {
  if (item == nullptr) return -1;
  CFolderConfigLock guard(this);
  // Ownership is taken before the search, so a duplicate is freed with the mappings instead of
  // leaking. With A and B listed, adding another A returns 0 and leaves two items visible; adding
  // C returns 2. A duplicate's direction, conflict rule and stamps are ignored.
  m_owned.emplace_back(item);
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i]->IsEqual(*item)) return static_cast<int>(i);
  }
  item->m_pOwner = this;
  m_items.push_back(item);
  return static_cast<int>(m_items.size() - 1);
}

// AddItem compares with case and this does not, so two listed device paths may differ only in
// case; the one added first is returned.
CFolderConfigItem* CFolderConfig::FindByDeviceFile(LPCTSTR path) {
  if (path == nullptr) return nullptr;
  CFolderConfigLock guard(this);
  for (CFolderConfigItem* item : m_items) {
    if (item->m_strDeviceFile.CompareNoCase(path) == 0) return item;
  }
  return nullptr;
}

void CFolderConfig::CopyTo(CFolderConfig* target) {
  if (target == nullptr || target == this) return;
  // The items are copied by value so that this lock is released before the target's is taken.
  // Holding both could deadlock two threads that copy in opposite directions.
  std::vector<CFolderConfigItem> copies;
  BOOL keep;
  {
    CFolderConfigLock guard(this);
    for (CFolderConfigItem* item : m_items) {
      if (!item->m_strDesktopFile.IsEmpty() && !item->m_strDeviceFile.IsEmpty()) copies.push_back(*item);
    }
    keep = m_bKeepTempFiles;
  }
  // Held from Clear to the last AddItem, so that no other thread finds the target half filled.
  CFolderConfigLock guard(target);
  target->Clear();
  for (const CFolderConfigItem& copy : copies) target->AddItem(new CFolderConfigItem(copy));
  target->m_bKeepTempFiles = keep;
}

void CFolderConfig::DumpToLog() {
  CLog* log = GetSyncLog();
  // One lock for the whole dump keeps the logged count and the items in agreement.
  CFolderConfigLock guard(this);
  log->Write(u"CFolderConfig::DumpToLog()");
  log->Write(u"Item count: %i.", static_cast<int>(m_items.size()));
  for (size_t i = 0; i < m_items.size(); ++i) {
    const CFolderConfigItem* item = m_items[i];
    log->Write(u"Item #%i:", static_cast<int>(i));
    log->Write(u"desktop = %ls", item->m_strDesktopFile.GetString());
    log->Write(u"device = %ls", item->m_strDeviceFile.GetString());
    log->Write(u"syncDirection = %s", DirectionText(item->m_nSyncDirection));
    log->Write(u"conflictResolution = %s", ConflictText(item->m_nConflictResolution));
    log->Write(u"MinTimeStampDesktop = %I64i", item->m_nMinTimeStampDesktop);
    log->Write(u"MinTimeStampDevice = %I64i", item->m_nMinTimeStampDevice);
  }
}
