// The outline page's views: filling the tree for each view type, the
// hide-completed filter, the orders of the views, and switching views.
#include "ui/pages/DlgPageOutline.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/DateUtils.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/Utf.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/Message.h"
#include "resources/include/outline_page.rh"
#include "storage/DatabaseConfig.h"
#include "storage/MainLog.h"
#include "ui/pages/OutlineDateClass.h"
#include "ui/pages/OutlineHidePeriods.h"
#include "ui/pages/TaskDialogs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace {

// A date's value when it is set, else 0 (unset dates sort and filter as 0).
DATE DateValue(const COleDateTime& date) { return CTodoItem::IsDateSet(date) ? static_cast<DATE>(date) : 0.0; }

// The later of a task's alert times (0 without a reminder).
DATE AlertTime(const CTodoItem& task) {
  const CReminderItem* reminder = task.GetReminder();
  if (reminder == nullptr) return 0.0;
  const DATE at = reminder->GetReminderDateTime();
  const DATE next = reminder->GetNextAlertDateTime();
  return next > at ? next : at;
}

int CompareNumbers(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Read in place: a sort compares captions a million times at 100,000 tasks.
int CompareCaptions(const CTodoItem* a, const CTodoItem* b) {
  return platform::CompareNoCase(a->GetCaptionView(), b->GetCaptionView());
}

// The caption's first eight letters, lower-cased (zeros after a shorter
// one): compared as they stand they order as CompareCaptions does wherever
// two of them differ, so a sort reads the captions only where they tie.
using CaptionPrefix = std::array<char16_t, 8>;
CaptionPrefix CaptionPrefixOf(const CTodoItem* task) {
  const std::u16string_view caption = task->GetCaptionView();
  CaptionPrefix prefix{};
  for (size_t i = 0; i < prefix.size() && i < caption.size(); ++i) prefix[i] = platform::ToLower(caption[i]);
  return prefix;
}

// The goals view's header of a GoalFor value (1 weekly .. 3 yearly).
int GoalSlot(LONG goalFor) { return goalFor >= 1 && goalFor <= 3 ? static_cast<int>(goalFor) - 1 : -1; }

// The projects view's header of a ProjectStatus (anything else: not started).
int ProjectSlot(LONG status) { return status >= 1 && status <= 3 ? static_cast<int>(status) : 0; }

// The tree's sort callback: the comparator and its view travel in the record.
struct SortRequest {
  CDlgPageOutline::Comparator compare;
  LPARAM data;
};

int CompareRows(LPARAM a, LPARAM b, LPARAM request) {
  const auto* sort = reinterpret_cast<const SortRequest*>(request);
  return sort->compare(reinterpret_cast<const CTodoItem*>(a), reinterpret_cast<const CTodoItem*>(b), sort->data);
}

// The current view's order; `data` carries the view and "now".
struct ViewOrder {
  int view;
  DATE now;
};

int CompareByView(const CTodoItem* a, const CTodoItem* b, LPARAM data) {
  const auto* order = reinterpret_cast<const ViewOrder*>(data);
  return CDlgPageOutline::CompareInView(a, b, order->view, order->now);
}

// A task's date in a date view (the next alert as set, unclamped); false for
// the views ordered otherwise (a null task only asks that).
bool DateOfView(const CTodoItem* task, int view, DATE* date) {
  switch (view) {
    case OUTLINE_VIEW_START_DATE: if (task) *date = DateValue(task->GetStartDateTime()); return true;
    case OUTLINE_VIEW_DUE_DATE: if (task) *date = DateValue(task->GetDueDateTime(TRUE)); return true;
    case OUTLINE_VIEW_CREATED: if (task) *date = DateValue(task->GetCreatedDate()); return true;
    case OUTLINE_VIEW_MODIFIED: if (task) *date = DateValue(task->GetLastModified()); return true;
    case OUTLINE_VIEW_COMPLETED: if (task) *date = DateValue(task->GetCompletionDateTime()); return true;
    case OUTLINE_VIEW_NEXT_ALERT: if (task) *date = AlertTime(*task); return true;
    default: return false;
  }
}

// A date view's key of a date: negated where the view shows the latest first.
double SortKeyOf(DATE date, int view) {
  const bool latestFirst =
      view == OUTLINE_VIEW_CREATED || view == OUTLINE_VIEW_MODIFIED || view == OUTLINE_VIEW_COMPLETED;
  return latestFirst ? -date : date;
}

// The first key of a date view's order; false for the views ordered
// otherwise (a null task only asks that). A row's key is worked out once a
// sort: an inherited due date walks the task's ancestors every time it is
// asked.
bool DateSortKey(const CTodoItem* task, int view, double* key) {
  DATE date = 0.0;
  if (!DateOfView(task, view, &date)) return false;
  if (task != nullptr) *key = SortKeyOf(date, view);
  return true;
}

// A row of a date view with its key: by key, then by caption.
struct KeyedTask {
  double key;
  const CTodoItem* task;
};

int CompareKeyed(const KeyedTask& a, const KeyedTask& b) {
  const int result = CompareNumbers(a.key, b.key);
  return result != 0 ? result : CompareCaptions(a.task, b.task);
}

// The tree's sort callback over keys worked out before the sort.
using SortKeys = std::unordered_map<const CTodoItem*, double>;

int CompareByKey(const CTodoItem* a, const CTodoItem* b, LPARAM data) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? 1 : -1);
  const auto& keys = *reinterpret_cast<const SortKeys*>(data);
  const auto ka = keys.find(a), kb = keys.find(b);
  if (ka == keys.end() || kb == keys.end()) return 0;  // not a task row: left where it is
  return CompareKeyed({ka->second, a}, {kb->second, b});
}

