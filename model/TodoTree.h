// CTodoTree: the loaded tasks of the open data file. It keeps the top-level
// items in display order; each item owns its subtree. On top of two visitor
// walks (pre-order and post-order) it offers every whole-tree operation:
// lookups and subtree tests, saving of changed items through the data
// provider, context replacement, statistics and totals, the reminder list
// for the reminder service, and the two list builders of the to-do list
// (which tasks are actionable) and of the starred view.
//
// Saving operations use the provider passed in, or the open file's provider
// (IModelHost) when none is; they stop at the first failing provider call
// and return its HRESULT (E_POINTER when there is no provider at all).
//
// Thread rules: one thread at a time (the user-interface thread). The load
// thread fills a separate tree that is handed over only after loading.
#pragma once

#include "model/IntList.h"
#include "model/PlaceItems.h"
#include "platform/base/HResult.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <map>
#include <set>
#include <unordered_map>
#include <vector>

class CDataProvider;
class CTextFile;
class CTodoItem;
class CTodoListRow;
class CTodoTree;
class CTodoViewIndexItems;
class CUndoStep;

// A visitor sees (tree, item, depth, context); a nonzero result stops the
// walk and is what the walk returns. Depth 0 is the start item or a
// top-level item.
using TODOTREE_VISITOR = DWORD (*)(CTodoTree* tree, CTodoItem* item, int depth, void* context);

// Filter value of the to-do list that shows everything open ("All").
constexpr LONG TODOFILTER_ALL = 1;

// Per-context counts of the to-do list: context ID -> tasks.
using CPlaceCountMap = std::map<LONG, LONG>;
// The rows a list builder makes; the caller owns the array and the rows.
using CTodoListRowArray = std::vector<CTodoListRow*>;
// Context IDs per task ID, kept while contexts of a subtree are replaced.
using CPlaceListMap = std::map<LONG, CIntList>;

// What the list builders hand down their recursive steps.
struct TODOLIST_BUILD_CONTEXT {
  CIntList* const* placeSets = nullptr;  // one included-context set per selected context, or null
  int setCount = 0;
  BOOL noContextPasses = FALSE;          // a task without contexts passes the context filter
  double referenceDate = 0.0;            // start dates are judged against it
  BOOL showAll = FALSE;                  // filter "All"
  double availableTime = 0.0;            // days; <= 0 tests nothing
  BOOL ignoreDependencies = FALSE;
  CPlaceCountMap* counts = nullptr;      // filled when given
  std::vector<CTodoItem*> items;         // the tasks listed, in order
  // Tasks by ID for the predecessor tests, made on first use.
  std::unordered_map<LONG, CTodoItem*> index;
  bool indexed = false;
  // The same as a table from `indexBase` on, used when the IDs are dense:
  // per ID 0 (no task), 1 (open) or 2 (complete).
  std::vector<BYTE> indexTable;
  LONGLONG indexBase = 0;
  // An ancestor of the start item hides the whole examined branch.
  BOOL hiddenAbove = FALSE;
  // One pass (CollectTodoItems): the walk passes every task of the tree once,
  // collecting below the start item and only noting the task elsewhere, and
  // the dependency tests wait until the walk is over.
  bool onePass = false;
  CTodoItem* start = nullptr;
  struct Noted {
    CTodoItem* item;
    LONG id;
    bool complete;
  };
  std::vector<Noted> all;  // every task, in pre-order
  struct Passed {
    CTodoItem* item;
    bool listed;  // passed the context test too
  };
  std::vector<Passed> passed;  // tasks that passed every other test, in order
  // What [begin, end) of `passed` holds exists only when the task's
  // predecessors are complete.
  struct Gate {
    const CTodoItem* item;
    size_t begin;
    size_t end;
  };
  std::vector<Gate> gates;
};

// A task as it stood when a record it links to went: its ID then, and its
// UID, which finds it again when it came back under another ID.
struct TodoItemRef {
  LONG id;
  CString uid;
};

// The links a task holds to other records: to a context, or to a task it
// depends on (its predecessor).
enum class TodoLinkKind { kPlace, kPredecessor };

// The statistics of the data-file information dialog.
struct TodoStatistics {
  DWORD total;
  DWORD completed;
  DWORD completedToday;
  DWORD completedYesterday;
  DWORD completedThisWeek;
  DWORD completedLastWeek;
  DWORD completedThisMonth;
  DWORD completedLastMonth;
  DWORD overdue;
  DWORD nearDue;
  DWORD projects;
  DWORD projectStatus[3];  // in progress, suspended, completed
  DWORD recurring;
  DWORD activeReminders;
  double todayStart;
  double todayEnd;
  double yesterdayStart;
  double weekStart;
  double weekEnd;
  double lastWeekStart;
  double monthStart;
  double nextMonthStart;
  double lastMonthStart;
};

