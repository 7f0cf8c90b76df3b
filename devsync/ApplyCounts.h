// What an applied dataset changed: the thirteen counts of
// CDBUpdater::ApplyModifications, in its order. The file counts as changed
// (the main program must reload it) when any count is above 0 but the 6th,
// 8th and 9th (reminders, flags and colour codings, which the program does
// not hold in its lists).
#pragma once

#include "platform/base/Types.h"

constexpr int kApplyCountCount = 13;

inline bool ApplyCountsShowChanges(const LONG (&counts)[kApplyCountCount]) {
  for (int i = 0; i < kApplyCountCount; ++i) {
    if (i == 5 || i == 7 || i == 8) continue;
    if (counts[i] > 0) return true;
  }
  return false;
}