// Keeps the expansion-saving switch at 0, redrawing off and the wait cursor
// for a rebuild, and puts all three back however the rebuild ends.
class CRebuildScope {
 public:
  CRebuildScope(CAppContext& context, CWnd& tree, BOOL& saveExpansion)
      : m_context(context), m_tree(tree), m_saveExpansion(saveExpansion), m_previous(saveExpansion) {
    m_context.BeginWaitCursor();
    m_saveExpansion = FALSE;
    m_tree.SetRedraw(FALSE);
  }
  ~CRebuildScope() {
    m_saveExpansion = m_previous;
    m_tree.SetRedraw(TRUE);
    m_tree.Invalidate();
    m_tree.UpdateWindow();
    m_context.EndWaitCursor();
  }
  CRebuildScope(const CRebuildScope&) = delete;
  CRebuildScope& operator=(const CRebuildScope&) = delete;

 private:
  CAppContext& m_context;
  CWnd& m_tree;
  BOOL& m_saveExpansion;
  BOOL m_previous;
};

}  // namespace

// --- orders ------------------------------------------------------------------

int CDlgPageOutline::CompareInView(const CTodoItem* a, const CTodoItem* b, int view, DATE) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? 1 : -1);
  double keyA = 0.0, keyB = 0.0;
  if (DateSortKey(a, view, &keyA) && DateSortKey(b, view, &keyB))
    return CompareKeyed({keyA, a}, {keyB, b});
  int result = 0;
  switch (view) {
    case OUTLINE_VIEW_COMPLETED_BY_PROJECTS:
      if (a->GetIsProject() && b->GetIsProject()) result = CompareCaptions(a, b);
      if (result == 0)
        result = -CompareNumbers(DateValue(a->GetCompletionDateTime()), DateValue(b->GetCompletionDateTime()));
      break;
    default:  // the hierarchy, goals and projects: the file's order
      result = CompareNumbers(a->GetItemIndex(), b->GetItemIndex());
      if (result == 0) result = CompareCaptions(a, b);
      if (result == 0) result = CompareNumbers(DateValue(a->GetCreatedDate()), DateValue(b->GetCreatedDate()));
      return result;
  }
  return result != 0 ? result : CompareCaptions(a, b);
}

