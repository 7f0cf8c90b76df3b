/*
 * Gives a command bar window a framework object whose methods pass their work on to the
 * CommandBar_* functions, toolbar messages and the toolbar resource loader. CreateEx comes first,
 * because the other calls act on the window it attaches. The object itself remembers the image
 * size, which SetSizes stores and AddBitmap reuses, and one combo box object.
 */
#include "platform/shell/CeCommandBar.h"

#include "platform/gui/controls/ComboBox.h"
#include "platform/rc/Resources.h"


CCeCommandBar::CCeCommandBar() = default;

CCeCommandBar::~CCeCommandBar() {
  if (m_pComboBox) {
    m_pComboBox->Detach();  // the window goes with the bar
    delete m_pComboBox;
  }
}

BOOL CCeCommandBar::CreateEx(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  if (!pParentWnd || m_hWnd) return FALSE;
  HWND bar = ::CommandBar_Create(AfxGetResourceHandle(), pParentWnd->GetSafeHwnd(), static_cast<int>(nID));
  if (!bar) return FALSE;
  // CommandBar_Create makes the bar visible, so a style without WS_VISIBLE is honoured by hiding
  // it afterwards. No other bit of dwStyle is used.
  if (!(dwStyle & WS_VISIBLE)) ::CommandBar_Show(bar, FALSE);
  return SubclassWindow(bar);
}

CMenu* CCeCommandBar::InsertMenuBar(UINT nMenuID, int nButton) {
  if (!::CommandBar_InsertMenubar(m_hWnd, AfxGetResourceHandle(), static_cast<WORD>(nMenuID), static_cast<WORD>(nButton)))
    return nullptr;
  return GetMenuBarMenu();
}

CMenu* CCeCommandBar::GetMenuBarMenu() const {
  HMENU menu = ::CommandBar_GetMenu(m_hWnd, 0);
  return menu ? CMenu::FromHandle(menu) : nullptr;
}

void CCeCommandBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
  // Kept because AddBitmap sends the image size again with each strip; until this call it is 16 by
  // 15.
  m_sizeImage = sizeImage;
  SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(sizeImage.cx, sizeImage.cy));
  SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(sizeButton.cx, sizeButton.cy));
}

int CCeCommandBar::AddBitmap(UINT nBitmapID, int nImages) {
  return ::CommandBar_AddBitmap(m_hWnd, AfxGetResourceHandle(), static_cast<int>(nBitmapID), nImages, m_sizeImage.cx,
                                m_sizeImage.cy);
}

BOOL CCeCommandBar::LoadToolBar(UINT nIDResource) {
  return platform::shell::LoadToolbarResource(m_hWnd, AfxGetResourceHandle(), nIDResource);
}

BOOL CCeCommandBar::AddToolTips(UINT nToolTips, LPTSTR* lpszToolTips) {
  return ::CommandBar_AddToolTips(m_hWnd, nToolTips, lpszToolTips);
}

BOOL CCeCommandBar::AddAdornments(DWORD dwFlags) { return ::CommandBar_AddAdornments(m_hWnd, dwFlags, 0); }

CComboBox* CCeCommandBar::InsertComboBox(int nWidth, UINT dwStyle, WORD wComboBoxID, WORD wButton) {
  HWND combo = ::CommandBar_InsertComboBox(m_hWnd, AfxGetResourceHandle(), nWidth, dwStyle, wComboBoxID, wButton);
  if (!combo) return nullptr;
  // One object serves every insertion. A second call moves it to the new window, so a pointer
  // returned earlier then refers to the newest combo box.
  if (!m_pComboBox) m_pComboBox = new CComboBox;
  else m_pComboBox->Detach();
  m_pComboBox->Attach(combo);
  return m_pComboBox;
}

int CCeCommandBar::GetHeight() const { return ::CommandBar_Height(m_hWnd); }

BOOL CCeCommandBar::Show(BOOL bShow) { return ::CommandBar_Show(m_hWnd, bShow); }

BOOL CCeCommandBar::IsVisible() const { return ::CommandBar_IsVisible(m_hWnd); }
