/*
 * Creates or checks a volume file for CeMountDBVol and keeps a process-wide table of mounts,
 * counted per file. Mounting a file again finds its entry by canonical path and returns the same
 * id with a higher count; CeUnmountDBVol lowers the count and drops the entry at zero. One mutex
 * guards the table and the next id, while the file is checked or created before the lock is taken.
 */
#include "platform/data/CeVolume.h"

#include "platform/base/HResult.h"
#include "platform/system/File.h"
#include "platform/system/Path.h"

#include <map>
#include <mutex>
#include <string>
#include <system_error>

namespace platform::data {
namespace {

// Bytes 0-1: this layout's version; 2-7: zero; 8-11: the volume mark; then a
// text that names what really follows, for whoever looks at the bytes.
constexpr char kSignature[] = "\x01\x00\0\0\0\0\0\0EKIMQuendrix CE database volume, SQLite inside";
// The length is given explicitly because the signature holds zero bytes; measured as a C string it
// would end after its first byte.
const ContainerFormat kVolumeFormat = {"vorbel-cedb", std::string_view(kSignature, sizeof(kSignature) - 1), 4096};

struct Mount {
  std::string hostPath;
  int count = 0;
};

std::mutex g_mutex;
// Never deleted, so the table can still be used while static objects are being destroyed.
std::map<DWORD, Mount>& Mounts() {
  static auto* mounts = new std::map<DWORD, Mount>;
  return *mounts;
}
// Starts at 1, so a CEGUID filled with zeros does not name the first mount.
DWORD g_nextMountId = 1;

// Two spellings of one path, through ".." or a link, must give one key, or the file would be
// counted as two volumes.
std::string MountKey(const std::filesystem::path& hostPath) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(hostPath, ec);
  return (ec ? hostPath : canonical).string();
}

}  // namespace

const ContainerFormat& CeVolumeFormat() { return kVolumeFormat; }

bool IsCeVolumeFile(const std::filesystem::path& hostPath) { return IsContainerFile(hostPath, kVolumeFormat); }

}  // namespace platform::data

BOOL CeMountDBVol(PCEGUID pceguid, LPCTSTR lpszVol, DWORD dwFlags) {
  using namespace platform::data;
  if (pceguid == nullptr || lpszVol == nullptr || lpszVol[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::filesystem::path host = platform::HostPath(lpszVol);
  std::error_code ec;
  bool exists = std::filesystem::exists(host, ec);
  bool create = false;
  switch (dwFlags) {
    case CREATE_NEW:
      create = true;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      create = !exists;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  if (create) {
    DWORD error = CreateContainerFile(host, CeVolumeFormat());
    if (error != 0) {
      SetLastError(error);
      return FALSE;
    }
  } else if (!IsCeVolumeFile(host)) {
    DWORD error = GetLastError();  // the host's error when unreadable
    SetLastError(error != 0 ? error : ERROR_BAD_FORMAT);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string key = MountKey(host);
  // The map is ordered by id for unmounting, so finding a path means going through all mounts.
  for (auto& [id, mount] : Mounts()) {
    if (mount.hostPath == key) {
      ++mount.count;
      *pceguid = CEGUID{id, 0, 0, 0};
      SetLastError(0);
      return TRUE;
    }
  }
  DWORD id = g_nextMountId++;
  Mounts()[id] = Mount{key, 1};
  *pceguid = CEGUID{id, 0, 0, 0};
  SetLastError(0);
  return TRUE;
}

BOOL CeUnmountDBVol(PCEGUID pceguid) {
  using namespace platform::data;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = pceguid != nullptr ? Mounts().find(pceguid->Data1) : Mounts().end();
  if (it == Mounts().end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (--it->second.count == 0) Mounts().erase(it);
  SetLastError(0);
  return TRUE;
}
