/*
 * Holds a task as one node of a tree, moves it to and from a byte record, and works out its dates,
 * flags and links. The date and recurrence setters share one schedule type, which the status and
 * lead time code then reads, so dates stored past those setters leave it unchanged. Flags, goals
 * and dates can be looked up through the parent pointers, while ID replacements walk down through
 * the children. Copying resets the target, takes the fields over, rebuilds the schedule through
 * the setters and then clones the attached objects. Reading a record fills a scratch item first
 * and swaps the result in only on success; subtasks are not part of the record. The lists can hold
 * null entries, which the loops that look inside the entries step over.
 */
#include "model/TodoItem.h"

#include "model/ByteReader.h"
#include "model/ByteWriter.h"
#include "model/DateUtils.h"
#include "model/LinkRecord.h"
#include "model/RecordLog.h"
#include "model/Uid.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// ToByteArray writes this as the first word, and ReadRecord gates the later additions with tests
// such as version > 4. A field added to the record needs a higher number and a test of its own, or
// the bytes of older records would be read out of step.
constexpr DWORD kRecordVersion = 7;

// A date as the record writes it: 0.0 when not set.
double DateOrZero(const COleDateTime& date) { return CTodoItem::IsDateSet(date) ? date.m_dt : 0.0; }

// A date as the record reads it: set when it passes the null test (a date
// above 100.0 that an OLE date can hold), else cleared, so that what is read
// is written back the same.
COleDateTime DateFromRecord(double value) {
  const COleDateTime date(value);
  return CTodoItem::IsDateSet(date) ? date : CTodoItem::NullDate();
}

DATE CurrentDate() { return COleDateTime::GetCurrentTime().m_dt; }

// CopyToEx generates one call for each member its macro selects, whatever the type. For a date
// this overload wins over the template below because a non-template is preferred when both match
// equally well.
void ClearIfUnset(COleDateTime& date) {
  if (!CTodoItem::IsDateSet(date)) date = CTodoItem::NullDate();
}
// Does nothing, so that the same generated call also compiles for members that are not dates.
template <class T>
void ClearIfUnset(T&) {}

// A text of the record (empty when the record is short).
template <class Text>
void ReadText(CByteReader& r, Text* text) {
  CString value;
  r.ReadString(&value);
  text->Assign(value.view());
}

// A copy of the record for a new owner.
template <class Record>
std::unique_ptr<Record> CloneRecord(const Record& record) {
  // The cast narrows the base pointer that Clone returns, so Clone has to create an object of the
  // same type as Record. The unique_ptr takes ownership at once.
  return std::unique_ptr<Record>(static_cast<Record*>(record.Clone()));
}

}  // namespace

COleDateTime CTodoItem::NullDate() {
  // Made once: every new task starts with several, and making one checks
  // the date's range.
  static const COleDateTime null = [] {
    // The value stays 0.0 beside the null status, so code that reads m_dt without asking for the
    // status sees 0.0 for a cleared date. The status is set last because building a date from a
    // number gives it a status of its own.
    COleDateTime date(0.0);
    date.SetStatus(COleDateTime::null);
    return date;
  }();
  return null;
}

// The limit itself does not count: a valid 45000.5 is set, while 100.0 and 0.0 are not. A valid
// 0.0 can therefore be stored in a field and still be reported as null by IsDueDateTimeNull.
bool CTodoItem::IsDateSet(const COleDateTime& date) {
  return date.GetStatus() == COleDateTime::valid && date.m_dt > 100.0;
}

