/*
 * Turns the messages of the tree, the application and the reminder service into layout, repaints
 * and saved task changes. Changes to a task are made in memory first and saved through
 * SaveWithNewStamp; when that fails, the method that began the change puts back the values it
 * noted before. Keeping the scroll place goes through CTreeRows, which translates tree handles
 * into row numbers for CShownRows. It is built anew for each call, so what must last from the note
 * to the put-back travels in ShownPlace alone. Caption edits, asked for directly or by a posted
 * message, end up in EditCaption.
 */
#include "ui/pages/TaskPage.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/ReminderItem.h"
#include "model/ReminderNotifier.h"
#include "model/TodoItem.h"
#include "model/TodoLink.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItem.h"
#include "model/TodoViewIndexItems.h"
#include "model/UndoActionTodoItem.h"
#include "model/UndoActionViewIndex.h"
#include "model/UndoManager.h"
#include "model/UndoStep.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/PaintDC.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/outline_page.rh"
#include "resources/include/vorbel_strings.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/DatabaseConfig.h"
#include "ui/pages/DisplayHelpers.h"
#include "ui/pages/EditNote.h"
#include "ui/pages/UiCommon.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

// Posted to the page: the caption edit of the row (wParam) opens again.
constexpr UINT kEditCaptionLater = WM_APP + 0x1E0;

}  // namespace

// The show switches and Paste to notes have no entry here because their command IDs differ by
// page. Both reminder messages carry the task's ID in lParam, so one handler serves them.
BEGIN_MESSAGE_MAP(CTaskPage, CDlgPage)
  ON_WM_PAINT()
  ON_MESSAGE(WM_UPDATE_TOOLBARS, &CTaskPage::OnUpdateToolbarsMessage)
  ON_MESSAGE(WM_RESET_HSCROLL, &CTaskPage::OnResetHScroll)
  ON_MESSAGE(WM_SHOW_ICONS_CHANGED, &CTaskPage::OnShowIconsChanged)
  ON_MESSAGE(WM_APPLY_APPEARANCE, &CTaskPage::OnApplyAppearance)
  ON_MESSAGE(WM_GET_ADJACENT_ITEM, &CTaskPage::OnGetAdjacentItem)
  ON_MESSAGE(kEditCaptionLater, &CTaskPage::OnEditCaptionLater)
  ON_MESSAGE(WM_REMINDER_DISMISSED, &CTaskPage::OnReminderChanged)
  ON_MESSAGE(WM_REMINDER_UPDATED, &CTaskPage::OnReminderChanged)
END_MESSAGE_MAP()

CTaskPage::CTaskPage(UINT nIDTemplate, CWnd* pParent, CAppContext& context, const ShowSwitchCommands& showSwitches)
    : CDlgPage(nIDTemplate, pParent, context),
      CTodoItemPainter(&m_tree, context),
      m_tree(context),
      m_showSwitches(showSwitches) {}

CTaskPage::~CTaskPage() {
  // The More menu was detached from menu 144 when it was loaded, so destroying menu 144 does not
  // reach it and it needs a call of its own.
  if (m_hMoreMenu != nullptr) DestroyMenu(m_hMoreMenu);
  if (m_hMenu144 != nullptr) DestroyMenu(m_hMenu144);
}

void CTaskPage::LoadPageMenus(int morePopup, int rowPopup) {
  m_hMenu144 = LoadMenu(AfxGetResourceHandle(), IDR_PAGE_MENUS);
  if (m_hMenu144 == nullptr) return;
  // Both handles are fetched before anything is removed, while the two positions still hold.
  // RemoveMenu only detaches a popup, so the handles stay valid afterwards.
  HMENU rowMenu = GetSubMenu(m_hMenu144, rowPopup);
  m_hMoreMenu = GetSubMenu(m_hMenu144, morePopup);
  // Both are destroyed on their own (the row menu with the painter), so
  // menu 144 lets go of them; the later position goes first.
  for (int position : {std::max(morePopup, rowPopup), std::min(morePopup, rowPopup)}) {
    // Removing an entry moves the later ones up. With popups at 1 and 3, taking 1 first would put
    // the other at 2, and position 3 would name a different menu or none.
    if (GetSubMenu(m_hMenu144, position) != nullptr) RemoveMenu(m_hMenu144, static_cast<UINT>(position), MF_BYPOSITION);
  }
  if (rowMenu != nullptr) SetPopupMenu(rowMenu);
}

