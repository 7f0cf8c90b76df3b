// CImporterVorbel: the XML exchange of the outline. One object serves one
// export (ExportToFile: the tasks of the whole outline or of one branch, the
// contexts and the flags, written to an XML file with the root element
// "Quendrix-xml" version "1.2") or one import (ImportFromFile: such a file,
// of version 1.0 to 1.2, read into new, unsaved records in lists the caller
// passes in empty and then stores).
//
// What an import hands over:
// - the task tree: new tasks, top-level tasks in file order, ItemIndex 100,
//   200, ... among siblings, a subtask's ParentItemID its parent's ID as
//   constructed (-1); each with a new UID and the import's version stamp;
//   context links to the temporary context IDs, FlagID a temporary flag ID,
//   NoteID a note number; reminder and colour coding attached. A file whose
//   only top-level task has no caption (a whole-outline export) hands over
//   that task's subtasks as the top level.
// - contexts and flags in file order with temporary IDs -3, -6, -9, ...,
//   each with a new UID and the version stamp; included-context links carry
//   temporary IDs on both sides.
// - notes: one new CNoteItem per note that is not blank, contexts' notes
//   first; a note number is the 1-based position in this list.
// The version stamp is taken from the store once, when the first record
// needs it. After a failure the lists hold what was read before it; the
// caller discards them.
//
// Progress: while a progress window is set, both directions post
// WM_PROGRESS_SETTEXT, WM_PROGRESS_SETRANGE, WM_PROGRESS_SETPOS and
// WM_PROGRESS_SHOWBAR to it (never sent, so a worker thread never waits for
// the window). Neither direction can be cancelled once it runs.
//
// Results: S_OK, or the first failure: a DOM or file result, a value that
// does not convert (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW), a store result.
// A file that does not load (missing, malformed, refused as hostile) fails
// the import with the DOM's reason (file not found, or ERROR_INVALID_DATA).
//
// Thread rules: one object on one thread; run on a worker thread while the
// user interface waits in the progress window. An export only reads the
// lists it is given (and notes from the store); an import writes only into
// its lists and takes one version stamp from the store.
#pragma once

#include "model/PlaceItem.h"
#include "platform/base/HResult.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/xml/XmlDocument.h"
#include "storage/DataProvider.h"

#include <vector>

class CFlagItem;
class CFlagItems;
class CNoteItem;
class CPlaceItems;
class CTodoItem;
class CTodoTree;

// One run of open quarter-hours of a day, first and last quarter inclusive.
struct OpenRange {
  int day;    // 0 = Sunday .. 6
  int first;  // 0..95
  int last;   // first..95
};

class CImporterVorbel {
 public:
  CImporterVorbel();
  virtual ~CImporterVorbel();
  CImporterVorbel(const CImporterVorbel&) = delete;
  CImporterVorbel& operator=(const CImporterVorbel&) = delete;

  // The receiver of the progress messages; null: none are posted.
  void SetProgressWindow(HWND window) { m_hProgressWnd = window; }

  // Writes the outline (or, with `branch`, that task and its subtasks), the
  // contexts and the flags (null: none) to the file. Notes are read through
  // the provider. After a failure nothing is written and an existing file
  // stays as it was.
  HRESULT ExportToFile(LPCTSTR path, CDataProvider* provider, CTodoTree* tree, CTodoItem* branch,
                       CPlaceItems* places, CFlagItems* flags);
  // Reads the file into the empty lists; the provider gives the version stamp.
  HRESULT ImportFromFile(LPCTSTR path, CTodoTree* tree, CNoteItemList* notes, CPlaceItems* places,
                         CDataProvider* provider, CFlagItems* flags);

  // Why the last import's file did not load ("" when it did), for the log.
  const CString& GetLoadErrorReason() const { return m_loadErrorReason; }

  // The runs of open quarter-hours of a context, by day, then first quarter.
  std::vector<OpenRange> GetOpenRanges(const CPlaceItem* place);

 private:
  // --- progress (ImporterVorbel.cpp) ---
  void PostProgressText(UINT stringID);
  void PostProgressRange(LONG low, LONG high);
  void PostProgressPos(LONG position);

  // --- value readers: the first failing result, else S_OK; *missing tells
  // whether the element or attribute (or its text) is absent ---
  HRESULT ReadElementText(const CXmlNode& node, LPCTSTR name, CString* value, BOOL* missing);
  HRESULT ReadElementInt(const CXmlNode& node, LPCTSTR name, LONG* value, BOOL* missing);
  HRESULT ReadElementDouble(const CXmlNode& node, LPCTSTR name, double* value, BOOL* missing);
  HRESULT ReadElementDate(const CXmlNode& node, LPCTSTR name, DATE* value, BOOL* missing);
  HRESULT ReadAttribute(const CXmlNode& node, LPCTSTR name, CString* value, BOOL* missing);
  HRESULT ReadAttributeInt(const CXmlNode& node, LPCTSTR name, LONG* value, BOOL* missing);
  HRESULT ReadAttributeDouble(const CXmlNode& node, LPCTSTR name, double* value, BOOL* missing);
  // Text to value with the rules of the format.
  HRESULT TextToInt(const CString& text, LONG* value) const;
  HRESULT TextToDouble(const CString& text, double* value) const;
  HRESULT TextToDate(const CString& text, DATE* value) const;

