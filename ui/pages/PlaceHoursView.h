// CPlaceHoursView: the weekly open hours of a context as a grid of 7 days
// across and 96 quarter-hours down. A green cell is open, a white one
// closed. A tap flips the cell under it; dragging from there gives every
// cell of the rectangle between the tap and the stylus the tapped cell's new
// value (moving back shrinks the rectangle again, each step starts from the
// cells as they were after the tap). While a drag changes the rectangle the
// view sends its parent WM_HOURS_TRACKING (wParam: the anchor {day, quarter},
// lParam: the current {day, quarter}, both int[2]); WM_HOURS_TRACK_END when
// the stylus is lifted.
//
// The day header stays at the top while the hours scroll; scrolling goes by
// whole hours. The cells are day-major, Sunday first: 1 closed, 0 open.
// The view is a member of its panel and lives as long as it (its window does
// not delete the object). UI thread only.
#pragma once

#include "model/PlaceItem.h"
#include "platform/gui/Rect.h"
#include "platform/gui/ScrollView.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/ImageList.h"

#include <array>

class CPlaceHoursView : public CScrollView {
 public:
  static constexpr int kDays = 7;
  static constexpr int kQuarters = 96;
  static constexpr int kCellCount = kDays * kQuarters;
  static_assert(kCellCount == OPEN_HOURS_SLOTS);
  using Cells = std::array<int, kCellCount>;
  // The colour of an open cell (the hours panel's legend shows it too).
  static constexpr COLORREF kOpenColor = RGB(128, 255, 128);

  CPlaceHoursView();
  ~CPlaceHoursView() override;

  // Creates the window as a visible bordered child.
  BOOL Create(CWnd* parent, const RECT& rect, UINT id);

  void RecalcLayout();
  // The labels' bold font and the ":30" marks' light font, made from `base`.
  void SetFonts(HFONT base);
  void SetAllOpen();
  void SetAllClosed();
  void InvertAll();
  BOOL IsModified() const { return m_bModified; }
  void SetModified(BOOL modified) { m_bModified = modified; }

  // TRUE when the client point lies on a cell; with clamp the point is first
  // held inside the grid.
  BOOL HitTest(CPoint point, int* day, int* quarter, BOOL clamp) const;
  // The cell in client coordinates; FALSE outside the grid.
  BOOL GetCellRect(int day, int quarter, CRect* rect) const;
  // The union of both cells' rectangles.
  BOOL GetRangeRect(int day1, int quarter1, int day2, int quarter2, CRect* rect) const;
  // Every cell between the two (clamped) becomes 0 with clear, else 1.
  void FillRange(int day1, int quarter1, int day2, int quarter2, BOOL clear);

  Cells& GetCells() { return m_cells; }
  const Cells& GetCells() const { return m_cells; }
  int GetCell(int day, int quarter) const { return m_cells[static_cast<size_t>(day * kQuarters + quarter)]; }

  // Geometry, for the panel and tests.
  int GetGridLeft() const { return m_nGridLeft; }
  int GetGridTop() const { return m_nGridTop; }
  int GetColumnWidth() const { return m_nColumnWidth; }
  int GetQuarterHeight() const { return m_nQuarterHeight; }
  BOOL Is24Hour() const { return m_b24Hour; }

  void OnDraw(CDC* pDC) override;
  void OnPrepareDC(CDC* pDC) override;

 protected:
  void PostNcDestroy() override {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);

  DECLARE_MESSAGE_MAP()

 private:
  void Changed();
  // The y of hour h's line in client coordinates.
  int HourLine(int hour) const;
  int FirstVisibleHour() const;
  void DrawLabels(HDC dc, const CRect& client);
  void DrawGrid(HDC dc);
  void DrawCells(HDC dc);
  void InvalidateCellArea(CRect rect);

  HPEN m_hGridPen = nullptr;
  int m_nGridTop = 20;
  int m_nBottomMargin = 20;
  int m_nHourHeight = 20;
  int m_nLabelHeight = 0;
  int m_nQuarterHeight = 5;
  int m_nGridHeight = 480;
  int m_nGridLeft = 0;
  int m_nGridRight = 0;
  int m_nColumnWidth = 0;
  BOOL m_b24Hour = FALSE;
  HFONT m_hBoldFont = nullptr;
  HFONT m_hLightFont = nullptr;
  BOOL m_bModified = FALSE;
  CImageList m_hourIcons;
  int m_anchor[2] = {-1, -1};   // day, quarter
  int m_current[2] = {-1, -1};  // day, quarter
  CRect m_lastRange;
  int m_nDragMode = 0;  // 0 none, 1 clearing, 2 setting
  Cells m_snapshot{};
  Cells m_cells{};
};
