// The to-do list page's list: the context selector, the rebuild (inputs,
// rows from the task tree, priorities from the model, headers, order) and
// the entries' bookkeeping.
#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/DateUtils.h"
#include "model/PlaceItem.h"
#include "model/TodoItem.h"
#include "model/TodoListRow.h"
#include "model/TodoPriorityCalculator.h"
#include "model/TodoViewIndexItems.h"
#include "platform/gui/Message.h"
#include "resources/include/todo_page.rh"
#include "storage/DatabaseConfig.h"
#include "storage/MainLog.h"
#include "ui/pages/DlgPageTodo.h"
#include "ui/pages/TaskDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <unordered_set>

namespace {

// A null place gives an empty string, which lets RebindPlaces ask for the selected caption even
// when one of the fixed entries is selected.
CString Caption(const CPlaceItem* place) { return place != nullptr ? place->GetCaption() : CString(); }

// The ID set that the context list's IDs and the no-context marker make:
// what the filter dialog leaves when everything is checked.
BOOL IsEverything(const CIntList& selected, const CPlaceItems* places) {
  // The marker has to be checked as well: a set with every context but no marker still leaves out
  // the tasks that have none, so it is not the whole list.
  if (!selected.Contains(NO_CONTEXT_ID)) return FALSE;
  for (int i = 0; places != nullptr && i < places->GetCount(); ++i)
    if (const CPlaceItem* place = places->GetAt(i); place != nullptr && !selected.Contains(place->GetID()))
      return FALSE;
  return TRUE;
}

}  // namespace

// --- the context selector ------------------------------------------------------

// The contexts the selector lists, in its order: by caption without regard
// to case, each placed after the last one listed before it that sorts lower.
std::vector<CDlgPageTodo::SelectorEntry> CDlgPageTodo::SelectorEntries(const CPlaceItems* places) {
  // An insertion sort that looks from the end for the last entry sorting lower. Equal captions do
  // not count as lower, so with "Home" and "Office" listed, a new "home" finds nothing below it
  // and goes to the front, ahead of "Home".
  std::vector<SelectorEntry> entries;
  for (int i = 0; places != nullptr && i < places->GetCount(); ++i) {
    const CPlaceItem* place = places->GetAt(i);
    // Contexts hidden from the to-do list get no entry. Code that selects by ID must therefore be
    // ready for a valid context that the selector cannot show.
    if (place == nullptr || place->GetHideFromTodo()) continue;
    const CString caption = place->GetCaption();
    auto at = entries.begin();
    for (auto k = entries.end(); k != entries.begin(); --k) {
      if (std::prev(k)->caption.CompareNoCase(caption) < 0) {
        at = k;
        break;
      }
    }
    entries.insert(at, SelectorEntry{caption, place->GetID()});
  }
  return entries;
}

// Compares the entries after the fixed ones with what the selector would be filled with, by
// position, exact caption and ID. A caption that changed only in case counts as different and
// leads to a refill.
BOOL CDlgPageTodo::SelectorShows(const std::vector<SelectorEntry>& entries) const {
  if (m_pSelector->GetCount() != static_cast<int>(entries.size()) + kFixedEntries) return FALSE;
  for (size_t i = 0; i < entries.size(); ++i) {
    const int position = static_cast<int>(i) + kFixedEntries;
    CString text;
    m_pSelector->GetLBText(position, text);
    if (text != entries[i].caption || static_cast<LONG>(m_pSelector->GetItemData(position)) != entries[i].id)
      return FALSE;
  }
  return TRUE;
}