void CDlgPageOutline::SortChildItems(HTREEITEM row, Comparator compare) {
  if (!m_tree.GetSafeHwnd()) return;
  if (compare == nullptr && DateSortKey(nullptr, m_nCurrentView, nullptr)) {
    SortKeys keys;
    for (HTREEITEM child = row != nullptr ? m_tree.GetChildItem(row) : m_tree.GetRootItem(); child != nullptr;
         child = m_tree.GetNextSiblingItem(child)) {
      if (const CTodoItem* task = GetEntryTask(child)) DateSortKey(task, m_nCurrentView, &keys[task]);
    }
    SortRequest request{&CompareByKey, reinterpret_cast<LPARAM>(&keys)};
    TVSORTCB sort{row != nullptr ? row : TVI_ROOT, &CompareRows, reinterpret_cast<LPARAM>(&request)};
    m_tree.SortChildrenCB(&sort);
    return;
  }
  ViewOrder order{m_nCurrentView, m_dFillNow != 0 ? m_dFillNow : static_cast<DATE>(COleDateTime::GetCurrentTime())};
  SortRequest request{compare != nullptr ? compare : &CompareByView,
                      compare != nullptr ? 0 : reinterpret_cast<LPARAM>(&order)};
  TVSORTCB sort{row != nullptr ? row : TVI_ROOT, &CompareRows, reinterpret_cast<LPARAM>(&request)};
  m_tree.SortChildrenCB(&sort);
}

// --- rows --------------------------------------------------------------------

BOOL CDlgPageOutline::IsHiddenByFilter(const CTodoItem& task) const {
  if (!m_bHideCompleted || !task.GetIsComplete()) return FALSE;
  if (m_nCurrentView == OUTLINE_VIEW_COMPLETED_BY_PROJECTS || m_nCurrentView == OUTLINE_VIEW_COMPLETED) return FALSE;
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  const double interval = config != nullptr ? config->GetHideCompletedInterval() : 0.0;
  if (interval <= 0) return TRUE;
  const DATE now = m_dFillNow != 0 ? m_dFillNow : static_cast<DATE>(COleDateTime::GetCurrentTime());
  return DateValue(task.GetCompletionDateTime()) < now - interval;
}

HTREEITEM CDlgPageOutline::InsertTreeItem(HTREEITEM parent, HTREEITEM after, CTodoItem* task) {
  if (task == nullptr || !m_tree.GetSafeHwnd() || IsHiddenByFilter(*task)) return nullptr;
  // A row whose children were not entered yet gets them all first; the
  // task may be among them already.
  if (parent != nullptr && parent != TVI_ROOT && m_tree.EnterPendingChildren(parent)) {
    for (HTREEITEM row = m_tree.GetChildItem(parent); row != nullptr; row = m_tree.GetNextSiblingItem(row))
      if (GetEntryTask(row) == task) return row;
  }
  const BOOL folder = task->GetHideInToDoThisTask();
  const LONG recType = task->GetRecType();
  const BOOL recurringBox = recType >= 0 && recType <= 7 && m_bRecurrenceInBox;
  const int image = GetCheckStateImage(folder, task->GetIsComplete(), task->GetIsExpanded(), recurringBox);
  UINT state = INDEXTOSTATEIMAGEMASK(image);
  if (folder && m_bFolderBold) state |= TVIS_BOLD;
  if (task->GetIsExpanded()) state |= TVIS_EXPANDED;
  return m_tree.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_STATE, LPSTR_TEXTCALLBACK, 0, 0, state,
                           TVIS_STATEIMAGEMASK | TVIS_BOLD | TVIS_EXPANDED, reinterpret_cast<LPARAM>(task),
                           parent != nullptr ? parent : TVI_ROOT, after != nullptr ? after : TVI_LAST);
}

void CDlgPageOutline::AddChildItems(HTREEITEM row, CTodoItem* task) {
  if (task == nullptr) return;
  if (row != nullptr) {
    m_tree.ClearChildrenPending(row);
    while (HTREEITEM old = m_tree.GetChildItem(row)) m_tree.DeleteItem(old);
  }
  for (int i = 0; i < task->GetChildCount(); ++i) {
    CTodoItem* child = task->GetChild(i);
    // A hidden task hides its subtree too.
    if (HTREEITEM childRow = InsertTreeItem(row, TVI_LAST, child)) AddOrPendChildItems(childRow, child);
  }
  if (task->GetChildCount() > 1) SortChildItems(row);
}

