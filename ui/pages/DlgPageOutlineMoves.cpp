// The outline page's copy, cut and paste (also the end of a drag), indent,
// outdent, moves among siblings, and the rows of imported tasks. Writes that
// belong together (a pasted subtree, the two tasks of a move up or down, a
// moved task with its new contexts) go into one transaction of the file;
// memory changes only after the commit, so a failure leaves file and tree
// as they were.
#include "ui/pages/DlgPageOutline.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/CompleteTaskHandler.h"
#include "model/NoteItem.h"
#include "model/ReminderItem.h"
#include "model/ReminderNotifier.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoTree.h"
#include "model/UndoActionMove.h"
#include "model/UndoActionNote.h"
#include "model/UndoActionTodoItem.h"
#include "model/UndoManager.h"
#include "model/UndoStep.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/GlobalMemory.h"
#include "resources/include/outline_editing.rh"
#include "resources/include/outline_page.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "ui/pages/UiCommon.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {


using ui_common::LoadText;

using ui_common::AskUser;

// Copies the caption lines to the system clipboard as Unicode text.
void PutOnClipboard(HWND owner, const CString& text) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  if (!text.IsEmpty()) {
    const size_t bytes = (static_cast<size_t>(text.GetLength()) + 1) * sizeof(TCHAR);
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
      if (void* memory = GlobalLock(block)) {
        std::memcpy(memory, static_cast<LPCTSTR>(text), bytes);
        GlobalUnlock(block);
        if (SetClipboardData(CF_UNICODETEXT, block) == nullptr) GlobalFree(block);
      } else {
        GlobalFree(block);
      }
    }
  }
  CloseClipboard();
}

// The contexts a task adopts from its new parent: an empty list (not none)
// at the top level and under a parent without contexts.
std::unique_ptr<CIntList> PlaceIDsOf(const CTodoItem* parent) {
  std::unique_ptr<CIntList> ids(parent != nullptr ? parent->GetPlaceIDs() : nullptr);
  return ids != nullptr ? std::move(ids) : std::make_unique<CIntList>();
}

// A task's fields that a move changes, to put back when its save fails.
struct MoveState {
  explicit MoveState(CTodoItem* task)
      : task(task),
        parent(task->GetParent()),
        parentId(task->GetParentItemID()),
        itemIndex(task->GetItemIndex()),
        modified(task->GetLastModified()),
        version(task->GetVer()) {}
  void Restore() const {
    task->SetParent(parent);
    task->SetParentItemID(parentId);
    task->SetItemIndex(itemIndex);
    task->SetLastModified(modified);
    task->SetVer(version);
  }
  CTodoItem* task;
  CTodoItem* parent;
  LONG parentId;
  LONG itemIndex;
  COleDateTime modified;
  LONGLONG version;
};

// The copies a paste writes, with what is told and recorded only after the commit.
struct PasteWork {
  CDataProvider* provider;
  CTodoTree* tree;
  CUndoStep* step;
  BOOL adopt;
  COleDateTime now;
  std::vector<CTodoItem*> remindersToAnnounce;
  CUndoActionNote* rootNoteAction = nullptr;
};