void CDlgPageTodo::RebindPlaces() {
  if (m_pSelector == nullptr || m_pSelector->GetSafeHwnd() == nullptr) return;
  // Suppression starts before anything touches the selector, since OnContextChanged would
  // otherwise store a selection and rebuild the list in the middle of the refill. The local object
  // lifts it on each way out below, early returns included, and brings the toolbars up to date.
  m_bContextChangeSuppressed = TRUE;
  struct Restore {
    CDlgPageTodo* page;
    ~Restore() {
      page->m_bContextChangeSuppressed = FALSE;
      page->UpdateToolbars();
    }
  } restore{this};
  if (m_context.IsDataBeingLoaded()) {
    GetLog()->Write(u"WARN: the data file being loaded, not refreshing to-do places");
    return;
  }
  CPlaceItems* places = m_context.GetPlaces();
  const std::vector<SelectorEntry> entries = SelectorEntries(places);
  // The flag misses changes made elsewhere (an import, a dialog, another
  // program's sync): the entries themselves tell.
  if (!m_context.GetTodoContextsChanged() && m_pSelector->GetCount() > 0 && SelectorShows(entries)) return;

  // All of the old selection is read before ResetContent, which drops the entries and the current
  // position. A context that has since been deleted already reads as 0 here, so the choice below
  // moves on to the stored ID.
  const LONG previous = GetSelectedPlaceID();
  const CString previousCaption = Caption(GetSelectedPlace());
  const int previousPosition = m_pSelector->GetCurSel();
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  const LONG stored = config != nullptr ? config->GetTodoSelectedPlaceID() : 0;

  m_pSelector->ResetContent();
  CString storedCaption;
  for (const SelectorEntry& entry : entries) {
    // Index -1 appends without sorting, which keeps the order made by SelectorEntries. The three
    // fixed entries are put in front afterwards and push the first context to position 3, the
    // place from which the other methods count.
    const int at = m_pSelector->InsertString(-1, entry.caption);
    m_pSelector->SetItemData(at, static_cast<DWORD_PTR>(entry.id));
    if (entry.id == stored) storedCaption = entry.caption;
  }
  m_pSelector->InsertString(0, m_strAll);
  m_pSelector->SetItemData(0, 0);
  m_pSelector->InsertString(1, m_strNone);
  m_pSelector->SetItemData(1, static_cast<DWORD_PTR>(NO_CONTEXT_ID));
  m_pSelector->InsertString(2, m_strMultiple);
  m_pSelector->SetItemData(2, static_cast<DWORD_PTR>(MULTIPLE_CONTEXTS_ID));

  // The choice goes by rank: a real context selected before, then the stored context if it is
  // listed, then a stored marker, then the old position if it was a fixed entry. Without a place
  // list only the old marker can be kept. If nothing fits, select stays -1 and the first entry is
  // taken.
  int select = -1;
  if (places == nullptr) {
    select = previous == NO_CONTEXT_ID ? 1 : previous == MULTIPLE_CONTEXTS_ID ? 2 : 0;
  } else if (previous > 0) {
    // FindStringExact starts after index 2, so at the first context, but wraps round to the top
    // when it finds nothing. A hit below 3 is a fixed entry that happens to have the same text,
    // and -1 is no hit; both fall back to the first entry.
    select = m_pSelector->FindStringExact(2, previousCaption);
    if (select < 3) select = 0;
  } else if (!storedCaption.IsEmpty()) {
    select = m_pSelector->FindStringExact(2, storedCaption);
  } else if (stored == NO_CONTEXT_ID) {
    select = 1;
  } else if (stored == MULTIPLE_CONTEXTS_ID) {
    select = 2;
  } else if (previousPosition >= 0 && previousPosition <= 2) {
    select = previousPosition;
  }
  if (select < 0 || m_pSelector->SetCurSel(select) < 0) m_pSelector->SetCurSel(0);
  m_context.SetTodoContextsChanged(FALSE);
}

// Returns 0 both for the "all" entry and when there is no usable selection: no window, nothing
// selected, no place list, or a context that no longer exists. The two markers are returned before
// the lookup because they are not IDs of contexts in the list.
LONG CDlgPageTodo::GetSelectedPlaceID() const {
  if (m_pSelector == nullptr || m_pSelector->GetSafeHwnd() == nullptr) return 0;
  const int selected = m_pSelector->GetCurSel();
  if (selected < 0) return 0;
  const auto data = static_cast<LONG>(m_pSelector->GetItemData(selected));
  if (data == NO_CONTEXT_ID || data == MULTIPLE_CONTEXTS_ID) return data;
  CPlaceItems* places = m_context.GetPlaces();
  if (places == nullptr) {
    GetLog()->Write(u"Global place list is undefined");
    return 0;
  }
  return places->FindByID(data) != nullptr ? data : 0;
}

CPlaceItem* CDlgPageTodo::GetSelectedPlace() const {
  const LONG id = GetSelectedPlaceID();
  CPlaceItems* places = m_context.GetPlaces();
  return id > 0 && places != nullptr ? places->FindByID(id) : nullptr;
}

// Moves the selector only; the stored selection and the list are the caller's business. The fixed
// entries go by position and the contexts by item data from position 3 on. An ID that is not
// listed gives FALSE and leaves the selection as it was.
BOOL CDlgPageTodo::SelectContextEntry(LONG id) {
  if (m_pSelector == nullptr || m_pSelector->GetSafeHwnd() == nullptr) return FALSE;
  int position = -1;
  if (id == MULTIPLE_CONTEXTS_ID) {
    position = 2;
  } else if (id == NO_CONTEXT_ID) {
    position = 1;
  } else if (id == 0) {
    position = 0;
  } else {
    for (int i = 3; i < m_pSelector->GetCount() && position < 0; ++i)
      if (static_cast<LONG>(m_pSelector->GetItemData(i)) == id) position = i;
  }
  return position >= 0 && m_pSelector->SetCurSel(position) >= 0;
}

