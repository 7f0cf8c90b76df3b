// The to-do list as the page gets it: the rows the tree builds for a context
// selection (open hours, inclusions, dates, dependencies, hidden branches,
// folders, zoom), their priorities, and the classic and computed orders.
#include "bench/TreeGenerator.h"
#include "model/DateUtils.h"
#include "model/ModelHost.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/PlaceRelationItem.h"
#include "model/ScheduledDates.h"
#include "model/TodoItem.h"
#include "model/TodoListRow.h"
#include "model/TodoPriorityCalculator.h"
#include "model/TodoTree.h"
#include "platform/base/Clock.h"
#include "storage/DatabaseConfig.h"
#include "tests/model/FakeModelHost.h"
#include "tests/model/TreeBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Wednesday 2024-05-15.
const COleDateTime kMorning(2024, 5, 15, 10, 0, 0);
const COleDateTime kEvening(2024, 5, 15, 20, 0, 0);

constexpr LONG kOffice = 1;  // weekdays 9:00-17:00, includes the phone
constexpr LONG kHome = 2;    // evenings and weekends
constexpr LONG kPhone = 3;   // at all times

// Stands in for the application: the file's settings and the wait cursor.
class ListHost : public CFakeModelHost {
 public:
  ListHost() : config(nullptr) {}
  CDatabaseConfig* GetDatabaseConfig() override { return &config; }
  void BeginWaitCursor() override {
    CFakeModelHost::BeginWaitCursor();
    ++waitCursors;
  }

  CDatabaseConfig config;
  int waitCursors = 0;
};

using RowList = std::vector<std::unique_ptr<CTodoListRow>>;

