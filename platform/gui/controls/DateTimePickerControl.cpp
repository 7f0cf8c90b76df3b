// The "SysDateTimePick32" class: a date or a time shown in fields of a
// display picture (the locale's short or long date, or time, by style; or
// the program's with DTM_SETFORMAT) that the user edits in place.
//
// A tap selects a field; Left/Right move between fields; Up/Down step the
// selected one (wrapping within it); digits type a value and move on when
// no further digit fits. DTS_SHOWNONE adds a check box: unchecked, the
// picker holds no date (GDT_NONE) and shows its text greyed; editing a
// field checks it again. A date picker drops a month calendar from its
// button (or F4): DTN_DROPDOWN before, DTN_CLOSEUP after; a day tapped
// there (or the shown day taken by Enter) becomes the date, a tap anywhere
// else (or Escape) just closes it. With
// DTS_UPDOWN (time pickers) the button is a pair of arrows stepping the
// selected field instead.
//
// Every change the user makes is told with DTN_DATETIMECHANGE; the program's
// own DTM_SETSYSTEMTIME is not. A program that answers a change by setting
// the same picture or the same time again (as dialogs do to switch a "None"
// text off) leaves the selected field and the digits typed so far alone.
// Focus changes are told with NM_SETFOCUS and NM_KILLFOCUS. A date outside
// the DTM_SETRANGE range is pulled into it. DTM_GETIDEALSIZE answers the
// size that shows the widest value of the present picture whole.
#include "platform/gui/controls/Control.h"

#include "platform/base/Clock.h"
#include "platform/gui/Activation.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/DateTimeFields.h"
#include "platform/gui/controls/DropCalendar.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>

namespace platform::controls {
namespace {

class DateTimePickerControl : public Control {
 public:
  explicit DateTimePickerControl(HWND hwnd) : Control(hwnd) {
    GetLocalTime(&st_);
    st_.wMilliseconds = 0;
  }

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_CREATE:
        SetPicture(nullptr);
        return 0;
      case WM_DESTROY:
        if (calendar_) DestroyWindow(calendar_);
        calendar_ = nullptr;
        return 0;
      case DTM_GETSYSTEMTIME:
        if (!lParam) return GDT_ERROR;
        if (!valid_) return GDT_NONE;
        *reinterpret_cast<SYSTEMTIME*>(lParam) = st_;
        return GDT_VALID;
      case DTM_SETSYSTEMTIME: return SetTime(static_cast<DWORD>(wParam), reinterpret_cast<const SYSTEMTIME*>(lParam));
      case DTM_SETRANGE: return SetRange(static_cast<DWORD>(wParam), reinterpret_cast<const SYSTEMTIME*>(lParam));
      case DTM_GETRANGE:
        if (lParam) {
          auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
          out[0] = (rangeFlags_ & GDTR_MIN) ? min_ : SYSTEMTIME{};
          out[1] = (rangeFlags_ & GDTR_MAX) ? max_ : SYSTEMTIME{};
        }
        return rangeFlags_;
      case DTM_SETFORMAT: SetPicture(reinterpret_cast<LPCTSTR>(lParam)); return TRUE;
      case DTM_GETMONTHCAL: return reinterpret_cast<LRESULT>(dropped_ ? calendar_ : nullptr);
      case DTM_GETIDEALSIZE:
        if (!lParam) return FALSE;
        *reinterpret_cast<SIZE*>(lParam) = IdealSize();
        return TRUE;
      case kDropCalendarPicked:
        if (lParam) OnPicked(*reinterpret_cast<const SYSTEMTIME*>(lParam));
        else Drop(false);
        return 0;
      case WM_LBUTTONDOWN: OnTap({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
      case WM_KEYDOWN: OnKey(static_cast<UINT>(wParam)); return 0;
      case WM_CHAR: OnChar(static_cast<char16_t>(wParam)); return 0;
      case WM_SETFOCUS: {
        Invalidate();
        NMHDR nm{};
        NotifyParent(&nm, NM_SETFOCUS);
        return 0;
      }
      case WM_KILLFOCUS: {
        typed_.clear();
        Invalidate();
        Drop(false);
        NMHDR nm{};
        NotifyParent(&nm, NM_KILLFOCUS);
        return 0;
      }
      case WM_SIZE: Invalidate(); return 0;
      case WM_GETDLGCODE:  // Enter and Escape close an open calendar, not the dialog
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (dropped_ ? DLGC_WANTMESSAGE : 0);
      default: return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    RECT field = client;
    FillRect(dc, &field, ParentBrush(dc, WM_CTLCOLOREDIT, COLOR_WINDOW));
    DrawEdge(dc, &field, EDGE_SUNKEN, BF_RECT);
    if (HasCheck()) {
      RECT box = CheckRect();
      DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (valid_ ? DFCS_CHECKED : 0) | (Enabled() ? 0 : DFCS_INACTIVE));
    }
    bool active = valid_ && Enabled();
    std::vector<RECT> rects = FieldRects(dc);
    for (size_t i = 0; i < fields_.size(); ++i) {
      bool selected = static_cast<int>(i) == sel_ && Focused() && active;
      if (selected) FillSys(dc, rects[i], COLOR_HIGHLIGHT);
      DrawTextIn(dc, FieldText(fields_[i], st_), rects[i], DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                 selected ? COLOR_HIGHLIGHTTEXT : active ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    }
    UINT off = Enabled() ? 0 : DFCS_INACTIVE;
    if (UpDown()) {
      RECT up = ArrowRect(true), down = ArrowRect(false);
      DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP | off);
      DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN | off);
    } else {
      RECT button = ButtonRect();
      DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | off | (dropped_ ? DFCS_PUSHED : 0));
    }
  }