void CTaskPage::RefreshToolbarsWhenIdle(const MSG* pMsg) {
  if (m_hWnd == nullptr) return;
  // The high word tells which kinds of message are waiting now; zero means an empty queue. One
  // call either refreshes or marks a refresh as due, not both: a message that asks for idle work
  // sets the flag, and a later call that finds the queue empty acts on it. The flag starts as
  // TRUE, so the first empty queue refreshes too.
  if (HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0 && m_bIdleRefreshDue) {
    UpdateToolbars();
    m_bIdleRefreshDue = FALSE;
  } else {
    CWinApp* app = AfxGetApp();
    // Without an application object each message counts as asking for idle work, except
    // kNoIdleMessage, which is held back below.
    const BOOL idleDue = app == nullptr || app->IsIdleMessage(const_cast<MSG*>(pMsg));
    if (idleDue && pMsg->message != ui_common::kNoIdleMessage) m_bIdleRefreshDue = TRUE;
  }
}

// --- the zoom bar --------------------------------------------------------------

void CTaskPage::ShowZoomBar(BOOL show) {
  const int command = show ? SW_SHOW : SW_HIDE;
  for (CWnd* control : {static_cast<CWnd*>(&m_stZoomLabel), static_cast<CWnd*>(&m_stZoomCaption),
                        static_cast<CWnd*>(&m_stZoomHint)}) {
    if (control->GetSafeHwnd() != nullptr) control->ShowWindow(command);
  }
  // Zero is also how OnPaint knows that there is no bar to draw on. A label 16 pixels tall makes a
  // bar of 21. The height is settled before RecalcLayout runs, so the page can lay itself out by
  // the new value.
  m_nZoomBarHeight = 0;
  if (show && m_stZoomLabel.GetSafeHwnd() != nullptr) {
    CRect label;
    m_stZoomLabel.GetClientRect(&label);
    m_nZoomBarHeight = label.Height() + 5;
  }
  UpdateToolbars();
  RecalcLayout();
}

void CTaskPage::SetZoomCaption(CTodoItem* task) {
  if (m_stZoomCaption.GetSafeHwnd() != nullptr) FitZoomCaption(m_stZoomCaption, task);
}

CTodoItem* CTaskPage::ClearZoom() {
  // Read before the context forgets it, since the caller gets it as the result.
  CTodoItem* former = m_context.GetZoomItem();
  m_context.SetZoomItem(nullptr);
  SetZoomCaption(nullptr);
  ShowZoomBar(FALSE);
  // Comes last, so that a page which asks the context for the zoomed task while handling the
  // message already gets null. The window handle tells which page took the zoom away.
  if (IAppContextUi* ui = m_context.GetUi())
    ui->SendToDescendants(WM_ZOOM_CHANGED, 0, reinterpret_cast<LPARAM>(m_hWnd));
  return former;
}

// The zoom icon left of the zoom bar's labels.
void CTaskPage::OnPaint() {
  CPaintDC dc(this);
  if (m_nZoomBarHeight == 0) return;
  if (HICON zoom = m_context.GetIcon(APPICON_ZOOM)) {
    const int size = IsVGAScreen() ? 32 : 16;
    DrawIconEx(dc.m_hDC, 5, 5, zoom, size, size, 0, nullptr, DI_NORMAL);
  }
}

// --- the tree --------------------------------------------------------------------

// The tree's shown rows, counted top first from its root.
class CTaskPage::CTreeRows : public CShownRows {
 public:
  explicit CTreeRows(CTaskPage& page) : m_page(page), m_tree(page.m_tree) {}

  // The task's rows leave; those of its siblings sort again, their order
  // following how many of them are open.
  ShownPlace NoteLeaving(const CTodoItem* task) const {
    // The task is itself a child of this parent, but the base asks `leaves` before `moves`, so its
    // own rows count as gone and not as moved. Without a parent no row counts as moving, and the
    // first row on screen that is not the task's is kept.
    const CTodoItem* parent = task != nullptr ? task->GetParent() : nullptr;
    return CShownRows::NoteLeaving([&](int row) { return m_page.GetEntryTask(RowAt(row)) == task; },
                                   [&](int row) {
                                     const CTodoItem* shown = m_page.GetEntryTask(RowAt(row));
                                     return parent != nullptr && shown != nullptr && shown->GetParent() == parent;
                                   });
  }

