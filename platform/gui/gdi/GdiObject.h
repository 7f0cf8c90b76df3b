// CGdiObject and its kinds (CPen, CBrush, CFont, CBitmap, CRgn in their own
// headers): owners of one GDI handle, deleted with the wrapper unless it was
// detached. Use from one thread at a time.
#pragma once

#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/TempObjects.h"

class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject() { DeleteObject(); }
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  HGDIOBJ m_hObject = nullptr;

  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  operator HGDIOBJ() const { return m_hObject; }
  BOOL Attach(HGDIOBJ object) {
    if (!object) return FALSE;
    m_hObject = object;
    return TRUE;
  }
  HGDIOBJ Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
  }
  BOOL DeleteObject() {
    if (!m_hObject) return FALSE;
    return ::DeleteObject(Detach());
  }
  int GetObject(int size, LPVOID buffer) const { return ::GetObject(m_hObject, size, buffer); }
  UINT GetObjectType() const { return ::GetObjectType(m_hObject); }
  static CGdiObject* FromHandle(HGDIOBJ object) { return platform::gdi::TempWrapper<CGdiObject>(object); }
};
