// The Windows CE database stores on the paths that only large calls and old
// files take: a tree of more than 200 new tasks and a list of more than 99
// notes inserted in one call (the rows go in in batches, the recordsets
// emptied between them), and a file of an older release whose legacy columns
// stand between UID and the version columns, read into tasks.
#include "model/ColorCodingItem.h"
#include "model/NoteItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoTree.h"
#include "tests/stores/CeStoreTest.h"

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorbel::test {
namespace {

using CeBatchTest = CeStoreTest;

std::u16string CaptionOf(const char16_t* stem, int number) {
  return stem + platform::Utf8ToUtf16(std::to_string(number));
}

// 250 top-level tasks (a batch of 200 within the top level); the first has
// 450 subtasks (batches after the 200th, the 400th and the last); every 5th
// subtask has a context link, every 7th a reminder, every 11th a colour
// coding.
constexpr int kTopLevel = 250;
constexpr int kSubtasks = 450;

void FillTree(CTodoTree* tree) {
  for (int i = 0; i < kTopLevel; ++i) {
    auto* top = new CTodoItem();
    top->SetCaption(CaptionOf(u"top ", i).c_str());
    top->SetItemIndex(i);
    top->SetParentItemID(0);
    tree->Add(top);
  }
  CTodoItem* first = tree->GetAt(0);
  for (int i = 0; i < kSubtasks; ++i) {
    auto* sub = new CTodoItem(first);
    sub->SetCaption(CaptionOf(u"sub ", i).c_str());
    sub->SetItemIndex(i);
    if (i % 5 == 0) {
      auto* link = new CTodoItemPlace();
      link->SetPlaceID(100 + i);
      sub->AddPlace(link);
    }
    if (i % 7 == 0) {
      auto* reminder = new CReminderItem();
      reminder->SetReminderDateTime(40000.0 + i);
      sub->SetReminder(std::unique_ptr<CReminderItem>(reminder));
    }
    if (i % 11 == 0) {
      auto* coding = new CColorCodingItem();
      coding->SetFontColor(i);
      sub->SetColorCoding(std::unique_ptr<CColorCodingItem>(coding));
    }
    first->AddChild(std::unique_ptr<CTodoItem>(sub));
  }
}

TEST_P(CeBatchTest, MoreThan200NewTasksGoInWithEveryRowOnce) {
  CreateAndOpen();
  CTodoTree tree;
  FillTree(&tree);
  ASSERT_EQ(m_store->InsertTodoItems(&tree), S_OK) << ErrorText();

  // New IDs from 1: the top level first, then its first task's subtasks.
  std::set<LONG> ids;
  for (int i = 0; i < kTopLevel; ++i) {
    EXPECT_EQ(tree.GetAt(i)->GetID(), i + 1);
    ids.insert(tree.GetAt(i)->GetID());
  }
  CTodoItem* first = tree.GetAt(0);
  for (int i = 0; i < kSubtasks; ++i) {
    EXPECT_EQ(first->GetChild(i)->GetID(), kTopLevel + 1 + i) << i;
    ids.insert(first->GetChild(i)->GetID());
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(kTopLevel + kSubtasks));

  const int links = (kSubtasks + 4) / 5, reminders = (kSubtasks + 6) / 7, codings = (kSubtasks + 10) / 11;
  EXPECT_EQ(Rows(u"select count(*) from TodoItems"), std::vector<std::string>{std::to_string(kTopLevel + kSubtasks)});
  EXPECT_EQ(Rows(u"select count(*) from TodoItems where ParentItemID = 1"),
            std::vector<std::string>{std::to_string(kSubtasks)});
  EXPECT_EQ(Rows(u"select count(*) from TodoItemPlaces"), std::vector<std::string>{std::to_string(links)});
  EXPECT_EQ(Rows(u"select count(*) from Reminders"), std::vector<std::string>{std::to_string(reminders)});
  EXPECT_EQ(Rows(u"select count(*) from ColorCoding"), std::vector<std::string>{std::to_string(codings)});
  EXPECT_EQ(Property(u"MAXTODOITEMID"), std::to_string(kTopLevel + kSubtasks));
  EXPECT_EQ(Property(u"MAXREMINDERID"), std::to_string(reminders));
  EXPECT_EQ(Property(u"MAXCOLORCODINGID"), std::to_string(codings));

  // Read back, every task with its own rows.
  CTodoTree loaded;
  ASSERT_EQ(m_store->GetTodoItemList(&loaded), S_OK) << ErrorText();
  ASSERT_EQ(loaded.GetCount(), kTopLevel);
  EXPECT_EQ(std::u16string(loaded.GetAt(kTopLevel - 1)->GetCaption().GetString()), CaptionOf(u"top ", kTopLevel - 1));
  CTodoItem* back = loaded.GetAt(0);
  ASSERT_EQ(back->GetChildCount(), kSubtasks);
  for (int i = 0; i < kSubtasks; ++i) {
    SCOPED_TRACE(i);
    const CTodoItem* sub = back->GetChild(i);
    EXPECT_EQ(std::u16string(sub->GetCaption().GetString()), CaptionOf(u"sub ", i));
    ASSERT_EQ(sub->GetPlaceCount(), i % 5 == 0 ? 1 : 0);
    if (i % 5 == 0) EXPECT_EQ(sub->GetPlace(0)->GetPlaceID(), 100 + i);
    ASSERT_EQ(sub->GetReminder() != nullptr, i % 7 == 0);
    if (i % 7 == 0) EXPECT_EQ(sub->GetReminder()->GetReminderDateTime(), 40000.0 + i);
    ASSERT_EQ(sub->GetColorCoding() != nullptr, i % 11 == 0);
    if (i % 11 == 0) EXPECT_EQ(sub->GetColorCoding()->GetFontColor(), i);
  }
}

TEST_P(CeBatchTest, MoreThan99NewNotesGoInEachUnderItsOwnID) {
  CreateAndOpen();
  // One-row notes, and one of three rows where the 100th note stands (the
  // batch ends after the note whose rows take the count past 99).
  constexpr int kNotes = 150;
  const std::u16string longText(70000, u'x');
  std::vector<std::unique_ptr<CNoteItem>> owned;
  CNoteItemList notes;
  for (int i = 0; i < kNotes; ++i) {
    auto note = std::make_unique<CNoteItem>();
    note->SetID(-5);  // whatever ID it had
    note->SetNote(i == 99 ? longText.c_str() : CaptionOf(u"note ", i).c_str());
    notes.push_back(note.get());
    owned.push_back(std::move(note));
  }
  ASSERT_EQ(m_store->InsertNote(&notes), S_OK) << ErrorText();
  for (int i = 0; i < kNotes; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(owned[i]->GetID(), i + 1);
    CNoteItem read;
    ASSERT_EQ(m_store->GetNote(i + 1, &read), S_OK);
    EXPECT_EQ(std::u16string(read.GetNote().GetString()), i == 99 ? longText : CaptionOf(u"note ", i));
  }
  EXPECT_EQ(Rows(u"select count(*) from Notes"), std::vector<std::string>{std::to_string(kNotes + 2)});
  EXPECT_EQ(Rows(u"select SequenceNo from Notes where NoteID = 100 order by SequenceNo"),
            (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(Property(u"MAXNOTEID"), std::to_string(kNotes));
}

TEST_P(CeBatchTest, AnOlderFileIsReadPastItsLegacyColumns) {
  MakeOldVolume(Path(), {u"insert into TodoItems (TodoItemID, ParentItemID, Caption, ScheduleType, DueDateTime, "
                         u"UID, Modified1, Modified2) values (1, 0, 'old', 1, 40617.5, '{OLD}', 41000.5, 42000.5)",
                         u"insert into TodoItems (TodoItemID, ParentItemID, Caption, ScheduleType, UID, Modified1) "
                         u"values (2, 1, 'child', 0, '{CHILD}', 43000)"});
  ASSERT_EQ(m_store->Open(Path(), u"", u"", -1, TRUE), S_OK) << ErrorText();
  ASSERT_EQ(m_store->GetLegacyColumnCount(), 2);
  // The columns the upgrade added after the legacy ones.
  ASSERT_EQ(Run(u"update TodoItems set Ver = -2147483648, VerHi = 1, DependOper = 1, StartDateTime = 40614.25, "
                u"FlagID = 3, Starred = 1, StarToggleDateTime = 40600.75 where TodoItemID = 1"),
            S_OK);
  ASSERT_EQ(Run(u"update TodoItems set Ver = 9, VerHi = 0, FlagID = 0 where TodoItemID = 2"), S_OK);

  auto expectOld = [](const CTodoItem& item) {
    EXPECT_EQ(std::u16string(item.GetCaption().GetString()), u"old");
    EXPECT_EQ(std::u16string(item.GetUID().GetString()), u"{OLD}");
    EXPECT_EQ(item.GetVer(), 0x180000000LL);
    EXPECT_EQ(item.GetDependOper(), 1);
    EXPECT_DOUBLE_EQ(item.GetDueDateTime().m_dt, 40617.5);
    EXPECT_DOUBLE_EQ(item.GetStartDateTime().m_dt, 40614.25);
    EXPECT_EQ(item.GetFlagID(), 3);
    EXPECT_TRUE(item.GetStarred());
    EXPECT_DOUBLE_EQ(item.GetStarToggleDateTime().m_dt, 40600.75);
  };
  CTodoTree tree;
  ASSERT_EQ(m_store->GetTodoItemList(&tree), S_OK) << ErrorText();
  ASSERT_EQ(tree.GetCount(), 1);
  expectOld(*tree.GetAt(0));
  ASSERT_EQ(tree.GetAt(0)->GetChildCount(), 1);
  const CTodoItem* child = tree.GetAt(0)->GetChild(0);
  EXPECT_EQ(child->GetVer(), 9);
  EXPECT_EQ(child->GetFlagID(), -1);  // 0 is no flag
  EXPECT_TRUE(child->IsStartDateTimeNull());
  EXPECT_FALSE(child->GetStarred());

  CTodoItem single;
  ASSERT_EQ(m_store->GetTodoItem(1, &single, FALSE, FALSE, FALSE, FALSE), S_OK);
  expectOld(single);
  // Saved again, the row keeps its legacy columns and reads back the same.
  single.SetCaption(u"old, saved");
  ASSERT_EQ(m_store->SaveTodoItem(&single, FALSE), S_OK) << ErrorText();
  EXPECT_EQ(Rows(u"select Modified1, Modified2 from TodoItems where TodoItemID = 1"),
            std::vector<std::string>{"date 41000.500000|date 42000.500000"});
  CTodoItem again;
  ASSERT_EQ(m_store->GetTodoItem(1, &again, FALSE, FALSE, FALSE, FALSE), S_OK);
  EXPECT_EQ(std::u16string(again.GetCaption().GetString()), u"old, saved");
  EXPECT_EQ(again.GetVer(), 0x180000000LL);
  EXPECT_DOUBLE_EQ(again.GetStartDateTime().m_dt, 40614.25);
}

INSTANTIATE_TEST_SUITE_P(BothAdoCeVersions, CeBatchTest,
                         ::testing::Values(&CADOCE31DataProvider::kIdentity, &CCDBDataProvider::kIdentity),
                         [](const auto& info) {
                           return std::string(info.param == &CCDBDataProvider::kIdentity ? "AdoCe30" : "AdoCe31");
                         });

}  // namespace
}  // namespace vorbel::test