  // --- value writers: the DOM's result ---
  HRESULT AddElement(CXmlNode parent, LPCTSTR name, LPCTSTR text, CXmlNode* element);
  HRESULT AddElementText(CXmlNode parent, LPCTSTR name, LPCTSTR text);
  HRESULT AddElementInt(CXmlNode parent, LPCTSTR name, LONG value);
  HRESULT AddElementDouble(CXmlNode parent, LPCTSTR name, double value, int decimals);
  HRESULT AddElementBool(CXmlNode parent, LPCTSTR name, BOOL value);
  HRESULT AddElementDate(CXmlNode parent, LPCTSTR name, DATE value);
  HRESULT SetAttribute(CXmlNode element, LPCTSTR name, LPCTSTR text);
  HRESULT SetAttributeInt(CXmlNode element, LPCTSTR name, LONG value);
  HRESULT SetAttributeDouble(CXmlNode element, LPCTSTR name, double value, int decimals);

  // --- export (ImporterVorbelExport.cpp) ---
  HRESULT AddTodoItem(CXmlNode parent, CTodoItem* item, CPlaceItems* places, CDataProvider* provider, LONG* count,
                      CFlagItems* flags);
  HRESULT AddTodoItemFields(CXmlNode node, CTodoItem* item, CDataProvider* provider, CFlagItems* flags);
  HRESULT AddRecurrence(CXmlNode node, CTodoItem* item);
  HRESULT AddReminder(CXmlNode node, CTodoItem* item);
  HRESULT AddCustomFormat(CXmlNode node, CTodoItem* item);
  HRESULT AddPlace(CXmlNode parent, CPlaceItems* places, CPlaceItem* place, CDataProvider* provider);
  HRESULT AddFlag(CXmlNode parent, CFlagItems* flags, CFlagItem* flag);
  HRESULT AddOpenElements(CXmlNode placeNode, std::vector<OpenRange> ranges);

  // --- import (ImporterVorbelImport.cpp) ---
  HRESULT ReadPlaces(const CXmlNodeList& nodes, CPlaceItems* places, CNoteItemList* notes, CDataProvider* provider);
  HRESULT ReadPlace(const CXmlNode& node, CPlaceItem* place, CNoteItemList* notes, CDataProvider* provider);
  HRESULT ReadOpenHours(const CXmlNode& node, CPlaceItem* place);
  void ParseOpenHours(CPlaceItem* place, const CString& days, const CString& startTime, const CString& endTime,
                      BOOL* firstRange);
  HRESULT ReadFlags(const CXmlNodeList& nodes, CFlagItems* flags, CDataProvider* provider);
  HRESULT ReadFlag(const CXmlNode& node, CFlagItem* flag, CDataProvider* provider);
  HRESULT ReadTaskNodes(const CXmlNodeList& nodes, CTodoTree* tree, CTodoItem* parent, CNoteItemList* notes,
                        CPlaceItems* places, LONG* count, CDataProvider* provider, CFlagItems* flags);
  HRESULT ReadTodoItem(const CXmlNode& node, CTodoItem* item, CTodoItem* parent, CNoteItemList* notes,
                       CPlaceItems* places, CDataProvider* provider, CFlagItems* flags);
  HRESULT ReadTodoItemFields(const CXmlNode& node, CTodoItem* item, CNoteItemList* notes, CFlagItems* flags);
  HRESULT ReadRecurrence(const CXmlNode& node, CTodoItem* item);
  HRESULT ReadReminder(const CXmlNode& node, CTodoItem* item, CDataProvider* provider);
  HRESULT ReadCustomFormat(const CXmlNode& node, CTodoItem* item, CDataProvider* provider);
  // Replaces the tree's one task, a wrapper without a caption, by its
  // subtasks; its own links and note go with it.
  void Unwrap(CTodoTree* tree, CNoteItemList* notes);
  // A note element's text as a new note of the list; *noteID its number,
  // unchanged for a blank or missing note.
  HRESULT ReadNote(const CXmlNode& node, CNoteItemList* notes, LONG* noteID);
  // The import's version stamp, taken from the store on first use.
  HRESULT GetVersionStamp(CDataProvider* provider, LONGLONG* stamp);

  TCHAR m_decimalSeparator = 0;            // of the user's locale; 0 when unknown
  int m_week[OPEN_HOURS_SLOTS] = {};      // 0 open, 1 closed; work area of one context
  HWND m_hProgressWnd = nullptr;
  double m_fileVersion = 0.0;
  LONGLONG m_versionStamp = 0;
  CString m_loadErrorReason;
};
