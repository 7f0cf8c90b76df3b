// Lines, shapes, fills, pixel operations, edges, frame controls and gradients.
//
// Coordinates: a 1-pixel outline of (l, t, r, b) runs through the pixel
// centres l + 0.5 .. r - 0.5, so it covers columns l .. r - 1 as on the
// platform; a line leaves out its end point.
#include "platform/base/HResult.h"
#include "platform/gui/Rect.h"
#include "platform/gui/gdi/GdiInternal.h"

#include <algorithm>
#include <cmath>

namespace platform::gdi {

namespace {

// Finds the DC and runs fn with the GDI lock held throughout, so the drawing calls built on it do
// not interleave. An unknown handle returns fail without running fn.
template <typename R, typename Fn>
R WithDc(HDC hdc, R fail, Fn fn) {
  std::lock_guard lock(GdiLock());
  auto dc = FindDc(hdc);
  if (!dc) return fail;
  return fn(*dc);
}

// Applies the DC's line mode (R2_NOT / R2_XORPEN invert what lies beneath).
void ApplyRop2(cairo_t* cr, const DcObject& dc) {
  // DIFFERENCE stores the distance between source and destination for each channel. With white as
  // the source 200 becomes 55, and a second pass brings 200 back. R2_XORPEN keeps the pen's colour
  // as the source, so black leaves the pixels alone.
  if (dc.state.rop2 == R2_NOT) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
  } else if (dc.state.rop2 == R2_XORPEN) {
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
  }
}

bool StrokeWithPen(cairo_t* cr, const DcObject& dc) {
  // Without a usable pen the path still has to be dropped, as cairo_stroke would have done;
  // otherwise it would become part of the next shape drawn on this context.
  if (!dc.state.pen || !SetPenSource(cr, *dc.state.pen)) {
    cairo_new_path(cr);
    return false;
  }
  ApplyRop2(cr, dc);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_stroke(cr);
  // Back to normal painting, so that the inverting operator does not reach later drawing on the
  // same context.
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  return true;
}

// A PS_NULL pen counts as no pen, which changes the geometry in ShapeBounds and Polygon as well as
// leaving out the outline.
bool HasPen(const DcObject& dc) { return dc.state.pen && dc.state.pen->style != PS_NULL; }

// Fills the current path with the DC's brush, keeping the path.
void FillWithBrush(cairo_t* cr, const DcObject& dc) {
  // The callers stroke the same path right after this, and a plain cairo_fill would have cleared
  // it. Without a brush the path is simply left for the stroke.
  if (dc.state.brush && SetBrushSource(cr, *dc.state.brush, dc.Offset())) cairo_fill_preserve(cr);
}

// The path of a shape's outline through pixel centres (l + 0.5 .. r - 0.5),
// or, without a pen, of its area one pixel smaller to the right and bottom.
void ShapeBounds(const DcObject& dc, int l, int t, int r, int b, double* x0, double* y0, double* x1, double* y1) {
  // Corners may come in any order. For l 10 and r 20 a pen runs from 10.5 to 19.5 and a 1-pixel
  // line covers columns 10 to 19; without a pen the area is 10 to 19, which fills columns 10 to
  // 18.
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (HasPen(dc)) {
    *x0 = l + 0.5;
    *y0 = t + 0.5;
    *x1 = r - 0.5;
    *y1 = b - 0.5;
  } else {
    *x0 = l;
    *y0 = t;
    *x1 = r - 1;
    *y1 = b - 1;
  }
}

void EllipsePath(cairo_t* cr, double x0, double y0, double x1, double y1) {
  double rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
  // A collapsed box adds no path, so nothing is filled or stroked. It also keeps a zero factor
  // away from cairo_scale, which would put the context into an error state.
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, x0 + rx, y0 + ry);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // The scaling is undone before anyone strokes, so the ellipse is stretched but the line width is
  // not.
  cairo_restore(cr);
}