 protected:
  int RowHeight() const override { return static_cast<int>(m_tree.GetItemHeight()); }
  int ShownHeight() const override {
    CRect client;
    m_tree.GetClientRect(&client);
    // A client rectangle starts at 0, so its bottom is the height.
    return static_cast<int>(client.bottom);
  }
  // The walk compares only non-null handles, so null matches none and PlaceOf runs to the end,
  // having counted the rows.
  int Count() const override { return PlaceOf(nullptr); }
  int First(int* cut) const override {
    const HTREEITEM top = m_tree.GetFirstVisibleItem();
    CRect row;
    // FALSE asks for the rectangle of the whole line, in client coordinates. A top of -6 means
    // that 6 pixels of the row lie above the control, a cut of 6. On -1 the caller's *cut is left
    // as it was.
    if (top == nullptr || !m_tree.GetItemRect(top, &row, FALSE)) return -1;
    *cut = -row.top;
    return PlaceOf(top);
  }
  int Selected() const override { return PlaceOf(m_tree.GetSelectedItem()); }
  RowKey KeyAt(int row) const override { return m_page.KeyOfRow(RowAt(row)); }
  int Find(const RowKey& key) const override {
    int place = 0;
    // Rows under a closed one are skipped, so a key that now lies there answers -1 and PutBack
    // falls back on the pixel offset. When several rows have the key, the topmost wins.
    for (HTREEITEM row = m_tree.GetRootItem(); row != nullptr; row = m_tree.GetNextVisibleItem(row), ++place)
      if (m_page.KeyOfRow(row) == key) return place;
    return -1;
  }
  bool ShowsSelected(int row) const override {
    const CTodoItem* task = m_page.GetEntryTask(RowAt(row));
    // Header rows have no task. Without the null test, a header row would match a selected header
    // row, null against null.
    return task != nullptr && task == m_page.GetEntryTask(m_tree.GetSelectedItem());
  }
  void ShowFrom(int row) override {
    // Scrolls only; the selection stays where it is.
    if (HTREEITEM first = RowAt(row)) m_tree.SelectSetFirstVisible(first);
  }
  void BringIntoView(int row) override {
    if (HTREEITEM shown = RowAt(row)) m_tree.EnsureVisible(shown);
  }

 private:
  // The row's place among the shown rows (null: how many there are; -1:
  // not shown).
  int PlaceOf(HTREEITEM wanted) const {
    // Each call walks from the root, so its cost grows with the place. With three shown rows, the
    // last answers 2, null answers 3 and a row under a closed one answers -1.
    int place = 0;
    for (HTREEITEM row = m_tree.GetRootItem(); row != nullptr; row = m_tree.GetNextVisibleItem(row), ++place)
      if (row == wanted) return place;
    return wanted == nullptr ? place : -1;
  }
  HTREEITEM RowAt(int place) const {
    if (place < 0) return nullptr;
    HTREEITEM row = m_tree.GetRootItem();
    // A place past the end runs the walk into null, just as a negative one answers null, so
    // ShowFrom and BringIntoView then do nothing.
    for (int at = 0; row != nullptr && at < place; ++at) row = m_tree.GetNextVisibleItem(row);
    return row;
  }

  CTaskPage& m_page;
  CMyTreeCtrl& m_tree;
};

ShownPlace CTaskPage::NoteShownPlace(BOOL selectedStays) {
  // Without a window the default place is answered: no key and offset 0, which PutBack turns into
  // the top of the list.
  if (m_tree.GetSafeHwnd() == nullptr) return {};
  return CTreeRows(*this).Note(selectedStays != FALSE);
}

ShownPlace CTaskPage::NoteShownPlaceAsLeaving(const CTodoItem* task) {
  if (m_tree.GetSafeHwnd() == nullptr) return {};
  return CTreeRows(*this).NoteLeaving(task);
}

