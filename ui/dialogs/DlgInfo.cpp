/*
 * Shows a text and lets the user copy it to the clipboard or write it to a temporary file. The
 * dialog owns m_text, a BSTR made in the constructor and freed in the destructor; SetText replaces
 * it, and OnInitDialog puts it in the field, so it must be set before the dialog runs. Copy and
 * Save work from m_text, not from the field.
 */
#include "ui/dialogs/DlgInfo.h"

#include "platform/base/String.h"
#include "platform/gui/Activation.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/system/File.h"
#include "platform/system/Handle.h"
#include "platform/system/LocalMemory.h"
#include "platform/system/Path.h"
#include "platform/system/TempFile.h"
#include "resources/include/vorbel_dialogs.rh"

#include "platform/gui/Clipboard.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

const InfoClipboardCalls kShellClipboard{OpenClipboard, EmptyClipboard, SetClipboardData, CloseClipboard};
std::atomic<const InfoClipboardCalls*> g_clipboard{&kShellClipboard};

constexpr UINT kUnicodeTextFormat = 13;  // CF_UNICODETEXT
constexpr DWORD kPathSize = 260;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgInfo, CMyDialog)
  ON_WM_SIZE()
  ON_BN_CLICKED(IDC_INFO_COPY, &CDlgInfo::OnCopy)
  ON_BN_CLICKED(IDC_INFO_SAVE, &CDlgInfo::OnSave)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDlgInfo::CDlgInfo(CWnd* pParent) : CMyDialog(IDD_INFO, pParent), m_text(SysAllocString(u"")) {}

CDlgInfo::~CDlgInfo() { SysFreeString(m_text); }

// Null is taken as the empty text.
void CDlgInfo::SetText(LPCTSTR text) { SysReAllocString(&m_text, text ? text : u""); }

const InfoClipboardCalls* CDlgInfo::SetClipboardCalls(const InfoClipboardCalls* calls) {
  return g_clipboard.exchange(calls);
}

void CDlgInfo::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_INFO_SAVE, m_save);
  DDX_Control(pDX, IDC_INFO_COPY, m_copy);
  DDX_Control(pDX, IDC_INFO_TEXT, m_textField);
}

BOOL CDlgInfo::OnInitDialog() {
  CMyDialog::OnInitDialog();
  m_textField.SetWindowText(m_text);
  return TRUE;
}

void CDlgInfo::OnCopy() {
  const InfoClipboardCalls* clipboard = g_clipboard.load();
  // The pointer is read once, so one copy uses the same set of calls from open to close.
  if (clipboard == nullptr || !clipboard->open(m_hWnd)) return;
  if (clipboard->empty()) {
    UINT length = SysStringLen(m_text);
    // One more character than the text, zeroed, gives the closing null. For "abc" that is 8 bytes,
    // of which 6 are copied.
    HLOCAL block = LocalAlloc(LMEM_ZEROINIT, (static_cast<SIZE_T>(length) + 1) * sizeof(TCHAR));
    if (block != nullptr) {
      std::memcpy(block, m_text, static_cast<size_t>(length) * sizeof(TCHAR));
      // Once setData succeeds the clipboard owns the block; it is freed here only on failure.
      if (clipboard->setData(kUnicodeTextFormat, block) == nullptr) LocalFree(block);
    }
  }
  clipboard->close();
}

void CDlgInfo::OnSave() {
  TCHAR folder[kPathSize] = {};
  DWORD folderLength = GetTempPath(kPathSize, folder);
  // A result as large as the buffer or larger is the size needed, not a path that was stored.
  if (folderLength == 0 || folderLength >= kPathSize) return;
  TCHAR path[kPathSize] = {};
  // The name comes with a new file that only the user can read; only that
  // file is opened, never one made afresh with wider rights.
  if (GetTempFileName(folder, u"VBQ", 0, path) == 0) return;
  HANDLE file = CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  const DWORD bytes = SysStringLen(m_text) * sizeof(TCHAR);
  // The message appears only after something was written, so an empty text gives none.
  if (bytes > 0 && WriteFile(file, m_text, bytes, &written, nullptr) && written > 0) {
    // The name as the person finds the file on this machine.
    const std::u16string shown = platform::ShownPath(path);
    CString message;
    message.Format(u"The data were written to the file %s.", shown.c_str());
    MessageBox(::GetForegroundWindow(), message, AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
  }
  CloseHandle(file);
}

void CDlgInfo::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  // Size messages can arrive before the controls are attached.
  if (m_textField.GetSafeHwnd() == nullptr) return;
  RECT button{};
  m_save.GetWindowRect(&button);
  const int bw = button.right - button.left;
  const int bh = button.bottom - button.top;
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // Gaps of 5 all round. With a 240 by 268 client area and 60 by 20 buttons, Copy starts at x 110
  // and Save at 175, both at y 243; the field is 233 high and ends at 238.
  m_copy.SetWindowPos(nullptr, cx - 2 * (bw + 5), cy - bh - 5, 0, 0, flags | SWP_NOSIZE);
  m_save.SetWindowPos(nullptr, cx - bw - 5, cy - bh - 5, 0, 0, flags | SWP_NOSIZE);
  m_textField.SetWindowPos(nullptr, 5, 5, cx - 10, cy - bh - 15, flags);
}

HBRUSH CDlgInfo::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (pWnd != nullptr && pWnd->GetSafeHwnd() == m_textField.GetSafeHwnd()) {
    pDC->SetBkMode(TRANSPARENT);
    return GetSysColorBrush(COLOR_WINDOW);
  }
  return CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
