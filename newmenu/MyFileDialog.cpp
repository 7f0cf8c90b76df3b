#include "newmenu/MyFileDialog.h"

#include "platform/gui/MessageMap.h"
#include "storage/MainLog.h"

BEGIN_MESSAGE_MAP(CMyFileDialog, CFileDialog)
  ON_WM_CANCELMODE()
END_MESSAGE_MAP()

void CMyFileDialog::OnCancelMode() {
  GetLog()->Enter(u"CMyFileDialog::OnCancelMode()");
  if (GetSafeHwnd() != nullptr) {
    ShowWindow(SW_HIDE);
    PostMessage(WM_COMMAND, IDCANCEL, 0);
  }
  GetLog()->Leave(u"CMyFileDialog::OnCancelMode()");
}

BOOL CMyFileDialog::PreTranslateMessage(MSG* pMsg) {
  BOOL handled = CFileDialog::PreTranslateMessage(pMsg);
  // Only the dialog itself losing the focus counts, not focus moving between its controls.
  if (pMsg->message == WM_KILLFOCUS && pMsg->hwnd == GetSafeHwnd()) {
    OnCancelMode();
    return TRUE;
  }
  return handled;
}
