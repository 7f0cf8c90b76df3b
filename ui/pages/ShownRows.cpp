#include "ui/pages/ShownRows.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

// How far a control `shown` pixels tall cuts its top row as it brings up
// the row its bottom edge cuts: what that row lacks (0: the edge cuts none).
int BroughtUpCut(int shown, int height) { return (height - shown % height) % height; }

}  // namespace

int CShownRows::PageRows() const { return ShownHeight() / std::max(1, RowHeight()); }

int CShownRows::FirstCut() const {
  int cut = 0;
  return First(&cut) >= 0 ? cut : 0;
}

ShownPlace CShownRows::Note(bool selectedStays) const {
  ShownPlace place;
  place.selected = Selected();
  // A control not laid out yet (a page never shown) shows no row: nothing
  // was seen there to keep.
  if (PageRows() <= 0) return place;
  int cut = 0;
  const int first = First(&cut);
  if (first < 0) return place;
  place.topCut = cut;
  place.offset = first * RowHeight() + cut;
  if (selectedStays || !ShowsSelected(first)) place.top = KeyAt(first);
  return place;
}

ShownPlace CShownRows::NoteLeaving(const std::function<bool(int row)>& leaves,
                                   const std::function<bool(int row)>& moves) const {
  ShownPlace place = Note();
  place.leftRows = true;
  place.top = {};
  int cut = 0;
  const int first = First(&cut);
  if (first < 0 || PageRows() <= 0) return place;
  const int end = std::min(Count(), first + (cut + ShownHeight() + RowHeight() - 1) / std::max(1, RowHeight()));
  int above = 0;
  for (int row = first; row < end; ++row) {
    if (leaves(row)) continue;
    if (!moves(row)) {
      place.top = KeyAt(row);
      place.above = above;
      return place;
    }
    ++above;
  }
  return place;
}

void CShownRows::PutBack(const ShownPlace& place) {
  const int height = std::max(1, RowHeight());
  const int rows = Count();
  int offset = place.offset;
  if (place.top.kind >= 0) {
    if (const int found = Find(place.top); found >= 0) offset = (found - place.above) * height + place.topCut;
  }
  // No more space below the last row than the control leaves at its end.
  const int shown = ShownHeight();
  const int page = shown / height;
  const int lastOnTop = std::max(0, rows - page);
  offset = std::clamp(offset, 0, lastOnTop * height);
  const int first = offset / height;
  if (first >= rows) return;
  // What the control can show: the row whole, cut as far as the row at the
  // bottom edge must come up, or the next row whole; the nearest to the cut
  // held (a cut made at another height may be none of them).
  const int held = offset % height;
  const int up = first + page < rows ? BroughtUpCut(shown, height) : 0;
  const int cut = up > 0 && std::abs(up - held) < held ? up : 0;
  if (first < lastOnTop && height - held < std::abs(cut - held)) {
    ShowFrom(first + 1);
    return;
  }
  ShowFrom(first);
  if (cut > 0) BringIntoView(first + page);
}

void CShownRows::Resized() {
  const int height = RowHeight();
  const int cut = FirstCut();
  if (height <= 0 || cut <= 0 || cut == BroughtUpCut(ShownHeight(), height)) return;
  int ignored = 0;
  if (const int first = First(&ignored); first >= 0) ShowFrom(first);
}
