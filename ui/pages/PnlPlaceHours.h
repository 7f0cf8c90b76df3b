// CPnlPlaceHours: the "Hours" panel of Context Properties. The open-hours
// grid of the context it is given, the buttons "Always Open", "Always
// Closed" and "Invert Selection", a legend of the two colours and a line
// that names the range being marked while the stylus drags.
//
// The grid edits a copy of the context's cells; WM_CANCELMODE (which the
// dialog sends before it saves and when it hides the panel) writes them
// back into the context when they changed. The panel saves nothing.
//
// How a host uses it: construct it as a member; create its window from
// IDD_PNL_PLACE_HOURS as a hidden child; SetPlace(context) for every context
// shown; read IsModified. UI thread only.
#pragma once

#include "ui/pages/MyButton.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/PlaceHoursView.h"

class CPlaceItem;

class CPnlPlaceHours : public CMyDialog {
 public:
  explicit CPnlPlaceHours(CWnd* pParent);
  ~CPnlPlaceHours() override;

  void SetPlace(CPlaceItem* place);
  BOOL IsModified() const { return m_pPlace != nullptr && m_view.IsModified(); }
  CPlaceHoursView& GetView() { return m_view; }
  // The range line's text ("Mon - Wed, 8:00 AM - 10:15 AM" while dragging).
  CString GetRangeText() const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnCancelMode();
  afx_msg void OnAlwaysOpen();
  afx_msg void OnAlwaysClosed();
  afx_msg void OnInvert();
  afx_msg LRESULT OnHoursTracking(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnHoursTrackEnd(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  void LayOut(int cx, int cy);

  CMyStatic m_range;
  CMyButton m_invert;
  CMyButton m_alwaysClosed;
  CMyButton m_alwaysOpen;
  CPlaceHoursView m_view;
  HFONT m_hDialogFont = nullptr;  // the dialog's, not owned
  CPlaceItem* m_pPlace = nullptr;
  CString m_strOpen;
  CString m_strClosed;
};