// The filter dialog's answer, read from the file's settings: what the
// selector shows and the file stores as the selected context.
void CDlgPageTodo::OnContextChanged() {
  if (m_bContextChangeSuppressed) return;
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  const LONG selected = GetSelectedPlaceID();
  if (selected != MULTIPLE_CONTEXTS_ID) {
    if (config != nullptr) config->SetTodoSelectedPlaceID(selected);
    EndEditing();
    RebindTodoList();
    return;
  }
  // The selector is set from code further down, and the dialog runs its own message loop, so
  // change notices are held off until the answer has been worked out.
  m_bContextChangeSuppressed = TRUE;
  const INT_PTR answer = GetTaskDialogs().ShowContextFilter(&m_placeCounts);
  if (answer == IDOK && config != nullptr) {
    const CIntList* chosen = config->GetTodoSelPlaces();
    const int count = chosen != nullptr ? chosen->GetCount() : 0;
    LONG store = MULTIPLE_CONTEXTS_ID;
    // This test comes before the one for everything because a set with just the marker would also
    // pass as everything when there are no contexts. An empty choice is treated like the marker
    // alone.
    if (count == 0 || (count == 1 && chosen->GetAt(0) == NO_CONTEXT_ID)) {
      store = NO_CONTEXT_ID;
    } else if (IsEverything(*chosen, m_context.GetPlaces())) {
      // Every context and "(none)": the whole list, however many there are.
      store = 0;
    } else if (count == 1) {
      store = chosen->GetAt(0);
    }
    config->SetTodoSelectedPlaceID(store);
    // A single context that the selector does not list (hidden from the
    // to-do list) stays a selection of several.
    if (!SelectContextEntry(store)) {
      // The ID stored just above is replaced as well, so that the file and the selector name the
      // same selection.
      config->SetTodoSelectedPlaceID(MULTIPLE_CONTEXTS_ID);
      SelectContextEntry(MULTIPLE_CONTEXTS_ID);
    }
  } else {
    const LONG stored = config != nullptr ? config->GetTodoSelectedPlaceID() : 0;
    if (stored == MULTIPLE_CONTEXTS_ID || !SelectContextEntry(stored)) SelectContextEntry(0);
  }
  m_bContextChangeSuppressed = FALSE;
  EndEditing();
  if (answer == IDOK) RebindTodoList();
}

// --- the rebuild ---------------------------------------------------------------

COleDateTime CDlgPageTodo::ReferenceDate(BOOL* future) {
  const COleDateTime now = COleDateTime::GetCurrentTime();
  *future = FALSE;
  // With the filter bar hidden the picked date has no effect, even if the control still holds a
  // later one.
  if (!IsFilterBarVisible() || m_dtDate.GetSafeHwnd() == nullptr) return now;
  COleDateTime picked;
  // Days are compared by the whole part of the date value, so the time of day does not matter:
  // 45000.25 and 45000.75 are the same day. An invalid or past date is replaced in the control by
  // the current one, so the page does not show a date that is not used.
  if (!m_dtDate.GetTime(picked) || picked.GetStatus() != COleDateTime::valid ||
      std::floor(picked.m_dt) < std::floor(now.m_dt)) {
    m_dtDate.SetTime(now);
    return now;
  }
  if (std::floor(picked.m_dt) == std::floor(now.m_dt)) return now;
  *future = TRUE;
  // A later day is taken at its last second: 23 * 3600 + 59 * 60 + 59 = 86399 seconds, added as a
  // fraction of 86400. Today is handled above and keeps the current time instead.
  return COleDateTime(std::floor(picked.m_dt) + (23.0 * 3600 + 59 * 60 + 59) / 86400.0);
}

// Gives the time in days, with 0.0 for no limit. It also writes to the control: text that parses
// is replaced by its standard form, and text that does not parse or is not positive switches the
// box back to its first entry. Empty text is left alone.
double CDlgPageTodo::AvailableTime() {
  if (!IsFilterBarVisible() || m_cbTime.GetSafeHwnd() == nullptr) return 0.0;
  CString text;
  m_cbTime.GetWindowText(text);
  if (text.IsEmpty()) return 0.0;
  const COleDateTimeSpan span = ParseDuration(text);
  const double days = span.GetStatus() == COleDateTimeSpan::valid ? span.GetTotalDays() : 0.0;
  if (days > 0.0) {
    m_cbTime.SetWindowText(FormatDuration(days, TRUE, TRUE, FALSE, FALSE, 0));
    return days;
  }
  m_cbTime.SetCurSel(0);  // "<off>"
  return 0.0;
}

namespace {

// The context sets of one rebuild, freed with it: the union alone when it
// is the array's only entry, else every set.
struct PlaceSets {
  CIntList** sets = nullptr;
  CIntList* unionSet = nullptr;
  int count = 0;
  PlaceSets() = default;
  // Two copies would free the same sets twice, so copying is ruled out.
  PlaceSets(const PlaceSets&) = delete;
  PlaceSets& operator=(const PlaceSets&) = delete;
  ~PlaceSets() {
    if (sets != nullptr) {
      // When the array's one entry is the union, only the array is freed here, since the union is
      // deleted below in either case. Freeing it as one of the sets too would delete it twice.
      if (count == 1 && sets[0] == unionSet)
        delete[] sets;
      else
        CPlaceItems::FreeIncludedPlaceSets(sets, std::max(count, 1));
    }
    delete unionSet;
  }
};

const CTodoListRow* RowOf(const CTreeCtrl& tree, HTREEITEM entry) {
  return entry != nullptr ? reinterpret_cast<const CTodoListRow*>(tree.GetItemData(entry)) : nullptr;
}

}  // namespace