void CDlgPageOutline::AddOrPendChildItems(HTREEITEM row, CTodoItem* task) {
  if (task->GetIsExpanded())
    AddChildItems(row, task);
  else if (HasShownChild(*task))
    m_tree.MarkChildrenPending(row);
}

BOOL CDlgPageOutline::HasShownChild(const CTodoItem& task) const {
  for (int i = 0; i < task.GetChildCount(); ++i)
    if (const CTodoItem* child = task.GetChild(i); child != nullptr && !IsHiddenByFilter(*child)) return TRUE;
  return FALSE;
}

HTREEITEM CDlgPageOutline::InsertHeader(LPCTSTR caption) {
  HTREEITEM row = m_tree.InsertItem(TVIF_TEXT | TVIF_STATE | TVIF_PARAM, caption, 0, 0, TVIS_BOLD | TVIS_EXPANDED,
                                    TVIS_BOLD | TVIS_EXPANDED | TVIS_STATEIMAGEMASK, 0, TVI_ROOT, TVI_LAST);
  if (row != nullptr) ClearStateImage(row);
  return row;
}

template <class Visit>
void CDlgPageOutline::VisitTasks(Visit&& visit) const {
  std::vector<CTodoItem*> pending;  // depth first, parents before children
  if (CTodoItem* zoom = m_context.GetZoomItem()) {
    pending.push_back(zoom);
  } else if (CTodoTree* tree = m_context.GetTodoTree()) {
    for (int i = tree->GetCount() - 1; i >= 0; --i) pending.push_back(tree->GetAt(i));
  }
  while (!pending.empty()) {
    CTodoItem* task = pending.back();
    pending.pop_back();
    if (task == nullptr) continue;
    visit(task);
    for (int i = task->GetChildCount() - 1; i >= 0; --i) pending.push_back(task->GetChild(i));
  }
}

// --- the views ---------------------------------------------------------------

void CDlgPageOutline::FillAllTasks() {
  if (CTodoItem* zoom = m_context.GetZoomItem()) {
    AddChildItems(nullptr, zoom);  // the zoomed task's children are the top level
    return;
  }
  if (CTodoTree* tree = m_context.GetTodoTree()) {
    for (int i = 0; i < tree->GetCount(); ++i) {
      CTodoItem* task = tree->GetAt(i);
      if (HTREEITEM row = InsertTreeItem(nullptr, TVI_LAST, task)) AddOrPendChildItems(row, task);
    }
  }
  SortChildItems(nullptr);
}

void CDlgPageOutline::FillGoals() {
  for (size_t i = 0; i < m_goalRows.size(); ++i) m_goalRows[i] = InsertHeader(m_goalCaptions[i]);
  VisitTasks([this](CTodoItem* task) {
    const int slot = GoalSlot(task->GetGoalFor());
    if (slot < 0 || m_goalRows[static_cast<size_t>(slot)] == nullptr) return;
    if (HTREEITEM row = InsertTreeItem(m_goalRows[static_cast<size_t>(slot)], TVI_LAST, task))
      AddOrPendChildItems(row, task);
  });
}

void CDlgPageOutline::FillProjects() {
  for (size_t i = 0; i < m_projectRows.size(); ++i) m_projectRows[i] = InsertHeader(m_projectCaptions[i]);
  VisitTasks([this](CTodoItem* task) {
    if (!task->GetIsProject()) return;
    HTREEITEM header = m_projectRows[static_cast<size_t>(ProjectSlot(task->GetProjectStatus()))];
    if (HTREEITEM row = InsertTreeItem(header, TVI_LAST, task)) AddOrPendChildItems(row, task);
  });
}

