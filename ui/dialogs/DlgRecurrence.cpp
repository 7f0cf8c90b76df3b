#include "ui/dialogs/DlgRecurrence.h"

#include "model/RecurrencePattern.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/shell/ShellDialog.h"
#include "resources/include/recurrence_dialogs.rh"
#include "storage/CommonHelpers.h"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/RecurrenceControls.h"

BEGIN_MESSAGE_MAP(CDlgRecurrence, CMyDialog)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(IDC_WIZARD_BACK, &CDlgRecurrence::OnBack)
  ON_BN_CLICKED(IDC_WIZARD_NEXT, &CDlgRecurrence::OnNext)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgRecurrence::CDlgRecurrence(CTodoItem* item, CRecurrencePattern* pattern, CWnd* pParent)
    : CMyDialog(IDD_RECURRENCE, pParent),
      m_pPattern(pattern),
      m_pItem(item),
      m_patternPage(item, pattern),
      m_startEndPage(pattern, item),
      m_advancedPage(pattern) {
  HoldTasks(Holds::kTasks);
  m_strNext.LoadString(IDS_WIZARD_NEXT);
  m_strFinish.LoadString(IDS_WIZARD_FINISH);
  m_patternPage.SetWizard(this);
  m_startEndPage.SetWizard(this);
}

CDlgRecurrence::~CDlgRecurrence() = default;

void CDlgRecurrence::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_WIZARD_BACK, m_back);
  DDX_Control(pDX, IDC_WIZARD_NEXT, m_next);
  DDX_Control(pDX, IDCANCEL, m_cancel);
}

void CDlgRecurrence::OnSetFont(CFont* pFont) {
  CMyDialog::OnSetFont(pFont);
  dialog_layout::CreateFontVariant(m_boldFont, pFont, FW_BOLD, FALSE);
}

BOOL CDlgRecurrence::OnInitDialog() {
  CFont* bold = m_boldFont.GetSafeHandle() != nullptr ? &m_boldFont : nullptr;
  m_patternPage.SetBoldFont(bold);
  m_startEndPage.SetBoldFont(bold);
  m_advancedPage.SetBoldFont(bold);
  CMyDialog::OnInitDialog();
  m_inPlaceEdit.Hold();
  // The wizard is left through its own buttons only.
  ::SHDoneButton(m_hWnd, SHDB_HIDE);
  ModifyStyle(0, WS_NONAVDONEBUTTON, SWP_NOSIZE);

  m_patternPage.CreatePage(this);
  m_startEndPage.CreatePage(this);
  m_advancedPage.CreatePage(this);
  m_pages[kPatternPage] = &m_patternPage;
  m_pages[kStartEndPage] = &m_startEndPage;
  m_pages[kAdvancedPage] = &m_advancedPage;
  if (bold != nullptr)
    for (CMyButton* button : {&m_back, &m_next, &m_cancel}) dialog_layout::SetControlFont(*button, *bold);

  m_patternPage.LoadFromPattern();
  m_startEndPage.LoadFromPattern();
  m_advancedPage.LoadFromPattern();
  m_bPagesReady = TRUE;
  RECT client{};
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  ShowPage(kPatternPage);
  return TRUE;
}

void CDlgRecurrence::ShowPage(int index) {
  if (!m_bPagesReady || index < 0 || index >= kPageCount) return;
  if (m_nCurrentPage >= 0) {
    m_pages[m_nCurrentPage]->OnKillActive();
    m_pages[m_nCurrentPage]->ShowWindow(SW_HIDE);
  }
  m_nCurrentPage = index;
  m_pages[index]->ShowWindow(SW_SHOW);
  m_pages[index]->OnSetActive();
  UpdateButtons();
}

void CDlgRecurrence::UpdateButtons() {
  m_back.EnableWindow(m_nCurrentPage > kPatternPage);
  m_next.SetWindowText(m_nCurrentPage == kAdvancedPage ? m_strFinish : m_strNext);
}

void CDlgRecurrence::OnBack() {
  if (m_nCurrentPage > kPatternPage) ShowPage(m_nCurrentPage - 1);
}

void CDlgRecurrence::OnNext() {
  // A pattern that cannot step is refused before anything moves on.
  if (const UINT problem = m_patternPage.Validate()) {
    if (m_nCurrentPage != kPatternPage) ShowPage(kPatternPage);
    CString text;
    text.LoadString(problem);
    ::MessageBox(m_hWnd, text, kProductName, MB_OK | MB_ICONSTOP);
    return;
  }
  CollectPattern();
  if (m_nCurrentPage == kStartEndPage) {
    DATE shown = 0.0;
    m_startEndPage.GetDueDate(&shown);
    if (shown != m_pPattern->GetPatternStartDate()) {
      m_startEndPage.SetDueDate(m_pPattern->GetPatternStartDate());
      CString text;
      text.LoadString(IDS_DUE_DATE_MOVED_TO_PATTERN);
      ::AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  if (m_nCurrentPage == kAdvancedPage) EndDialog(IDOK);
  else ShowPage(m_nCurrentPage + 1);
}

void CDlgRecurrence::CollectPattern() {
  if (m_pPattern == nullptr) return;
  m_pPattern->Reset();
  m_pPattern->SetInterval(1);
  m_pPattern->SetUseCompletionDate(FALSE);
  m_startEndPage.SaveToPattern();
  m_patternPage.SaveToPattern();
  m_advancedPage.SaveToPattern();
  if (!m_pPattern->GetUseCompletionDate() && m_pPattern->GetRecurrenceType() != RecurrenceDaily) {
    // The first occurrence is the first date on or after the chosen one that fits.
    const DATE start = m_pPattern->GetPatternStartDate();
    DATE first = 0.0;
    if (SUCCEEDED(m_pPattern->TryGetNextOccurrence(start, 0.0, FALSE, FALSE, 1, &first)) && first > 0.0)
      m_pPattern->SetPatternStartDate(first);
  }
  m_pPattern->ResetGeneratedCount();
}

BOOL CDlgRecurrence::IsRegenerate() { return m_patternPage.IsRegenerate(); }

BOOL CDlgRecurrence::GetOccurrenceDate(DATE* date) {
  if (date == nullptr || m_startEndPage.GetSafeHwnd() == nullptr) return FALSE;
  m_startEndPage.GetDueDate(date);
  return TRUE;
}

void CDlgRecurrence::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  if (!m_bPagesReady) return;
  RECT cancel = dialog_layout::ChildRect(*this, IDCANCEL);
  const int width = cancel.right - cancel.left;
  const int height = cancel.bottom - cancel.top;
  // The buttons' row sits along the bottom; the pages fill what is above it.
  const int top = cy - height - 5;
  int left = cx - 5 - width;
  for (CMyButton* button : {&m_cancel, &m_next, &m_back}) {
    RECT rc = dialog_layout::ChildRect(*this, ::GetDlgCtrlID(button->GetSafeHwnd()));
    const int w = rc.right - rc.left;
    if (button != &m_cancel) left -= 3 + w;
    button->SetWindowPos(nullptr, left, top, w, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (CPropertyPage* page : m_pages)
    if (page != nullptr && page->GetSafeHwnd() != nullptr)
      page->SetWindowPos(nullptr, 0, 0, cx, top - 3, SWP_NOZORDER | SWP_NOACTIVATE);
}

HBRUSH CDlgRecurrence::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = rec_controls::PageColors(pDC, nCtlColor);
  return brush != nullptr ? brush : CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CDlgRecurrence::OnDestroy() {
  m_inPlaceEdit.Release();
  CMyDialog::OnDestroy();
}