void CDlgPageTodo::RebindTodoList() {
  if (m_tree.GetSafeHwnd() == nullptr) return;
  // While m_released holds a place, the entries are already gone and the tree can no longer tell
  // what was shown, so the held place is used instead of a fresh note.
  if (!m_released.IsHeld()) {
    RebindTodoList(NoteShownPlace());
    return;
  }
  // Entries that went show where they were; a task remembered in another
  // file is no task of this one.
  if (!m_released.IsOfOpenFile(m_context)) m_context.SetRememberedTodoItemID(-1);
  RebindTodoList(m_released.Place(m_context));
}

void CDlgPageTodo::RebindTodoList(const ShownPlace& shown) {
  if (m_tree.GetSafeHwnd() == nullptr) return;
  // The steps depend on their order. The selected task is read before the entries are cleared, the
  // scroll position goes back before the selection is restored, and redraw is turned on again at
  // the end. Exceptions are caught in between so that the tree is not left with redraw off.
  m_bTimeEdited = FALSE;
  m_tree.SetRedraw(FALSE);
  // The selected task, or the one remembered when the entries went with
  // their tasks; and where it stood among the shown entries.
  CTodoItem* selectedTask = GetSelectedItem();
  const LONG rememberedId = selectedTask != nullptr ? selectedTask->GetID() : m_context.GetRememberedTodoItemID();
  const int place = shown.selected;
  HTREEITEM firstOfRemembered = nullptr;
  try {
    ClearEntries();
    if (m_context.IsDataBeingLoaded())
      GetLog()->Write(u"WARN: the data file being loaded, not refreshing to-do list");
    else if (m_context.GetTodoTree() != nullptr) {
      firstOfRemembered = FillEntries(rememberedId);
      // Reached only after FillEntries has returned. While the file is loading, without a task
      // tree or after an exception the place is kept for the next rebuild.
      m_released.Forget();
    }
  } catch (const std::exception& e) {
    GetLog()->Error(u"Unhandled exception in CDlgPageTodo::RebindTodoList(): %S", e.what());
  } catch (...) {
    GetLog()->Error(u"Unhandled exception in CDlgPageTodo::RebindTodoList()");
  }
  // The map holds entry handles for grouping rows during one rebuild. Later deletions would leave
  // stale handles in it, so it does not outlive the fill.
  m_headers.clear();
  // The rows stay under the person's eyes and finger; the selection then
  // scrolls only when it is out of sight.
  PutBackShownPlace(shown);
  // Without a selection before there is nothing to look for among the rows.
  BOOL found = FALSE;
  if (rememberedId >= 1 && !SelectItemById(rememberedId, &found)) {
    if (!found) {
      // A task the list no longer shows (a later start, say) leaves the
      // selection on the task that took its place, not at the top.
      HTREEITEM replacement = firstOfRemembered != nullptr ? firstOfRemembered : TaskEntryAt(place);
      if (replacement != nullptr) {
        m_tree.SelectItem(replacement);
        m_tree.EnsureVisible(replacement);
      }
    } else {
      // The row is there but could not be selected now, so the selection is tried again through a
      // message once this rebuild has finished.
      PostMessage(WM_SELECT_ITEM, static_cast<WPARAM>(rememberedId), 0);
    }
  }
  // Once a task left, the task selected in its stead (a sibling that sorted
  // elsewhere, say) does not move the rows; a row on screen is selected.
  if (shown.leftRows) {
    PutBackShownPlace(shown);
    SelectShownRow(shown);
  }
  // ClearEntries resets this flag itself, but not if an exception leaves it during the deletion.
  m_bClearing = FALSE;
  PostMessage(WM_RESET_HSCROLL);
  m_tree.SetRedraw(TRUE);
  m_tree.Invalidate();
  UpdateToolbars();
}

