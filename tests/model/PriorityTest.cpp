/*
 * Checks the priority calculator from single numbers up to sorted lists. One group of tests reads
 * the scores, products of importance and urgency factors plus a date term, while another reads the
 * 30-byte classic sort key byte by byte. The last group puts tasks and headers into rows, has the
 * calculator fill the task buffers and then sorts the rows by them. The fixtures share a clock
 * fixed at noon, one config and one task tree. A buffer that a task already has is not recomputed,
 * so the tests set a task's values before its first calculation.
 */
#include "model/TodoItem.h"
#include "model/TodoListRow.h"
#include "model/TodoPriorityCalculator.h"
#include "platform/base/Clock.h"
#include "storage/DatabaseConfig.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// 2010-01-05 at 12:00.
constexpr DATE kJan5Noon = 40183.5;
// The whole part of a DATE counts days and the fraction is the time of day, so this is 0:00 of the
// day on which kJan5Noon is 12:00.
constexpr DATE kToday = 40183.0;

class Priority : public ::testing::Test {
 protected:
  Priority() : m_clock(kJan5Noon), m_config(nullptr) {}

  // A top-level task (its values never count) and a child of it.
  CTodoItem* Child() {
    // Replaces the whole tree of an earlier call, so task pointers taken from that tree dangle
    // afterwards. Loops over cases rely on this to start with tasks that have no buffer yet.
    m_top = std::make_unique<CTodoItem>();
    auto* child = new CTodoItem(m_top.get());
    m_top->AddChild(std::unique_ptr<CTodoItem>(child));
    return child;
  }
  static CTodoItem* AddChild(CTodoItem* parent) {
    auto* child = new CTodoItem(parent);
    parent->AddChild(std::unique_ptr<CTodoItem>(child));
    return child;
  }
  // Goes through the task's buffer: the calculator fills it and the static GetScore reads it back.
  // The -1.0 makes a failed read stand out from real scores, which lie near 1.
  double Score(CTodoItem* task) {
    CTodoPriorityCalculator calculator(&m_config);
    calculator.CalculatePriority(task);
    double score = -1.0;
    EXPECT_TRUE(CTodoPriorityCalculator::GetScore(task, &score));
    return score;
  }
  std::array<BYTE, 30> Key(CTodoItem* task, const CTodoItem* zoom = nullptr) {
    CTodoPriorityCalculator calculator(&m_config, zoom);
    calculator.BuildSortKey(task);
    std::array<BYTE, 30> key{};
    EXPECT_NE(task->GetSortKey(), nullptr);
    // An ASSERT macro cannot be used in a function that returns a value, so a missing key is
    // reported above and then skipped here, leaving zeros in the result.
    if (task->GetSortKey()) std::copy(task->GetSortKey(), task->GetSortKey() + 30, key.begin());
    return key;
  }
  // The key bytes as they stand where a task has nothing to say. Tests take this and overwrite
  // just the bytes they expect the task to change, so a stray write to any other byte fails too.
  static std::array<BYTE, 30> Filler() {
    std::array<BYTE, 30> key;
    key.fill(50);
    key[0] = 176;
    key[17] = 55;
    key[29] = 94;
    return key;
  }

  // Declared first, so the time is already fixed when the config and the tasks are constructed,
  // and stays so until they are destroyed.
  platform::ScopedTestClock m_clock;
  CDatabaseConfig m_config;
  std::unique_ptr<CTodoItem> m_top;
};

TEST(PriorityFactor, TableValues) {
  struct Case {
    int index;
    double factor;
  };
  // Index 100 is neutral, and an index outside 0 to 200 gives the neutral 1.0 too, as -1 and 201
  // show.
  for (const Case c : {Case{0, 0.996438111}, Case{50, 0.998230049}, Case{99, 0.999964813}, Case{100, 1.0},
                       Case{101, 1.000035187}, Case{150, 1.001769951}, Case{200, 1.003561889}, Case{-1, 1.0},
                       Case{201, 1.0}}) {
    EXPECT_NEAR(CTodoPriorityCalculator::GetFactor(c.index), c.factor, 1e-12) << c.index;
  }
  // Factors at equal distance from 100 must add up to exactly 2.0, without a tolerance: for k =
  // 50, 1.001769951 + 0.998230049.
  for (int k = 0; k <= 100; ++k)
    EXPECT_EQ(CTodoPriorityCalculator::GetFactor(100 + k) + CTodoPriorityCalculator::GetFactor(100 - k), 2.0) << k;
}