void CTaskPage::PutBackShownPlace(const ShownPlace& place) {
  if (m_tree.GetSafeHwnd() != nullptr) CTreeRows(*this).PutBack(place);
}

void CTaskPage::ShowRowsLaidOut(HTREEITEM selected) {
  // Resized goes first because it can move the rows. Showing whole a top row cut by 6 pixels
  // pushes those below down by 6, which could take a selected row near the bottom edge partly out
  // of sight again. The tree's window must exist.
  CTreeRows(*this).Resized();
  if (selected != nullptr) m_tree.EnsureVisible(selected);
}

CTodoItem* CTaskPage::TappedTask(CPoint* point, HTREEITEM* entry) {
  EndLabelEdit();
  // The position packs two signed 16-bit screen coordinates. The casts to short keep negative
  // ones, as on a monitor left of the main one: 0xFFF6 is -10, not 65526.
  const DWORD position = GetMessagePos();
  *point = CPoint(static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position)));
  m_tree.ScreenToClient(point);
  UINT flags = 0;
  *entry = m_tree.HitTest(*point, &flags);
  // The caller tells the two null answers apart by *entry: null when the tap hit no row, set when
  // it hit a header row.
  if (*entry == nullptr) return nullptr;
  CTodoItem* task = GetEntryTask(*entry);
  if (task == nullptr) ClearStateImage(*entry);
  return task;
}

BOOL CTaskPage::EditCaption(HTREEITEM row) {
  const BOOL panel = !m_context.GetSettings().m_bDisableSIP;
  if (panel) SipShowIM(SIPF_ON);
  RecalcLayout();
  m_tree.EnsureVisible(row);
  // EditLabel sends the begin-label-edit notification before it returns, so the flag has to stand
  // only around this call. Left up, it would let the tree's own edits through too.
  m_bEditRequested = TRUE;
  const BOOL editing = m_tree.EditLabel(row) != nullptr;
  m_bEditRequested = FALSE;
  // Once the edit has begun, the panel stays up for typing. Otherwise the page takes back the
  // space the panel covered.
  if (panel && !editing) {
    SipShowIM(SIPF_OFF);
    RecalcLayout();
  }
  return editing;
}

// Posted, not sent: the tree is still handling the edit it began, and the new one may open only
// after that has been refused.
void CTaskPage::EditCaptionLater(HTREEITEM row) { PostMessage(kEditCaptionLater, reinterpret_cast<WPARAM>(row)); }

// Only while the row is still the selected task's: another tap may have
// come first.
LRESULT CTaskPage::OnEditCaptionLater(WPARAM wParam, LPARAM) {
  // The row may have been deleted between the post and now. The handle is therefore compared with
  // the selected row before the tree is asked for its task.
  auto row = reinterpret_cast<HTREEITEM>(wParam);
  if (m_tree.GetSafeHwnd() != nullptr && IsWindowVisible() && row != nullptr && m_tree.GetSelectedItem() == row &&
      GetEntryTask(row) != nullptr && !IsEditingCaption()) {
    EditCaption(row);
  }
  return 0;
}

// The row painter reads the reminder as it paints, but only rows that are
// painted again show the change; a to-do task may show in several rows.
void CTaskPage::ShowReminderChange(LONG taskId) {
  if (m_tree.GetSafeHwnd() == nullptr) return;
  CRect client;
  m_tree.GetClientRect(&client);
  // Only rows on screen are walked: from the top one to the first that begins at or below the
  // bottom edge. In a control 200 pixels high with rows of 20 and an uncut top row, the eleventh
  // has top 200 and ends the walk. A match does not end it, as the same task may follow again.
  for (HTREEITEM entry = m_tree.GetFirstVisibleItem(); entry != nullptr; entry = m_tree.GetNextVisibleItem(entry)) {
    CRect row;
    if (!m_tree.GetItemRect(entry, &row, FALSE) || row.top >= client.bottom) break;
    const CTodoItem* task = GetEntryTask(entry);
    if (task != nullptr && task->GetID() == taskId) m_tree.InvalidateRect(&row, FALSE);
  }
}

// wParam: the reminder's ID; lParam: the task's.
LRESULT CTaskPage::OnReminderChanged(WPARAM, LPARAM lParam) {
  ShowReminderChange(static_cast<LONG>(lParam));
  return 0;
}

