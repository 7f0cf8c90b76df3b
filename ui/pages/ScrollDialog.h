// CScrollDialog: the base of option pages and task property panels that can
// be taller than the screen. While the child controls reach below the client
// area the dialog shows its vertical scroll bar (lines of 10 pixels, pages of
// two thirds of the height, at least 64) and scrolls the controls; when they
// fit again the bar goes and the dialog returns to the top. The bar's page is
// the client height. The control with the focus is scrolled into view (its
// bottom edge to the client's) whenever the range is recomputed.
//
// A derived dialog sets m_bReady after its first UpdateScrollRange in its
// initialisation; until then size changes leave the range alone. It lays its
// children out in LayOutChildren, which is given the width beside the bar:
// laying out can change how far the children reach and so the bar, so the
// dialog lays out once more when the bar came or went.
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

  // The height, at most `room`, at which the view's bottom edge shows no
  // mere sliver of a control (less than a third of it): the top line of a
  // control's frame there reads as a stray line, not as more to scroll to.
  // Measured at the present scroll position; `room` when nothing is cut so.
  int UncutHeight(int room) const;

  // Lays `cover` (a child, such as a picker) over the whole client: while it
  // is there the dialog stands at its top without its scroll bar, which would
  // scroll the cover away. Null takes the cover off; the bar shows again
  // where the controls need it.
  void SetCover(HWND cover);

 protected:
  // The largest right and bottom edges of the children in client
  // coordinates, measured unscrolled (each plus its direction's position).
  CSize GetChildrenExtent() const;

  // Lays the children out for the client width cx; called on every size
  // change and by LayOut. Without m_bReady no range is computed around it.
  virtual void LayOutChildren(int /*cx*/) {}
  // Lays out for the present client width, again when the bar changes it.
  void LayOut();
  // Gives the cover the whole client.
  void FitCover();

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);

  BOOL m_bReady = FALSE;   // set by the derived dialog after its first UpdateScrollRange
  BOOL m_bBusy = FALSE;    // guards UpdateScrollRange against re-entry
  int m_nPageStep = 32;    // pixels of page up / page down
  int m_nLastHeight = -1;  // client height at the last recomputation
  HWND m_hCover = nullptr; // the child laid over the client, if any

  DECLARE_MESSAGE_MAP()
};
