/*
 * Checks contexts from their stored bytes up to the sets of contexts that include each other. The
 * record tests write a context, compare it with fixture bytes and read those back, also cut short
 * or damaged. The tests of inclusion build small graphs with Contexts, whose SetOf runs the
 * model's walk and returns the IDs as a sorted set. PlainWalk is a second, simpler walk that
 * serves as the measure for the real one on random graphs. SavingStore takes the part of the file
 * when UIDs are given out.
 */
#include "RecordFixtures.h"

#include "model/PlaceItems.h"
#include "platform/base/Clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

using model_test::LoadFixture;
using model_test::ReadsWhole;
using model_test::ToBytes;

namespace {

constexpr LPCTSTR kPlaceUid = u"{11111111-2222-3333-4444-555555555555}";

TEST(PlaceRecord, Version2MatchesTheFrozenLayout) {
  const std::vector<BYTE> frozen = LoadFixture("PlaceRecordV2.hex");
  CPlaceItem place;
  place.SetCaption(u"Office");
  place.SetHideFromTodo(TRUE);
  place.SetNoOpenHours();
  BYTE bitmap[OPEN_HOURS_BYTES] = {};
  // Byte 31 and its second highest bit are slot 31 * 8 + 1 = 249. A set bit means open, so this is
  // the one open quarter of an hour of the week.
  bitmap[31] = 0x40;
  place.SetOpenHours(bitmap);
  place.SetUID(kPlaceUid);
  place.SetVer(9);
  auto* relation = new CPlaceRelationItem;
  relation->SetPlaceID(5);
  relation->SetParentPlaceID(3);
  place.AddRelation(relation);
  place.SetLatitude(52.5);
  place.SetLongitude(13.25);
  place.SetRadius(100);
  place.SetNoteID(8);  // not part of the record
  // Two bytes for each of the 6 caption and 38 UID characters, 56 bytes of fixed fields (the 28,
  // doubled), 84 for the opening hours and 12 for the relation: 240 in all.
  EXPECT_EQ(place.GetByteSize(), 2u * (6 + 38 + 28) + 84 + 12);
  EXPECT_EQ(ToBytes(place), frozen);

  CPlaceItem read;
  EXPECT_TRUE(ReadsWhole(read, frozen));
  // The note ID was set to 8 but is not written, so the reader keeps its default.
  EXPECT_EQ(read.GetNoteID(), -1);
  ASSERT_EQ(read.GetRelationCount(), 1);
  EXPECT_EQ(read.GetRelationAt(0)->GetParentPlaceID(), 3);
  EXPECT_EQ(read.GetRadius(), 100);
  EXPECT_EQ(ToBytes(read), frozen);
}

TEST(PlaceRecord, Version1KeepsTheLocationDefaults) {
  const std::vector<BYTE> frozen = LoadFixture("PlaceRecordV1.hex");
  CPlaceItem read;
  EXPECT_TRUE(ReadsWhole(read, frozen));
  EXPECT_EQ(read.GetCaption(), CString(u"Home"));
  EXPECT_TRUE(read.GetHideFromItemProps());
  EXPECT_FALSE(read.HasOpenHours());
  // A version 1 record ends before the location, so these values are the ones a new context has,
  // not ones read from the bytes.
  EXPECT_EQ(read.GetLatitude(), -999.0);
  EXPECT_EQ(read.GetLongitude(), -999.0);
  EXPECT_EQ(read.GetRadius(), -1);
  EXPECT_EQ(read.GetVer(), 2);
}

TEST(PlaceRecord, ShortAndHostileRecordsLeaveTheContextAlone) {
  const std::vector<BYTE> frozen = LoadFixture("PlaceRecordV2.hex");
  CPlaceItem target;
  target.SetCaption(u"kept");
  target.AddRelation(new CPlaceRelationItem);
  const std::vector<BYTE> before = ToBytes(target);
  // Tries each proper prefix, from no bytes up to one short of the whole, so that a cut inside any
  // field is covered.
  for (size_t length = 0; length < frozen.size(); ++length)
    EXPECT_EQ(target.FromByteArray(frozen.data(), frozen.data() + length), nullptr) << length;
  std::vector<BYTE> hostile = frozen;
  // Offset of the relation count, 204: among the parts are 12 bytes of caption (6 characters), the
  // 84 of the opening hours and 76 of UID (38 characters). The assertion below stops the test if
  // the layout no longer fits this sum.
  const size_t countAt = 4 + 4 + 12 + 12 + 84 + 4 + 76 + 8;
  ASSERT_EQ(hostile[countAt], 1);
  // The count is stored low byte first, so this changes its highest byte and asks for far more
  // relations than there are bytes left.
  hostile[countAt + 3] = 0x10;  // 0x10000001 relations
  EXPECT_EQ(target.FromByteArray(hostile.data(), hostile.data() + hostile.size()), nullptr);
  hostile = frozen;
  hostile[0] = 3;  // a version this program does not know
  EXPECT_EQ(target.FromByteArray(hostile.data(), hostile.data() + hostile.size()), nullptr);
  // Compares the whole record, since a refused read must not have replaced the caption or dropped
  // the relation on its way.
  EXPECT_EQ(ToBytes(target), before);
}

TEST(PlaceRecord, EmptyUIDAndNullRelationsOnWriting) {
  CPlaceItem place;
  place.AddRelation(nullptr);
  place.AddRelation(new CPlaceRelationItem);
  // Only the real relation counts, with 12 bytes; the null one is passed over in the size and in
  // the writing. Caption, UID and opening hours add nothing yet.
  EXPECT_EQ(place.GetByteSize(), 56u + 12);
  CPlaceItem read;
  EXPECT_TRUE(ReadsWhole(read, ToBytes(place)));
  EXPECT_EQ(read.GetRelationCount(), 1);
  // No UID was set above, yet the context read back has one of full length.
  EXPECT_EQ(read.GetUID().GetLength(), 38);
}

TEST(OpenHours, BitsStatesAndArrays) {
  CPlaceItem place;
  // The state is 1 for always open, -1 for never open and 0 for a mixture; a new context is always
  // open.
  EXPECT_EQ(place.GetOpenHoursState(), 1);
  EXPECT_TRUE(place.IsOpenOnDay(3));
  EXPECT_TRUE(place.IsOpenAt(40000.3));
  place.SetNoOpenHours();
  EXPECT_EQ(place.GetOpenHoursState(), -1);
  EXPECT_FALSE(place.IsOpenOnDay(0));
  place.SetAllOpenHours();
  EXPECT_EQ(place.GetOpenHoursState(), 1);

  int values[OPEN_HOURS_SLOTS];
  // In the array 1 stands for closed and 0 for open, the reverse of the bitmap.
  for (int& v : values) v = 1;
  // With 96 slots a day, 249 is slot 57 of day 2, and 57 * 15 minutes is 14:15. Days count from
  // Sunday as 0.
  values[249] = 0;  // Tuesday 14:15-14:29
  place.SetOpenHoursArray(values);
  EXPECT_EQ(place.GetOpenHours()[31], 0x40);
  EXPECT_EQ(place.GetOpenHoursState(), 0);
  // 2010-01-05 was a Tuesday.
  const DATE tuesday = 40183.0;
  EXPECT_TRUE(place.IsOpenAt(tuesday + (14 * 60 + 20) / 1440.0));
  // 14:30 already belongs to the next slot, which is closed.
  EXPECT_FALSE(place.IsOpenAt(tuesday + (14 * 60 + 30) / 1440.0));
  // A week later the same slots apply, and 14:14 is the last minute before the open one.
  EXPECT_FALSE(place.IsOpenAt(tuesday + 7 + (14 * 60 + 14) / 1440.0));
  EXPECT_TRUE(place.IsOpenOnDay(2));
  EXPECT_FALSE(place.IsOpenOnDay(3));
  int back[OPEN_HOURS_SLOTS];
  place.GetOpenHoursArray(back);
  EXPECT_EQ(std::vector<int>(back, back + OPEN_HOURS_SLOTS), std::vector<int>(values, values + OPEN_HOURS_SLOTS));
  {
    platform::ScopedTestClock clock(tuesday + (14 * 60 + 29) / 1440.0);
    EXPECT_TRUE(place.IsOpenNow());
  }
  {
    // 0.75 of a day is 18:00, outside the open quarter of an hour.
    platform::ScopedTestClock clock(tuesday + 0.75);
    EXPECT_FALSE(place.IsOpenNow());
  }
}

TEST(PlaceItem, CopyNormalisesFlagsAndClonesRelations) {
  CPlaceItem place;
  place.SetID(4);
  // An odd true value on purpose: the copy must hold exactly TRUE.
  place.SetHideFromTodo(7);
  place.SetNoOpenHours();
  place.AddRelation(new CPlaceRelationItem);
  CPlaceItem copy;
  // The target starts with a relation of its own, which CopyTo has to replace; if it only added,
  // the count would be 2.
  copy.AddRelation(new CPlaceRelationItem);
  place.CopyTo(&copy);
  EXPECT_EQ(copy.GetID(), 4);
  EXPECT_EQ(copy.GetHideFromTodo(), TRUE);
  EXPECT_EQ(copy.GetOpenHoursState(), -1);
  ASSERT_EQ(copy.GetRelationCount(), 1);
  // The copy has its own relation object, so neither context depends on the other's.
  EXPECT_NE(copy.GetRelationAt(0), place.GetRelationAt(0));
}

// A list of contexts 1..n; open ones are open every day, closed ones never.
class Contexts {
 public:
  CPlaceItem* Add(LONG id, bool open) {
    auto* place = new CPlaceItem;
    place->SetID(id);
    if (!open) place->SetNoOpenHours();
    list.Add(place);
    return place;
  }
  // The relation is kept by the including context and names the included one. The parent must
  // already be in the list, as it is looked up here and used at once.
  void Include(LONG parent, LONG child) {
    auto* relation = new CPlaceRelationItem;
    relation->SetPlaceID(child);
    relation->SetParentPlaceID(parent);
    list.FindByID(parent)->AddRelation(relation);
  }
  // The caller owns the set that is built. A null set, which means no restriction, comes back as
  // an empty one here, so tests that care about the difference call the list directly. The
  // insertion also checks that no ID was listed twice.
  std::set<LONG> SetOf(LONG id, BOOL anyTime = FALSE, int day = 2) {
    std::unique_ptr<CIntList> set(list.BuildIncludedPlaceSet(list.FindByID(id), anyTime, day));
    std::set<LONG> ids;
    for (int i = 0; set && i < set->GetCount(); ++i) EXPECT_TRUE(ids.insert(set->GetAt(i)).second);
    return ids;
  }
  CPlaceItems list;
};

TEST(IncludedPlaces, CyclesAreWalkedOnce) {
  Contexts c;
  c.Add(1, true);
  c.Add(2, true);
  c.Include(1, 2);
  c.Include(2, 1);
  // The way back from 2 to 1 ends there, and neither is listed twice.
  EXPECT_EQ(c.SetOf(1), (std::set<LONG>{1, 2}));
}

TEST(IncludedPlaces, ChainsStopAtDepth100) {
  Contexts c;
  for (LONG id = 1; id <= 150; ++id) c.Add(id, true);
  for (LONG id = 1; id < 150; ++id) c.Include(id, id + 1);
  const std::set<LONG> set = c.SetOf(1);
  // The start counts as the first level, so 1 to 100 join and 101 is no longer reached.
  EXPECT_EQ(set.size(), 100u);
  EXPECT_EQ(*set.rbegin(), 100);
}

TEST(IncludedPlaces, ClosedContextsPassOnTheirInclusions) {
  Contexts c;
  c.Add(1, false);
  c.Add(2, true);
  c.Include(1, 2);
  // The closed context is missing from its own set, but what it includes is still found through
  // it.
  EXPECT_EQ(c.SetOf(1), (std::set<LONG>{2}));
  EXPECT_EQ(c.SetOf(1, TRUE, -1), (std::set<LONG>{1, 2})) << "any time, no day";
  // No context given: the union over all, or no restriction at all.
  EXPECT_EQ(std::unique_ptr<CIntList>(c.list.BuildIncludedPlaceSet(nullptr, TRUE, -1)), nullptr);
  // With a day given, no context means the union of what is open on it: only 2, so the count is 1.
  std::unique_ptr<CIntList> all(c.list.BuildIncludedPlaceSet(nullptr, FALSE, 2));
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->GetCount(), 1);
}