 private:
  bool HasCheck() const { return (Style() & DTS_SHOWNONE) != 0; }
  bool UpDown() const { return (Style() & DTS_UPDOWN) != 0; }
  bool Editable(int i) const { return i >= 0 && i < static_cast<int>(fields_.size()) && IsEditable(fields_[static_cast<size_t>(i)].kind); }

  // Geometry: the check box at the left, the button (or arrows) at the
  // right, and the fields side by side between them.
  int Inset() const { return platform::gdi::ScalePixels(2); }
  RECT ButtonRect() const {
    RECT c = ClientRect();
    return {c.right - GetSystemMetrics(SM_CXVSCROLL) - Inset(), c.top + Inset(), c.right - Inset(), c.bottom - Inset()};
  }
  RECT ArrowRect(bool up) const {
    RECT b = ButtonRect();
    int mid = (b.top + b.bottom) / 2;
    return up ? RECT{b.left, b.top, b.right, mid} : RECT{b.left, mid, b.right, b.bottom};
  }
  RECT CheckRect() const {
    RECT c = ClientRect();
    int size = std::min<int>(c.bottom - c.top - 2 * Inset(), LineHeight());
    int top = (c.top + c.bottom - size) / 2;
    return {c.left + 2 * Inset(), top, c.left + 2 * Inset() + size, top + size};
  }
  std::vector<RECT> FieldRects(HDC dc) const {
    RECT c = ClientRect();
    int x = (HasCheck() ? CheckRect().right : c.left) + 2 * Inset();
    std::vector<RECT> rects;
    for (const auto& f : fields_) {
      int w = TextSize(dc, FieldText(f, st_)).cx;
      rects.push_back({x, c.top + Inset(), x + w, c.bottom - Inset()});
      x += w;
    }
    return rects;
  }
  // The size at which every value of the picture shows whole: each field at
  // its widest text, the check box before them and the button after.
  SIZE IdealSize() const {
    HDC dc = GetDC(hwnd());
    int fields = 0;
    {
      gui::ScopedSelect font(dc, Font());
      for (const auto& f : fields_) {
        int widest = 0;
        for (const std::u16string& text : FieldTexts(f)) widest = std::max<int>(widest, TextSize(dc, text).cx);
        fields += widest;
      }
    }
    ReleaseDC(hwnd(), dc);
    const RECT c = ClientRect();
    const int left = (HasCheck() ? CheckRect().right - c.left : 0) + 2 * Inset();
    const int button = GetSystemMetrics(SM_CXVSCROLL) + Inset();
    return {left + fields + button, LineHeight() + 4 * Inset()};
  }
  int FieldAt(POINT pt) const {
    HDC dc = GetDC(hwnd());
    std::vector<RECT> rects;
    {
      gui::ScopedSelect font(dc, Font());
      rects = FieldRects(dc);
    }
    ReleaseDC(hwnd(), dc);
    int best = -1;
    for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
      if (!Editable(i)) continue;
      if (pt.x >= rects[static_cast<size_t>(i)].left) best = i;  // the last field starting left of the tap
      if (pt.x < rects[static_cast<size_t>(i)].right) break;
      if (best < 0) best = i;
    }
    return best;
  }

  void SetPicture(LPCTSTR picture) {
    std::vector<DateField> fields = ParseDatePicture(picture ? std::u16string(picture) : DefaultDatePicture(Style()));
    if (SameFields(fields, fields_)) return Invalidate();
    fields_ = std::move(fields);
    sel_ = -1;
    for (int i = 0; i < static_cast<int>(fields_.size()) && sel_ < 0; ++i)
      if (Editable(i)) sel_ = i;
    typed_.clear();
    Invalidate();
  }

  static bool SameFields(const std::vector<DateField>& a, const std::vector<DateField>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const DateField& x, const DateField& y) {
      return x.kind == y.kind && x.picture == y.picture;
    });
  }

  LRESULT SetTime(DWORD flag, const SYSTEMTIME* st) {
    if (flag == GDT_NONE) {
      if (!HasCheck()) return FALSE;
      valid_ = false;
      Invalidate();
      return TRUE;
    }
    if (flag != GDT_VALID || !st) return FALSE;
    SYSTEMTIME t = *st;
    if (!NormalizeSystemTime(&t)) return FALSE;
    t = Clamp(t);
    if (!valid_ || CompareSystemTime(t, st_) != 0) typed_.clear();
    st_ = t;
    valid_ = true;
    Invalidate();
    if (calendar_) SendMessage(calendar_, kDropCalendarShow, 0, reinterpret_cast<LPARAM>(&st_));
    return TRUE;
  }
  LRESULT SetRange(DWORD flags, const SYSTEMTIME* range) {
    if (!range) return FALSE;
    rangeFlags_ = flags & (GDTR_MIN | GDTR_MAX);
    min_ = range[0];
    max_ = range[1];
    st_ = Clamp(st_);
    Invalidate();
    return TRUE;
  }
  SYSTEMTIME Clamp(const SYSTEMTIME& t) const {
    if ((rangeFlags_ & GDTR_MIN) && CompareSystemTime(t, min_) < 0) return min_;
    if ((rangeFlags_ & GDTR_MAX) && CompareSystemTime(t, max_) > 0) return max_;
    return t;
  }

  // A change the user made: stored, shown, told to the parent.
  void Change(const SYSTEMTIME& t, bool valid) {
    st_ = Clamp(t);
    valid_ = valid;
    Invalidate();
    if (calendar_) SendMessage(calendar_, kDropCalendarShow, 0, reinterpret_cast<LPARAM>(&st_));
    NMDATETIMECHANGE nm{};
    nm.dwFlags = valid_ ? GDT_VALID : GDT_NONE;
    nm.st = st_;
    NotifyParent(&nm.nmhdr, DTN_DATETIMECHANGE);
  }
  void Step(int delta) {
    if (!Editable(sel_)) return;
    typed_.clear();
    Change(StepField(fields_[static_cast<size_t>(sel_)].kind, st_, delta), true);
  }
  void Move(int direction) {
    for (int i = sel_ + direction; i >= 0 && i < static_cast<int>(fields_.size()); i += direction) {
      if (Editable(i)) {
        sel_ = i;
        break;
      }
    }
    typed_.clear();
    Invalidate();
  }

  void Drop(bool drop) {
    if (drop == dropped_ || UpDown()) return;
    NMHDR nm{};
    if (!drop) {
      dropped_ = false;
      if (calendar_ && GetCapture() == calendar_) ReleaseCapture();
      if (calendar_) ShowWindow(calendar_, SW_HIDE);
      Invalidate();
      NotifyParent(&nm, DTN_CLOSEUP);
      return;
    }
    NotifyParent(&nm, DTN_DROPDOWN);
    if (!calendar_) {
      calendar_ = CreateWindowEx(WS_EX_TOPMOST, DropCalendarClass(), u"", WS_POPUP | WS_BORDER, 0, 0, 10, 10, hwnd(),
                                 nullptr, nullptr, nullptr);
      if (!calendar_) return;
      SendMessage(calendar_, kSetNotifyWindow, reinterpret_cast<WPARAM>(hwnd()), 0);
      SendMessage(calendar_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
    }
    SYSTEMTIME shown = st_;
    SendMessage(calendar_, kDropCalendarShow, 0, reinterpret_cast<LPARAM>(&shown));
    RECT w{};
    GetWindowRect(hwnd(), &w);
    SIZE size = DropCalendarSize(calendar_);
    POINT at = platform::gdi::DropDownOrigin(w, size, (Style() & DTS_RIGHTALIGN) != 0);
    SetWindowPos(calendar_, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    SetCapture(calendar_);  // a tap anywhere else closes it
    dropped_ = true;
    Invalidate();
  }
  void OnPicked(const SYSTEMTIME& picked) {
    SYSTEMTIME t = st_;
    t.wYear = picked.wYear;
    t.wMonth = picked.wMonth;
    t.wDay = picked.wDay;
    NormalizeSystemTime(&t);
    Change(t, true);
    Drop(false);
  }

  void OnTap(POINT pt) {
    SetFocus(hwnd());
    RECT check = CheckRect(), button = ButtonRect();
    if (HasCheck() && pt.x < check.right + Inset()) {
      typed_.clear();
      return Change(st_, !valid_);
    }
    if (PtInRect(&button, pt)) {
      if (!UpDown()) return Drop(!dropped_);
      RECT up = ArrowRect(true);
      return Step(PtInRect(&up, pt) ? 1 : -1);
    }
    int i = FieldAt(pt);
    if (i >= 0 && i != sel_) {
      sel_ = i;
      typed_.clear();
      Invalidate();
    }
  }

  void OnKey(UINT vk) {
    if (dropped_) {
      // Enter chooses the day shown, as a tap on it does; Escape and F4 only close.
      if (vk == VK_RETURN) return OnPicked(st_);
      if (vk == VK_ESCAPE || vk == VK_F4) return Drop(false);
      int days = vk == VK_LEFT ? -1 : vk == VK_RIGHT ? 1 : vk == VK_UP ? -7 : vk == VK_DOWN ? 7 : 0;
      if (!days) return;
      DATE d = 0;
      SYSTEMTIME t{};
      if (SystemTimeToVariantTime(&st_, &d) && VariantTimeToSystemTime(d + days, &t)) {
        t.wMilliseconds = st_.wMilliseconds;
        Change(t, true);
      }
      return;
    }
    switch (vk) {
      case VK_LEFT: return Move(-1);
      case VK_RIGHT: return Move(1);
      case VK_UP: return Step(1);
      case VK_DOWN: return Step(-1);
      case VK_F4: return Drop(true);
      default: return;
    }
  }

  void OnChar(char16_t c) {
    if (c == u' ' && HasCheck()) return Change(st_, !valid_);
    if (!Editable(sel_)) return;
    const DateField& field = fields_[static_cast<size_t>(sel_)];
    if (field.kind == DateField::kAmPm && (c == u'a' || c == u'A' || c == u'p' || c == u'P')) {
      bool pm = c == u'p' || c == u'P';
      if ((st_.wHour >= 12) != pm) Step(1);
      return;
    }
    if (c < u'0' || c > u'9') return;
    typed_ += c;
    SYSTEMTIME t = st_;
    bool complete = false;
    bool ok = TypeIntoField(field, typed_, &t, &complete);
    if (!ok && typed_.size() >= FieldDigits(field)) {  // no such value: start again with this digit
      typed_ = std::u16string(1, c);
      ok = TypeIntoField(field, typed_, &t, &complete);
    }
    if (ok) Change(t, true);
    if (complete) {
      typed_.clear();
      Move(1);
    }
  }

  SYSTEMTIME st_{};
  bool valid_ = true;
  std::vector<DateField> fields_;
  int sel_ = -1;
  std::u16string typed_;
  DWORD rangeFlags_ = 0;
  SYSTEMTIME min_{};
  SYSTEMTIME max_{};
  HWND calendar_ = nullptr;
  bool dropped_ = false;
};

}  // namespace

void RegisterDateTimePickerClass() { RegisterControl<DateTimePickerControl>(u"SysDateTimePick32"); }

}  // namespace platform::controls
