// The month calendar a date picker drops down: a pop-up with the month and
// year between two arrows, the weekday names from the locale's first day of
// the week, and the days of the month in six rows. A tap on an arrow turns
// the month; a tap on a day, or anywhere outside, tells the picker
// (kDropCalendarPicked). The picker gives the shown date with kDropCalendarShow.
#include "platform/gui/controls/DropCalendar.h"

#include "platform/base/Clock.h"
#include "platform/base/Locale.h"
#include "platform/gui/controls/Control.h"
#include "platform/gui/controls/DateTimeFields.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>

namespace platform::controls {
namespace {

// Draws one month as a grid and turns taps on it into messages to the parent window. The month on
// view (year_, month_) is kept apart from the picked date (selected_), so the arrows turn pages
// without changing the choice. Painting, the day-rectangle message and hit testing take their
// rectangles from the same Header, Arrow, Cell and DayCell helpers, so what is drawn and what
// reacts stay aligned. DropCalendarSize measures the font separately and has to agree with
// RowHeight on the height of a row.
constexpr int kRows = 6;

int FirstDayOfWeek() {  // 0 = Monday .. 6 = Sunday
  TCHAR buf[4] = {};
  GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, buf, 4);
  // A failed call leaves buf zeroed, which is not a digit, so the week then starts on Sunday (6).
  return (buf[0] >= u'0' && buf[0] <= u'6') ? buf[0] - u'0' : 6;
}

class DropCalendar : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case kDropCalendarShow:
        if (lParam) {
          // The whole structure is kept, because OnTap hands its time of day back with the new
          // date.
          selected_ = *reinterpret_cast<const SYSTEMTIME*>(lParam);
          year_ = selected_.wYear;
          month_ = selected_.wMonth;
          Invalidate();
        }
        return 0;
      case kDropCalendarDayRect: {
        int day = static_cast<int>(wParam);
        if (!lParam || day < 1 || day > platform::DaysInMonth(year_, month_)) return FALSE;
        *reinterpret_cast<RECT*>(lParam) = DayCell(day);
        return TRUE;
      }
      // The coordinates are read as signed: with the capture held, a tap left of or above the
      // calendar arrives with negative values, which OnTap must see as outside.
      case WM_LBUTTONDOWN: OnTap({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
      case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
      default: return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    FillSys(dc, client, COLOR_WINDOW);
    RECT head = Header();
    FillSys(dc, head, COLOR_HIGHLIGHT);
    RECT prev = Arrow(false), next = Arrow(true);
    DrawTextIn(dc, u"\u25C0", prev, DT_SINGLELINE | DT_CENTER | DT_VCENTER, COLOR_HIGHLIGHTTEXT);
    DrawTextIn(dc, u"\u25B6", next, DT_SINGLELINE | DT_CENTER | DT_VCENTER, COLOR_HIGHLIGHTTEXT);
    // The title is formatted from the 1st, a day every month has; the selected day, say the 31st,
    // might not exist in the month on view.
    SYSTEMTIME first = FirstOfMonth();
    DrawTextIn(dc, FieldText({DateField::kMonth, u"MMMM"}, first) + u" " + FieldText({DateField::kYear, u"yyyy"}, first),
               head, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX, COLOR_HIGHLIGHTTEXT);
    int firstDay = FirstDayOfWeek();
    for (int col = 0; col < 7; ++col) {
      TCHAR name[32] = {};
      // The day-name constants run from Monday (1) to Sunday (7). With firstDay 6, column 0 takes
      // offset 6, Sunday, and column 1 wraps to offset 0, Monday.
      GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1 + static_cast<LCTYPE>((firstDay + col) % 7), name, 32);
      std::u16string shortName = std::u16string(name).substr(0, 2);
      DrawTextIn(dc, shortName, Cell(-1, col), DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX, COLOR_GRAYTEXT);
    }
    RECT rule = Cell(-1, 0);
    rule.top = rule.bottom - 1;
    // Seven whole-pixel columns can end short of the right edge, so the line is stretched to the
    // client's edge.
    rule.right = client.right;
    FillSys(dc, rule, COLOR_GRAYTEXT);
    SYSTEMTIME today{};
    GetLocalTime(&today);
    int days = platform::DaysInMonth(year_, month_);
    for (int day = 1; day <= days; ++day) {
      RECT cell = DayCell(day);
      // Year and month are compared too, or the same day number would light up in each month
      // turned to.
      bool selected = selected_.wYear == year_ && selected_.wMonth == month_ && selected_.wDay == day;
      if (selected) FillSys(dc, cell, COLOR_HIGHLIGHT);
      // Framed after the fill, so that today stays marked when it is also the selected day.
      if (today.wYear == year_ && today.wMonth == month_ && today.wDay == day) FrameRect(dc, &cell, GetSysColorBrush(COLOR_WINDOWTEXT));
      std::u16string text;
      // Digits come out last first and go in at the front: 23 gives "3", then "23".
      for (int v = day; v > 0; v /= 10) text.insert(text.begin(), static_cast<char16_t>(u'0' + v % 10));
      DrawTextIn(dc, text, cell, DT_SINGLELINE | DT_CENTER | DT_VCENTER, selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    }
  }

 private:
  SYSTEMTIME FirstOfMonth() const {
    SYSTEMTIME first{};
    first.wYear = static_cast<WORD>(year_);
    first.wMonth = static_cast<WORD>(month_);
    first.wDay = 1;
    NormalizeSystemTime(&first);
    return first;
  }
  // Empty cells before the 1st in the first row.
  int Lead() const {
    // SYSTEMTIME counts weekdays from Sunday = 0; this shifts them to Monday = 0. For a 1st on
    // Wednesday (3) it gives 2, and with weeks starting on Sunday (6) the lead is (2 - 6 + 7) % 7
    // = 3 empty cells.
    int monday0 = (FirstOfMonth().wDayOfWeek + 6) % 7;
    return (monday0 - FirstDayOfWeek() + 7) % 7;
  }
  // Geometry: a header row, a row of weekday names (row -1), six day rows.
  int RowHeight() const { return LineHeight() + platform::gdi::ScalePixels(4); }
  RECT Header() const {
    RECT c = ClientRect();
    return {c.left, c.top, c.right, c.top + RowHeight()};
  }
  RECT Arrow(bool next) const {
    RECT h = Header();
    int w = h.bottom - h.top;
    return next ? RECT{h.right - w, h.top, h.right, h.bottom} : RECT{h.left, h.top, h.left + w, h.bottom};
  }
  RECT Cell(int row, int col) const {
    RECT c = ClientRect();
    int w = (c.right - c.left) / 7, h = RowHeight();
    // Row -1 lands one row down, just under the header, and row 0 two rows down.
    int top = c.top + h * (row + 2);
    return {c.left + col * w, top, c.left + (col + 1) * w, top + h};
  }

  RECT DayCell(int day) const {
    // With a lead of 3, day 5 has index 7, so it opens the second row (row 1, column 0).
    int at = Lead() + day - 1;
    return Cell(at / 7, at % 7);
  }

  void Turn(int months) {
    // Counting in months carries over the year: January 2000 less one is 23999, which splits into
    // year 1999 and month 11 + 1 = 12.
    int m = year_ * 12 + (month_ - 1) + months;
    // SYSTEMTIME dates start in 1601; a turn past either end leaves the month as it is.
    if (m / 12 < 1601 || m / 12 > 9999) return;
    year_ = m / 12;
    month_ = m % 12 + 1;
    Invalidate();
  }
  void OnTap(POINT pt) {
    RECT client = ClientRect();
    if (!PtInRect(&client, pt)) {
      SendMessage(Parent(), kDropCalendarPicked, 0, 0);
      return;
    }
    RECT prev = Arrow(false), next = Arrow(true);
    if (PtInRect(&prev, pt)) return Turn(-1);
    if (PtInRect(&next, pt)) return Turn(1);
    int days = platform::DaysInMonth(year_, month_);
    for (int day = 1; day <= days; ++day) {
      RECT cell = DayCell(day);
      if (!PtInRect(&cell, pt)) continue;
      // Starts from the shown date to keep its time of day; only the date fields are replaced
      // before normalizing.
      SYSTEMTIME picked = selected_;
      picked.wYear = static_cast<WORD>(year_);
      picked.wMonth = static_cast<WORD>(month_);
      picked.wDay = static_cast<WORD>(day);
      NormalizeSystemTime(&picked);
      SendMessage(Parent(), kDropCalendarPicked, 0, reinterpret_cast<LPARAM>(&picked));
      return;
    }
  }

  // All zero until the first kDropCalendarShow, so no day matches it and none is highlighted.
  SYSTEMTIME selected_{};
  int year_ = 2000;
  int month_ = 1;
};

}  // namespace