// The captions are ASCII: for failure messages.
std::string Ascii(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::u16string RowCaptions(const std::vector<CTodoListRow*>& rows) {
  std::vector<CTodoItem*> items;
  for (const CTodoListRow* row : rows) items.push_back(row->GetTodoItem());
  return Captions(items);
}

class TodoListTest : public ::testing::Test {
 protected:
  TodoListTest() : m_build(m_tree) {
    AddPlace(kOffice, u"Office", [](int day, int hour) { return day >= 1 && day <= 5 && hour >= 9 && hour < 17; });
    AddPlace(kHome, u"Home", [](int day, int hour) { return day == 0 || day == 6 || hour >= 18; });
    AddPlace(kPhone, u"Phone", nullptr);
    auto* relation = new CPlaceRelationItem;
    relation->SetParentPlaceID(kOffice);
    relation->SetPlaceID(kPhone);
    m_places.FindByID(kOffice)->AddRelation(relation);

    CTodoItem* work = Add(u"Work");
    work->SetIsProject(TRUE);
    CTodoItem* report = Add(u"Report", work, kOffice);
    report->SetImportance(160);
    report->SetDueDateTime(COleDateTime(2024, 5, 15, 0, 0, 0));
    Add(u"Call Ann", work, kPhone)->SetUrgency(200);
    Add(u"Slides", work, kOffice)->SetStartDateTime(COleDateTime(2024, 5, 16, 0, 0, 0));
    CTodoItem* review = Add(u"Review", work, kOffice);
    CTreeBuilder::Depend(review, report->GetID());
    Add(u"Review notes", review);
    Add(u"Archive", work, kOffice)->SetIsComplete(TRUE);

    CTodoItem* home = Add(u"Household");
    Add(u"Paint", home, kHome);
    CTodoItem* folder = Add(u"Folder", home);
    folder->SetHideInToDoThisTask(TRUE);
    Add(u"Fix tap", folder, kHome)->SetImportance(180);
    CTodoItem* hidden = Add(u"Someday", home);
    hidden->SetHideInToDo(TRUE);
    CTodoItem* plan = Add(u"Plan", hidden);
    Add(u"Step", Add(u"Stage", plan));

    Add(u"Errands")->SetImportance(40);

    CTodoItem* phases = Add(u"Phases");
    phases->SetCompleteInOrder(TRUE);
    Add(u"Phase 1", phases)->SetIsComplete(TRUE);
    Add(u"Phase 2", phases);
    Add(u"Phase 3", phases);
  }
  ~TodoListTest() override { CPlaceItems::FreeIncludedPlaceSets(m_sets, m_setCount); }

  template <class IsOpen>
  void AddPlace(LONG id, const char16_t* caption, IsOpen isOpen) {
    auto* place = new CPlaceItem;
    place->SetID(id);
    place->SetCaption(caption);
    if constexpr (!std::is_same_v<IsOpen, std::nullptr_t>) {
      int closed[OPEN_HOURS_SLOTS];
      for (int slot = 0; slot < OPEN_HOURS_SLOTS; ++slot) closed[slot] = isOpen(slot / 96, (slot % 96) / 4) ? 0 : 1;
      place->SetOpenHoursArray(closed);
    }
    m_places.Add(place);
  }
  CTodoItem* Add(const char16_t* caption, CTodoItem* parent = nullptr, LONG place = 0) {
    CTodoItem* item = m_build.Add(caption, parent);
    if (place) CTreeBuilder::Link(item, place);
    return item;
  }
  CTodoItem* Find(const char16_t* caption) {
    for (int i = 1; CTodoItem* item = m_tree.FindItem(nullptr, i); ++i)
      if (std::u16string(static_cast<LPCTSTR>(item->GetCaption())) == caption) return item;
    return nullptr;
  }

  // The included-context sets of the selected contexts as they are now;
  // nothing selected is no filter, and NO_CONTEXT_ID alone is "(none)".
  void Select(const std::vector<LONG>& ids) {
    CPlaceItems::FreeIncludedPlaceSets(m_sets, m_setCount);
    m_sets = nullptr;
    m_setCount = 0;
    if (ids.empty()) return;
    m_sets = new CIntList*[ids.size()]();
    if (ids[0] == NO_CONTEXT_ID) {
      m_sets[0] = PLACE_SET_NONE;
      m_setCount = 1;
      return;
    }
    CIntList selected;
    for (LONG id : ids) selected.Add(id);
    CIntList unionSet;
    m_setCount = m_places.BuildIncludedPlaceSets(m_sets, &unionSet, selected, FALSE, -1);
  }

  // Build, compute and sort as the page does.
  std::vector<CTodoListRow*> List(LONG sortType, CTodoItem* start = nullptr, LONG filter = 0,
                                  BOOL noContextPasses = FALSE) {
    m_host.config.SetSortType(sortType);
    // The page releases the values of the rows it removes.
    for (const auto& row : m_rows) row->GetTodoItem()->FreeSortKey(TRUE);
    std::unique_ptr<CTodoListRowArray> rows(m_tree.BuildTodoList(m_sets, noContextPasses, COleDateTime(), TRUE,
                                                                 start, 0.0, filter, m_setCount, &m_places,
                                                                 &m_counts));
    m_rows.clear();
    for (CTodoListRow* row : *rows) m_rows.emplace_back(row);
    CTodoPriorityCalculator calculator(&m_host.config, start);
    calculator.CalculateRows(*rows);
    CTodoPriorityCalculator::SortRows(*rows, calculator.GetSortType());
    return *rows;
  }

  ListHost m_host;
  CTodoTree m_tree;
  CTreeBuilder m_build;
  CPlaceItems m_places;
  CIntList** m_sets = nullptr;
  int m_setCount = 0;
  CPlaceCountMap m_counts;
  RowList m_rows;
};

TEST_F(TodoListTest, RowsAreItemRowsOfTheListedTasks) {
  platform::ScopedTestClock clock(kMorning.m_dt);
  const auto rows = List(0);
  ASSERT_FALSE(rows.empty());
  for (const CTodoListRow* row : rows) {
    EXPECT_EQ(row->GetRowType(), TODOLIST_ROW_ITEM);
    EXPECT_EQ(row->GetGroupID(), -1);
    EXPECT_EQ(row->GetGroupOrder(), -1);
    ASSERT_NE(row->GetText(), nullptr);
    EXPECT_EQ(row->GetText()[0], 0);
    EXPECT_NE(row->GetTodoItem()->GetSortKey(), nullptr);
  }
  EXPECT_GE(m_host.waitCursors, 1);
}

// Which tasks a selection lists, at which time, and the per-context counts
// (every task that passes all but the context test).
TEST_F(TodoListTest, ContextSelectionFollowsOpenHoursAndInclusions) {
  struct Case {
    const char* name;
    COleDateTime now;
    std::vector<LONG> selection;  // empty: no context filter; {-111}: "(none)"
    BOOL noContextPasses;
    const char16_t* listed;  // in the tree's order
  };
  const Case cases[] = {
      {"no filter", kMorning, {}, FALSE, u"Report,Call Ann,Paint,Fix tap,Errands,Phase 2"},
      {"office in office hours takes the phone along", kMorning, {kOffice}, FALSE, u"Report,Call Ann"},
      {"office, tasks without contexts too", kMorning, {kOffice}, TRUE, u"Report,Call Ann,Errands,Phase 2"},
      {"office in the evening: only the included phone is open", kEvening, {kOffice}, FALSE, u"Call Ann"},
      {"home in the morning is closed", kMorning, {kHome}, FALSE, u""},
      {"home in the evening", kEvening, {kHome}, FALSE, u"Paint,Fix tap"},
      {"office and phone: one of each set", kMorning, {kOffice, kPhone}, FALSE, u"Call Ann"},
      {"(none)", kMorning, {NO_CONTEXT_ID}, FALSE, u"Errands,Phase 2"},
  };
  for (const Case& c : cases) {
    platform::ScopedTestClock clock(c.now.m_dt);
    Select(c.selection);
    std::unique_ptr<CTodoListRowArray> rows(m_tree.BuildTodoList(
        m_sets, c.noContextPasses, COleDateTime(), TRUE, nullptr, 0.0, 0, m_setCount, &m_places, &m_counts));
    std::vector<CTodoListRow*> list(rows->begin(), rows->end());
    EXPECT_EQ(RowCaptions(list), c.listed) << c.name;
    for (CTodoListRow* row : list) delete row;
    EXPECT_EQ(m_counts, (CPlaceCountMap{{NO_CONTEXT_ID, 2}, {kOffice, 1}, {kHome, 2}, {kPhone, 1}})) << c.name;
  }
}

// Report: importance 160, due today; Call Ann: urgency 200; Fix tap:
// importance 180 one level further down; Errands: a top-level task of
// importance 40; the others plain. Classic compares the importance path
// first, then the open siblings; computed multiplies factors down the
// outline (a top-level task always scores 1.0), ties keep the tree's order.
TEST_F(TodoListTest, ClassicAndComputedOrders) {
  platform::ScopedTestClock clock(kMorning.m_dt);
  struct Case {
    const char* name;
    LONG sortType;
    LONG method;
    const char16_t* order;
  };
  const Case cases[] = {
      {"classic: importance path, then fewer open siblings", 0, 2,
       u"Report,Fix tap,Phase 2,Paint,Call Ann,Errands"},
      {"computed by importance and urgency", 1, 2, u"Report,Call Ann,Fix tap,Paint,Errands,Phase 2"},
      {"computed by importance", 1, 0, u"Fix tap,Report,Call Ann,Paint,Errands,Phase 2"},
      {"computed by urgency", 1, 1, u"Call Ann,Report,Paint,Fix tap,Errands,Phase 2"},
  };
  for (const Case& c : cases) {
    m_host.config.SetComputedSortPriority(c.method);
    EXPECT_EQ(RowCaptions(List(c.sortType)), c.order) << c.name;
  }
}

TEST_F(TodoListTest, ComputedScoresOfTheListedTasks) {
  platform::ScopedTestClock clock(kMorning.m_dt);
  m_host.config.SetComputedSortPriority(2);
  List(1);
  struct Case {
    const char* task;
    double score;
  };
  // Report is ten hours past its due day: 3 x 10/24 x 0.002 more.
  for (const Case c : {Case{"Report", CTodoPriorityCalculator::GetFactor(160) + 0.0025},
                       Case{"Call Ann", CTodoPriorityCalculator::GetFactor(200)},
                       Case{"Fix tap", CTodoPriorityCalculator::GetFactor(180)}, Case{"Errands", 1.0},
                       Case{"Phase 2", 1.0}}) {
    const std::u16string caption(c.task, c.task + std::char_traits<char>::length(c.task));
    double score = 0.0;
    ASSERT_TRUE(CTodoPriorityCalculator::GetScore(Find(caption.c_str()), &score)) << c.task;
    EXPECT_NEAR(score, c.score, 1e-9) << c.task;
  }
  // Ancestors that are not rows give their buffers back.
  EXPECT_EQ(Find(u"Work")->GetSortKey(), nullptr);
  EXPECT_EQ(Find(u"Folder")->GetSortKey(), nullptr);
}

// Filter "All" lists parents with their children: every row keeps its own
// value and the rows come out in a consistent order.
TEST_F(TodoListTest, AllListsParentsThatKeepTheirValues) {
  platform::ScopedTestClock clock(kMorning.m_dt);
  for (LONG sortType : {0, 1}) {
    const auto rows = List(sortType, nullptr, TODOFILTER_ALL);
    std::vector<CTodoItem*> items;
    for (const CTodoListRow* row : rows) items.push_back(row->GetTodoItem());
    // Completed tasks and the hidden branch stay out; the folder's own
    // task and everything else, blocked or future, is there.
    EXPECT_EQ(items.size(), 13u) << Ascii(Captions(items));
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_NE(rows[i]->GetTodoItem()->GetSortKey(), nullptr) << i;
      if (i > 0) {
        EXPECT_FALSE(CTodoPriorityCalculator::RowLess(rows[i], rows[i - 1], sortType)) << i;
      }
    }
  }
}