void RoundRectPath(cairo_t* cr, double x0, double y0, double x1, double y1, double cw, double ch) {
  // cw and ch are full corner diameters, so 10 means a radius of 5. The radius is limited to half
  // the box: in a box 8 wide it becomes 4 and the two corners meet. A zero radius in either
  // direction gives a plain rectangle.
  double rx = std::min(cw / 2, (x1 - x0) / 2), ry = std::min(ch / 2, (y1 - y0) / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    return;
  }
  auto corner = [&](double cx, double cy, double a0) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
    cairo_restore(cr);
  };
  // Starts without a current point, so no line leads into the first arc. The corners then go
  // clockwise from the top right, and cairo_arc joins each one to the end of the previous one,
  // which draws the straight sides.
  cairo_new_sub_path(cr);
  corner(x1 - rx, y0 + ry, -M_PI / 2);
  corner(x1 - rx, y1 - ry, 0);
  corner(x0 + rx, y1 - ry, M_PI / 2);
  corner(x0 + rx, y0 + ry, M_PI);
  cairo_close_path(cr);
}

void FillSolid(const DcObject& dc, const RECT& rc, COLORREF color) {
  Canvas c(dc);
  if (!c.ok()) return;
  SetSourceColor(c.cr(), color);
  cairo_rectangle(c.cr(), rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
  cairo_fill(c.cr());
}

void FillSys(const DcObject& dc, const RECT& rc, int index) { FillSolid(dc, rc, SYS_COLOR_INDEX_FLAG | index); }

// One ring of an edge: top/left in one colour, bottom/right in another.
void EdgeRing(const DcObject& dc, RECT& rc, UINT sides, COLORREF topLeft, COLORREF bottomRight) {
  // All four sides are filled from the unshrunk rectangle. Right and bottom come later and so own
  // the top right and bottom left corner pixels.
  if (sides & BF_LEFT) FillSolid(dc, RECT{rc.left, rc.top, rc.left + 1, rc.bottom}, topLeft);
  if (sides & BF_TOP) FillSolid(dc, RECT{rc.left, rc.top, rc.right, rc.top + 1}, topLeft);
  if (sides & BF_RIGHT) FillSolid(dc, RECT{rc.right - 1, rc.top, rc.right, rc.bottom}, bottomRight);
  if (sides & BF_BOTTOM) FillSolid(dc, RECT{rc.left, rc.bottom - 1, rc.right, rc.bottom}, bottomRight);
  // Only the sides that were drawn move inwards, leaving rc as the place for the next ring.
  if (sides & BF_LEFT) ++rc.left;
  if (sides & BF_TOP) ++rc.top;
  if (sides & BF_RIGHT) --rc.right;
  if (sides & BF_BOTTOM) --rc.bottom;
}

// Packs a system colour index into a COLORREF, so system colours pass through the same parameters
// as plain ones.
constexpr COLORREF Sys(int index) { return SYS_COLOR_INDEX_FLAG | static_cast<COLORREF>(index); }

// Draws the outer ring, then the inner one, then the middle, each inside what the last left over.
// With both rings on all sides, 0,0,20,10 leaves 2,2,18,8 for the middle. The caller's rectangle
// changes only with BF_ADJUST.
void DrawEdgeOn(const DcObject& dc, RECT& rc, UINT edge, UINT flags) {
  UINT sides = flags & BF_RECT;
  RECT r = rc;
  if (flags & (BF_FLAT | BF_MONO)) {
    // BF_MONO takes precedence when both flags are set. Raised and sunken look alike in this
    // branch, because a ring has a single colour.
    COLORREF outer = (flags & BF_MONO) ? Sys(COLOR_WINDOWFRAME) : Sys(COLOR_BTNSHADOW);
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) EdgeRing(dc, r, sides, outer, outer);
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
      COLORREF inner = (flags & BF_MONO) ? Sys(COLOR_WINDOW) : Sys(COLOR_BTNFACE);
      EdgeRing(dc, r, sides, inner, inner);
    }
  } else {
    if (edge & BDR_RAISEDOUTER) EdgeRing(dc, r, sides, Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW));
    else if (edge & BDR_SUNKENOUTER) EdgeRing(dc, r, sides, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
    if (edge & BDR_RAISEDINNER) EdgeRing(dc, r, sides, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW));
    else if (edge & BDR_SUNKENINNER) EdgeRing(dc, r, sides, Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT));
  }
  if ((flags & BF_MIDDLE) && !IsRectEmpty(&r)) FillSys(dc, r, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
  if (flags & BF_ADJUST) rc = r;
}

