// The file open and save dialogs: GetOpenFileName / GetSaveFileName with the
// OPENFILENAME record, and the framework's CFileDialog over them. The dialog
// is a window of ours on the dialog manager, filling the screen: the name
// field, the file types of the filter, the folder shown, and a list of its
// sub-folders and of the files that match the chosen type. Tapping a folder
// opens it ("..": the folder above); tapping a file puts its name in the
// name field; OK takes the name (a name without an extension gets the
// default extension; in the open dialog only when no file of the name as
// typed exists, and there the chosen type's when there is no default one,
// "*.xml" giving ".xml"), checks it against the OFN_* flags (the folder and,
// for open with OFN_FILEMUSTEXIST, the file must exist; save with
// OFN_OVERWRITEPROMPT asks before an existing file is replaced) and hands
// the full platform path back. A bar along the bottom carries the input
// panel's button, and a tap into the name field raises the panel; the
// dialog then ends above the panel (FileDialogLayout.h).
//
// The answering hook of MessageBox.h (kinds kOpenFile / kSaveFile) is asked
// once the dialog shows: IDCANCEL cancels, a file is taken as if typed into
// the name field and OK pressed (a name the checks refuse cancels the
// dialog), no answer lets the dialog run. The first folder is
// lpstrInitialDir, else the folder of lpstrFile, else the documents folder.
// Modal on the calling thread, which must own windows.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/FileDialogFilter.h"
#include "platform/system/Path.h"

#include <string>
#include <vector>

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

// CommDlgExtendedError answers.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCTSTR lpstrFilter;  // pairs "description\0patterns\0", ending "\0\0"
  LPTSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based; 0 means the first
  LPTSTR lpstrFile;    // in: initial name (may be empty); out: the full path
  DWORD nMaxFile;
  LPTSTR lpstrFileTitle;  // out: the name without the folder
  DWORD nMaxFileTitle;
  LPCTSTR lpstrInitialDir;
  LPCTSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;     // out: where the name starts in lpstrFile
  WORD nFileExtension;  // out: where the extension starts (0: none)
  LPCTSTR lpstrDefExt;  // added when the name has no extension (a leading '.' is allowed)
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCTSTR lpTemplateName;
};
using LPOPENFILENAME = OPENFILENAME*;
using OPENFILENAMEW = OPENFILENAME;

// TRUE with the chosen path in lpstrFile; FALSE when cancelled (or on an
// error, which CommDlgExtendedError then names).
BOOL GetOpenFileName(LPOPENFILENAME ofn);
BOOL GetSaveFileName(LPOPENFILENAME ofn);
#define GetOpenFileNameW GetOpenFileName
#define GetSaveFileNameW GetSaveFileName
// The error of this thread's last common dialog (0: none, or cancelled).
DWORD CommDlgExtendedError();

class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)

 public:
  // lpszFilter in the framework's form ("Text (*.txt)|*.txt||").
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);
  ~CFileDialog() override;

  OPENFILENAME m_ofn;

  // IDOK with the path chosen, IDCANCEL otherwise.
  INT_PTR DoModal() override;
  CString GetPathName() const;
  CString GetFileName() const;   // "Work.vbd"
  CString GetFileExt() const;    // "vbd"
  CString GetFileTitle() const;  // "Work"

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnListSelChange();
  afx_msg void OnListDblClk();
  afx_msg void OnTypeSelChange();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg LRESULT OnAskHook(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnOpenFolder(WPARAM wParam, LPARAM lParam);

  BOOL m_bOpenFileDialog;

 private:
  void Layout();
  void FillList();
  void ShowFolder(const std::u16string& folder);  // a platform path
  // The name field as a full path with its extension added where it has
  // none (see ChosenPath); empty when blank.
  std::u16string ChosenPath() const;
  std::u16string ChosenTypeExtension() const;
  // Checks the path against the flags (asking where they say so); TRUE to end.
  BOOL AcceptPath(const std::u16string& path);

  std::u16string m_folder;  // platform path of the folder shown
  std::u16string m_filter;  // the filter with NULs, m_ofn points into it
  std::u16string m_defExt;
  std::u16string m_pendingFolder;  // opened once the list's tap is over
  HWND m_hInputBar = nullptr;       // the bar with the input panel's button
  std::vector<platform::gui::FileFilter> m_filters;
  TCHAR m_szFileName[MAX_PATH] = {};
  TCHAR m_szFileTitle[MAX_PATH] = {};

  DECLARE_MESSAGE_MAP()
};
