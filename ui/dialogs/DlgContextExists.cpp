/*
 * Asks a two-way question and reports the answer as the dialog result. The constructor keeps two
 * borrowed pointers, OnInitDialog puts the existing context's shortened caption into the
 * sentences, and OnSize fits the rows to the width once the controls are attached.
 */
#include "ui/dialogs/DlgContextExists.h"

#include "model/PlaceItem.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/shell/ShellDialog.h"
#include "resources/include/task_panels.rh"
#include "ui/dialogs/DialogLayout.h"
#include "ui/pages/DisplayHelpers.h"

namespace {

using dialog_layout::kMargin;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgContextExists, CMyDialog)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CDlgContextExists::CDlgContextExists(CPlaceItem* existing, CPlaceItem* renamed, CWnd* pParent)
    : CMyDialog(IDD_CONTEXT_EXISTS, pParent), m_pExisting(existing), m_pRenamed(renamed) {}

CDlgContextExists::~CDlgContextExists() = default;

void CDlgContextExists::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CONTEXT_MESSAGE, m_message);
  DDX_Control(pDX, IDC_EXISTS_DELETE_TEXT, m_deleteText);
  DDX_Control(pDX, IDC_EXISTS_UNDO_TEXT, m_undoText);
  DDX_Control(pDX, IDOK, m_delete);
  DDX_Control(pDX, IDCANCEL, m_undo);
}

BOOL CDlgContextExists::OnInitDialog() {
  CMyDialog::OnInitDialog();
  // Without an existing context, null is passed on in place of a caption.
  const CString name = ShortenContextName(m_pExisting != nullptr ? static_cast<LPCTSTR>(m_pExisting->GetCaption()) : nullptr);
  dialog_layout::FillLabel(m_message, name);
  dialog_layout::FillLabel(m_deleteText, name);
  // Moves both buttons to the top of the Z order, which is also the tab order, without moving or
  // resizing them.
  for (CMyButton* button : {&m_delete, &m_undo})
    ::SetWindowPos(button->GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Answered only by one of the two buttons.
  SHDoneButton(m_hWnd, SHDB_HIDE);
  ModifyStyle(0, WS_NONAVDONEBUTTON, SWP_NOSIZE);
  m_undo.SetFocus();
  // FALSE tells the dialog manager to leave the focus where it was just set.
  return FALSE;
}

void CDlgContextExists::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  if (m_undo.GetSafeHwnd() == nullptr) return;
  for (int id : {IDC_CONTEXT_MESSAGE, IDC_EXISTS_DELETE_TEXT, IDC_EXISTS_UNDO_TEXT})
    dialog_layout::StretchRow(*this, id, kMargin, cx - 2 * kMargin);
  // Three margins are taken off: left, middle and right. With cx 240 and a margin of 4, half is
  // 114, so the buttons span 4 to 118 and 122 to 236.
  const int half = (cx - 3 * kMargin) / 2;
  dialog_layout::StretchRow(*this, IDOK, kMargin, half);
  dialog_layout::StretchRow(*this, IDCANCEL, cx - kMargin - half, half);
}