// Saves one copied task (already marked new, with its parent set) with its
// note, reminder and contexts, then its children; each child's undo action
// goes into the step.
HRESULT SaveCopy(PasteWork& work, CTodoItem* copy, bool root) {
  CUndoActionNote* noteAction = nullptr;
  std::unique_ptr<CNoteItem> note;
  if (copy->GetNoteID() > 0) {
    note = std::make_unique<CNoteItem>();
    HRESULT hr = work.provider->GetNote(copy->GetNoteID(), note.get());
    if (FAILED(hr)) return hr;
    note->ResetState();
    hr = work.provider->SaveNote(note.get());
    if (FAILED(hr)) return hr;
    copy->SetNoteID(note->GetID());
  }
  copy->SetCreatedDate(work.now);
  copy->SetLastModified(work.now);
  LONGLONG version = 0;
  HRESULT hr = work.provider->GetNextVersion(&version);
  if (SUCCEEDED(hr)) hr = copy->CreateUID();
  if (FAILED(hr)) return hr;
  copy->SetVer(version);
  hr = work.provider->SaveTodoItem(copy, TRUE);
  if (FAILED(hr)) return hr;
  if (CReminderItem* reminder = copy->GetReminder()) {
    reminder->ResetState();
    reminder->SetTodoItemID(copy->GetID());
    hr = work.provider->SaveReminder(reminder);
    if (FAILED(hr)) return hr;
    if (reminder->GetReminderState() == REMINDER_STATE_ACTIVE) work.remindersToAnnounce.push_back(copy);
  }
  if (!work.adopt) {
    for (int i = 0; i < copy->GetPlaceCount(); ++i) {
      CTodoItemPlace* link = copy->GetPlace(i);
      link->ResetState();
      link->SetTodoItemID(copy->GetID());
      hr = work.provider->SaveTodoItemPlace(link);
      if (FAILED(hr)) return hr;
    }
  } else {
    while (copy->GetPlaceCount() > 0) {
      CTodoItemPlace* link = copy->GetPlace(0);
      copy->RemovePlace(link);
      delete link;
    }
    if (CTodoItem* parent = copy->GetParent()) {
      for (int i = 0; i < parent->GetPlaceCount(); ++i) {
        auto* link = static_cast<CTodoItemPlace*>(parent->GetPlace(i)->Clone());
        link->ResetState();
        link->SetTodoItemID(copy->GetID());
        hr = work.provider->SaveTodoItemPlace(link);
        if (FAILED(hr)) {
          delete link;
          return hr;
        }
        copy->AddPlace(link);
      }
    }
  }
  // The copy depends on what its original depends on.
  for (int i = copy->GetPredecessorCount() - 1; i >= 0; --i) {
    CTodoLink* link = copy->GetPredecessor(i);
    if (link == nullptr) continue;
    if (link->IsDeleted()) {
      copy->RemovePredecessor(link);
      delete link;
      continue;
    }
    link->ResetState();
    link->SetTodoItemID(copy->GetID());
    hr = work.provider->SaveTodoPredecessor(link);
    if (FAILED(hr)) return hr;
  }
  if (note != nullptr && work.step != nullptr) noteAction = new CUndoActionNote(nullptr, note.get(), copy->GetID(), 0);
  if (root) {
    work.rootNoteAction = noteAction;
  } else if (work.step != nullptr) {
    auto* action = new CUndoActionTodoItem(work.tree, nullptr, copy, noteAction);
    if (work.step->AddAction(action) < 0) delete action;
  }
  for (int i = 0; i < copy->GetChildCount(); ++i) {
    CTodoItem* child = copy->GetChild(i);
    child->ResetState();
    child->SetParent(copy);
    child->SetParentItemID(copy->GetID());
    hr = SaveCopy(work, child, false);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

// --- copy and cut ------------------------------------------------------------

void CDlgPageOutline::OnCopyTask(UINT nID) {
  EndEditing();
  HTREEITEM row = SelectedRow();
  m_context.SetClipboardItem(GetEntryTask(row), nID == ID_OUTLINE_CUT_TASK);
  CString text;
  if (row != nullptr) {
    WalkTree(
        [&](HTREEITEM entry, int depth) {
          if (CTodoItem* task = GetEntryTask(entry)) {
            if (!text.IsEmpty()) text += u"\r\n";
            text += CString(u' ', depth) + task->GetCaption();
          }
          return FALSE;
        },
        row);
  }
  PutOnClipboard(m_hWnd, text);
  UpdateToolbars();
}

// --- paste -------------------------------------------------------------------

void CDlgPageOutline::OnPaste(UINT nID) {
  EndEditing();
  CTodoItem* source = m_context.GetClipboardItem();
  HTREEITEM selected = SelectedRow();
  if (source == nullptr || selected == nullptr) return;
  if (nID == ID_OUTLINE_PASTE_CHILD) {
    PasteTask(selected, nullptr, source, m_context.IsClipboardCut());
  } else {
    PasteTask(m_tree.GetParentItem(selected), selected, source, m_context.IsClipboardCut());
  }
  UpdateToolbars();
}

LRESULT CDlgPageOutline::OnDropItem(WPARAM wParam, LPARAM lParam) {
  const auto* drop = reinterpret_cast<const DROP_ITEM_DATA*>(lParam);
  if (reinterpret_cast<HWND>(wParam) != m_tree.GetSafeHwnd() || drop == nullptr ||
      m_nCurrentView != OUTLINE_VIEW_ALL)
    return 0;
  auto source = reinterpret_cast<HTREEITEM>(drop->sourceItem);
  auto target = reinterpret_cast<HTREEITEM>(drop->targetItem);
  if (drop->asChild) {
    PasteTask(target, nullptr, GetEntryTask(source), drop->copy ? FALSE : TRUE);
  } else {
    PasteTask(m_tree.GetParentItem(target), target, GetEntryTask(source), drop->copy ? FALSE : TRUE);
  }
  return 0;
}

void CDlgPageOutline::PasteTask(HTREEITEM parentRow, HTREEITEM afterRow, CTodoItem* source, BOOL cut) {
  if (source == nullptr) return;
  m_context.BeginWaitCursor();
  CTodoItem* parent = GetParentTask(parentRow);
  CTodoItem* previous = afterRow != nullptr ? GetEntryTask(afterRow) : nullptr;
  CTodoTree* tree = m_context.GetTodoTree();
  // Where the task already is, or (moved) into its own subtree: nothing to do.
  HTREEITEM sourceRow = FindEntryByTask(source);
  const BOOL samePlace =
      source->GetParent() == parent && sourceRow != nullptr && m_tree.GetPrevSiblingItem(sourceRow) == afterRow;
  const BOOL intoItself =
      cut && (previous == source || (parent != nullptr && tree != nullptr && tree->IsInSubtree(source, parent)));
  if (samePlace || intoItself) {
    m_context.EndWaitCursor();
    AskUser(LoadText(IDS_PASTE_TO_ITSELF), MB_OK | MB_ICONINFORMATION);
    return;
  }
  BOOL ask = FALSE;
  if (parent == nullptr) {
    ask = source->GetPlaceCount() > 0;
  } else {
    ask = parent->GetPlaceCount() != source->GetPlaceCount();
    for (int i = 0; !ask && i < parent->GetPlaceCount(); ++i)
      ask = source->FindPlace(parent->GetPlace(i)->GetPlaceID()) == nullptr;
  }
  const BOOL adopt = ask && AskUser(LoadText(IDS_PASTE_CONTEXTS_QUESTION), MB_YESNO | MB_ICONQUESTION) == IDYES;
  const HRESULT hr = cut ? PasteMove(parentRow, afterRow, source, parent, previous, adopt)
                         : PasteCopy(parentRow, afterRow, source, parent, previous, adopt);
  CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
  m_context.EndWaitCursor();
}

HRESULT CDlgPageOutline::PasteCopy(HTREEITEM parentRow, HTREEITEM afterRow, CTodoItem* source, CTodoItem* parent,
                                   CTodoItem* previous, BOOL adopt) {
  CDataProvider* provider = m_context.GetProvider();
  CTodoTree* tree = m_context.GetTodoTree();
  if (provider == nullptr || tree == nullptr) return E_POINTER;
  std::unique_ptr<CUndoStep> step(m_context.GetUndoManager() != nullptr ? new CUndoStep(UndoPaste, UndoSubjectTodoItem)
                                                                        : nullptr);
  std::unique_ptr<CTodoItem> copy(source->CloneEx(TRUE, !adopt, TRUE));
  if (copy == nullptr) return E_OUTOFMEMORY;
  copy->ResetState();
  copy->SetParent(parent);
  copy->SetParentItemID(parent != nullptr ? parent->GetID() : -1);
  HRESULT hr = provider->BeginTransaction();
  if (FAILED(hr)) return hr;
  CCompleteTaskHandler handler;
  LONG index = 0;
  hr = handler.GetItemIndexAfter(copy.get(), previous, &index);
  copy->SetItemIndex(index);
  m_context.SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_MODIFIED, TRUE);
  PasteWork work{provider, tree, step.get(), adopt, COleDateTime::GetCurrentTime(), {}, nullptr};
  if (SUCCEEDED(hr)) hr = SaveCopy(work, copy.get(), true);
  std::unique_ptr<CUndoActionNote> rootNote(work.rootNoteAction);
  hr = provider->EndTransaction(hr);
  if (FAILED(hr)) {
    // Nothing of the copy stays in the file, in the tree or in the undo
    // history, and the siblings keep their indexes.
    handler.RestoreRenumberedSiblings(FALSE);
    return hr;
  }
  CTodoItem* pasted = copy.release();
  InsertAfter(parent, pasted, previous);
  // Recorded in its place among its siblings, where a redo puts it back,
  // after the siblings renumbered to make room for it.
  if (step != nullptr) {
    auto* action = new CUndoActionTodoItem(tree, nullptr, pasted, rootNote.release());
    if (step->InsertAction(0, action) < 0) delete action;
    if (CUndoAction* renumbered = handler.MakeRenumberUndoAction()) {
      if (step->InsertAction(0, renumbered) < 0) delete renumbered;
    }
    AddUndoStep(step.release());
  }
  ShowMovedRow(parentRow, afterRow, pasted);
  for (CTodoItem* task : work.remindersToAnnounce)
    NotifyReminderServiceItemChange(REM_CHANGE_ADDED, task->GetReminder()->GetID(), task);
  return S_OK;
}

HRESULT CDlgPageOutline::PasteMove(HTREEITEM parentRow, HTREEITEM afterRow, CTodoItem* source, CTodoItem* parent,
                                   CTodoItem* previous, BOOL adopt) {
  CDataProvider* provider = m_context.GetProvider();
  CTodoTree* tree = m_context.GetTodoTree();
  if (provider == nullptr || tree == nullptr) return E_POINTER;
  const BOOL undo = m_context.GetUndoManager() != nullptr;
  const int oldPosition = undo ? CUndoActionTodoItem::GetItemPosition(tree, source) : 0;
  const MoveState old(source);
  // The task as it is, and with new contexts its whole subtree, to put back when the file refuses.
  std::vector<std::pair<CTodoItem*, std::unique_ptr<CTodoItem>>> snapshots;
  tree->TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        auto* list = static_cast<std::vector<std::pair<CTodoItem*, std::unique_ptr<CTodoItem>>>*>(context);
        list->emplace_back(item, item->CloneEx(FALSE, TRUE, TRUE));
        return 0;
      },
      source, &snapshots);
  if (!adopt) snapshots.resize(1);
  HRESULT hr = provider->BeginTransaction();
  if (FAILED(hr)) return hr;
  source->SetParent(parent);
  source->SetParentItemID(parent != nullptr ? parent->GetID() : -1);
  CCompleteTaskHandler handler;
  LONG index = 0;
  hr = handler.GetItemIndexAfter(source, previous, &index);
  source->SetItemIndex(index);
  source->SetLastModified(COleDateTime::GetCurrentTime());
  m_context.SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_MODIFIED, TRUE);
  if (SUCCEEDED(hr)) hr = SaveWithNewStamp(source);
  std::unique_ptr<CPlaceListMap> saved;
  std::unique_ptr<CIntList> placeIds;
  if (SUCCEEDED(hr) && adopt) {
    saved = std::make_unique<CPlaceListMap>();
    placeIds = PlaceIDsOf(parent);
    hr = tree->SetSubtreePlaces(source, placeIds.get(), saved.get(), nullptr, provider);
  }
  hr = provider->EndTransaction(hr);
  if (FAILED(hr)) {
    handler.RestoreRenumberedSiblings(FALSE);
    for (auto& [task, snapshot] : snapshots) snapshot->CopyToEx(task, FALSE, TRUE, TRUE);
    old.Restore();
    return hr;
  }
  m_context.SetClipboardItem(nullptr, FALSE);
  HTREEITEM oldRow = FindEntryByTask(source);
  Unlink(source, old.parent);
  InsertAfter(parent, source, previous);
  if (undo) {
    const int newPosition = CUndoActionTodoItem::GetItemPosition(tree, source);
    AddPlacementStep(UndoMove, handler,
                     {new CUndoActionMove(source->GetID(), old.parentId, source->GetParentItemID(), oldPosition,
                                          newPosition, old.itemIndex, source->GetItemIndex(),
                                          adopt ? placeIds.release() : nullptr, adopt ? saved.release() : nullptr)});
  }
  if (oldRow != nullptr) m_tree.DeleteItem(oldRow);
  // The other pages' rows of the subtree stand at its old place: they go as
  // for a deleted task (app/TaskRelease.h), though the task lives on.
  if (IAppContextUi* ui = m_context.GetUi())
    ui->SendToDescendants(WM_ITEM_DELETED, reinterpret_cast<WPARAM>(source), reinterpret_cast<LPARAM>(m_hWnd));
  ShowMovedRow(parentRow, afterRow, source);
  return S_OK;
}

