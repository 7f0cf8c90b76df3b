/*
 * Finds files by building the complete result list up front and handing it out entry by entry.
 * FindFirstFile splits the path into folder and pattern, gathers the matches through FillFindData,
 * returns the first one directly and stores the rest in a FindObject behind a kernel handle.
 * FindNextFile advances that object's position until the list runs out, and FindClose releases it.
 */
#include "platform/system/FileFind.h"

#include "platform/base/HResult.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace platform {
namespace {

class FindObject : public KernelObject {
 public:
  explicit FindObject(std::vector<WIN32_FIND_DATA> entries) : entries_(std::move(entries)) {}

  bool Next(WIN32_FIND_DATA& data) {
    // The lock keeps reading the entry and moving the position together, so concurrent calls
    // cannot hand out the same entry twice.
    std::lock_guard<std::mutex> guard(lock_);
    if (next_ >= entries_.size()) return false;
    data = entries_[next_++];
    return true;
  }

 private:
  std::mutex lock_;
  std::vector<WIN32_FIND_DATA> entries_;
  size_t next_ = 0;
};

}  // namespace

HANDLE AllocFindHandle(std::vector<WIN32_FIND_DATA> entries) {
  return AllocHandle(std::make_shared<FindObject>(std::move(entries)));
}

// Starts from a cleared record, so a folder keeps a size of 0. The stat follows symbolic links, so
// a link is described by its target.
bool FillFindData(const std::filesystem::path& host_path, std::u16string_view name, WIN32_FIND_DATA& data) {
  data = WIN32_FIND_DATA{};
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0) return false;
  if (!CopyToBuffer(name, data.cFileName, MAX_PATH)) return false;
  data.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if ((st.st_mode & S_IWUSR) == 0) data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
  data.ftCreationTime = FileTimeFromTimespec(st.st_mtim);
  data.ftLastAccessTime = FileTimeFromTimespec(st.st_atim);
  data.ftLastWriteTime = FileTimeFromTimespec(st.st_mtim);
  if (!S_ISDIR(st.st_mode)) {
    data.nFileSizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(st.st_size) >> 32);
    data.nFileSizeLow = static_cast<DWORD>(st.st_size);
  }
  return true;
}

}  // namespace platform

HANDLE FindFirstFile(LPCTSTR file_name, LPWIN32_FIND_DATA find_data) {
  using namespace platform;
  if (file_name == nullptr || find_data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string_view pattern_path(file_name);
  size_t cut = pattern_path.find_last_of(u"\\/");
  std::u16string_view folder = cut == std::u16string_view::npos ? u"" : pattern_path.substr(0, cut + 1);
  std::u16string_view pattern = cut == std::u16string_view::npos ? pattern_path : pattern_path.substr(cut + 1);
  std::filesystem::path host_folder = folder.empty() ? std::filesystem::path(".") : HostPath(folder);

  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }

  std::vector<WIN32_FIND_DATA> entries;
  if (!HasWildcard(pattern)) {
    WIN32_FIND_DATA data;
    std::filesystem::path host = HostPath(pattern_path);
    // FillFindData also fails when the name does not fit, where no host call sets errno. Clearing
    // it first lets a remaining 0 be recognised and treated as ENOENT.
    errno = 0;
    if (!FillFindData(host, pattern, data)) {
      SetLastError(FileErrorFromErrno(errno == 0 ? ENOENT : errno, host));
      return INVALID_HANDLE_VALUE;
    }
    entries.push_back(data);
  } else {
    DIR* dir = ::opendir(host_folder.c_str());
    if (dir == nullptr) {
      SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
      return INVALID_HANDLE_VALUE;
    }
    std::vector<std::pair<std::u16string, std::string>> names;
    while (struct dirent* entry = ::readdir(dir)) {
      std::string host_name = entry->d_name;
      if (host_name == "." || host_name == "..") continue;
      std::u16string name = Utf8ToUtf16(host_name);
      // Matching uses the UTF-16 name, but the host's own bytes are kept beside it, so the later
      // stat uses the name exactly as the folder lists it.
      if (MatchWildcard(pattern, name)) names.emplace_back(std::move(name), std::move(host_name));
    }
    ::closedir(dir);
    // readdir gives no fixed order. Names equal after folding are ordered by their raw characters,
    // so A.txt comes before a.txt.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
      std::u16string fa = FoldCase(a.first), fb = FoldCase(b.first);
      return fa != fb ? fa < fb : a.first < b.first;
    });
    for (const auto& [name, host_name] : names) {
      WIN32_FIND_DATA data;
      // Entries that vanished meanwhile or whose names are too long are skipped.
      if (FillFindData(host_folder / host_name, name, data)) entries.push_back(data);
    }
  }
  if (entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *find_data = entries.front();
  // The first match has already gone to the caller, so it leaves the list. With a single match the
  // handle holds an empty list and the first FindNextFile reports ERROR_NO_MORE_FILES.
  entries.erase(entries.begin());
  SetLastError(ERROR_SUCCESS);
  return AllocFindHandle(std::move(entries));
}

BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA find_data) {
  auto object = platform::LookupHandleAs<platform::FindObject>(find);
  if (!object || find_data == nullptr) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!object->Next(*find_data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  // Checks the kind first, so a handle to a file or an event is refused here and not closed.
  if (!platform::LookupHandleAs<platform::FindObject>(find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(find);
}
