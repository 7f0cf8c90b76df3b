// CBrush: owns a brush. See GdiObject.h.
#pragma once

#include "platform/gui/gdi/Bitmap.h"
#include "platform/gui/gdi/GdiObject.h"

// Owns brush handles by passing each created or stock handle to Attach. CreateSysColorBrush stores
// a flagged index instead of a colour, which ResolveColor looks up when the brush is used for
// drawing.
class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
  BOOL CreatePatternBrush(CBitmap* bitmap) {
    // A null wrapper becomes a null handle, leaving the outcome to the API call.
    return Attach(::CreatePatternBrush(bitmap ? static_cast<HBITMAP>(*bitmap) : nullptr));
  }
  // A brush of a system colour that follows changes of that colour.
  BOOL CreateSysColorBrush(int index) {
    // ResolveColor reads the index back from the low byte.
    return Attach(::CreateSolidBrush(SYS_COLOR_INDEX_FLAG | static_cast<COLORREF>(index)));
  }
  BOOL CreateBrushIndirect(const LOGBRUSH* brush) { return Attach(::CreateBrushIndirect(brush)); }
  BOOL CreateStockObject(int index) { return Attach(::GetStockObject(index)); }
  int GetLogBrush(LOGBRUSH* brush) const { return GetObject(sizeof(LOGBRUSH), brush); }
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  static CBrush* FromHandle(HBRUSH brush) { return platform::gdi::TempWrapper<CBrush>(brush); }
};
