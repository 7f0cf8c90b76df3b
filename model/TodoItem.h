// CTodoItem: the task. One row of TodoItems, one node of the in-memory tree.
// It always owns its reminder and colour coding. Its subtasks, context links
// (CTodoItemPlace) and predecessor links (CTodoLink) it owns while AutoDelete
// is set: a reset or the destructor then deletes them; with AutoDelete clear
// they belong to someone else and are only let go.
//
// A date field is an OLE date with a status; it counts as set only when the
// status is valid and the value is above 100.0. ScheduleType (0 unscheduled,
// 1 dated, 2 recurring) is kept consistent by the date and RecType setters.
//
// TodoItemRecord (version 7): P = 16 + 2 x caption units, Q = P + 188 + 2 x UID units.
//   0 u32 version = 7 | 4 i32 ParentItemID | 8 i32 ItemIndex | 12 string Caption
//   P+0 IsComplete, +4 Importance, +8 Urgency, +12 HideInToDo,
//   +16 HideInToDoThisTask, +20 GoalFor, +24 ScheduleType (i32 each)
//   P+28 f64 CompletionDateTime, +36 f64 DueDateTime, +44 f64 LeadTime,
//   +52 f64 EstimateMin, +60 f64 EstimateMax
//   P+68 CompleteInOrder, +72 Effort, +76 Satisfaction, +80 IsProject,
//   +84 ProjectStatus, +88 NoteID, +92 RecType (i32 each)
//   P+96 f64 RecStartDate, +104 f64 RecEndDate
//   P+112 RecOccurrences, RecInterval, RecInstance, RecDOWMask, RecDayOfMonth,
//   RecMonthOfYear, RecUseCompletionDate, RecUncompleteSubtasks,
//   RecUncomplIfCompl, RecGeneratedCount (i32 each, to P+152)
//   P+152 f64 CreatedDate, +160 f64 LastModified, +168 f64 RecHourDelta
//   P+176 i32 RecDNCCCopy, +180 i32 RecRecurWSC, +184 string UID
//   Q+0 i64 Ver, +8 i32 IsExpanded, +12 i32 AutoDelete,
//   Q+16 u32 place count + TodoLinkRecords, u32 reminder present + ReminderRecord,
//   u32 predecessor count + TodoLinkRecords, i32 DependOper, f64 StartDateTime,
//   i32 FlagID, i32 Starred, f64 StarToggleDateTime,
//   u32 colour coding present + ColorCodingRecord
// Versions 1-6 are read: LeadTime applies for v <= 4 (no start date then);
// the reminder needs v > 1, predecessors v > 2, DependOper v > 3,
// StartDateTime v > 4, FlagID v > 5, Starred and StarToggleDateTime v > 6.
//
// Thread rules: as CDataItem.
#pragma once

#include "model/ColorCodingItem.h"
#include "model/DataItem.h"
#include "model/IntList.h"
#include "model/RecordList.h"
#include "model/ReminderItem.h"
#include "model/TodoFields.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/OleDateTimeSpan.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

// Bits of GetDateStatus.
constexpr DWORD DATESTATUS_SCHEDULED = 0x1;
constexpr DWORD DATESTATUS_DUE_SOON = 0x2;
constexpr DWORD DATESTATUS_OVERDUE = 0x4;
constexpr DWORD DATESTATUS_HAS_TIME = 0x8;
constexpr DWORD DATESTATUS_DUE_SET = 0x10;
constexpr DWORD DATESTATUS_START_SET = 0x20;
constexpr DWORD DATESTATUS_TODAY = 0x10000;
constexpr DWORD DATESTATUS_TOMORROW = 0x20000;
constexpr DWORD DATESTATUS_YESTERDAY = 0x40000;
constexpr DWORD DATESTATUS_THIS_WEEK = 0x80000;
constexpr DWORD DATESTATUS_INHERITED = 0x10000000;

// ItemIndex of an entry that GetLastChild skips.
constexpr LONG ITEMINDEX_SKIPPED = static_cast<LONG>(0x80000000);

class CTodoItem : public CDataItem {
 public:
  explicit CTodoItem(CTodoItem* parent = nullptr);
  ~CTodoItem() override;
  using CDataItem::FromByteArray;

  // Construction and copying.
  void Reset() override { ResetEx(TRUE); }
  void ResetEx(BOOL deleteChildren);
  CDataItem* Clone() const override { return CloneEx(TRUE, TRUE, TRUE); }
  CTodoItem* CloneEx(BOOL children, BOOL places, BOOL predecessors) const;
  void CopyTo(CDataItem* target) const override {
    CopyToEx(static_cast<CTodoItem*>(target), TRUE, TRUE, TRUE);
  }
  void CopyToEx(CTodoItem* target, BOOL children, BOOL places, BOOL predecessors) const;

