// Records and task texts made while an arena lives come from its blocks and
// are freed one by one like any other; the sanitizer build checks that no
// block is freed while a piece of it lives, and that none is left behind.
#include "model/RecordArena.h"
#include "model/TodoItem.h"
#include "model/TodoText.h"
#include "platform/base/Utf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A tree of `count` tasks with captions, UIDs and context links, each task
// the child of the one `fanOut` places before it.
std::unique_ptr<CTodoItem> MakeTree(int count, int fanOut) {
  std::vector<CTodoItem*> all;
  auto root = std::make_unique<CTodoItem>();
  root->SetCaption(u"root");
  all.push_back(root.get());
  for (int i = 1; i < count; ++i) {
    CTodoItem* parent = all[static_cast<size_t>((i - 1) / fanOut)];
    auto* task = new CTodoItem(parent);
    task->SetID(i);
    task->SetCaption((u"task number " + std::u16string(static_cast<size_t>(i % 300), u'x')).c_str());
    task->SetUID(u"{00000000-0000-0000-0000-000000000000}");
    if (i % 10 == 0) task->SetRecInterval(2);  // a block of rare fields
    auto* link = new CTodoItemPlace();
    link->SetPlaceID(i % 7 + 1);
    task->AddPlace(link);
    parent->AddChild(std::unique_ptr<CTodoItem>(task));
    all.push_back(task);
  }
  return root;
}

int CountTasks(const CTodoItem* task) {
  int count = 1;
  for (int i = 0; i < task->GetChildCount(); ++i) count += CountTasks(task->GetChild(i));
  return count;
}

TEST(RecordArenaTest, ATreeMadeInAnArenaOutlivesItAndGoesOnAnotherThread) {
  std::unique_ptr<CTodoItem> root;
  std::thread loader([&] {
    CRecordArena arena;
    root = MakeTree(20000, 3);
  });
  loader.join();
  EXPECT_EQ(CountTasks(root.get()), 20000);
  EXPECT_EQ(root->GetChild(0)->GetCaptionView(), u"task number x");
  // A task deleted on its own, then a new one in its place from the heap.
  CTodoItem* first = root->GetChild(0);
  root->RemoveChild(first);
  delete first;
  auto* again = new CTodoItem(root.get());
  again->SetCaption(u"again");
  root->AddChild(std::unique_ptr<CTodoItem>(again));
  std::thread([&] { root.reset(); }).join();
}

TEST(RecordArenaTest, ArenasNestAndPiecesOfEveryKindAreFreedInAnyOrder) {
  std::vector<std::unique_ptr<CDataItem>> records;
  std::vector<CTodoText> texts;
  {
    CRecordArena outer;
    records.emplace_back(new CTodoItem());
    {
      CRecordArena inner;
      for (int i = 0; i < 1000; ++i) {
        records.emplace_back(new CTodoLink());
        texts.emplace_back(std::u16string(static_cast<size_t>(i % 2000), u'a'));
      }
      // Larger than any block piece: from the heap even inside an arena.
      texts.emplace_back(std::u16string(100000, u'b'));
    }
    records.emplace_back(new CReminderItem());
  }
  records.emplace_back(new CColorCodingItem());
  for (size_t i = 0; i < records.size(); i += 2) records[i].reset();
  EXPECT_EQ(texts.back().GetLength(), 100000);
  EXPECT_EQ(texts[1999 % 1000].GetLength(), 999);
  texts.erase(texts.begin(), texts.begin() + 500);
  records.clear();
}