TEST_F(TodoListTest, IgnoredDependenciesUnblockTasksAndTheirSubtasks) {
  platform::ScopedTestClock clock(kMorning.m_dt);
  m_host.config.SetIgnoreDependencies(TRUE);
  EXPECT_EQ(RowCaptions(List(0, Find(u"Work"))), u"Report,Review notes,Call Ann");
  m_host.config.SetIgnoreDependencies(FALSE);
  EXPECT_EQ(RowCaptions(List(0, Find(u"Work"))), u"Report,Call Ann");
  // A complete predecessor unblocks in any case.
  Find(u"Report")->SetIsComplete(TRUE);
  EXPECT_EQ(RowCaptions(List(0, Find(u"Work"))), u"Review notes,Call Ann");
}

// Zoomed into a task: only its subtree, never the task itself, and the
// classic key counts depths from the zoomed task.
TEST_F(TodoListTest, ZoomedIntoATask) {
  platform::ScopedTestClock clock(kMorning.m_dt);
  EXPECT_EQ(RowCaptions(List(0, Find(u"Household"))), u"Fix tap,Paint");
  const BYTE* key = Find(u"Fix tap")->GetSortKey();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key[4], 50);  // the folder
  EXPECT_EQ(key[5], 90);
  EXPECT_EQ(RowCaptions(List(0, Find(u"Folder"))), u"Fix tap");
  key = Find(u"Fix tap")->GetSortKey();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key[3], 50);  // the folder, now at relative depth 0
  EXPECT_EQ(key[4], 90);
  EXPECT_EQ(key[5], 50);
}

