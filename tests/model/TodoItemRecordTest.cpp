/*
 * Checks the byte record of a whole task, with its places, reminder, predecessors and colour
 * coding, in its present version 7 and in the older ones. FillFixtureTask builds the task behind
 * the version 7 fixture, which is written, read back, cloned, cut and patched. Other tests patch
 * single fields through PatchedRecord to see what reading makes of values no setter would leave.
 * Several of them compare a task with its copy or with a second reading, because one pass must
 * reach a state that the next no longer changes. Where reading fills in the present time, a test
 * clock is in force.
 */
#include "RecordFixtures.h"

#include "model/TodoItem.h"
#include "platform/base/Clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using model_test::LoadFixture;
using model_test::ReadsWhole;
using model_test::ToBytes;

namespace {

constexpr LPCTSTR kTaskUid = u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}";

void FillFixtureTask(CTodoItem& task) {
  task.SetID(10);
  task.SetParentItemID(3);
  task.SetItemIndex(500);
  task.SetCaption(u"Buy milk");
  task.SetImportance(150);
  task.SetHideInToDoThisTask(TRUE);
  task.SetGoalFor(1);
  task.SetDueDateTime(COleDateTime(40179.5));
  task.SetStartDateTime(COleDateTime(40177.5));
  task.SetEstimateMin(0.25);
  task.SetEstimateMax(0.5);
  task.SetCreatedDate(COleDateTime(40000.0));
  task.SetLastModified(COleDateTime(40001.25));
  task.SetRecHourDelta(COleDateTimeSpan(1.0 / 24));
  task.SetUID(kTaskUid);
  task.SetVer(0x0000000100000002LL);
  task.SetIsExpanded(TRUE);
  for (LONG context : {5, 6}) {
    auto* place = new CTodoItemPlace;
    place->SetTodoItemID(10);
    place->SetPlaceID(context);
    // The raw pointers of places and predecessors are handed over here and not deleted afterwards;
    // the reminder and the colour coding go in as unique_ptr.
    task.AddPlace(place);
  }
  auto* reminder = new CReminderItem;
  reminder->SetTodoItemID(10);
  reminder->SetReminderDateTime(40179.5);
  reminder->SetReminderState(REMINDER_STATE_ACTIVE);
  reminder->SetAlertAction(0x20001);
  task.SetReminder(std::unique_ptr<CReminderItem>(reminder));
  auto* link = new CTodoLink;
  link->SetTodoItemID(10);
  link->SetLinkedItemID(7);
  task.AddPredecessor(link);
  task.SetDependOper(1);
  task.SetFlagID(4);
  task.SetStarred(TRUE);
  task.SetStarToggleDateTime(COleDateTime(40178.0));
  auto* coding = new CColorCodingItem;
  coding->SetTodoItemID(10);
  coding->SetBold(1);
  task.SetColorCoding(std::unique_ptr<CColorCodingItem>(coding));
}

TEST(TodoItemRecord, Version7MatchesTheFrozenLayout) {
  const std::vector<BYTE> frozen = LoadFixture("TodoItemRecordV7.hex");
  CTodoItem task;
  FillFixtureTask(task);
  // The task has dates but no recurrence type, which gives schedule type 1.
  EXPECT_EQ(task.GetScheduleType(), 1);
  // 264 bytes are fixed. The caption of 8 and the UID of 38 units add 92, two places 24, a
  // reminder without texts 72, one predecessor 12 and a colour coding without a font 88: 552 in
  // all.
  EXPECT_EQ(task.GetByteSize(), 264u + 2 * (8 + 38) + 2 * 12 + 72 + 12 + 88);
  EXPECT_EQ(ToBytes(task), frozen);
}

TEST(TodoItemRecord, ReadsBackEveryFieldAndSubRecord) {
  const std::vector<BYTE> frozen = LoadFixture("TodoItemRecordV7.hex");
  CTodoItem read;
  read.SetID(10);
  ASSERT_TRUE(ReadsWhole(read, frozen));
  EXPECT_EQ(read.GetCaption(), CString(u"Buy milk"));
  EXPECT_EQ(read.GetDueDateTime().m_dt, 40179.5);
  EXPECT_EQ(read.GetStartDateTime().m_dt, 40177.5);
  EXPECT_EQ(read.GetPlaceCount(), 2);
  ASSERT_NE(read.GetReminder(), nullptr);
  EXPECT_EQ(read.GetReminder()->GetAlertAction(), 0x20001u);
  ASSERT_EQ(read.GetPredecessorCount(), 1);
  EXPECT_EQ(read.GetPredecessor(0)->GetLinkedItemID(), 7);
  ASSERT_NE(read.GetColorCoding(), nullptr);
  EXPECT_EQ(read.GetColorCoding()->GetBold(), 1);
  EXPECT_TRUE(read.GetStarred());
  EXPECT_EQ(ToBytes(read), frozen) << "a read record writes the same bytes";

  // Read from an odd address: the record's doubles are unaligned anyway.
  std::vector<BYTE> shifted(frozen.size() + 1);
  std::copy(frozen.begin(), frozen.end(), shifted.begin() + 1);
  CTodoItem odd;
  EXPECT_EQ(odd.FromByteArray(shifted.data() + 1, shifted.data() + shifted.size()),
            shifted.data() + shifted.size());
  EXPECT_EQ(ToBytes(odd), frozen);
}