BOOL CTaskPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header != nullptr && header->hwndFrom == m_tree.GetSafeHwnd()) {
    switch (header->code) {
      case NM_DBLCLK:
        *pResult = 0;
        // TRUE ends the handling here, so CDlgPage does not see the double tap.
        return TRUE;
      case NM_SETFOCUS:
        // Posted, so that the toolbars are refreshed after the focus change has run its course.
        PostMessage(WM_UPDATE_TOOLBARS);
        *pResult = 0;
        return TRUE;
      default:
        break;
    }
  }
  return CDlgPage::OnNotify(wParam, lParam, pResult);
}

LRESULT CTaskPage::OnResetHScroll(WPARAM, LPARAM) {
  // The high word is the position asked for; 0 is the left end.
  if (m_tree.GetSafeHwnd() != nullptr) m_tree.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  return 0;
}

LRESULT CTaskPage::OnGetAdjacentItem(WPARAM wParam, LPARAM lParam) {
  return MoveToAdjacentItem(static_cast<int>(wParam), reinterpret_cast<ADJACENT_ITEM_DATA*>(lParam));
}

LRESULT CTaskPage::OnUpdateToolbarsMessage(WPARAM, LPARAM) {
  CWnd* host = BarHost();
  // The command bar comes up only for a visible page whose host is the foreground window, so that
  // a page behind another window does not bring its bar forward. The toolbars are refreshed either
  // way.
  if (IsWindowVisible() && host != nullptr && ::GetForegroundWindow() == host->m_hWnd) ShowCommandBar(TRUE);
  UpdateToolbars();
  return 0;
}

HRESULT CTaskPage::SaveWithNewStamp(CTodoItem* task, BOOL touch) {
  CDataProvider* provider = m_context.GetProvider();
  if (provider == nullptr) return E_POINTER;
  LONGLONG version = 0;
  HRESULT hr = provider->GetNextVersion(&version);
  if (FAILED(hr)) return hr;
  // When no version is to be had, the task is still untouched. From here on a failed save leaves
  // the new stamp, and with `touch` the new date, in the task; DeleteWithSubtree and
  // ToggleTaskStar note the old values beforehand and put them back. `task` must not be null.
  task->SetVer(version);
  if (touch) {
    task->SetLastModified(COleDateTime::GetCurrentTime());
    m_context.SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_MODIFIED, TRUE);
  }
  return provider->SaveTodoItem(task, TRUE);
}

HRESULT CTaskPage::DeleteWithSubtree(CTodoItem* task, CUndoStep* step) {
  CTodoTree* tree = m_context.GetTodoTree();
  if (task == nullptr || tree == nullptr) return E_POINTER;
  // Serves three ends: the stamps to put back, the IDs that are going, and the tasks whose
  // reminders are announced again.
  std::vector<std::pair<CTodoItem*, LONGLONG>> versions;
  tree->TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        static_cast<std::vector<std::pair<CTodoItem*, LONGLONG>>*>(context)->emplace_back(item, item->GetVer());
        return 0;
      },
      task, &versions);
  // The marks drop the other tasks' links to the subtree; copies go back
  // with the marks when the file refuses.
  struct Links {
    std::set<LONG> going;
    std::vector<std::pair<CTodoItem*, std::unique_ptr<CDataItem>>> kept;
  } links;
  for (const auto& entry : versions) links.going.insert(entry.first->GetID());
  tree->TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        auto* l = static_cast<Links*>(context);
        // A clone is kept because the link itself goes when it is dropped. If task 7 has 12 as its
        // predecessor and 12 is deleted, the copy of the link to 12 is kept together with 7.
        for (int i = 0; i < item->GetPredecessorCount(); ++i)
          if (CTodoLink* link = item->GetPredecessor(i); link && l->going.contains(link->GetLinkedItemID()))
            l->kept.emplace_back(item, link->Clone());
        return 0;
      },
      nullptr, &links);
  // Only the top task is saved with `touch`, so its date is the one to remember.
  const COleDateTime oldModified = task->GetLastModified();
  HRESULT hr = tree->DeleteItem(task, FALSE, step);
  // Tells the two failures apart: links and reminders are restored only if DeleteItem had
  // succeeded and the save then failed.
  const bool marked = SUCCEEDED(hr);
  if (marked) {
    task->SetDeleted(TRUE);
    hr = SaveWithNewStamp(task, TRUE);
  }
  if (FAILED(hr)) {
    for (auto& [item, version] : versions) {
      item->SetDeleted(FALSE);
      item->SetDirty(FALSE);
      item->SetVer(version);
    }
    task->SetLastModified(oldModified);
    if (marked) {
      for (auto& [item, link] : links.kept) {
        auto* copy = static_cast<CTodoLink*>(link.get());
        // A link that is still there is passed over, so no task gets the same predecessor twice.
        // Its copy stays with `links` and is freed with it.
        if (copy == nullptr || item->FindPredecessor(copy->GetLinkedItemID()) != nullptr) continue;
        // The copy must leave the unique_ptr, or it would be destroyed with `links` while the task
        // still uses it.
        link.release();
        item->AddPredecessor(copy);
      }
      // The reminder service heard that their reminders went.
      for (const auto& entry : versions)
        if (CReminderItem* reminder = entry.first->GetReminder())
          NotifyReminderServiceItemChange(REM_CHANGE_ADDED, reminder->GetID(), entry.first);
    }
    return hr;
  }
  // Only the top task went through SaveTodoItem here. The flags of its descendants are lowered as
  // well, so that a later save of dirty tasks passes them by.
  for (auto& entry : versions) entry.first->SetDirty(FALSE);
  return hr;
}