// Zoomed into a branch that an ancestor hides: the children's hiding is
// inherited, so a parent stands in for its open children, and the children
// are listed too.
TEST_F(TodoListTest, ZoomedUnderAHiddenTaskParentsStandIn) {
  platform::ScopedTestClock clock(kMorning.m_dt);
  EXPECT_EQ(RowCaptions(List(1, Find(u"Plan"))), u"Stage,Step");
  EXPECT_EQ(RowCaptions(List(0, Find(u"Someday"))), u"");
  EXPECT_EQ(RowCaptions(List(0)).find(u"Step"), std::u16string::npos);
}

// A start item that is no part of the tree (a copy kept aside): its
// subtree is examined, and predecessors are looked up in the tree.
TEST_F(TodoListTest, StartItemOutsideTheTree) {
  platform::ScopedTestClock clock(kMorning.m_dt);
  CTodoItem aside;
  aside.SetID(500);
  auto* waits = new CTodoItem(&aside);
  waits->SetID(501);
  waits->SetCaption(u"Waits");
  aside.AddChild(std::unique_ptr<CTodoItem>(waits));
  CTreeBuilder::Depend(waits, Find(u"Report")->GetID());
  auto* ready = new CTodoItem(&aside);
  ready->SetID(502);
  ready->SetCaption(u"Ready");
  aside.AddChild(std::unique_ptr<CTodoItem>(ready));
  EXPECT_EQ(RowCaptions(List(0, &aside)), u"Ready");
  Find(u"Report")->SetIsComplete(TRUE);
  EXPECT_EQ(RowCaptions(List(0, &aside)), u"Waits,Ready");
}

