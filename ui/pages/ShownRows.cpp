#include "ui/pages/ShownRows.h"

#include <algorithm>

ShownPlace CShownRows::Note() const {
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
  if (!ShowsSelected(first)) place.top = KeyAt(first);
  return place;
}

void CShownRows::PutBack(const ShownPlace& place) {
  const int height = std::max(1, RowHeight());
  const int rows = Count();
  int offset = place.offset;
  if (place.top.kind >= 0) {
    if (const int found = Find(place.top); found >= 0) offset = found * height + place.topCut;
  }
  // No more space below the last row than the control leaves at its end.
  const int page = PageRows();
  offset = std::clamp(offset, 0, std::max(0, rows - page) * height);
  const int first = offset / height;
  if (first >= rows) return;
  ShowFrom(first);
  // The controls cut their top row only as they bring a row up to their
  // bottom edge.
  if (offset % height != 0 && first + page < rows) BringIntoView(first + page);
}
