// CFont: owns a font. See GdiObject.h.
#pragma once

#include "platform/gui/gdi/GdiObject.h"

// Holds a font handle as an object: the create methods defined here get a handle from the global
// GDI functions and pass it to Attach, whose result they return, and the HFONT conversion hands
// the held handle back.
class CDC;

class CFont : public CGdiObject {
 public:
  // The :: is needed, as the bare name would find this member. A null font gives a null handle and
  // sets ERROR_INVALID_PARAMETER.
  BOOL CreateFontIndirect(const LOGFONT* font) { return Attach(::CreateFontIndirect(font)); }
  // A negative height is the em size in pixels, a positive one the ascent plus descent, and 0
  // means 8 points, 11 pixels at 96 per inch.
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCTSTR face) {
    return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                               outPrecision, clipPrecision, quality, pitchAndFamily, face));
  }
  // A size in tenths of a point, at the screen's pixels per inch.
  BOOL CreatePointFont(int pointSize, LPCTSTR face, CDC* dc = nullptr);
  BOOL CreateStockObject(int index) { return Attach(::GetStockObject(index)); }
  int GetLogFont(LOGFONT* font) const { return GetObject(sizeof(LOGFONT), font); }
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  static CFont* FromHandle(HFONT font) { return platform::gdi::TempWrapper<CFont>(font); }
};