void Arrow(const DcObject& dc, const RECT& rc, UINT direction, COLORREF color) {
  Canvas c(dc);
  if (!c.ok()) return;
  cairo_t* cr = c.cr();
  double cx = (rc.left + rc.right) / 2.0, cy = (rc.top + rc.bottom) / 2.0;
  // s is half the base and also the full depth of the triangle: a 26 x 26 button gives 6.5, so an
  // arrow 13 wide and 6.5 deep. The minimum of 2 keeps it visible on tiny buttons.
  double s = std::max(2.0, std::min(rc.right - rc.left, rc.bottom - rc.top) / 4.0);
  switch (direction) {
    case DFCS_SCROLLUP:
      cairo_move_to(cr, cx - s, cy + s / 2);
      cairo_line_to(cr, cx + s, cy + s / 2);
      cairo_line_to(cr, cx, cy - s / 2);
      break;
    case DFCS_SCROLLLEFT:
      cairo_move_to(cr, cx + s / 2, cy - s);
      cairo_line_to(cr, cx + s / 2, cy + s);
      cairo_line_to(cr, cx - s / 2, cy);
      break;
    case DFCS_SCROLLRIGHT:
      cairo_move_to(cr, cx - s / 2, cy - s);
      cairo_line_to(cr, cx - s / 2, cy + s);
      cairo_line_to(cr, cx + s / 2, cy);
      break;
    default:  // down and combo box
      cairo_move_to(cr, cx - s, cy - s / 2);
      cairo_line_to(cr, cx + s, cy - s / 2);
      cairo_line_to(cr, cx, cy + s / 2);
      break;
  }
  cairo_close_path(cr);
  SetSourceColor(cr, color);
  cairo_fill(cr);
}

}  // namespace

}  // namespace platform::gdi

using namespace platform::gdi;

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  return WithDc(hdc, FALSE, [&](DcObject& dc) {
    // The old position is optional, and it is read before the new one replaces it.
    if (old) *old = dc.state.position;
    dc.state.position = POINT{x, y};
    return TRUE;
  });
}