// Importance, urgency and an overdue date all differ from neutral here, yet each of the six values
// stays 1.0 for a task without a parent.
TEST_F(Priority, TopLevelTasksAllScoreOne) {
  CTodoItem a;
  a.SetImportance(200);
  a.SetUrgency(0);
  a.SetDueDateTime(COleDateTime(kToday - 30));
  CTodoItem b;
  b.SetImportance(0);
  m_config.SetComputedSortPriority(1);
  EXPECT_EQ(Score(&a), 1.0);
  EXPECT_EQ(Score(&b), 1.0);
  double values[6];
  ASSERT_TRUE(CTodoPriorityCalculator::GetScores(&a, values));
  for (double v : values) EXPECT_EQ(v, 1.0);
}

// Hand-computed from the factors above; now is day kToday at noon.
TEST_F(Priority, ComputedScores) {
  struct Case {
    const char* name;
    LONG method, importance, urgency;
    double due, start;  // days from now; 0 = not set
    double ddw, sdw;
    BOOL boost, weeklyGoal;
    double expected;
  };
  // A date term is days past the date * weight * 0.002, so two days overdue at weight 3 adds 0.012
  // and two days ahead takes off 0.012. With both dates the terms add up and stay linear even
  // under boost: (3 * -4 + 2 * 1) * 0.002 = -0.02. A due date alone, ten days ahead, costs 0.15
  // with boost instead of the linear 0.06. The date term is added after the product of method 2,
  // whereas the weekly goal's 0.05 joins the urgency factor before it.
  const Case cases[] = {
      {"child importance 200, method 2", 2, 200, 100, 0, 0, 3, 2, FALSE, FALSE, 1.003561889},
      {"method 0 ignores urgency and dates", 0, 150, 0, -5, -9, 3, 2, FALSE, FALSE, 1.001769951},
      {"overdue by two days, method 1", 1, 100, 150, -2, 0, 3, 2, FALSE, FALSE, 1.001769951 + 0.012},
      {"started five days ago, method 1", 1, 100, 100, 0, -5, 3, 2, FALSE, FALSE, 1.02},
      {"due in two days, method 1", 1, 100, 100, 2, 0, 3, 2, FALSE, FALSE, 1.0 - 0.012},
      {"due and start, boost, method 2", 2, 150, 100, 4, -1, 3, 2, TRUE, FALSE, 1.001769951 - 0.02},
      {"boost squares the distance", 1, 100, 100, 10, 0, 3, 2, TRUE, FALSE, 1.0 - 0.15},
      {"boost leaves overdue linear", 1, 100, 100, -2, 0, 3, 2, TRUE, FALSE, 1.012},
      {"due equal to start is due-only", 1, 100, 100, -1, -1, 3, 2, FALSE, FALSE, 1.006},
      {"both weights zero", 1, 100, 100, -10, -20, 0, 0, FALSE, FALSE, 1.0},
      {"due weight zero, due only", 1, 100, 100, -10, 0, 0, 2, FALSE, FALSE, 1.0},
      {"weekly goal, method 1", 1, 100, 100, 0, 0, 3, 2, FALSE, TRUE, 1.05},
      {"weekly goal, method 2", 2, 200, 0, 0, 0, 3, 2, FALSE, TRUE, 1.003561889 * (0.05 + 0.996438111)},
  };
  for (const Case& c : cases) {
    CTodoItem* child = Child();
    child->SetImportance(c.importance);
    child->SetUrgency(c.urgency);
    if (c.due != 0) child->SetDueDateTime(COleDateTime(kJan5Noon + c.due));
    if (c.start != 0) child->SetStartDateTime(COleDateTime(kJan5Noon + c.start));
    if (c.weeklyGoal) child->SetGoalFor(1);
    // Each case sets the method, both weights and the boost, because the config is shared and
    // would otherwise carry over the values of the case before.
    m_config.SetComputedSortPriority(c.method);
    m_config.SetDueDateWeight(c.ddw);
    m_config.SetStartDateWeight(c.sdw);
    m_config.SetOverdueBoost(c.boost);
    EXPECT_NEAR(Score(child), c.expected, 1e-9) << c.name;
  }
}

