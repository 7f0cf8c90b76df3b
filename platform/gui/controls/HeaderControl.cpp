// The "SysHeader32" class: a row of column titles, each as wide as its
// column. With HDS_BUTTONS a tap on a title (down and up on the same one)
// tells the parent HDN_ITEMCLICK; dragging a divider resizes the column on
// the left of it (HDN_BEGINTRACK, HDN_TRACK, HDN_ENDTRACK, and the change
// itself as HDN_ITEMCHANGING / HDN_ITEMCHANGED). A list view in report view
// keeps one of these above its rows.
#include "platform/gui/controls/Control.h"

#include "platform/gui/Activation.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>
#include <vector>

namespace platform::controls {
namespace {

struct HeaderItem {
  std::u16string text;
  int width = 0;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM data = 0;
  int image = 0;
};

// A press goes one of two ways in OnDown: on a divider it sets tracking_, on a title pressed_.
// Either takes the capture, so the moves and the release still arrive when the pen leaves the
// header, and -1 in both means idle.
class HeaderControl : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case HDM_GETITEMCOUNT: return Count();
      case HDM_INSERTITEM: return Insert(static_cast<int>(wParam), reinterpret_cast<const HDITEM*>(lParam));
      case HDM_DELETEITEM:
        if (!Valid(static_cast<int>(wParam))) return FALSE;
        items_.erase(items_.begin() + static_cast<long>(wParam));
        Invalidate();
        return TRUE;
      case HDM_GETITEM: return GetItem(static_cast<int>(wParam), reinterpret_cast<HDITEM*>(lParam));
      case HDM_SETITEM: return SetItem(static_cast<int>(wParam), reinterpret_cast<const HDITEM*>(lParam));
      case HDM_GETITEMRECT:
        if (!Valid(static_cast<int>(wParam)) || !lParam) return FALSE;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(static_cast<int>(wParam));
        return TRUE;
      case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (!info) return -1;
        info->iItem = HitTest(info->pt, &info->flags);
        return info->iItem;
      }
      case HDM_LAYOUT: return Layout(reinterpret_cast<HDLAYOUT*>(lParam));
      case HDM_SETIMAGELIST: {
        LPARAM old = images_;
        images_ = lParam;
        return old;
      }
      case HDM_GETIMAGELIST: return images_;
      case WM_LBUTTONDOWN: OnDown(Point(lParam), false); return 0;
      // The second press of a double tap arrives as this message in place of WM_LBUTTONDOWN, so it
      // has to start a title press as well.
      case WM_LBUTTONDBLCLK: OnDown(Point(lParam), true); return 0;
      case WM_MOUSEMOVE: OnMove(Point(lParam)); return 0;
      case WM_LBUTTONUP: OnUp(Point(lParam)); return 0;
      case WM_CAPTURECHANGED:
      case WM_CANCELMODE:
        // Losing the capture ends a drag without HDN_ENDTRACK. The width does not go back: the
        // column keeps what the last move gave it.
        EndTracking(false);
        if (pressed_ >= 0) { pressed_ = -1; Invalidate(); }
        return Control::Handle(msg, wParam, lParam);
      default: return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    FillSys(dc, client, COLOR_BTNFACE);
    for (int i = 0; i < Count(); ++i) {
      RECT rc = ItemRect(i);
      if (rc.left >= client.right) break;
      DrawEdge(dc, &rc, i == pressed_ ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
      RECT text = rc;
      int pad = gdi::ScalePixels(3);
      InflateRect(&text, -pad, 0);
      if (i == pressed_) OffsetRect(&text, 1, 1);
      const HeaderItem& item = items_[static_cast<size_t>(i)];
      // The justification is a field of several bits, so it is masked and compared as a whole
      // rather than tested bit by bit.
      UINT align = (item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT
                   : (item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                                  : DT_LEFT;
      DrawTextIn(dc, item.text, text, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS,
                 COLOR_BTNTEXT);
    }
  }

 private:
  static POINT Point(LPARAM l) { return {GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }
  int Count() const { return static_cast<int>(items_.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
  int DividerSlop() const { return gdi::ScalePixels(3); }

  // Left edges are not stored but summed from the widths before i, so a changed width moves the
  // titles after it. The caller must pass a valid index.
  RECT ItemRect(int i) const {
    RECT client = ClientRect();
    int left = 0;
    for (int k = 0; k < i; ++k) left += items_[static_cast<size_t>(k)].width;
    return {left, 0, left + items_[static_cast<size_t>(i)].width, client.bottom};
  }

  // The title under a point; flags say whether it is on a divider (the
  // right edge of the returned item, which a drag resizes).
  int HitTest(POINT pt, UINT* flags) const {
    RECT client = ClientRect();
    UINT f = 0;
    // Outside the client area the flags can combine, such as above and to the left, and no title
    // is returned.
    if (pt.y < client.top) f |= HHT_ABOVE;
    if (pt.y >= client.bottom) f |= HHT_BELOW;
    if (pt.x < client.left) f |= HHT_TOLEFT;
    if (pt.x >= client.right) f |= HHT_TORIGHT;
    int hit = -1;
    if (!f) {
      int left = 0;
      for (int i = 0; i < Count(); ++i) {
        int right = left + items_[static_cast<size_t>(i)].width;
        // Tested before the title's own area, so the strip within the slop on both sides of an
        // edge counts as divider. With a width of 50 and a slop of 3, x = 47 is on the divider and
        // x = 46 on the title.
        if (std::abs(pt.x - right) <= DividerSlop()) {
          // Nearest divider wins; a zero-width column is reached from its right.
          hit = i;
          // With widths 50, 0, 40 and a press at x = 51, the first edge matches and the loop below
          // moves hit from 0 to 1, so the drag opens the hidden column.
          f = HHT_ONDIVIDER;
          while (hit + 1 < Count() && items_[static_cast<size_t>(hit + 1)].width == 0) ++hit;
          break;
        }
        if (pt.x >= left && pt.x < right) {
          hit = i;
          f = HHT_ONHEADER;
          break;
        }
        left = right;
      }
      if (hit < 0) f = HHT_NOWHERE;
    }
    if (flags) *flags = f;
    return hit;
  }

  LRESULT Layout(HDLAYOUT* layout) {
    if (!layout || !layout->prc) return FALSE;
    RECT& rc = *layout->prc;
    int height = (Style() & HDS_HIDDEN) ? 0 : LineHeight() + 2 * gdi::ScalePixels(3);
    // Filled in before rc.top moves, since rc refers to the caller's rectangle. For a top of 0 and
    // a height of 20 the header gets y = 0, and the rectangle left for the rows starts at 20.
    if (layout->pwpos) *layout->pwpos = WINDOWPOS{hwnd(), nullptr, rc.left, rc.top, rc.right - rc.left, height, 0};
    rc.top += height;
    return TRUE;
  }

  LRESULT Insert(int at, const HDITEM* in) {
    if (!in || at < 0) return -1;
    // An index past the end appends; the index really used is returned.
    at = std::min(at, Count());
    HeaderItem item;
    Apply(item, *in);
    items_.insert(items_.begin() + at, item);
    Invalidate();
    return at;
  }

  // Copies only the fields the mask names, so a new item keeps its defaults for the rest and a
  // changed one its old values. Widths are held at zero or more, because ItemRect and HitTest
  // expect edges that never run backwards.
  static void Apply(HeaderItem& item, const HDITEM& in) {
    if (in.mask & HDI_TEXT) item.text = in.pszText ? std::u16string(in.pszText) : std::u16string();
    if (in.mask & HDI_WIDTH) item.width = std::max(0, in.cxy);
    if (in.mask & HDI_FORMAT) item.fmt = in.fmt;
    if (in.mask & HDI_LPARAM) item.data = in.lParam;
    if (in.mask & HDI_IMAGE) item.image = in.iImage;
  }

  LRESULT GetItem(int i, HDITEM* out) const {
    if (!Valid(i) || !out) return FALSE;
    const HeaderItem& item = items_[static_cast<size_t>(i)];
    if (out->mask & HDI_WIDTH) out->cxy = item.width;
    if (out->mask & HDI_FORMAT) out->fmt = item.fmt;
    if (out->mask & HDI_LPARAM) out->lParam = item.data;
    if (out->mask & HDI_IMAGE) out->iImage = item.image;
    if (out->mask & HDI_ORDER) out->iOrder = i;
    if ((out->mask & HDI_TEXT) && out->pszText && out->cchTextMax > 0) {
      // One place is kept for the terminator: with cchTextMax 4, "Name" is returned as "Nam".
      size_t n = std::min(item.text.size(), static_cast<size_t>(out->cchTextMax - 1));
      std::copy_n(item.text.data(), n, out->pszText);
      out->pszText[n] = u'\0';
    }
    return TRUE;
  }

  LRESULT SetItem(int i, const HDITEM* in) {
    if (!Valid(i) || !in) return FALSE;
    HDITEM change = *in;
    // A nonzero answer from the parent refuses the change. Drags pass through here too, so the
    // parent can hold a column at its width while the pen moves.
    if (Notify(HDN_ITEMCHANGING, i, &change)) return FALSE;
    Apply(items_[static_cast<size_t>(i)], *in);
    Invalidate();
    Notify(HDN_ITEMCHANGED, i, &change);
    return TRUE;
  }

  // Returns the parent's answer, which callers that ask permission treat as a refusal when
  // nonzero. The structure lives on the stack, so its pointer is good only during the call.
  LRESULT Notify(UINT code, int item, HDITEM* change) {
    NMHEADER nm{};
    nm.iItem = item;
    nm.pitem = change;
    return NotifyParent(&nm.hdr, code);
  }

  void OnDown(POINT pt, bool doubleTap) {
    UINT flags = 0;
    int i = HitTest(pt, &flags);
    if (i < 0) return;
    if (flags & HHT_ONDIVIDER) {
      if (doubleTap) {
        Notify(HDN_DIVIDERDBLCLICK, i, nullptr);
        return;
      }
      HDITEM width{HDI_WIDTH, items_[static_cast<size_t>(i)].width, nullptr, nullptr, 0, 0, 0, 0, 0};
      // A refusal leaves tracking_ at -1 and the capture untaken, so the moves that follow do
      // nothing.
      if (Notify(HDN_BEGINTRACK, i, &width)) return;
      tracking_ = i;
      // Remembers how far from the edge the pen landed, so the divider does not jump to it. A
      // press at 52 on an edge at 50 stores 2; moving to 72 in a column starting at 0 then gives a
      // width of 70.
      trackOffset_ = pt.x - ItemRect(i).right;
      SetCapture(hwnd());
      return;
    }
    if (doubleTap) Notify(HDN_ITEMDBLCLICK, i, nullptr);
    if (!(Style() & HDS_BUTTONS)) return;
    pressed_ = i;
    SetCapture(hwnd());
    Invalidate();
  }

  void OnMove(POINT pt) {
    if (tracking_ >= 0) {
      HDITEM width{HDI_WIDTH, std::max(0, pt.x - trackOffset_ - ItemRect(tracking_).left), nullptr, nullptr, 0, 0, 0, 0, 0};
      // A nonzero answer skips this step only; the drag goes on with the next move.
      if (Notify(HDN_TRACK, tracking_, &width)) return;
      SetItem(tracking_, &width);
    }
  }

  void OnUp(POINT pt) {
    if (tracking_ >= 0) {
      // Applies the release point first, so HDN_ENDTRACK reports the final width.
      OnMove(pt);
      EndTracking(true);
      return;
    }
    if (pressed_ < 0) return;
    int i = pressed_;
    // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED back
    // into Handle, which should find no press left.
    pressed_ = -1;
    if (GetCapture() == hwnd()) ReleaseCapture();
    Invalidate();
    UINT flags = 0;
    // Sent last, once the press is over. A release on another title or within a divider's slop is
    // no click.
    if (HitTest(pt, &flags) == i && (flags & HHT_ONHEADER)) Notify(HDN_ITEMCLICK, i, nullptr);
  }

  void EndTracking(bool notify) {
    if (tracking_ < 0) return;
    int i = tracking_;
    // Reset before ReleaseCapture, so the EndTracking(false) that WM_CAPTURECHANGED brings returns
    // at once; the saved index serves the notification below.
    tracking_ = -1;
    if (GetCapture() == hwnd()) ReleaseCapture();
    if (notify) {
      HDITEM width{HDI_WIDTH, items_[static_cast<size_t>(i)].width, nullptr, nullptr, 0, 0, 0, 0, 0};
      Notify(HDN_ENDTRACK, i, &width);
    }
  }

  // In order from left to right; the position here is the item index in messages and
  // notifications.
  std::vector<HeaderItem> items_;
  LPARAM images_ = 0;
  int pressed_ = -1;   // the title held down
  int tracking_ = -1;  // the column whose divider is dragged
  // Pen position minus the divider's at the press; negative when the pen landed left of it.
  int trackOffset_ = 0;
};

}  // namespace

// Has to run before a window of this class is created.
void RegisterHeaderClass() { RegisterControl<HeaderControl>(u"SysHeader32"); }

}  // namespace platform::controls
