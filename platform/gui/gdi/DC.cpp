/*
 * Holds the wrapper methods that need CDC to be complete, along with the per-thread list of
 * functions that clear temporary wrappers. Solid fills and 3D frames all end in the FillSolidRect
 * that takes a RECT.
 */
#include "platform/gui/gdi/DC.h"

#include <vector>

namespace platform::gdi {

namespace {
thread_local std::vector<void (*)()> t_cleaners;
}

// The list is thread-local, so a cleaner runs only for the thread that registered it.
void RegisterTempMapCleaner(void (*cleaner)()) { t_cleaners.push_back(cleaner); }

void DeleteTempGdiObjects() {
  // A cleaner must not register another one, since growing the vector would break this loop.
  for (auto cleaner : t_cleaners) cleaner();
}

}  // namespace platform::gdi

void CDC::FillSolidRect(LPCRECT rc, COLORREF color) {
  // As the framework does it: an opaque, empty ExtTextOut in the colour.
  COLORREF old = ::SetBkColor(m_hDC, color);
  ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, rc, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  // The top and left edges stop one pixel short, leaving the far corners to bottomRight.
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  // A width of -1 swaps the sides: x = 0, cx = 10 gives left 10 and right 9.
  FillSolidRect(x + cx, y, -1, cy, bottomRight);
  FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

BOOL CFont::CreatePointFont(int pointSize, LPCTSTR face, CDC* dc) {
  // At 96 dpi, a pointSize of 90 gives (90 * 96 + 360) / 720 = 12, stored as -12; a negative
  // height asks for character height rather than cell height.
  LOGFONT lf{};
  int dpi = ::GetDeviceCaps(dc ? dc->m_hDC : nullptr, LOGPIXELSY);
  // Tenths of a point to pixels, rounded to nearest.
  lf.lfHeight = -((pointSize * dpi + 360) / 720);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  // lf starts zeroed and the last element is not written, so a long name is cut but stays
  // terminated.
  for (int i = 0; face && i < LF_FACESIZE - 1 && face[i]; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirect(&lf);
}
