// The "LISTBOX" class: strings with item data, kept sorted with LBS_SORT
// (without regard to case), one selection or several (LBS_MULTIPLESEL:
// a tap toggles), owner drawn items (WM_MEASUREITEM once, WM_DRAWITEM per
// item), a top index that follows the caret. With LBS_NOTIFY a tap that
// changes the selection sends LBN_SELCHANGE, a double tap on an entry (both
// taps on it) LBN_DBLCLK; on the bar a quick second tap scrolls as the first.
// With WS_VSCROLL a list that holds more than it shows draws its own bar;
// the mouse wheel scrolls it.
//
// Combo boxes keep their items in one of these: a pop-up owned by them,
// which holds the capture while it is dropped and never takes the focus. A
// tap released on an entry picks it, a tap anywhere else ends it without a
// pick (kDropListEnded to the combo box); its bar scrolls as any list's.
#include "platform/gui/controls/Control.h"

#include "platform/base/Utf.h"
#include "platform/gui/Activation.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/ScrollBarLayout.h"

#include <algorithm>
#include <vector>

namespace platform::controls {
namespace {

struct Item {
  std::u16string text;
  ULONG_PTR data = 0;
  bool selected = false;
};

int CompareNoCase(const std::u16string& a, const std::u16string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = platform::ToLower(a[i]), y = platform::ToLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

class ListBoxControl : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case LB_ADDSTRING: return Insert(-1, Str(lParam), true);
      case LB_INSERTSTRING: return Insert(static_cast<int>(wParam), Str(lParam), false);
      case LB_DELETESTRING:
        if (!Valid(wParam)) return LB_ERR;
        items_.erase(items_.begin() + static_cast<long>(wParam));
        tapped_ = -1;
        if (cur_ == static_cast<int>(wParam)) cur_ = -1;
        else if (cur_ > static_cast<int>(wParam)) --cur_;
        Invalidate();
        return static_cast<LRESULT>(items_.size());
      case LB_RESETCONTENT: items_.clear(); cur_ = tapped_ = -1; top_ = 0; Invalidate(); return 0;
      case LB_GETCOUNT: return static_cast<LRESULT>(items_.size());
      case LB_GETTEXT:
        if (!Valid(wParam)) return LB_ERR;
        if (lParam) std::copy_n(items_[wParam].text.c_str(), items_[wParam].text.size() + 1, reinterpret_cast<LPTSTR>(lParam));
        return static_cast<LRESULT>(items_[wParam].text.size());
      case LB_GETTEXTLEN: return Valid(wParam) ? static_cast<LRESULT>(items_[wParam].text.size()) : LB_ERR;
      case LB_GETITEMDATA: return Valid(wParam) ? static_cast<LRESULT>(items_[wParam].data) : LB_ERR;
      case LB_SETITEMDATA:
        if (!Valid(wParam)) return LB_ERR;
        items_[wParam].data = static_cast<ULONG_PTR>(lParam);
        return 0;
      case LB_GETCURSEL: return Multiple() ? caret_ : cur_;
      case LB_SETCURSEL:
        if (Multiple()) return LB_ERR;
        cur_ = Valid(wParam) ? static_cast<int>(wParam) : -1;
        caret_ = cur_;
        EnsureVisible(cur_);
        Invalidate();
        return cur_ < 0 && static_cast<int>(wParam) != -1 ? LB_ERR : cur_;
      case LB_GETSEL:
        if (!Valid(wParam)) return LB_ERR;
        return Multiple() ? items_[wParam].selected : static_cast<int>(wParam) == cur_;
      case LB_SETSEL:
        if (!Multiple()) return LB_ERR;
        for (size_t i = 0; i < items_.size(); ++i) {
          if (static_cast<int>(lParam) == -1 || static_cast<size_t>(lParam) == i) items_[i].selected = wParam != 0;
        }
        Invalidate();
        return 0;
      case LB_GETSELCOUNT: {
        if (!Multiple()) return LB_ERR;
        return std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.selected; });
      }
      case LB_GETSELITEMS: {
        if (!Multiple()) return LB_ERR;
        int n = 0;
        auto* out = reinterpret_cast<int*>(lParam);
        for (size_t i = 0; i < items_.size() && n < static_cast<int>(wParam); ++i) {
          if (items_[i].selected) out[n++] = static_cast<int>(i);
        }
        return n;
      }
      case LB_FINDSTRING: return Find(static_cast<int>(wParam), Str(lParam), false);
      case LB_FINDSTRINGEXACT: return Find(static_cast<int>(wParam), Str(lParam), true);
      case LB_SELECTSTRING: {
        LRESULT i = Find(static_cast<int>(wParam), Str(lParam), false);
        if (i != LB_ERR) SendMessage(hwnd(), LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        return i;
      }
      case LB_GETTOPINDEX: return top_;
      case LB_SETTOPINDEX: top_ = std::clamp(static_cast<int>(wParam), 0, std::max(0, Count() - 1)); Invalidate(); return 0;
      case LB_GETCARETINDEX: return caret_;
      case LB_SETCARETINDEX: caret_ = Valid(wParam) ? static_cast<int>(wParam) : caret_; EnsureVisible(caret_); return 0;
      case LB_GETITEMHEIGHT: return ItemHeight();
      case LB_SETITEMHEIGHT: itemHeight_ = static_cast<int>(LOWORD(lParam)); Invalidate(); return 0;
      case LB_GETITEMRECT: {
        if (!Valid(wParam) || !lParam) return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(static_cast<int>(wParam));
        return 0;
      }
      case WM_LBUTTONDBLCLK:  // a dropped list takes a quick second tap as a tap
      case WM_LBUTTONDOWN: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (Dropped() && !Inside(pt)) return EndDrop(-1);
        const int first = tapped_;
        tapped_ = -1;
        if (BarShown() && pen_.Press(hwnd(), Bar(), pt, top_, [this](int code) { Scroll(code); })) return 0;
        if (Dropped()) return Track(pt);
        tapped_ = HitTest(pt.y);
        OnTap(tapped_, false);
        // A double tap on an entry is two taps on it, not one on the bar or another entry first.
        if (msg == WM_LBUTTONDBLCLK && tapped_ >= 0 && tapped_ == first && (Style() & LBS_NOTIFY))
          NotifyCommand(LBN_DBLCLK);
        return 0;
      }
      case WM_MOUSEMOVE:
        if (Dropped() && pressed_) return Track({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (!pen_.Dragging()) return Control::Handle(msg, wParam, lParam);
        ScrollTo(pen_.DragTo(Bar(), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return 0;
      case WM_LBUTTONUP:
        if (Dropped() && !pen_.Dragging()) return OnDropRelease({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        [[fallthrough]];
      case WM_CANCELMODE:
        if (!pen_.Dragging()) return Control::Handle(msg, wParam, lParam);
        pen_.Release();
        if (!Dropped()) ReleaseCapture();  // a dropped list keeps it until it closes
        return 0;
      case WM_CAPTURECHANGED:  // something else took the mouse: a dropped list closes
        if (Dropped() && reinterpret_cast<HWND>(lParam) != hwnd()) EndDrop(-1);
        return 0;
      case WM_MOUSEWHEEL: ScrollTo(top_ + WheelLines(wParam)); return 0;
      case WM_VSCROLL: Scroll(LOWORD(wParam)); return 0;
      case WM_SIZE:  // a new height keeps the selection in view and no empty rows below the last
        EnsureVisible(Multiple() ? caret_ : cur_);
        return Control::Handle(msg, wParam, lParam);
      case WM_KEYDOWN: OnKey(static_cast<UINT>(wParam)); return 0;
      case WM_SETFOCUS: Invalidate(); NotifyCommand(LBN_SETFOCUS); return 0;
      case WM_KILLFOCUS: Invalidate(); NotifyCommand(LBN_KILLFOCUS); return 0;
      case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
      default: return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    HBRUSH brush = ParentBrush(dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
    FillRect(dc, &client, brush);
    for (int i = top_; i < Count(); ++i) {
      RECT rc = ItemRect(i);
      if (rc.top >= client.bottom) break;
      bool selected = IsSelected(i);
      if (OwnerDraw()) {
        UINT state = (selected ? ODS_SELECTED : 0) | (Focused() && i == caret_ ? ODS_FOCUS : 0);
        DRAWITEMSTRUCT dis{ParentKind(), static_cast<UINT>(Id()), static_cast<UINT>(i), ODA_DRAWENTIRE, state,
                           hwnd(), dc, rc, items_[static_cast<size_t>(i)].data};
        SendMessage(Parent(), WM_DRAWITEM, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&dis));
        continue;
      }
      if (selected) FillSys(dc, rc, COLOR_HIGHLIGHT);
      RECT text = rc;
      text.left += 2;
      DrawTextIn(dc, items_[static_cast<size_t>(i)].text, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                 selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
      if (Focused() && i == caret_ && Multiple()) DrawFocusRect(dc, &rc);
    }
    if (BarShown()) Bar().Paint(dc, top_, ScrollBarLayout::Part::kNone, Enabled());
  }

 private:
  static std::u16string Str(LPARAM l) {
    const auto* s = reinterpret_cast<LPCTSTR>(l);
    return s ? std::u16string(s) : std::u16string();
  }
  bool Multiple() const { return (Style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
  bool OwnerDraw() const { return (Style() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
  UINT ParentKind() const { return ODT_LISTBOX; }
  int Count() const { return static_cast<int>(items_.size()); }
  bool Valid(WPARAM i) const { return i < items_.size(); }
  bool IsSelected(int i) const { return Multiple() ? items_[static_cast<size_t>(i)].selected : i == cur_; }

  // Geometry.
  int ItemHeight() {
    if (itemHeight_ > 0) return itemHeight_;
    itemHeight_ = LineHeight() + 2;
    if (OwnerDraw()) {
      MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(Id()), 0, 0, static_cast<UINT>(itemHeight_), 0};
      SendMessage(Parent(), WM_MEASUREITEM, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&mis));
      if (mis.itemHeight > 0) itemHeight_ = static_cast<int>(mis.itemHeight);
    }
    return itemHeight_;
  }
  RECT ItemRect(int i) {
    RECT client = ClientRect();
    int top = (i - top_) * ItemHeight();
    return {client.left, top, client.right - (BarShown() ? GetSystemMetrics(SM_CXVSCROLL) : 0), top + ItemHeight()};
  }
  // With WS_VSCROLL the list draws its own bar at its right edge while it
  // holds more items than it shows.
  bool BarShown() { return (Style() & WS_VSCROLL) != 0 && Count() > VisibleCount(); }
  ScrollBarLayout Bar() {
    const RECT client = ClientRect();
    ScrollBarLayout bar;
    bar.area = {client.right - GetSystemMetrics(SM_CXVSCROLL), client.top, client.right, client.bottom};
    bar.max = Count() - 1;
    bar.page = static_cast<UINT>(VisibleCount());
    return bar;
  }
  // The top row, never so far down that rows stay empty below the last item.
  void ScrollTo(int top) {
    const int clamped = std::clamp(top, 0, std::max(0, Count() - VisibleCount()));
    if (clamped == top_) return;
    top_ = clamped;
    Invalidate();
  }
  // Scrolls by SB_* codes.
  void Scroll(int code) {
    switch (code) {
      case SB_LINEUP: return ScrollTo(top_ - 1);
      case SB_LINEDOWN: return ScrollTo(top_ + 1);
      case SB_PAGEUP: return ScrollTo(top_ - VisibleCount());
      case SB_PAGEDOWN: return ScrollTo(top_ + VisibleCount());
      case SB_TOP: return ScrollTo(0);
      case SB_BOTTOM: return ScrollTo(Count());
      default: return;
    }
  }
  int HitTest(int y) {
    int i = top_ + y / std::max(1, ItemHeight());
    return i >= 0 && i < Count() ? i : -1;
  }
  int VisibleCount() { return std::max(1, static_cast<int>(ClientRect().bottom) / std::max(1, ItemHeight())); }
  // Row i in view (none for -1), within the rows ScrollTo allows.
  void EnsureVisible(int i) {
    int top = top_;
    if (i >= 0 && i < top) top = i;
    if (i >= top + VisibleCount()) top = i - VisibleCount() + 1;
    ScrollTo(top);
  }

  LRESULT Insert(int at, const std::u16string& text, bool add) {
    size_t pos = items_.size();
    if (add && (Style() & LBS_SORT)) {
      pos = 0;
      while (pos < items_.size() && CompareNoCase(items_[pos].text, text) <= 0) ++pos;
    } else if (at >= 0) {
      if (static_cast<size_t>(at) > items_.size()) return LB_ERR;
      pos = static_cast<size_t>(at);
    }
    items_.insert(items_.begin() + static_cast<long>(pos), Item{text, 0, false});
    if (cur_ >= static_cast<int>(pos)) ++cur_;
    Invalidate();
    return static_cast<LRESULT>(pos);
  }

  LRESULT Find(int after, const std::u16string& text, bool exact) const {
    int n = Count();
    for (int k = 1; k <= n; ++k) {
      int i = ((after < 0 ? -1 : after) + k) % n;
      const auto& t = items_[static_cast<size_t>(i)].text;
      if (exact ? CompareNoCase(t, text) == 0 : (t.size() >= text.size() && CompareNoCase(t.substr(0, text.size()), text) == 0))
        return i;
    }
    return LB_ERR;
  }

  // A combo box's list while it is dropped (only they are pop-ups).
  bool Dropped() const { return (Style() & WS_POPUP) && IsWindowVisible(hwnd()); }
  bool Inside(POINT pt) const {
    const RECT rc = ClientRect();
    return PtInRect(&rc, pt) != FALSE;
  }
  // The entry under the pen in a dropped list, -1 outside it and on its bar.
  int EntryAt(POINT pt) {
    if (!Inside(pt) || (BarShown() && pt.x >= Bar().area.left)) return -1;
    return HitTest(pt.y);
  }
  // The pen pressed or moved in a dropped list: the entry under it is marked.
  LRESULT Track(POINT pt) {
    pressed_ = true;
    const int i = EntryAt(pt);
    if (i >= 0 && i != cur_) {
      cur_ = caret_ = i;
      Invalidate();
    }
    return 0;
  }
  // A release picks the entry under the pen; one elsewhere after a press in
  // the list ends it without a pick; the release of the tap that dropped the
  // list (the pen never pressed inside) leaves it open.
  LRESULT OnDropRelease(POINT pt) {
    const bool pressed = pressed_;
    pressed_ = false;
    if (BarShown() && Inside(pt) && pt.x >= Bar().area.left) return 0;  // the bar scrolled
    const int i = EntryAt(pt);
    if (i >= 0) return EndDrop(i);
    return pressed ? EndDrop(-1) : 0;
  }
  LRESULT EndDrop(int picked) {
    pressed_ = false;
    if (picked >= 0) cur_ = caret_ = picked;
    SendMessage(Parent(), kDropListEnded, static_cast<WPARAM>(picked), 0);
    return 0;
  }

  void OnTap(int i, bool) {
    if (!(Style() & LBS_NOSEL)) SetFocus(hwnd());
    if (i < 0 || (Style() & LBS_NOSEL)) return;
    caret_ = i;
    if (Multiple()) {
      items_[static_cast<size_t>(i)].selected = !items_[static_cast<size_t>(i)].selected;
    } else if (cur_ == i) {
      Invalidate();
      return;
    } else {
      cur_ = i;
    }
    Invalidate();
    if (Style() & LBS_NOTIFY) NotifyCommand(LBN_SELCHANGE);
  }

  void OnKey(UINT vk) {
    int from = Multiple() ? caret_ : cur_;
    int to = from;
    if (vk == VK_UP) to = std::max(0, from - 1);
    else if (vk == VK_DOWN) to = std::min(Count() - 1, from + 1);
    else if (vk == VK_HOME) to = 0;
    else if (vk == VK_END) to = Count() - 1;
    else if (vk == VK_SPACE && Multiple()) return OnTap(caret_, false);
    else return;
    if (to == from || to < 0) return;
    caret_ = to;
    EnsureVisible(to);
    if (!Multiple()) {
      cur_ = to;
      if (Style() & LBS_NOTIFY) NotifyCommand(LBN_SELCHANGE);
    }
    Invalidate();
  }

  std::vector<Item> items_;
  int cur_ = -1;
  int caret_ = 0;
  int top_ = 0;
  ScrollBarPen pen_;
  bool pressed_ = false;  // the pen went down inside a dropped list
  int tapped_ = -1;       // the entry the last tap went down on (-1: none, or the bar)
  int itemHeight_ = 0;
};

}  // namespace

void RegisterListBoxClass() { RegisterControl<ListBoxControl>(u"LISTBOX"); }

}  // namespace platform::controls
