// The "weekday kind" lists of the monthly and yearly recurrence panels
// ("day", "weekday", "weekend day", "Sunday" .. "Saturday") and the
// day-of-week masks they stand for (2 Sunday .. 128 Saturday; 254 every
// day, 124 Monday to Friday, 130 the weekend). Pure functions; any thread.
#pragma once

constexpr int kWeekdayKindCount = 10;
constexpr int kFirstSingleDayKind = 3;  // "Sunday"; day d (1 = Sunday) is entry d + 2

// The mask of list entry `index`; 0 outside the list.
int WeekdayKindToMask(int index);
// The entry that shows `mask`: the three groups by their masks, else the
// first day (from Sunday) the mask holds; "day" for a mask without any day.
int MaskToWeekdayKind(int mask);
