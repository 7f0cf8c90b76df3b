// CInPlaceEdit: the mark of a dialog that edits a task, a context or the
// options in place (in the records the program's lists hold) and puts them
// back on Cancel. While any mark is held, a write of those records that
// another program asks for (the quick entry's new task, the reminder
// service's dismiss and snooze) must wait: saved now, it would store the
// edit the person may still cancel, and Cancel would then put memory back
// to what the file no longer holds. The notify window asks IsAnyHeld and
// answers such a request as busy; its sender asks again once the dialog is
// gone.
//
// A dialog holds its mark from OnInitDialog (Hold) until its window goes
// (Release in OnDestroy); the destructor releases a mark still held, so a
// dialog whose window was never made or never destroyed leaves no mark
// behind. Hold and Release may be called more than once; a mark counts once.
//
// Thread rules: the user-interface thread holds and releases; IsAnyHeld may
// be asked from any thread.
#pragma once

class CInPlaceEdit {
 public:
  CInPlaceEdit() = default;
  ~CInPlaceEdit();
  CInPlaceEdit(const CInPlaceEdit&) = delete;
  CInPlaceEdit& operator=(const CInPlaceEdit&) = delete;

  void Hold();
  void Release();
  bool IsHeld() const { return m_bHeld; }

  // Whether a dialog of the process edits in place now.
  static bool IsAnyHeld();

 private:
  bool m_bHeld = false;
};
