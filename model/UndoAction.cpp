/*
 * Keeps a record's bytes from before and after a change and writes one of the two back on undo or
 * redo. A derived run asks GetDirection which version to use and in which mode, then gives
 * WriteRecord the save call for its kind of row. IDs go through the undo manager's map on the way,
 * so a row re-created under another ID is still reached. A per-thread flag decides whether a
 * failed run takes back its own partial work.
 */
#include "model/UndoAction.h"

#include "model/DataItem.h"
#include "model/ModelHost.h"
#include "model/UndoManager.h"
#include "storage/DataProvider.h"

#include <new>

namespace {

// The byte record of `record`, or null when it has none.
std::unique_ptr<BYTE[]> CopyBytes(const CDataItem* record, DWORD* size) {
  *size = 0;
  if (record == nullptr) return nullptr;
  const DWORD bytes = record->GetByteSize();
  if (bytes == 0) return nullptr;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[bytes]);
  if (!buffer) return nullptr;
  record->ToByteArray(buffer.get());
  *size = bytes;
  return buffer;
}

}  // namespace

namespace {
// One flag per thread: a step running on one thread does not change what WritesBackOnFailure
// answers on another.
thread_local bool t_rolledBackRun = false;
}  // namespace

// The previous value is kept, so that the end of a nested scope leaves the flag set for the outer
// one.
CUndoAction::CRolledBackRun::CRolledBackRun() : m_bOuter(t_rolledBackRun) { t_rolledBackRun = true; }
CUndoAction::CRolledBackRun::~CRolledBackRun() { t_rolledBackRun = m_bOuter; }

bool CUndoAction::WritesBackOnFailure() { return !t_rolledBackRun; }

LONG MapUndoID(int kind, LONG id) {
  IModelHost* host = GetModelHost();
  CUndoManager* manager = host ? host->GetUndoManager() : nullptr;
  // Without a host or an undo manager the ID comes back unmapped.
  return manager ? manager->MapID(kind, id) : id;
}

void RecordUndoID(int kind, LONG oldId, LONG newId) {
  IModelHost* host = GetModelHost();
  if (CUndoManager* manager = host ? host->GetUndoManager() : nullptr) manager->RecordID(kind, oldId, newId);
}

CUndoAction::CUndoAction(int subject, const CDataItem* before, const CDataItem* after) : m_nSubject(subject) {
  m_nRecordKind = subject == UndoSubjectTodoItem ? UndoRecordTask
                  : subject == UndoSubjectNote   ? UndoRecordNote
                  : subject == UndoSubjectContext ? UndoRecordContext
                                                  : UndoRecordNone;
  if (before) m_nOldID = before->GetID();
  if (after) m_nNewID = after->GetID();
  m_pOld = CopyBytes(before, &m_nOldSize);
  m_pNew = CopyBytes(after, &m_nNewSize);
  // Judged by the record pointers, not by the copied bytes, so a record with a byte size of 0
  // still counts as present.
  const bool included = subject == UndoSubjectIncludedContext;
  if (before == nullptr)
    m_nOperation = included ? UndoAdd : UndoCreate;
  else if (after == nullptr)
    m_nOperation = included ? UndoRemove : UndoDelete;
  else
    m_nOperation = UndoEdit;
}

CUndoAction::Direction CUndoAction::GetDirection(bool undo) const {
  int operation = m_nOperation;
  // SetOperation may have stored a code with no direction of its own. UndoComplete with both
  // copies present, for example, runs as an edit: undo writes the old bytes, redo the new.
  if (operation != UndoCreate && operation != UndoAdd && operation != UndoEdit && operation != UndoDelete &&
      operation != UndoRemove) {
    operation = m_pOld && m_pNew ? UndoEdit : m_pOld ? UndoDelete : UndoCreate;
  }
  switch (operation) {
    case UndoEdit:
      return undo ? Direction{false, WriteMode::kReplace} : Direction{true, WriteMode::kReplace};
    case UndoDelete:
    case UndoRemove:
      return undo ? Direction{false, WriteMode::kRestore} : Direction{false, WriteMode::kDelete};
    default:
      return undo ? Direction{true, WriteMode::kDelete} : Direction{true, WriteMode::kRestore};
  }
}

HRESULT CUndoAction::ReadRecord(bool useNew, CDataItem* record) const {
  const BYTE* buffer = useNew ? m_pNew.get() : m_pOld.get();
  const DWORD size = useNew ? m_nNewSize : m_nOldSize;
  if (buffer == nullptr) return S_FALSE;
  return record->FromByteArray(buffer, buffer + size) ? S_OK : E_FAIL;
}

HRESULT CUndoAction::WriteRecord(bool useNew, CDataItem* record, BOOL deleted,
                                 const std::function<HRESULT(CDataItem*)>& save) {
  HRESULT hr = ReadRecord(useNew, record);
  // S_FALSE leaves here as well, so `save` never sees a record that was not filled.
  if (hr != S_OK) return hr;
  const LONG stored = GetStoredID(useNew);
  record->SetID(stored);
  record->SetDeleted(deleted);
  hr = save(record);
  // A delete is not followed, as it leaves no live row for later runs to act on.
  if (SUCCEEDED(hr) && !deleted && record->GetID() > 0 && record->GetID() != stored) FollowID(useNew, record->GetID());
  return hr;
}

LONG CUndoAction::GetStoredID(bool useNew) const {
  const LONG current = useNew ? m_nNewCurrentID : m_nOldCurrentID;
  // The current ID is used as it is; only the original goes through the map.
  return current > 0 ? current : MapUndoID(m_nRecordKind, useNew ? m_nNewID : m_nOldID);
}

void CUndoAction::FollowID(bool useNew, LONG id) {
  // Keyed by the original ID: if row 7 came back as 12 and now as 15, the map gets 7 to 15, not 12
  // to 15.
  RecordUndoID(m_nRecordKind, useNew ? m_nNewID : m_nOldID, id);
  // An edited record has one row for both versions.
  const bool same = m_nOldID == m_nNewID;
  if (useNew || same) m_nNewCurrentID = id;
  if (!useNew || same) m_nOldCurrentID = id;
}

HRESULT UndoNextVersion(CDataProvider* provider, LONGLONG* version) {
  if (provider == nullptr) return E_POINTER;
  return provider->GetNextVersion(version);
}
