// The fields of a date/time picker: a display picture ("M/d/yyyy",
// "h:mm tt", "'None'") cut into fields and literal text, each field written
// with the locale's names, and the editing steps on one field (arrows step
// and wrap inside the field, typed digits set it).
//
// Pure functions over SYSTEMTIME; any thread.
#pragma once

#include "platform/base/SystemTime.h"

#include <string>
#include <vector>

namespace platform::controls {

struct DateField {
  enum Kind { kLiteral, kDay, kDayName, kMonth, kYear, kHour12, kHour24, kMinute, kSecond, kAmPm };
  Kind kind;
  std::u16string picture;  // the field's picture ("MMM"), or the literal text
};

// Fields and literals of a picture; quoted text ('...', '' for a quote) and
// letters that are no field are literals.
std::vector<DateField> ParseDatePicture(const std::u16string& picture);
// The picture a picker shows by its style: the locale's short date, long
// date, short date with the full year, or time.
std::u16string DefaultDatePicture(DWORD style);
// The field (or literal) as shown for a time.
std::u16string FieldText(const DateField& field, const SYSTEMTIME& st);
// Texts the field shows, among them its widest whatever the font: every
// value of a day, day name, month, hour, minute, second and AM/PM; for a
// year, each two-digit ending and each four-digit width class.
std::vector<std::u16string> FieldTexts(const DateField& field);
// A day name and literal text cannot be edited.
bool IsEditable(DateField::Kind kind);
// One step up (+1) or down (-1) in a field, wrapping inside it (the day
// within its month, the hour within the day); the year stops at 1601..9999.
// The day is kept within the month and the day of the week recomputed.
SYSTEMTIME StepField(DateField::Kind kind, const SYSTEMTIME& st, int delta);
// How many digits a field takes at most (4 for a long year, else 2).
size_t FieldDigits(const DateField& field);
// Puts digits typed into a field. False when they make no value the field
// can take (yet); *complete when no further digit would fit.
bool TypeIntoField(const DateField& field, const std::u16string& digits, SYSTEMTIME* st, bool* complete);
// The day of the week filled in; false for an impossible date.
bool NormalizeSystemTime(SYSTEMTIME* st);
// -1, 0 or 1 by time.
int CompareSystemTime(const SYSTEMTIME& a, const SYSTEMTIME& b);

}  // namespace platform::controls
