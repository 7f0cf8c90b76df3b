/*
 * Checks how CTodoTree writes changes through a storage provider and what stays in memory when a
 * write is refused. The fixture grows a four-task tree, and CTreeTestProvider records the saved
 * items and place links and can be told to fail a given save or the commit. Most tests change
 * tasks, call a tree operation, then compare the recorded ids with the flags, UIDs, versions and
 * links left on the tasks. Reminders go to a text file instead, which is read back and compared
 * exactly.
 */
#include "model/TodoTree.h"

#include "model/ModelHost.h"
#include "model/ReminderItem.h"
#include "platform/base/Utf.h"
#include "platform/system/File.h"
#include "storage/TextFile.h"
#include "tests/model/TreeBuilder.h"
#include "tests/model/TreeTestProvider.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// A(A1, A2), B
class TodoTreeSavingTest : public ::testing::Test {
 protected:
  // The order of adding matters: saves are expected in the order A, A1, A2, B, and the reminder
  // test relies on A1 having id 2.
  void SetUp() override {
    a = build.Add(u"A");
    a1 = build.Add(u"A1", a);
    a2 = build.Add(u"A2", a);
    b = build.Add(u"B");
  }
  // Must stay ahead of build, which is initialised from it; members are initialised in the order
  // of declaration.
  CTodoTree tree;
  CTreeBuilder build{tree};
  CTreeTestProvider provider;
  CTodoItem *a, *a1, *a2, *b;
};

TEST_F(TodoTreeSavingTest, SavesDirtyItemsEachWithItsOwnStamp) {
  a1->SetDirty();
  b->SetDirty();
  ASSERT_EQ(tree.SaveDirtyItems(&provider), S_OK);
  ASSERT_EQ(provider.SavedIds(), (std::vector<LONG>{a1->GetID(), b->GetID()}));
  // Stamps rise in save order instead of being shared by the run, and the task in memory carries
  // the stamp that was saved.
  EXPECT_LT(provider.savedItems[0].ver, provider.savedItems[1].ver);
  EXPECT_EQ(b->GetVer(), provider.savedItems[1].ver);
  EXPECT_FALSE(a1->IsDirty());
  EXPECT_FALSE(b->IsDirty());
}

TEST_F(TodoTreeSavingTest, StopsAtTheFirstFailingSave) {
  a1->SetDirty();
  a2->SetDirty();
  b->SetDirty();
  // Counted from 0: the save of A1 succeeds and that of A2 fails. B is not saved either, and both
  // stay dirty.
  provider.failItemSave = 1;
  EXPECT_EQ(tree.SaveDirtyItems(&provider), E_FAIL);
  EXPECT_EQ(provider.SavedIds(), (std::vector<LONG>{a1->GetID()}));
  EXPECT_FALSE(a1->IsDirty());
  EXPECT_TRUE(a2->IsDirty());
  EXPECT_TRUE(b->IsDirty());
}

TEST_F(TodoTreeSavingTest, WithoutAnyProviderNothingIsSaved) {
  a1->SetDirty();
  // Without a provider the two calls differ: saving dirty items reports E_POINTER, while assigning
  // UIDs returns S_OK and assigns nothing.
  EXPECT_EQ(tree.SaveDirtyItems(), E_POINTER);
  EXPECT_TRUE(a1->IsDirty());
  EXPECT_EQ(tree.AssignMissingUIDs(nullptr), S_OK);
  EXPECT_TRUE(a1->IsUIDEmpty());
}

TEST_F(TodoTreeSavingTest, ClearsDirtyAndOptionallyDeletedFlags) {
  a2->SetDirty();
  a2->SetDeleted(TRUE);
  tree.ClearDirtyFlags(FALSE);
  EXPECT_FALSE(a2->IsDirty());
  EXPECT_TRUE(a2->IsDeleted());
  tree.ClearDirtyFlags(TRUE);
  EXPECT_FALSE(a2->IsDeleted());
  EXPECT_TRUE(provider.savedItems.empty());
}

TEST_F(TodoTreeSavingTest, ResetsPrioritiesOfChangedItemsOnly) {
  a1->SetImportance(150);
  b->SetUrgency(0);
  ASSERT_EQ(tree.ResetPriorities(&provider), S_OK);
  EXPECT_EQ(provider.SavedIds(), (std::vector<LONG>{a1->GetID(), b->GetID()}));
  EXPECT_EQ(a1->GetImportance(), 100);
  EXPECT_EQ(b->GetUrgency(), 100);
}