void CDlgPageOutline::ShowMovedRow(HTREEITEM parentRow, HTREEITEM afterRow, CTodoItem* task) {
  HTREEITEM row = InsertTreeItem(parentRow, afterRow != nullptr ? afterRow : TVI_FIRST, task);
  if (row == nullptr) return;
  AddChildItems(row, task);
  if (parentRow != nullptr) ExpandRow(parentRow);
  m_tree.SelectItem(row);
  m_tree.EnsureVisible(row);
}

// --- outdent and indent ------------------------------------------------------

void CDlgPageOutline::OnOutdent() {
  EndEditing();
  HTREEITEM row = SelectedRow();
  HTREEITEM parentRow = row != nullptr ? m_tree.GetParentItem(row) : nullptr;
  CTodoItem* task = GetEntryTask(row);
  CTodoItem* parent = GetEntryTask(parentRow);
  if (m_nCurrentView != OUTLINE_VIEW_ALL || task == nullptr || parent == nullptr) return;
  const int oldPosition = parent->GetChildIndex(task);
  const MoveState old(task);
  HTREEITEM grandRow = m_tree.GetParentItem(parentRow);
  CTodoItem* grand = GetParentTask(grandRow);
  task->SetParent(grand);
  task->SetParentItemID(grand != nullptr ? grand->GetID() : -1);
  CCompleteTaskHandler handler;
  LONG index = 0;
  HRESULT hr = handler.GetItemIndexAfter(task, parent, &index);
  task->SetItemIndex(index);
  task->SetLastModified(COleDateTime::GetCurrentTime());
  m_context.SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_MODIFIED, TRUE);
  if (SUCCEEDED(hr)) hr = SaveWithNewStamp(task);
  if (SUCCEEDED(hr)) {
    parent->RemoveChild(task);
    InsertAfter(grand, task, parent);
    if (m_context.GetUndoManager() != nullptr) {
      AddPlacementStep(UndoMove, handler,
                       {new CUndoActionMove(task->GetID(), parent->GetID(), task->GetParentItemID(), oldPosition,
                                            GetSiblingPosition(task), old.itemIndex, task->GetItemIndex(), nullptr,
                                            nullptr)});
    }
    m_tree.DeleteItem(row);
    ShowMovedRow(grandRow, parentRow, task);
  } else {
    handler.RestoreRenumberedSiblings(TRUE);
    old.Restore();
  }
  CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
  UpdateToolbars();
}