TEST_F(Priority, ProductsRunDownTheOutlineAndDatesAreInherited) {
  CTodoItem* child = Child();
  child->SetImportance(200);
  child->SetUrgency(150);
  child->SetDueDateTime(COleDateTime(kJan5Noon - 1));
  CTodoItem* grandchild = AddChild(child);
  grandchild->SetImportance(0);
  m_config.SetComputedSortPriority(2);
  // Called to fill the buffer; the result is not needed, since GetScores reads all six values
  // below.
  Score(grandchild);
  double values[6];
  ASSERT_TRUE(CTodoPriorityCalculator::GetScores(grandchild, values));
  // Child 200 times grandchild 0. The top-level task adds no factor, and the grandchild's unset
  // urgency leaves pu at the child's 150.
  const double pi = 1.003561889 * 0.996438111;
  const double pu = 1.001769951;
  const double d = 3.0 * 1.0 * 0.002;  // the parent's due date, one day ago
  EXPECT_NEAR(values[0], pi, 1e-12);
  EXPECT_NEAR(values[1], pu, 1e-12);
  // Values 3, 4 and 5 hold the scores by methods 0, 1 and 2 side by side. Value 2 is the score by
  // the configured method, here 2, hence the exact match with value 5 at the end.
  EXPECT_NEAR(values[3], pi, 1e-12);
  EXPECT_NEAR(values[4], pu + d, 1e-12);
  EXPECT_NEAR(values[5], pi * pu + d, 1e-12);
  EXPECT_EQ(values[2], values[5]);
}

TEST_F(Priority, AnExistingBufferIsNotRecomputed) {
  CTodoItem* child = Child();
  child->SetImportance(200);
  EXPECT_NEAR(Score(child), 1.003561889, 1e-12);
  child->SetImportance(0);
  EXPECT_NEAR(Score(child), 1.003561889, 1e-12);
  // Without this the next call would find the old buffer and return 1.003561889 again, whatever
  // the importance is now.
  child->FreeSortKey(TRUE);
  EXPECT_NEAR(Score(child), 0.996438111, 1e-12);
}

TEST_F(Priority, ClassicKeyOfAChild) {
  CTodoItem* child = Child();
  m_top->SetImportance(120);
  child->SetImportance(199);
  child->SetSatisfaction(150);
  child->SetDueDateTime(COleDateTime(kToday + 1));  // tomorrow: closeness 29
  AddChild(m_top.get())->SetIsComplete(TRUE);       // complete siblings do not count
  // Byte 3 is the parent's importance halved (120 to 60) and byte 4 the child's own (199 to 99,
  // rounded down). Satisfaction 150 is capped at 99 in byte 20. Byte 21 is 99 less the number of
  // open siblings, the task itself included, so 98 here.
  auto expected = Filler();
  expected[2] = 0;
  expected[3] = 60;
  expected[4] = 99;
  expected[8] = 29;
  expected[20] = 99;
  expected[21] = 98;
  EXPECT_EQ(Key(child), expected);
}

