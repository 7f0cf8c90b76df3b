// CPropsDialogFrame: what the two property dialogs (of a task and of a
// context) share around their panels: the caption field across the top in
// the active-caption colour, the tab strip below it that holds one panel per
// tab, the command bar with Previous, Next and "Cancel the changes", and
// the layout of the three. The dialog owns the controls and the panels; the
// frame only works them.
//
// UI thread only.
#pragma once

#include "platform/gui/WinTypes.h"

class CDC;
class CDialog;
class CDialogCommandBar;
class CMyDialog;
class CMyEdit;
class CMyTabCtrl;
class CWnd;

class CPropsDialogFrame {
 public:
  // One tab: the panel's template, the tab's image and its text.
  struct Tab {
    UINT templateId;
    int image;
    UINT text;
  };

  CPropsDialogFrame(CMyDialog& dialog, CMyEdit& caption, CMyTabCtrl& tabs, CDialogCommandBar& commandBar);

  // Fills the screen, makes the command bar and puts each panel, created
  // hidden from its template, on its tab (a panel that cannot be made
  // leaves its tab empty).
  void Create(CDialog* const* panels, const Tab* tabs, int count);
  // The panel on a tab, or null outside the tabs.
  CWnd* GetPanel(int index) const;
  // Ends the panel's pending input and hides it.
  void HidePanel(int index);
  // Shows the panel of tab `index` in place of the one of `current`, which
  // becomes `index`; FALSE (nothing shown) for an index without a tab.
  BOOL SelectTab(int index, int& current);
  // The caption's colours; null for any other control.
  HBRUSH CaptionColor(CDC* pDC, CWnd* pWnd) const;
  // Command bar at the bottom, the caption as high as its wrapped text needs
  // (at most 28 pixels, scaled), the tabs and their panels below.
  void Layout();

 private:
  CMyDialog& m_dialog;
  CMyEdit& m_caption;
  CMyTabCtrl& m_tabs;
  CDialogCommandBar& m_commandBar;
};

// Places a property dialog's caption field across the top of a client area
// `cx` wide, as high as its wrapped text needs (at most 28 pixels, scaled)
// with its margins, so that no descender is cut. Answers its bottom.
int FitCaptionBand(CWnd& caption, int cx);
