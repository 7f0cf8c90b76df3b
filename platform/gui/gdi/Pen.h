// CPen: owns a pen. See GdiObject.h.
#pragma once

#include "platform/gui/gdi/GdiObject.h"

// Gets pens from the global GDI calls and passes each handle to Attach, whose result the create
// methods return; the three-argument constructor drops that result, so its callers have to test
// the handle through the HPEN conversion.
class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
  BOOL CreatePenIndirect(const LOGPEN* pen) { return Attach(::CreatePenIndirect(pen)); }
  BOOL CreateStockObject(int index) { return Attach(::GetStockObject(index)); }
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  int GetLogPen(LOGPEN* pen) const { return GetObject(sizeof(LOGPEN), pen); }
  static CPen* FromHandle(HPEN pen) { return platform::gdi::TempWrapper<CPen>(pen); }
};