class CTodoTree {
 public:
  CTodoTree();
  virtual ~CTodoTree();
  CTodoTree(const CTodoTree&) = delete;
  CTodoTree& operator=(const CTodoTree&) = delete;

  // --- the top-level list ---
  int GetCount() const { return static_cast<int>(m_items.size()); }
  CTodoItem* GetAt(int position) const;  // null outside
  int FindIndex(LONG id) const;          // -1 when absent
  int GetIndex(const CTodoItem* item) const;
  void Add(CTodoItem* item);
  void InsertAt(int position, CTodoItem* item);  // appends outside 0..count-1
  void Remove(CTodoItem* item);                  // unlinks only
  void RemoveByID(LONG id, BOOL deleteIt);
  void RemoveAll();  // deletes every subtree while the tree owns its items
  // Takes a task that left the file out of the tree and deletes it with its
  // subtree. In the open file's tree their places in the starred order go
  // from the open file's list as well (the store deleted their rows with
  // them): a new task that gets one of their IDs has no place yet. The
  // other tasks' predecessor links to them go too, as their rows did; a
  // caller that dropped those already for many tasks at once says so.
  void Discard(CTodoItem* item, BOOL dropLinksToIt = TRUE);
  void SetAutoDelete(BOOL owns) { m_bAutoDelete = owns ? TRUE : FALSE; }
  BOOL GetAutoDelete() const { return m_bAutoDelete; }

  // --- walks ---
  // Parents before children, children in order; without a start item every
  // top-level item in order.
  DWORD TraversePreOrder(TODOTREE_VISITOR visitor, CTodoItem* start, void* context);
  // Children before parents, children (and top-level items) last to first.
  DWORD TraversePostOrder(TODOTREE_VISITOR visitor, CTodoItem* start, void* context);

  // --- lookups and tests ---
  CTodoItem* FindItem(CTodoItem* start, LONG id);
  // The task `ref` names as the tree holds it now: the one with its ID when
  // the UIDs agree (or the ref has none), else the one with its UID; null
  // when it is gone.
  CTodoItem* FindItem(const TodoItemRef& ref);
  BOOL IsInSubtree(CTodoItem* start, const CTodoItem* item);
  BOOL HasOpenDescendant(CTodoItem* item, BOOL visibleOnly, BOOL excludeSelf);
  int GetItemCount(CTodoItem* start);
  BOOL IsPlaceUsed(LONG placeId);
  BOOL ArePredecessorsComplete(const CTodoItem* item);

  // --- whole-tree updates in memory ---
  void ReplacePlaceID(LONG oldId, LONG newId);
  void ReplaceNoteID(LONG oldId, LONG newId);
  void ReplaceFlagID(LONG oldId, LONG newId);
  void RemovePlaceLinks(LONG placeId);
  void RemovePredecessorLinks(const CTodoItem* item);
  // Every predecessor link whose LinkedItemID is one of `ids` goes (the
  // store deletes those rows with the tasks they name).
  void RemovePredecessorLinksTo(const std::set<LONG>& ids);
  // The tasks that hold a link of `kind` to the record `id` (the store
  // deletes those rows with the record), for RestoreLinks to give back.
  std::vector<TodoItemRef> GetLinkHolders(TodoLinkKind kind, LONG id);
  void FillViewIndexUIDs(CTodoViewIndexItems* entries);
  void SwapItems(CTodoItem* a, CTodoItem* b);
  // Outputs may be null.
  void GetSubtreeTotals(CTodoItem* start, double* estimateMin, double* estimateMax, double* estimateMinComplete,
                        double* estimateMaxComplete, LONGLONG* effort, LONGLONG* effortComplete);
  void GetStatistics(TodoStatistics* stats);

