// The outline's hide-completed commands of the More menu and the period each
// stands for: a task completed longer ago than that is hidden. "Hide All"
// (ID_OUTLINE_HIDE_ALL, no period) is not among them.
#pragma once

#include "platform/base/Types.h"
#include "resources/include/outline_page.rh"

struct OutlineHidePeriod {
  UINT id;
  double days;
};

inline constexpr double kOutlineMinute = 60.0 / 86400.0;  // in days
inline constexpr double kOutlineHour = 60.0 * kOutlineMinute;

inline constexpr OutlineHidePeriod kOutlineHidePeriods[] = {
    {ID_OUTLINE_HIDE_10_MIN, 10 * kOutlineMinute}, {ID_OUTLINE_HIDE_30_MIN, 30 * kOutlineMinute},
    {ID_OUTLINE_HIDE_1_HOUR, kOutlineHour},        {ID_OUTLINE_HIDE_8_HOURS, 8 * kOutlineHour},
    {ID_OUTLINE_HIDE_1_DAY, 1.0},                  {ID_OUTLINE_HIDE_5_DAYS, 5.0},
    {ID_OUTLINE_HIDE_7_DAYS, 7.0},                 {ID_OUTLINE_HIDE_30_DAYS, 30.0},
};
