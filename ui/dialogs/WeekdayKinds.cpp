/*
 * Translates list entries to day masks and back.
 */
#include "ui/dialogs/WeekdayKinds.h"

#include "model/DateUtils.h"

int WeekdayKindToMask(int index) {
  switch (index) {
    case 0: return DAYMASK_EVERY_DAY;
    case 1: return DAYMASK_WEEKDAYS;
    case 2: return DAYMASK_WEEKEND;
    default: return index >= kFirstSingleDayKind && index < kWeekdayKindCount ? DayOfWeekToMask(index - 2) : 0;
  }
}

int MaskToWeekdayKind(int mask) {
  // The groups are compared whole before the day loop; otherwise 124 would come back as Monday,
  // entry 4.
  if (mask == DAYMASK_WEEKDAYS) return 1;
  if (mask == DAYMASK_WEEKEND) return 2;
  if (mask == DAYMASK_EVERY_DAY) return 0;
  for (int day = 1; day <= 7; ++day)
    if (mask & DayOfWeekToMask(day)) return day + 2;
  return 0;
}
