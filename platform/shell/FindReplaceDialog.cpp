/*
 * Wraps the modeless find dialog in a CWnd: the constructor ties one FINDREPLACE to the object,
 * Create fills it and subclasses the window FindText returns, and GetNotifier leads from a
 * notification back to the object.
 */
#include "platform/shell/FindReplaceDialog.h"

#include "platform/base/HResult.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/WinThread.h"

#include <algorithm>

CFindReplaceDialog::CFindReplaceDialog() {
  m_fr.lStructSize = sizeof(FINDREPLACE);
  // The record points into this object, so the object must outlive the dialog.
  m_fr.lpstrFindWhat = m_szFindWhat;
  m_fr.wFindWhatLen = kFindLength;
  m_fr.lCustData = reinterpret_cast<LPARAM>(this);
}

CFindReplaceDialog::~CFindReplaceDialog() = default;

BOOL CFindReplaceDialog::Create(BOOL bFindDialogOnly, LPCTSTR lpszFindWhat, LPCTSTR, DWORD dwFlags, CWnd* pParentWnd) {
  if (!bFindDialogOnly || m_hWnd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CWnd* owner = pParentWnd ? pParentWnd : AfxGetMainWnd();
  m_fr.hwndOwner = owner ? owner->GetSafeHwnd() : nullptr;
  // Event bits are dropped so that a caller's flags cannot pass for a report: 0x9 (FR_DOWN with
  // FR_FINDNEXT) becomes 0x1.
  m_fr.Flags = dwFlags & ~(FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL | FR_DIALOGTERM);
  std::fill(std::begin(m_szFindWhat), std::end(m_szFindWhat), u'\0');
  if (lpszFindWhat) {
    // Longer text is cut to 127 characters; the zero fill above leaves the terminator.
    for (int i = 0; i < kFindLength - 1 && lpszFindWhat[i]; ++i) m_szFindWhat[i] = lpszFindWhat[i];
  }
  HWND dialog = ::FindText(&m_fr);
  if (!dialog) return FALSE;
  return SubclassWindow(dialog);
}

CFindReplaceDialog* CFindReplaceDialog::GetNotifier(LPARAM lParam) {
  auto* fr = reinterpret_cast<LPFINDREPLACE>(lParam);
  return fr ? reinterpret_cast<CFindReplaceDialog*>(fr->lCustData) : nullptr;
}

BOOL CFindReplaceDialog::PreTranslateMessage(MSG* pMsg) {
  // Only keyboard messages go to IsDialogMessage, and none before Create has attached a window.
  if (!m_hWnd || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  return ::IsDialogMessage(m_hWnd, pMsg);
}

void CFindReplaceDialog::PostNcDestroy() { delete this; }
