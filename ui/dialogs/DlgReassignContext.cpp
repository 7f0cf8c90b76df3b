#include "ui/dialogs/DlgReassignContext.h"

#include "app/AppContext.h"
#include "model/PlaceItems.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "resources/include/task_panels.rh"
#include "ui/dialogs/DialogLayout.h"
#include "ui/pages/DisplayHelpers.h"

namespace {

using dialog_layout::kMargin;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgReassignContext, CMyDialog)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CDlgReassignContext::CDlgReassignContext(CPlaceItem* deleted, CWnd* pParent)
    : CMyDialog(IDD_REASSIGN_CONTEXT, pParent), m_pDeleted(deleted) {}

CDlgReassignContext::~CDlgReassignContext() = default;

void CDlgReassignContext::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CONTEXT_MESSAGE, m_message);
  DDX_Control(pDX, IDC_REASSIGN_TARGET, m_targets);
  DDX_Control(pDX, IDOK, m_ok);
  DDX_Control(pDX, IDCANCEL, m_cancel);
}

BOOL CDlgReassignContext::OnInitDialog() {
  CMyDialog::OnInitDialog();
  m_targets.SetNumeric(FALSE);
  FillTargets();
  CString justRemove;
  justRemove.LoadString(IDS_JUST_REMOVE_ASSIGNMENTS);
  m_targets.InsertString(0, justRemove);
  m_targets.SetItemDataPtr(0, nullptr);
  m_targets.SetCurSel(0);
  dialog_layout::FillLabel(m_message,
                           ShortenContextName(m_pDeleted != nullptr ? static_cast<LPCTSTR>(m_pDeleted->GetCaption()) : nullptr));
  return TRUE;
}

// Every other context, by caption ignoring case. Each goes right after the
// last entry that sorts below it, so among equal captions the one later in
// the list stands first.
void CDlgReassignContext::FillTargets() {
  m_targets.ResetContent();
  const CPlaceItems* places = GetAppContext().GetPlaces();
  if (places == nullptr) return;
  CString unnamed;
  unnamed.LoadString(IDS_UNNAMED_CONTEXT);
  for (int i = 0; i < places->GetCount(); ++i) {
    CPlaceItem* place = places->GetAt(i);
    if (place == nullptr || (m_pDeleted != nullptr && place->GetID() == m_pDeleted->GetID())) continue;
    const CString caption = place->GetCaption();
    int at = m_targets.GetCount();
    while (at > 0) {
      const auto* above = static_cast<const CPlaceItem*>(m_targets.GetItemDataPtr(at - 1));
      if (above->GetCaption().CompareNoCase(caption) < 0) break;
      --at;
    }
    at = m_targets.InsertString(at, caption.IsEmpty() ? unnamed : caption);
    if (at >= 0) m_targets.SetItemDataPtr(at, place);
  }
}

void CDlgReassignContext::OnOK() {
  const int selected = m_targets.GetCurSel();
  m_pTarget = selected > 0 ? static_cast<CPlaceItem*>(m_targets.GetItemDataPtr(selected)) : nullptr;
  EndDialog(IDOK);
}

// The list drops over the space above the box; the sentence fills the room
// above it and the buttons sit under it.
void CDlgReassignContext::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  if (m_targets.GetSafeHwnd() == nullptr) return;
  const int top = dialog_layout::ChildRect(*this, IDC_REASSIGN_TARGET).top;
  RECT onScreen{};
  m_targets.GetWindowRect(&onScreen);
  m_targets.SetDropDownHeight(onScreen.top);
  m_targets.SetWindowPos(nullptr, kMargin, top, cx - 2 * kMargin, onScreen.top, SWP_NOZORDER | SWP_NOACTIVATE);
  m_message.SetWindowPos(nullptr, kMargin, kMargin, cx - 2 * kMargin, top - kMargin, SWP_NOZORDER | SWP_NOACTIVATE);
  // The box keeps the height of its field; read it after the move, when the
  // field has taken the height of the dialog's font.
  const int below = dialog_layout::ChildRect(*this, IDC_REASSIGN_TARGET).bottom + kMargin;
  RECT button{};
  m_cancel.GetClientRect(&button);
  m_ok.SetWindowPos(nullptr, kMargin, below, button.right, button.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  m_cancel.SetWindowPos(nullptr, button.right + 2 * kMargin, below, button.right, button.bottom,
                        SWP_NOZORDER | SWP_NOACTIVATE);
}
