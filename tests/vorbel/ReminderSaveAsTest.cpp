// The person dismisses a reminder in the reminder service's stand-in (a real
// process, in the services host) while the program's Save As runs: the
// program refuses it beside the job, and when Save As ends it has the copy
// open, not the file the dismiss was for. The dismiss is not given up: it
// waits, saying so once, and lands in its own file (the file and the
// program's tree) once the program has that file open again, while the copy
// keeps its reminder. Meanwhile an action for the file the program has open
// (the copy, or another file the person opened) is not held back by the one
// that waits: it lands at once, in its own file.
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/base/Utf.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/ReminderServiceFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace reminder_save_as_test {

using reminder_test::Count;
using reminder_test::Find;
using reminder_test::Journal;
using reminder_test::Journaled;

const std::string kDismiss = std::to_string(REM_DISMISS_REMINDER);

// Task 1's reminder state in the file or the tree: 1 active, 2 dismissed, 0 none.
LONG ReminderState(CTodoTree& tree) {
  for (int i = 0; i < tree.GetCount(); ++i) {
    const CTodoItem* task = tree.GetAt(i);
    if (task->GetCaption() != u"Task 1") continue;
    return task->GetReminder() != nullptr ? task->GetReminder()->GetReminderState() : 0;
  }
  return -1;
}
LONG FileReminderState(const std::u16string& path) {
  CSQLiteDataProvider reader;
  EXPECT_EQ(reader.Open(path.c_str(), nullptr, nullptr, 0, FALSE), S_OK);
  CTodoTree tree;
  EXPECT_EQ(reader.GetTodoItemList(&tree), S_OK);
  return ReminderState(tree);
}

class ReminderSaveAsTest : public vorbel::test::DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    m_work = DocPath("Work.vbd");
    m_copy = DocPath("Copy.vbd");
    vorbel::test::MakeDataFile(m_work, 2);
    ASSERT_NO_FATAL_FAILURE(AddReminderToTask1(m_work, &m_dismiss));
    OpenFile(m_work);
    ASSERT_NE(CNotifyWIndow::CreateNotifyWindow(), nullptr);
    m_service.Start(0);
  }
  void TearDown() override {
    m_service.End();
    CNotifyWIndow::DestroyNotifyWindow();
    DocTest::TearDown();
  }

  // Task 1 of `path` gets an active reminder; *dismiss, the person's dismiss of it.
  void AddReminderToTask1(const std::u16string& path, notify_test::Bytes* dismiss) {
    CSQLiteDataProvider store;
    ASSERT_EQ(store.Open(path.c_str(), u"", u"", -1, TRUE), S_OK);
    CTodoTree tree;
    ASSERT_EQ(store.GetTodoItemList(&tree), S_OK);
    CTodoItem* task = tree.GetAt(0);
    auto reminder = std::make_unique<CReminderItem>();
    reminder->SetTodoItemID(task->GetID());
    reminder->SetReminderDateTime(reminder_test::kAlert);
    reminder->SetNextAlertDateTime(reminder_test::kAlert);
    reminder->SetReminderState(1);
    ASSERT_EQ(store.SaveReminder(reminder.get()), S_OK);
    *dismiss = notify_test::DismissBlock(path, reminder->GetID(), task->GetID());
    if (path == m_work) {
      m_reminderId = reminder->GetID();
      m_taskId = task->GetID();
    }
    task->SetReminder(std::move(reminder));
    LONGLONG version = 0;
    ASSERT_EQ(store.GetNextVersion(&version), S_OK);
    task->SetVer(version);
    ASSERT_EQ(store.SaveTodoItem(task, TRUE), S_OK);
  }

  LONG TreeReminderState() { return ReminderState(*Context().GetTodoTree()); }

  // Save As to the copy, held at its first step: the person dismisses Work's
  // reminder, and the program refuses it beside the job; the service keeps it.
  void DismissBesideSaveAs() {
    std::atomic<bool> held{false};
    bool kept = false;
    {
      CScopedJobHold hold([&](JobPoint point) {
        if (point != JobPoint::kBegun || held.exchange(true)) return;
        EXPECT_EQ(notify_test::PersonActs(REM_DISMISS_REMINDER, m_dismiss), 1);
        kept = vorbel::test::PumpUntil("the dismiss kept beside Save As", [] { return Journaled("kept " + kDismiss); });
      });
      ASSERT_TRUE(m_doc.OnSaveDocument(m_copy.c_str()));
    }
    ASSERT_TRUE(held.load()) << "Save As never began";
    ASSERT_TRUE(kept);
  }

  std::u16string m_work;
  std::u16string m_copy;
  notify_test::Bytes m_dismiss;  // of Work's reminder
  LONG m_reminderId = 0;         // Work's reminder and its task
  LONG m_taskId = 0;
  reminder_test::ServiceRun m_service;
};