TEST(TodoItemRecord, ClonesAndCopiesRoundTrip) {
  CTodoItem task;
  FillFixtureTask(task);
  task.AddChild(std::make_unique<CTodoItem>(&task));
  std::unique_ptr<CDataItem> clone(task.Clone());
  auto* copy = static_cast<CTodoItem*>(clone.get());
  EXPECT_EQ(ToBytes(*copy), ToBytes(task));
  EXPECT_EQ(copy->GetID(), 10);
  EXPECT_EQ(copy->GetChildCount(), 1);
  // The clone needs a reminder of its own; if both tasks pointed to the same one, changing or
  // destroying one task would affect the other.
  EXPECT_NE(copy->GetReminder(), task.GetReminder());
  CTodoItem partial;
  // The three switches leave out the children, places and predecessors. The reminder is not
  // subject to them and is copied anyway.
  task.CopyToEx(&partial, FALSE, FALSE, FALSE);
  EXPECT_EQ(partial.GetChildCount(), 0);
  EXPECT_EQ(partial.GetPlaceCount(), 0);
  EXPECT_EQ(partial.GetPredecessorCount(), 0);
  EXPECT_NE(partial.GetReminder(), nullptr);
}

TEST(TodoItemRecord, OlderVersionsReadWithTheirGates) {
  CTodoItem v4;
  ASSERT_TRUE(ReadsWhole(v4, LoadFixture("TodoItemRecordV4.hex")));
  EXPECT_EQ(v4.GetDueDateTime().m_dt, 40179.5);
  // Version 4 has no start date of its own. It is worked out as the due date less the lead time:
  // 40179.5 - 3 = 40176.5.
  EXPECT_EQ(v4.GetStartDateTime().m_dt, 40176.5) << "three days lead before the due date";
  EXPECT_EQ(v4.GetDependOper(), 1);
  // Fields that came after a record's version take their defaults, here -1 for no flag and an
  // unset star.
  EXPECT_EQ(v4.GetFlagID(), -1);
  EXPECT_FALSE(v4.GetStarred());

  CTodoItem v6;
  ASSERT_TRUE(ReadsWhole(v6, LoadFixture("TodoItemRecordV6.hex")));
  EXPECT_EQ(v6.GetStartDateTime().m_dt, 40177.5) << "from the record, not from the lead time";
  EXPECT_EQ(v6.GetFlagID(), 2);
  EXPECT_FALSE(v6.GetStarred());
  EXPECT_TRUE(v6.IsStarToggleDateTimeNull());
  EXPECT_EQ(v6.GetColorCoding(), nullptr);
}

TEST(TodoItemRecord, VersionsOneToThreeLeaveOutTheirLaterParts) {
  // Built from the v4 record: v3 has no DependOper, v2 no predecessors, v1 no reminder flag.
  const std::vector<BYTE> v4 = LoadFixture("TodoItemRecordV4.hex");
  // The v4 record ends: reminder flag, predecessor count, DependOper, colour flag.
  struct Case {
    BYTE version;
    size_t drop;  // bytes of the tail (before the colour flag) the version lacks
  };
  // Version 2, for example, lacks DependOper and the predecessor count, 8 bytes. The vector is cut
  // 8 + 4 bytes before the end of the version 4 record, and the 4 bytes of the colour flag are put
  // back behind it.
  for (const Case c : {Case{3, 4}, Case{2, 8}, Case{1, 12}}) {
    // Keep the tail's leading parts that the version has, then the colour flag.
    std::vector<BYTE> record(v4.begin(), v4.end() - static_cast<ptrdiff_t>(c.drop) - 4);
    record.insert(record.end(), v4.end() - 4, v4.end());
    // The version is a little-endian number at the very start, so for small versions its first
    // byte is enough.
    record[0] = c.version;
    CTodoItem read;
    EXPECT_TRUE(ReadsWhole(read, record)) << int(c.version);
    EXPECT_EQ(read.GetDependOper(), 0) << int(c.version);
    EXPECT_EQ(read.GetStartDateTime().m_dt, 40176.5) << int(c.version);
  }
}

