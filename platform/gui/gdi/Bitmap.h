// CBitmap: owns a bitmap. See GdiObject.h.
#pragma once

#include "platform/gui/gdi/GdiObject.h"
#include "platform/gui/gdi/Images.h"
#include "platform/rc/Resources.h"

// Wraps bitmap handles: each creating method passes the new handle to Attach, whose BOOL becomes
// its own result. CDC is only declared here because CreateCompatibleBitmap takes just a pointer;
// that method is defined in DC.cpp, where CDC is complete.
class CDC;

class CBitmap : public CGdiObject {
 public:
  // From the current resource module.
  BOOL LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCE(id)); }
  BOOL LoadBitmap(LPCTSTR name) { return Attach(::LoadBitmap(AfxGetResourceHandle(), name)); }
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bitsPixel, bits));
  }
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  int GetBitmap(BITMAP* info) const { return GetObject(sizeof(BITMAP), info); }
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  static CBitmap* FromHandle(HBITMAP bitmap) { return platform::gdi::TempWrapper<CBitmap>(bitmap); }
};
