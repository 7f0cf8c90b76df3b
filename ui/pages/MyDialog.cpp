/*
 * Lists a dialog as an open popup from OnInitDialog to DestroyWindow, lowers the input panel when
 * the settings ask for it, and ends the dialog when the data it shows is about to go. The hooks
 * are process-wide atomics; each use loads the pointer once into a local, so the null test and the
 * call see the same hook. HoldTasks arms the ending, and the first matching notice disarms it.
 */
#include "ui/pages/MyDialog.h"

#include "app/AppContext.h"
#include "app/TaskRelease.h"
#include "platform/base/ProcessHook.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/WinThread.h"
#include "platform/shell/InputPanel.h"
#include "storage/MainLog.h"

#include <atomic>

namespace {

std::atomic<IPopupRegistry*> g_popups{nullptr};
void KeepInputPanelDown(HWND hWnd) { SHSipPreference(hWnd, SIP_DOWN); }
std::atomic<InputPanelDownHook> g_inputPanelDown{KeepInputPanelDown};

const platform::ProcessHookListing kPopupHookListing{"the dialogs' pop-up registry",
                                                     [] { return platform::PointerReading(g_popups.load()); }};
const platform::ProcessHookListing kInputPanelHookListing{"the dialogs' input panel hook", [] {
  return platform::PointerReading(reinterpret_cast<const void*>(g_inputPanelDown.load()));
}};

}  // namespace

BEGIN_MESSAGE_MAP(CMyDialog, CDialog)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CMyDialog::CMyDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {
  GetLog()->Enter(u"CMyDialog::CMyDialog()");
  GetLog()->Leave(u"CMyDialog::CMyDialog()");
}

CMyDialog::~CMyDialog() = default;

// The exchange hands back the previous hook, so a caller can put it back later.
IPopupRegistry* CMyDialog::SetPopupHook(IPopupRegistry* registry) { return g_popups.exchange(registry); }

InputPanelDownHook CMyDialog::SetInputPanelHook(InputPanelDownHook hook) { return g_inputPanelDown.exchange(hook); }

BOOL CMyDialog::IsPopupWindow() const {
  if (m_hWnd == nullptr || (GetStyle() & WS_CHILD) != 0) return FALSE;
  const CWnd* main = AfxGetMainWnd();
  // With no main window yet, a top-level dialog counts as a popup.
  return main == nullptr || main->GetSafeHwnd() != m_hWnd;
}

BOOL CMyDialog::OnInitDialog() {
  GetLog()->Enter(u"CMyDialog::OnInitDialog()");
  CDialog::OnInitDialog();
  if (IPopupRegistry* popups = g_popups.load(); popups != nullptr && IsPopupWindow()) popups->RegisterPopup(m_hWnd);
  if (GetAppContext().GetSettings().m_bDisableSIP) {
    if (InputPanelDownHook down = g_inputPanelDown.load()) down(m_hWnd);
  }
  GetLog()->Leave(u"CMyDialog::OnInitDialog()");
  // TRUE leaves the initial focus to the dialog manager.
  return TRUE;
}

BOOL CMyDialog::DestroyWindow() {
  // Must come before the base call, while m_hWnd still names the window. Dialogs that never
  // registered are reported too, so the registry has to accept unknown windows.
  if (IPopupRegistry* popups = g_popups.load(); popups != nullptr && m_hWnd != nullptr) popups->UnregisterPopup(m_hWnd);
  return CDialog::DestroyWindow();
}

LRESULT CMyDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const BOOL taken = (m_holds == Holds::kTasks && IsTaskReleaseNotice(message)) ||
                     (m_holds == Holds::kFileLists && message == WM_CLEAR_LIST);
  if (!taken) return CDialog::WindowProc(message, wParam, lParam);
  // Cleared first, so that a further notice arriving during the calls below takes the normal route
  // instead of ending the dialog twice.
  m_holds = Holds::kNothing;
  LetGoOfTasks();
  EndDialog(IDCANCEL);
  return 0;
}

void CMyDialog::OnLButtonDown(UINT nFlags, CPoint point) { CDialog::OnLButtonDown(nFlags, point); }
