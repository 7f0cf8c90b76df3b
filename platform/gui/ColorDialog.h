// The colour dialog: ChooseColor with the CHOOSECOLOR record, and the
// framework's CColorDialog over it. A window of ours on the dialog manager,
// filling the screen: 48 basic colours, the caller's 16 custom colours, a
// preview of the current colour with its red, green and blue values (typed
// values give any colour), "Add to Custom Colors" (stores the current colour
// in the custom cell last tapped, else the next one), OK and Cancel. OK
// hands back the colour and the custom colours; Cancel changes nothing.
//
// The answering hook of MessageBox.h (kind kColor) is asked once the dialog
// shows: IDCANCEL cancels, another answer chooses its colour. Modal on the
// calling thread, which must own windows. A system colour given as its index
// with SYS_COLOR_INDEX_FLAG is shown and chosen as the colour it stands for.
#pragma once

#include "platform/gui/Dialog.h"

constexpr DWORD CC_RGBINIT = 0x0001;
constexpr DWORD CC_FULLOPEN = 0x0002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x0004;
constexpr DWORD CC_SHOWHELP = 0x0008;
constexpr DWORD CC_ENABLEHOOK = 0x0010;
constexpr DWORD CC_SOLIDCOLOR = 0x0080;
constexpr DWORD CC_ANYCOLOR = 0x0100;

using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSECOLOR {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;      // in with CC_RGBINIT: the colour preselected; out: the choice
  COLORREF* lpCustColors;  // 16 colours, read and (on OK) written back
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCTSTR lpTemplateName;
};
using LPCHOOSECOLOR = CHOOSECOLOR*;
using CHOOSECOLORW = CHOOSECOLOR;

// TRUE when a colour was chosen (rgbResult); FALSE when cancelled or on an
// error (CommDlgExtendedError, FileDialog.h).
BOOL ChooseColor(LPCHOOSECOLOR cc);
#define ChooseColorW ChooseColor

class CColorDialog : public CDialog {
  DECLARE_DYNAMIC(CColorDialog)

 public:
  explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
  ~CColorDialog() override;

  CHOOSECOLOR m_cc;

  INT_PTR DoModal() override;
  COLORREF GetColor() const { return m_cc.rgbResult; }
  // The process's custom colours, used when m_cc.lpCustColors is left as made.
  static COLORREF* GetSavedCustomColors();

  // Where cell `index` lies in the dialog's client area (custom: of the 16
  // custom colours, else of the 48 basic ones); empty for another index.
  RECT CellRect(BOOL bCustom, int index) const;
  COLORREF CurrentColor() const { return m_current; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnValueChange();
  afx_msg void OnAddCustom();
  afx_msg LRESULT OnAskHook(WPARAM wParam, LPARAM lParam);

 private:
  void SetCurrent(COLORREF color);

  COLORREF m_current = 0;
  COLORREF m_custom[16] = {};
  int m_nextCustom = 0;
  bool m_syncing = false;
  RECT m_basicArea{}, m_customArea{}, m_preview{};

  DECLARE_MESSAGE_MAP()
};
