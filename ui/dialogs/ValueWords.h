// The words and colours the property panels show under their sliders: seven
// words from "min" to "max", blue below the middle, black in it and red
// above it. Importance and urgency run 0..200, effort 0..100; a value outside
// its range reads as the middle word. Pure functions of their arguments; any
// thread.
#pragma once

#include "platform/gui/WinTypes.h"

constexpr int kValueWordCount = 7;
constexpr int kMiddleValueWord = 3;  // "normal"

// The word of an importance or urgency (0 "min", 1..40, 41..80, 81..120,
// 121..160, 161..199, 200 "max").
int GetImportanceWordIndex(int value);
// The word of an effort (0 "min", 1..20, 21..40, 41..60, 61..80, 81..99, 100 "max").
int GetEffortWordIndex(int value);
// Blue for the three low words, black for the middle one, red for the three high ones.
COLORREF GetValueWordColor(int wordIndex);