void CDlgPageOutline::OnIndent() {
  EndEditing();
  HTREEITEM row = SelectedRow();
  HTREEITEM newParentRow = row != nullptr ? m_tree.GetPrevSiblingItem(row) : nullptr;
  CTodoItem* task = GetEntryTask(row);
  CTodoItem* newParent = GetEntryTask(newParentRow);
  if (m_nCurrentView != OUTLINE_VIEW_ALL || task == nullptr || newParent == nullptr) return;
  const int oldPosition = GetSiblingPosition(task);
  const MoveState old(task);
  task->SetParent(newParent);
  task->SetParentItemID(newParent->GetID());
  CCompleteTaskHandler handler;
  LONG index = 0;
  HRESULT hr = handler.GetItemIndexAfter(task, newParent->GetLastChild(), &index);
  task->SetItemIndex(index);
  task->SetLastModified(COleDateTime::GetCurrentTime());
  m_context.SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_MODIFIED, TRUE);
  if (SUCCEEDED(hr)) hr = SaveWithNewStamp(task);
  if (SUCCEEDED(hr)) {
    Unlink(task, old.parent);
    task->SetParent(newParent);
    newParent->AddChild(std::unique_ptr<CTodoItem>(task));  // unlinked from its old parent above
    if (m_context.GetUndoManager() != nullptr) {
      AddPlacementStep(UndoMove, handler,
                       {new CUndoActionMove(task->GetID(), old.parentId, newParent->GetID(), oldPosition,
                                            newParent->GetChildIndex(task), old.itemIndex, task->GetItemIndex(),
                                            nullptr, nullptr)});
    }
    m_tree.DeleteItem(row);
    ShowMovedRow(newParentRow, TVI_LAST, task);
  } else {
    handler.RestoreRenumberedSiblings(TRUE);
    old.Restore();
  }
  CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
  UpdateToolbars();
}

