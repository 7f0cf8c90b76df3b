// CDC: a device context and the drawing members the framework offers on it.
// A CDC owns its HDC (DeleteDC when destroyed) unless it was detached or
// handed out by FromHandle. Use from one thread at a time.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/Rect.h"
#include "platform/gui/gdi/Bitmap.h"
#include "platform/gui/gdi/Brush.h"
#include "platform/gui/gdi/Font.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/Pen.h"
#include "platform/gui/gdi/Rgn.h"

// Gives a device context handle an owner and forwards drawing calls to the global functions of the
// same name. Wrapper arguments are unpacked to handles on the way in, and handles that come back
// are turned into temporary wrappers. Overloads taking CString, POINT or RECT reduce to the basic
// form. Attach and Detach are the points where ownership changes: whoever detaches the handle must
// release it, as CClientDC does with ReleaseDC before this destructor runs.
class CDC {
 public:
  CDC() = default;
  virtual ~CDC() {
    // Detach clears the members first, so the handle is deleted once, and a derived destructor
    // that has already detached leaves nothing to do.
    if (m_hDC) ::DeleteDC(Detach());
  }
  // A copy would own the same HDC and delete it a second time.
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  // Attach and Detach keep this equal to m_hDC; the members of this class draw and query through
  // m_hDC.
  HDC m_hAttribDC = nullptr;

