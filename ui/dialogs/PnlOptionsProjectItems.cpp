/*
 * Carries the page's settings between the open file's configuration and the controls.
 * LoadSettings() fills the controls from CDatabaseConfig, and each change handler writes its one
 * setting back and then refreshes the example row. UpdateControlStates() and UpdateSample() do the
 * shared work: the first greys the page out while encoding is off, the second rebuilds the example
 * and asks for a new layout, since its text may now need another number of lines. Two flags guard
 * the order of events: m_bLoading mutes the edit handlers during a fill, and m_bInitialized holds
 * the layout back until OnInitDialog() is done.
 */
#include "ui/dialogs/PnlOptionsProjectItems.h"

#include "app/AppContext.h"
#include "platform/base/Bstr.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/DC.h"
#include "resources/include/options.rh"
#include "storage/DatabaseConfig.h"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/OptionsPageLayout.h"
#include "ui/pages/DisplayHelpers.h"

#include <algorithm>

namespace {

using dialog_layout::kLinkColor;
using dialog_layout::kDisabledColor;

}  // namespace

BEGIN_MESSAGE_MAP(CPnlOptionsProjectItems, CScrollDialog)
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(IDC_PROJECT_ENCODE, &CPnlOptionsProjectItems::OnEncode)
  ON_BN_CLICKED(IDC_PROJECT_RESTORE, &CPnlOptionsProjectItems::OnRestoreDefault)
  ON_CBN_SELCHANGE(IDC_PROJECT_LEVEL, &CPnlOptionsProjectItems::OnLevelChange)
  ON_CBN_SELCHANGE(IDC_PROJECT_NOTATION, &CPnlOptionsProjectItems::OnNotationChange)
  ON_EN_CHANGE(IDC_PROJECT_START, &CPnlOptionsProjectItems::OnStartChange)
  ON_EN_CHANGE(IDC_PROJECT_END, &CPnlOptionsProjectItems::OnEndChange)
END_MESSAGE_MAP()

CPnlOptionsProjectItems::CPnlOptionsProjectItems(CWnd* pParent)
    : CScrollDialog(IDD_PNL_OPTIONS_PROJECT_ITEMS, pParent) {
  m_level.SetNumeric(FALSE);
  m_notation.SetNumeric(FALSE);
}

CPnlOptionsProjectItems::~CPnlOptionsProjectItems() = default;

// Binds the members to the template's controls. No setting passes through here: LoadSettings() and
// the change handlers carry the values.
void CPnlOptionsProjectItems::DoDataExchange(CDataExchange* pDX) {
  CScrollDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROJECT_ENCODE, m_encode);
  DDX_Control(pDX, IDC_PROJECT_LEVEL_LABEL, m_levelLabel);
  DDX_Control(pDX, IDC_PROJECT_LEVEL, m_level);
  DDX_Control(pDX, IDC_PROJECT_START_LABEL, m_startLabel);
  DDX_Control(pDX, IDC_PROJECT_START, m_start);
  DDX_Control(pDX, IDC_PROJECT_END_LABEL, m_endLabel);
  DDX_Control(pDX, IDC_PROJECT_END, m_end);
  DDX_Control(pDX, IDC_PROJECT_NOTATION_LABEL, m_notationLabel);
  DDX_Control(pDX, IDC_PROJECT_NOTATION, m_notation);
  DDX_Control(pDX, IDC_PROJECT_EXAMPLE, m_example);
  DDX_Control(pDX, IDC_PROJECT_SAMPLE, m_sample);
  DDX_Control(pDX, IDC_PROJECT_RESTORE, m_restore);
}

// The dialog's font arrives before OnInitDialog() runs, so the bold variant for the encode check
// box is made here and is ready when the controls are set up.
void CPnlOptionsProjectItems::OnSetFont(CFont* pFont) {
  CScrollDialog::OnSetFont(pFont);
  dialog_layout::CreateFontVariant(m_boldFont, pFont, FW_BOLD, FALSE);
}