// --- move up and down --------------------------------------------------------

void CDlgPageOutline::OnMoveUpDown(UINT nID) {
  EndEditing();
  const BOOL up = nID == ID_OUTLINE_MOVE_UP;
  HTREEITEM r = SelectedRow();
  HTREEITEM s = r == nullptr ? nullptr : up ? m_tree.GetPrevSiblingItem(r) : m_tree.GetNextSiblingItem(r);
  CTodoItem* a = GetEntryTask(r);
  CTodoItem* b = GetEntryTask(s);
  CDataProvider* provider = m_context.GetProvider();
  CTodoTree* tree = m_context.GetTodoTree();
  if (m_nCurrentView != OUTLINE_VIEW_ALL || a == nullptr || b == nullptr || provider == nullptr || tree == nullptr)
    return;
  const MoveState oldA(a);
  const MoveState oldB(b);
  const int pa = GetSiblingPosition(a);
  const int pb = GetSiblingPosition(b);
  // Both saves, and a renumbering of siblings, are one change of the file.
  HRESULT hr = provider->BeginTransaction();
  if (FAILED(hr)) {
    CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
    return;
  }
  LONG ia = a->GetItemIndex();
  LONG ib = b->GetItemIndex();
  CCompleteTaskHandler handler;
  if (ia == ib) hr = m_tree.GetNextSiblingItem(s) == r ? handler.GetItemIndexAfter(b, a, &ia)
                                                       : handler.GetItemIndexAfter(a, b, &ib);
  const COleDateTime now = COleDateTime::GetCurrentTime();
  a->SetItemIndex(ib);
  b->SetItemIndex(ia);
  LONGLONG version = 0;
  if (SUCCEEDED(hr)) hr = provider->GetNextVersion(&version);
  if (SUCCEEDED(hr)) {
    a->SetLastModified(now);
    a->SetVer(version);
    m_context.SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_MODIFIED, TRUE);
    hr = provider->SaveTodoItem(a, TRUE);
  }
  if (SUCCEEDED(hr)) {
    b->SetLastModified(now);
    b->SetVer(version);
    hr = provider->SaveTodoItem(b, TRUE);
  }
  hr = provider->EndTransaction(hr);
  if (FAILED(hr)) {
    handler.RestoreRenumberedSiblings(FALSE);
    oldA.Restore();
    oldB.Restore();
    CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
    return;
  }
  tree->SwapItems(a, b);
  // Each task goes back to the index it had, also the one that a tie gave
  // a new index.
  if (m_context.GetUndoManager() != nullptr) {
    AddPlacementStep(UndoMove, handler,
                     {new CUndoActionMove(a->GetID(), a->GetParentItemID(), b->GetParentItemID(), pa, pb,
                                          oldA.itemIndex, ib, nullptr, nullptr),
                      new CUndoActionMove(b->GetID(), b->GetParentItemID(), a->GetParentItemID(), pb, pa,
                                          oldB.itemIndex, ia, nullptr, nullptr)});
  }
  // The two rows exchange their tasks, and with them whether they are open:
  // a row keeps showing its task as the task and the file have it.
  m_tree.SetRedraw(FALSE);
  m_tree.SetItemData(r, reinterpret_cast<DWORD_PTR>(b));
  m_tree.SetItemData(s, reinterpret_cast<DWORD_PTR>(a));
  for (HTREEITEM row : {r, s}) {
    CTodoItem* task = GetEntryTask(row);
    m_tree.SetItemState(row, task->GetIsExpanded() ? TVIS_EXPANDED : 0, TVIS_EXPANDED);
    AddChildItems(row, task);
    SetRowImage(row, *task);
  }
  m_tree.SetRedraw(TRUE);
  m_tree.Invalidate();
  m_tree.SelectItem(s);
  UpdateToolbars();
}

