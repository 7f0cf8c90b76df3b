// CScrollDialog: the base of option pages and task property panels that can
// be taller than the screen. While the child controls reach below the client
// area the dialog shows its vertical scroll bar (lines of 10 pixels, pages of
// two thirds of the height, at least 64) and scrolls the controls; when they
// fit again the bar goes and the dialog returns to the top. The control with
// the focus is scrolled into view whenever the range is recomputed.
//
// A derived dialog sets m_bReady after its first UpdateScrollRange in its
// initialisation; until then size changes leave the range alone. Its own
// OnSize lays out after this one's, with the client width as it is then
// (dialog_layout::ClientWidth): the bar may just have come or gone.
//
// Thread rules: used on the thread that made the dialog.
#pragma once

#include "ui/pages/MyDialog.h"

class CScrollDialog : public CMyDialog {
 public:
  CScrollDialog(UINT nIDTemplate, CWnd* pParentWnd);
  ~CScrollDialog() override;

  // Shows, hides or resizes the scroll bar for the children's extent.
  void UpdateScrollRange();

 protected:
  // The largest right and bottom edges of the children in client
  // coordinates, measured unscrolled (each plus its direction's position).
  CSize GetChildrenExtent() const;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);

  BOOL m_bReady = FALSE;   // set by the derived dialog after its first UpdateScrollRange
  BOOL m_bBusy = FALSE;    // guards UpdateScrollRange against re-entry
  int m_nPageStep = 32;    // pixels of page up / page down
  int m_nLastHeight = -1;  // client height at the last recomputation

  DECLARE_MESSAGE_MAP()
};