BOOL LineTo(HDC hdc, int x, int y) {
  return WithDc(hdc, FALSE, [&](DcObject& dc) {
    POINT from = dc.state.position;
    // The position moves before the canvas is tried, so a chain of LineTo calls stays connected
    // even when nothing can be drawn. That case still counts as success.
    dc.state.position = POINT{x, y};
    Canvas c(dc);
    if (!c.ok()) return TRUE;
    cairo_move_to(c.cr(), from.x + 0.5, from.y + 0.5);
    cairo_line_to(c.cr(), x + 0.5, y + 0.5);
    StrokeWithPen(c.cr(), dc);
    return TRUE;
  });
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  if (!points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Unlike LineTo this neither starts from the DC's current position nor changes it.
  return WithDc(hdc, FALSE, [&](DcObject& dc) {
    Canvas c(dc);
    if (!c.ok()) return TRUE;
    cairo_move_to(c.cr(), points[0].x + 0.5, points[0].y + 0.5);
    for (int i = 1; i < count; ++i) cairo_line_to(c.cr(), points[i].x + 0.5, points[i].y + 0.5);
    StrokeWithPen(c.cr(), dc);
    return TRUE;
  });
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  if (!points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithDc(hdc, FALSE, [&](DcObject& dc) {
    Canvas c(dc);
    if (!c.ok()) return TRUE;
    // With a pen the vertices sit on pixel centres so that the outline falls on whole pixels;
    // without one the fill follows the pixel edges.
    double off = HasPen(dc) ? 0.5 : 0;
    cairo_move_to(c.cr(), points[0].x + off, points[0].y + off);
    for (int i = 1; i < count; ++i) cairo_line_to(c.cr(), points[i].x + off, points[i].y + off);
    cairo_close_path(c.cr());
    // Where the outline crosses itself, areas enclosed twice stay unfilled, such as the centre of
    // a five-pointed star.
    cairo_set_fill_rule(c.cr(), CAIRO_FILL_RULE_EVEN_ODD);
    // The brush goes first so that the outline lies on top of the fill's edge.
    FillWithBrush(c.cr(), dc);
    StrokeWithPen(c.cr(), dc);
    cairo_new_path(c.cr());
    return TRUE;
  });
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return WithDc(hdc, FALSE, [&](DcObject& dc) {
    Canvas c(dc);
    if (!c.ok()) return TRUE;
    double x0, y0, x1, y1;
    ShapeBounds(dc, left, top, right, bottom, &x0, &y0, &x1, &y1);
    cairo_rectangle(c.cr(), x0, y0, x1 - x0, y1 - y0);
    FillWithBrush(c.cr(), dc);
    StrokeWithPen(c.cr(), dc);
    cairo_new_path(c.cr());
    return TRUE;
  });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  return WithDc(hdc, FALSE, [&](DcObject& dc) {
    Canvas c(dc);
    if (!c.ok()) return TRUE;
    double x0, y0, x1, y1;
    ShapeBounds(dc, left, top, right, bottom, &x0, &y0, &x1, &y1);
    // The sign of the corner size is ignored; RoundRectPath limits it to the box.
    RoundRectPath(c.cr(), x0, y0, x1, y1, std::abs(width), std::abs(height));
    FillWithBrush(c.cr(), dc);
    StrokeWithPen(c.cr(), dc);
    cairo_new_path(c.cr());
    return TRUE;
  });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return WithDc(hdc, FALSE, [&](DcObject& dc) {
    Canvas c(dc);
    if (!c.ok()) return TRUE;
    double x0, y0, x1, y1;
    ShapeBounds(dc, left, top, right, bottom, &x0, &y0, &x1, &y1);
    EllipsePath(c.cr(), x0, y0, x1, y1);
    FillWithBrush(c.cr(), dc);
    StrokeWithPen(c.cr(), dc);
    cairo_new_path(c.cr());
    return TRUE;
  });
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WithDc(hdc, 0, [&](DcObject& dc) {
    // A bad brush handle fails with 0, whereas a brush that gives no source to paint with, or a DC
    // without a canvas, succeeds and draws nothing.
    auto b = BrushFromHandle(brush);
    if (!b) return 0;
    Canvas c(dc);
    if (!c.ok()) return 1;
    if (SetBrushSource(c.cr(), *b, dc.Offset())) {
      cairo_rectangle(c.cr(), rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
      cairo_fill(c.cr());
    }
    return 1;
  });
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (IsRectEmpty(rect)) return 1;
  const RECT& r = *rect;
  // Four strips one pixel thick inside the rectangle, at any screen density. They overlap at the
  // corners, which does not matter for a plain fill. Each FillRect takes the lock by itself, so
  // the frame is not drawn as one locked step.
  RECT sides[4] = {{r.left, r.top, r.right, r.top + 1},
                   {r.left, r.bottom - 1, r.right, r.bottom},
                   {r.left, r.top, r.left + 1, r.bottom},
                   {r.right - 1, r.top, r.right, r.bottom}};
  for (const RECT& s : sides) {
    if (!FillRect(hdc, &s, brush)) return 0;
  }
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithDc(hdc, FALSE, [&](DcObject& dc) {
    // Flips the three colour bytes and keeps the top byte: 0xFF102030 becomes 0xFFEFDFCF.
    // Inverting the same rectangle again restores it.
    ForEachPixel(dc, *rect, [](int, int, std::uint32_t& p) { p = (p & 0xFF000000u) | (~p & 0x00FFFFFFu); });
    return TRUE;
  });
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (IsRectEmpty(rect)) return TRUE;
  return WithDc(hdc, FALSE, [&](DcObject& dc) {
    const RECT& r = *rect;
    // The callback's coordinates include the DC's offset, so it is subtracted before the parity
    // test; a window that moves keeps its dots in the same places.
    POINT o = dc.Offset();
    auto dots = [&](const RECT& side) {
      ForEachPixel(dc, side, [&](int x, int y, std::uint32_t& p) {
        // Every other pixel, counted in logical coordinates so the pattern is stable.
        if (((x - o.x) + (y - o.y)) % 2 == 0) p = (p & 0xFF000000u) | (~p & 0x00FFFFFFu);
      });
    };
    dots(RECT{r.left, r.top, r.right, r.top + 1});
    // The sides must not share pixels, since a dot inverted twice would vanish. A single row is
    // therefore drawn once, and the vertical sides leave out the rows already done. Drawing the
    // same rectangle a second time removes the focus mark.
    if (r.bottom - r.top > 1) dots(RECT{r.left, r.bottom - 1, r.right, r.bottom});
    if (r.bottom - r.top > 2) {
      dots(RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1});
      if (r.right - r.left > 1) dots(RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1});
    }
    return TRUE;
  });
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  return WithDc(hdc, CLR_INVALID, [&](DcObject& dc) {
    COLORREF resolved = ResolveColor(color);
    // Stays false when ForEachPixel visits no pixel, and the call then answers CLR_INVALID instead
    // of a colour.
    bool done = false;
    ForEachPixel(dc, RECT{x, y, x + 1, y + 1}, [&](int, int, std::uint32_t& p) {
      p = PixelOf(resolved);
      done = true;
    });
    return done ? resolved : CLR_INVALID;
  });
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  return WithDc(hdc, CLR_INVALID, [&](DcObject& dc) {
    // Remains the answer when the point has no pixel that can be visited.
    COLORREF result = CLR_INVALID;
    ForEachPixel(dc, RECT{x, y, x + 1, y + 1}, [&](int, int, std::uint32_t& p) { result = ColorOfPixel(p); });
    return result;
  });
}

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithDc(hdc, FALSE, [&](DcObject& dc) {
    DrawEdgeOn(dc, *rect, edge, flags);
    return TRUE;
  });
}