// --- The builder against the rules as written, on generated trees ---

// The listing rules, step by step, with the tree's own tests: a whole-subtree
// search for open descendants and a whole-tree search per predecessor.
struct Reference {
  CTodoTree* tree;
  CIntList* const* sets;
  int setCount;
  BOOL noContextPasses;
  double reference;
  double availableTime;
  BOOL all;
  BOOL ignoreDependencies;
  std::vector<CTodoItem*> items;
  CPlaceCountMap counts;

  void Visit(CTodoItem* x, BOOL include) {
    const BOOL useDependencies = !all && !ignoreDependencies;
    BOOL candidate = !x->GetIsComplete() && !x->GetHideInToDo() && !x->GetHideInToDoThisTask() && include;
    if (candidate && !all && x->HasOpenChild(FALSE))
      candidate = !tree->HasOpenDescendant(x, TRUE, TRUE) && !x->AreChildrenAllHidden();
    if (candidate && !all) {
      double due = 0, start = 0, lead = 0;
      const DWORD s = x->GetDateStatus(&due, &start, &lead);
      if ((s & DATESTATUS_SCHEDULED) && (s & DATESTATUS_START_SET)) {
        const double day = std::floor(reference);
        if (s & DATESTATUS_DUE_SET) {
          if (due - lead > (HasTimePart(due) ? reference : day)) candidate = FALSE;
        } else if (start > (HasTimePart(start) ? reference : day)) {
          candidate = FALSE;
        }
      }
    }
    if (candidate && availableTime > 0 && !(x->GetEstimateMin() > 0 && x->GetEstimateMin() <= availableTime))
      candidate = FALSE;
    if (candidate && useDependencies && !tree->ArePredecessorsComplete(x)) candidate = FALSE;
    if (candidate) {
      CTodoTree::CountItemPlaces(x, &counts);
      BOOL passes = TRUE;
      if (sets && setCount > 0) {
        if (sets[0] == PLACE_SET_NONE)
          passes = !x->HasPlaces();
        else
          passes = x->HasPlaces() ? x->MatchesPlaceSets(sets, setCount) : noContextPasses;
      }
      if (passes) items.push_back(x);
    }
    if (x->GetHideInToDo() || x->GetIsComplete()) return;
    if (useDependencies && !tree->ArePredecessorsComplete(x)) return;
    if (x->GetCompleteInOrder() && useDependencies) {
      if (CTodoItem* first = x->GetFirstOpenChild(TRUE)) return Visit(first, TRUE);
    }
    for (int i = 0; i < x->GetChildCount(); ++i) Visit(x->GetChild(i), TRUE);
  }
};