TEST_F(ReminderSaveAsTest, ADismissRefusedBesideSaveAsWaitsForItsFileAndLandsThereWhenItIsOpenAgain) {
  reminder_test::ProgramAnswers answers(CNotifyWIndow::Get()->GetWindowHandle());
  ASSERT_NO_FATAL_FAILURE(DismissBesideSaveAs());
  ASSERT_TRUE(Context().IsCurrentFile(m_copy.c_str()));

  // The copy is open: the dismiss waits for its own file, asked after again
  // and again, said once, never given up.
  ASSERT_TRUE(vorbel::test::PumpUntil("the dismiss waiting for its file",
                                      [] { return Journaled("waits " + kDismiss + " another file open"); }));
  const int asked = answers.Count(MSG_FILE_IN_USE);
  ASSERT_TRUE(vorbel::test::PumpUntil("the program asked twice more whether it has the file open",
                                      [&] { return answers.Count(MSG_FILE_IN_USE) >= asked + 2; }));
  std::vector<std::string> lines = Journal();
  EXPECT_EQ(Count(lines, "waits " + kDismiss + " another file open"), 1);
  EXPECT_EQ(Count(lines, "given up "), 0) << ::testing::PrintToString(lines);
  EXPECT_EQ(FileReminderState(m_work), 1);
  EXPECT_EQ(FileReminderState(m_copy), 1);
  EXPECT_EQ(TreeReminderState(), 1);

  // The person opens the old file again: the dismiss lands there.
  OpenFile(m_work);
  ASSERT_TRUE(vorbel::test::PumpUntil("the dismiss stored in its file", [] {
    return Journaled("answered " + kDismiss + " 1") || Journaled("found " + kDismiss);
  }));
  EXPECT_EQ(FileReminderState(m_work), 2);
  EXPECT_EQ(TreeReminderState(), 2);
  EXPECT_EQ(FileReminderState(m_copy), 1) << "the copy's reminder changed";
  lines = Journal();
  const int keptAt = Find(lines, "kept " + kDismiss);
  const int refusedAt = Find(lines, "unstored " + kDismiss + " 0", keptAt);
  const int waitsAt = Find(lines, "waits " + kDismiss + " another file open", refusedAt);
  EXPECT_GT(refusedAt, keptAt);
  EXPECT_GT(waitsAt, refusedAt);
  EXPECT_GT(std::max(Find(lines, "answered " + kDismiss + " 1", waitsAt), Find(lines, "found " + kDismiss, waitsAt)),
            waitsAt);
  EXPECT_EQ(Count(lines, "given up "), 0);
  EXPECT_EQ(answers.Count(REM_DISMISS_REMINDER, 1), 1) << "stored more than once";
}

// How the program comes to have another file open while Work's dismiss is
// kept: Save As to the copy (the dismiss refused beside it), or the person
// opens another file after the dismiss.
enum class Away { SaveAs, OpenAnother };
void PrintTo(Away away, std::ostream* out) { *out << (away == Away::SaveAs ? "SaveAs" : "OpenAnother"); }