HRESULT CTaskPage::ToggleTaskStar(CTodoItem* task) {
  CDataProvider* provider = m_context.GetProvider();
  if (task == nullptr || provider == nullptr) return E_POINTER;
  CUndoManager* undo = m_context.GetUndoManager();
  // Copied before the first change, since the undo step needs the task as it was. Without an undo
  // manager there is no copy, and hence no step at the end.
  std::unique_ptr<CTodoItem> before(undo != nullptr ? task->CloneEx(FALSE, TRUE, TRUE) : nullptr);
  const COleDateTime formerToggle = task->GetStarToggleDateTime();
  const LONGLONG formerVer = task->GetVer();
  task->SetStarred(!task->GetStarred());
  task->SetStarToggleDateTime(COleDateTime::GetCurrentTime());
  const HRESULT hr = SaveWithNewStamp(task);
  if (FAILED(hr)) {
    // Memory keeps what the file has.
    task->SetStarred(!task->GetStarred());
    // Toggling a second time restores the star itself, but the time and the stamp can only come
    // from the noted values.
    task->SetStarToggleDateTime(formerToggle);
    task->SetVer(formerVer);
    CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
    return hr;
  }
  std::unique_ptr<CUndoAction> entryAction;
  CTodoViewIndexItems* order = m_context.GetViewIndexItems();
  CTodoViewIndexItem* listed = order != nullptr ? order->Find(task->GetID()) : nullptr;
  // A place listed under this ID for another task (one that left the file,
  // whose ID the store gave again) is not this task's.
  const bool placed = listed != nullptr && listed->GetUID().CompareNoCase(task->GetUID()) == 0;
  // Unstarring does not remove the place, which is why a task starred again finds its old one.
  if (task->GetStarred() && order != nullptr && !placed) {
    CTodoViewIndexItem entry;
    entry.SetViewID(1);
    entry.SetTodoItemID(task->GetID());
    entry.SetUID(task->GetUID());
    // Goes behind the highest index: after 1500 the new entry gets 2000.
    entry.SetItemIndex(order->GetMaxItemIndex() + 500);
    entry.SetVer(task->GetVer());
    // The file comes first and the list in memory follows only on success, so the two agree. A
    // failure here is reported, but the star is already saved and the method still answers
    // success.
    const HRESULT saved = provider->SaveViewIndex(&entry);
    if (SUCCEEDED(saved)) {
      // The other task's entry is overwritten where it stands, so the ID is not listed twice. Its
      // index is now the highest, hence the sort.
      if (listed != nullptr) {
        *listed = entry;
        order->Sort();
      } else {
        order->Add(entry);
      }
      entryAction = std::make_unique<CUndoActionViewIndex>(entry);
    } else {
      CheckResultById(saved, IDS_ITEM_UPDATE_ERROR, 0);
    }
  }
  // A copy exists only if `undo` was not null, so `undo` needs no test of its own. The action is
  // handed a plain pointer to the copy, which is freed when this method returns.
  if (before != nullptr) {
    auto step = std::make_unique<CUndoStep>(UndoEdit, UndoSubjectTodoItem);
    step->AddAction(new CUndoActionTodoItem(m_context.GetTodoTree(), before.get(), task));
    if (entryAction) step->AddAction(entryAction.release());
    undo->AddStep(step.release());
  }
  return hr;
}

