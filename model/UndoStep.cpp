#include "model/UndoStep.h"

#include "model/MemoryOnlyProvider.h"
#include "model/ModelHost.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr UINT kOperationIds[UndoOperationLast + 1] = {
    0,
    IDS_UNDO_OPERATION_CREATE,
    IDS_UNDO_OPERATION_EDIT,
    IDS_UNDO_OPERATION_DELETE,
    IDS_UNDO_OPERATION_COMPLETE,
    IDS_UNDO_OPERATION_REOPEN,
    IDS_UNDO_OPERATION_MOVE,
    IDS_UNDO_OPERATION_PASTE,
    IDS_UNDO_OPERATION_PURGE,
    IDS_UNDO_OPERATION_SET_DUE_DATE,
    IDS_UNDO_OPERATION_ADD,
    IDS_UNDO_OPERATION_REMOVE,
    IDS_UNDO_OPERATION_DISMISS,
    IDS_UNDO_OPERATION_SNOOZE,
};
constexpr UINT kSubjectIds[UndoSubjectLast + 1] = {
    0,
    IDS_UNDO_SUBJECT_TODO_ITEM,
    IDS_UNDO_SUBJECT_TODO_ITEMS,
    IDS_UNDO_SUBJECT_REMINDER,
    IDS_UNDO_SUBJECT_NOTE,
    IDS_UNDO_SUBJECT_CONTEXT,
    IDS_UNDO_SUBJECT_INCLUDED_CONTEXT,
};

// The words live for the process; the word of code 1 marks them loaded.
std::mutex g_wordsLock;
CString g_operationWords[UndoOperationLast + 1];
CString g_subjectWords[UndoSubjectLast + 1];

void LoadWords() {
  std::lock_guard<std::mutex> lock(g_wordsLock);
  if (!g_operationWords[UndoCreate].IsEmpty()) return;
  for (int i = 1; i <= UndoOperationLast; ++i) g_operationWords[i].LoadString(kOperationIds[i]);
  for (int i = 1; i <= UndoSubjectLast; ++i) g_subjectWords[i].LoadString(kSubjectIds[i]);
}

void RaiseContextsChanged() {
  if (IModelHost* host = GetModelHost()) host->RaiseContextsChanged();
}

void RestoreRememberedOutlineItem(LONG id) {
  if (IModelHost* host = GetModelHost()) host->SetRememberedOutlineItemID(id);
}

}  // namespace

CUndoStep::CUndoStep(int operation, int subject) : m_nOperation(operation), m_nSubject(subject) {
  LoadWords();
  m_actions.reserve(10);
  if (IModelHost* host = GetModelHost()) m_nRememberedOutlineItemID = host->GetRememberedOutlineItemID();
}

CUndoStep::~CUndoStep() { DeleteActionsFrom(0); }

int CUndoStep::SetOperation(int operation) {
  const int previous = m_nOperation;
  m_nOperation = operation;
  return previous;
}

int CUndoStep::SetSubject(int subject) {
  const int previous = m_nSubject;
  m_nSubject = subject;
  return previous;
}

CUndoAction* CUndoStep::GetAction(int position) const {
  if (position < 0 || position >= GetActionCount()) return nullptr;
  return m_actions[static_cast<size_t>(position)].get();
}

int CUndoStep::AddAction(CUndoAction* action) {
  if (action == nullptr) return -1;
  m_actions.emplace_back(action);
  return GetActionCount() - 1;
}

int CUndoStep::InsertAction(int position, CUndoAction* action) {
  if (action == nullptr) return -1;
  if (position != 0 && (position < 0 || position >= GetActionCount())) return -1;
  m_actions.emplace(m_actions.begin() + position, action);
  return position;
}

void CUndoStep::DeleteActionsFrom(int position) {
  if (position < 0) position = 0;
  while (GetActionCount() > position) m_actions.pop_back();  // the last one first
}

CString CUndoStep::GetOperationWord(int operation) {
  if (operation < 1 || operation > UndoOperationLast) return CString();
  LoadWords();
  return g_operationWords[operation];
}

CString CUndoStep::GetSubjectWord(int subject) {
  if (subject < 1 || subject > UndoSubjectLast) return CString();
  LoadWords();
  return g_subjectWords[subject];
}

CString CUndoStep::GetName() const {
  CString name = GetOperationWord(m_nOperation);
  if (name.IsEmpty()) return name;
  name += u" ";
  name += GetSubjectWord(m_nSubject);
  return name;
}

CUndoAction* CUndoStep::ActionInRunOrder(bool undo, int k) const {
  return m_actions[static_cast<size_t>(undo ? GetActionCount() - 1 - k : k)].get();
}

void CUndoStep::TakeBack(bool undo, int count, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places,
                         bool written) {
  for (int k = count - 1; k >= 0; --k) {
    CUndoAction* action = ActionInRunOrder(undo, k);
    const HRESULT hr = undo ? action->Redo(provider, tree, places) : action->Undo(provider, tree, places);
    if (FAILED(hr)) {
      GetLog()->Write(u"Unable to take an undo action back, hr = 0x%.8X", static_cast<unsigned>(hr));
      // What stands now is in memory and in the file alike; a second run of
      // the step begins from there.
      if (written) return;
    }
  }
}

int CUndoStep::RunActions(bool undo, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places, HRESULT* hr) {
  *hr = S_FALSE;
  for (int ran = 0; ran < GetActionCount(); ++ran) {
    CUndoAction* action = ActionInRunOrder(undo, ran);
    *hr = undo ? action->Undo(provider, tree, places) : action->Redo(provider, tree, places);
    if (FAILED(*hr)) return ran;
  }
  return GetActionCount();
}

HRESULT CUndoStep::Run(bool undo, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) {
  HRESULT hr = S_FALSE;
  if (provider == nullptr || FAILED(provider->BeginTransaction())) {
    // Each action keeps memory as the file has it, also when it fails part
    // of the way; the actions that ran before a failed one are written back,
    // so that the step is not left half done.
    const int ran = RunActions(undo, provider, tree, places, &hr);
    if (FAILED(hr)) TakeBack(undo, ran, provider, tree, places, true);
    return hr;
  }
  const CUndoAction::CRolledBackRun whole;
  const int ran = RunActions(undo, provider, tree, places, &hr);
  hr = provider->EndTransaction(hr);
  if (SUCCEEDED(hr)) return hr;
  // The rollback (the file's own, when it refused the commit) puts the
  // whole step back in the file. Memory follows without writing, as the
  // file may well refuse writes now (a reader holding it at the commit, a
  // full disk): every action that ran, the failed one included, runs the
  // other way through a provider that keeps nothing and reads what the file
  // holds. The step stays where it is, to be run whole again.
  CMemoryOnlyProvider memoryOnly(*provider);
  TakeBack(undo, std::min(ran + 1, GetActionCount()), &memoryOnly, tree, places, false);
  return hr;
}

HRESULT CUndoStep::Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) {
  const HRESULT hr = Run(true, provider, tree, places);
  if (m_nSubject == UndoSubjectContext) RaiseContextsChanged();
  if (FAILED(hr)) return hr;
  RestoreRememberedOutlineItem(m_nRememberedOutlineItemID);
  return hr;
}

HRESULT CUndoStep::Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) {
  const HRESULT hr = Run(false, provider, tree, places);
  if (m_nSubject == UndoSubjectContext) RaiseContextsChanged();
  if (FAILED(hr)) return hr;
  if (m_nSubject == UndoSubjectTodoItem) RestoreRememberedOutlineItem(m_nRememberedOutlineItemID);
  return hr;
}