// --- imported tasks ----------------------------------------------------------

// The imported tasks are in the tree before they get rows here, so some of
// them may have rows already: a parent row whose children had not been
// entered yet enters them all at the first insertion below it (also when the
// search for the parent row opens a closed ancestor), and any refill since
// the tasks went in built theirs. Such a row is kept and filled again; only
// a task without one gets a new row. In the other views a task belongs where
// the view files it (under a goal, a status, a date), not under its parent,
// so the view is built again.
void CDlgPageOutline::InsertImportedItems(HTREEITEM parentRow, CTodoItem* parentTask, CTodoTree* imported) {
  if (imported == nullptr || !m_tree.GetSafeHwnd()) return;
  if (m_nCurrentView != OUTLINE_VIEW_ALL) {
    RebindKeepingSelection();
    return;
  }
  if (parentRow == nullptr && parentTask != nullptr) {
    parentRow = FindEntryByTask(parentTask);
    // Below a task the filter hides, the new tasks are hidden with it; the
    // zoomed task's children are the top level.
    if (parentRow == nullptr && parentTask != m_context.GetZoomItem()) return;
  }
  const BOOL saveExpansion = m_bSaveExpansion;
  m_bSaveExpansion = FALSE;
  m_tree.SetRedraw(FALSE);
  if (parentRow != nullptr) m_tree.EnterPendingChildren(parentRow);
  std::unordered_map<const CTodoItem*, HTREEITEM> shown;
  for (HTREEITEM row = parentRow != nullptr ? m_tree.GetChildItem(parentRow) : m_tree.GetRootItem(); row != nullptr;
       row = m_tree.GetNextSiblingItem(row)) {
    if (const CTodoItem* task = GetEntryTask(row)) shown.emplace(task, row);
  }
  for (int i = 0; i < imported->GetCount(); ++i) {
    CTodoItem* task = imported->GetAt(i);
    const auto found = shown.find(task);
    HTREEITEM row = found != shown.end() ? found->second : InsertTreeItem(parentRow, TVI_LAST, task);
    if (row != nullptr) AddChildItems(row, task);
  }
  SortChildItems(parentRow);
  if (parentRow != nullptr) ExpandRow(parentRow);
  m_bSaveExpansion = saveExpansion;
  m_tree.SetRedraw(TRUE);
  m_tree.Invalidate();
  m_tree.UpdateWindow();
}
