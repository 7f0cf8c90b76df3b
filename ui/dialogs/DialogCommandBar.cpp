/*
 * Builds a toolbar along a dialog's bottom edge and keeps its buttons in step with the dialog's
 * update handlers. Create comes first, as it stores the dialog and makes the bar that the other
 * methods work on. Before that, Place and UpdateButtons do nothing and ContentRect is empty. After
 * a size change, Place has the toolbar position itself again, and ContentRect then measures what
 * is left above it.
 */
#include "ui/dialogs/DialogCommandBar.h"

#include "platform/gui/CmdUI.h"
#include "platform/gui/Window.h"
#include "resources/include/task_panels.rh"
#include "storage/CommonHelpers.h"

namespace {

// Enables a button of the bar for the update pass.
class CBarButtonCmdUI : public CCmdUI {
 public:
  explicit CBarButtonCmdUI(HWND bar) : m_hBar(bar) {}
  void Enable(BOOL bOn) override {
    ::SendMessage(m_hBar, TB_ENABLEBUTTON, m_nID, MAKELPARAM(bOn ? TRUE : FALSE, 0));
    // Tells DoUpdate that the state has been decided; otherwise it would set the button by whether
    // a handler exists.
    m_bEnableChanged = TRUE;
  }

 private:
  HWND m_hBar;
};

}  // namespace

CDialogCommandBar::CDialogCommandBar() = default;

CDialogCommandBar::~CDialogCommandBar() = default;

BOOL CDialogCommandBar::Create(CWnd* dialog) {
  return Create(dialog, IDR_CANCEL_OK_BAR, IDR_CANCEL_OK_BAR_VGA, {IDS_CANCEL_THE_CHANGES});
}

BOOL CDialogCommandBar::Create(CWnd* dialog, UINT toolbar, UINT toolbarVga, std::initializer_list<UINT> tipIds) {
  m_tips.clear();
  for (UINT id : tipIds) {
    m_tips.emplace_back();
    m_tips.back().LoadString(id);
  }
  m_pDialog = dialog;
  // The old bar is looked up by its control ID, so a bar that another object made for this dialog
  // is replaced too.
  if (HWND old = ::GetDlgItem(dialog->GetSafeHwnd(), AFX_IDW_TOOLBAR)) ::DestroyWindow(old);
  if (!m_bar.CreateEx(dialog)) return FALSE;
  const BOOL vga = IsVGAScreen();
  if (vga) m_bar.SetSizes(CSize(46, 44), CSize(32, 30));
  m_bar.ModifyStyle(0, CCS_BOTTOM);
  platform::shell::ShowBarSipButton(m_bar.GetSafeHwnd(), true);
  if (!m_bar.LoadToolBar(vga ? toolbarVga : toolbar)) return FALSE;
  std::vector<LPTSTR> tips;
  // The pointers are taken only once m_tips is complete, since a growing vector could move its
  // strings.
  for (CString& tip : m_tips) tips.push_back(tip.GetBuffer());
  m_bar.AddToolTips(static_cast<UINT>(tips.size()), tips.data());
  for (CString& tip : m_tips) tip.ReleaseBuffer();
  m_bar.SetBarStyle(m_bar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_FIXED);
  Place();
  return TRUE;
}

void CDialogCommandBar::Place() {
  if (m_bar.GetSafeHwnd() != nullptr) m_bar.SendMessage(TB_AUTOSIZE);
}

// With a client area 294 high and a visible bar of 26, the bottom comes to 268. A hidden bar takes
// nothing off.
RECT CDialogCommandBar::ContentRect() const {
  RECT rc{};
  if (m_pDialog == nullptr) return rc;
  m_pDialog->GetClientRect(&rc);
  // In the strip below the input panel the bar takes nothing of the dialog.
  if (m_bar.GetSafeHwnd() != nullptr && (m_bar.GetStyle() & WS_VISIBLE) != 0 &&
      ::IsChild(m_pDialog->GetSafeHwnd(), m_bar.GetSafeHwnd())) {
    RECT bar{};
    m_bar.GetWindowRect(&bar);
    rc.bottom -= bar.bottom - bar.top;
  }
  return rc;
}

void CDialogCommandBar::UpdateButtons() {
  if (m_bar.GetSafeHwnd() == nullptr || m_pDialog == nullptr) return;
  const int count = static_cast<int>(m_bar.SendMessage(TB_BUTTONCOUNT));
  for (int i = 0; i < count; ++i) {
    TBBUTTON button{};
    // Separators are skipped but still counted, so m_nIndex stays the button's true position in
    // the bar.
    if (!m_bar.SendMessage(TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)) || (button.fsStyle & TBSTYLE_SEP)) continue;
    CBarButtonCmdUI state(m_bar.GetSafeHwnd());
    state.m_nID = static_cast<UINT>(button.idCommand);
    state.m_nIndex = static_cast<UINT>(i);
    state.m_nIndexMax = static_cast<UINT>(count);
    state.DoUpdate(m_pDialog, TRUE);
  }
}
