// CReleasedPlace: where a page's rows showed when it let go of them
// (app/TaskRelease.h: an undo or a redo, a change made on another page, the
// file closed or read again), kept until the page builds its rows again.
// Rows built again from the same file show there (ui/pages/ShownRows.h);
// rows of another file are other rows and start at the top. The first
// release before a rebuild counts: a page whose rows went shows none since.
//
// UI thread only.
#pragma once

#include "platform/base/String.h"
#include "ui/pages/ShownRows.h"

class CAppContext;

class CReleasedPlace {
 public:
  // The rows go now; `place` is where they show, from the file open now.
  void Hold(const ShownPlace& place, const CAppContext& context);
  // Whether rows went and were not built again since.
  BOOL IsHeld() const { return m_bHeld; }
  // Whether they went from the file open now.
  BOOL IsOfOpenFile(const CAppContext& context) const;
  // Where the rows built again show: where they went, or from the top when
  // another file is open now.
  ShownPlace Place(const CAppContext& context) const;
  // Other rows come (another view, another zoom): the next rebuild shows
  // them from the top, whatever was held.
  void HoldTop(const CAppContext& context);
  // The rows are built again: nothing is held.
  void Forget() { m_bHeld = FALSE; }

 private:
  ShownPlace m_place;
  CString m_strFile;
  BOOL m_bHeld = FALSE;
};