TEST(TodoTextTest, HoldsAnyTextAndCopiesDeeply) {
  CTodoText empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.GetLength(), 0);
  EXPECT_EQ(std::u16string(empty.GetString()), u"");

  CTodoText caption(u"Zürich \u00fc\U0001F600 call");
  CTodoText copy = caption;
  caption.Assign(u"changed");
  EXPECT_EQ(copy.view(), u"Zürich \u00fc\U0001F600 call");
  EXPECT_EQ(copy.GetString()[copy.GetLength()], u'\0');
  EXPECT_EQ(copy.ToString(), CString(u"Zürich \u00fc\U0001F600 call"));

  // Assigning its own text, or a part of it, keeps it whole.
  copy.Assign(copy.view().substr(0, 6));
  EXPECT_EQ(copy.view(), u"Zürich");
  const CTodoText& same = copy;
  copy = same;
  EXPECT_EQ(copy.view(), u"Zürich");

  CTodoText moved = std::move(copy);
  EXPECT_EQ(moved.view(), u"Zürich");
  moved.Assign(u"");
  EXPECT_TRUE(moved.IsEmpty());
}

// A UID in GUID form is kept as its bytes, any other text as it is; both
// read back as they were set.
TEST(TodoUidTest, EveryTextReadsBackAsItWasSet) {
  const struct {
    std::u16string_view text;
  } cases[] = {
      {u"{B67B7793-E155-7709-F105-E9E61D0DDFC2}"},   // upper case
      {u"{b67b7793-e155-7709-f105-e9e61d0ddfc2}"},   // lower case
      {u"{00000000-0000-0000-0000-000000000000}"},   // digits only
      {u"{B67B7793-e155-7709-F105-E9E61D0DDFC2}"},   // mixed case
      {u"B67B7793-E155-7709-F105-E9E61D0DDFC2"},     // no braces
      {u"{B67B7793-E155-7709-F105-E9E61D0DDFC2"},    // one brace
      {u"{B67B7793-E155-7709-F105+E9E61D0DDFC2}"},   // a wrong dash
      {u"{B67B7793-E155-7709-F105-E9E61D0DDFCG}"},   // not hex
      {u"{B67B7793-E155-7709-F105-E9E61D0DDFC2}}"},  // too long
      {u"{B67B7793-E155-7709-F105-E9E61D0D\u00dcFC2}"},
      {u"x"},
      {u""},
  };
  CTodoUid held;  // assigned every case in turn: each form follows any other
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(std::u16string(c.text)));
    CTodoUid uid;
    uid.Assign(c.text);
    held.Assign(c.text);
    CTodoUid::Scratch scratch;
    EXPECT_EQ(uid.view(scratch), c.text);
    EXPECT_EQ(held.ToString(), CString(c.text));
    EXPECT_EQ(uid.GetLength(), static_cast<int>(c.text.size()));
    EXPECT_EQ(uid.IsEmpty(), c.text.empty());
    CTodoUid copy = uid;
    copy = held;
    const CTodoUid& same = copy;
    copy = same;
    EXPECT_EQ(copy.ToString(), CString(c.text));
    CTodoUid other;
    other.Assign(u"kept as text");
    other = uid;
    EXPECT_EQ(other.ToString(), CString(c.text));
  }
}

TEST(TodoTextTest, ATasksTextsSurviveCopiesResetsAndByteRecords) {
  CTodoItem task;
  task.SetCaption(nullptr);
  EXPECT_TRUE(task.IsCaptionEmpty());
  task.SetCaption(u"Buy milk");
  ASSERT_EQ(task.CreateUID(), S_OK);
  EXPECT_EQ(task.GetUID().GetLength(), 38);

  std::unique_ptr<CTodoItem> clone(static_cast<CTodoItem*>(task.Clone()));
  task.SetCaption(u"Buy bread");
  EXPECT_EQ(clone->GetCaption(), CString(u"Buy milk"));
  EXPECT_EQ(clone->GetUID(), task.GetUID());

  std::vector<BYTE> bytes(task.GetByteSize());
  task.ToByteArray(bytes.data());
  CTodoItem read;
  ASSERT_NE(read.FromByteArray(bytes.data(), bytes.data() + bytes.size()), nullptr);
  EXPECT_EQ(read.GetCaption(), CString(u"Buy bread"));
  EXPECT_EQ(read.GetUID(), task.GetUID());

  task.Reset();
  EXPECT_TRUE(task.IsCaptionEmpty());
  EXPECT_TRUE(task.IsUIDEmpty());
}

}  // namespace