// --- appearance --------------------------------------------------------------------

BOOL CTaskPage::SyncAppearanceSwitches() {
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  const BOOL recurrenceInBox = config == nullptr || !config->GetShowRecurSign();
  // Any nonzero setting becomes TRUE, so that the comparison below does not take two different
  // nonzero values for a change.
  const BOOL folderBold = m_context.GetSettings().m_bFolderBold ? TRUE : FALSE;
  if (recurrenceInBox == m_bRecurrenceInBox && folderBold == m_bFolderBold) return FALSE;
  m_bRecurrenceInBox = recurrenceInBox;
  m_bFolderBold = folderBold;
  return TRUE;
}

LRESULT CTaskPage::OnApplyAppearance(WPARAM, LPARAM) {
  // The state images depend on the two switches alone, so they are remade only when one of them
  // changed; the rest of the appearance is applied each time.
  if (SyncAppearanceSwitches()) RefreshStateImages(m_bRecurrenceInBox, m_bFolderBold);
  ApplyAppearance();
  return 0;
}

LRESULT CTaskPage::OnShowIconsChanged(WPARAM, LPARAM) {
  if (m_context.GetDatabaseConfig() != nullptr) {
    // Any of the icons may have come or gone, so the tap zones are set each time, before the
    // repaint.
    ApplyTapZones();
    if (SyncAppearanceSwitches()) RefreshStateImages(m_bRecurrenceInBox, m_bFolderBold);
  }
  m_tree.Invalidate();
  // Paints at once instead of waiting for the message queue to run empty.
  m_tree.UpdateWindow();
  return 0;
}

void CTaskPage::OnShowSwitch(UINT nID) {
  struct Switch {
    UINT command;
    BOOL (CDatabaseConfig::*get)();
    void (CDatabaseConfig::*set)(BOOL);
  };
  // Built at each call because the command IDs belong to the page. Each row ties a command to the
  // getter and setter of one switch; an ID that is not in the table changes nothing.
  const Switch switches[] = {
      {m_showSwitches.dueDates, &CDatabaseConfig::GetShowDueDates, &CDatabaseConfig::SetShowDueDates},
      {m_showSwitches.notes, &CDatabaseConfig::GetShowNoteSign, &CDatabaseConfig::SetShowNoteSign},
      {m_showSwitches.recurrence, &CDatabaseConfig::GetShowRecurSign, &CDatabaseConfig::SetShowRecurSign},
      {m_showSwitches.reminders, &CDatabaseConfig::GetShowReminderSign, &CDatabaseConfig::SetShowReminderSign},
      {m_showSwitches.stars, &CDatabaseConfig::GetShowStarSign, &CDatabaseConfig::SetShowStarSign},
  };
  for (const Switch& s : switches) {
    if (s.command == nID) ToggleShowSwitch(s.get, s.set);
  }
}

// --- notes -------------------------------------------------------------------------

std::unique_ptr<INoteOwner> CTaskPage::GetSelectedNoteOwner() {
  CTodoItem* task = GetSelectedItem();
  // A note owner needs both a task and a provider to work with; null tells the caller that there
  // is none.
  if (task == nullptr || m_context.GetProvider() == nullptr) return nullptr;
  return std::make_unique<CTaskNoteOwner>(task, m_context.GetProvider(), FALSE);
}

void CTaskPage::OnPasteToNotes() { PasteToNotes(); }

void CTaskPage::OnUpdatePasteToNotes(CCmdUI* pCmdUI) { UpdatePasteToNotes(pCmdUI); }