// A project gets a root row and collects the completed tasks below it, down
// to the next project; the filter of the other views does not apply here.
// After a task's children the project row they went to is sorted.
void CDlgPageOutline::VisitCompletedByProjects(CTodoItem* task, HTREEITEM projectRow) {
  struct Step {
    CTodoItem* task;
    HTREEITEM project;
    bool childrenDone;
  };
  std::vector<Step> steps{{task, projectRow, false}};
  while (!steps.empty()) {
    const Step step = steps.back();
    steps.pop_back();
    if (step.childrenDone) {
      if (step.project != nullptr) SortChildItems(step.project);
      continue;
    }
    CTodoItem* current = step.task;
    HTREEITEM project = step.project;
    if (current->GetIsProject()) {
      if (current->GetIsComplete() && m_bHideCompleted) continue;  // with its whole subtree
      project = InsertTreeItem(nullptr, TVI_LAST, current);
      steps.push_back({current, project, true});
    } else if (current->GetIsComplete() && project != nullptr) {
      InsertTreeItem(project, TVI_LAST, current);
    }
    for (int i = current->GetChildCount() - 1; i >= 0; --i) steps.push_back({current->GetChild(i), project, false});
  }
}

void CDlgPageOutline::FillCompletedByProjects() {
  if (CTodoItem* zoom = m_context.GetZoomItem()) {
    VisitCompletedByProjects(zoom, nullptr);
  } else if (CTodoTree* tree = m_context.GetTodoTree()) {
    for (int i = 0; i < tree->GetCount(); ++i) VisitCompletedByProjects(tree->GetAt(i), nullptr);
  }
  SortChildItems(nullptr);
}

DATE CDlgPageOutline::GetViewDate(const CTodoItem& task, int view) const {
  if (view == OUTLINE_VIEW_NEXT_ALERT) {
    const CReminderItem* reminder = task.GetReminder();
    if (reminder == nullptr || reminder->GetReminderState() != REMINDER_STATE_ACTIVE) return 0.0;
    const DATE now = m_dFillNow != 0 ? m_dFillNow : static_cast<DATE>(COleDateTime::GetCurrentTime());
    const DATE alert = AlertTime(task);
    return alert > now ? alert : now;
  }
  DATE date = 0.0;
  return DateOfView(&task, view, &date) ? date : 0.0;
}

void CDlgPageOutline::FillDateClassificationView(BOOL future) {
  CLog* log = GetLog();
  log->Enter(u"CDlgPageOutline::FillDateClassificationView(fut: %i)", future ? 1 : 0);
  m_dateRows.fill(nullptr);
  const int count = future ? outline::kFutureClassCount : outline::kPastClassCount;
  for (int dateClass = 0; dateClass < count; ++dateClass) {
    CString caption;
    const int weekday = future ? outline::FutureClassWeekday(dateClass) : outline::PastClassWeekday(dateClass);
    if (weekday != 0) {
      caption = GetDayName(weekday, FALSE);
    } else if (future) {
      // Overdue, Today, Tomorrow, then Next Week, This Month, Next Month, Future.
      static constexpr int kFutureText[] = {0, 1, 2, -1, -1, -1, -1, -1, -1, -1, 4, 6, 7, 9};
      caption = m_dateCaptions[static_cast<size_t>(kFutureText[dateClass])];
    } else {
      // Today, Yesterday, then Last Week, This Month, Last Month, Older.
      static constexpr int kPastText[] = {1, 3, -1, -1, -1, -1, -1, -1, -1, 5, 6, 8, 10};
      caption = m_dateCaptions[static_cast<size_t>(kPastText[dateClass])];
    }
    log->Write(u"%i, %s", dateClass, caption.GetString());
    m_dateRows[static_cast<size_t>(dateClass)] = InsertHeader(caption);
  }
  log->Leave(u"CDlgPageOutline::FillDateClassificationView()");
}