// Works out the filter, has the tree build the rows, computes priorities, then makes entries and
// sorts them. A row may have several entries, one under each header its task belongs to, and the
// entries share the one row object. Returns the first entry made for the remembered task, or null
// if it got none.
HTREEITEM CDlgPageTodo::FillEntries(LONG rememberedId) {
  CTodoTree* tree = m_context.GetTodoTree();
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  CPlaceItems* places = m_context.GetPlaces();
  BOOL future = FALSE;
  const COleDateTime reference = ReferenceDate(&future);
  const BOOL inclClosed = config != nullptr && config->GetTodoInclClosed();
  const BOOL anyTime = future || inclClosed;
  // GetDayOfWeek counts from 1 for Sunday, so the index is 0 for Sunday and 3 for Wednesday. It is
  // -1 when no particular day is to be checked, either because the reference is now or because
  // closed contexts are included anyway.
  const int dayIndex = future && !inclClosed ? reference.GetDayOfWeek() - 1 : -1;

  // The context sets the tasks are matched against.
  const LONG selection = GetSelectedPlaceID();
  PlaceSets sets;
  BOOL noContextPasses = FALSE;
  BOOL countsAsAll = FALSE;  // for the context headers
  if (selection == 0) {
    noContextPasses = TRUE;
    countsAsAll = TRUE;
    // For now, the whole list is matched against one set of the contexts open at this moment. For
    // a future date or with closed contexts included, sets stays null with a count of 0, and no
    // such set is applied.
    if (!anyTime && places != nullptr) {
      auto* open = new CIntList();
      for (int i = 0; i < places->GetCount(); ++i)
        if (const CPlaceItem* place = places->GetAt(i); place != nullptr && place->IsOpenNow())
          open->Add(place->GetID());
      sets.sets = new CIntList*[1]{open};
      sets.count = 1;
    }
  } else if (selection == NO_CONTEXT_ID) {
    // Only tasks without contexts; the marker stands in the set's place.
    sets.sets = new CIntList*[1]{PLACE_SET_NONE};
    sets.count = 1;
    countsAsAll = TRUE;
  } else if (places != nullptr) {
    CIntList ids;
    if (selection == MULTIPLE_CONTEXTS_ID) {
      if (const CIntList* chosen = config != nullptr ? config->GetTodoSelPlaces() : nullptr) ids = *chosen;
      noContextPasses = ids.Contains(NO_CONTEXT_ID);
    } else {
      ids.Add(selection);
    }
    // The array has at least one slot, and the trailing parentheses set the slots to null, so a
    // slot that is not filled holds no stray pointer when the sets are freed.
    sets.sets = new CIntList*[static_cast<size_t>(std::max(1, ids.GetCount()))]();
    sets.unionSet = new CIntList();
    sets.count = places->BuildIncludedPlaceSets(sets.sets, sets.unionSet, ids, anyTime, dayIndex);
    if (selection == MULTIPLE_CONTEXTS_ID && config != nullptr && config->GetTodoSelPlacesOper() == 1) {
      // The separate sets are given up and replaced by a single entry that points to the union.
      // That entry is shared with unionSet, which is the case the destructor of PlaceSets tests
      // for.
      CPlaceItems::FreeIncludedPlaceSets(sets.sets, std::max(sets.count, 1));
      sets.sets = new CIntList*[1]{sets.unionSet};
      sets.count = 1;
    }
  }

  // The rows and their values.
  const double available = AvailableTime();
  CTodoItem* zoom = m_context.GetZoomItem();
  std::unique_ptr<CTodoListRowArray> rows(
      m_nView == TODO_VIEW_STARRED
          ? tree->BuildStarredList(sets.sets, noContextPasses, zoom, available, sets.count, places, &m_placeCounts)
          : tree->BuildTodoList(sets.sets, noContextPasses, reference, FALSE, zoom, available, m_nFilter,
                                sets.count, places, &m_placeCounts));
  if (!rows) return nullptr;
  // Each row is deleted here unless an entry takes it.
  std::vector<std::unique_ptr<CTodoListRow>> owned;
  // Reserving first keeps emplace_back from having to allocate, and perhaps throw, halfway
  // through, which would leave the remaining raw rows without an owner.
  owned.reserve(rows->size());
  for (CTodoListRow* row : *rows) owned.emplace_back(row);
  // Starred rows are ordered by their view indexes and UIDs, so they need no priorities. For the
  // other views the priorities must be ready before SortList compares the rows.
  if (m_nView != TODO_VIEW_STARRED) {
    CTodoPriorityCalculator calculator(config, zoom);
    calculator.CalculateRows(*rows);
  }
  rows->clear();

  // The entries, under their headers.
  m_headers.clear();
  m_headers.reserve(17);
  HTREEITEM firstOfRemembered = nullptr;
  for (std::unique_ptr<CTodoListRow>& row : owned) {
    CTodoItem* task = row->GetTodoItem();
    if (task == nullptr) continue;
    HTREEITEM first = nullptr;
    // Remembers the first entry that was really made. If a header could not be inserted its null
    // parent is passed on, InsertRowEntry makes nothing, and first stays null.
    auto enter = [&](HTREEITEM parent) {
      HTREEITEM entry = InsertRowEntry(row.get(), parent);
      if (first == nullptr) first = entry;
    };
    switch (m_nView) {
      case TODO_VIEW_BY_CONTEXT: {
        for (int i = 0; i < task->GetPlaceCount(); ++i) {
          const CTodoItemPlace* link = task->GetPlace(i);
          const CPlaceItem* place = link != nullptr && places != nullptr ? places->FindByID(link->GetPlaceID()) : nullptr;
          if (place == nullptr) continue;
          // With a chosen selection only contexts in the union get a header. If the union holds 2
          // but not 5, a task linked to both is listed once, under 2.
          if (!countsAsAll && (sets.unionSet == nullptr || !sets.unionSet->Contains(place->GetID()))) continue;
          enter(InsertHeader(TODOLIST_ROW_PLACE_GROUP, place->GetID(), place->GetCaption(), -1));
        }
        // The header for no context takes a task only when nothing above listed it. In a selection
        // of several the marker must also be chosen and the task must have no contexts, so a task
        // whose contexts were merely filtered out does not land there.
        const BOOL noneChosen = selection == MULTIPLE_CONTEXTS_ID && noContextPasses && !task->HasPlaces();
        if (first == nullptr && (countsAsAll || noneChosen))
          enter(InsertHeader(TODOLIST_ROW_PLACE_GROUP, kNoGroup, nullptr, -1));
        break;
      }
      case TODO_VIEW_NEXT_BY_PROJECT:
      case TODO_VIEW_BY_PROJECT:
        // The walk goes on past the nearest project, so a task in a project nested in another is
        // listed under both. Without any project above it, it goes under the header for no
        // project.
        for (CTodoItem* up = task->GetParent(); up != nullptr; up = up->GetParent())
          if (up->GetIsProject(FALSE))
            enter(InsertHeader(TODOLIST_ROW_PROJECT_GROUP, up->GetID(), up->GetCaption(), up->GetImportance()));
        if (first == nullptr) enter(InsertHeader(TODOLIST_ROW_PROJECT_GROUP, kNoGroup, nullptr, kNoProjectOrder));
        break;
      case TODO_VIEW_STARRED:
        if (task->GetStarred()) enter(TVI_ROOT);
        break;
      default:
        enter(TVI_ROOT);
        break;
    }
    // Ownership passes to the entries as soon as there is one. A row without entries, such as one
    // whose task is not starred in the starred view, is deleted along with owned.
    if (!row->GetDisplayHandles().empty()) row.release();  // its entries own it now
    if (firstOfRemembered == nullptr && first != nullptr && task->GetID() == rememberedId) firstOfRemembered = first;
  }
  SortList();
  return firstOfRemembered;
}

