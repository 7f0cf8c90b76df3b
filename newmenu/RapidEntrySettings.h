// CRapidEntrySettings: what the quick entry dialog remembers between
// openings (data file, parent, caption, notes, contexts, goal, due moment,
// reminder), kept as values of the library's own key,
// HKEY_CURRENT_USER\Software\VBQ\VBQNewMenu (strings and DWORDs). It also
// reads the main program's "DisableSIP" switch once.
//
// One object per loaded library (GetRapidEntrySettings), read from the
// registry once; ReleaseRapidEntrySettings saves and deletes it.
// Thread rules: the thread that runs the dialog.
#pragma once

#include "model/IntList.h"
#include "platform/base/Bstr.h"
#include "platform/base/OleDateTime.h"

class CRapidEntrySettings {
 public:
  CRapidEntrySettings();
  ~CRapidEntrySettings();  // saves first

  void Reset();
  void Load();
  void Save();

  // Written to the registry at once.
  void SetLastUsedDataFile(LPCTSTR path);
  void SetParentTaskID(LONG id);
  // Take the BSTR over.
  void SetTaskCaption(BSTR caption);
  void SetNotes(BSTR notes);
  void SetInheritPlaces(LONG value) { InheritPlaces = value; }
  void SetGoal(LONG value) { Goal = value; }
  void SetReminder(LONG value) { Reminder = value; }
  void GetSelPlaceIDs(CIntList* list) const;
  void SetSelPlaceIDs(const CIntList* list);
  void SetDue(const COleDateTime& due) { Due = due; }
  // The task whose add-task request went unanswered (it may be stored): its
  // UID, data file and typed values (the dialog's key of them), kept until a
  // try of it is answered. Written to the registry at once; empty texts
  // forget it.
  void SetUnansweredTask(LPCTSTR uid, LPCTSTR file, LPCTSTR typed);

  CBstr LastUsedDataFile;
  LONG ParentTaskID = -1;
  CBstr TaskCaption;
  CBstr Notes;
  LONG InheritPlaces = 0;
  LONG Goal = 0;
  CIntList SelPlaceIDs;
  COleDateTime Due;
  LONG Reminder = 0;
  LONG DisableSIP = 0;
  CBstr UnansweredUID;
  CBstr UnansweredFile;
  CBstr UnansweredTyped;
};

// The library's settings object, made and loaded on first use.
CRapidEntrySettings* GetRapidEntrySettings();
void ReleaseRapidEntrySettings();

// The text as a number of the user's locale after its first '.' became the
// locale's decimal separator; the default when empty or not a number.
double StringToDouble(LPCTSTR text, double defaultValue);