void CDlgPageOutline::FillDateView() {
  const int view = m_nCurrentView;
  const BOOL future =
      view == OUTLINE_VIEW_START_DATE || view == OUTLINE_VIEW_DUE_DATE || view == OUTLINE_VIEW_NEXT_ALERT;
  FillDateClassificationView(future);
  const DATE today = static_cast<DATE>(static_cast<long long>(m_dFillNow));
  // The rows go in already in the view's order: each task's key is worked
  // out once, and one sort of them serves every header. Captions are
  // compared only where keys and their first letters tie, in place.
  struct Row {
    double key;
    CaptionPrefix prefix;
    CTodoItem* task;
    HTREEITEM header;
  };
  std::vector<Row> rows;
  std::unordered_map<long long, int> classOfDay;  // a date's class depends on its day alone
  VisitTasks([&](CTodoItem* task) {
    const DATE date = GetViewDate(*task, view);
    if (date <= 0) return;
    const auto [known, added] = classOfDay.try_emplace(static_cast<long long>(std::floor(date)), 0);
    if (added)
      known->second = future ? outline::FutureDateClass(date, today) : outline::PastDateClass(date, today);
    const int dateClass = known->second;
    if (dateClass < 0 || dateClass >= kDateSlots || m_dateRows[static_cast<size_t>(dateClass)] == nullptr) return;
    // The alerts keep their order among those shown at "now".
    const double key = SortKeyOf(view == OUTLINE_VIEW_NEXT_ALERT ? AlertTime(*task) : date, view);
    rows.push_back(Row{key, CaptionPrefixOf(task), task, m_dateRows[static_cast<size_t>(dateClass)]});
  });
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.key != b.key) return a.key < b.key;
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return CompareCaptions(a.task, b.task) < 0;
  });
  for (const Row& row : rows) InsertTreeItem(row.header, TVI_LAST, row.task);
  const int count = future ? outline::kFutureClassCount : outline::kPastClassCount;
  for (int dateClass = 0; dateClass < count; ++dateClass) {
    HTREEITEM header = m_dateRows[static_cast<size_t>(dateClass)];
    if (header == nullptr) continue;
    ClearStateImage(header);
    m_tree.Expand(header, outline::IsClassExpanded(dateClass, future) ? TVE_EXPAND : TVE_COLLAPSE);
  }
}

// --- rebuilding --------------------------------------------------------------

RowKey CDlgPageOutline::KeyOfRow(HTREEITEM row) const {
  // A header: the kind of its view's headers (1 goals, 2 projects, 3 dates)
  // and its slot; -1 for any other row.
  const auto headerKey = [this](HTREEITEM header, LONG* slot) -> LONG {
    const auto find = [&](const auto& rows) {
      const auto at = std::find(rows.begin(), rows.end(), header);
      *slot = static_cast<LONG>(at - rows.begin());
      return at != rows.end();
    };
    if (header == nullptr) return -1;
    if (find(m_goalRows)) return 1;
    if (find(m_projectRows)) return 2;
    if (find(m_dateRows)) return 3;
    return -1;
  };
  RowKey key;
  if (row == nullptr) return key;
  if (const CTodoItem* task = GetEntryTask(row)) {
    key.kind = 0;
    key.id = task->GetID();
  } else if ((key.kind = headerKey(row, &key.id)) < 0) {
    return RowKey{};
  }
  // The goals view lists a task under its goal and under its parent.
  const HTREEITEM parent = m_tree.GetParentItem(row);
  LONG slot = 0;
  if (const CTodoItem* task = GetEntryTask(parent)) {
    key.group = task->GetID();
  } else if (const LONG kind = headerKey(parent, &slot); kind > 0) {
    key.group = -(kind * 100 + slot + 2);
  }
  return key;
}

// The Next Alert view lists the armed reminders under the day of their next
// alert: a dismiss or a snooze moves the task there, so the view is built
// again where it shows. Not under an open edit, which a rebuild would end:
// the view follows when the page has the focus again (its flag is set).
void CDlgPageOutline::ShowReminderChange(LONG taskId) {
  const BOOL editing = IsEditingCaption() || (m_dueDate.GetSafeHwnd() != nullptr && m_dueDate.IsWindowVisible());
  if (m_nCurrentView == OUTLINE_VIEW_NEXT_ALERT && m_tree.GetSafeHwnd() != nullptr && IsWindowVisible() && !editing) {
    RebindOutline();
    return;
  }
  CTaskPage::ShowReminderChange(taskId);
}

void CDlgPageOutline::RebindOutline() {
  if (!m_tree.GetSafeHwnd()) return;
  // Released rows showed where they were when they went.
  RebindOutline(m_released.IsHeld() ? m_released.Place(m_context) : NoteShownPlace());
}

