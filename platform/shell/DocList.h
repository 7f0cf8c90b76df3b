// CDocList: the document list of the device, a window of ours filling the
// screen that lists the data files of the documents folder: the files there
// and, with the folder text "All Folders", those one folder level below
// (another folder text names one such sub-folder), whose names match the
// filter's patterns ("Quendrix Datafiles|*.vbd;*.vbdx"; every pair's
// patterns count). Rows show the name, the sub-folder and the date of the
// last change, sorted by name.
//
// A tap on a row selects it and activates it: the list sends WM_NOTIFY
// DLN_ITEMACTIVATED (NMDOCLIST, idFrom AFX_IDW_DOCLIST) to its owner, or
// without one to the application's main window; an answer of 0 lets the
// default handling run (the list's template opens the file, see
// DocListDocTemplate.h), nonzero means the owner took care of it. Enter
// activates the selected row; the arrow keys move the selection.
//
// A command bar runs along the bottom, where the device's menu bar is
// (CommandBar.h, found among the list's children by its class). It carries
// a Cancel button (IDCANCEL) at its right end: a tap on it, like Escape,
// leaves the list (its template's LeaveDocList, else it hides). The owner
// may give the bar a menu bar (GiveMenuBar), whose menus then show at its
// left; the commands of those menus that the list does not
// handle go to the application, as a frame's do.
//
// Used on the thread that made it.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/String.h"
#include "platform/gui/Wnd.h"

#include <string>
#include <vector>

class CDocListDocTemplate;

constexpr UINT AFX_IDW_DOCLIST = 0xE40A;
constexpr UINT DLN_ITEMACTIVATED = 0x2B18;

struct NMDOCLIST {
  NMHDR hdr;
  LPCTSTR pszPath;  // the activated file (platform path)
  int iItem;
};

class CDocList : public CWnd {
  DECLARE_DYNAMIC(CDocList)

 public:
  CDocList();
  ~CDocList() override;

  // Made hidden; ShowWindow shows it. lpszFilter in the framework's form.
  BOOL Create(CWnd* pOwner, LPCTSTR lpszFilter, LPCTSTR lpszFolder);
  // Reads the folders again; the selected file stays selected when it is still there.
  void Refresh();
  int GetItemCount() const { return static_cast<int>(m_entries.size()); }
  // S_OK, or E_INVALIDARG for an index out of range.
  HRESULT SelectItem(int nIndex);
  // S_OK, or HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when the file is not in the list.
  HRESULT SelectItem(LPCTSTR lpszPath);
  int GetSelectedItem() const { return m_nSelected; }
  // Copies the selected file's path; FALSE when nothing is selected or it does not fit.
  BOOL GetSelectedPathname(LPTSTR lpszPath, int nMax) const;
  CString GetItemPath(int nIndex) const;
  // Where row nIndex lies in the client area (empty when it is not shown).
  CRect GetItemRect(int nIndex) const;
  // The command bar at the bottom, and the Cancel button in it.
  HWND GetCommandBar() const { return m_hBar; }
  // The bar of the list `hwndList` gets menu bar nIDMenu (a menu resource of
  // the application) in front of its Cancel, unless it has a menu already.
  // FALSE when the window has no bar or the menu cannot be made.
  static BOOL GiveMenuBar(HWND hwndList, UINT nIDMenu);
  CWnd* GetCancelButton() const;

  // The list's own commands, then the application's.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  CDocListDocTemplate* m_pDocTemplate = nullptr;  // set by the template that shows it

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnCancel();
  afx_msg LRESULT OnActivateItem(WPARAM wParam, LPARAM lParam);

 private:
  struct Entry {
    std::u16string path;    // platform path
    std::u16string name;    // shown: without the extension
    std::u16string folder;  // the sub-folder, or empty
    std::u16string date;
  };
  int RowHeight() const;
  // Where the rows end, above the bar.
  int RowsBottom() const;
  void Leave();
  int HitTest(CPoint point) const;
  void EnsureVisible(int nIndex);
  void Activate(int nIndex);

  std::vector<Entry> m_entries;
  std::vector<std::u16string> m_patterns;
  std::u16string m_folder;
  HWND m_hBar = nullptr;  // the command bar, a child of the list
  int m_nSelected = -1;
  int m_nPressed = -1;
  int m_nTop = 0;  // first row shown

  DECLARE_MESSAGE_MAP()
};