BOOL CPnlOptionsProjectItems::OnInitDialog() {
  CScrollDialog::OnInitDialog();
  options_layout::AlignLeftMargin(*this, IDC_PROJECT_ENCODE);
  // Without a bold variant the check box keeps the dialog's own font.
  if (m_boldFont.GetSafeHandle() != nullptr) dialog_layout::SetControlFont(m_encode, m_boldFont);
  m_strProject.LoadString(IDS_SAMPLE_PROJECT);
  m_strTopProject.LoadString(IDS_SAMPLE_TOP_PROJECT);
  m_strTask.LoadString(IDS_SAMPLE_TASK);
  // The limit holds for what is typed. Text put in by SetWindowText() is not cut, so a longer
  // stored string would still show whole.
  m_start.SetLimitText(kMaxStringLength);
  m_end.SetLimitText(kMaxStringLength);
  // The sample lies inside the group box; it must be drawn over it.
  ::SetWindowPos(m_sample.GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The template's height is taken here, before LayOutChildren() is let in, because the layout
  // uses it as the lower bound for the example's height.
  const RECT sample = dialog_layout::ChildRect(*this, IDC_PROJECT_SAMPLE);
  m_nSampleMinHeight = sample.bottom - sample.top;
  LoadSettings();
  UpdateScrollRange();
  m_bReady = TRUE;
  m_bInitialized = TRUE;
  return TRUE;
}

// Without a configuration the controls stay as they are. OnRestoreDefault() calls this too, so it
// must work on controls that already hold values.
void CPnlOptionsProjectItems::LoadSettings() {
  CDatabaseConfig* config = GetAppContext().GetDatabaseConfig();
  if (config == nullptr) return;
  // SetWindowText() on an edit sends EN_CHANGE. Without the flag, filling the start edit would run
  // OnStartChange(), which writes the setting back and builds an example from the new start text
  // and the old end text.
  m_bLoading = TRUE;
  m_encode.SetCheck(config->GetEncodeProjectName() ? BST_CHECKED : BST_UNCHECKED);
  m_level.SetCurSel(config->GetEncodeTopLevelProject() ? 1 : 0);
  CBstr start(config->GetProjectPrefix());
  CBstr end(config->GetProjectSuffix());
  m_start.SetWindowText(start.Text());
  m_end.SetWindowText(end.Text());
  // Prefix notation is entry 0 of this list, while in the level list the top-level project is
  // entry 1. The change handlers use the same numbers, so the entries' order must not change.
  m_notation.SetCurSel(config->GetPrefixNotation() ? 0 : 1);
  m_bLoading = FALSE;
  UpdateControlStates();
}

void CPnlOptionsProjectItems::UpdateControlStates() {
  if (m_sample.GetSafeHwnd() == nullptr) return;
  // The loop goes over the window's direct children, so a control added to the template follows
  // the switch without being named here. The encode box is left out because, once disabled, it
  // could not be ticked again.
  const BOOL on = m_encode.GetCheck() == BST_CHECKED;
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (child != m_encode.GetSafeHwnd()) ::EnableWindow(child, on);
  }
  UpdateSample();
}

CString CPnlOptionsProjectItems::EditText(const CMyEdit& edit) const {
  CString text;
  edit.GetWindowText(text);
  return text;
}

// The start, end and notation come from the controls but the level comes from the configuration,
// so a handler must store a new level before it calls this. Without a configuration the example
// uses the ordinary project's name.
void CPnlOptionsProjectItems::UpdateSample() {
  if (m_sample.GetSafeHwnd() == nullptr) return;
  CDatabaseConfig* config = GetAppContext().GetDatabaseConfig();
  const BOOL topLevel = config != nullptr && config->GetEncodeTopLevelProject();
  m_sample.SetWindowText(EncodeProjectName(EditText(m_start), EditText(m_end),
                                           topLevel ? m_strTopProject : m_strProject, m_strTask,
                                           m_notation.GetCurSel() == 0));
  m_sample.Invalidate();
  LayOut();
}