void CDlgPageOutline::RebindOutline(const ShownPlace& shown) {
  if (!m_tree.GetSafeHwnd()) return;
  CloseInPlaceDueDate();
  LONG key = 0;
  {
    CRebuildScope scope(m_context, m_tree, m_bSaveExpansion);
    m_dFillNow = COleDateTime::GetCurrentTime();
    HTREEITEM selected = SelectedRow();
    key = GetSelectionKey(GetEntryTask(selected), selected);
    if (selected == nullptr && m_released.IsOfOpenFile(m_context)) key = m_nReleasedSelection;
    m_released.Forget();
    m_tree.DeleteAllItems();
    m_goalRows.fill(nullptr);
    m_projectRows.fill(nullptr);
    m_dateRows.fill(nullptr);
    try {
      switch (m_nCurrentView) {
        case OUTLINE_VIEW_GOALS:
          FillGoals();
          break;
        case OUTLINE_VIEW_PROJECTS:
          FillProjects();
          break;
        case OUTLINE_VIEW_COMPLETED_BY_PROJECTS:
          FillCompletedByProjects();
          break;
        case OUTLINE_VIEW_START_DATE:
        case OUTLINE_VIEW_DUE_DATE:
        case OUTLINE_VIEW_CREATED:
        case OUTLINE_VIEW_MODIFIED:
        case OUTLINE_VIEW_COMPLETED:
        case OUTLINE_VIEW_NEXT_ALERT:
          FillDateView();
          break;
        default:
          FillAllTasks();
          break;
      }
    } catch (const std::exception& e) {
      GetLog()->Error(u"CDlgPageOutline::RebindOutline(): %S", e.what());
    }
    m_dFillNow = 0;
    // Every view flag but the reminder view's is satisfied now.
    for (OutlineViewFlag flag : {OUTLINE_FLAG_FIRST_VIEW, OUTLINE_FLAG_SECOND_VIEW, OUTLINE_FLAG_RECENTLY_MODIFIED,
                                 OUTLINE_FLAG_RECENTLY_COMPLETED, OUTLINE_FLAG_PROJECT_VIEWS, OUTLINE_FLAG_DATE_VIEWS}) {
      m_context.SetOutlineViewFlag(flag, FALSE);
    }
    m_context.SetRestoreRememberedSelection(FALSE);
    // Date headers that got no task go.
    for (HTREEITEM& header : m_dateRows) {
      if (header != nullptr && m_tree.GetChildItem(header) == nullptr) {
        m_tree.DeleteItem(header);
        header = nullptr;
      }
    }
    PutBackShownPlace(shown);
  }
  PostMessage(WM_SELECT_ITEM, static_cast<WPARAM>(key), 0);
  PostMessage(WM_UPDATE_TOOLBARS);
  PostMessage(WM_RESET_HSCROLL);
}

int CDlgPageOutline::SetOutlineViewType(int type) {
  CLog* log = GetLog();
  log->Enter(u"CDlgPageOutline::SetOutlineViewType(eNewType: %i)", type);
  const int previous = m_nCurrentView;
  BOOL force = FALSE;
  if (type < 0 || type >= OUTLINE_VIEW_COUNT) {
    type = OUTLINE_VIEW_ALL;
    force = TRUE;
  }
  log->Write(u"m_currentView: %i, eNewType: %i, bForce: %i", m_nCurrentView, type, force);
  if (type != m_nCurrentView || force) {
    m_nCurrentView = type;
    m_tree.SetDragEnabled(type == OUTLINE_VIEW_ALL && m_context.GetSettings().m_nEnableDragAndDrop != 0);
    RebindOutline(ShownPlace{});  // another view's rows: from the top
    if (CDatabaseConfig* config = m_context.GetDatabaseConfig()) config->SetOutlineActiveView(type);
  }
  PostMessage(WM_UPDATE_TOOLBARS);
  log->Leave(u"CDlgPageOutline::SetOutlineViewType(eNewType: %i)", type);
  return previous;
}

