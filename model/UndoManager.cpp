/*
 * Keeps the steps in one vector, with the cursor as the border between undo and redo. Adding a
 * step cuts off what follows the cursor and moves the cursor onto the new step; a successful undo
 * or redo moves it by one. The map of re-created row IDs lives beside the steps and is emptied
 * with them.
 */
#include "model/UndoManager.h"

#include "model/ModelHost.h"

#include <mutex>

namespace {

std::mutex g_captionsLock;
CString g_undoCaption;
CString g_redoCaption;

void LoadCaptions() {
  std::lock_guard<std::mutex> lock(g_captionsLock);
  if (!g_undoCaption.IsEmpty()) return;
  g_undoCaption.LoadString(IDS_UNDO);
  g_redoCaption.LoadString(IDS_REDO);
}

CString Caption(const CString& verb, const CUndoStep* step) {
  if (step == nullptr) return CString();
  CString caption = verb;
  caption += u" ";
  caption += step->GetName();
  return caption;
}

}  // namespace

CUndoManager::CUndoManager() {
  LoadCaptions();
  m_steps.reserve(10);
}

CUndoManager::~CUndoManager() { Clear(); }

int CUndoManager::GetMaxUndoCount() {
  IModelHost* host = GetModelHost();
  const int count = host ? host->GetMaxUndoCount() : UNDO_COUNT_DEFAULT;
  // A setting out of range gives the default, not the nearest limit: 3 and 150 both give 10.
  return count < UNDO_COUNT_MIN || count > UNDO_COUNT_MAX ? UNDO_COUNT_DEFAULT : count;
}

int CUndoManager::AddStep(CUndoStep* step) {
  if (step == nullptr) return -1;
  std::unique_ptr<CUndoStep> taken(step);
  // With five steps and the cursor at 2, steps 3 and 4 go and the new one gets index 3; at cursor
  // -1 all go.
  DeleteStepsFrom(m_nCursor + 1);
  m_steps.push_back(std::move(taken));
  ++m_nCursor;
  int index = GetStepCount() - 1;
  if (GetStepCount() > GetMaxUndoCount()) {
    std::unique_ptr<CUndoStep> oldest = std::move(m_steps.front());
    m_steps.erase(m_steps.begin());
    // The remaining steps moved down by one: at a limit of 10, the eleventh step's index and the
    // cursor go from 10 to 9.
    if (m_nCursor > -1) --m_nCursor;
    --index;
  }
  return index;
}

int CUndoManager::AddAction(CUndoAction* action) {
  if (action == nullptr) return -1;
  auto step = std::make_unique<CUndoStep>(action->GetOperation(), action->GetSubject());
  step->AddAction(action);
  return AddStep(step.release());
}

HRESULT CUndoManager::Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) {
  CUndoStep* step = GetUndoStep();
  if (step == nullptr) return S_FALSE;
  CModelWaitCursor wait;
  const HRESULT hr = step->Undo(provider, tree, places);
  // S_FALSE counts as success, so a step that found nothing to do is passed too; a failure keeps
  // the cursor for another try.
  if (SUCCEEDED(hr) && m_nCursor > -1) --m_nCursor;
  return hr;
}

HRESULT CUndoManager::Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) {
  CUndoStep* step = GetRedoStep();
  if (step == nullptr) return S_FALSE;
  CModelWaitCursor wait;
  const HRESULT hr = step->Redo(provider, tree, places);
  if (SUCCEEDED(hr)) ++m_nCursor;
  return hr;
}

CString CUndoManager::GetUndoCaption() const {
  LoadCaptions();
  return Caption(g_undoCaption, GetUndoStep());
}

CString CUndoManager::GetRedoCaption() const {
  LoadCaptions();
  return Caption(g_redoCaption, GetRedoStep());
}

CUndoStep* CUndoManager::GetStepAt(int index) const {
  if (index < 0 || index >= GetStepCount()) return nullptr;
  return m_steps[static_cast<size_t>(index)].get();
}

void CUndoManager::DeleteStepsFrom(int index) {
  if (index < 0) index = 0;
  while (GetStepCount() > index) m_steps.pop_back();  // the last one first
  // Keeps the cursor on a remaining step: cutting from 2 with the cursor at 4 gives 1, and an
  // emptied list gives -1.
  if (m_nCursor >= GetStepCount()) m_nCursor = GetStepCount() - 1;
}

void CUndoManager::Clear() {
  DeleteStepsFrom(0);
  m_nCursor = -1;
  m_ids.clear();
}

LONG CUndoManager::MapID(int kind, LONG id) const {
  // One look-up: a mapped ID may be another row's original one.
  if (id <= 0) return id;
  // With 5 mapped to 9 and 9 mapped to 12, ID 5 gives 9, not 12.
  auto it = m_ids.find({kind, id});
  return it == m_ids.end() ? id : it->second;
}

void CUndoManager::RecordID(int kind, LONG originalId, LONG newId) {
  if (kind == 0 || originalId <= 0 || newId <= 0) return;
  // A row re-created again under its original ID needs no entry.
  if (originalId == newId)
    m_ids.erase({kind, originalId});
  else
    m_ids[{kind, originalId}] = newId;
}
