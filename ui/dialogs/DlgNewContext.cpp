#include "ui/dialogs/DlgNewContext.h"

#include "app/AppContext.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/task_panels.rh"
#include "storage/CommonHelpers.h"

namespace {

constexpr int kLeft = 30;
constexpr int kTop = 30;
constexpr int kTopHighResolution = 100;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgNewContext, CMyDialog)
  ON_EN_CHANGE(IDC_NEW_CONTEXT_NAME, &CDlgNewContext::OnNameChange)
  ON_MESSAGE(WM_SETTINGCHANGE, &CDlgNewContext::OnSettingChange)
END_MESSAGE_MAP()

CDlgNewContext::CDlgNewContext(CWnd* pParent) : CMyDialog(IDD_NEW_CONTEXT, pParent) {
  // A small box over the page, not a screen of its own.
  m_bFullScreen = FALSE;
}

CDlgNewContext::~CDlgNewContext() { SipShowIM(SIPF_OFF); }

void CDlgNewContext::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_NEW_CONTEXT_NAME, m_name);
  DDX_Control(pDX, IDOK, m_create);
  DDX_Text(pDX, IDC_NEW_CONTEXT_NAME, m_strName);
  DDV_MaxChars(pDX, m_strName, kMaxNameLength);
}

BOOL CDlgNewContext::OnInitDialog() {
  CMyDialog::OnInitDialog();
  m_create.EnableWindow(FALSE);
  SetWindowPos(nullptr, kLeft, IsVGAScreen() ? kTopHighResolution : kTop, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  SipShowIM(GetAppContext().GetSettings().m_bDisableSIP ? SIPF_OFF : SIPF_ON);
  return TRUE;
}

void CDlgNewContext::OnNameChange() {
  UpdateData(TRUE);
  m_strName.TrimRight();
  m_create.EnableWindow(!m_strName.IsEmpty());
}

void CDlgNewContext::OnOK() {
  // The field still shows what was typed; the name the opener reads is trimmed as Create's state was judged.
  if (!UpdateData(TRUE)) return;
  m_strName.TrimRight();
  if (m_strName.IsEmpty()) return;  // Enter in an empty field
  EndDialog(IDOK);
}

// The input panel coming or going must not move or resize the dialog.
LRESULT CDlgNewContext::OnSettingChange(WPARAM, LPARAM) { return 0; }