TEST(IncludedPlaces, ManyClosedContextsIncludingEachOtherFinish) {
  // Every closed context includes every other: the plain walk would follow
  // about 40^100 paths.
  Contexts c;
  for (LONG id = 1; id <= 40; ++id) c.Add(id, false);
  c.Add(41, true);
  for (LONG a = 1; a <= 40; ++a)
    for (LONG b = 1; b <= 41; ++b)
      if (a != b) c.Include(a, b);
  // Only 41 is open. That the call returns at all is the real test: closed contexts never enter
  // the set, so the walk has to remember them in some other way.
  EXPECT_EQ(c.SetOf(1), (std::set<LONG>{41}));
}

// The walk as plainly written, without remembering closed contexts.
void PlainWalk(const CPlaceItems& list, const CPlaceItem* place, CIntList* set, int day, int* depth) {
  // Only open contexts ever enter the set, so a cycle of closed ones is ended by the depth alone.
  if (set->Contains(place->GetID()) || *depth >= 100) return;
  ++*depth;
  if (place->IsOpenOnDay(day)) set->Add(place->GetID());
  for (int i = 0; i < place->GetRelationCount(); ++i)
    if (const CPlaceItem* next = list.FindByID(place->GetRelationAt(i)->GetPlaceID()))
      PlainWalk(list, next, set, day, depth);
  // The depth is that of the current path, not the number of contexts visited, so it goes down
  // again on the way back.
  --*depth;
}