void CPnlOptionsProjectItems::OnEncode() {
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig())
    config->SetEncodeProjectName(m_encode.GetCheck() == BST_CHECKED);
  UpdateControlStates();
}

void CPnlOptionsProjectItems::OnLevelChange() {
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig())
    config->SetEncodeTopLevelProject(m_level.GetCurSel() == 1);
  UpdateSample();
}

void CPnlOptionsProjectItems::OnNotationChange() {
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig())
    config->SetPrefixNotation(m_notation.GetCurSel() == 0);
  UpdateSample();
}

// Runs at each change of the edit's text, so the setting and the example follow the typing.
void CPnlOptionsProjectItems::OnStartChange() {
  if (m_bLoading) return;
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig())
    config->SetProjectPrefix(SysAllocString(EditText(m_start)));
  UpdateSample();
}

void CPnlOptionsProjectItems::OnEndChange() {
  if (m_bLoading) return;
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig())
    config->SetProjectSuffix(SysAllocString(EditText(m_end)));
  UpdateSample();
}

// Encoding is switched on after the defaults are restored, so it ends up on whatever the restore
// did to that switch. LoadSettings() then shows the result and enables the controls accordingly.
void CPnlOptionsProjectItems::OnRestoreDefault() {
  CDatabaseConfig* config = GetAppContext().GetDatabaseConfig();
  if (config == nullptr) return;
  config->RestoreDefaultProjectEncoding();
  config->SetEncodeProjectName(TRUE);
  LoadSettings();
}

// The base class goes first and supplies the brush; the example's text colour is set after it so
// that it is the one that stands.
HBRUSH CPnlOptionsProjectItems::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = CScrollDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  if (pWnd != nullptr && pWnd->GetSafeHwnd() == m_sample.GetSafeHwnd())
    pDC->SetTextColor(m_sample.IsWindowEnabled() ? kLinkColor : kDisabledColor);
  return brush;
}

void CPnlOptionsProjectItems::LayOutChildren(int cx) {
  if (!m_bInitialized) return;
  dialog_layout::StretchRow(*this, IDC_PROJECT_ENCODE, 5, cx - 10);
  // The height passed for a combo box covers its drop-down list as well, hence DropHeight() and
  // not the height of the closed box.
  for (int id : {IDC_PROJECT_LEVEL, IDC_PROJECT_NOTATION}) {
    const RECT rc = dialog_layout::ChildRect(*this, id);
    ::SetWindowPos(::GetDlgItem(m_hWnd, id), nullptr, rc.left, rc.top, cx - 5 - rc.left, dialog_layout::DropHeight(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (int id : {IDC_PROJECT_START, IDC_PROJECT_END}) {
    const RECT rc = dialog_layout::ChildRect(*this, id);
    dialog_layout::StretchRow(*this, id, rc.left, cx - 5 - rc.left);
  }
  // The example inside its frame, as far from the frame's right edge as from its left.
  const RECT group = dialog_layout::ChildRect(*this, IDC_PROJECT_EXAMPLE);
  dialog_layout::StretchRow(*this, IDC_PROJECT_EXAMPLE, group.left, cx - 10);
  const RECT sample = dialog_layout::ChildRect(*this, IDC_PROJECT_SAMPLE);
  // The frame is cx - 10 wide, and the example's left inset is taken off twice. With cx = 400, a
  // frame at 5 and an example at 15, the width is 390 - 20 = 370: the example ends at 385 and the
  // frame at 395, 10 apart as on the left.
  const int sampleWidth = cx - 10 - 2 * (sample.left - group.left);
  dialog_layout::StretchRow(*this, IDC_PROJECT_SAMPLE, sample.left, sampleWidth);
  // Long start and end strings wrap the example to more lines: its frame
  // and the button below make room for them.
  dialog_layout::SetRowHeight(*this, IDC_PROJECT_SAMPLE,
                              std::max(GetWindowTextHeight(m_sample, sampleWidth), m_nSampleMinHeight));
}
