/*
 * Gives file paths numeric object ids and looks them up again. RegisterFileObject enters each new
 * path in two maps, path to id and id to path, and CeOidGetInfo reads the second. Both hold the
 * table's one lock throughout, which keeps the maps in step. Entries are not removed, so an id
 * stays valid until the process ends.
 */
#include "platform/sync/ActiveSync.h"

#include "platform/base/HResult.h"
#include "platform/system/KernelText.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

struct ObjectTable {
  std::mutex lock;
  std::map<CEOID, std::u16string> paths;
  std::map<std::u16string, CEOID> ids;
  CEOID next = 0x10001;
};

ObjectTable& Table() {
  // Never deleted, so the table can still be used while static destructors run.
  static ObjectTable* table = new ObjectTable;
  return *table;
}

}  // namespace

BOOL CeOidGetInfo(CEOID oid, CEOIDINFO* info) {
  ObjectTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.paths.find(oid);
  if (it == table.paths.end() || info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::memset(info, 0, sizeof(*info));
  info->wObjType = OBJTYPE_FILE;
  // The size includes the terminating null; RegisterFileObject refuses paths of MAX_PATH
  // characters or more, which bounds the copy.
  std::memcpy(info->infFile.szFileName, it->second.c_str(), (it->second.size() + 1) * sizeof(WCHAR));
  return TRUE;
}

namespace platform {

CEOID RegisterFileObject(LPCTSTR path) {
  size_t length = kernel_text::Length(path);
  if (length == 0 || length >= MAX_PATH) return 0;
  std::u16string key(path, length);
  ObjectTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  // A path registered before keeps its first id, and next advances only on an insertion.
  auto [it, inserted] = table.ids.try_emplace(key, table.next);
  if (inserted) table.paths[table.next++] = key;
  return it->second;
}

}  // namespace platform