BOOL DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithDc(hdc, FALSE, [&](DcObject& dc) -> BOOL {
    // The drawing works on a copy, so unlike DrawEdge this never changes the caller's rectangle.
    RECT r = *rect;
    // Checked counts as pushed for push buttons, scroll buttons, captions and menus. Check boxes
    // and radio buttons look at the two bits separately below.
    bool pushed = state & (DFCS_PUSHED | DFCS_CHECKED);
    bool flat = state & (DFCS_FLAT | DFCS_MONO);
    UINT edgeFlags = BF_RECT | BF_MIDDLE | (flat ? BF_FLAT : 0);
    if (type == DFC_BUTTON && (state & 0x1F) == DFCS_BUTTONPUSH) {
      if (pushed && !flat) {
        // Pushed: a dark frame around a sunken face.
        EdgeRing(dc, r, BF_RECT, Sys(COLOR_WINDOWFRAME), Sys(COLOR_WINDOWFRAME));
        // EdgeRing has already moved r inwards by one pixel, so this flat ring and the face lie
        // inside the dark frame.
        DrawEdgeOn(dc, r, BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE | BF_FLAT);
      } else {
        DrawEdgeOn(dc, r, EDGE_RAISED, edgeFlags);
      }
      return TRUE;
    }
    if (type == DFC_BUTTON && ((state & 0x1F) == DFCS_BUTTONCHECK || (state & 0x1F) == DFCS_BUTTONRADIO)) {
      int side = std::min(r.right - r.left, r.bottom - r.top);
      // The box is a square on the shorter side, at the left and centred vertically: 0,0,13,20
      // gives side 13 and the box 0,3,13,16.
      RECT box{r.left, r.top + (r.bottom - r.top - side) / 2, r.left + side, r.top + (r.bottom - r.top - side) / 2 + side};
      COLORREF face = (state & (DFCS_INACTIVE | DFCS_PUSHED)) ? Sys(COLOR_BTNFACE) : Sys(COLOR_WINDOW);
      COLORREF mark = (state & DFCS_INACTIVE) ? Sys(COLOR_GRAYTEXT) : Sys(COLOR_WINDOWTEXT);
      Canvas c(dc);
      if (!c.ok()) return TRUE;
      cairo_t* cr = c.cr();
      if ((state & 0x1F) == DFCS_BUTTONRADIO) {
        EllipsePath(cr, box.left + 0.5, box.top + 0.5, box.right - 0.5, box.bottom - 0.5);
        SetSourceColor(cr, face);
        // The circle's path is kept for the border stroke that follows.
        cairo_fill_preserve(cr);
        SetSourceColor(cr, Sys(COLOR_BTNSHADOW));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        if (state & DFCS_CHECKED) {
          // The dot is inset by a quarter on every side, so it is half as wide as the button: 6
          // for a side of 12.
          double q = side / 4.0;
          EllipsePath(cr, box.left + q, box.top + q, box.right - q, box.bottom - q);
          SetSourceColor(cr, mark);
          cairo_fill(cr);
        }
      } else {
        SetSourceColor(cr, face);
        cairo_rectangle(cr, box.left, box.top, side, side);
        cairo_fill(cr);
        SetSourceColor(cr, Sys(flat ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW));
        cairo_set_line_width(cr, 1);
        // The half-pixel inset puts the border inside the box: with side 13 it runs from 0.5 to
        // 12.5 and covers columns 0 to 12.
        cairo_rectangle(cr, box.left + 0.5, box.top + 0.5, side - 1, side - 1);
        cairo_stroke(cr);
        if (state & DFCS_CHECKED) {
          double s = side;
          cairo_set_line_width(cr, std::max(1.0, s / 8));
          cairo_move_to(cr, box.left + s * 0.22, box.top + s * 0.5);
          cairo_line_to(cr, box.left + s * 0.42, box.top + s * 0.72);
          cairo_line_to(cr, box.left + s * 0.78, box.top + s * 0.28);
          SetSourceColor(cr, mark);
          cairo_stroke(cr);
        }
      }
      return TRUE;
    }
    if (type == DFC_SCROLL) {
      if (pushed && !flat) DrawEdgeOn(dc, r, BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE | BF_FLAT);
      else DrawEdgeOn(dc, r, EDGE_RAISED, edgeFlags);
      // No edge call here asks for BF_ADJUST, so r is still the full rectangle and the arrow is
      // centred in the whole button. Directions Arrow does not list point down.
      Arrow(dc, r, state & 0x1F, (state & DFCS_INACTIVE) ? Sys(COLOR_GRAYTEXT) : Sys(COLOR_BTNTEXT));
      return TRUE;
    }
    if (type == DFC_CAPTION || type == DFC_MENU) {
      DrawEdgeOn(dc, r, pushed ? EDGE_SUNKEN : EDGE_RAISED, edgeFlags);
      return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  });
}