TEST(TodoItemRecord, ShortAndHostileRecordsLeaveTheTaskAlone) {
  const std::vector<BYTE> frozen = LoadFixture("TodoItemRecordV7.hex");
  CTodoItem target;
  target.SetCaption(u"kept");
  target.SetRecInterval(3);
  // With a place in the target, a failed read that had already dropped the old sub-records would
  // show in the final comparison.
  target.AddPlace(new CTodoItemPlace);
  const std::vector<BYTE> before = ToBytes(target);
  for (size_t length = 0; length < frozen.size(); ++length)
    ASSERT_EQ(target.FromByteArray(frozen.data(), frozen.data() + length), nullptr) << length;
  struct Patch {
    size_t at;
    BYTE value;
    const char* what;
  };
  // P is where the fields after the caption begin: 16 bytes and the 8 units of the caption. Q is
  // the end of the UID text: 32 + 188 + 76 = 296.
  const size_t P = 32, Q = P + 188 + 76;
  // Each patch but the first sets the top byte of a count. A product can then outgrow 32 bits:
  // 0x20000002 places of 12 bytes make 0x180000018. The last one steps over 20 bytes, two places
  // and the reminder flag to the count at 56 inside the reminder's record, byte 403 in all.
  for (const Patch p : {Patch{0, 8, "version 8"}, Patch{15, 0x40, "caption count"}, Patch{P + 187, 0x7F, "UID count"},
                        Patch{Q + 19, 0x20, "place count"}, Patch{Q + 20 + 24 + 4 + 56 + 3, 0x10, "reminder text count"}}) {
    std::vector<BYTE> hostile = frozen;
    hostile[p.at] = p.value;
    EXPECT_EQ(target.FromByteArray(hostile.data(), hostile.data() + hostile.size()), nullptr) << p.what;
  }
  EXPECT_EQ(ToBytes(target), before);
}

TEST(TodoItemRecord, GoalAndRecurrenceFieldsFollowEachRecordBothWays) {
  // Tasks keep these apart from their other fields, and only when they have them.
  CTodoItem plain;
  CTodoItem rich;
  ASSERT_TRUE(ReadsWhole(rich, LoadFixture("TodoItemRecordV7.hex")));
  EXPECT_EQ(rich.GetGoalFor(), 1);
  EXPECT_EQ(rich.GetRecHourDelta().m_span, 1.0 / 24);
  rich.SetRecInterval(2);
  rich.SetRecEndDate(COleDateTime(40200.0));
  rich.SetRecUseCompletionDate(TRUE);

  CTodoItem copy;
  rich.CopyTo(&copy);
  EXPECT_EQ(ToBytes(copy), ToBytes(rich));
  EXPECT_EQ(copy.GetRecInterval(), 2);
  EXPECT_EQ(copy.GetRecEndDate().m_dt, 40200.0);
  EXPECT_TRUE(copy.GetRecUseCompletionDate());

  // A record without them sets them back to their defaults, as a copy of such a task does.
  ASSERT_TRUE(ReadsWhole(copy, ToBytes(plain)));
  plain.CopyTo(&rich);
  for (const CTodoItem* task : {&copy, &rich}) {
    EXPECT_EQ(task->GetGoalFor(), 0);
    EXPECT_EQ(task->GetRecInterval(), -1);
    EXPECT_TRUE(task->IsRecEndDateNull());
    EXPECT_FALSE(task->GetRecUseCompletionDate());
    EXPECT_FALSE(task->IsRecHourDeltaNull());
    EXPECT_EQ(task->GetRecHourDelta().m_span, 0.0);
  }
  // Set and set back, then reset.
  plain.SetRecDOWMask(0x7F);
  // -1 is the unset mask. Having once held another value must leave no trace in the record.
  plain.SetRecDOWMask(-1);
  EXPECT_EQ(ToBytes(plain), ToBytes(CTodoItem()));
  plain.SetGoalFor(3);
  plain.Reset();
  EXPECT_EQ(plain.GetGoalFor(), 0);
}

TEST(TodoItemRecord, VersionZeroAndMissingValues) {
  CTodoItem task;
  task.SetCaption(u"same");
  const BYTE empty[] = {0, 0, 0, 0};
  // Version 0 has nothing behind it: the 4 bytes are consumed and the task keeps its caption.
  EXPECT_EQ(task.FromByteArray(empty, empty + 4), empty + 4);
  EXPECT_EQ(task.GetCaption(), CString(u"same"));

  // Has to be in force while the record is read, since a missing creation date becomes the present
  // time at that moment.
  platform::ScopedTestClock clock(40300.25);
  CTodoItem blank;  // no UID, no CreatedDate
  CTodoItem read;
  ASSERT_TRUE(ReadsWhole(read, ToBytes(blank)));
  EXPECT_EQ(read.GetUID().GetLength(), 38);
  // The tolerance of 1e-6 days is about 0.09 seconds, room for rounding in the clock.
  EXPECT_NEAR(read.GetCreatedDate().m_dt, 40300.25, 1e-6);
  EXPECT_TRUE(read.IsCaptionEmpty());
}

