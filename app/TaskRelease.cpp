/*
 * Lets go of tasks around a change that may free them. The constructor clears the context's
 * references first and then sends the notice to the windows; the destructor looks the remembered
 * IDs up in the tree as it is after the change. IsTaskReleased makes the decision for each
 * reference.
 */
#include "app/TaskRelease.h"

#include "app/AppContext.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"

BOOL IsTaskReleased(UINT message, WPARAM wParam, const CTodoItem* held) {
  if (held == nullptr) return FALSE;
  if (message == WM_CLEAR_LIST) return TRUE;
  if (message != WM_ITEM_DELETED) return FALSE;
  const auto* going = reinterpret_cast<const CTodoItem*>(wParam);
  if (going == nullptr) return TRUE;
  // Walks up from the held task: with A over B over C, deleting A takes a held C, while deleting C
  // leaves a held B.
  for (const CTodoItem* task = held; task != nullptr; task = task->GetParent())
    if (task == going) return TRUE;
  return FALSE;
}

CTaskRelease::CTaskRelease(CAppContext& context, CTodoItem* going, HWND sender) : m_context(context) {
  const auto notice = reinterpret_cast<WPARAM>(going);
  // A task that goes for certain is forgotten; one that may go is looked
  // for again afterwards.
  if (CTodoItem* zoom = context.GetZoomItem(); IsTaskReleased(WM_ITEM_DELETED, notice, zoom)) {
    // The ID is kept and not the pointer, which may be dangling by the time the destructor runs.
    if (going == nullptr)
      m_nZoomID = zoom->GetID();
    else
      m_bZoomEnded = TRUE;
    context.SetZoomItem(nullptr);
  }
  if (CTodoItem* source = context.GetClipboardItem(); IsTaskReleased(WM_ITEM_DELETED, notice, source)) {
    if (going == nullptr) {
      m_nClipboardID = source->GetID();
      m_bClipboardCut = context.IsClipboardCut();
    }
    context.SetClipboardItem(nullptr, FALSE);
  }
  if (IsTaskReleased(WM_ITEM_DELETED, notice, context.GetImportExportItem())) context.SetImportExportItem(nullptr);
  if (IAppContextUi* ui = context.GetUi())
    ui->SendToDescendants(WM_ITEM_DELETED, notice, reinterpret_cast<LPARAM>(sender));
}

CTaskRelease::~CTaskRelease() {
  CTodoTree* tree = m_context.GetTodoTree();
  auto find = [tree](LONG id) { return tree != nullptr && id > 0 ? tree->FindItem(nullptr, id) : nullptr; };
  // Restores only into an empty slot, so a source set during the change wins.
  if (m_nClipboardID > 0 && m_context.GetClipboardItem() == nullptr) {
    CTodoItem* source = find(m_nClipboardID);
    m_context.SetClipboardItem(source, source != nullptr && m_bClipboardCut);
  }
  if (m_nZoomID > 0 && m_context.GetZoomItem() == nullptr) {
    CTodoItem* zoom = find(m_nZoomID);
    m_context.SetZoomItem(zoom);
    m_bZoomEnded = zoom == nullptr;
  }
  if (m_bZoomEnded) {
    if (IAppContextUi* ui = m_context.GetUi()) ui->SendToDescendants(WM_ZOOM_CHANGED, 0, 0);
  }
}
