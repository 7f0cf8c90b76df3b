// CStatic: the framework's wrapper of a "STATIC" window. Same thread rules as CWnd.
#pragma once

#include "platform/gui/Wnd.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"

class CStatic : public CWnd {
 public:
  // The class is registered before the window is created. The default id suits labels that the
  // program never looks up.
  BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF) {
    platform::controls::RegisterControlClasses();
    return CWnd::Create(u"STATIC", text, style, rect, parent, id);
  }
  // Returns the icon held before, or null when the control held a bitmap. The control does not
  // destroy the handles, so both stay the caller's to free.
  HICON SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon))); }
  HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
  HBITMAP SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
  }
  HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
};
