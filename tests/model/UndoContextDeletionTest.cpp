// Deleting a context that tasks hold, with its undo step: the store takes
// the tasks' links with the context, and the undo gives them back.
#include "tests/model/CompletionFixture.h"

#include <set>
#include <string>

namespace {

using ::testing::IsEmpty;

// Contexts Office and Desk; tasks A (Office), B (Office, Desk) with B1
// (Office), and C (Desk).
struct HeldContextWorld : CompletionWorld {
  HeldContextWorld() {
    office = AddContext(10, u"Office");
    AddContext(11, u"Desk");
    CTodoItem* a = build.Add(u"A");
    b = build.Add(u"B");
    CTodoItem* b1 = build.Add(u"B1", b);
    CTodoItem* c = build.Add(u"C");
    CTreeBuilder::Link(a, 10);
    CTreeBuilder::Link(b, 10);
    CTreeBuilder::Link(b, 11);
    CTreeBuilder::Link(b1, 10);
    CTreeBuilder::Link(c, 11);
    GiveUIDs();
    store.Import(tree);
    store.ImportPlaces(places);
  }
  CTodoItem* FindCaption(const std::string& caption) {
    std::pair<const std::string*, CTodoItem*> search{&caption, nullptr};
    tree.TraversePreOrder(
        [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
          auto* s = static_cast<std::pair<const std::string*, CTodoItem*>*>(context);
          if (item->GetCaption().ToUtf8() != *s->first) return 0;
          s->second = item;
          return 1;
        },
        nullptr, &search);
    return search.second;
  }
  void ExpectLinks(const std::set<std::string>& expected, const std::string& where) {
    CompletionWorld::ExpectLinks(TodoLinkKind::kPlace, expected, where);
  }

  CPlaceItem* office = nullptr;
  CTodoItem* b = nullptr;
};

// Undo gives the tasks that held the context their links back, in the file
// and in memory, each with a new stamp, and the context its own ID; redo
// takes the links again, and so on. Also when a holder came back under
// another ID since (B with B1, deleted after the context and brought back
// by a store that gave their rows new IDs, or B alone under a new ID as
// another task holds its old one now): it is found by its UID, and the
// task on its old ID gets no link.
TEST(UndoContextDeletionTest, TheTasksThatHeldTheContextGetTheirLinksBack) {
  enum class Holders { kOwnIDs, kNewRowIDs, kIDTaken };
  const struct {
    const char* name;
    Holders holders;
  } cases[] = {
      {"every task under its own ID", Holders::kOwnIDs},
      {"B and B1 back under other IDs", Holders::kNewRowIDs},
      {"B back under another ID, its own held by another task", Holders::kIDTaken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<std::string> all = {"A>Office", "B>Office", "B>Desk", "B1>Office", "C>Desk"};
    std::set<std::string> withoutOffice = {"B>Desk", "C>Desk"};
    const std::set<std::string> holders = {"A", "B", "B1"};
    HeldContextWorld w;
    const LONG officeId = w.office->GetID();
    ASSERT_NO_FATAL_FAILURE(w.DeleteContext(w.office));
    w.ExpectLinks(withoutOffice, "deleted");
    if (c.holders != Holders::kOwnIDs) {
      const LONG oldB = w.b->GetID();
      ASSERT_EQ(w.Delete(w.b), S_OK);
      if (c.holders == Holders::kNewRowIDs) {
        w.store.keepIds = false;  // the task rows come back under new IDs
      } else {
        CTodoItem* other = w.AddWrittenElsewhere(oldB, u"Other");
        CTreeBuilder::Link(other, 11);
        w.store.ImportItem(other);
        all.insert("Other>Desk");
        withoutOffice.insert("Other>Desk");
      }
      ASSERT_EQ(w.Undo(), S_OK);
      w.store.keepIds = true;
      ASSERT_NE(w.FindCaption("B"), nullptr);
      ASSERT_NE(w.FindCaption("B")->GetID(), oldB);
      if (c.holders == Holders::kNewRowIDs) {
        ASSERT_EQ(w.Find(oldB), nullptr) << "no task has B's old ID";
      }
      w.ExpectLinks(withoutOffice, "B back");
    }

    const LONGLONG untouched = w.FindCaption("C")->GetVer();
    LONGLONG stampBefore = 0;
    ASSERT_EQ(w.store.GetNextVersion(&stampBefore), S_OK);
    ASSERT_EQ(w.Undo(), S_OK);
    w.ExpectLinks(all, "undone");
    const CPlaceItem* restored = w.places.FindByID(officeId);
    ASSERT_NE(restored, nullptr) << "the context is back under its own ID";
    EXPECT_EQ(restored->GetCaption().ToUtf8(), "Office");
    for (const std::string& holder : holders) EXPECT_GT(w.FindCaption(holder)->GetVer(), stampBefore) << holder;
    EXPECT_EQ(w.FindCaption("C")->GetVer(), untouched) << "C did not hold the context";

    ASSERT_EQ(w.Redo(), S_OK);
    EXPECT_EQ(w.places.FindByID(officeId), nullptr);
    w.ExpectLinks(withoutOffice, "redone");
    ASSERT_EQ(w.Undo(), S_OK);
    EXPECT_NE(w.places.FindByID(officeId), nullptr);
    w.ExpectLinks(all, "undone again");
  }
}

}  // namespace