TEST(IncludedPlaces, SameSetsAsThePlainWalk) {
  // The fixed seed gives the same graphs on each run, so the round named in a failure can be
  // repeated.
  std::mt19937 random(20100105);
  for (int round = 0; round < 500; ++round) {
    Contexts c;
    // Between 2 and 10 contexts, of which about a third are open.
    const int n = 2 + static_cast<int>(random() % 9);
    std::vector<bool> open(static_cast<size_t>(n) + 1);
    for (LONG id = 1; id <= n; ++id) c.Add(id, open[static_cast<size_t>(id)] = random() % 3 == 0);
    // Closed contexts include each other only "downwards" here, so that the
    // plain walk stays small enough to run; diamonds and cycles through open
    // contexts remain.
    for (LONG a = 1; a <= n; ++a)
      for (LONG b = 1; b <= n; ++b)
        if (random() % 3 == 0 && (open[static_cast<size_t>(a)] || open[static_cast<size_t>(b)] || a < b))
          c.Include(a, b);
    for (LONG start = 1; start <= n; ++start) {
      CIntList plain;
      int depth = 0;
      PlainWalk(c.list, c.list.FindByID(start), &plain, 2, &depth);
      std::unique_ptr<CIntList> fast(c.list.BuildIncludedPlaceSet(c.list.FindByID(start), FALSE, 2));
      // The same contexts; the order in which they join may differ, as the
      // plain walk also re-enters contexts that are still being walked.
      std::set<LONG> expected, actual;
      for (int i = 0; i < plain.GetCount(); ++i) expected.insert(plain.GetAt(i));
      for (int i = 0; i < fast->GetCount(); ++i) actual.insert(fast->GetAt(i));
      ASSERT_EQ(actual, expected) << "round " << round;
      // The sets above would hide an ID listed twice; the equal counts rule that out.
      EXPECT_EQ(fast->GetCount(), plain.GetCount());
    }
  }
}