LPCTSTR DropCalendarClass() {
  static const bool registered = (RegisterControl<DropCalendar>(u"DateTimeDropCalendar"), true);
  (void)registered;
  return u"DateTimeDropCalendar";
}

SIZE DropCalendarSize(HWND calendar) {
  HDC dc = GetDC(calendar);
  TEXTMETRIC tm{};
  SIZE wide{};
  {
    // The inner block ends the font's selection before the DC is released.
    gui::ScopedSelect font(dc, reinterpret_cast<HGDIOBJ>(SendMessage(calendar, WM_GETFONT, 0, 0)));
    GetTextMetrics(dc, &tm);
    wide = TextSize(dc, u"  September 2000  ");
  }
  ReleaseDC(calendar, dc);
  int row = (tm.tmHeight > 0 ? tm.tmHeight : 16) + platform::gdi::ScalePixels(4);
  // Wide enough for seven columns of about three characters, and for a long title between two
  // arrows, each as wide as a row is high.
  int width = std::max<int>(7 * (tm.tmAveCharWidth * 3 + platform::gdi::ScalePixels(6)), wide.cx + 2 * row);
  // A month can need six rows: a lead of 6 and 31 days fill 37 cells, two more than five rows
  // hold. The other two rows are the header and the weekday names.
  return {width + 2, row * (kRows + 2) + 2};
}

}  // namespace platform::controls