TEST_F(Priority, ClassicKeyBytes) {
  struct Case {
    const char* name;
    int depth;  // 1 = child of the top-level task
    LONG importance, satisfaction, goalFor;
    double due, start;  // days from today 0:00; 0 = not set
    int byte, value;
  };
  // Closeness in byte 8 is 30 less the days left, held at 30 for today and overdue. At depth 1 it
  // replaces the filler and at depth 2 it is added to it: ten days left gives 50 + 20 = 70. At 30
  // days nothing is left to write. A start date without a due date gives the full 30 even when it
  // lies five days ahead.
  const Case cases[] = {
      {"importance 199", 1, 199, -1, 0, 0, 0, 4, 99},
      {"importance 198", 1, 198, -1, 0, 0, 0, 4, 99},
      {"importance 7", 1, 7, -1, 0, 0, 0, 4, 3},
      {"negative satisfaction", 1, 100, -1, 0, 0, 0, 20, 0},
      {"satisfaction 40", 1, 100, 40, 0, 0, 0, 20, 40},
      {"weekly goal", 1, 100, -1, 1, 0, 0, 2, 50},
      {"monthly goal", 1, 100, -1, 2, 0, 0, 2, 0},
      {"due today", 1, 100, -1, 0, 0.5, 0, 8, 30},
      {"overdue", 1, 100, -1, 0, -3, 0, 8, 30},
      {"due in 29 days", 1, 100, -1, 0, 29, 0, 8, 1},
      {"due in 30 days keeps the filler", 1, 100, -1, 0, 30, 0, 8, 50},
      {"start only", 1, 100, -1, 0, 0, 5, 8, 30},
      {"depth 2 adds to the filler", 2, 100, -1, 0, 0.5, 0, 8, 80},
      {"depth 2, due in 10 days", 2, 100, -1, 0, 10, 0, 8, 70},
  };
  for (const Case& c : cases) {
    CTodoItem* task = Child();
    for (int d = 1; d < c.depth; ++d) task = AddChild(task);
    task->SetImportance(c.importance);
    task->SetSatisfaction(c.satisfaction);
    task->SetGoalFor(c.goalFor);
    if (c.due != 0) task->SetDueDateTime(COleDateTime(kToday + c.due));
    if (c.start != 0) task->SetStartDateTime(COleDateTime(kToday + c.start));
    EXPECT_EQ(Key(task)[static_cast<size_t>(c.byte)], c.value) << c.name;
  }
}

// Unlike the computed score, the classic key does use a top-level task's own importance: 80
// becomes 40 in byte 3. Byte 21 is 0 instead of a sibling count.
TEST_F(Priority, ClassicKeyTopLevelTask) {
  CTodoItem top;
  top.SetImportance(80);
  auto expected = Filler();
  expected[2] = 0;
  expected[3] = 40;
  expected[21] = 0;
  expected[20] = 0;
  EXPECT_EQ(Key(&top), expected);
}

TEST_F(Priority, ClassicKeyAboveTheZoomItemIsBareFiller) {
  CTodoItem* child = Child();
  CTodoItem* zoom = AddChild(child);
  child->SetImportance(200);
  child->SetGoalFor(1);
  child->SetSatisfaction(20);
  EXPECT_EQ(Key(child, zoom), Filler());
  // The zoom item itself is at relative depth 0.
  zoom->SetImportance(60);
  // Byte 3 is where a top-level task's importance goes, so the path now starts at the zoom item.
  // Its importance could still be set above because the first Key call built no key for it.
  EXPECT_EQ(Key(zoom, zoom)[3], 30);
}

TEST_F(Priority, ClassicKeyImportancePathStopsAtDepth16) {
  CTodoItem* task = Child();
  // chain[d] is the task at depth d, which the checks below depend on.
  std::vector<CTodoItem*> chain{m_top.get(), task};
  m_top->SetImportance(180);
  task->SetImportance(180);
  for (int d = 2; d <= 17; ++d) {
    task = AddChild(task);
    task->SetImportance(180);
    chain.push_back(task);
  }
  chain[16]->SetImportance(0);  // depth 16: its own importance does not enter
  CTodoPriorityCalculator calculator(&m_config);
  calculator.BuildSortKey(chain[17]);
  calculator.BuildSortKey(chain[16]);
  // No key was asked for at depth 15, yet one is there: building a task's key also builds its
  // parent's.
  const BYTE* at15 = chain[15]->GetSortKey();
  const BYTE* at16 = chain[16]->GetSortKey();
  const BYTE* at17 = chain[17]->GetSortKey();
  // Bytes 3 to 18 hold the path for depths 0 to 15, one byte per depth, each 180 / 2 = 90. The
  // task at depth 16 still carries its ancestors' bytes, while at depth 17 the path is dropped and
  // the filler shows, 55 at byte 17 included.
  for (int b = 3; b <= 18; ++b) {
    EXPECT_EQ(at15[b], 90) << b;
    EXPECT_EQ(at16[b], 90) << b;
    EXPECT_EQ(at17[b], b == 17 ? 55 : 50) << b;
  }
}

