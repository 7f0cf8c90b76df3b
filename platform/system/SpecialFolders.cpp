/*
 * Maps the platform's folder queries onto host folders found through environment variables and the
 * running executable's link. The functions in the platform namespace answer host paths;
 * SHGetSpecialFolderPath picks one of them, turns it into platform form and copies it into the
 * caller's MAX_PATH buffer. Nothing is cached, so a changed environment shows at the next call.
 */
#include "platform/system/SpecialFolders.h"

#include "platform/base/HResult.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace platform {
namespace {

// An unset variable and one set to nothing both give an empty path, which the callers take as the
// cue for their fallback.
std::filesystem::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

std::filesystem::path DocumentsFolder() {
  std::filesystem::path docs = FromEnvironment("VORBEL_DOCUMENTS");
  if (!docs.empty()) return docs;
  std::filesystem::path home = FromEnvironment("HOME");
  if (home.empty()) home = "/tmp";
  return home / "Documents";
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  // The error_code form keeps a failed read from throwing.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

std::filesystem::path WindowsFolder() {
  std::filesystem::path windows = FromEnvironment("VORBEL_WINDOWS");
  return windows.empty() ? ProgramFolder() : windows;
}

std::filesystem::path TempFolder() {
  std::filesystem::path temp = FromEnvironment("TMPDIR");
  return temp.empty() ? std::filesystem::path("/tmp") : temp;
}

}  // namespace platform

BOOL SHGetSpecialFolderPath(HWND, LPTSTR path, int csidl, BOOL create) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::filesystem::path folder;
  switch (csidl) {
    case CSIDL_PERSONAL: folder = platform::DocumentsFolder(); break;
    case CSIDL_WINDOWS: folder = platform::WindowsFolder(); break;
    default:
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
  }
  if (folder.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (create) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
  }
  // The trim that follows stops at one character, so the root stays "\" instead of becoming empty.
  std::u16string text = platform::PlatformPath(folder);
  while (text.size() > 1 && text.back() == u'\\') text.pop_back();
  if (!platform::CopyToBuffer(text, path, MAX_PATH)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}

BOOL SHGetDocumentsFolder(LPCTSTR volume, LPTSTR path) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string_view name = volume ? std::u16string_view(volume) : std::u16string_view();
  // create is FALSE here, so asking for the root volume's folder does not make it.
  if (name.empty() || name == u"\\" || name == u"/") return SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, FALSE);
  std::u16string folder(name);
  // "\media\card" becomes "\media\card\My Documents"; a backslash already at the end is not
  // doubled.
  if (folder.back() != u'\\') folder += u'\\';
  folder += u"My Documents";
  std::error_code ec;
  if (!std::filesystem::is_directory(platform::HostPath(folder), ec)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (!platform::CopyToBuffer(folder, path, MAX_PATH)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}
