/*
 * Checks the date and time picker on two levels. The first tests call the field functions directly
 * with tables of cases: splitting a picture into fields, listing a field's texts, stepping a value
 * and taking typed digits. The later ones make a real SysDateTimePick32 window, drive it with
 * keys, taps and DTM_ messages, then read the date back and count the notices its parent received.
 * Texts and field order depend on the locale, so a scoped test locale has to be in force before a
 * picker is made or a text is asked for.
 */
#include "tests/platform/ControlTestSupport.h"

#include "platform/base/Locale.h"
#include "platform/base/Utf.h"
#include "platform/gui/controls/DateTimeFields.h"
#include "platform/gui/controls/DropCalendar.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>

namespace vorbel::test {
namespace {

using platform::controls::DateField;

// SYSTEMTIME keeps the weekday between month and day. It goes in as 0 here and NormalizeSystemTime
// gets the finished value, so callers give calendar numbers alone.
SYSTEMTIME Day(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
  SYSTEMTIME st{static_cast<WORD>(y), static_cast<WORD>(m), 0, static_cast<WORD>(d), static_cast<WORD>(h),
                static_cast<WORD>(min), static_cast<WORD>(s), 0};
  platform::controls::NormalizeSystemTime(&st);
  return st;
}
bool Same(const SYSTEMTIME& a, const SYSTEMTIME& b) { return platform::controls::CompareSystemTime(a, b) == 0; }

// Case matters in a picture: M is the month and m the minute, h the 12-hour clock and H the
// 24-hour one. The number of letters picks the form, so dd is a day number but dddd a day name.
TEST(DateTimeFieldsTest, PicturesSplitIntoFieldsAndLiterals) {
  struct Case {
    const char16_t* picture;
    std::vector<DateField::Kind> kinds;
  } cases[] = {
      {u"M/d/yyyy", {DateField::kMonth, DateField::kLiteral, DateField::kDay, DateField::kLiteral, DateField::kYear}},
      {u"h:mm tt", {DateField::kHour12, DateField::kLiteral, DateField::kMinute, DateField::kLiteral, DateField::kAmPm}},
      {u"dddd, HH:ss", {DateField::kDayName, DateField::kLiteral, DateField::kHour24, DateField::kLiteral, DateField::kSecond}},
      {u"'None'", {DateField::kLiteral}},
      {u"dd'd''s'", {DateField::kDay, DateField::kLiteral}},
  };
  for (const Case& c : cases) {
    auto fields = platform::controls::ParseDatePicture(c.picture);
    std::vector<DateField::Kind> kinds;
    for (const auto& f : fields) kinds.push_back(f.kind);
    EXPECT_EQ(kinds, c.kinds);
  }
  EXPECT_EQ(platform::controls::ParseDatePicture(u"'None'")[0].picture, u"None");
  // Inside quotes a doubled quote stands for one quote character, and letters there are plain
  // text. So 'd''s' is a single literal reading d's, not another day field.
  EXPECT_EQ(platform::controls::ParseDatePicture(u"dd'd''s'")[1].picture, u"d's");
}

// What a field can show, for measuring its widest: each value once.
TEST(DateTimeFieldsTest, AFieldsTextsHoldEveryValueItShows) {
  // Month names, day names and AM/PM come from the locale, so it is fixed for the whole test.
  platform::ScopedTestLocale locale{LCID_EN_US};
  struct Case {
    DateField field;
    size_t count;
    std::vector<std::u16string> among;
  } cases[] = {
      {{DateField::kMonth, u"M"}, 12, {u"1", u"10", u"12"}},
      {{DateField::kMonth, u"MMM"}, 12, {u"Jan", u"May", u"Dec"}},
      {{DateField::kDay, u"dd"}, 31, {u"01", u"28", u"31"}},
      {{DateField::kDayName, u"dddd"}, 7, {u"Wednesday", u"Sunday"}},
      {{DateField::kHour12, u"h"}, 12, {u"12", u"10", u"9"}},
      {{DateField::kMinute, u"mm"}, 60, {u"00", u"59"}},
      {{DateField::kAmPm, u"tt"}, 2, {u"AM", u"PM"}},
      {{DateField::kYear, u"yy"}, 100, {u"00", u"26", u"99"}},
      {{DateField::kYear, u"yyyy"}, 110, {u"2026", u"1601", u"8888", u"9999"}},
      {{DateField::kLiteral, u"/"}, 1, {u"/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.field.picture));
    const std::vector<std::u16string> texts = platform::controls::FieldTexts(c.field);
    // The count catches duplicates and extra values, which the search for a few known texts below
    // would miss.
    EXPECT_EQ(texts.size(), c.count);
    for (const std::u16string& text : c.among)
      EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << platform::Utf16ToUtf8(text);
  }
}

// A step changes its own field and does not carry into the next: December 31 plus one day is
// December 1. A day the new month lacks is cut to its last, so January 31 plus a month is February
// 28. The year does not wrap but stops at 9999, and AM/PM moves the hour by 12, from 9:30 to
// 21:30.
TEST(DateTimeFieldsTest, StepsWrapInsideTheirField) {
  struct Case {
    DateField::Kind kind;
    SYSTEMTIME from;
    int delta;
    SYSTEMTIME to;
  } cases[] = {
      {DateField::kDay, Day(2026, 12, 31), 1, Day(2026, 12, 1)},
      {DateField::kDay, Day(2024, 2, 1), -1, Day(2024, 2, 29)},
      {DateField::kMonth, Day(2026, 1, 31), 1, Day(2026, 2, 28)},
      {DateField::kMonth, Day(2026, 1, 5), -1, Day(2026, 12, 5)},
      {DateField::kYear, Day(9999, 3, 1), 1, Day(9999, 3, 1)},
      {DateField::kYear, Day(2024, 2, 29), 1, Day(2025, 2, 28)},
      {DateField::kHour12, Day(2026, 5, 5, 23), 1, Day(2026, 5, 5, 0)},
      {DateField::kMinute, Day(2026, 5, 5, 1, 0), -1, Day(2026, 5, 5, 1, 59)},
      {DateField::kAmPm, Day(2026, 5, 5, 9, 30), 1, Day(2026, 5, 5, 21, 30)},
  };
  for (const Case& c : cases) {
    SYSTEMTIME got = platform::controls::StepField(c.kind, c.from, c.delta);
    EXPECT_TRUE(Same(got, c.to)) << c.kind << " " << got.wYear << "-" << got.wMonth << "-" << got.wDay << " " << got.wHour;
  }
  // Weekdays count from Sunday as 0. The step must work the weekday out again, since December 31,
  // 2026 is a Thursday and December 1 a Tuesday.
  EXPECT_EQ(platform::controls::StepField(DateField::kDay, Day(2026, 12, 31), 1).wDayOfWeek, 2);  // a Tuesday
}

// ok says the digits made a value that was stored; complete says no further digit could fit. A day
// of 1 may still become 10 to 19, so it is stored but not complete, while 4 can't grow and is.
// Digits that are refused leave the old value: 31 in June keeps the 15th, and 20 in a four-digit
// year keeps 2026.
TEST(DateTimeFieldsTest, TypedDigitsSetAFieldAndSayWhenItIsFull) {
  struct Case {
    DateField field;
    const char16_t* digits;
    bool ok;
    bool complete;
    int value;  // the field's value after
  } cases[] = {
      {{DateField::kDay, u"d"}, u"1", true, false, 1},
      {{DateField::kDay, u"d"}, u"4", true, true, 4},
      {{DateField::kDay, u"d"}, u"31", false, false, 15},  // June has 30 days
      {{DateField::kMonth, u"M"}, u"12", true, true, 12},
      {{DateField::kMonth, u"M"}, u"0", false, false, 6},
      {{DateField::kYear, u"yyyy"}, u"20", false, false, 2026},
      {{DateField::kYear, u"yyyy"}, u"2031", true, true, 2031},
      {{DateField::kYear, u"yy"}, u"31", true, true, 2031},
      {{DateField::kHour12, u"h"}, u"9", true, true, 21},  // keeps the afternoon
      {{DateField::kMinute, u"mm"}, u"5", true, false, 5},
  };
  for (const Case& c : cases) {
    // The afternoon start matters for the 12-hour case: typing 9 at 14:45 gives 21, not 9.
    SYSTEMTIME st = Day(2026, 6, 15, 14, 45);
    bool complete = false;
    EXPECT_EQ(platform::controls::TypeIntoField(c.field, c.digits, &st, &complete), c.ok) << c.field.kind;
    EXPECT_EQ(complete, c.complete) << c.field.kind;
    // Kinds not named here fall through to wHour, which counts 0 to 23 even for a 12-hour field.
    int value = c.field.kind == DateField::kDay ? st.wDay : c.field.kind == DateField::kMonth ? st.wMonth
              : c.field.kind == DateField::kYear ? st.wYear : c.field.kind == DateField::kMinute ? st.wMinute : st.wHour;
    EXPECT_EQ(value, c.value) << c.field.kind << " " << static_cast<char>(c.digits[0]);
  }
}

// Makes pickers and reads them back through window messages, the same way a program would. The
// locale member is built before a test's body runs and outlives it, so its pickers start with the
// en-US field order.
class DateTimePickerTest : public ControlTest {
 protected:
  HWND MakePicker(DWORD style, const SYSTEMTIME& st) {
    HWND p = Make(u"SysDateTimePick32", u"", style, 10, 10, 300, 40, 80);
    SendMessage(p, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    return p;
  }
  // The date and the message's result are separate answers: the result tells GDT_VALID from
  // GDT_NONE. Callers that care about the date alone leave status null.
  static SYSTEMTIME Get(HWND p, LRESULT* status = nullptr) {
    SYSTEMTIME st{};
    LRESULT r = SendMessage(p, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    if (status) *status = r;
    return st;
  }
  platform::ScopedTestLocale locale_{LCID_EN_US};
};

TEST_F(DateTimePickerTest, KeysAndDigitsEditTheFieldsAndEachChangeIsTold) {
  HWND p = MakePicker(DTS_SHORTDATEFORMAT, Day(2026, 12, 12));
  EXPECT_TRUE(notices_.empty());  // the program's own setting is not told
  SetFocus(p);
  // A picker that gets the focus starts on its first field, the month in en-US. December wraps to
  // January and the year stays 2026.
  Key(p, VK_UP);  // month
  EXPECT_TRUE(Same(Get(p), Day(2026, 1, 12)));
  Key(p, VK_RIGHT);
  Key(p, VK_DOWN);  // day
  EXPECT_TRUE(Same(Get(p), Day(2026, 1, 11)));
  // The two steps are told; moving to another field with the arrow is not a change.
  EXPECT_EQ(Count(WM_NOTIFY, DTN_DATETIMECHANGE), 2);
  Key(p, VK_LEFT);
  // No month starts with 3, so one digit fills the month and the next goes to the day. 25 fills
  // the day, and 2027 lands in the year without any arrow key.
  Type(p, u"3" u"25" u"2027");  // March 25th, 2027, moving on field by field
  EXPECT_TRUE(Same(Get(p), Day(2027, 3, 25)));
  Type(p, u"99");  // no such year yet: nothing changes
  EXPECT_TRUE(Same(Get(p), Day(2027, 3, 25)));
}

// A dialog that answers each change by setting the picture and the date
// again (as the task's due date does to switch its "None" text off): the
// keys still go to the field the person selected, and typed digits add up.
TEST_F(DateTimePickerTest, APictureAndDateSetAgainLeaveTheSelectedFieldAndTheTypedDigits) {
  HWND owner = MakePaintWindow(parent_, WS_CHILD | WS_VISIBLE, 0, 0, 400, 100, [](HWND, UINT msg, WPARAM, LPARAM l, LRESULT*) {
    // Other messages pass through here too, so the pointer is read only after msg is known to be
    // WM_NOTIFY. The notice header comes first in the struct, which lets its code be checked
    // before st is used.
    const auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(l);
    if (msg == WM_NOTIFY && change->nmhdr.code == DTN_DATETIMECHANGE) {
      SendMessage(change->nmhdr.hwndFrom, DTM_SETFORMAT, 0, 0);
      // A date set by the program sends no change notice; otherwise this answer would call itself
      // again without end.
      SendMessage(change->nmhdr.hwndFrom, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&change->st));
    }
    return false;
  });
  struct Case {
    const char* what;
    std::vector<UINT> keys;     // arrow keys first
    std::u16string typed;       // then these characters
    SYSTEMTIME expected;
  } cases[] = {
      {"the day stepped twice", {VK_RIGHT, VK_UP, VK_UP}, u"", Day(2026, 2, 19)},
      {"the day typed", {VK_RIGHT}, u"18", Day(2026, 2, 18)},
      {"month, day and year typed", {}, u"3" u"25" u"2027", Day(2027, 3, 25)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The picker must be a child of owner, because its notices go to its parent and the answer
    // above has to run between the keys.
    HWND p = CreateWindowEx(0, u"SysDateTimePick32", u"", WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT, 10, 10, 300, 40,
                            owner, nullptr, nullptr, nullptr);
    SYSTEMTIME start = Day(2026, 2, 17);
    SendMessage(p, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&start));
    SetFocus(p);
    // A new picker per case starts on the month again, so VK_RIGHT reaches the day. In the first
    // case two steps then take the 17th to the 19th; a selection lost after the first step would
    // move the month instead.
    for (UINT vk : c.keys) Key(p, vk);
    Type(p, c.typed);
    SYSTEMTIME got = Get(p);
    EXPECT_TRUE(Same(got, c.expected)) << got.wMonth << "/" << got.wDay << "/" << got.wYear;
    DestroyWindow(p);
  }
}

TEST_F(DateTimePickerTest, TheCheckBoxSwitchesToNoDateAndBack) {
  HWND p = MakePicker(DTS_SHOWNONE, Day(2026, 12, 12));
  LRESULT status = 0;
  Get(p, &status);
  EXPECT_EQ(status, static_cast<LRESULT>(GDT_VALID));
  Tap(p, 12, 20);  // the check box
  Get(p, &status);
  EXPECT_EQ(status, static_cast<LRESULT>(GDT_NONE));
  // Switching to no date counts as a change and is told once.
  EXPECT_EQ(Count(WM_NOTIFY, DTN_DATETIMECHANGE), 1);
  Key(p, VK_UP);  // editing a field checks it again
  EXPECT_TRUE(Same(Get(p, &status), Day(2027, 1, 12)) || Same(Get(p, &status), Day(2026, 1, 12)));
  EXPECT_EQ(status, static_cast<LRESULT>(GDT_VALID));
  EXPECT_TRUE(SendMessage(p, DTM_SETSYSTEMTIME, GDT_NONE, 0));

  HWND plain = MakePicker(0, Day(2026, 12, 12));
  EXPECT_FALSE(SendMessage(plain, DTM_SETSYSTEMTIME, GDT_NONE, 0));  // only with a check box
  SYSTEMTIME bad = Day(2026, 12, 12);
  // The month is spoiled after Day() has returned, so its normalizing never sees 13 and the picker
  // gets the bad value as it is.
  bad.wMonth = 13;
  EXPECT_FALSE(SendMessage(plain, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&bad)));
  // Without a place to write the date the message fails with GDT_ERROR.
  EXPECT_EQ(SendMessage(plain, DTM_GETSYSTEMTIME, 0, 0), GDT_ERROR);
}

TEST_F(DateTimePickerTest, ATimePickerStepsWithItsArrowsAndTypedDigits) {
  HWND p = MakePicker(DTS_TIMEFORMAT, Day(2026, 12, 12, 14, 15, 0));
  // With this picture the fields are the hour, the minute and AM/PM; the date is held but can't be
  // reached by keys.
  SendMessage(p, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(u"h:mm tt"));
  SetFocus(p);
  // The arrows sit at the right end of the 300 by 40 picker: y = 5 falls in the upper one and y =
  // 35 in the lower.
  Tap(p, 290, 5);  // the upper arrow steps the hour
  EXPECT_EQ(Get(p).wHour, 15);
  Tap(p, 290, 35);
  EXPECT_EQ(Get(p).wHour, 14);
  // 9 fills the hour but keeps the afternoon, giving 21. 05 fills the minute, and the letter a
  // then moves AM/PM to the morning, back to 9.
  Type(p, u"9" u"05" u"a");  // 9:05 in the morning
  SYSTEMTIME st = Get(p);
  EXPECT_EQ(st.wHour, 9);
  EXPECT_EQ(st.wMinute, 5);
  EXPECT_EQ(st.wDay, 12);  // the date stays
}

TEST_F(DateTimePickerTest, TheRangeHoldsTheDateAndTheFormatCanBeText) {
  HWND p = MakePicker(0, Day(2026, 6, 15));
  SYSTEMTIME range[2] = {Day(2026, 1, 1), Day(2026, 12, 31)};
  SendMessage(p, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
  SYSTEMTIME late = Day(2030, 1, 1);
  SendMessage(p, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&late));
  // A date past the limit is not refused but pulled back to the nearest end of the range.
  EXPECT_TRUE(Same(Get(p), Day(2026, 12, 31)));
  SetFocus(p);
  // The stepping starts from December 31: the day wraps to December 1, then the month to January
  // 1. Both dates lie inside the range, so the limits do not interfere.
  Key(p, VK_RIGHT);
  Key(p, VK_UP);  // 31 wraps to the 1st
  Key(p, VK_LEFT);
  Key(p, VK_UP);  // December wraps to January
  EXPECT_TRUE(Same(Get(p), Day(2026, 1, 1)));
  SYSTEMTIME got[2] = {};
  // The result says which limits are set, in the same flags DTM_SETRANGE took.
  EXPECT_EQ(SendMessage(p, DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(got)), static_cast<LRESULT>(GDTR_MIN | GDTR_MAX));

  // A literal picture shows its text; the date behind it stays.
  RECT rc{};
  GetClientRect(p, &rc);
  // Leaves out the border and 40 pixels on the right, so the button does not count as text.
  RECT text{4, 4, rc.right - 40, rc.bottom - 4};
  // Counts background pixels, so the more a text covers, the smaller the number.
  auto blankPixels = [&](LPCTSTR picture) {
    SendMessage(p, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(picture));
    return CountColor(p, text, GetSysColor(COLOR_WINDOW));
  };
  // The initializers run from left to right, and each sets its picture before counting. The blank
  // literal gives the count without text, and the null picture brings back the locale's own.
  int empty = blankPixels(u"' '"), none = blankPixels(u"'None'"), date = blankPixels(nullptr);
  EXPECT_GT(empty, none);
  EXPECT_GT(none, date);  // "1/1/2026" covers more than "None"
  SendMessage(p, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(u"'None'"));
  Key(p, VK_UP);  // nothing to edit
  EXPECT_TRUE(Same(Get(p), Day(2026, 1, 1)));
}

// The ideal size holds the widest value of the present picture: with it,
// two-digit months, days and hours and the longer of AM/PM end before the
// button, and the width spent past the text stays small. It is the same
// whatever value the picker holds.
TEST_F(DateTimePickerTest, TheIdealSizeShowsTheWidestValueWhole) {
  struct Case {
    DWORD style;
    const char16_t* picture;  // null: the style's own
    SYSTEMTIME widest;
  } cases[] = {
      {DTS_SHORTDATEFORMAT | DTS_SHOWNONE, nullptr, Day(2026, 12, 28)},
      {DTS_SHORTDATEFORMAT, nullptr, Day(2026, 12, 28)},
      {DTS_TIMEFORMAT | DTS_UPDOWN | DTS_SHOWNONE, u"h:mm tt", Day(2026, 12, 28, 10, 04)},
      {DTS_TIMEFORMAT | DTS_UPDOWN, u"h:mm tt", Day(2026, 12, 28, 12, 59)},
  };
  // The button or arrows at the right end are taken to be as wide as a vertical scroll bar.
  const int button = GetSystemMetrics(SM_CXVSCROLL);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "style " << c.style);
    HWND p = MakePicker(c.style, c.widest);
    // Font and picture go in before anything is measured, since both decide how wide the text
    // gets.
    SendMessage(p, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    if (c.picture) SendMessage(p, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(c.picture));
    SIZE ideal{};
    ASSERT_TRUE(SendMessage(p, DTM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
    EXPECT_FALSE(SendMessage(p, DTM_GETIDEALSIZE, 0, 0));
    // Where the text ends at a width with room to spare.
    RECT rc{};
    GetClientRect(p, &rc);
    // Stops 4 pixels short of the button, whose glyph could otherwise be taken for text.
    const int textRight = rc.right - button - 4;
    // True when a text-coloured pixel lies between column x and textRight. Once it turns false it
    // stays false for larger x, which is what lets the loop below halve the span.
    auto textFrom = [&](int x) { return CountColor(p, RECT{x, 4, textRight, rc.bottom - 4}, GetSysColor(COLOR_WINDOWTEXT)) > 0; };
    ASSERT_TRUE(textFrom(0));
    int textEnd = 0;  // the first column with no text right of it
    // There is text from textEnd on and none from high on; the two checks and bounds above make
    // this true at the start. The loop ends with them side by side: if the last text column is
    // 100, textEnd is 100 and high 101, and the added 1 makes textEnd the first free column.
    for (int high = textRight; high - textEnd > 1;) {
      const int middle = (textEnd + high) / 2;
      (textFrom(middle) ? textEnd : high) = middle;
    }
    textEnd += 1;
    EXPECT_LE(textEnd, ideal.cx - button - platform::gdi::ScalePixels(2)) << "the text ends before the button";
    // Together with the check above this bounds the width from both sides: enough for the widest
    // value, but not padded at will.
    EXPECT_LT(ideal.cx - button - textEnd, 24) << "no more room than the widest value asks";
    EXPECT_GE(ideal.cy, platform::gdi::ScalePixels(13));
    // 1/1/2026 and 1:01 AM have one-digit fields. The ideal width must still match, or a picker
    // sized for them would cut off a later 12/28/2026.
    const SYSTEMTIME narrow = Day(2026, 1, 1, 1, 1);
    ASSERT_TRUE(SendMessage(p, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&narrow)));
    SIZE narrowIdeal{};
    ASSERT_TRUE(SendMessage(p, DTM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&narrowIdeal)));
    EXPECT_EQ(narrowIdeal.cx, ideal.cx) << "a narrow value asks for the width of the widest";
    EXPECT_EQ(narrowIdeal.cy, ideal.cy);
    DestroyWindow(p);
  }
}

TEST_F(DateTimePickerTest, TheCalendarDropsAndATappedDayIsTheDate) {
  HWND p = MakePicker(DTS_SHOWNONE, Day(2026, 12, 12));
  // Starting without a date means that the tapped day must also switch the picker back to a valid
  // one.
  SendMessage(p, DTM_SETSYSTEMTIME, GDT_NONE, 0);
  RECT rc{};
  GetClientRect(p, &rc);
  Tap(p, rc.right - 8, 20);  // the drop button
  EXPECT_EQ(Count(WM_NOTIFY, DTN_DROPDOWN), 1);
  HWND calendar = reinterpret_cast<HWND>(SendMessage(p, DTM_GETMONTHCAL, 0, 0));
  ASSERT_NE(calendar, nullptr);
  EXPECT_TRUE(IsWindowVisible(calendar));
  // The key goes to the picker, not the calendar, and still closes it.
  Key(p, VK_ESCAPE);
  EXPECT_EQ(Count(WM_NOTIFY, DTN_CLOSEUP), 1);
  EXPECT_FALSE(IsWindowVisible(calendar));
  // A closed calendar is no longer reported, though its window still exists and is merely hidden.
  // That is why the handle kept above can be used again after F4.
  EXPECT_EQ(SendMessage(p, DTM_GETMONTHCAL, 0, 0), 0);

  Key(p, VK_F4);
  RECT day{};
  // Asks the calendar where day 3 is drawn, so the tap does not depend on the layout. 32 is no day
  // of the month and gets a refusal.
  ASSERT_TRUE(SendMessage(calendar, platform::controls::kDropCalendarDayRect, 3, reinterpret_cast<LPARAM>(&day)));
  EXPECT_FALSE(SendMessage(calendar, platform::controls::kDropCalendarDayRect, 32, reinterpret_cast<LPARAM>(&day)));
  Tap(calendar, (day.left + day.right) / 2, (day.top + day.bottom) / 2);
  LRESULT status = 0;
  // The picker had no date, yet the calendar opened on December 2026, the month of the date it
  // held before.
  EXPECT_TRUE(Same(Get(p, &status), Day(2026, 12, 3)));
  EXPECT_EQ(status, static_cast<LRESULT>(GDT_VALID));
  EXPECT_EQ(Count(WM_NOTIFY, DTN_CLOSEUP), 2);

  Key(p, VK_F4);
  // The open calendar holds the mouse capture, so a tap outside its window still reaches it. The
  // point (-5, -5) is above and to the left of it.
  EXPECT_EQ(GetCapture(), calendar);
  Tap(calendar, -5, -5);  // outside: closes, the date stays
  EXPECT_FALSE(IsWindowVisible(calendar));
  EXPECT_EQ(Count(WM_NOTIFY, DTN_CLOSEUP), 3);
  EXPECT_TRUE(Same(Get(p), Day(2026, 12, 3)));
  // The capture must be given up on closing, or later taps on other windows would go to the hidden
  // calendar.
  EXPECT_NE(GetCapture(), calendar);

  SetFocus(parent_);
  EXPECT_EQ(Count(WM_NOTIFY, NM_KILLFOCUS), 1);
}

TEST_F(DateTimePickerTest, TheLocaleGivesTheFieldOrder) {
  // Lies over the fixture's en-US locale and is destroyed first, at the end of the body. It has to
  // come before MakePicker so that the picker is made with the German picture.
  platform::ScopedTestLocale german(LCID_DE_DE);
  HWND p = MakePicker(0, Day(2026, 12, 12));
  SetFocus(p);
  Key(p, VK_UP);  // dd.MM.yyyy: the day comes first
  // The same key would give January 12 with the en-US order, so the result shows which field came
  // first.
  EXPECT_TRUE(Same(Get(p), Day(2026, 12, 13)));
}

}  // namespace
}  // namespace vorbel::test
