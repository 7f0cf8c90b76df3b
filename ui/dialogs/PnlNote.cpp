/*
 * Moves one note between a string member and an edit field through dialog data exchange, and
 * tracks edits and focus on the way. SetNoteText stores the text first, so a call made before the
 * window exists still counts: the exchange at dialog start puts the string into the field.
 * GetNoteText pulls the field back into the string before copying it out. OnSize places the
 * controls only once OnInitDialog has bound them.
 */
#include "ui/dialogs/PnlNote.h"

#include "app/AppContext.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/task_panels.rh"
#include "ui/dialogs/DialogLayout.h"

BEGIN_MESSAGE_MAP(CPnlNote, CMyDialog)
  ON_WM_SIZE()
  ON_EN_CHANGE(IDC_NOTE_TEXT, &CPnlNote::OnTextChange)
  ON_EN_SETFOCUS(IDC_NOTE_TEXT, &CPnlNote::OnTextSetFocus)
  ON_EN_KILLFOCUS(IDC_NOTE_TEXT, &CPnlNote::OnTextKillFocus)
END_MESSAGE_MAP()

CPnlNote::CPnlNote(BOOL showLabel, CWnd* pParent) : CMyDialog(IDD_PNL_NOTE, pParent), m_bShowLabel(showLabel) {
  // With no font created, m_noteFont stays empty and OnInitDialog leaves the field in the dialog's
  // font.
  if (HFONT font = GetAppContext().GetSettings().CreateNoteFont(0)) m_noteFont.Attach(font);
}

CPnlNote::~CPnlNote() = default;

void CPnlNote::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_NOTE_LABEL, m_label);
  DDX_Control(pDX, IDC_NOTE_TEXT, m_edit);
  DDX_Text(pDX, IDC_NOTE_TEXT, m_strText);
}

BOOL CPnlNote::OnInitDialog() {
  CMyDialog::OnInitDialog();
  if (!m_bShowLabel) m_label.ShowWindow(SW_HIDE);
  if (m_noteFont.GetSafeHandle() != nullptr) dialog_layout::SetControlFont(m_edit, m_noteFont);
  m_edit.SetLimitText(kMaxNoteLength);
  m_bInitialized = TRUE;
  return TRUE;
}

void CPnlNote::SetNoteText(LPCTSTR text) {
  m_strText = text != nullptr ? text : u"";
  if (m_hWnd != nullptr) {
    UpdateData(FALSE);
    // Posted: the field takes the caret only once it has shown the text.
    if (!m_strText.IsEmpty()) m_edit.PostMessage(EM_SETSEL, m_strText.GetLength(), m_strText.GetLength());
  }
  // Cleared last: filling the field can raise EN_CHANGE, and OnTextChange would set the flag
  // again.
  m_bModified = FALSE;
}

void CPnlNote::GetNoteText(CString& text) {
  if (m_hWnd != nullptr) UpdateData(TRUE);
  text = m_strText;
}

BOOL CPnlNote::IsEmpty() const { return m_edit.GetSafeHwnd() == nullptr || m_edit.GetWindowTextLength() == 0; }

void CPnlNote::OnTextChange() { m_bModified = TRUE; }

void CPnlNote::OnTextSetFocus() {
  if (IsWindowVisible() && !GetAppContext().GetSettings().m_bDisableSIP) SipShowIM(SIPF_ON);
}

void CPnlNote::OnTextKillFocus() { SipShowIM(SIPF_OFF); }

void CPnlNote::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  if (!m_bInitialized) return;
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (m_bShowLabel) {
    RECT label{};
    m_label.GetWindowRect(&label);
    const int height = label.bottom - label.top;
    m_label.SetWindowPos(nullptr, 5, 5, cx - 10, height, flags);
    // The field starts where the label ends and stops 5 above the bottom: with a label 15 high and
    // cy 200 it runs from 20 to 195.
    m_edit.SetWindowPos(nullptr, 5, height + 5, cx - 10, cy - height - 10, flags);
  } else {
    m_edit.SetWindowPos(nullptr, 5, 5, cx - 10, cy - 10, flags);
  }
}