TEST(IncludedPlaces, SetsPerSelectedIDSkipRepeatsAndMarkers) {
  Contexts c;
  c.Add(5, true);
  c.Add(6, true);
  c.Include(5, 6);
  CIntList selected;
  for (LONG id : {5, NO_CONTEXT_ID, 5, 99}) selected.Add(id);
  // One slot for each selected ID is enough, since a repeat can only lower the number used.
  CIntList** sets = new CIntList*[4];
  CIntList all;
  // Four IDs are selected and three slots are used. Only the first has a set, with 5 and the 6 it
  // includes; 99 is in no list.
  EXPECT_EQ(c.list.BuildIncludedPlaceSets(sets, &all, selected, FALSE, 2), 3);
  ASSERT_NE(sets[0], nullptr);
  EXPECT_EQ(sets[0]->GetCount(), 2);
  EXPECT_EQ(sets[1], nullptr);
  EXPECT_EQ(sets[2], nullptr);
  EXPECT_EQ(all.GetCount(), 2);
  sets[1] = PLACE_SET_NONE;  // as the list builder's caller marks "(none)"
  // Freeing has to cope with a real set, the marker and a null slot side by side.
  CPlaceItems::FreeIncludedPlaceSets(sets, 3);
}

TEST(PlaceItems, Lookups) {
  Contexts c;
  CPlaceItem* office = c.Add(1, true);
  office->SetCaption(u"Office");
  office->SetUID(u"{ABC}");
  CPlaceItem* lower = c.Add(2, true);
  lower->SetCaption(u"office");
  EXPECT_EQ(c.list.FindByID(0), nullptr);
  EXPECT_EQ(c.list.FindByUID(u"{abc}"), office);
  EXPECT_EQ(c.list.FindByUID(u""), nullptr);
  EXPECT_EQ(c.list.FindByCaption(u"office", 0), lower) << "exact match first";
  // The second argument leaves out one ID. Without context 2 there is no exact match, so the one
  // that differs in case is taken.
  EXPECT_EQ(c.list.FindByCaption(u"office", 2), office) << "then ignoring case";
  EXPECT_EQ(c.list.FindByCaption(u"OFFICE", 0), office);
  EXPECT_EQ(c.list.FindByCaption(u"Home", 0), nullptr);
}