  // Byte record.
  DWORD GetByteSize() const override;
  BYTE* ToByteArray(BYTE* buffer) const override;
  const BYTE* FromByteArray(const BYTE* buffer, const BYTE* end) override;

  // Dates.
  static COleDateTime NullDate();
  static bool IsDateSet(const COleDateTime& date);

  // Stored fields: the Plain ones of TODO_ITEM_FIELDS get generated
  // accessors (GetName, SetName; for dates also IsNameNull, SetNameNull).
  TODO_ITEM_FIELDS(TODO_ACCESSORS)
  CString GetCaption() const { return m_f.Caption.ToString(); }
  // The caption without a copy, valid until it changes.
  std::u16string_view GetCaptionView() const { return m_f.Caption.view(); }
  void SetCaption(LPCTSTR caption) { m_f.Caption.Assign(caption != nullptr ? caption : u""); }
  BOOL IsCaptionEmpty() const { return m_f.Caption.IsEmpty(); }
  BOOL GetIsComplete() const { return m_f.IsComplete ? TRUE : FALSE; }
  void SetIsComplete(BOOL complete) { m_f.IsComplete = complete; }
  LONG GetImportance() const { return m_f.Importance < 0 ? 100 : m_f.Importance; }
  void SetImportance(LONG value) { m_f.Importance = Clamp(value, 0, 200); }
  LONG GetUrgency() const { return m_f.Urgency < 0 ? 100 : m_f.Urgency; }
  void SetUrgency(LONG value) { m_f.Urgency = Clamp(value, 0, 200); }
  BOOL GetHideInToDo(BOOL inherit = FALSE) const;
  void SetHideInToDo(BOOL hide) { m_f.HideInToDo = hide; }
  BOOL IsHideInToDoInherited() const { return GetHideInToDo(TRUE); }
  BOOL GetHideInToDoThisTask() const { return m_f.HideInToDoThisTask ? TRUE : FALSE; }
  void SetHideInToDoThisTask(BOOL hide) { m_f.HideInToDoThisTask = hide; }
  double GetEstimateMin() const { return m_f.EstimateMin; }
  void SetEstimateMin(double days) { m_f.EstimateMin = days; }
  double GetEstimateMax() const { return m_f.EstimateMax; }
  void SetEstimateMax(double days) { m_f.EstimateMax = days; }
  BOOL GetCompleteInOrder() const { return m_f.CompleteInOrder ? TRUE : FALSE; }
  void SetCompleteInOrder(BOOL inOrder) { m_f.CompleteInOrder = inOrder; }
  LONG GetEffort() const { return m_f.Effort; }
  void SetEffort(LONG value) { m_f.Effort = Clamp(value, 0, 100); }
  BOOL GetIsProject(BOOL inherit = FALSE) const;
  void SetIsProject(BOOL project) { m_f.IsProject = project; }
  BOOL HasNote() const { return m_f.NoteID > 0; }
  LONG GetRecType() const { return m_f.RecType; }
  void SetRecType(LONG type);
  BOOL GetRecUseCompletionDate() const { return Rare().RecUseCompletionDate ? TRUE : FALSE; }
  void SetRecUseCompletionDate(BOOL use) { SetRareField(&RareFields::RecUseCompletionDate, use); }
  COleDateTimeSpan GetRecHourDelta() const { return Rare().RecHourDelta; }
  void SetRecHourDelta(const COleDateTimeSpan& span) { SetRareField(&RareFields::RecHourDelta, span); }
  BOOL IsRecHourDeltaNull() const { return Rare().RecHourDelta.GetStatus() != COleDateTimeSpan::valid; }
  CString GetUID() const { return m_f.UID.ToString(); }
  void SetUID(LPCTSTR uid) { m_f.UID.Assign(uid != nullptr ? uid : u""); }
  BOOL IsUIDEmpty() const { return m_f.UID.IsEmpty(); }
  HRESULT CreateUID();
  LONGLONG GetVer() const { return m_f.Ver; }
  void SetVer(LONGLONG ver) { m_f.Ver = ver; }
  BOOL GetStarred() const { return m_f.Starred ? TRUE : FALSE; }
  void SetStarred(BOOL starred) { m_f.Starred = starred; }
  BOOL GetIsExpanded() const { return m_f.IsExpanded; }
  void SetIsExpanded(BOOL expanded) { m_f.IsExpanded = expanded; }
  BOOL GetAutoDelete() const { return m_bAutoDelete; }
  void SetAutoDelete(BOOL owns) { m_bAutoDelete = owns; }

