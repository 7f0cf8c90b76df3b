/*
 * Checks which tasks CTodoTree puts on its to-do lists, and in what order, by growing small trees
 * and comparing the captions found as one comma-separated string. A table of cases feeds one
 * parameterised test: the case grows its tree through a CTreeBuilder, then Listed collects the
 * tasks against a fixed reference time. Separate tests cover context sets and place counts, a
 * start item, and the starred list.
 */
#include "model/TodoTree.h"

#include "tests/model/TreeBuilder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

namespace {

const COleDateTime kReference(2024, 5, 15, 10, 0, 0);  // Wednesday 10:00

// The defaults switch the filters off: no sets means no context selection, and an available time
// of 0 puts no limit on estimates.
struct Options {
  LONG filter = 0;
  double availableTime = 0.0;
  CIntList* const* sets = nullptr;
  int setCount = 0;
  BOOL noContextPasses = FALSE;
};

std::u16string Listed(CTodoTree& tree, const Options& options = {}, CTodoItem* start = nullptr,
                      CPlaceCountMap* counts = nullptr) {
  return Captions(tree.CollectTodoItems(options.sets, options.noContextPasses, kReference, FALSE, start,
                                        options.availableTime, options.filter, options.setCount, nullptr, counts));
}

// The grow function runs inside the test on a tree that is still empty, so cases share no tasks.
struct ListCase {
  const char* name;
  std::function<void(CTreeBuilder&)> grow;
  Options options;
  const char16_t* expected;
};

class TodoListBuildTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(TodoListBuildTest, ListsTheActionableTasks) {
  const ListCase& c = GetParam();
  CTodoTree tree;
  CTreeBuilder build(tree);
  c.grow(build);
  EXPECT_EQ(Listed(tree, c.options), c.expected);
}

// Lifts the start date, dependency and parent rules; completed tasks still stay out.
Options All() {
  Options options;
  options.filter = TODOFILTER_ALL;
  return options;
}
Options Available(double days) {
  Options options;
  options.availableTime = days;
  return options;
}

// Expected captions come in tree order, a parent before its children, and an empty string means
// nothing may be listed. All and Available must be defined above because the initialisers call
// them.
const ListCase kListCases[] = {
    {"parent with an open child: the child only",
     [](CTreeBuilder& b) { b.Add(u"C", b.Add(u"P")); }, {}, u"C"},
    {"parent whose child is complete",
     [](CTreeBuilder& b) { b.Add(u"C", b.Add(u"P"))->SetIsComplete(TRUE); }, {}, u"P"},
    {"HideInToDo hides the branch",
     [](CTreeBuilder& b) {
       CTodoItem* p = b.Add(u"P");
       p->SetHideInToDo(TRUE);
       b.Add(u"C", p);
     },
     {}, u""},
    {"HideInToDoThisTask hides the task only",
     [](CTreeBuilder& b) {
       CTodoItem* p = b.Add(u"P");
       p->SetHideInToDoThisTask(TRUE);
       b.Add(u"C", p);
     },
     {}, u"C"},
    {"parent with only a hidden open child is listed",
     [](CTreeBuilder& b) { b.Add(u"C", b.Add(u"P"))->SetHideInToDoThisTask(TRUE); }, {}, u"P"},
    {"complete in order: the first open child",
     [](CTreeBuilder& b) {
       CTodoItem* p = b.Add(u"P");
       // A is complete, so B is the first open child; C waits for B although nothing else holds it
       // back.
       p->SetCompleteInOrder(TRUE);
       b.Add(u"A", p)->SetIsComplete(TRUE);
       b.Add(u"B", p);
       b.Add(u"C", p);
     },
     {}, u"B"},
    {"All lists parents, children, future and blocked tasks",
     [](CTreeBuilder& b) {
       CTodoItem* p = b.Add(u"P");
       // C starts five days after the reference and D waits for the open Q, so without this filter
       // neither would be listed.
       b.Add(u"C", p)->SetStartDateTime(COleDateTime(2024, 5, 20, 0, 0, 0));
       CTodoItem* q = b.Add(u"Q");
       CTreeBuilder::Depend(b.Add(u"D"), q->GetID());
     },
     All(), u"P,C,Q,D"},
    {"starting tomorrow is not listed",
     [](CTreeBuilder& b) { b.Add(u"T")->SetStartDateTime(COleDateTime(2024, 5, 16, 0, 0, 0)); }, {}, u""},
    {"starting today at 0:00 is listed",
     [](CTreeBuilder& b) { b.Add(u"T")->SetStartDateTime(COleDateTime(2024, 5, 15, 0, 0, 0)); }, {}, u"T"},
    {"starting later today at a time is not listed",
     [](CTreeBuilder& b) { b.Add(u"T")->SetStartDateTime(COleDateTime(2024, 5, 15, 11, 0, 0)); }, {}, u""},
    {"starting earlier today at a time is listed",
     [](CTreeBuilder& b) { b.Add(u"T")->SetStartDateTime(COleDateTime(2024, 5, 15, 9, 0, 0)); }, {}, u"T"},
    {"due with lead time reaching into the future",
     [](CTreeBuilder& b) {
       CTodoItem* t = b.Add(u"T");
       t->SetDueDateTime(COleDateTime(2024, 5, 20, 0, 0, 0));
       t->SetStartDateTime(COleDateTime(2024, 5, 17, 0, 0, 0));
     },
     {}, u""},
    {"due date alone never hides",
     [](CTreeBuilder& b) { b.Add(u"T")->SetDueDateTime(COleDateTime(2024, 6, 1, 0, 0, 0)); }, {}, u"T"},
    {"available time 0.02: estimates 0, 0.03 and 0.02",
     [](CTreeBuilder& b) {
       // Once a time is given, a task with no estimate is left out. 0.03 is over the limit, and
       // 0.02 passes because the limit is inclusive.
       b.Add(u"Zero");
       b.Add(u"Long")->SetEstimateMin(0.03);
       b.Add(u"Fits")->SetEstimateMin(0.02);
     },
     Available(0.02), u"Fits"},
    {"open predecessor blocks the task and its subtasks",
     [](CTreeBuilder& b) {
       CTodoItem* a = b.Add(u"A");
       CTodoItem* t = b.Add(u"T");
       CTreeBuilder::Depend(t, a->GetID());
       b.Add(u"S", t);
     },
     {}, u"A"},
    {"any one predecessor complete unblocks",
     [](CTreeBuilder& b) {
       CTodoItem* a = b.Add(u"A");
       CTodoItem* done = b.Add(u"B");
       done->SetIsComplete(TRUE);
       CTodoItem* t = b.Add(u"T");
       // Operator 1 asks for one complete predecessor: B is done, so the open A no longer holds T
       // back.
       t->SetDependOper(1);
       CTreeBuilder::Depend(t, a->GetID());
       CTreeBuilder::Depend(t, done->GetID());
     },
     {}, u"A,T"},
    {"missing predecessor: unblocked with oper 0",
     [](CTreeBuilder& b) { CTreeBuilder::Depend(b.Add(u"T"), 999); }, {}, u"T"},
    {"missing predecessor: blocked with oper 1",
     [](CTreeBuilder& b) {
       CTodoItem* t = b.Add(u"T");
       // Id 999 matches no task, so no predecessor can be found complete and T stays blocked.
       // Under operator 0, in the case above, a missing predecessor does not block.
       t->SetDependOper(1);
       CTreeBuilder::Depend(t, 999);
     },
     {}, u""},
    {"completed tasks are never listed",
     [](CTreeBuilder& b) { b.Add(u"T")->SetIsComplete(TRUE); }, All(), u""},
};

// Named after the case: the default name prints the case's bytes, pointers included.
INSTANTIATE_TEST_SUITE_P(Cases, TodoListBuildTest, ::testing::ValuesIn(kListCases),
                         [](const ::testing::TestParamInfo<ListCase>& info) {
                           std::string name;
                           // GoogleTest wants unique names made of letters, digits and
                           // underscores, hence the index: the first case becomes
                           // parent_with_an_open_child__the_child_only_0. The cast is needed
                           // because isalnum is undefined for negative values.
                           for (const char* c = info.param.name; *c; ++c) name += std::isalnum((unsigned char)*c) ? *c : '_';
                           return name + "_" + std::to_string(info.index);
                         });

TEST(TodoListContextTest, FiltersByContextSetsAndCountsEveryQualifyingTask) {
  CTodoTree tree;
  CTreeBuilder build(tree);
  CTreeBuilder::Link(build.Add(u"Home"), 5);
  CTreeBuilder::Link(build.Add(u"Office"), 6);
  build.Add(u"Nowhere");
  CTodoItem* both = build.Add(u"Both");
  CTreeBuilder::Link(both, 5);
  CTreeBuilder::Link(both, 6);
  // Has no context and has not started, so it would raise the count under NO_CONTEXT_ID to 2 if
  // start dates were ignored.
  build.Add(u"Future")->SetStartDateTime(COleDateTime(2024, 6, 1, 0, 0, 0));

  CIntList home;
  home.Add(5);
  CIntList office;
  office.Add(6);
  CIntList* homeOnly[] = {&home};
  CIntList* homeAndOffice[] = {&home, &office};
  CIntList* none[] = {PLACE_SET_NONE};
  CIntList* nullEntry[] = {nullptr};

  // Several sets combine by "and": Home and Office each miss one of the two sets, so Both alone
  // passes.
  struct Case {
    const char* name;
    CIntList* const* sets;
    int count;
    BOOL noContextPasses;
    const char16_t* expected;
  } cases[] = {
      {"no filter", nullptr, 0, FALSE, u"Home,Office,Nowhere,Both"},
      {"home", homeOnly, 1, FALSE, u"Home,Both"},
      {"home, tasks without contexts too", homeOnly, 1, TRUE, u"Home,Nowhere,Both"},
      {"home and office: one of each set", homeAndOffice, 2, FALSE, u"Both"},
      {"(none)", none, 1, FALSE, u"Nowhere"},
      {"a null set matches no task with contexts", nullEntry, 1, FALSE, u""},
  };
  for (const Case& c : cases) {
    Options options;
    options.sets = c.sets;
    options.setCount = c.count;
    options.noContextPasses = c.noContextPasses;
    // The 1 expected below is Nowhere. Ids 5 and 6 get no entry because tasks are counted only
    // under ids already in the map, and no place list is passed to fill it.
    CPlaceCountMap counts;
    counts[77] = 3;  // reset before counting
    EXPECT_EQ(Listed(tree, options, nullptr, &counts), c.expected) << c.name;
    // The counts do not depend on the context selection.
    EXPECT_EQ(counts, (CPlaceCountMap{{NO_CONTEXT_ID, 1}})) << c.name;
  }
}

TEST(TodoListContextTest, CountsEntriesOfTheContextList) {
  CPlaceItems places;
  for (LONG id : {5, 6}) {
    auto* place = new CPlaceItem;
    place->SetID(id);
    places.Add(place);
  }
  CPlaceCountMap counts;
  // Must run before counting: it gives the map an entry of 0 for each place and one for tasks
  // without a context, and counting only raises entries it finds.
  CTodoTree::ResetPlaceCounts(&places, &counts);
  EXPECT_EQ(counts, (CPlaceCountMap{{NO_CONTEXT_ID, 0}, {5, 0}, {6, 0}}));
  CTodoTree tree;
  CTreeBuilder build(tree);
  CTodoItem* both = build.Add(u"Both");
  CTreeBuilder::Link(both, 5);
  CTreeBuilder::Link(both, 6);
  CTreeBuilder::Link(both, 9);  // not in the map: not added
  CTodoTree::CountItemPlaces(both, &counts);
  CTodoTree::CountItemPlaces(build.Add(u"Nowhere"), &counts);
  EXPECT_EQ(counts, (CPlaceCountMap{{NO_CONTEXT_ID, 1}, {5, 1}, {6, 1}}));
}

TEST(TodoListStartTest, WithAStartItemOnlyItsSubtreeAndNeverItself) {
  CTodoTree tree;
  CTreeBuilder build(tree);
  CTodoItem* p = build.Add(u"P");
  build.Add(u"C", p)->SetIsComplete(TRUE);
  build.Add(u"Other");
  // P's only child is complete, so P itself qualifies in the full list below; starting from P
  // leaves P out and nothing remains.
  EXPECT_EQ(Listed(tree, {}, p), u"");
  EXPECT_EQ(Listed(tree), u"P,Other");
}

TEST(TodoStarredListTest, StarredTasksWhateverTheirStateOrPlace) {
  CTodoTree tree;
  CTreeBuilder build(tree);
  CTodoItem* p = build.Add(u"P");
  p->SetHideInToDo(TRUE);
  CTodoItem* done = build.Add(u"Done", p);
  done->SetIsComplete(TRUE);
  done->SetStarred(TRUE);
  done->SetEstimateMin(0.25);
  build.Add(u"Plain", p);
  CTodoItem* later = build.Add(u"Later");
  later->SetStarred(TRUE);
  later->SetEstimateMin(0.25);
  later->SetStartDateTime(COleDateTime(2024, 6, 1, 0, 0, 0));
  CTodoItem* big = build.Add(u"Big");
  big->SetStarred(TRUE);
  big->SetEstimateMin(1.0);
  // With no time limit the star is enough, though Done is complete under a hidden parent and Later
  // starts in June.
  EXPECT_EQ(Captions(tree.CollectStarredTodoItems(nullptr, FALSE, nullptr, 0.0, 0, nullptr, nullptr)),
            u"Done,Later,Big");
  EXPECT_EQ(Captions(tree.CollectStarredTodoItems(nullptr, FALSE, nullptr, 0.5, 0, nullptr, nullptr)), u"Done,Later");
  done->SetStarred(FALSE);
  p->SetStarred(TRUE);
  // P now has the star but is the start item, and neither task below it is starred, so the list is
  // empty.
  EXPECT_EQ(Captions(tree.CollectStarredTodoItems(nullptr, FALSE, p, 0.0, 0, nullptr, nullptr)), u"");
}

}  // namespace