TEST(TodoListGeneratedTest, TheBuilderListsWhatTheRulesSay) {
  const DATE now = 40183.4375;  // a Tuesday, 10:30
  platform::ScopedTestClock clock(now);
  ListHost host;
  CPlaceItems places;
  bench::GeneratePlaces(&places, 12);
  // Outlines of depth 7 and 40, and one whose IDs lie far apart.
  for (int variant : {0, 1, 2}) {
    const int maxDepth = variant == 1 ? 40 : 7;
    CTodoTree tree;
    for (CTodoItem* top : bench::GenerateTasks(3000, 11 + maxDepth, now, 12, maxDepth).topLevel) tree.Add(top);
    // Start items (some under a hidden task), and IDs that are taken twice.
    std::vector<CTodoItem*> starts{nullptr};
    for (LONG id : {5, 77, 300, 1200, 2500}) {
      if (CTodoItem* item = tree.FindItem(nullptr, id)) {
        starts.push_back(item);
        if (item->GetChildCount() > 0) starts.push_back(item->GetChild(0));
      }
    }
    // A hidden task with an open grandchild, zoomed into below it.
    for (LONG id = 2; id < 3000; ++id) {
      CTodoItem* item = tree.FindItem(nullptr, id);
      CTodoItem* child = item ? item->GetFirstOpenChild(FALSE) : nullptr;
      if (!child || !child->HasOpenChild(FALSE) || child->GetChildCount() < 2) continue;
      item->SetHideInToDo(TRUE);
      starts.push_back(child);
      break;
    }
    // An ID twice: links to it mean the first in the tree's order.
    if (CTodoItem* item = tree.FindItem(nullptr, 2900)) item->SetID(2100);
    if (CTodoItem* item = tree.FindItem(nullptr, 200)) item->SetID(2200);

    if (variant == 2) {
      tree.TraversePreOrder(
          [](CTodoTree*, CTodoItem* item, int, void*) -> DWORD {
            auto spread = [](LONG id) { return id * 100000 + 7; };
            item->SetID(spread(item->GetID()));
            for (int i = 0; i < item->GetPredecessorCount(); ++i)
              item->GetPredecessor(i)->SetLinkedItemID(spread(item->GetPredecessor(i)->GetLinkedItemID()));
            return 0;
          },
          nullptr, nullptr);
    }

    CIntList selected;
    selected.Add(1);
    selected.Add(4);
    CIntList* sets[2] = {nullptr, nullptr};
    CIntList unionSet;
    const int setCount = places.BuildIncludedPlaceSets(sets, &unionSet, selected, FALSE, -1);
    CIntList* unionOnly[1] = {&unionSet};
    CIntList* none[1] = {PLACE_SET_NONE};
    struct Selection {
      CIntList* const* sets;
      int count;
    } selections[] = {{nullptr, 0}, {sets, setCount}, {unionOnly, 1}, {none, 1}};

    int compared = 0;
    for (CTodoItem* start : starts)
      for (const Selection& selection : selections)
        for (LONG filter : {0, TODOFILTER_ALL})
          for (BOOL ignore : {FALSE, TRUE})
            for (double available : {0.0, 0.1}) {
              host.config.SetIgnoreDependencies(ignore);
              Reference expected{&tree, selection.sets, selection.count, TRUE, now, available,
                                 filter == TODOFILTER_ALL, ignore, {}, {}};
              CTodoTree::ResetPlaceCounts(&places, &expected.counts);
              if (start) {
                expected.Visit(start, FALSE);
              } else {
                for (int i = 0; i < tree.GetCount(); ++i) expected.Visit(tree.GetAt(i), TRUE);
              }
              CPlaceCountMap counts;
              const auto listed = tree.CollectTodoItems(selection.sets, TRUE, COleDateTime(now), FALSE, start,
                                                        available, filter, selection.count, &places, &counts);
              ASSERT_EQ(listed, expected.items) << "variant " << variant << " start "
                                                << (start ? start->GetID() : 0) << " filter " << filter;
              ASSERT_EQ(counts, expected.counts);
              compared += static_cast<int>(listed.size());
            }
    EXPECT_GT(compared, 1000);
    for (CIntList* set : sets) delete set;
  }
}

