// The "SysTabControl32" class: a strip of tabs (at the top, or at the
// bottom with TCS_BOTTOM) over a framed display area where the program
// shows its pages (usually child windows of the tab control).
//
// Each tab has a text, an image of the control's image list and a program
// value (TCITEM). The first tab inserted becomes the selected one. A tap on
// another tab, or Left/Right, asks the parent with TCN_SELCHANGING (nonzero
// refuses), selects it and tells TCN_SELCHANGE; TCM_SETCURSEL changes the
// selection silently.
#include "platform/gui/controls/Control.h"

#include "platform/gui/Activation.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/gdi/ImageListApi.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>
#include <vector>

namespace platform::controls {
namespace {

// An image of -1 means no picture; param is kept for the program and handed back as it came.
struct Tab {
  std::u16string text;
  int image = -1;
  LPARAM param = 0;
};

// The tabs stand in strip order, and cur_ is an index into them or -1 for no selection, so
// inserting and deleting must adjust it. No rectangle is stored: drawing, hit tests and
// TCM_GETITEMRECT all work out the geometry anew from the texts, font, images and style, so a
// change needs only Invalidate.
class TabControl : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case TCM_INSERTITEM: return Insert(static_cast<int>(wParam), reinterpret_cast<const TCITEM*>(lParam));
      case TCM_SETITEM: return SetItem(static_cast<int>(wParam), reinterpret_cast<const TCITEM*>(lParam));
      case TCM_GETITEM: return GetItem(static_cast<int>(wParam), reinterpret_cast<TCITEM*>(lParam));
      case TCM_DELETEITEM: return Delete(static_cast<int>(wParam));
      case TCM_DELETEALLITEMS:
        tabs_.clear();
        cur_ = -1;
        Invalidate();
        return TRUE;
      case TCM_GETITEMCOUNT: return static_cast<LRESULT>(tabs_.size());
      case TCM_GETCURSEL: return cur_;
      case TCM_GETCURFOCUS: return cur_;
      case TCM_SETCURSEL:
      // Focus and selection are one and the same index here, so both messages do the same. A
      // result of -1 means either a bad index or that nothing was selected before.
      case TCM_SETCURFOCUS: {
        int i = static_cast<int>(wParam), old = cur_;
        if (!Valid(i)) return -1;
        cur_ = i;
        Invalidate();
        return old;
      }
      case TCM_GETITEMRECT:
        if (!Valid(static_cast<int>(wParam)) || !lParam) return FALSE;
        *reinterpret_cast<RECT*>(lParam) = TabRect(static_cast<int>(wParam));
        return TRUE;
      case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (!info) return -1;
        int i = HitTest(info->pt);
        info->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
        return i;
      }
      case TCM_ADJUSTRECT: AdjustRect(wParam != 0, reinterpret_cast<RECT*>(lParam)); return 0;
      // Only the handle is swapped; the old list goes back to the caller and is not destroyed.
      case TCM_SETIMAGELIST: {
        auto old = images_;
        images_ = reinterpret_cast<HIMAGELIST>(lParam);
        Invalidate();
        return reinterpret_cast<LRESULT>(old);
      }
      case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(images_);
      // The version is only stored and reported; nothing in this class behaves differently for it.
      case CCM_SETVERSION: {
        int old = version_;
        version_ = static_cast<int>(wParam);
        return old;
      }
      case CCM_GETVERSION: return version_;
      case WM_SIZE: Invalidate(); return 0;
      case WM_LBUTTONDOWN: {
        if (!(Style() & TCS_FOCUSNEVER)) SetFocus(hwnd());
        int i = HitTest({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // Taps below or beside the tabs give -1 and leave the selection alone.
        if (i >= 0) Select(i);
        return 0;
      }
      case WM_LBUTTONUP: {
        NMHDR nm{};
        NotifyParent(&nm, NM_CLICK);
        return 0;
      }
      case WM_KEYDOWN:
        // The ends do not wrap around. With nothing selected (-1), Left does nothing and Right
        // selects the first tab.
        if (wParam == VK_LEFT && cur_ > 0) Select(cur_ - 1);
        if (wParam == VK_RIGHT && cur_ + 1 < static_cast<int>(tabs_.size())) Select(cur_ + 1);
        return 0;
      case WM_GETDLGCODE: return DLGC_WANTARROWS;
      default: return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    HBRUSH page = ParentBrush(dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    FillRect(dc, &client, page);
    RECT body = Body();
    DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
    // The selected tab is drawn last because it is widened over its neighbours and over the edge
    // of the body.
    for (int i = 0; i < static_cast<int>(tabs_.size()); ++i) {
      if (i != cur_) PaintTab(dc, i, GetSysColorBrush(COLOR_BTNFACE));
    }
    if (Valid(cur_)) PaintTab(dc, cur_, page);  // the selected tab is of a piece with the page
  }

 private:
  bool Bottom() const { return (Style() & TCS_BOTTOM) != 0; }
  bool Valid(int i) const { return i >= 0 && i < static_cast<int>(tabs_.size()); }

  // Geometry: the strip's height, each tab's rectangle and the framed body.
  SIZE ImageSize() const {
    int cx = 0, cy = 0;
    if (images_) ImageList_GetIconSize(images_, &cx, &cy);
    return {cx, cy};
  }
  int Pad() const { return platform::gdi::ScalePixels(6); }
  int StripHeight() const { return std::max(LineHeight(), static_cast<int>(ImageSize().cy)) + Pad(); }
  // Measures with the font now selected in the dc, so the caller selects the control's font first.
  // With a pad of 6, a text of 40 and an image of 16 the width is 12 + 40 + 16 + 3 = 71; the half
  // pad between image and text is left out when there is no text.
  int TabWidth(HDC dc, int i) const {
    const Tab& t = tabs_[static_cast<size_t>(i)];
    int w = 2 * Pad();
    if (!t.text.empty()) w += TextSize(dc, t.text).cx;
    if (images_ && t.image >= 0) w += ImageSize().cx + (t.text.empty() ? 0 : Pad() / 2);
    return std::max(w, platform::gdi::ScalePixels(24));
  }
  // Adds up the widths of the tabs before it to find the left edge. The index must be valid, as
  // TabWidth does not check it.
  RECT TabRect(int index) const {
    RECT c = ClientRect();
    HDC dc = GetDC(hwnd());
    int x = c.left + 2, w = 0;
    {
      // The block ends the font selection before the dc is released.
      gui::ScopedSelect font(dc, Font());
      for (int i = 0; i < index; ++i) x += TabWidth(dc, i);
      w = TabWidth(dc, index);
    }
    ReleaseDC(hwnd(), dc);
    // The two-pixel margin lies on the outer side, so the strip meets the body exactly: with a
    // strip of 22 at the top, the tabs span 2 to 24 and Body starts at 24.
    int top = Bottom() ? c.bottom - StripHeight() - 2 : c.top + 2;
    return {x, top, x + w, top + StripHeight()};
  }
  RECT Body() const {
    RECT c = ClientRect();
    if (Bottom()) c.bottom -= StripHeight() + 2;
    else c.top += StripHeight() + 2;
    return c;
  }
  int HitTest(POINT pt) const {
    for (int i = 0; i < static_cast<int>(tabs_.size()); ++i) {
      RECT r = TabRect(i);
      // The right edge is exclusive, so a point on the border of two tabs belongs only to the
      // second.
      if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom) return i;
    }
    return -1;
  }
  // Between the window rectangle and the display area inside the frame.
  void AdjustRect(bool larger, RECT* rc) const {
    if (!rc) return;
    int strip = StripHeight() + 2, edge = 2;
    // The same amounts are added or taken off, so the two directions undo each other. With a strip
    // of 22 at the top, the display area starts 26 below the window rectangle's top and 2 inside
    // its other edges.
    int sign = larger ? -1 : 1;
    rc->left += sign * edge;
    rc->right -= sign * edge;
    rc->top += sign * (Bottom() ? edge : strip + edge);
    rc->bottom -= sign * (Bottom() ? strip + edge : edge);
  }

  void PaintTab(HDC dc, int i, HBRUSH face) {
    RECT r = TabRect(i);
    bool selected = i == cur_;
    // Only the drawing grows; hit tests go on using the plain TabRect.
    if (selected) InflateRect(&r, 2, 0);
    // The selected tab reaches two pixels over the body, and its fill wipes out the body's edge
    // there. The others are made two pixels shorter on the outer side, so the selected one stands
    // out.
    if (selected) Bottom() ? r.top -= 2 : r.bottom += 2;  // joins the body
    else Bottom() ? r.bottom -= 2 : r.top += 2;
    FillRect(dc, &r, face);
    // The side towards the body gets no edge, which leaves the selected tab open to the page.
    DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_RIGHT | (Bottom() ? BF_BOTTOM : BF_TOP));
    const Tab& t = tabs_[static_cast<size_t>(i)];
    RECT inner = r;
    InflateRect(&inner, -Pad(), 0);
    if (images_ && t.image >= 0) {
      SIZE s = ImageSize();
      // An image without text is centred in the tab; with text it stands at the left and the text
      // gets the space after it.
      int left = t.text.empty() ? (r.left + r.right - s.cx) / 2 : inner.left;
      ImageList_Draw(images_, t.image, dc, left, (r.top + r.bottom - s.cy) / 2, ILD_TRANSPARENT);
      inner.left = left + s.cx + Pad() / 2;
    }
    DrawTextIn(dc, t.text, inner, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX,
               Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    if (selected && Focused()) {
      RECT f = r;
      InflateRect(&f, -3, -3);
      DrawFocusRect(dc, &f);
    }
  }

  // The path for taps and keys, which asks the parent first. Choosing the selected tab again sends
  // nothing.
  void Select(int i) {
    if (i == cur_ || !Valid(i)) return;
    NMHDR nm{};
    if (NotifyParent(&nm, TCN_SELCHANGING)) return;
    // Set between the two notices: a parent that asks for the selection during TCN_SELCHANGING
    // gets the old tab, and during TCN_SELCHANGE the new one.
    cur_ = i;
    Invalidate();
    NotifyParent(&nm, TCN_SELCHANGE);
  }

  // Copies only the fields named in the mask, so TCM_SETITEM can change one and keep the rest, and
  // a new tab keeps its defaults. Callers have checked item for null.
  void Store(Tab& tab, const TCITEM* item) const {
    if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = item->pszText;
    if (item->mask & TCIF_IMAGE) tab.image = item->iImage;
    if (item->mask & TCIF_PARAM) tab.param = item->lParam;
  }
  LRESULT Insert(int at, const TCITEM* item) {
    if (!item || at < 0) return -1;
    // An index past the end appends the tab.
    at = std::min(at, static_cast<int>(tabs_.size()));
    Tab tab;
    Store(tab, item);
    tabs_.insert(tabs_.begin() + at, tab);
    // With nothing selected, index 0 is taken without a notice to the parent. Otherwise the same
    // tab stays selected: with 2 selected, an insertion at 1 moves cur_ to 3.
    if (cur_ < 0) cur_ = 0;
    else if (cur_ >= at) ++cur_;
    Invalidate();
    return at;
  }
  LRESULT SetItem(int i, const TCITEM* item) {
    if (!item || !Valid(i)) return FALSE;
    Store(tabs_[static_cast<size_t>(i)], item);
    Invalidate();
    return TRUE;
  }
  LRESULT GetItem(int i, TCITEM* item) const {
    if (!item || !Valid(i)) return FALSE;
    const Tab& t = tabs_[static_cast<size_t>(i)];
    if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
      // One place is kept for the terminator: a buffer of 5 gets "Opti" from "Options". Longer
      // texts are cut without an error.
      size_t n = std::min(t.text.size(), static_cast<size_t>(item->cchTextMax) - 1);
      std::copy_n(t.text.data(), n, item->pszText);
      item->pszText[n] = 0;
    }
    if (item->mask & TCIF_IMAGE) item->iImage = t.image;
    if (item->mask & TCIF_PARAM) item->lParam = t.param;
    return TRUE;
  }
  LRESULT Delete(int i) {
    if (!Valid(i)) return FALSE;
    tabs_.erase(tabs_.begin() + i);
    // Deleting the selected tab leaves none selected, and the parent is not told. Deleting an
    // earlier one shifts the index: with 3 selected, removing 1 makes it 2.
    if (cur_ == i) cur_ = -1;
    else if (cur_ > i) --cur_;
    Invalidate();
    return TRUE;
  }

  std::vector<Tab> tabs_;
  int cur_ = -1;
  HIMAGELIST images_ = nullptr;
  int version_ = 0;
};

}  // namespace

void RegisterTabClass() { RegisterControl<TabControl>(u"SysTabControl32"); }

}  // namespace platform::controls