TEST_F(Priority, ClassicKeyOpenSiblings) {
  struct Case {
    int open, complete, byte21;
  };
  // Byte 21 is 99 less the open count and stops at 0 instead of wrapping round: 3 open give 96,
  // while 99, 100 and 140 all give 0. The first task is one of the open ones.
  for (const Case c : {Case{1, 0, 98}, Case{3, 5, 96}, Case{99, 0, 0}, Case{100, 0, 0}, Case{140, 2, 0}}) {
    CTodoItem* first = Child();
    for (int i = 1; i < c.open; ++i) AddChild(m_top.get());
    for (int i = 0; i < c.complete; ++i) AddChild(m_top.get())->SetIsComplete(TRUE);
    EXPECT_EQ(Key(first)[21], c.byte21) << c.open;
  }
}

// Rows for the list tests: the tasks are children of one top-level task.
class PriorityRows : public Priority {
 protected:
  CTodoListRow* Row(CTodoItem* task) {
    m_rows.push_back(std::make_unique<CTodoListRow>(task, TODOLIST_ROW_ITEM, -1, u"", -1));
    return m_rows.back().get();
  }
  CTodoListRow* Header(LONG type, LPCTSTR text, LONG order) {
    m_rows.push_back(std::make_unique<CTodoListRow>(nullptr, type, 1, text, order));
    return m_rows.back().get();
  }
  std::vector<CTodoListRow*> List() {
    std::vector<CTodoListRow*> list;
    for (auto& row : m_rows) list.push_back(row.get());
    return list;
  }
  // Owns the rows in the order they were added, which is also the order before sorting. As a
  // member of the derived class it is destroyed before m_top, so no row outlives its task.
  std::vector<std::unique_ptr<CTodoListRow>> m_rows;
};

TEST_F(PriorityRows, RowsThatAreParentsKeepTheirBuffers) {
  for (LONG sortType : {0, 1}) {
    // The rows point at tasks that Child() is about to delete, so they have to go first.
    m_rows.clear();
    m_config.SetSortType(sortType);
    CTodoItem* parent = Child();  // not a row
    CTodoItem* listed = AddChild(parent);
    CTodoItem* leaf = AddChild(listed);
    CTodoItem* other = AddChild(parent);
    // The leaf comes before its parent on purpose of order: "listed" is both an ancestor of a row
    // and a row itself, so it must keep its buffer, while the unlisted ancestors must end without
    // one.
    Row(leaf);
    Header(TODOLIST_ROW_PLACE_GROUP, u"Home", -1);
    Row(listed);
    Row(other);
    CTodoPriorityCalculator calculator(&m_config);
    calculator.CalculateRows(List());
    EXPECT_NE(leaf->GetSortKey(), nullptr);
    EXPECT_NE(listed->GetSortKey(), nullptr);
    EXPECT_NE(other->GetSortKey(), nullptr);
    EXPECT_EQ(parent->GetSortKey(), nullptr);
    EXPECT_EQ(m_top->GetSortKey(), nullptr);
  }
}

TEST_F(PriorityRows, ClassicOrderPutsWeeklyGoalsFirst) {
  m_config.SetSortType(0);
  CTodoItem* important = Child();
  CTodoItem* goal = AddChild(m_top.get());
  CTodoItem* plain = AddChild(m_top.get());
  important->SetImportance(200);
  goal->SetImportance(0);
  goal->SetGoalFor(1);
  plain->SetImportance(100);
  Row(plain);
  Row(important);
  Row(goal);
  auto list = List();
  CTodoPriorityCalculator calculator(&m_config);
  calculator.CalculateRows(list);
  // The rows are compared by the buffers that CalculateRows filled, so sorting has to come second.
  // The goal's byte 2 is 50 against 0 and is compared before the importance bytes, which lets
  // importance 0 beat 200.
  CTodoPriorityCalculator::SortRows(list, calculator.GetSortType());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->GetTodoItem(), goal);
  EXPECT_EQ(list[1]->GetTodoItem(), important);
  EXPECT_EQ(list[2]->GetTodoItem(), plain);
}

