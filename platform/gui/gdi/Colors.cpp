// System colours and colour conversions.
#include "platform/base/HResult.h"
#include "platform/gui/gdi/GdiInternal.h"

#include <array>

namespace platform::gdi {

namespace {

// The device's colour scheme: light windows, a blue caption and selection.
std::array<COLORREF, SYS_COLOR_COUNT>& SysColors() {
  // Built on first use and indexed directly by the COLOR_ constants, so the order of entries must
  // follow their values. GetSysColor and SetSysColors hold GdiLock while they touch it.
  static std::array<COLORREF, SYS_COLOR_COUNT> colors{
      RGB(200, 200, 200),  // COLOR_SCROLLBAR
      RGB(58, 110, 165),   // COLOR_BACKGROUND
      RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
      RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
      RGB(255, 255, 255),  // COLOR_MENU
      RGB(255, 255, 255),  // COLOR_WINDOW
      RGB(0, 0, 0),        // COLOR_WINDOWFRAME
      RGB(0, 0, 0),        // COLOR_MENUTEXT
      RGB(0, 0, 0),        // COLOR_WINDOWTEXT
      RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
      RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
      RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
      RGB(128, 128, 128),  // COLOR_APPWORKSPACE
      RGB(49, 106, 197),   // COLOR_HIGHLIGHT
      RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
      RGB(212, 208, 200),  // COLOR_BTNFACE
      RGB(128, 128, 128),  // COLOR_BTNSHADOW
      RGB(128, 128, 128),  // COLOR_GRAYTEXT
      RGB(0, 0, 0),        // COLOR_BTNTEXT
      RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
      RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
      RGB(64, 64, 64),     // COLOR_3DDKSHADOW
      RGB(232, 232, 232),  // COLOR_3DLIGHT
      RGB(0, 0, 0),        // COLOR_INFOTEXT
      RGB(255, 255, 225),  // COLOR_INFOBK
      RGB(240, 240, 240),  // COLOR_STATIC
      RGB(0, 0, 0),        // COLOR_STATICTEXT
      RGB(16, 132, 208),   // COLOR_GRADIENTACTIVECAPTION
      RGB(181, 181, 181),  // COLOR_GRADIENTINACTIVECAPTION
  };
  return colors;
}

}  // namespace

COLORREF ResolveColor(COLORREF color) {
  // CLR_INVALID has every bit set and would pass the flag test, so it is excluded first; it then
  // falls to the mask and comes out as white, 0x00FFFFFF.
  if (color != CLR_INVALID && (color & SYS_COLOR_INDEX_FLAG)) return GetSysColor(static_cast<int>(color & 0xFF));
  return color & 0x00FFFFFF;
}

// COLORREF keeps red in the low byte, while the surface format keeps blue there, so the two swap
// places. RGB(58, 110, 165) is 0x00A56E3A as a COLORREF and becomes 0xFF3A6EA5.
std::uint32_t PixelOf(COLORREF color) {
  return 0xFF000000u | (std::uint32_t(GetRValue(color)) << 16) | (std::uint32_t(GetGValue(color)) << 8) |
         GetBValue(color);
}

COLORREF ColorOfPixel(std::uint32_t pixel) {
  std::uint32_t a = pixel >> 24;
  std::uint32_t r = (pixel >> 16) & 0xFF;
  std::uint32_t g = (pixel >> 8) & 0xFF;
  std::uint32_t b = pixel & 0xFF;
  // Cairo stores colours multiplied by alpha; this divides it out again. Red 64 at alpha 128 gives
  // 64 * 255 / 128 = 127. Alpha 0 is left out to avoid dividing by zero.
  if (a != 0 && a != 255) {
    r = r * 255 / a;
    g = g * 255 / a;
    b = b * 255 / a;
  }
  return RGB(r, g, b);
}

void SetSourceColor(cairo_t* cr, COLORREF color) {
  COLORREF c = ResolveColor(color);
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

}  // namespace platform::gdi

using namespace platform::gdi;

DWORD GetSysColor(int index) {
  // Accepts plain and flagged indexes. An index out of range yields 0, which a caller cannot tell
  // from black.
  index &= ~static_cast<int>(SYS_COLOR_INDEX_FLAG);
  if (index < 0 || index >= SYS_COLOR_COUNT) return 0;
  // Transfer reaches this through ResolveColor with the lock already held, so GdiLock has to be
  // reentrant.
  std::lock_guard lock(GdiLock());
  return SysColors()[index];
}

BOOL SetSysColors(int count, const int* indexes, const COLORREF* values) {
  // Null arrays are accepted only with a count of 0.
  if (count < 0 || (count > 0 && (!indexes || !values))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(GdiLock());
  for (int i = 0; i < count; ++i) {
    int index = indexes[i] & ~static_cast<int>(SYS_COLOR_INDEX_FLAG);
    // Unknown indexes are skipped and the call still succeeds. Masking keeps entries plain RGB, so
    // a table entry cannot refer to another index.
    if (index >= 0 && index < SYS_COLOR_COUNT) SysColors()[index] = values[i] & 0x00FFFFFF;
  }
  return TRUE;
}