TEST_F(TodoTreeSavingTest, AssignsMissingUIDs) {
  a->SetUID(u"kept");  // with a UID and a version: left alone
  a->SetVer(4);
  // A UID alone does not exempt a task: A also has a version, while A1 must still be saved to get
  // one.
  a1->SetUID(u"unsaved");  // with a UID but never stamped: saved
  // A2 and B have no UID: a new one, saved.
  ASSERT_EQ(tree.AssignMissingUIDs(&provider), S_OK);
  EXPECT_EQ(provider.SavedIds(), (std::vector<LONG>{a1->GetID(), a2->GetID(), b->GetID()}));
  EXPECT_EQ(a->GetUID(), u"kept");
  EXPECT_EQ(a->GetVer(), 4);
  EXPECT_EQ(a1->GetUID(), u"unsaved");
  EXPECT_FALSE(a2->IsUIDEmpty());
  EXPECT_FALSE(b->IsUIDEmpty());
  EXPECT_NE(a2->GetUID(), b->GetUID());
}

// What the file does not keep, memory does not keep either: a refused save
// leaves its task (and the ones after it) without a UID, a refused commit
// every task of the run.
TEST_F(TodoTreeSavingTest, AssignedUIDsTheFileRefusesGoAgain) {
  a->SetUID(u"kept");
  a->SetVer(4);
  // Names the tasks with neither UID nor stamp, so it shows that a rollback takes back the version
  // along with the UID.
  const auto unassigned = [this] {
    std::string out;
    for (CTodoItem* item : {a1, a2, b})
      if (item->IsUIDEmpty() && item->GetVer() == 0) out += platform::Utf16ToUtf8(item->GetCaption().GetString()) + " ";
    return out;
  };
  provider.failItemSave = 1;
  EXPECT_EQ(tree.AssignMissingUIDs(&provider), E_FAIL);
  EXPECT_EQ(unassigned(), "A2 B ");
  EXPECT_FALSE(a1->IsUIDEmpty());

  // Puts A1 back to its state before the first run, so all three tasks need a UID again; -1 turns
  // the item failure off and leaves the commit to fail.
  a1->SetUID(u"");
  a1->SetVer(0);
  provider.failItemSave = -1;
  provider.failCommit = true;
  EXPECT_EQ(tree.AssignMissingUIDs(&provider), E_FAIL);
  EXPECT_EQ(unassigned(), "A1 A2 B ");
  EXPECT_EQ(a->GetUID(), u"kept");
  EXPECT_EQ(a->GetVer(), 4);
}

TEST_F(TodoTreeSavingTest, ReplacesAContextInEveryItem) {
  CTreeBuilder::Link(a1, 5);            // moved to 6
  CTreeBuilder::Link(b, 5);             // already links 6: the old link goes
  CTreeBuilder::Link(b, 6);
  // A1's link changes from 5 to 6 and is saved as live. B already has 6, so its link to 5 is saved
  // as deleted rather than becoming a duplicate.
  ASSERT_EQ(tree.ReplacePlace(5, 6, &provider), S_OK);
  ASSERT_EQ(provider.savedPlaces.size(), 2u);
  EXPECT_EQ(provider.savedPlaces[0].placeId, 6);
  EXPECT_FALSE(provider.savedPlaces[0].deleted);
  EXPECT_EQ(provider.savedPlaces[1].placeId, 5);
  EXPECT_TRUE(provider.savedPlaces[1].deleted);
  EXPECT_EQ(provider.SavedIds(), (std::vector<LONG>{a1->GetID(), b->GetID()}));
  EXPECT_FALSE(tree.IsPlaceUsed(5));
  EXPECT_EQ(b->GetPlaceCount(), 1);
}

TEST_F(TodoTreeSavingTest, SetsAndRestoresTheContextsOfASubtree) {
  CTreeBuilder::Link(a, 5);
  CTreeBuilder::Link(a1, 5);
  CTreeBuilder::Link(a1, 6);
  // Links are replaced, not added to: A goes from 5 to 6 and 7, A1 from 5 and 6 to 6 and 7, A2
  // from none to both.
  CIntList target;
  target.Add(6);
  target.Add(7);
  CPlaceListMap saved;
  ASSERT_EQ(tree.SetSubtreePlaces(a, &target, &saved, nullptr, &provider), S_OK);
  for (CTodoItem* item : {a, a1, a2}) {
    std::unique_ptr<CIntList> ids(item->GetPlaceIDs());
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->GetCount(), 2);
    EXPECT_TRUE(ids->Contains(6) && ids->Contains(7));
  }
  EXPECT_EQ(provider.SavedIds(), (std::vector<LONG>{a->GetID(), a1->GetID(), a2->GetID()}));
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved[a->GetID()].GetCount(), 1);
  EXPECT_EQ(saved[a1->GetID()].GetCount(), 2);
  // The count comes first because operator[] on the next line would create a missing entry and
  // hide its absence.
  ASSERT_EQ(saved.count(a2->GetID()), 1u) << "A2 had no links: kept as an empty list";
  EXPECT_EQ(saved[a2->GetID()].GetCount(), 0);

  provider.savedItems.clear();
  // The map filled above now goes in as the lists to restore, with no target: A gets 5 back and A2
  // loses both links.
  ASSERT_EQ(tree.SetSubtreePlaces(a, nullptr, nullptr, &saved, &provider), S_OK);
  std::unique_ptr<CIntList> aIds(a->GetPlaceIDs());
  ASSERT_TRUE(aIds);
  EXPECT_EQ(aIds->GetCount(), 1);
  EXPECT_TRUE(aIds->Contains(5));
  EXPECT_EQ(a1->GetPlaceCount(), 2);
  EXPECT_EQ(a2->GetPlaceCount(), 0);
  EXPECT_EQ(provider.SavedIds().size(), 3u);
  EXPECT_EQ(b->GetPlaceCount(), 0);  // outside the subtree
}

