// The "STATIC" class: text (left, centred, right, without word wrap), an
// icon or bitmap (STM_SETIMAGE / STM_SETICON), owner drawn (WM_DRAWITEM with
// ODT_STATIC), rectangles and frames. With SS_NOTIFY a tap sends STN_CLICKED.
// Text shows "&x" as an underlined x unless SS_NOPREFIX.
#include "platform/gui/controls/Control.h"

#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/ScopedSelect.h"

namespace platform::controls {
namespace {

// Holds a single image slot with its kind, used by the image messages and by the icon and bitmap
// styles; for everything else the window style picks what Paint draws.
class StaticControl : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case STM_SETICON:
        return Swap(IMAGE_ICON, reinterpret_cast<HANDLE>(wParam));
      case STM_GETICON:
        // Null when the slot holds another kind, so a bitmap handle is never passed off as an
        // icon.
        return reinterpret_cast<LRESULT>(imageKind_ == IMAGE_ICON ? image_ : nullptr);
      case STM_SETIMAGE:
        return Swap(static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam));
      case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(imageKind_ == wParam ? image_ : nullptr);
      case WM_LBUTTONUP:
        if (Style() & SS_NOTIFY) NotifyCommand(STN_CLICKED);
        return 0;
      case WM_GETDLGCODE:
        return DLGC_STATIC;
      default:
        return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    // The type is a number in the low bits, not a set of flags: SS_ICON (3) would look like
    // SS_CENTER (1) and SS_RIGHT (2) together. It must be masked and compared whole.
    DWORD type = Style() & SS_TYPEMASK;
    // Comes before the background is filled, because an owner-drawn control leaves its whole area
    // to the parent.
    if (type == SS_OWNERDRAW) {
      DRAWITEMSTRUCT dis{ODT_STATIC, static_cast<UINT>(Id()), 0, ODA_DRAWENTIRE,
                         Enabled() ? 0u : ODS_DISABLED, hwnd(), dc, client, 0};
      SendMessage(Parent(), WM_DRAWITEM, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&dis));
      return;
    }
    HBRUSH brush = ParentBrush(dc, WM_CTLCOLORSTATIC, COLOR_STATIC);
    FillRect(dc, &client, brush);
    // Read after ParentBrush, so that a text colour set in the dc during that call is the one used
    // for the text below.
    COLORREF textColor = GetTextColor(dc);
    RECT rc = client;
    switch (type) {
      case SS_BLACKRECT: FillSys(dc, rc, COLOR_WINDOWFRAME); return;
      case SS_GRAYRECT: FillSys(dc, rc, COLOR_BTNSHADOW); return;
      case SS_WHITERECT: FillSys(dc, rc, COLOR_WINDOW); return;
      case SS_BLACKFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
      case SS_GRAYFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW)); return;
      case SS_WHITEFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW)); return;
      case SS_ETCHEDFRAME: DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT); return;
      case SS_ETCHEDHORZ: DrawEdge(dc, &rc, EDGE_ETCHED, BF_TOP); return;
      case SS_ETCHEDVERT: DrawEdge(dc, &rc, EDGE_ETCHED, BF_LEFT); return;
      case SS_ICON:
        if (image_) DrawIcon(dc, ImageOrigin(client).x, ImageOrigin(client).y, static_cast<HICON>(image_));
        return;
      case SS_BITMAP:
        PaintBitmap(dc, client);
        return;
      default:
        break;
    }
    // "&" marks the mnemonic (underlined, "&&" shows one) unless SS_NOPREFIX.
    UINT format = (Style() & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    if (type == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
    else if (type == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
    else if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) format |= DT_SINGLELINE;
    else format |= DT_WORDBREAK;
    // DT_VCENTER works only together with DT_SINGLELINE, so vertically centred text is kept on one
    // line.
    if (Style() & SS_CENTERIMAGE) format |= DT_SINGLELINE | DT_VCENTER;
    // The ellipsis styles share a two-bit field; testing the bit alone would also match
    // SS_WORDELLIPSIS, which has both bits set.
    if ((Style() & SS_ELLIPSISMASK) == SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
    std::u16string text = Text();
    SetTextColor(dc, textColor);
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rc, format);
  }

 private:
  // Replaces the image whatever its kind, but returns the old handle only if the kinds match: an
  // icon set over a bitmap yields null. The old image is not destroyed, so the caller must keep
  // track of it.
  LRESULT Swap(UINT kind, HANDLE image) {
    HANDLE old = imageKind_ == kind ? image_ : nullptr;
    imageKind_ = kind;
    image_ = image;
    Invalidate();
    return reinterpret_cast<LRESULT>(old);
  }

  // A bitmap's size is read from the object itself, and is 0 by 0 without one; icons count as 32
  // by 32.
  SIZE ImageSize() const {
    if (imageKind_ == IMAGE_BITMAP) {
      BITMAP bm{};
      if (image_ && GetObject(image_, sizeof(bm), &bm)) return {bm.bmWidth, bm.bmHeight};
      return {0, 0};
    }
    return {GetSystemMetricsIcon(), GetSystemMetricsIcon()};
  }
  static int GetSystemMetricsIcon() { return 32; }

  POINT ImageOrigin(const RECT& client) const {
    if (!(Style() & SS_CENTERIMAGE)) return {client.left, client.top};
    SIZE s = ImageSize();
    // A 32-pixel image in a client area 100 wide starts at 34. In one 20 wide it starts at -6, so
    // it is cut equally on both sides.
    return {(client.left + client.right - s.cx) / 2, (client.top + client.bottom - s.cy) / 2};
  }

  void PaintBitmap(HDC dc, const RECT& client) const {
    if (!image_ || imageKind_ != IMAGE_BITMAP) return;
    SIZE s = ImageSize();
    POINT at = ImageOrigin(client);
    HDC mem = CreateCompatibleDC(dc);
    {
      // A bitmap can be drawn only from a memory dc it is selected into. The inner block ends the
      // selection before DeleteDC.
      gui::ScopedSelect select(mem, image_);
      BitBlt(dc, at.x, at.y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
    }
    DeleteDC(mem);
  }

  // A bare handle that this class never frees.
  HANDLE image_ = nullptr;
  UINT imageKind_ = IMAGE_BITMAP;
};

}  // namespace

void RegisterStaticClass() { RegisterControl<StaticControl>(u"STATIC"); }

}  // namespace platform::controls