TEST(TodoItemRecord, NullLinksAreSkipped) {
  CTodoItem task;
  task.AddPlace(nullptr);
  task.AddPlace(new CTodoItemPlace);
  task.AddPredecessor(nullptr);
  // Just the one real place adds its 12 bytes. The counts in the record have to leave out the null
  // links too, or reading would look for 12 bytes that were never written.
  EXPECT_EQ(task.GetByteSize(), 264u + 12);
  CTodoItem read;
  ASSERT_TRUE(ReadsWhole(read, ToBytes(task)));
  EXPECT_EQ(read.GetPlaceCount(), 1);
  EXPECT_EQ(read.GetPredecessorCount(), 0);
}

// A record of an uncaptioned task with a field patched (P = 16).
std::vector<BYTE> PatchedRecord(const CTodoItem& task, size_t offset, const void* value, size_t size) {
  std::vector<BYTE> record = ToBytes(task);
  std::memcpy(record.data() + offset, value, size);
  return record;
}

TEST(TodoItemRecord, AnUnknownRecurrenceTypeReadsAsNone) {
  constexpr size_t kRecType = 16 + 92;
  struct Case {
    LONG recType;
    bool dated;
    // Types from -1 to 7 are kept, others read as -1. The schedule type then falls back to 1 with
    // a date or 0 without. 0x400800 has a low byte of 0, so cutting it down to a byte would
    // wrongly make it the valid type 0.
    LONG scheduleType;  // what the read task has
  } cases[] = {{8, true, 1}, {8, false, 0}, {-2, false, 0}, {0x400800, true, 1}, {7, false, 2}};
  for (const Case& c : cases) {
    CTodoItem written;
    written.SetRecType(3);  // schedule type 2 in the record
    if (c.dated) written.SetDueDateTime(COleDateTime(40179.5));
    CTodoItem read;
    ASSERT_TRUE(ReadsWhole(read, PatchedRecord(written, kRecType, &c.recType, 4))) << c.recType;
    EXPECT_EQ(read.GetRecType(), c.recType >= -1 && c.recType <= 7 ? c.recType : -1) << c.recType;
    EXPECT_EQ(read.GetScheduleType(), c.scheduleType) << c.recType;
    std::unique_ptr<CDataItem> copy(read.Clone());
    // A copy goes through the task's rules again, so a second one shows whether the first had
    // settled or would shift once more.
    std::unique_ptr<CDataItem> copyOfCopy(copy->Clone());
    EXPECT_EQ(ToBytes(*copy), ToBytes(read)) << c.recType;
    EXPECT_EQ(ToBytes(*copyOfCopy), ToBytes(read)) << c.recType;
  }
}

TEST(TodoItemRecord, CopiesOfAnUndatedRecurringTaskStayRecurring) {
  CTodoItem task;
  // 0 is a recurrence type of its own, unlike -1 for none, and makes the task recurring even
  // without a date. Copying its unset dates must not turn it into an unscheduled task.
  task.SetRecType(0);
  ASSERT_EQ(task.GetScheduleType(), 2);
  std::unique_ptr<CTodoItem> copy(static_cast<CTodoItem*>(task.Clone()));
  std::unique_ptr<CTodoItem> copyOfCopy(static_cast<CTodoItem*>(copy->Clone()));
  EXPECT_EQ(copy->GetScheduleType(), 2);
  EXPECT_EQ(copyOfCopy->GetScheduleType(), 2);
}

TEST(TodoItemRecord, DatesThatAreNoDatesReadAsNotSet) {
  platform::ScopedTestClock clock(40300.25);
  CTodoItem written;
  written.SetDueDateTime(COleDateTime(40179.5));
  // Too early to be set, or past the last date an OLE date holds.
  for (const double outside : {50.0, 1e300}) {
    std::vector<BYTE> record = PatchedRecord(written, 16 + 36, &outside, 8);  // DueDateTime
    std::memcpy(record.data() + 16 + 152, &outside, 8);                       // CreatedDate
    CTodoItem read;
    ASSERT_TRUE(ReadsWhole(read, record));
    EXPECT_TRUE(read.IsDueDateTimeNull()) << outside;
    EXPECT_NEAR(read.GetCreatedDate().m_dt, 40300.25, 1e-6) << "no creation date: now";
    CTodoItem again;
    // The first reading has replaced the bad dates and supplied a UID, so writing and reading once
    // more must change nothing. Comparing with the patched record instead would fail on just those
    // fields.
    ASSERT_TRUE(ReadsWhole(again, ToBytes(read)));
    EXPECT_EQ(ToBytes(again), ToBytes(read)) << outside;
  }
}

}  // namespace