class ReminderOtherFileTest : public ReminderSaveAsTest, public ::testing::WithParamInterface<Away> {};

INSTANTIATE_TEST_SUITE_P(, ReminderOtherFileTest, ::testing::Values(Away::SaveAs, Away::OpenAnother),
                         [](const ::testing::TestParamInfo<Away>& info) {
                           return std::string(info.param == Away::SaveAs ? "SaveAs" : "OpenAnother");
                         });

TEST_P(ReminderOtherFileTest, AnActionWaitingForItsFileHoldsBackNoneForTheOpenFile) {
  reminder_test::ProgramAnswers answers(CNotifyWIndow::Get()->GetWindowHandle());
  std::u16string other;  // the file open while Work's dismiss waits
  notify_test::Bytes otherDismiss;
  if (GetParam() == Away::SaveAs) {
    ASSERT_NO_FATAL_FAILURE(DismissBesideSaveAs());
    other = m_copy;
    // The copy's reminder is the same reminder of the same task.
    otherDismiss = notify_test::DismissBlock(m_copy, m_reminderId, m_taskId);
  } else {
    other = DocPath("Other.vbd");
    vorbel::test::MakeDataFile(other, 2);
    ASSERT_NO_FATAL_FAILURE(AddReminderToTask1(other, &otherDismiss));
    OpenFile(other);
    EXPECT_EQ(notify_test::PersonActs(REM_DISMISS_REMINDER, m_dismiss), 1);
  }
  ASSERT_TRUE(Context().IsCurrentFile(other.c_str()));
  const std::string work = " " + platform::Utf16ToUtf8(m_work);
  const std::string open = " " + platform::Utf16ToUtf8(other);
  ASSERT_TRUE(vorbel::test::PumpUntil("Work's dismiss waiting for its file", [&] {
    return Journaled("waits " + kDismiss + " another file open" + work);
  }));

  // The person dismisses the reminder in the file that is open: it lands
  // there at once, Work's still waiting.
  EXPECT_EQ(notify_test::PersonActs(REM_DISMISS_REMINDER, otherDismiss), 1);
  ASSERT_TRUE(vorbel::test::PumpUntil("the dismiss stored in the open file", [&] {
    return Journaled("answered " + kDismiss + " 1" + open) || Journaled("found " + kDismiss + open);
  }));
  EXPECT_EQ(FileReminderState(other), 2);
  EXPECT_EQ(TreeReminderState(), 2);
  EXPECT_EQ(FileReminderState(m_work), 1) << "Work's dismiss landed in another file";
  std::vector<std::string> lines = Journal();
  EXPECT_EQ(Count(lines, "answered " + kDismiss + " 1" + work) + Count(lines, "found " + kDismiss + work), 0);
  EXPECT_EQ(Count(lines, "waits " + kDismiss + " another file open" + open), 0);
  EXPECT_EQ(Count(lines, "given up "), 0) << ::testing::PrintToString(lines);

  // Work open again: its dismiss lands there, once; the other file's is not
  // sent again.
  OpenFile(m_work);
  ASSERT_TRUE(vorbel::test::PumpUntil("Work's dismiss stored in Work", [&] {
    return Journaled("answered " + kDismiss + " 1" + work) || Journaled("found " + kDismiss + work);
  }));
  EXPECT_EQ(FileReminderState(m_work), 2);
  EXPECT_EQ(TreeReminderState(), 2);
  EXPECT_EQ(FileReminderState(other), 2);
  lines = Journal();
  for (const std::string& file : {work, open}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Count(lines, "acts " + kDismiss + file), 1);
    EXPECT_EQ(Count(lines, "answered " + kDismiss + " 1" + file) + Count(lines, "found " + kDismiss + file), 1);
  }
  EXPECT_EQ(Count(lines, "given up "), 0);
  EXPECT_EQ(answers.Count(REM_DISMISS_REMINDER, 1), 2) << "stored more or less than once each";
}

}  // namespace reminder_save_as_test
