// Selects a pen, brush, font or bitmap into a device context for a scope and
// puts the one it replaced back at the end, on every path out. A null object
// selects nothing, and nothing is put back.
//
//   platform::gui::ScopedSelect font(dc, &m_boldFont);
//   dc.DrawText(...);
//
// Guards of one DC end in the reverse order of their making, so nesting them
// restores the DC exactly as selecting and restoring by hand did.
#pragma once

#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Gdi.h"

namespace platform::gui {

class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? ::SelectObject(dc, object) : nullptr) {}
  ScopedSelect(CDC& dc, const CGdiObject* object)
      : ScopedSelect(dc.GetSafeHdc(), object ? object->m_hObject : nullptr) {}
  ScopedSelect(CDC* dc, const CGdiObject* object) : ScopedSelect(*dc, object) {}
  ~ScopedSelect() {
    if (previous_) ::SelectObject(dc_, previous_);
  }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;

  // What was selected before (null when nothing was selected here).
  HGDIOBJ previous() const { return previous_; }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace platform::gui
