// CUndoAction: one changed record of the data file, kept so that the change
// can be taken back (Undo) and made again (Redo). Most kinds keep the
// record's byte form before and after the change; undoing writes the
// "before" record back through the data provider, redoing the "after" one,
// and both then bring the in-memory lists into line. Actions hold IDs and
// byte copies only, never pointers into the tree or the context list, so
// they outlive the records they describe; every run looks records up again.
//
// Undo and Redo return S_FALSE when the record to act on is missing and a
// failed HRESULT when a provider call failed (the step stops there and
// takes back the actions that ran before). A run that fails part of the way
// writes back what it wrote, unless it runs inside a step's transaction
// that is rolled back whole on a failure (CRolledBackRun): it then leaves
// that to the rollback, and memory to the step.
//
// When the store gives a re-created row another ID than the stored one, the
// action follows the row: a later run acts on that row and not on a gone
// one. The original IDs stay apart from the current ones: the store may hand
// out an ID that another record of the history had, so an ID is mapped once,
// from its original, never again from a mapped one.
//
// Thread rules: the user-interface thread, like the lists it changes.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"

#include <functional>
#include <memory>

class CDataItem;
class CDataProvider;
class CPlaceItems;
class CTodoTree;

// What a step (or an action) did; each code has a word in the string table.
enum UndoOperation : int {
  UndoOperationNone = 0,
  UndoCreate = 1,
  UndoEdit = 2,
  UndoDelete = 3,
  UndoComplete = 4,
  UndoReopen = 5,
  UndoMove = 6,
  UndoPaste = 7,
  UndoPurge = 8,
  UndoSetDueDate = 9,
  UndoAdd = 10,
  UndoRemove = 11,
  UndoDismiss = 12,
  UndoSnooze = 13,
  UndoOperationLast = UndoSnooze
};

// What a step (or an action) acted on.
enum UndoSubject : int {
  UndoSubjectNone = 0,
  UndoSubjectTodoItem = 1,
  UndoSubjectTodoItems = 2,
  UndoSubjectReminder = 3,
  UndoSubjectNote = 4,
  UndoSubjectContext = 5,
  UndoSubjectIncludedContext = 6,
  UndoSubjectLast = UndoSubjectIncludedContext
};

// The kinds of rows an action writes, for the IDs the store re-assigned.
enum UndoRecordKind : int {
  UndoRecordNone = 0,
  UndoRecordTask,
  UndoRecordReminder,
  UndoRecordColorCoding,
  UndoRecordNote,
  UndoRecordContext,
};

// The ID a row of this kind has now: the store may have put a row that undo
// or redo re-created under a new ID (the open file's undo manager keeps the
// map). IDs of 0 and below stand as they are.
LONG MapUndoID(int kind, LONG id);
// Remembers that the row `oldId` of this kind is now `newId`.
void RecordUndoID(int kind, LONG oldId, LONG newId);

class CUndoAction {
 public:
  // While one lives, the calling thread's actions run inside a transaction
  // that is rolled back whole when one of them fails.
  class CRolledBackRun {
   public:
    CRolledBackRun();
    ~CRolledBackRun();
    CRolledBackRun(const CRolledBackRun&) = delete;
    CRolledBackRun& operator=(const CRolledBackRun&) = delete;

   private:
    bool m_bOuter;
  };
  // Whether a run that failed part of the way writes back what it wrote
  // (not inside a CRolledBackRun).
  static bool WritesBackOnFailure();

  // Takes the IDs and byte copies of the records (either may be null) and
  // sets the operation: no record before -> Create (Add for an included
  // context), no record after -> Delete (Remove), both -> Edit.
  CUndoAction(int subject, const CDataItem* before, const CDataItem* after);
  virtual ~CUndoAction() = default;
  CUndoAction(const CUndoAction&) = delete;
  CUndoAction& operator=(const CUndoAction&) = delete;

  virtual HRESULT Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) = 0;
  virtual HRESULT Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) = 0;

  int GetOperation() const { return m_nOperation; }
  void SetOperation(int operation) { m_nOperation = operation; }
  int GetSubject() const { return m_nSubject; }
  LONG GetOldID() const { return m_nOldID; }
  LONG GetNewID() const { return m_nNewID; }
  BOOL HasOldRecord() const { return m_pOld != nullptr; }
  BOOL HasNewRecord() const { return m_pNew != nullptr; }
  // The ID of the "after" record when `useNew`, else of the "before" one
  // (as the row is known now): the row this action re-created, else the
  // original ID looked up once in the map.
  LONG GetStoredID(bool useNew) const;
  int GetRecordKind() const { return m_nRecordKind; }

 protected:
  // How a run writes its record: put back not deleted (restore), delete it,
  // or write one version over the other (replace).
  enum class WriteMode { kRestore, kDelete, kReplace };
  struct Direction {
    bool useNew;  // the "after" record, else the "before" one
    WriteMode mode;
  };
  // By the operation: Create/Add undo deletes and redo restores the new
  // record; Edit replaces (undo the old, redo the new); Delete/Remove undo
  // restores and redo deletes the old record. Other operations are taken
  // from which records exist.
  Direction GetDirection(bool undo) const;

  // Fills `record` from the stored bytes: S_FALSE without a buffer, E_FAIL
  // for bytes that do not read back.
  HRESULT ReadRecord(bool useNew, CDataItem* record) const;
  // Reads the record, gives it the stored ID and the deleted flag and saves
  // it with `save`; S_FALSE (nothing written) without a buffer.
  HRESULT WriteRecord(bool useNew, CDataItem* record, BOOL deleted, const std::function<HRESULT(CDataItem*)>& save);
  // The store put the record under another ID: use that one from now on,
  // and map the original ID to it for the other actions.
  void FollowID(bool useNew, LONG id);
  void SetRecordKind(int kind) { m_nRecordKind = kind; }

 private:
  // The IDs the records had when the action was made; never changed, as
  // they are the keys of the map and other records refer to them.
  LONG m_nOldID = -1;
  LONG m_nNewID = -1;
  // The rows as this action last re-created them (0: not re-created).
  LONG m_nOldCurrentID = 0;
  LONG m_nNewCurrentID = 0;
  std::unique_ptr<BYTE[]> m_pOld;
  std::unique_ptr<BYTE[]> m_pNew;
  DWORD m_nOldSize = 0;
  DWORD m_nNewSize = 0;
  int m_nOperation = UndoCreate;
  int m_nSubject = UndoSubjectNone;
  int m_nRecordKind = UndoRecordNone;
};

// A new version stamp from the provider.
HRESULT UndoNextVersion(CDataProvider* provider, LONGLONG* version);
