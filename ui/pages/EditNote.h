// The note of a task or a context, changed from a page: EditNote opens the
// note editor over it (add, edit, or delete by emptying it); PasteToNote
// (the pages' "Paste to notes") appends text to it. Either way the note and
// its owner are saved in one transaction of the open file, so that a failed
// save never leaves a note without its owner's reference or a reference to
// a note that is gone; on failure the owner is put back in memory as it was.
// A successful change is recorded as one undo action.
//
// The owner (the task or the context that points at the note) is reached
// through INoteOwner; CTaskNoteOwner and CPlaceNoteOwner serve the pages.
//
// UI thread only; the file is the application context's open provider.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CAppContext;
class CDataProvider;
class CNoteItem;
class CPlaceItem;
class CTodoItem;

// The task or context a note belongs to.
class INoteOwner {
 public:
  virtual ~INoteOwner() = default;
  // The owner's note ID now (below 1: none).
  virtual LONG GetNoteID() const = 0;
  // Points the owner at noteId (-1: no note), gives it the next version
  // stamp and saves it. Called inside the note's transaction.
  virtual HRESULT SaveWithNote(LONG noteId) = 0;
  // Puts back what SaveWithNote changed in memory.
  virtual void Restore() = 0;
  // For the undo action: the owner as a task ID or a context ID (0 when not).
  virtual LONG GetTaskID() const = 0;
  virtual LONG GetPlaceID() const = 0;
};

class CTaskNoteOwner : public INoteOwner {
 public:
  // With touchLastModified the task's LastModified becomes now and the
  // outline's recently-modified view is told.
  CTaskNoteOwner(CTodoItem* task, CDataProvider* provider, BOOL touchLastModified);
  LONG GetNoteID() const override;
  HRESULT SaveWithNote(LONG noteId) override;
  void Restore() override;
  LONG GetTaskID() const override;
  LONG GetPlaceID() const override { return 0; }

 private:
  CTodoItem* m_pTask;
  CDataProvider* m_pProvider;
  BOOL m_bTouchLastModified;
  LONG m_nOldNoteID = -1;
  LONGLONG m_nOldVer = 0;
  DATE m_dOldLastModified = 0;
  BOOL m_bSaved = FALSE;
};

class CPlaceNoteOwner : public INoteOwner {
 public:
  CPlaceNoteOwner(CPlaceItem* place, CDataProvider* provider);
  LONG GetNoteID() const override;
  HRESULT SaveWithNote(LONG noteId) override;
  void Restore() override;
  LONG GetTaskID() const override { return 0; }
  LONG GetPlaceID() const override;

 private:
  CPlaceItem* m_pPlace;
  CDataProvider* m_pProvider;
  LONG m_nOldNoteID = -1;
  LONGLONG m_nOldVer = 0;
  BOOL m_bSaved = FALSE;
};

// Opens the note editor for the owner's note (a new one when it has none),
// captioned "Add"/"Edit" and "Task Note"/"Context Note". When the text was
// changed, or emptied where there was a note, saves the note (an empty text
// deletes it) and the owner in one transaction and records the undo action.
// TRUE when something was saved; *noteId is then the owner's new note ID
// (-1 when the note was deleted). FALSE when nothing changed, the editor was
// cancelled, or the work failed (the failure is shown with the file's last
// error text).
BOOL EditNote(CAppContext& context, INoteOwner& owner, LONG* noteId, BOOL isContext);

// Deletes the owner's note and points the owner at no note, in one
// transaction; a reference to a note that is gone is only cleared. Records
// the undo action. A failure is shown with the file's last error text and
// leaves the owner as it was. S_FALSE when the owner has no note.
HRESULT DeleteNote(CAppContext& context, INoteOwner& owner);

// Appends `text` to the owner's note (after a line break when the note has
// text), creating the note when there is none, and saves note and owner in
// one transaction; records the undo action. Failures are shown: the note's
// with IDS_TASK_NOTE_SAVE_ERROR, the owner's with failureTextId. An empty text does nothing (S_FALSE).
HRESULT PasteToNote(CAppContext& context, INoteOwner& owner, LPCTSTR text, UINT failureTextId);
