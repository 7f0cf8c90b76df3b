// The registry form of the file mappings, as the desktop program writes it.
#include "devsync/FolderConfig.h"
#include "devsync/SyncGlobals.h"
#include "devsync/SyncObjHandler.h"
#include "platform/system/Registry.h"
#include "storage/MainLog.h"

#include <optional>

namespace {

// The size check rejects a value of another width, while the registry type is not looked at. An
// empty result lets the caller tell a missing value from a stored 0.
std::optional<DWORD> ReadDword(HKEY key, LPCTSTR name) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      size != sizeof(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<LONGLONG> ReadQword(HKEY key, LPCTSTR name) {
  LONGLONG value = 0;
  DWORD size = sizeof(value);
  if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      size != sizeof(value)) {
    return std::nullopt;
  }
  return value;
}

// The query is told of one character less than the zero-filled buffer holds, so a string stored
// without its terminating zero still ends. A longer string makes the query fail, and an empty one
// counts as missing.
std::optional<CString> ReadPath(HKEY key, LPCTSTR name) {
  TCHAR buffer[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH * sizeof(TCHAR);
  DWORD type = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
      type != REG_SZ || buffer[0] == 0) {
    return std::nullopt;
  }
  return CString(buffer);
}

}  // namespace

void CVBQSyncObjHandler::ReadFileMappingsFromRegistry(UINT partnerBit) {
  CLog* log = GetSyncLog();
  CString keyName = u"SOFTWARE\\VBQ\\Sync\\Mappings";
  // A partner bit of 3 reads the subkey Mappings\3; 0 reads the Mappings key itself.
  if (partnerBit != 0) keyName.AppendFormat(u"\\%u", partnerBit);
  log->Write(u"Reading the registry mappings from '%s'...", keyName.GetString());
  HKEY key = nullptr;
  LONG error = RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key);
  if (error != ERROR_SUCCESS) {
    log->Error(u"Unable to open the config key, error %i.", error);
    return;
  }
  CFolderConfig* config = g_pFolderConfig;
  DWORD logEnabled = ReadDword(key, u"LogEnabled").value_or(0);
  log->Write(u"The log enabled value is %i.", logEnabled);
  // Set before the mappings are read, so the lines below already follow the switch. A missing
  // LogEnabled turns the log off.
  GetSyncLog()->SetEnabled(logEnabled != 0);
  DWORD keep = ReadDword(key, u"KeepTempFiles").value_or(0);
  log->Write(u"The keep temp files value is %i.", keep);
  if (config != nullptr) config->SetKeepTempFiles(keep != 0);

  DWORD type = 0;
  DWORD count = 0;
  DWORD size = sizeof(count);
  log->Write(u"Reading mapping count from '%ls'...", keyName.GetString());
  // Without a usable count the old mappings stay and g_bMappingsRead is not touched, though the
  // log and temp file switches have already taken effect.
  if (config == nullptr ||
      RegQueryValueEx(key, u"MappingCount", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(count) || count == 0) {
    RegCloseKey(key);
    return;
  }
  log->Write(u"The mapping count is %i.", count);
  {
    // Covers the whole rebuild, so that a reader on another thread sees the old list or the new
    // one, not a part. AddItem enters the same lock again on this thread.
    CFolderConfigLock guard(config);
    config->Clear();
    for (DWORD i = 0; i < count; ++i) {
      CString name;
      // Builds the numbered value name; for i = 2, DevFile_%i gives DevFile_2.
      auto value = [&](LPCTSTR format) {
        name.Format(format, i);
        return name;
      };
      auto device = ReadPath(key, value(u"DevFile_%i"));
      // An entry that lacks one of its six values is skipped as a whole and the loop goes on. List
      // indexes can therefore fall behind the registry numbers: with entry 1 incomplete, entry 2
      // lands at index 1.
      if (!device) continue;
      auto desktop = ReadPath(key, value(u"DeskFile_%i"));
      if (!desktop) continue;
      auto direction = ReadDword(key, value(u"Direction_%i"));
      if (!direction) continue;
      auto conflict = ReadDword(key, value(u"Conflict_%i"));
      if (!conflict) continue;
      auto deviceStamp = ReadQword(key, value(u"DevTS_%i"));
      if (!deviceStamp) continue;
      auto desktopStamp = ReadQword(key, value(u"DeskTS_%i"));
      if (!desktopStamp) continue;
      log->Write(u"Adding '%s' to '%s', dir: %i, conf: %i, deskTS: %I64i, devTS: %I64i", desktop->GetString(),
                 device->GetString(), *direction, *conflict, *desktopStamp, *deviceStamp);
      config->AddItem(new CFolderConfigItem(*desktop, *device, static_cast<int>(*direction),
                                            static_cast<int>(*conflict), *desktopStamp, *deviceStamp));
    }
    // Set under the lock once the list is complete, even when each entry was skipped.
    g_bMappingsRead = TRUE;
  }
  RegCloseKey(key);
}
