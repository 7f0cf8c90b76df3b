#include "ui/dialogs/ValueWords.h"

#include "platform/gui/gdi/Gdi.h"

namespace {

// The word of a value on a scale whose top is `top`: the ends have words of
// their own, the five bands between them are a fifth of the scale each.
int WordOnScale(int value, int top) {
  if (value < 0 || value > top) return kMiddleValueWord;
  if (value == 0) return 0;
  if (value == top) return kValueWordCount - 1;
  return (value - 1) / (top / 5) + 1;
}

}  // namespace

int GetImportanceWordIndex(int value) { return WordOnScale(value, 200); }

int GetEffortWordIndex(int value) { return WordOnScale(value, 100); }

COLORREF GetValueWordColor(int wordIndex) {
  if (wordIndex < kMiddleValueWord) return RGB(0, 0, 255);
  if (wordIndex > kMiddleValueWord) return RGB(255, 0, 0);
  return RGB(0, 0, 0);
}
