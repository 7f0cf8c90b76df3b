// CCeCommandBar: the framework's object over a command bar (CommandBar.h):
// created as a child of a frame or dialog with the standard toolbar id, it
// takes a menu bar, bitmap buttons with tool tips and an inserted combo box,
// and carries the framework's bar styles (CBRS_TOOLTIPS ...). The window is
// the object's own (subclassed) and goes with its parent. Used on the
// parent's thread.
#pragma once

#include "platform/gui/Menu.h"
#include "platform/gui/Wnd.h"
#include "platform/shell/CommandBar.h"

constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_SIZE_FIXED = 0x0002;

class CComboBox;

class CCeCommandBar : public CWnd {
 public:
  CCeCommandBar();
  ~CCeCommandBar() override;

  BOOL CreateEx(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE, UINT nID = AFX_IDW_TOOLBAR);
  // The bar's menu buttons from menu resource nMenuID; the menu behind them, or null.
  CMenu* InsertMenuBar(UINT nMenuID, int nButton = 0);
  // The menu behind the bar's menu buttons, or null.
  CMenu* GetMenuBarMenu() const;
  // Button and image sizes in pixels.
  void SetSizes(SIZE sizeButton, SIZE sizeImage);
  // A bitmap strip (resource nBitmapID of the resource module); the index of its first image, or -1.
  int AddBitmap(UINT nBitmapID, int nImages);
  // The buttons and pictures of toolbar resource nIDResource (its bitmap has the same id).
  BOOL LoadToolBar(UINT nIDResource);
  // Tip texts in button order (separators and windows left out); the bar keeps copies.
  BOOL AddToolTips(UINT nToolTips, LPTSTR* lpszToolTips);
  BOOL AddAdornments(DWORD dwFlags = 0);
  // A combo box before button wButton; its commands reach the bar's parent.
  CComboBox* InsertComboBox(int nWidth, UINT dwStyle, WORD wComboBoxID, WORD wButton);
  int GetHeight() const;
  BOOL Show(BOOL bShow);
  BOOL IsVisible() const;

  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }

 private:
  DWORD m_dwStyle = 0;
  SIZE m_sizeImage{16, 15};
  CComboBox* m_pComboBox = nullptr;  // owned; its window belongs to the bar
};