  // Due and start dates and the schedule.
  // A valid date above 100.0 or exactly 0.0 is stored and makes the item
  // dated (recurring while RecType is 0..7); any other leaves the date and
  // unschedules the item when the other date is not set either.
  void SetDueDateTime(const COleDateTime& date);
  void SetStartDateTime(const COleDateTime& date);
  void SetDueDateTimeNull();
  void SetStartDateTimeNull();
  BOOL IsDueDateTimeNull() const { return IsDateSet(Due()) ? FALSE : TRUE; }
  BOOL IsStartDateTimeNull() const { return IsDateSet(Start()) ? FALSE : TRUE; }
  // The date when set; else, with inherit, the parent's; else 0.0.
  COleDateTime GetDueDateTime(BOOL inherit = FALSE) const;
  COleDateTime GetStartDateTime(BOOL inherit = FALSE) const;
  BOOL IsUnscheduled() const { return m_f.ScheduleType == 0; }
  BOOL IsDueDateTimeEmpty() const { return IsUnscheduled() && IsDueDateTimeNull(); }
  BOOL IsStartDateTimeEmpty() const { return IsUnscheduled() && IsStartDateTimeNull(); }
  BOOL HasEmptySchedule() const;
  BOOL HasDueDateInherited() const;
  // Start = due - days when there is a due date; else due = start + days
  // when there is a start date; else, for days > 0, start now and due later.
  void SetLeadTime(double days);
  // The time from the start date to the due date, of the task's own dates
  // or, with inherit, of the first of it and its ancestors that has a date.
  // 0 when that task lacks either date (one date alone has no lead time) or
  // starts after it is due. The stores, change sets, the byte record, the
  // XML export and every date move take it from here.
  double GetLeadTime(BOOL inherit = FALSE) const;
  // The date status bits (DATESTATUS_*), with the effective due date, start
  // date, lead time and the due date's day of week (each out may be null).
  DWORD GetDateStatus(double* due, double* start = nullptr, double* lead = nullptr, int* dayOfWeek = nullptr) const;

  // Goals and projects.
  BOOL IsWeeklyGoal() const;
  CTodoItem* GetParentProject(BOOL outermost) const;

  // Tree links.
  CTodoItem* GetParent() const { return m_pParent; }
  void SetParent(CTodoItem* parent) { m_pParent = parent; }
  BOOL HasParent() const { return m_pParent != nullptr; }
  CTodoItem* GetRootItem();
  int GetLevel() const;
  int GetChildCount() const { return static_cast<int>(m_children.size()); }
  BOOL HasChildren() const { return !m_children.empty(); }
  CTodoItem* GetChild(int index) const;
  // Appends the child; it is deleted with this item while AutoDelete is set.
  void AddChild(std::unique_ptr<CTodoItem> child) { m_children.push_back(child.release()); }
  // Room for `count` children in all, so that adding them moves nothing.
  void ReserveChildren(int count) { m_children.reserve(static_cast<size_t>(count > 0 ? count : 0)); }
  void InsertChildAt(int index, CTodoItem* child);
  int GetChildIndex(const CTodoItem* child) const;
  int FindChildIndex(LONG id) const;
  void RemoveChild(CTodoItem* child);
  void RemoveChildByID(LONG id, BOOL deleteIt);
  CTodoItem* GetLastChild() const;
  BOOL IsDescendantOf(const CTodoItem* other, BOOL parentOnly) const;

  // Child summaries (direct children only).
  CTodoItem* GetFirstOpenChild(BOOL includeHidden) const;
  BOOL HasOpenChild(BOOL includeHidden) const { return GetFirstOpenChild(includeHidden) != nullptr; }
  int GetOpenChildCount() const;
  BOOL AreChildrenAllHidden() const;
  BOOL IsAnyDirty() const;
  BOOL IsAnyDeleted() const;

  // Context links.
  int GetPlaceCount() const { return static_cast<int>(m_places.size()); }
  CTodoItemPlace* GetPlace(int index) const;
  CTodoItemPlace* FindPlace(LONG placeId) const;
  BOOL HasPlaces() const { return !m_places.empty(); }
  void AddPlace(CTodoItemPlace* place) { m_places.push_back(place); }
  // Room for `count` links in all, so that adding them moves nothing.
  void ReservePlaces(int count) { m_places.reserve(static_cast<size_t>(count > 0 ? count : 0)); }
  void RemovePlace(CTodoItemPlace* place);
  void RemovePlaceLinksTo(LONG placeId);
  void RemoveDeletedPlaces();
  CIntList* GetPlaceIDs() const;  // null without places; the caller deletes it
  BOOL MatchesPlaceSets(CIntList* const* sets, int count) const;

