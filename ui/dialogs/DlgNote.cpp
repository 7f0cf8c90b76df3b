/*
 * Edits the text of one note record through a child panel. OnInitDialog copies the text into the
 * panel, and the record stays untouched until OnOK writes the panel's text back. OnSize lays out
 * the command bar, heading and panel, and fixes the height at which OnPaint draws the separator. A
 * timer keeps the command bar's buttons in step with the panel's modified state while the window
 * lives.
 */
#include "ui/dialogs/DlgNote.h"

#include "app/AppContext.h"
#include "model/NoteItem.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/PaintDC.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/task_panels.rh"
#include "ui/dialogs/DialogLayout.h"

namespace {

using dialog_layout::kActiveCaptionColor;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgNote, CMyDialog)
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_CTLCOLOR()
  ON_COMMAND(ID_CANCEL_CHANGES, &CDlgNote::OnCancelChanges)
  ON_UPDATE_COMMAND_UI(ID_CANCEL_CHANGES, &CDlgNote::OnUpdateCancelChanges)
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgNote::CDlgNote(CNoteItem* note, LPCTSTR heading, CWnd* pParent)
    : CMyDialog(IDD_NOTE, pParent), m_pNote(note), m_panel(FALSE, nullptr), m_strHeading(heading) {
  HoldTasks(Holds::kTasks);  // its opener holds the task or the context
}

CDlgNote::~CDlgNote() = default;

void CDlgNote::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_NOTE_HEADING, m_heading);
}

void CDlgNote::OnSetFont(CFont* pFont) {
  CMyDialog::OnSetFont(pFont);
  dialog_layout::CreateFontVariant(m_boldFont, pFont, FW_BOLD, FALSE);
}

BOOL CDlgNote::OnInitDialog() {
  CMyDialog::OnInitDialog();
  dialog_layout::FillScreen(*this);
  m_commandBar.Create(this);
  m_panel.Create(IDD_PNL_NOTE, this);
  // Without a record the panel gets a null text, and OnOK then has nowhere to store what was
  // typed.
  m_panel.SetNoteText(m_pNote != nullptr ? static_cast<LPCTSTR>(m_pNote->GetNote()) : nullptr);
  m_panel.ShowWindow(SW_SHOW);
  if (!m_strHeading.IsEmpty()) m_heading.SetWindowText(m_strHeading);
  if (m_boldFont.GetSafeHandle() != nullptr) dialog_layout::SetControlFont(m_heading, m_boldFont);
  RECT client{};
  GetClientRect(&client);
  // Lays out again by hand, because a size message that came before the panel was created could
  // not place it.
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  SetTimer(kUpdateTimer, kUpdatePeriodMs, nullptr);
  m_commandBar.UpdateButtons();
  SHSipPreference(m_hWnd, SIP_UP);
  SipShowIM(SIPF_OFF);
  if (!GetAppContext().GetSettings().m_bDisableSIP) SipShowIM(SIPF_ON);
  return TRUE;
}

void CDlgNote::OnOK() {
  // An unchanged text leaves the record alone, yet the dialog still ends with IDOK, so the opener
  // must also ask IsNoteModified.
  if (m_panel.IsModified() && m_pNote != nullptr) {
    CString text;
    m_panel.GetNoteText(text);
    m_pNote->SetNote(text);
  }
  EndDialog(IDOK);
}

void CDlgNote::OnCancelChanges() { EndDialog(IDCANCEL); }

void CDlgNote::OnUpdateCancelChanges(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_panel.IsModified() || GetAppContext().GetSettings().m_bCancelAlwaysEnabled);
}

void CDlgNote::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kUpdateTimer) m_commandBar.UpdateButtons();
  CMyDialog::OnTimer(nIDEvent);
}

void CDlgNote::OnDestroy() {
  KillTimer(kUpdateTimer);
  CMyDialog::OnDestroy();
}

void CDlgNote::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  // A size message can arrive before DoDataExchange has attached the heading; there is nothing to
  // lay out then.
  if (m_heading.GetSafeHwnd() == nullptr) return;
  m_commandBar.Place();
  RECT label = dialog_layout::ChildRect(*this, IDC_NOTE_HEADING);
  // Taken once, with 0 meaning not yet measured, so the separator and the panel keep their top
  // through later resizes.
  if (m_nLabelBottom == 0) m_nLabelBottom = label.bottom;
  const RECT content = m_commandBar.ContentRect();
  m_heading.SetWindowPos(nullptr, 0, 0, content.right - label.left - 5, label.bottom - label.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // With a label bottom of 20 and a content bottom of 260, the separator is at 21 and the panel
  // starts at 22, 238 high.
  if (m_panel.GetSafeHwnd() != nullptr)
    m_panel.SetWindowPos(nullptr, 0, m_nLabelBottom + 2, content.right, content.bottom - m_nLabelBottom - 2,
                         SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgNote::OnPaint() {
  CPaintDC dc(m_hWnd);
  // The line under the heading, across what is being painted.
  dc.MoveTo(dc.m_ps.rcPaint.left, m_nLabelBottom + 1);
  dc.LineTo(dc.m_ps.rcPaint.right, m_nLabelBottom + 1);
}

HBRUSH CDlgNote::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  // Set after the base class call, so that its colour choice cannot override the heading's.
  if (pWnd != nullptr && pWnd->GetSafeHwnd() == m_heading.GetSafeHwnd()) pDC->SetTextColor(kActiveCaptionColor);
  return brush;
}