TEST(PlaceItems, ReplaceAndRemoveRelations) {
  Contexts c;
  c.Add(1, true);
  c.Add(2, true);
  c.Add(3, true);
  c.Include(1, 2);
  c.Include(2, 3);
  c.Include(3, 2);
  // The new ID has to reach the context itself, the relations of others that name it, and the
  // parent ID in its own relations.
  c.list.ReplacePlaceID(2, 20);
  EXPECT_NE(c.list.FindByID(20), nullptr);
  EXPECT_EQ(c.list.FindByID(1)->GetRelationAt(0)->GetPlaceID(), 20);
  EXPECT_EQ(c.list.FindByID(20)->GetRelationAt(0)->GetParentPlaceID(), 20);
  // Relations go in both directions: those of 1 and 3 that lead to 20, and the one of 20 that
  // leads to 3.
  c.list.RemoveRelationsTo(c.list.FindByID(20));
  EXPECT_EQ(c.list.FindByID(1)->GetRelationCount(), 0);
  EXPECT_EQ(c.list.FindByID(20)->GetRelationCount(), 0);
  EXPECT_EQ(c.list.FindByID(3)->GetRelationCount(), 0);
  c.list.RemoveByID(3, TRUE);
  EXPECT_EQ(c.list.GetCount(), 2);
}

class SavingStore : public IModelStore {
 public:
  HRESULT GetNextVersion(LONGLONG* version) override {
    *version = next++;
    return S_OK;
  }
  HRESULT SavePlace(CPlaceItem* place) override {
    // Noted before the outcome is known, so a refused context is in the list as well.
    saved.push_back(place->GetID());
    return place->GetID() == failId ? E_FAIL : S_OK;
  }
  HRESULT SaveViewIndex(CTodoViewIndexItem*) override { return S_OK; }
  LONGLONG next = 50;
  LONG failId = -1;
  std::vector<LONG> saved;
};

TEST(PlaceItems, AssignMissingUIDs) {
  Contexts c;
  c.Add(1, true);                    // no UID: gets one, saved
  c.Add(2, true)->SetUID(u"{X}");    // UID, no version: saved
  CPlaceItem* third = c.Add(3, true);
  third->SetUID(u"{Y}");
  third->SetVer(4);                  // left alone
  SavingStore store;
  EXPECT_EQ(c.list.AssignMissingUIDs(&store), S_OK);
  EXPECT_EQ(store.saved, (std::vector<LONG>{1, 2}));
  EXPECT_EQ(c.list.FindByID(1)->GetUID().GetLength(), 38);
  // Each saved context gets a stamp of its own: 50 went to the first, 51 to this one.
  EXPECT_EQ(c.list.FindByID(2)->GetVer(), 51);
  // Without a store the call does nothing that could fail and reports success.
  EXPECT_EQ(c.list.AssignMissingUIDs(nullptr), S_OK);
  c.Add(4, true);
  c.Add(5, true);
  store.failId = 4;
  store.saved.clear();
  EXPECT_EQ(c.list.AssignMissingUIDs(&store), E_FAIL);
  // The first failure ends the run: 5 also lacks a UID but is not tried.
  EXPECT_EQ(store.saved, (std::vector<LONG>{4}));
  // The refused context keeps what the file has: no UID, no version.
  EXPECT_TRUE(c.list.FindByID(4)->IsUIDEmpty());
  EXPECT_EQ(c.list.FindByID(4)->GetVer(), 0);
}

}  // namespace
