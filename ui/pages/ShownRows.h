// CShownRows: the rows of a list control as a person sees them, top first
// (a tree's rows under a closed one are not counted), all of one height. It
// notes where the list shows before a refill and puts that back after, so
// that the rows stay under the person's eyes and finger: the first row on
// screen found again by its key, else the same scroll in pixels, as far as
// the rows reach. A page answers for its control and its rows' keys.
//
// The controls cut their top row only as they bring up the row their bottom
// edge cuts, just far enough to show it whole: by what that row lacks. A cut
// is put back that way, so it must be one the control's height makes; a page
// calls Resized once it laid its control out, which shows a top row cut for
// another height whole.
//
// UI thread only.
#pragma once

#include "platform/base/Types.h"

#include <functional>

// What finds a row again after a refill: the thing it shows and what it is
// listed under (a task may show under several headers).
struct RowKey {
  LONG kind = -1;   // -1: no row
  LONG id = 0;      // the task's, the header's or the context's ID
  LONG group = -1;  // what the row is listed under, -1: nothing
  bool operator==(const RowKey&) const = default;
};

// Where a list showed: the first row on screen (unless it shows what the
// selection shows, which the command may move or take away) and how far the
// rows were scrolled, in pixels.
struct ShownPlace {
  RowKey top;         // kind -1: none kept
  int topCut = 0;     // pixels of the first row above the control
  int offset = 0;     // pixels of rows above the control
  int selected = -1;  // the selected row's place among the shown rows
  int above = 0;      // rows on screen above `top`, those that left not counted
  bool leftRows = false;  // noted as a task left: the selection does not move the rows
};

class CShownRows {
 public:
  virtual ~CShownRows() = default;

  // `selectedStays`: rows come and go around the selected one, which stays
  // in the list; the first row on screen is then kept by its key even when
  // it shows what the selection shows.
  ShownPlace Note(bool selectedStays = false) const;
  // As a task leaves (its rows: `leaves`) and rows whose order follows it
  // may sort elsewhere (`moves`): the first row on screen that does neither
  // keeps its place, the space of the rows that left above it closed.
  ShownPlace NoteLeaving(const std::function<bool(int row)>& leaves, const std::function<bool(int row)>& moves) const;
  // After a refill; the selection is left to the page (it scrolls only when
  // it is out of sight). A cut the control cannot make at its height now
  // gives way to the nearest place it can show, at most half a row away.
  void PutBack(const ShownPlace& place);
  // After the control was laid out: a top row cut for another height (no
  // row ends at the bottom edge) shows whole.
  void Resized();

 protected:
  virtual int RowHeight() const = 0;
  // The pixels the control shows rows in, top to bottom.
  virtual int ShownHeight() const = 0;
  virtual int Count() const = 0;
  // The first row on screen and *cut, its pixels above the control; -1: none.
  virtual int First(int* cut) const = 0;
  virtual int Selected() const = 0;
  virtual RowKey KeyAt(int row) const = 0;
  // The first row with that key, -1: none.
  virtual int Find(const RowKey& key) const = 0;
  // Whether the row shows what the selected row shows.
  virtual bool ShowsSelected(int row) const = 0;
  virtual void ShowFrom(int row) = 0;
  // Scrolls just far enough to show the row whole.
  virtual void BringIntoView(int row) = 0;

 private:
  // Whole rows the control shows at once.
  int PageRows() const;
  // The first row's pixels above the control alone (0: no row).
  int FirstCut() const;
};