  static CDC* FromHandle(HDC hdc) { return platform::gdi::TempWrapper<CDC>(hdc); }
  // Runs all cleaners registered on this thread, not just one for CDC, so pointers kept from
  // FromHandle or SelectObject should not be used past this call.
  static void DeleteTempMap() { platform::gdi::DeleteTempGdiObjects(); }
  // A null handle changes nothing and gives FALSE, so creating methods can return this result
  // directly. A handle already held is replaced without being deleted; detach or delete it first.
  BOOL Attach(HDC hdc) {
    if (!hdc) return FALSE;
    m_hDC = m_hAttribDC = hdc;
    return TRUE;
  }
  // The caller takes over the handle and has to release it in the way that fits how it was
  // obtained.
  HDC Detach() {
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    return h;
  }
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  // A null dc is allowed and asks for a memory DC without a reference DC.
  BOOL CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }
  BOOL DeleteDC() {
    if (!m_hDC) return FALSE;
    return ::DeleteDC(Detach());
  }

  // Objects. SelectObject answers a temporary wrapper of the previous object.
  CPen* SelectObject(CPen* pen) { return CPen::FromHandle(static_cast<HPEN>(Select(pen))); }
  CBrush* SelectObject(CBrush* brush) { return CBrush::FromHandle(static_cast<HBRUSH>(Select(brush))); }
  CFont* SelectObject(CFont* font) { return CFont::FromHandle(static_cast<HFONT>(Select(font))); }
  CBitmap* SelectObject(CBitmap* bitmap) { return CBitmap::FromHandle(static_cast<HBITMAP>(Select(bitmap))); }
  CGdiObject* SelectObject(CGdiObject* object) { return CGdiObject::FromHandle(Select(object)); }
  // Works on raw handles: the previous object comes back as a handle, with no temporary wrapper
  // made.
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  CGdiObject* SelectStockObject(int index) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
  }
  // A null region removes the program's clip. Otherwise the DC copies the region, so rgn may be
  // changed or destroyed afterwards.
  int SelectClipRgn(CRgn* rgn) { return ::SelectClipRgn(m_hDC, rgn ? static_cast<HRGN>(*rgn) : nullptr); }
  CPen* GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN))); }
  CBrush* GetCurrentBrush() const {
    return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
  }
  CFont* GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT))); }
  CBitmap* GetCurrentBitmap() const {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
  }

  // Gives a level counted from 1, or 0 on failure. Pass it to RestoreDC, or pass -1 there for the
  // latest save.
  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

  // As with the other attribute setters, the old value is returned so the caller can put it back
  // later.
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }
  int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
  UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
  CPoint SetViewportOrg(int x, int y) {
    // Starts at zero because a failing call leaves it untouched; the result is then (0, 0), which
    // cannot be told from a real origin.
    POINT old{};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
  }
  CPoint SetViewportOrg(POINT pt) { return SetViewportOrg(pt.x, pt.y); }
  CPoint GetViewportOrg() const {
    POINT pt{};
    ::GetViewportOrgEx(m_hDC, &pt);
    return pt;
  }
  // Returns the origin from before the move, so passing it to SetViewportOrg undoes the shift.
  CPoint OffsetViewportOrg(int dx, int dy) {
    POINT old{};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    return old;
  }

  int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
  // The RECT overloads read through rc at once, so it must not be null.
  int IntersectClipRect(LPCRECT rc) { return IntersectClipRect(rc->left, rc->top, rc->right, rc->bottom); }
  int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
  int ExcludeClipRect(LPCRECT rc) { return ExcludeClipRect(rc->left, rc->top, rc->right, rc->bottom); }
  // The box is in logical coordinates, with the viewport origin already taken out.
  int GetClipBox(LPRECT rc) const { return ::GetClipBox(m_hDC, rc); }

  CPoint MoveTo(int x, int y) {
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
  }
  CPoint MoveTo(POINT pt) { return MoveTo(pt.x, pt.y); }
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL LineTo(POINT pt) { return LineTo(pt.x, pt.y); }
  BOOL Polyline(const POINT* pts, int count) { return ::Polyline(m_hDC, pts, count); }
  BOOL Polygon(const POINT* pts, int count) { return ::Polygon(m_hDC, pts, count); }
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  BOOL Rectangle(LPCRECT rc) { return Rectangle(rc->left, rc->top, rc->right, rc->bottom); }
  BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
  BOOL RoundRect(LPCRECT rc, POINT corner) {
    return RoundRect(rc->left, rc->top, rc->right, rc->bottom, corner.x, corner.y);
  }
  BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
  BOOL Ellipse(LPCRECT rc) { return Ellipse(rc->left, rc->top, rc->right, rc->bottom); }
  // A null brush is passed on as a null handle.
  void FillRect(LPCRECT rc, CBrush* brush) { ::FillRect(m_hDC, rc, brush ? static_cast<HBRUSH>(*brush) : nullptr); }
  void FrameRect(LPCRECT rc, CBrush* brush) { ::FrameRect(m_hDC, rc, brush ? static_cast<HBRUSH>(*brush) : nullptr); }
  void FillSolidRect(LPCRECT rc, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    // Right and bottom are exclusive: x = 5, cx = 3 covers columns 5 to 7. Draw3dRect also passes
    // negative sizes, which leave the sides swapped.
    RECT rc{x, y, x + cx, y + cy};
    FillSolidRect(&rc, color);
  }
  void Draw3dRect(LPCRECT rc, COLORREF topLeft, COLORREF bottomRight) {
    // Turns edges into sizes: left 10 and right 30 become x = 10, cx = 20.
    Draw3dRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, topLeft, bottomRight);
  }
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  void InvertRect(LPCRECT rc) { ::InvertRect(m_hDC, rc); }
  void DrawFocusRect(LPCRECT rc) { ::DrawFocusRect(m_hDC, rc); }
  BOOL DrawEdge(LPRECT rc, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rc, edge, flags); }
  BOOL DrawFrameControl(LPRECT rc, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, rc, type, state); }
  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
  BOOL DrawIcon(POINT pt, HICON icon) { return DrawIcon(pt.x, pt.y, icon); }
  COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  BOOL GradientFill(TRIVERTEX* vertices, ULONG count, void* mesh, ULONG meshCount, ULONG mode) {
    return ::GradientFill(m_hDC, vertices, count, mesh, meshCount, mode);
  }

  int DrawText(LPCTSTR text, int count, LPRECT rc, UINT format) { return ::DrawText(m_hDC, text, count, rc, format); }
  int DrawText(const CString& text, LPRECT rc, UINT format) {
    // Passes the stored length, so the text is not measured again up to a terminator.
    return DrawText(text.GetString(), text.GetLength(), rc, format);
  }
  BOOL TextOut(int x, int y, LPCTSTR text, int count) { return ::TextOut(m_hDC, x, y, text, count); }
  BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text.GetString(), text.GetLength()); }
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rc, LPCTSTR text, UINT count, const int* dx) {
    return ::ExtTextOut(m_hDC, x, y, options, rc, text, count, dx);
  }
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rc, const CString& text, const int* dx) {
    return ExtTextOut(x, y, options, rc, text.GetString(), static_cast<UINT>(text.GetLength()), dx);
  }
  CSize GetTextExtent(LPCTSTR text, int count) const {
    // Zeroed first, so the size is defined even if the call does not fill it in.
    SIZE s{};
    ::GetTextExtentPoint32(m_hDC, text, count, &s);
    return s;
  }
  CSize GetTextExtent(const CString& text) const { return GetTextExtent(text.GetString(), text.GetLength()); }
  BOOL GetTextMetrics(LPTEXTMETRIC tm) const { return ::GetTextMetrics(m_hDC, tm); }

  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    // A null src suits only raster operations that ignore the source; others need a valid source
    // DC.
    return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
  }
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
    // Source and destination sizes of opposite sign mirror the image on that axis.
    return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
  }
  BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }

 private:
  HGDIOBJ Select(CGdiObject* object) {
    // A null wrapper leaves the DC's selection alone and yields a null handle. Otherwise the
    // result is the handle that was selected before, which the caller should select again before
    // destroying its own object.
    return object ? ::SelectObject(m_hDC, object->m_hObject) : nullptr;
  }
};
