/*
 * Wraps a dialog window in a CDialog object, modeless through CreateIndirect or modal through
 * DoModal. Both create the window under a creation hook, and WM_INITDIALOG arrives within that
 * call, leading through HandleInitDialog to OnInitDialog and DoDataExchange. OnOK and OnCancel end
 * in EndDialog, which stores the result and marks the window ended. The loop in DoModal notices
 * the mark, and DoModal then destroys the window and returns.
 */
#include "platform/gui/Dialog.h"

#include "platform/base/HResult.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/TitleStrip.h"
#include "platform/gui/WinThread.h"
#include "platform/gui/WndCreateHook.h"
#include "platform/gui/gdi/Font.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/rc/Resources.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_MESSAGE(WM_SETFONT, &CDialog::HandleSetFont)
ON_MESSAGE(WM_KICKIDLE, &CDialog::OnKickIdle)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDTemplate = nIDTemplate;
  const auto* t = platform::rc::FindDialogTemplate(AfxGetResourceHandle(), nIDTemplate);
  if (!t) return FALSE;
  return CreateIndirect(t, pParentWnd);
}

BOOL CDialog::CreateIndirect(const platform::rc::DialogTemplate* pTemplate, CWnd* pParentWnd) {
  // One object stands for one window at a time; the existing window must go before another is
  // created.
  if (m_hWnd) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (pParentWnd) m_pParentWnd = pParentWnd;
  HWND parent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  platform::gui::HookWindowCreate(this);
  HWND h = ::CreateDialogIndirectParam(AfxGetResourceHandle(), pTemplate, parent, nullptr, 0);
  platform::gui::UnhookWindowCreate();
  // Creation can fail after the hook has attached the window, for instance when a control cannot
  // be made; detaching leaves the object without a stale handle.
  if (!h && m_hWnd) Detach();
  return h != nullptr;
}

INT_PTR CDialog::DoModal() {
  // A template set by a derived class, as CColorDialog does, takes precedence over the resource
  // id.
  const platform::rc::DialogTemplate* t = m_lpDialogTemplate;
  if (!t) t = platform::rc::FindDialogTemplate(AfxGetResourceHandle(), m_nIDTemplate);
  if (!t) return -1;
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!owner) {
    CWnd* main = AfxGetMainWnd();
    owner = main ? main->m_hWnd : nullptr;
  }
  owner = platform::gui::CancelModesForModal(owner);
  // The top-level window is the one to disable; disabling a child would leave the rest of that
  // window usable.
  if (owner) owner = ::GetAncestor(owner, GA_ROOT);
  // An owner that was already disabled, say by an outer dialog, must stay so when this one ends.
  bool reenable = owner && ::IsWindowEnabled(owner);
  if (reenable) ::EnableWindow(owner, FALSE);

  // Reset before creation, because OnInitDialog may already call EndDialog and set the result.
  m_nModalResult = -1;
  m_bModal = TRUE;
  platform::gui::HookWindowCreate(this);
  HWND h = ::CreateDialogIndirectParam(AfxGetResourceHandle(), t, owner, nullptr, 0);
  platform::gui::UnhookWindowCreate();
  // Lets the global EndDialog enable the owner before it hides the dialog, so that activation
  // returns there.
  if (h && reenable) platform::gui::SetModalDialogOwner(h, owner);
  // A dialog that ended itself during initialisation is never shown.
  if (h && !platform::gui::IsDialogEnded(h, nullptr)) ::ShowWindow(h, SW_SHOW);

  // The modal loop: runs until EndDialog, the window's end, or WM_QUIT.
  {
    platform::gui::ScopedModalLoop loop(h);
    bool idle = true;
    MSG msg{};
    while (h && m_hWnd == h && !platform::gui::IsDialogEnded(h, nullptr)) {
      // WM_KICKIDLE goes out once when the queue runs empty; idle is then cleared, so the next
      // pass blocks in GetMessage instead of spinning.
      if (idle && !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        ::SendMessage(h, WM_KICKIDLE, 0, 0);
        idle = false;
        continue;
      }
      // WM_QUIT is posted again so that the loops outside this one end too.
      if (!::GetMessage(&msg, nullptr, 0, 0)) {
        ::PostQuitMessage((int)msg.wParam);
        m_nModalResult = -1;
        break;
      }
      if (msg.message != WM_KICKIDLE && !CWnd::WalkPreTranslateTree(h, &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
      }
      // Paint and timer messages don't count as activity; otherwise each timer tick would set off
      // another round of idle work.
      if (msg.message != WM_PAINT && msg.message != WM_TIMER) idle = true;
    }
  }
  // Ended by the window function's EndDialog rather than the member: its value.
  INT_PTR ended = 0;
  if (h && platform::gui::IsDialogEnded(h, &ended)) m_nModalResult = static_cast<int>(ended);
  // Must come before DestroyWindow, or the activation could pass to another window while the owner
  // is still disabled. It also covers exits that skip EndDialog, such as WM_QUIT or failed
  // creation.
  if (reenable) ::EnableWindow(owner, TRUE);
  if (m_hWnd && m_hWnd == h) DestroyWindow();
  m_bModal = FALSE;
  return m_nModalResult;
}

// Hides the window but does not destroy it. DoModal does that afterwards; a modeless dialog has to
// be destroyed by its user.
void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  if (!m_hWnd) return FALSE;
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return !dx.m_bFailed;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog() {
  // Loads the controls from the members, so a derived class sets its members before calling the
  // base version.
  UpdateData(FALSE);
  if (m_bFullScreen && platform::gui::HasTitleStrip(GetStyle())) {
    const RECT area = platform::gui::WorkArea();  // above the input panel while it is up
    ::SetWindowPos(m_hWnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    platform::gui::SetDoneButton(m_hWnd, true);
  }
  // TRUE lets the creation code focus the first tab stop; an override that sets the focus itself
  // returns FALSE.
  return TRUE;
}

void CDialog::OnSetFont(CFont*) {}

void CDialog::OnOK() {
  // A failed check leaves the dialog open for correction.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  Default();  // the dialog procedure's own part
  return OnInitDialog();
}

LRESULT CDialog::HandleSetFont(WPARAM wParam, LPARAM) {
  Default();
  OnSetFont(wParam ? CFont::FromHandle((HFONT)wParam) : nullptr);
  return 0;
}

LRESULT CDialog::OnKickIdle(WPARAM, LPARAM) { return 0; }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // The dialog's keyboard: a child dialog leaves it to the dialog it sits in.
  if (!m_hWnd || (GetStyle() & WS_CHILD)) return FALSE;
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  // Keys the dialog does not use are dispatched inside this call, so TRUE means the caller must
  // not dispatch the message again.
  return ::IsDialogMessage(m_hWnd, pMsg);
}

void CDialog::NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
// With lParam 1, wParam is the window to focus; with 0, as in the two calls above, it is the
// direction.
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl) ::SendMessage(m_hWnd, WM_NEXTDLGCTL, (WPARAM)pWndCtrl->m_hWnd, 1);
}
void CDialog::SetDefID(UINT nID) { ::SendMessage(m_hWnd, DM_SETDEFID, nID, 0); }
// The id is in the low word and DC_HASDEFID in the high word; 0 means there is no default button.
DWORD CDialog::GetDefID() const { return (DWORD)::SendMessage(m_hWnd, DM_GETDEFID, 0, 0); }
// Converts dialog units to pixels by the dialog's font: with base units of 6 by 13, 40 across
// become 60 and 16 down become 26.
void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
