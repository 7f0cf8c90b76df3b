// CFileVersionInfo: the version texts and numbers of a module file, read from
// its version resource on first use (the log banners, the information dialog).
// Missing values are null texts and zero parts; it never reports errors.
//
// Also FileExists, the file test of the engine check.
//
// Thread rules: one object per user; not shared.
#pragma once

#include "platform/base/Types.h"

#include <memory>

class CFileVersionInfo {
 public:
  explicit CFileVersionInfo(LPCTSTR path = nullptr);
  ~CFileVersionInfo();
  CFileVersionInfo(const CFileVersionInfo&) = delete;
  CFileVersionInfo& operator=(const CFileVersionInfo&) = delete;

  // Drops what was read; a file that does not exist counts as read (nothing to read).
  void SetFileName(LPCTSTR path);

  // The texts of the resource; null when absent. Each getter reads on first use.
  LPCTSTR GetProductVersion();
  LPCTSTR GetProductName();
  LPCTSTR GetLegalCopyright();
  // Major, minor, build, revision: of FileVersion when it is higher than
  // ProductVersion, else of ProductVersion.
  const WORD* GetVersionParts();

  // Reads up to four numbers separated by runs of '.', ',' and blanks into
  // the parts (the others 0); returns major * 65536 + minor, 0 for no text.
  DWORD ParseVersion(LPCTSTR text);

 private:
  void Load();
  void Clear();

  TCHAR m_filePath[260] = {};
  std::unique_ptr<TCHAR[]> m_productVersion;
  std::unique_ptr<TCHAR[]> m_fileVersion;
  std::unique_ptr<TCHAR[]> m_productName;
  std::unique_ptr<TCHAR[]> m_legalCopyright;
  WORD m_parts[4] = {};
  BOOL m_loaded = FALSE;
};

// TRUE when the platform's find-first-file finds the path.
BOOL FileExists(LPCTSTR path);