BOOL CDlgPageOutline::IsCurrentViewFlagSet() const {
  switch (m_nCurrentView) {
    case OUTLINE_VIEW_GOALS:
      return m_context.IsOutlineViewFlagSet(OUTLINE_FLAG_FIRST_VIEW);
    case OUTLINE_VIEW_PROJECTS:
      return m_context.IsOutlineViewFlagSet(OUTLINE_FLAG_SECOND_VIEW);
    case OUTLINE_VIEW_MODIFIED:
      return m_context.IsOutlineViewFlagSet(OUTLINE_FLAG_RECENTLY_MODIFIED);
    case OUTLINE_VIEW_COMPLETED:
      return m_context.IsOutlineViewFlagSet(OUTLINE_FLAG_RECENTLY_COMPLETED);
    case OUTLINE_VIEW_COMPLETED_BY_PROJECTS:
      return m_context.IsOutlineViewFlagSet(OUTLINE_FLAG_PROJECT_VIEWS);
    case OUTLINE_VIEW_START_DATE:
    case OUTLINE_VIEW_DUE_DATE:
      return m_context.IsOutlineViewFlagSet(OUTLINE_FLAG_DATE_VIEWS);
    case OUTLINE_VIEW_NEXT_ALERT:
      return m_context.IsOutlineViewFlagSet(OUTLINE_FLAG_REMINDER_VIEW);
    default:
      return m_context.GetRestoreRememberedSelection();
  }
}

// --- hide completed ----------------------------------------------------------

void CDlgPageOutline::RebindKeepingSelection() {
  CTodoItem* remembered = GetSelectedItem();
  m_context.ResetOutlineSelection();
  RebindOutline();
  for (CTodoItem* task = remembered; task != nullptr; task = task->GetParent()) {
    if (HTREEITEM row = FindEntryByTask(task)) {
      m_tree.SelectItem(row);
      m_tree.EnsureVisible(row);
      break;
    }
  }
}

void CDlgPageOutline::OnHideCompleted(UINT nID) {
  EndEditing();
  // "Hide All" toggles hiding with no period; the others hide by their period.
  double interval = 0.0;
  if (nID != ID_OUTLINE_HIDE_ALL) {
    const auto* period = std::find_if(std::begin(kOutlineHidePeriods), std::end(kOutlineHidePeriods),
                                      [nID](const OutlineHidePeriod& p) { return p.id == nID; });
    if (period == std::end(kOutlineHidePeriods)) return;
    interval = period->days;
  }
  m_bHideCompleted = nID == ID_OUTLINE_HIDE_ALL ? !m_bHideCompleted : TRUE;
  if (CDatabaseConfig* config = m_context.GetDatabaseConfig()) {
    config->SetHideCompleted(m_bHideCompleted);
    config->SetHideCompletedInterval(interval);
  }
  RebindKeepingSelection();
}

void CDlgPageOutline::OnHideCustomPeriod() {
  EndEditing();
  if (GetTaskDialogs().ShowHideCompletedPeriod() != IDOK) return;
  m_bHideCompleted = TRUE;
  if (CDatabaseConfig* config = m_context.GetDatabaseConfig()) config->SetHideCompleted(TRUE);
  RebindKeepingSelection();
}

void CDlgPageOutline::OnViewType(UINT nID) {
  EndEditing();
  static constexpr UINT kViewCommands[OUTLINE_VIEW_COUNT] = {
      ID_OUTLINE_VIEW_ALL,     ID_OUTLINE_VIEW_GOALS,    ID_OUTLINE_VIEW_PROJECTS, ID_OUTLINE_VIEW_START_DATE,
      ID_OUTLINE_VIEW_DUE_DATE, ID_OUTLINE_VIEW_COMPLETED_BY_PROJECTS, ID_OUTLINE_VIEW_CREATED,
      ID_OUTLINE_VIEW_MODIFIED, ID_OUTLINE_VIEW_COMPLETED, ID_OUTLINE_VIEW_NEXT_ALERT};
  for (int view = 0; view < OUTLINE_VIEW_COUNT; ++view) {
    if (kViewCommands[view] == nID) SetOutlineViewType(view);
  }
}
