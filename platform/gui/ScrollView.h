// CScrollView: a view whose drawing is larger than its window. The view
// keeps a scroll position inside the total size set by SetScrollSizes (text
// mapping: device pixels), answers WM_VSCROLL / WM_HSCROLL (line, page, top,
// bottom, thumb position and tracking) by moving the position and the
// window's contents (children too), shows the window's own scroll bars
// while the drawing is larger than the window, and prepares each DC so that OnDraw
// draws in whole-drawing coordinates. The position never passes the total
// size less the client area; a window larger than the drawing shows it from
// the top. Used on the thread of its window.
#pragma once

#include "platform/gui/Point.h"
#include "platform/gui/Size.h"
#include "platform/gui/View.h"

constexpr int MM_TEXT = 1;

class CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)

 public:
  CScrollView();
  ~CScrollView() override;

  static const SIZE sizeDefault;  // page: a tenth of the total; line: a tenth of the page

  void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                      const SIZE& sizeLine = sizeDefault);
  void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const;
  CSize GetTotalSize() const { return m_totalDev; }
  CPoint GetScrollPosition() const { return m_ptPos; }
  CPoint GetDeviceScrollPosition() const { return m_ptPos; }
  // Scrolls so that pt (drawing coordinates) is at the top left, as far as the sizes allow.
  void ScrollToPosition(POINT pt);
  // The largest position in each direction (0 when the window shows it all).
  CSize GetScrollLimit() const;

  void OnPrepareDC(CDC* pDC) override;
  // One scroll request (SB_* code) for one bar (SB_HORZ / SB_VERT); TRUE when the position changed.
  virtual BOOL OnScroll(int nBar, UINT nSBCode, UINT nPos, BOOL bDoScroll = TRUE);
  virtual BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);

  int m_nMapMode = 0;  // 0 until SetScrollSizes
  CSize m_totalDev;
  CSize m_pageDev;
  CSize m_lineDev;
  CPoint m_ptPos;

 private:
  // Range and page of the window's bars from the sizes (shows or hides them).
  void UpdateBars();
  bool m_bInsideUpdate = false;  // showing a bar resizes the window, which updates again

  DECLARE_MESSAGE_MAP()
};