void* CTodoItem::RareFields::operator new(std::size_t bytes) {
  void* block = CRecordArena::Allocate(bytes);
  // An operator new that may throw must not return null, since the constructor would then run on a
  // null address. The arena's null result is turned into the exception that callers of new expect.
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// One shared block of defaults that Rare() hands out by reference for a task without a block. It
// is const because a change would show up in all such tasks.
const CTodoItem::RareFields& CTodoItem::NoRare() {
  static const RareFields defaults;
  return defaults;
}

void CTodoItem::SetRare(const RareFields& rare) {
  if (!m_pRare) {
    // Storing nothing but defaults allocates nothing, since Rare() already answers with them. Once
    // a block exists it is kept and overwritten, even with defaults, until ResetEx drops it.
    if (rare == NoRare()) return;
    m_pRare.reset(new RareFields());
  }
  *m_pRare = rare;
}

// ResetEx leaves the parent pointer, AutoDelete and the sort key alone, so the parent given here
// survives it.
CTodoItem::CTodoItem(CTodoItem* parent) : m_pParent(parent) { ResetEx(TRUE); }

// AutoDelete still has its last value here, and it decides whether the children and links are
// deleted or only let go.
CTodoItem::~CTodoItem() { ResetEx(TRUE); }

void CTodoItem::DeletePlaces() {
  if (m_bAutoDelete)
    for (CTodoItemPlace* place : m_places) delete place;
  m_places.clear();
}

void CTodoItem::DeletePredecessors() {
  if (!m_pPredecessors) return;
  if (m_bAutoDelete)
    for (CTodoLink* link : *m_pPredecessors) delete link;
  // The vector goes too, not just its contents: a null pointer is how a task without predecessors
  // is stored, and GetPredecessorCount reads it as 0.
  m_pPredecessors.reset();
}

void CTodoItem::DeleteChildren() {
  if (m_bAutoDelete)
    for (CTodoItem* child : m_children) delete child;
  m_children.clear();
}

void CTodoItem::ResetEx(BOOL deleteChildren) {
  // The base class is named on purpose. A plain Reset() would reach this class's override, which
  // calls ResetEx again without end.
  CDataItem::Reset();
  m_f = Fields();
  m_pRare.reset();
  m_pReminder.reset();
  m_pColorCoding.reset();
  DeletePlaces();
  DeletePredecessors();
  if (deleteChildren) DeleteChildren();
}

// The copy gets the same parent pointer but is not entered in that parent's child list; the caller
// does that if it is wanted. The result is null when the item itself cannot be allocated.
CTodoItem* CTodoItem::CloneEx(BOOL children, BOOL places, BOOL predecessors) const {
  auto* copy = new (std::nothrow) CTodoItem(m_pParent);
  if (copy) CopyToEx(copy, children, places, predecessors);
  return copy;
}

void CTodoItem::CopyToEx(CTodoItem* target, BOOL children, BOOL places, BOOL predecessors) const {
  // Must come before the fields are copied, as it sets them back to their defaults. Places and
  // predecessors of the target go in any case, even when the flags say not to copy new ones, while
  // its children stay unless children are copied.
  target->ResetEx(children);
  target->SetID(GetID());
  if (IsDeleted()) target->SetDeleted(TRUE);
  Fields& t = target->m_f;
  t = m_f;
  RareFields rare = Rare();
  // A date that is not set arrives cleared.
#define TODO_CLEAR_UNSET_DATE(Name, Kind, Default, Access, Size, Read, Null, Change, Csv, Home) \
  TODO_IF_OWN_DATE(Kind, Home, , TODO_IF_MEMBER_##Access(ClearIfUnset(TODO_BY_HOME_##Home(t, rare).Name);))
  TODO_ITEM_FIELDS(TODO_CLEAR_UNSET_DATE)
#undef TODO_CLEAR_UNSET_DATE
  for (int slot = 0; slot < kTodoOwnDateCount; ++slot) {
    // The task's own dates lie in numbered slots instead of named members, so they are cleared by
    // slot here; the macro above deals with the dates held as members.
    if (!IsDateSet(t.Dates.Get(slot))) t.Dates.Set(slot, NullDate());
  }
  target->SetRare(rare);
  // The schedule as on a fresh item, then the due date, RecType and the start
  // date through their setters, so that ScheduleType ends as their rules make
  // it from the copied type.
  target->SetOwnDate<TodoField::DueDateTime>(NullDate());
  target->SetOwnDate<TodoField::StartDateTime>(NullDate());
  // With a copied type such as 3 still in place, the due date setter would already make the
  // schedule recurring. At -1 it can only give 1 or 0, and SetRecType then decides: 3 gives 2, and
  // -1 gives 1 or 0 depending on the due date.
  t.RecType = -1;
  if (!IsDueDateTimeEmpty()) target->SetDueDateTime(Due());
  target->SetRecType(m_f.RecType);
  // Only a start date goes through its setter: a missing one would unschedule
  // an undated recurring copy, which the next copy would schedule again.
  if (!IsStartDateTimeNull()) target->SetStartDateTime(Start());
  // The copy gets its own reminder and colour coding, because both items delete theirs and a
  // shared one would be deleted twice.
  if (m_pReminder) target->SetReminder(CloneRecord(*m_pReminder));
  if (m_pColorCoding) target->SetColorCoding(CloneRecord(*m_pColorCoding));
  if (children) {
    for (const CTodoItem* child : m_children) {
      if (child == nullptr) continue;
      // The new child is built with the target as its parent, so the copied subtree links to the
      // copy and not to the source. It is held by a unique_ptr until its whole subtree is copied,
      // and AddChild then takes it over.
      auto copy = std::make_unique<CTodoItem>(target);
      child->CopyToEx(copy.get(), children, places, predecessors);
      target->AddChild(std::move(copy));
    }
  }
  if (places)
    for (const CTodoItemPlace* place : m_places)
      if (place) target->AddPlace(static_cast<CTodoItemPlace*>(place->Clone()));
  if (predecessors && m_pPredecessors)
    for (const CTodoLink* link : *m_pPredecessors)
      if (link) target->AddPredecessor(static_cast<CTodoLink*>(link->Clone()));
}

HRESULT CTodoItem::CreateUID() {
  CString uid;
  const HRESULT hr = CreateUIDText(&uid);
  // On failure the previous UID stays in place and the caller gets the error code.
  if (SUCCEEDED(hr)) m_f.UID.Assign(uid.view());
  return hr;
}

// --- Hierarchical flags.

BOOL CTodoItem::GetHideInToDo(BOOL inherit) const {
  // Without inherit the step expression yields null after the first round, so only this item is
  // tested. With it, one flagged ancestor is enough, and a clear flag further down does not
  // override it.
  for (const CTodoItem* item = this; item; item = inherit ? item->m_pParent : nullptr)
    if (item->m_f.HideInToDo) return TRUE;
  return FALSE;
}

BOOL CTodoItem::GetIsProject(BOOL inherit) const {
  for (const CTodoItem* item = this; item; item = inherit ? item->m_pParent : nullptr)
    if (item->m_f.IsProject) return TRUE;
  return FALSE;
}

BOOL CTodoItem::IsWeeklyGoal() const {
  for (const CTodoItem* item = this; item; item = item->m_pParent) {
    const LONG goal = item->GetGoalFor();
    if (goal == 1) return TRUE;
    // The nearest item with a goal of 1, 2 or 3 decides. A task with 0 below a parent with 2 below
    // a grandparent with 1 gives FALSE, because the climb stops at the 2.
    if (goal == 2 || goal == 3) return FALSE;
  }
  return FALSE;
}

CTodoItem* CTodoItem::GetParentProject(BOOL outermost) const {
  CTodoItem* found = nullptr;
  for (CTodoItem* item = m_pParent; item; item = item->m_pParent) {
    if (!item->m_f.IsProject) continue;
    // The search starts at the parent, so a project is not its own parent project. With outermost
    // each further hit replaces the last one, which leaves the project nearest the root.
    found = item;
    if (!outermost) break;
  }
  return found;
}

// --- Dates and the schedule.

void CTodoItem::SetDueDateTime(const COleDateTime& date) {
  // A valid 0.0 is let through as well: it makes the item scheduled although the date still counts
  // as null. That is how an item can be scheduled without being dated, the case HasEmptySchedule
  // reports.
  if (date.GetStatus() == COleDateTime::valid && (date.m_dt > 100.0 || date.m_dt == 0.0)) {
    SetOwnDate<TodoField::DueDateTime>(date);
    m_f.ScheduleType = m_f.RecType >= 0 && m_f.RecType <= 7 ? 2 : 1;
  } else if (IsStartDateTimeNull()) {
    m_f.ScheduleType = 0;
  }
}

void CTodoItem::SetStartDateTime(const COleDateTime& date) {
  if (date.GetStatus() == COleDateTime::valid && (date.m_dt > 100.0 || date.m_dt == 0.0)) {
    SetOwnDate<TodoField::StartDateTime>(date);
    m_f.ScheduleType = m_f.RecType >= 0 && m_f.RecType <= 7 ? 2 : 1;
  } else if (IsDueDateTimeNull()) {
    m_f.ScheduleType = 0;
  }
}

void CTodoItem::SetDueDateTimeNull() {
  // Only the loss of the last date unschedules the item. With a start date left, the schedule type
  // stays as it was, 1 or 2.
  SetOwnDate<TodoField::DueDateTime>(NullDate());
  if (IsStartDateTimeNull()) m_f.ScheduleType = 0;
}

void CTodoItem::SetStartDateTimeNull() {
  SetOwnDate<TodoField::StartDateTime>(NullDate());
  if (IsDueDateTimeNull()) m_f.ScheduleType = 0;
}

void CTodoItem::SetRecType(LONG type) {
  // The type is stored first, since the date setters look at it on later calls. With -1 the
  // schedule falls back on the dates: one set date gives 1, none gives 0. Any other type gives 2,
  // with or without dates.
  m_f.RecType = type;
  if (type == -1)
    m_f.ScheduleType = !IsDueDateTimeNull() || !IsStartDateTimeNull() ? 1 : 0;
  else
    m_f.ScheduleType = 2;
}

COleDateTime CTodoItem::GetDueDateTime(BOOL inherit) const {
  if (const COleDateTime due = Due(); IsDateSet(due)) return due;
  // The parent is asked with inherit on, so the call climbs until an ancestor has a date. When
  // none has one, the result is 0.0, which callers can compare as a number without checking for
  // null.
  if (inherit && m_pParent) return m_pParent->GetDueDateTime(TRUE);
  return COleDateTime(0.0);
}

COleDateTime CTodoItem::GetStartDateTime(BOOL inherit) const {
  if (const COleDateTime start = Start(); IsDateSet(start)) return start;
  if (inherit && m_pParent) return m_pParent->GetStartDateTime(TRUE);
  return COleDateTime(0.0);
}

BOOL CTodoItem::HasEmptySchedule() const {
  // Typical for a recurring item without dates: schedule type 2, with both values 0.0.
  return !IsUnscheduled() && !(Due().m_dt >= 100.0) && !(Start().m_dt >= 100.0);
}

BOOL CTodoItem::HasDueDateInherited() const {
  for (const CTodoItem* item = this; item; item = item->m_pParent)
    if (!item->IsDueDateTimeEmpty()) return TRUE;
  return FALSE;
}

// Whether a date is there is asked of the date itself: a dated item with only
// a start date is not "due date empty" (it is scheduled), yet its due date
// must follow from the start.
void CTodoItem::SetLeadTime(double days) {
  if (!IsDueDateTimeNull()) {
    SetStartDateTime(COleDateTime(Due().m_dt - days));
  } else if (!IsStartDateTimeNull()) {
    SetDueDateTime(COleDateTime(Start().m_dt + days));
  } else if (days > 0.0) {
    // The clock is read once, so that the two dates lie exactly the given number of days apart.
    const DATE now = CurrentDate();
    SetStartDateTime(COleDateTime(now));
    SetDueDateTime(COleDateTime(now + days));
  }
}

double CTodoItem::GetLeadTime(BOOL inherit) const {
  // The climb passes only items that are unscheduled and undated. A recurring task without dates
  // has schedule type 2, so it ends the climb and yields 0.0 even when its parent has both dates.
  const CTodoItem* item = this;
  if (inherit)
    while (item->IsDueDateTimeEmpty() && item->IsStartDateTimeEmpty() && item->m_pParent) item = item->m_pParent;
  // Taken as 0.0, a missing date would make the whole other date the lead time.
  if (item->IsDueDateTimeNull() || item->IsStartDateTimeNull()) return 0.0;
  const double lead = item->Due().m_dt - item->Start().m_dt;
  return lead > 0.0 ? lead : 0.0;
}

DWORD CTodoItem::GetDateStatus(double* due, double* start, double* lead, int* dayOfWeek) const {
  if (due) *due = 0.0;
  if (start) *start = 0.0;
  if (lead) *lead = 0.0;
  if (dayOfWeek) *dayOfWeek = 0;
  // An unscheduled task reports its parent's whole answer, outputs included, and so on up the
  // tree. The inherited bit is added only to a nonzero status, so 0 keeps meaning that no schedule
  // was found.
  if (IsUnscheduled()) {
    if (!m_pParent) return 0;
    const DWORD status = m_pParent->GetDateStatus(due, start, lead, dayOfWeek);
    return status ? status | DATESTATUS_INHERITED : 0;
  }
  DWORD status = DATESTATUS_SCHEDULED;
  if (!IsDueDateTimeNull()) status |= DATESTATUS_DUE_SET;
  if (!IsStartDateTimeNull()) status |= DATESTATUS_START_SET;
  const double dueValue = GetDueDateTime(FALSE).m_dt;
  const double startValue = GetStartDateTime(FALSE).m_dt;
  // This differs from GetLeadTime: a due date alone counts as one day here, and a start after the
  // due date gives a negative number. The due-soon test below depends on this value.
  double leadTime;
  if (startValue > 0.0 && dueValue == 0.0)
    leadTime = 0.0;
  else if (startValue == 0.0 && dueValue > 0.0)
    leadTime = 1.0;
  else
    leadTime = dueValue - startValue;
  if (due) *due = dueValue;
  if (start) *start = startValue;
  if (lead) *lead = leadTime;
  if (dayOfWeek) *dayOfWeek = COleDateTime(dueValue).GetDayOfWeek();

  const DATE now = CurrentDate();
  DATE compare;
  // A due date without a time of day lasts the whole day, so it is compared with today's midnight.
  // Due 45000.0 at 45000.6 compares as 45000 and is not overdue; due 45000.5 at the same moment is
  // overdue and still gets the today bit. The small tolerance absorbs rounding in the fraction.
  if (dueValue - std::floor(dueValue) > 1e-7) {
    status |= DATESTATUS_HAS_TIME;
    compare = now;
  } else {
    compare = std::floor(now);
  }
  if (dueValue > 100.0) {
    if (compare > dueValue) status |= DATESTATUS_OVERDUE;
    // Both values are cut to whole days first, so this counts calendar days and not spans of 24
    // hours: due 45001.1 seen at 45000.9 gives 1, which is tomorrow.
    const long long d = static_cast<long long>(dueValue) - static_cast<long long>(compare);
    if (d == -1) {
      status |= DATESTATUS_YESTERDAY;
    } else if (d == 0) {
      status |= DATESTATUS_TODAY;
    } else if (d == 1) {
      // The day bits exclude each other, so a date that is today or tomorrow does not also get the
      // this-week bit.
      status |= DATESTATUS_TOMORROW;
    } else if (d > -7 && d < 7) {
      DATE weekStart, weekEnd;
      GetWeekRange(now, &weekStart, &weekEnd);
      if (dueValue >= weekStart && dueValue <= weekEnd) status |= DATESTATUS_THIS_WEEK;
    }
    // Due soon means that at most a third of the lead time is left. With start 45000 and due 45003
    // the lead is 3, so the bit appears from 45002 on. The exact time is used here, not the
    // midnight value.
    if (!(status & DATESTATUS_OVERDUE) && dueValue - now <= leadTime / 3.0) status |= DATESTATUS_DUE_SOON;
  }
  return status;
}

// --- Tree links.

CTodoItem* CTodoItem::GetRootItem() {
  CTodoItem* item = this;
  while (item->m_pParent) item = item->m_pParent;
  return item;
}

int CTodoItem::GetLevel() const {
  int level = 0;
  for (const CTodoItem* item = m_pParent; item; item = item->m_pParent) ++level;
  return level;
}

CTodoItem* CTodoItem::GetChild(int index) const {
  return index >= 0 && index < GetChildCount() ? m_children[static_cast<size_t>(index)] : nullptr;
}

void CTodoItem::InsertChildAt(int index, CTodoItem* child) {
  // An index outside the list appends: with three children, -1 and 3 both add at the end, while 1
  // puts the child before the former second one. The child's parent pointer is not changed here.
  if (index < 0 || index >= GetChildCount())
    m_children.push_back(child);
  else
    m_children.insert(m_children.begin() + index, child);
}

int CTodoItem::GetChildIndex(const CTodoItem* child) const {
  for (int i = 0; i < GetChildCount(); ++i)
    if (m_children[static_cast<size_t>(i)] == child) return i;
  return -1;
}

// Matches by ID and returns the first hit, where GetChildIndex compares the pointers themselves.
// Both return -1 when nothing matches.
int CTodoItem::FindChildIndex(LONG id) const {
  for (int i = 0; i < GetChildCount(); ++i)
    if (m_children[static_cast<size_t>(i)] && m_children[static_cast<size_t>(i)]->GetID() == id) return i;
  return -1;
}

void CTodoItem::RemoveChild(CTodoItem* child) {
  const int index = GetChildIndex(child);
  // The child is only unlinked: it is not deleted, and its parent pointer keeps its value.
  if (index >= 0) m_children.erase(m_children.begin() + index);
}

void CTodoItem::RemoveChildByID(LONG id, BOOL deleteIt) {
  const int index = FindChildIndex(id);
  if (index < 0) return;
  CTodoItem* child = m_children[static_cast<size_t>(index)];
  // The entry leaves the list before the child is deleted, so the list does not hold a dangling
  // pointer that DeleteChildren would delete again.
  m_children.erase(m_children.begin() + index);
  if (deleteIt) {
    // Makes the child own its subtasks and links, so that its destructor deletes them along with
    // it even if AutoDelete was clear before.
    child->SetAutoDelete(TRUE);
    delete child;
  }
}

CTodoItem* CTodoItem::GetLastChild() const {
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
    if (*it && (*it)->m_f.ItemIndex != ITEMINDEX_SKIPPED) return *it;
  return nullptr;
}

BOOL CTodoItem::IsDescendantOf(const CTodoItem* other, BOOL parentOnly) const {
  if (other == nullptr) return FALSE;
  // Items are matched by ID, so another copy of the ancestor counts too. The walk begins at the
  // parent, so the item's own ID is not tested; parentOnly ends it after that one step.
  for (const CTodoItem* item = m_pParent; item; item = parentOnly ? nullptr : item->m_pParent)
    if (item->GetID() == other->GetID()) return TRUE;
  return FALSE;
}

CTodoItem* CTodoItem::GetFirstOpenChild(BOOL includeHidden) const {
  for (CTodoItem* child : m_children) {
    if (child == nullptr || child->m_f.IsComplete) continue;
    if (!includeHidden && (child->m_f.HideInToDo || child->m_f.HideInToDoThisTask)) continue;
    return child;
  }
  return nullptr;
}

int CTodoItem::GetOpenChildCount() const {
  int count = 0;
  for (const CTodoItem* child : m_children)
    if (child && !child->m_f.IsComplete) ++count;
  return count;
}

BOOL CTodoItem::AreChildrenAllHidden() const {
  for (const CTodoItem* child : m_children)
    if (child && !(child->m_f.IsComplete && child->m_f.HideInToDo && child->m_f.HideInToDoThisTask)) return FALSE;
  return TRUE;
}

BOOL CTodoItem::IsAnyDirty() const {
  // Looks upward, at this item and its ancestors; a dirty child does not show here.
  for (const CTodoItem* item = this; item; item = item->m_pParent)
    if (item->IsDirty()) return TRUE;
  return FALSE;
}

BOOL CTodoItem::IsAnyDeleted() const {
  for (const CTodoItem* item = this; item; item = item->m_pParent)
    if (item->IsDeleted()) return TRUE;
  return FALSE;
}

// --- Context and predecessor links.

CTodoItemPlace* CTodoItem::GetPlace(int index) const {
  return index >= 0 && index < GetPlaceCount() ? m_places[static_cast<size_t>(index)] : nullptr;
}

CTodoItemPlace* CTodoItem::FindPlace(LONG placeId) const {
  for (CTodoItemPlace* place : m_places)
    if (place && place->GetPlaceID() == placeId) return place;
  return nullptr;
}

void CTodoItem::RemovePlace(CTodoItemPlace* place) {
  auto it = std::find(m_places.begin(), m_places.end(), place);
  // The link is taken out but not deleted, so it is up to the caller from here on.
  if (it != m_places.end()) m_places.erase(it);
}

void CTodoItem::RemovePlaceLinksTo(LONG placeId) {
  // Going from the back keeps the positions still to be visited in place after an erase. With
  // place IDs 5, 7, 7 and 7 to remove, indexes 2 and 1 go and 0 remains. The decrement sits in the
  // test because an unsigned index cannot drop below zero.
  for (size_t i = m_places.size(); i-- > 0;) {
    if (m_places[i] && m_places[i]->GetPlaceID() == placeId) {
      delete m_places[i];
      m_places.erase(m_places.begin() + static_cast<ptrdiff_t>(i));
    }
  }
}

void CTodoItem::RemoveDeletedPlaces() {
  for (size_t i = m_places.size(); i-- > 0;) {
    if (m_places[i] && m_places[i]->IsDeleted()) {
      delete m_places[i];
      m_places.erase(m_places.begin() + static_cast<ptrdiff_t>(i));
    }
  }
}

CIntList* CTodoItem::GetPlaceIDs() const {
  if (m_places.empty()) return nullptr;
  // A list made up of null entries gives an empty list, not null, so a caller has to handle both.
  auto* ids = new CIntList;
  for (const CTodoItemPlace* place : m_places)
    if (place) ids->Add(place->GetPlaceID());
  return ids;
}

BOOL CTodoItem::MatchesPlaceSets(CIntList* const* sets, int count) const {
  if (m_places.empty()) return FALSE;
  if (count < 1) return TRUE;
  // Every set must be met by at least one place. Places 2 and 3 satisfy the sets {1, 2} and {3},
  // but place 2 alone fails the second. A null set, or one whose pointer value is -111, is not
  // looked into and counts as unmet.
  for (int i = 0; i < count; ++i) {
    const CIntList* set = sets[i];
    bool any = false;
    for (const CTodoItemPlace* place : m_places)
      if (place && set && reinterpret_cast<std::intptr_t>(set) != -111 && set->Contains(place->GetPlaceID())) {
        any = true;
        break;
      }
    if (!any) return FALSE;
  }
  return TRUE;
}

CTodoLink* CTodoItem::GetPredecessor(int index) const {
  // The count is 0 while there is no vector, so the range test also guards the dereference.
  return index >= 0 && index < GetPredecessorCount() ? (*m_pPredecessors)[static_cast<size_t>(index)] : nullptr;
}

CTodoLink* CTodoItem::FindPredecessor(LONG linkedItemId) const {
  if (!m_pPredecessors) return nullptr;
  for (CTodoLink* link : *m_pPredecessors)
    if (link && link->GetLinkedItemID() == linkedItemId) return link;
  return nullptr;
}

void CTodoItem::AddPredecessor(CTodoLink* link) {
  // The vector is created with the first link, so a task without predecessors carries only a null
  // pointer.
  if (!m_pPredecessors) m_pPredecessors = std::make_unique<std::vector<CTodoLink*>>();
  m_pPredecessors->push_back(link);
}

void CTodoItem::RemovePredecessor(CTodoLink* link) {
  if (!m_pPredecessors) return;
  auto it = std::find(m_pPredecessors->begin(), m_pPredecessors->end(), link);
  if (it != m_pPredecessors->end()) m_pPredecessors->erase(it);
}

void CTodoItem::RemovePredecessorLinksTo(const CTodoItem* item) {
  if (!m_pPredecessors || item == nullptr) return;
  for (auto it = m_pPredecessors->begin(); it != m_pPredecessors->end(); ++it) {
    if (*it && (*it)->GetLinkedItemID() == item->GetID()) {
      delete *it;
      m_pPredecessors->erase(it);
      // Erasing makes the iterator invalid, so the loop cannot go on from here. One call removes
      // the first matching link only.
      return;
    }
  }
}

void CTodoItem::ReplacePlaceIDInSubtree(LONG oldId, LONG newId) {
  for (CTodoItemPlace* place : m_places)
    if (place && place->GetPlaceID() == oldId) place->SetPlaceID(newId);
  for (CTodoItem* child : m_children)
    if (child) child->ReplacePlaceIDInSubtree(oldId, newId);
}

void CTodoItem::ReplaceNoteIDInSubtree(LONG oldId, LONG newId) {
  // Each item is tested on its own before its children are visited, so a subtask is changed even
  // when its parent has a different note.
  if (m_f.NoteID == oldId) m_f.NoteID = newId;
  for (CTodoItem* child : m_children)
    if (child) child->ReplaceNoteIDInSubtree(oldId, newId);
}

void CTodoItem::ReplaceFlagIDInSubtree(LONG oldId, LONG newId) {
  if (m_f.FlagID == oldId) m_f.FlagID = newId;
  for (CTodoItem* child : m_children)
    if (child) child->ReplaceFlagIDInSubtree(oldId, newId);
}

BYTE* CTodoItem::AllocSortKey(int size) {
  m_pSortKey.reset();
  // The trailing parentheses fill the new key with zeros. A size of 0 or less, or a failed
  // allocation, leaves no key: the result is null and the size 0. The former key is gone in either
  // case.
  if (size > 0) m_pSortKey.reset(new (std::nothrow) BYTE[static_cast<size_t>(size)]());
  m_nSortKeySize = m_pSortKey ? size : 0;
  return m_pSortKey.get();
}

void CTodoItem::FreeSortKey(BOOL ancestorsToo) {
  // The size member may keep its old number, as GetSortKeySize returns 0 whenever there is no key.
  m_pSortKey.reset();
  if (ancestorsToo)
    for (CTodoItem* item = m_pParent; item; item = item->m_pParent) item->m_pSortKey.reset();
}

// --- Byte record.

DWORD CTodoItem::GetByteSize() const {
  // The fixed part is 2 x 112 + 40 = 264 bytes: the words and doubles, the two string lengths, and
  // the counts and presence words. Each text unit adds 2, so a caption of 5 and a UID of 10 make
  // 294 before the attached records. A new field in ToByteArray has to be added here as well.
  DWORD size = 2 * (DWORD)(m_f.Caption.GetLength() + m_f.UID.GetLength() + 112) + 4 + 4 + 32;
  for (const CTodoItemPlace* place : m_places)
    if (place) size += place->GetByteSize();
  if (m_pReminder) size += m_pReminder->GetByteSize();
  if (m_pPredecessors)
    for (const CTodoLink* link : *m_pPredecessors)
      if (link) size += link->GetByteSize();
  if (m_pColorCoding) size += m_pColorCoding->GetByteSize();
  return size;
}

BYTE* CTodoItem::ToByteArray(BYTE* buffer) const {
  RECORD_LOG_ENTER(_T("CTodoItem::ToByteArray(pBuffer: 0x%.8x), len: %i"), RECORD_PTR(buffer), (int)GetByteSize());
  if (buffer == nullptr) return nullptr;
  // The writer is given no end, so the caller must supply at least GetByteSize() bytes.
  CByteWriter w(buffer);
  auto offset = [&] { return static_cast<int>(w.GetPos() - buffer); };
  w.WriteU32(kRecordVersion);
  RECORD_LOG_WRITE(_T("m_nParentItemID: %i"), offset());
  w.WriteI32(m_f.ParentItemID);
  RECORD_LOG_WRITE(_T("m_nItemIndex: %i"), offset());
  w.WriteI32(m_f.ItemIndex);
  RECORD_LOG_WRITE(_T("nLen: %i"), offset());
  w.WriteString(m_f.Caption.view());
  RECORD_LOG_WRITE(_T("caption: %i"), offset());
  const RareFields& rare = Rare();
  w.WriteI32(m_f.IsComplete);
  w.WriteI32(m_f.Importance);
  w.WriteI32(m_f.Urgency);
  w.WriteI32(m_f.HideInToDo);
  w.WriteI32(m_f.HideInToDoThisTask);
  w.WriteI32(rare.GoalFor);
  w.WriteI32(m_f.ScheduleType);
  w.WriteDouble(DateOrZero(GetCompletionDateTime()));
  w.WriteDouble(IsDueDateTimeEmpty() ? 0.0 : Due().m_dt);
  // Written although the start date follows further down: the layout keeps this slot, and
  // ReadRecord uses its value only for versions up to 4.
  w.WriteDouble(GetLeadTime(FALSE));
  w.WriteDouble(m_f.EstimateMin);
  w.WriteDouble(m_f.EstimateMax);
  w.WriteI32(m_f.CompleteInOrder);
  w.WriteI32(m_f.Effort);
  w.WriteI32(m_f.Satisfaction);
  w.WriteI32(m_f.IsProject);
  w.WriteI32(m_f.ProjectStatus);
  w.WriteI32(m_f.NoteID);
  w.WriteI32(m_f.RecType);
  w.WriteDouble(DateOrZero(rare.RecStartDate));
  w.WriteDouble(DateOrZero(rare.RecEndDate));
  w.WriteI32(rare.RecOccurrences);
  w.WriteI32(rare.RecInterval);
  w.WriteI32(rare.RecInstance);
  w.WriteI32(rare.RecDOWMask);
  w.WriteI32(rare.RecDayOfMonth);
  w.WriteI32(rare.RecMonthOfYear);
  w.WriteI32(rare.RecUseCompletionDate);
  w.WriteI32(rare.RecUncompleteSubtasks);
  w.WriteI32(rare.RecUncomplIfCompl);
  w.WriteI32(rare.RecGeneratedCount);
  w.WriteDouble(DateOrZero(GetCreatedDate()));
  w.WriteDouble(DateOrZero(GetLastModified()));
  w.WriteDouble(IsRecHourDeltaNull() ? 0.0 : rare.RecHourDelta.m_span);
  w.WriteI32(rare.RecDNCCCopy);
  w.WriteI32(rare.RecRecurWSC);
  CTodoUid::Scratch uid;
  w.WriteString(m_f.UID.view(uid));
  w.WriteI64(m_f.Ver);
  w.WriteI32(m_f.IsExpanded);
  w.WriteI32(m_bAutoDelete);

  // Null entries are left out of both the count and the loop below. Counting them would make a
  // reader expect records that are not there and take the following bytes for links.
  DWORD count = 0;
  for (const CTodoItemPlace* place : m_places)
    if (place) ++count;
  w.WriteU32(count);
  for (int i = 0; i < GetPlaceCount(); ++i) {
    const CTodoItemPlace* place = m_places[static_cast<size_t>(i)];
    if (place == nullptr) continue;
    // A nested record writes itself at the current position and returns its end, from which this
    // writer goes on.
    w.SetPos(place->ToByteArray(w.GetPos()));
    RECORD_LOG_WRITE(_T("Writing place %i. pResult: 0x%.8x, len: %i"), i, RECORD_PTR(w.GetPos()), offset());
  }
  w.WriteU32(m_pReminder ? 1 : 0);
  if (m_pReminder) w.SetPos(m_pReminder->ToByteArray(w.GetPos()));
  count = 0;
  for (int i = 0; i < GetPredecessorCount(); ++i)
    if (GetPredecessor(i)) ++count;
  w.WriteU32(count);
  for (int i = 0; i < GetPredecessorCount(); ++i) {
    const CTodoLink* link = GetPredecessor(i);
    if (link == nullptr) continue;
    w.SetPos(link->ToByteArray(w.GetPos()));
    RECORD_LOG_WRITE(_T("Writing pred %i. pResult: 0x%.8x, len: %i"), i, RECORD_PTR(w.GetPos()), offset());
  }
  w.WriteI32(m_f.DependOper);
  w.WriteDouble(IsStartDateTimeEmpty() ? 0.0 : Start().m_dt);
  w.WriteI32(m_f.FlagID);
  w.WriteI32(m_f.Starred);
  w.WriteDouble(DateOrZero(GetStarToggleDateTime()));
  w.WriteU32(m_pColorCoding ? 1 : 0);
  if (m_pColorCoding) w.SetPos(m_pColorCoding->ToByteArray(w.GetPos()));
  RECORD_LOG_LEAVE(_T("CTodoItem::ToByteArray() = 0x%.8x, len: %i"), RECORD_PTR(w.GetPos()), offset());
  return w.GetPos();
}

bool CTodoItem::ReadRecord(CByteReader& r, DWORD version, const BYTE* buffer) {
  auto offset = [&] { return static_cast<int>(r.GetPos() - buffer); };
  LONG i32;
  double f64;
  // The rare fields are gathered in a local copy and stored in one go after the last of them. A
  // block is then allocated only if the result differs from the defaults, and a field not read
  // keeps its former value.
  RareFields rare = Rare();
  RECORD_LOG_WRITE(_T("m_nParentItemID: %i"), offset());
  r.ReadI32(&m_f.ParentItemID);
  RECORD_LOG_WRITE(_T("m_nItemIndex: %i"), offset());
  r.ReadI32(&m_f.ItemIndex);
  RECORD_LOG_WRITE(_T("nLen: %i"), offset());
  ReadText(r, &m_f.Caption);
  RECORD_LOG_WRITE(_T("caption: %i"), offset());
  r.ReadI32(&m_f.IsComplete);
  r.ReadI32(&m_f.Importance);
  r.ReadI32(&m_f.Urgency);
  r.ReadI32(&m_f.HideInToDo);
  r.ReadI32(&m_f.HideInToDoThisTask);
  r.ReadI32(&rare.GoalFor);
  r.ReadI32(&m_f.ScheduleType);
  r.ReadDouble(&f64);
  SetOwnDate<TodoField::CompletionDateTime>(DateFromRecord(f64));
  r.ReadDouble(&f64);
  SetOwnDate<TodoField::DueDateTime>(DateFromRecord(f64));
  r.ReadDouble(&f64);  // LeadTime: old records have no start date, it follows from the due date
  if (version <= 4 && !r.IsFailed()) SetLeadTime(f64);
  r.ReadDouble(&m_f.EstimateMin);
  r.ReadDouble(&m_f.EstimateMax);
  r.ReadI32(&m_f.CompleteInOrder);
  r.ReadI32(&m_f.Effort);
  r.ReadI32(&m_f.Satisfaction);
  r.ReadI32(&m_f.IsProject);
  r.ReadI32(&m_f.ProjectStatus);
  r.ReadI32(&m_f.NoteID);
  r.ReadI32(&m_f.RecType);
  // A recurrence type this program does not know reads as no recurrence.
  const bool unknownRecType = m_f.RecType < -1 || m_f.RecType > 7;
  r.ReadDouble(&f64);
  rare.RecStartDate = DateFromRecord(f64);
  r.ReadDouble(&f64);
  rare.RecEndDate = DateFromRecord(f64);
  r.ReadI32(&rare.RecOccurrences);
  r.ReadI32(&rare.RecInterval);
  r.ReadI32(&rare.RecInstance);
  r.ReadI32(&rare.RecDOWMask);
  r.ReadI32(&rare.RecDayOfMonth);
  r.ReadI32(&rare.RecMonthOfYear);
  r.ReadI32(&rare.RecUseCompletionDate);
  r.ReadI32(&rare.RecUncompleteSubtasks);
  r.ReadI32(&rare.RecUncomplIfCompl);
  r.ReadI32(&rare.RecGeneratedCount);
  r.ReadDouble(&f64);
  // Unlike the other dates, a missing creation date becomes the current time and not a cleared
  // date, so such a record is not written back unchanged.
  SetOwnDate<TodoField::CreatedDate>(IsDateSet(COleDateTime(f64)) ? COleDateTime(f64) : COleDateTime::GetCurrentTime());
  r.ReadDouble(&f64);
  SetOwnDate<TodoField::LastModified>(DateFromRecord(f64));
  r.ReadDouble(&f64);
  rare.RecHourDelta = COleDateTimeSpan(f64);
  r.ReadI32(&rare.RecDNCCCopy);
  r.ReadI32(&rare.RecRecurWSC);
  ReadText(r, &m_f.UID);
  r.ReadI64(&m_f.Ver);
  r.ReadI32(&m_f.IsExpanded);
  r.ReadI32(&i32);  // AutoDelete: ownership stays this object's own
  SetRare(rare);

  DWORD count;
  r.ReadCount(&count, 4);  // a link record takes at least its version word
  for (DWORD i = 0; i < count && !r.IsFailed(); ++i) {
    auto place = std::make_unique<CTodoItemPlace>();
    // The list takes the link over only when its record was read and the reader could move past
    // it. Otherwise the unique_ptr deletes it and the loop ends once the reader has failed.
    if (r.SkipTo(place->FromByteArray(r.GetPos(), r.GetEnd()))) m_places.push_back(place.release());
  }
  if (version > 1) {
    DWORD present;
    r.ReadU32(&present);
    // Only the value 1 announces a record; with any other value nothing is read for the reminder
    // and parsing goes on with the next field.
    if (present == 1 && !r.IsFailed()) {
      auto reminder = std::make_unique<CReminderItem>();
      if (r.SkipTo(reminder->FromByteArray(r.GetPos(), r.GetEnd()))) SetReminder(std::move(reminder));
    }
  }
  if (version > 2) {
    r.ReadCount(&count, 4);
    for (DWORD i = 0; i < count && !r.IsFailed(); ++i) {
      auto link = std::make_unique<CTodoLink>();
      if (r.SkipTo(link->FromByteArray(r.GetPos(), r.GetEnd()))) AddPredecessor(link.release());
    }
  }
  if (version > 3) r.ReadI32(&m_f.DependOper);
  if (version > 4) {
    r.ReadDouble(&f64);
    SetOwnDate<TodoField::StartDateTime>(DateFromRecord(f64));
  }
  if (version > 5) r.ReadI32(&m_f.FlagID);
  if (version > 6) {
    r.ReadI32(&m_f.Starred);
    r.ReadDouble(&f64);
    SetOwnDate<TodoField::StarToggleDateTime>(DateFromRecord(f64));
  }
  // This has to wait until the start date has been read. On a fresh item, a record of type 9 with
  // only a start date would end as unscheduled if the type were reset right after it was read;
  // here it ends as dated.
  if (unknownRecType) SetRecType(-1);  // the schedule type then follows the dates
  // Colour coding has no version test: it is last in the record for all versions, right behind
  // whatever fields that version has.
  DWORD present;
  r.ReadU32(&present);
  if (present == 1 && !r.IsFailed()) {
    auto coding = std::make_unique<CColorCodingItem>();
    if (r.SkipTo(coding->FromByteArray(r.GetPos(), r.GetEnd()))) SetColorCoding(std::move(coding));
  }
  return !r.IsFailed();
}

const BYTE* CTodoItem::FromByteArray(const BYTE* buffer, const BYTE* end) {
  RECORD_LOG_ENTER(_T("CTodoItem::FromByteArray(pBuffer: 0x%.8x)"), RECORD_PTR(buffer));
  if (buffer == nullptr) return nullptr;
  CByteReader reader(buffer, end);
  DWORD version;
  if (reader.ReadVersion(&version, kRecordVersion) && version != 0) {
    // Read into a scratch item that starts with this item's fields (a field
    // an older record lacks keeps its value), and take the result over only
    // when the whole record was good.
    CTodoItem scratch(nullptr);
    // The scratch item has no parent and owns what it reads, so links from a record that turns out
    // bad are deleted with it and this item stays untouched.
    scratch.m_f = m_f;
    scratch.SetRare(Rare());
    if (scratch.ReadRecord(reader, version, buffer)) {
      // Both lists must be emptied before the swaps. The scratch item owns its links, so old ones
      // swapped into it would be deleted by its destructor even where AutoDelete says they belong
      // to someone else.
      DeletePredecessors();
      DeletePlaces();
      m_f = scratch.m_f;
      m_pRare.swap(scratch.m_pRare);
      m_places.swap(scratch.m_places);
      m_pPredecessors.swap(scratch.m_pPredecessors);
      SetReminder(std::move(scratch.m_pReminder));
      SetColorCoding(std::move(scratch.m_pColorCoding));
      // Records can carry an empty UID, so one is created after the takeover; a UID from the
      // record is kept.
      if (m_f.UID.IsEmpty()) CreateUID();
    }
  }
  // The end position lets a caller continue with the next record in the same buffer, and null
  // tells it that the reader failed.
  const BYTE* result = reader.IsFailed() ? nullptr : reader.GetPos();
  RECORD_LOG_LEAVE(_T("CTodoItem::FromByteArray() = 0x%.8x, len: %i"), RECORD_PTR(result),
                   result ? (int)(result - buffer) : 0);
  return result;
}