  // --- operations that save ---
  HRESULT SaveDirtyItems(CDataProvider* provider = nullptr);
  void ClearDirtyFlags(BOOL alsoDeleted);
  HRESULT ResetPriorities(CDataProvider* provider = nullptr);
  HRESULT AssignMissingUIDs(CDataProvider* provider);  // null: does nothing
  HRESULT ReplacePlace(LONG oldPlaceId, LONG newPlaceId, CDataProvider* provider = nullptr);
  // With `placeIds`, every item's links become that list (an empty list:
  // no links), and when `saved` is given each item's previous IDs go to it
  // first (an empty list for an item without links). Without `placeIds` but
  // with `restore`, each item's links become the list kept for its ID; an
  // item with no list kept stays as it is. Null for both: nothing changes.
  HRESULT SetSubtreePlaces(CTodoItem* start, const CIntList* placeIds, CPlaceListMap* saved,
                           const CPlaceListMap* restore, CDataProvider* provider = nullptr);
  // Makes the item's context links equal to the list (empty: no links).
  // `changed` tells whether a link was removed or added.
  static HRESULT SetItemPlaces(CTodoItem* item, const CIntList& placeIds, CDataProvider* provider, BOOL* changed);
  // Gives the tasks of `holders` their link of `kind` to the record `id`
  // back, as an undo that writes the record again does: per task the link
  // row, then the task with a new stamp (its links changed), then the link in
  // memory. A task that is gone or holds the link already is passed over, and
  // no task becomes its own predecessor. Stops at the first failure, which
  // leaves that task as it was in memory; a link row it wrote goes when the
  // record is deleted again.
  HRESULT RestoreLinks(TodoLinkKind kind, LONG id, const std::vector<TodoItemRef>& holders,
                       CDataProvider* provider = nullptr);
  // After a run that took those links again (the store stamps no task for
  // it): the tasks of `holders` take the stamps the file holds for them, so
  // that memory keeps none that a rolled-back RestoreLinks gave them. A task
  // that is gone, or whose row does not read, stays as it is.
  void TakeFileStamps(const std::vector<TodoItemRef>& holders, CDataProvider* provider = nullptr);
  // Lines "reminder ID,task ID,reminder date,next alert" for the active
  // reminders of items newer than `version`.
  HRESULT WriteReminderInfos(CTextFile* file, LONGLONG version, int* count);

  // Completion, deletion and purge (TodoTreeCompletion.cpp, with the undo steps).
  HRESULT CompleteItem(CTodoItem* start, BOOL complete, BOOL save, CUndoStep* undoStep, double shiftDays);
  HRESULT DeleteItem(CTodoItem* item, BOOL save, CUndoStep* undoStep);
  static HRESULT PurgeCompletedItems(CTodoTree* tree, CTodoItem* start, CDataProvider* provider, CTodoTree* undoTree,
                                     COleDateTime cutoff, BOOL keepWithOpen, int* count, CUndoStep* undoStep);
  // Post-order visitor: unlinks and deletes an item marked deleted.
  static DWORD DeleteIfMarked(CTodoTree* tree, CTodoItem* item, int depth, void* context);

  // --- list builders ---
  // The actionable tasks as new rows (the caller owns list and rows).
  CTodoListRowArray* BuildTodoList(CIntList* const* placeSets, BOOL noContextPasses, COleDateTime referenceDate,
                                   BOOL useNow, CTodoItem* start, double availableTime, LONG filter, int setCount,
                                   CPlaceItems* places, CPlaceCountMap* counts);
  CTodoListRowArray* BuildStarredList(CIntList* const* placeSets, BOOL noContextPasses, CTodoItem* start,
                                      double availableTime, int setCount, CPlaceItems* places, CPlaceCountMap* counts);
  // The tasks those lists hold, in order (what the builders wrap into rows).
  std::vector<CTodoItem*> CollectTodoItems(CIntList* const* placeSets, BOOL noContextPasses,
                                           COleDateTime referenceDate, BOOL useNow, CTodoItem* start,
                                           double availableTime, LONG filter, int setCount, CPlaceItems* places,
                                           CPlaceCountMap* counts);
  std::vector<CTodoItem*> CollectStarredTodoItems(CIntList* const* placeSets, BOOL noContextPasses, CTodoItem* start,
                                                  double availableTime, int setCount, CPlaceItems* places,
                                                  CPlaceCountMap* counts);
  // The recursive steps of the two builders.
  void CollectActiveItems(CTodoItem* item, BOOL include, TODOLIST_BUILD_CONTEXT* context);
  void CollectStarredItems(CTodoItem* item, BOOL include, TODOLIST_BUILD_CONTEXT* context);
  static void ResetPlaceCounts(CPlaceItems* places, CPlaceCountMap* counts);
  static void CountItemPlaces(const CTodoItem* item, CPlaceCountMap* counts);

 private:
  // The provider to save with: the given one, else the open file's.
  static CDataProvider* ProviderOrCurrent(CDataProvider* provider);
  DWORD PreOrder(TODOTREE_VISITOR visitor, CTodoItem* item, int depth, void* context);
  DWORD PostOrder(TODOTREE_VISITOR visitor, CTodoItem* item, int depth, void* context);
  BOOL PassesContextTest(const CTodoItem* item, const TODOLIST_BUILD_CONTEXT* context) const;
  // ArePredecessorsComplete over the builder's index of the tree.
  BOOL ArePredecessorsComplete(const CTodoItem* item, TODOLIST_BUILD_CONTEXT* context);
  // The end of a one-pass build: the dependency tests, then the list.
  void FinishOnePass(TODOLIST_BUILD_CONTEXT* context);

  BOOL m_bAutoDelete = TRUE;
  std::vector<CTodoItem*> m_items;
};