// The dates the list and the priorities judge by are those the date status
// reports, whatever the time of day.
TEST(TodoListGeneratedTest, ScheduledDatesAgreeWithTheDateStatus) {
  const DATE today = 40183.0;
  CTodoTree tree;
  for (CTodoItem* top : bench::GenerateTasks(1500, 5, today + 0.5, 4).topLevel) tree.Add(top);
  int compared = 0;
  for (double hour : {0.0, 9.25, 23.99}) {
    platform::ScopedTestClock clock(today + hour / 24.0);
    const DATE now = COleDateTime::GetCurrentTime().m_dt;
    for (LONG id = 1; id <= 1500; ++id) {
      const CTodoItem* task = tree.FindItem(nullptr, id);
      double due = -1, start = -1, lead = -1;
      const DWORD status = task->GetDateStatus(&due, &start, &lead);
      const CScheduledDates dates(task);
      ASSERT_EQ(dates.IsScheduled() != FALSE, (status & DATESTATUS_SCHEDULED) != 0) << id;
      ASSERT_EQ(dates.IsDueSet() != FALSE, (status & DATESTATUS_DUE_SET) != 0) << id;
      ASSERT_EQ(dates.IsStartSet() != FALSE, (status & DATESTATUS_START_SET) != 0) << id;
      ASSERT_EQ(dates.GetDue(), due) << id;
      ASSERT_EQ(dates.GetStart(), start) << id;
      ASSERT_EQ(dates.GetLead(), lead) << id;
      ASSERT_EQ(dates.IsOverdue(now) != FALSE, (status & DATESTATUS_OVERDUE) != 0) << id;
      compared += (status & DATESTATUS_SCHEDULED) ? 1 : 0;
    }
  }
  EXPECT_GT(compared, 1000);
}

// The sort gives the order of a stable sort by the row order, whatever the
// mix of rows, in both orderings.
TEST(TodoListGeneratedTest, SortedAsAStableSortByTheRowOrder) {
  const DATE now = 40183.4375;
  platform::ScopedTestClock clock(now);
  ListHost host;
  CTodoTree tree;
  for (CTodoItem* top : bench::GenerateTasks(2000, 3, now, 8).topLevel) tree.Add(top);
  for (LONG sortType : {0, 1, 7}) {
    host.config.SetSortType(sortType == 7 ? 1 : sortType);
    std::unique_ptr<CTodoListRowArray> rows(
        tree.BuildTodoList(nullptr, TRUE, COleDateTime(now), FALSE, nullptr, 0.0, TODOFILTER_ALL, 0, nullptr, nullptr));
    RowList owned;
    for (CTodoListRow* row : *rows) owned.emplace_back(row);
    owned.push_back(std::make_unique<CTodoListRow>(nullptr, TODOLIST_ROW_PLACE_GROUP, 4, u"home", -1));
    owned.push_back(std::make_unique<CTodoListRow>(nullptr, TODOLIST_ROW_PROJECT_GROUP, 0, u"", 400));
    owned.push_back(std::make_unique<CTodoListRow>(nullptr, TODOLIST_ROW_PROJECT_GROUP, 9, u"Attic", 120));
    owned.push_back(std::make_unique<CTodoListRow>(nullptr, TODOLIST_ROW_PLACE_GROUP, 5, u"Garden", -1));
    std::vector<CTodoListRow*> list;
    for (size_t i = 0; i < owned.size(); ++i) list.insert(list.begin() + static_cast<long>(i * 7 % (list.size() + 1)), owned[i].get());
    CTodoPriorityCalculator calculator(&host.config);
    calculator.CalculateRows(list);
    // Some rows without a value, and scores at the edges of the numbers.
    const double specials[] = {std::nan(""), -0.0, 0.0, -HUGE_VAL, HUGE_VAL, -1.5};
    for (size_t i = 0; i < list.size(); ++i) {
      CTodoItem* task = list[i]->GetTodoItem();
      if (!task || !task->GetSortKey()) continue;
      if (i % 13 == 0) {
        task->FreeSortKey(FALSE);
      } else if (sortType == 1 && i % 5 == 0) {
        const double score = specials[i / 5 % std::size(specials)];
        std::memcpy(task->GetSortKey() + CTodoPriorityCalculator::kScoreIndex * sizeof(double), &score, sizeof score);
      }
    }
    std::vector<CTodoListRow*> expected = list;
    std::stable_sort(expected.begin(), expected.end(), [sortType](const CTodoListRow* a, const CTodoListRow* b) {
      return CTodoPriorityCalculator::RowLess(a, b, sortType);
    });
    CTodoPriorityCalculator::SortRows(list, sortType);
    EXPECT_EQ(list, expected) << sortType;
    for (const auto& row : owned)
      if (row->GetTodoItem()) row->GetTodoItem()->FreeSortKey(TRUE);
  }
}

}  // namespace
