/*
 * Shows a context's two visibility flags as check boxes and writes a changed box straight into the
 * context object. SetPlace keeps a pointer to the context, loads the boxes and clears the modified
 * mark; the click handlers set the mark when a box and its flag differ. OnSetFont derives a bold
 * font, which has to exist by the time OnInitDialog hands it to the label.
 */
#include "ui/pages/PnlPlaceGeneral.h"

#include "model/PlaceItem.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/Gdi.h"
#include "resources/include/contexts_page.rh"

#include <algorithm>

BEGIN_MESSAGE_MAP(CPnlPlaceGeneral, CMyDialog)
  ON_WM_SIZE()
  ON_BN_CLICKED(IDC_PLACE_HIDE_FROM_TODO, &CPnlPlaceGeneral::OnHideFromTodo)
  ON_BN_CLICKED(IDC_PLACE_HIDE_FROM_ITEMS, &CPnlPlaceGeneral::OnHideFromItems)
END_MESSAGE_MAP()

CPnlPlaceGeneral::CPnlPlaceGeneral(CWnd* pParent) : CMyDialog(IDD_PNL_PLACE_GENERAL, pParent) {}

CPnlPlaceGeneral::~CPnlPlaceGeneral() {
  // The window goes first, because its label may still be using the bold font that this panel owns
  // and deletes next.
  if (m_hWnd != nullptr) DestroyWindow();
  if (m_hBoldFont != nullptr) ::DeleteObject(m_hBoldFont);
}

void CPnlPlaceGeneral::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PLACE_VISIBILITY_LABEL, m_label);
  DDX_Control(pDX, IDC_PLACE_HIDE_FROM_TODO, m_hideFromTodo);
  DDX_Control(pDX, IDC_PLACE_HIDE_FROM_ITEMS, m_hideFromItems);
}

void CPnlPlaceGeneral::OnSetFont(CFont* pFont) {
  CMyDialog::OnSetFont(pFont);
  LOGFONT font{};
  if (pFont == nullptr || pFont->GetLogFont(&font) == 0) return;
  font.lfWeight = FW_BOLD;
  if (m_hBoldFont != nullptr) ::DeleteObject(m_hBoldFont);
  m_hBoldFont = ::CreateFontIndirect(&font);
}

BOOL CPnlPlaceGeneral::OnInitDialog() {
  CMyDialog::OnInitDialog();
  if (m_hBoldFont != nullptr) m_label.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hBoldFont), TRUE);
  return TRUE;
}

void CPnlPlaceGeneral::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  // DoDataExchange attaches this box last, so its handle shows that all three controls are there.
  // They stack with gaps of 5: heights of 15 and 20 put the tops at 5, 25 and 50.
  if (m_hideFromItems.GetSafeHwnd() == nullptr) return;
  const int width = std::max(cx - 10, 0);
  int top = 5;
  for (CWnd* control : {static_cast<CWnd*>(&m_label), static_cast<CWnd*>(&m_hideFromTodo),
                        static_cast<CWnd*>(&m_hideFromItems)}) {
    CRect rc;
    control->GetWindowRect(&rc);
    control->MoveWindow(5, top, width, rc.Height());
    top += rc.Height() + 5;
  }
}

void CPnlPlaceGeneral::SetPlace(CPlaceItem* place) {
  m_pPlace = place;
  // The boxes are filled only here, so the window must exist by the time a context is set.
  if (place != nullptr && m_hideFromItems.GetSafeHwnd() != nullptr) {
    m_hideFromItems.SetCheck(place->GetHideFromItemProps() ? BST_CHECKED : BST_UNCHECKED);
    m_hideFromTodo.SetCheck(place->GetHideFromTodo() ? BST_CHECKED : BST_UNCHECKED);
  }
  m_bModified = FALSE;
}

void CPnlPlaceGeneral::OnHideFromTodo() {
  const BOOL checked = m_hideFromTodo.GetCheck() == BST_CHECKED;
  // Both sides are reduced to true or false, so any non-zero flag counts as checked and an
  // unchanged value sets no mark.
  if (m_pPlace == nullptr || (m_pPlace->GetHideFromTodo() != FALSE) == (checked != FALSE)) return;
  m_pPlace->SetHideFromTodo(checked);
  m_bModified = TRUE;
}

void CPnlPlaceGeneral::OnHideFromItems() {
  const BOOL checked = m_hideFromItems.GetCheck() == BST_CHECKED;
  if (m_pPlace == nullptr || (m_pPlace->GetHideFromItemProps() != FALSE) == (checked != FALSE)) return;
  m_pPlace->SetHideFromItemProps(checked);
  m_bModified = TRUE;
}