TEST_F(PriorityRows, ComputedOrderIsByScoreAndStableOnTies) {
  m_config.SetSortType(1);
  m_config.SetComputedSortPriority(0);
  CTodoItem* a = Child();
  CTodoItem* b = AddChild(m_top.get());
  CTodoItem* c = AddChild(m_top.get());
  CTodoItem* d = AddChild(m_top.get());
  a->SetImportance(100);
  b->SetImportance(150);
  c->SetImportance(100);
  d->SetImportance(100);
  d->SetUrgency(200);  // method 0: urgency changes nothing
  Row(a);
  Row(b);
  Row(c);
  Row(d);
  auto list = List();
  CTodoPriorityCalculator calculator(&m_config);
  calculator.CalculateRows(list);
  CTodoPriorityCalculator::SortRows(list, 1);
  // b leads with 1.001769951. The others tie at 1.0 and must keep the order in which their rows
  // were added.
  const std::vector<CTodoItem*> expected{b, a, c, d};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(list[i]->GetTodoItem(), expected[i]) << i;
}

TEST_F(PriorityRows, HeadersOrder) {
  Header(TODOLIST_ROW_PLACE_GROUP, u"office", -1);
  Header(TODOLIST_ROW_PLACE_GROUP, u"", -1);
  Header(TODOLIST_ROW_PLACE_GROUP, u"Home", -1);
  Header(TODOLIST_ROW_PROJECT_GROUP, u"Garden", 150);
  Header(TODOLIST_ROW_PROJECT_GROUP, u"", 400);
  Header(TODOLIST_ROW_PROJECT_GROUP, u"Attic", 150);
  auto list = List();
  CTodoPriorityCalculator::SortRows(list, 0);
  // Project headers come first, the higher order number ahead (400, then 150), and equal numbers
  // fall back on the text, Attic before Garden. Place headers follow by text, the empty one first.
  const std::vector<std::u16string> expected{u"", u"Attic", u"Garden", u"", u"Home", u"office"};
  ASSERT_EQ(list.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(std::u16string(list[i]->GetText()), expected[i]) << i;
}

// Every pair and triple of a mixed set: irreflexive, asymmetric, and
// "neither before the other" is transitive.
TEST_F(PriorityRows, RowOrderIsAStrictWeakOrdering) {
  for (LONG sortType : {0, 1, 5}) {
    m_rows.clear();
    // Type 5 is passed to the comparison alone; the buffers are then computed as for type 1. This
    // checks that a sort type other than 0 and 1 still gives a consistent order.
    m_config.SetSortType(sortType == 5 ? 1 : sortType);
    CTodoItem* first = Child();
    std::vector<CTodoItem*> tasks{first, AddChild(first), AddChild(m_top.get()), AddChild(m_top.get())};
    tasks[1]->SetImportance(30);
    tasks[2]->SetImportance(170);
    tasks[3]->SetImportance(170);
    for (CTodoItem* task : tasks) Row(task);
    CTodoItem* unscored = AddChild(m_top.get());
    Row(unscored);
    Header(TODOLIST_ROW_PLACE_GROUP, u"b", -1);
    Header(TODOLIST_ROW_PLACE_GROUP, u"", -1);
    Header(TODOLIST_ROW_PROJECT_GROUP, u"a", 90);
    Header(TODOLIST_ROW_PROJECT_GROUP, u"", 400);
    auto list = List();
    CTodoPriorityCalculator calculator(&m_config);
    calculator.CalculateRows(list);
    // Must follow CalculateRows, which would give the task a buffer again. It leaves one task row
    // without a key among rows that have one.
    unscored->FreeSortKey(FALSE);
    auto less = [sortType](const CTodoListRow* a, const CTodoListRow* b) {
      return CTodoPriorityCalculator::RowLess(a, b, sortType);
    };
    // Nine rows give 729 triples per sort type. Standard sorting has undefined behaviour if any of
    // these rules is broken, so they are checked directly, not through a sorted result.
    for (auto* a : list) {
      EXPECT_FALSE(less(a, a));
      for (auto* b : list) {
        EXPECT_FALSE(less(a, b) && less(b, a));
        for (auto* c : list) {
          if (less(a, b) && less(b, c)) {
            EXPECT_TRUE(less(a, c));
          }
          const bool ab = !less(a, b) && !less(b, a);
          const bool bc = !less(b, c) && !less(c, b);
          if (ab && bc) {
            EXPECT_TRUE(!less(a, c) && !less(c, a));
          }
        }
      }
    }
  }
}

}  // namespace