// A task with no list kept (one added to the subtree since, say) keeps its
// links; an empty list kept takes them away.
TEST_F(TodoTreeSavingTest, RestoringLeavesATaskWithNoListKeptAsItIs) {
  CTreeBuilder::Link(a, 5);
  CTreeBuilder::Link(a1, 6);
  CTreeBuilder::Link(a2, 7);
  CPlaceListMap kept;
  kept[a1->GetID()] = CIntList();
  ASSERT_EQ(tree.SetSubtreePlaces(a, nullptr, nullptr, &kept, &provider), S_OK);
  EXPECT_EQ(a->GetPlaceCount(), 1);
  EXPECT_EQ(a1->GetPlaceCount(), 0);
  EXPECT_EQ(a2->GetPlaceCount(), 1);
  EXPECT_EQ(provider.SavedIds(), std::vector<LONG>{a1->GetID()});
}

TEST_F(TodoTreeSavingTest, AFailedLinkSaveKeepsTheLink) {
  CTreeBuilder::Link(a2, 5);
  // The very first link save fails. The link must then stay undeleted in memory, and the task
  // itself is not saved.
  provider.failPlaceSave = 0;
  CPlaceListMap none;
  none[a2->GetID()] = CIntList();  // A2 restored to no links
  EXPECT_EQ(tree.SetSubtreePlaces(a2, nullptr, nullptr, &none, &provider), E_FAIL);
  ASSERT_EQ(a2->GetPlaceCount(), 1);
  EXPECT_FALSE(a2->GetPlace(0)->IsDeleted());
  EXPECT_TRUE(provider.savedItems.empty());
}

// Binary mode keeps CR LF pairs as written, which the exact comparison needs.
std::string ReadNarrow(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(TodoTreeSavingTest, WritesTheActiveRemindersOfNewerItems) {
  auto addReminder = [](CTodoItem* item, LONG id, LONG state) {
    auto* reminder = new CReminderItem;
    reminder->SetID(id);
    reminder->SetTodoItemID(item->GetID());
    reminder->SetReminderDateTime(45000.5);
    reminder->SetNextAlertDateTime(45000.75);
    reminder->SetReminderState(state);
    item->SetReminder(std::unique_ptr<CReminderItem>(reminder));
  };
  addReminder(a1, 11, 1);
  a1->SetVer(10);
  addReminder(a2, 12, 1);
  a2->SetVer(3);  // not newer
  addReminder(b, 13, 2);
  b->SetVer(10);  // not active
  const std::filesystem::path path = vorbel::test::TempDir() / "reminders.txt";
  {
    std::u16string platformPath = path.u16string();
    for (char16_t& unit : platformPath)
      if (unit == u'/') unit = u'\\';
    // The enclosing block ends this object's life before the text is read back.
    CTextFile file(platformPath.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    file.SetUTF8(TRUE);
    int count = -1;
    ASSERT_EQ(tree.WriteReminderInfos(&file, 5, &count), S_OK);
    EXPECT_EQ(count, 1);
  }
  // The fields are reminder id, task id and the two dates with nine decimals. Only A1 passes: its
  // version 10 is above the limit of 5 and its reminder state is 1.
  EXPECT_EQ(ReadNarrow(path), "11,2,45000.500000000,45000.750000000\r\n");
  // Starts at -1 so that the 0 shows the count is set even when the call fails.
  int count = -1;
  EXPECT_EQ(tree.WriteReminderInfos(nullptr, 5, &count), E_POINTER);
  EXPECT_EQ(count, 0);
}

}  // namespace