BOOL GradientFill(HDC hdc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount,
                  ULONG mode) {
  // Only the two rectangle modes are accepted, because the mesh is read as GRADIENT_RECT below.
  if (!vertices || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  // Every index is checked before anything is drawn, so a bad mesh leaves the DC untouched instead
  // of half painted.
  for (ULONG i = 0; i < meshCount; ++i) {
    if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  return WithDc(hdc, FALSE, [&](DcObject& dc) {
    Canvas c(dc);
    if (!c.ok()) return TRUE;
    cairo_t* cr = c.cr();
    for (ULONG i = 0; i < meshCount; ++i) {
      const TRIVERTEX& a = vertices[rects[i].UpperLeft];
      const TRIVERTEX& b = vertices[rects[i].LowerRight];
      double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
      // Skips empty rectangles, including those whose two indices name the same vertex.
      if (x1 <= x0 || y1 <= y0) continue;
      // The first vertex's colour is at the left (top) edge.
      const TRIVERTEX& first = (mode == GRADIENT_FILL_RECT_H ? a.x <= b.x : a.y <= b.y) ? a : b;
      // The colours follow position, not index order: if the second vertex lies further left in a
      // horizontal gradient, its colour starts there. Comparing addresses tells which of the two
      // was chosen.
      const TRIVERTEX& last = &first == &a ? b : a;
      // The gradient runs between the centres of the first and last pixels, so these get the exact
      // end colours. From 0 to 101 it spans 0.5 to 100.5, and column 50 is exactly halfway.
      cairo_pattern_t* p = mode == GRADIENT_FILL_RECT_H ? cairo_pattern_create_linear(x0 + 0.5, 0, x1 - 0.5, 0)
                                                        : cairo_pattern_create_linear(0, y0 + 0.5, 0, y1 - 0.5);
      // Only the high byte of the 16-bit channel counts, so 0xFF00 becomes 255 and gives full
      // intensity.
      cairo_pattern_add_color_stop_rgb(p, 0, (first.Red >> 8) / 255.0, (first.Green >> 8) / 255.0,
                                       (first.Blue >> 8) / 255.0);
      cairo_pattern_add_color_stop_rgb(p, 1, (last.Red >> 8) / 255.0, (last.Green >> 8) / 255.0,
                                       (last.Blue >> 8) / 255.0);
      cairo_set_source(cr, p);
      cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
      cairo_fill(cr);
      // The context holds its own reference to the pattern, so this one can be given up; each
      // rectangle makes a new pattern and would leak it otherwise.
      cairo_pattern_destroy(p);
    }
    return TRUE;
  });
}