// Makes a header the first time a group is met and returns the same entry afterwards. Its row has
// no task, and that is how the other methods tell headers from tasks. If the tree refuses the
// entry, the row is freed and null is returned.
HTREEITEM CDlgPageTodo::InsertHeader(LONG rowType, LONG groupId, LPCTSTR caption, LONG order) {
  // Context IDs and project (task) IDs never meet in one list.
  if (auto it = m_headers.find(groupId); it != m_headers.end()) return it->second;
  const BOOL project = rowType == TODOLIST_ROW_PROJECT_GROUP;
  auto row = std::make_unique<CTodoListRow>(nullptr, rowType, groupId, groupId == kNoGroup ? u"" : caption,
                                            groupId == kNoGroup && project ? kNoProjectOrder : order);
  CString text;
  text.Format(project ? m_strProjectHeader : m_strContextHeader,
              groupId == kNoGroup ? static_cast<LPCTSTR>(m_strNone) : caption);
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  const CIntList* collapsed =
      config == nullptr ? nullptr : project ? config->GetCollapsedProjects() : config->GetCollapsedPlaces();
  TVINSERTSTRUCT insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
  insert.item.pszText = const_cast<LPTSTR>(text.GetString());
  // A header starts expanded unless its group is stored as collapsed. The state image bits are in
  // the mask but left at 0, so a header gets no check box.
  insert.item.state = TVIS_BOLD | (collapsed != nullptr && collapsed->Contains(groupId) ? 0 : TVIS_EXPANDED);
  insert.item.stateMask = TVIS_BOLD | TVIS_EXPANDED | TVIS_STATEIMAGEMASK;
  insert.item.lParam = reinterpret_cast<LPARAM>(row.get());
  HTREEITEM entry = m_tree.InsertItem(&insert);
  if (entry == nullptr) return nullptr;
  row->GetDisplayHandles().push_back(reinterpret_cast<UINT_PTR>(entry));
  row.release();
  m_headers.emplace(groupId, entry);
  return entry;
}

int CDlgPageTodo::StateImageOf(const CTodoItem& task) const {
  // Types 0 to 7 count as recurring; -1 or 8 would not. This affects the image only when
  // m_bRecurrenceInBox is on.
  const BOOL recurs = task.GetRecType() >= 0 && task.GetRecType() <= 7;
  return GetCheckStateImage(task.GetHideInToDoThisTask(), task.GetIsComplete(), TRUE, recurs && m_bRecurrenceInBox);
}

void CDlgPageTodo::SetEntryState(HTREEITEM entry, const CTodoItem& task) {
  const BOOL bold = task.GetHideInToDoThisTask() && m_bFolderBold;
  // Bold is in the mask even when it is not set, so a task that stops qualifying loses it.
  m_tree.SetItemState(entry, INDEXTOSTATEIMAGEMASK(StateImageOf(task)) | (bold ? TVIS_BOLD : 0),
                      TVIS_STATEIMAGEMASK | TVIS_BOLD);
}

// The row must have a task, which FillEntries checks beforehand. The text is left to a callback,
// so the tree asks for it when it draws. The handle noted in the row counts as one share of its
// ownership, which DetachEntry gives back.
HTREEITEM CDlgPageTodo::InsertRowEntry(CTodoListRow* row, HTREEITEM parent) {
  if (parent == nullptr) return nullptr;
  const CTodoItem* task = row->GetTodoItem();
  TVINSERTSTRUCT insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
  insert.item.pszText = LPSTR_TEXTCALLBACK;
  const BOOL bold = task->GetHideInToDoThisTask() && m_bFolderBold;
  insert.item.state = TVIS_EXPANDED | INDEXTOSTATEIMAGEMASK(StateImageOf(*task)) | (bold ? TVIS_BOLD : 0);
  insert.item.stateMask = TVIS_EXPANDED | TVIS_STATEIMAGEMASK | TVIS_BOLD;
  insert.item.lParam = reinterpret_cast<LPARAM>(row);
  HTREEITEM entry = m_tree.InsertItem(&insert);
  if (entry != nullptr) row->GetDisplayHandles().push_back(reinterpret_cast<UINT_PTR>(entry));
  return entry;
}