  // Predecessor links.
  int GetPredecessorCount() const { return m_pPredecessors ? static_cast<int>(m_pPredecessors->size()) : 0; }
  CTodoLink* GetPredecessor(int index) const;
  CTodoLink* FindPredecessor(LONG linkedItemId) const;
  BOOL HasPredecessors() const { return GetPredecessorCount() > 0; }
  void AddPredecessor(CTodoLink* link);
  void RemovePredecessor(CTodoLink* link);
  void RemovePredecessorLinksTo(const CTodoItem* item);

  // Replacements in this item and all its descendants.
  void ReplacePlaceIDInSubtree(LONG oldId, LONG newId);
  void ReplaceNoteIDInSubtree(LONG oldId, LONG newId);
  void ReplaceFlagIDInSubtree(LONG oldId, LONG newId);

  // Reminder and colour coding, always the item's own: setting one (null
  // too) deletes the one before.
  CReminderItem* GetReminder() const { return m_pReminder.get(); }
  void SetReminder(std::unique_ptr<CReminderItem> reminder) { m_pReminder = std::move(reminder); }
  CColorCodingItem* GetColorCoding() const { return m_pColorCoding.get(); }
  void SetColorCoding(std::unique_ptr<CColorCodingItem> coding) { m_pColorCoding = std::move(coding); }

  // The cached sort key of the to-do list.
  BYTE* AllocSortKey(int size);
  BYTE* GetSortKey() const { return m_pSortKey.get(); }
  // Bytes of the sort key (0 without one): a classic key and a score buffer differ.
  int GetSortKeySize() const { return m_pSortKey ? m_nSortKeySize : 0; }
  void FreeSortKey(BOOL ancestorsToo);

 private:
  // The stored fields with their defaults, one member per line of
  // TODO_ITEM_FIELDS that has one: the task's own, and the rare ones, which
  // live in a block of their own that only a task with such a value has.
  struct Fields {
    TODO_MEMBERS(Own)
    CTodoDates<kTodoOwnDateCount> Dates;
  };
  struct RareFields {
    TODO_MEMBERS(Rare)
    bool operator==(const RareFields&) const = default;
    // From the record arena of a load, like the task.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept { CRecordArena::Free(block); }
  };

  // The rare fields, the defaults when the task has no block.
  const RareFields& Rare() const { return m_pRare ? *m_pRare : NoRare(); }
  static const RareFields& NoRare();
  template <class T>
  void SetRareField(T RareFields::*field, const std::type_identity_t<T>& value) {
    if (!m_pRare) {
      if (value == NoRare().*field) return;
      m_pRare.reset(new RareFields());
    }
    m_pRare.get()->*field = value;
  }
  void SetRare(const RareFields& rare);

  COleDateTime Due() const { return m_f.Dates.Get(kTodoOwnDate<TodoField::DueDateTime>); }
  COleDateTime Start() const { return m_f.Dates.Get(kTodoOwnDate<TodoField::StartDateTime>); }
  template <TodoField Field>
  void SetOwnDate(const COleDateTime& date) {
    m_f.Dates.Set(kTodoOwnDate<Field>, date);
  }
  static LONG Clamp(LONG value, LONG low, LONG high) { return value < low ? low : value > high ? high : value; }
  // Each empties its list, deleting what it lists while AutoDelete is set.
  void DeletePlaces();
  void DeletePredecessors();
  void DeleteChildren();
  // Reads the record's fields into this item; false on a bad record.
  bool ReadRecord(class CByteReader& reader, DWORD version, const BYTE* buffer);

  Fields m_f;
  std::unique_ptr<RareFields> m_pRare;
  std::unique_ptr<BYTE[]> m_pSortKey;
  int m_nSortKeySize = 0;
  BOOL m_bAutoDelete = TRUE;
  CTodoItem* m_pParent = nullptr;
  CRecordList<CTodoItem> m_children;
  CRecordList<CTodoItemPlace> m_places;
  std::unique_ptr<CReminderItem> m_pReminder;
  std::unique_ptr<CColorCodingItem> m_pColorCoding;
  std::unique_ptr<std::vector<CTodoLink*>> m_pPredecessors;
};

