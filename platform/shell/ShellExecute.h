// ShellExecuteEx for "open": a web address, a mail link or a file is handed
// to the desktop's opener, xdg-open, found on $PATH at each call. The target
// is passed as one argument of a spawned process (never through a shell); the
// call does not wait for the opener. Any thread.
#pragma once

#include "platform/gui/WinTypes.h"
#include "platform/system/Registry.h"

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;

constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

struct SHELLEXECUTEINFO {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCTSTR lpVerb;  // null or "open"
  LPCTSTR lpFile;  // the address, link or file
  LPCTSTR lpParameters;
  LPCTSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;  // > 32 on success, as on the platform
  LPVOID lpIDList;
  LPCTSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;  // always null: the opener is not ours to wait for
};
using LPSHELLEXECUTEINFO = SHELLEXECUTEINFO*;
using SHELLEXECUTEINFOW = SHELLEXECUTEINFO;

// FALSE with ERROR_INVALID_PARAMETER (no record, no file, an empty file or
// one holding a control character), ERROR_NO_ASSOCIATION (another verb),
// ERROR_FILE_NOT_FOUND (no xdg-open on $PATH) or the spawn's error.
BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info);
#define ShellExecuteExW ShellExecuteEx