void CDlgPageTodo::DetachEntry(HTREEITEM entry) {
  auto* row = reinterpret_cast<CTodoListRow*>(m_tree.CTreeCtrl::GetItemData(entry));
  if (row == nullptr) return;
  // The entry's data is cleared before the row can be deleted, so anything that reads the entry
  // while it is being removed finds null and no dangling pointer.
  m_tree.SetItemData(entry, 0);
  CTodoListRow::DisplayHandles& handles = row->GetDisplayHandles();
  std::erase(handles, reinterpret_cast<UINT_PTR>(entry));
  // This reaches into the task, so entries have to be detached while their tasks still exist.
  if (CTodoItem* task = row->GetTodoItem()) task->FreeSortKey(TRUE);
  // The list of handles works as a reference count. For a task under two contexts, the first
  // detach leaves one handle and the second deletes the row.
  if (handles.empty()) delete row;
}

void CDlgPageTodo::ClearEntries() {
  if (m_tree.GetSafeHwnd() == nullptr) return;
  // Deleting an entry frees only the tree's own item, not the row in its data, so the rows are
  // released in a pass of their own first.
  WalkTree([this](HTREEITEM entry, int) {
    DetachEntry(entry);
    return FALSE;
  });
  m_bClearing = TRUE;
  m_tree.DeleteAllItems();
  m_bClearing = FALSE;
}

void CDlgPageTodo::RemoveEntry(HTREEITEM entry) {
  if (entry == nullptr) return;
  WalkTree(
      [this](HTREEITEM child, int) {
        DetachEntry(child);
        return FALSE;
      },
      entry);
  m_tree.DeleteItem(entry);
}

RowKey CDlgPageTodo::KeyOfRow(HTREEITEM entry) const {
  RowKey key;
  const CTodoListRow* row = RowOf(m_tree, entry);
  if (row == nullptr) return key;
  key.kind = row->GetRowType();
  const CTodoItem* task = row->GetTodoItem();
  key.id = task != nullptr ? task->GetID() : row->GetGroupID();
  // The parent's group goes into the key because the same task can stand under several headers,
  // where kind and ID alone would not tell its entries apart.
  if (const CTodoListRow* header = RowOf(m_tree, m_tree.GetParentItem(entry))) key.group = header->GetGroupID();
  return key;
}

// Place counts the rows of expanded branches from the top, headers included and scrolled-off ones
// too. With rows header, task, task, header, task, place 3 is a header and gives the task at 4;
// place 7 is past the end and gives that last task. Null means there are no task rows.
HTREEITEM CDlgPageTodo::TaskEntryAt(int place) const {
  if (place < 0) return nullptr;
  HTREEITEM lastTask = nullptr;
  int at = 0;
  for (HTREEITEM shown = m_tree.GetRootItem(); shown != nullptr; shown = m_tree.GetNextVisibleItem(shown), ++at) {
    if (GetEntryTask(shown) == nullptr) continue;
    if (at >= place) return shown;
    lastTask = shown;
  }
  return lastTask;
}

// The task selected in the stead of the one that left stays when it shows
// whole; else the task row shown whole nearest to where the one that left
// showed (the lower of two as near: the one that came up into its place).
void CDlgPageTodo::SelectShownRow(const ShownPlace& shown) {
  CRect client;
  m_tree.GetClientRect(&client);
  const auto shownWhole = [&](HTREEITEM entry, CRect* row) {
    return GetEntryTask(entry) != nullptr && m_tree.GetItemRect(entry, row, FALSE) && row->top >= client.top &&
           row->bottom <= client.bottom;
  };
  CRect row;
  if (const HTREEITEM selected = m_tree.GetSelectedItem(); selected != nullptr && shownWhole(selected, &row)) return;
  const int height = std::max(1, static_cast<int>(m_tree.GetItemHeight()));
  // The old row's position in pixels from the top of the window. Row 5 at a height of 20 with an
  // offset of 40 gives 5 * 20 - 40 = 60. If nothing was selected, the top of the window is used.
  const int place = shown.selected >= 0 ? shown.selected * height - shown.offset : 0;
  HTREEITEM nearest = nullptr;
  int distance = 0;
  for (HTREEITEM entry = m_tree.GetFirstVisibleItem(); entry != nullptr; entry = m_tree.GetNextVisibleItem(entry)) {
    if (!m_tree.GetItemRect(entry, &row, FALSE) || row.top >= client.bottom) break;
    if (!shownWhole(entry, &row)) continue;
    const int away = std::abs(static_cast<int>(row.top) - place);
    // Rows are met from top to bottom, so an equal distance can only come from a lower row. With a
    // place of 60, tops of 50 and 70 are both 10 away and the one at 70 wins.
    if (nearest == nullptr || away < distance || (away == distance && row.top > place)) {
      nearest = entry;
      distance = away;
    }
  }
  if (nearest != nullptr) m_tree.SelectItem(nearest);
}

// Searches the top-level entries themselves because m_headers is empty outside a rebuild. The row
// type is compared too, as top-level entries are tasks in the views without headers.
HTREEITEM CDlgPageTodo::FindHeader(LONG rowType, LONG groupId) const {
  for (HTREEITEM entry = m_tree.GetRootItem(); entry != nullptr; entry = m_tree.GetNextSiblingItem(entry)) {
    const auto* row = reinterpret_cast<const CTodoListRow*>(m_tree.CTreeCtrl::GetItemData(entry));
    if (row != nullptr && row->GetRowType() == rowType && row->GetGroupID() == groupId) return entry;
  }
  return nullptr;
}

// --- order ---------------------------------------------------------------------

// A strict order: -1 when a goes first, 1 when b does, 0 for a tie, which
// the tree's stable sort keeps in list order.
int CDlgPageTodo::CompareRows(LPARAM a, LPARAM b, LPARAM sortType) {
  const auto* first = reinterpret_cast<const CTodoListRow*>(a);
  const auto* second = reinterpret_cast<const CTodoListRow*>(b);
  if (first == nullptr || second == nullptr) return 0;
  const auto type = static_cast<LONG>(sortType);
  if (CTodoPriorityCalculator::RowLess(first, second, type)) return -1;
  if (CTodoPriorityCalculator::RowLess(second, first, type)) return 1;
  return 0;
}

int CDlgPageTodo::CompareStarredRows(LPARAM a, LPARAM b, LPARAM viewIndexes) {
  const auto* first = reinterpret_cast<const CTodoListRow*>(a);
  const auto* second = reinterpret_cast<const CTodoListRow*>(b);
  const CTodoItem* x = first != nullptr ? first->GetTodoItem() : nullptr;
  const CTodoItem* y = second != nullptr ? second->GetTodoItem() : nullptr;
  if (x == nullptr || y == nullptr) return 0;
  // The stored view order decides first. Tasks it does not separate, or all of them when there are
  // no view indexes, go by UID, so that the order does not hang on how the rows were built.
  if (auto* entries = reinterpret_cast<CTodoViewIndexItems*>(viewIndexes))
    if (const int order = entries->Compare(x->GetID(), y->GetID()); order != 0) return order;
  const int byUid = x->GetUID().CompareNoCase(y->GetUID());
  return byUid < 0 ? -1 : byUid > 0 ? 1 : 0;
}

void CDlgPageTodo::SortList() {
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  const LONG sortType = config != nullptr ? config->GetSortType() : 0;
  TVSORTCB sort{nullptr, &CDlgPageTodo::CompareRows, static_cast<LPARAM>(sortType)};
  if (m_nView != TODO_VIEW_ACTIVE) {
    // SortChildrenCB sorts one level only, so the tasks under each header are sorted here and the
    // top level below. KeepNextActions has to run after this step, since it keeps the first task
    // it meets and relies on that being the one of highest rank.
    for (HTREEITEM top = m_tree.GetRootItem(); top != nullptr; top = m_tree.GetNextSiblingItem(top)) {
      sort.hParent = top;
      m_tree.SortChildrenCB(&sort);
    }
  }
  if (m_nView == TODO_VIEW_NEXT_BY_PROJECT) KeepNextActions();
  sort.hParent = TVI_ROOT;
  if (m_nView == TODO_VIEW_STARRED) {
    sort.lpfnCompare = &CDlgPageTodo::CompareStarredRows;
    sort.lParam = reinterpret_cast<LPARAM>(m_context.GetViewIndexItems());
  }
  m_tree.SortChildrenCB(&sort);
}

void CDlgPageTodo::KeepNextActions() {
  for (HTREEITEM header = m_tree.GetRootItem(); header != nullptr; header = m_tree.GetNextSiblingItem(header)) {
    const auto* group = reinterpret_cast<const CTodoListRow*>(m_tree.CTreeCtrl::GetItemData(header));
    const BOOL underNoProject = group != nullptr && group->GetGroupID() == kNoGroup;
    BOOL kept = FALSE;
    // Used only under the header for no project, where one task is kept for each topmost ancestor.
    // With tasks A1, B1 and A2 in that order, where A1 and A2 share an ancestor, A2 is removed.
    std::unordered_set<const CTodoItem*> topsMet;
    HTREEITEM child = m_tree.GetChildItem(header);
    while (child != nullptr) {
      // The next sibling is fetched before the child may be removed, because a deleted handle
      // cannot be followed any further.
      HTREEITEM next = m_tree.GetNextSiblingItem(child);
      const CTodoItem* task = GetEntryTask(child);
      // Entries that are projects themselves stay and do not use up the place of the next action.
      // Under a project header with subproject P and tasks T1 and T2, P and T1 remain and T2 goes.
      if (task == nullptr || task->GetIsProject(FALSE)) {
        child = next;
        continue;
      }
      BOOL keep = FALSE;
      if (underNoProject) {
        const CTodoItem* top = task;
        while (top->GetParent() != nullptr) top = top->GetParent();
        keep = topsMet.insert(top).second;
      } else if (!kept) {
        keep = TRUE;
        kept = TRUE;
      }
      if (!keep) RemoveEntry(child);
      child = next;
    }
  }
}
