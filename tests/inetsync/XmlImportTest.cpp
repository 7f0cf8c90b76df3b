// Reading files of the exchange format: version gates, the lists handed
// over, context and flag matching, open hours, reminders, formats, notes,
// progress and the reads that end an import.
#include "model/DateUtils.h"
#include "platform/base/Locale.h"
#include "tests/inetsync/XmlTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace xml_test {
namespace {

// Feeds XML texts and fixture files to the import and checks the lists, version stamps, progress
// messages and result codes that come out. Doc and Tasks wrap a fragment in the root element and
// the task tree, so that a test shows just the elements it is about; ImportText or ImportFile then
// fills an ImportedLists. Find and OpenRuns turn the result into something easy to compare.
// Imported contexts and flags carry temporary negative IDs, and the links from tasks are checked
// against these.
std::string Doc(const std::string& version, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Quendrix-xml ver=\"" + version + "\">" + body +
         "</Quendrix-xml>";
}

std::string Tasks(const std::string& version, const std::string& nodes) {
  return Doc(version, "<TaskTree>" + nodes + "</TaskTree>");
}

DATE Date(int y, int mo, int d, int h, int mi) { return COleDateTime(y, mo, d, h, mi, 0); }

// Looks at the top level only and returns the first match, or null. Callers mostly use the result
// unchecked, so the caption has to be among the imported tasks.
CTodoItem* Find(CTodoTree& tree, const char16_t* caption) {
  for (int i = 0; i < tree.GetCount(); ++i) {
    if (tree.GetAt(i)->GetCaption() == caption) return tree.GetAt(i);
  }
  return nullptr;
}

// The open runs of a context, as the export finds them: "MO 09:00-17:00, ...".
std::string OpenRuns(CImporterVorbel& importer, const CPlaceItem* place) {
  static const char* kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  std::string text;
  // first and last are quarter hours within the day, and last is included, hence the + 1. A range
  // of 36 to 67 prints as 09:00-17:00, and one that ends with quarter 95 ends at 24:00.
  for (const OpenRange& r : importer.GetOpenRanges(place)) {
    char run[40];
    std::snprintf(run, sizeof run, "%s %.2d:%.2d-%.2d:%.2d", kDays[r.day], r.first / 4, r.first % 4 * 15,
                  (r.last + 1) / 4, (r.last + 1) % 4 * 15);
    text += (text.empty() ? "" : ", ") + std::string(run);
  }
  return text;
}

using XmlImportTest = XmlExchangeTest;

TEST_F(XmlImportTest, VersionGatesDecideWhatIsRead) {
  struct Case {
    const char* file;
    LONG plainImportance;
    DATE datedStart;  // 0: none
    DATE leadStart;
    bool full;  // flags, stars, formats, locations
  };
  // For 1.0 the start of Dated is expected one day before its due date, 14 March 17:00 for 15
  // March 17:00; for 1.1 and 1.2 it is 10 March 9:00. Lead has a start only under 1.0. Plain shows
  // the importance changing from 50 to 100 with 1.2.
  const Case cases[] = {
      {"version-1.0.xml", 50, Date(2011, 3, 14, 17, 0), Date(2011, 3, 13, 0, 0), false},
      {"version-1.1.xml", 50, Date(2011, 3, 10, 9, 0), 0.0, false},
      {"version-1.2.xml", 100, Date(2011, 3, 10, 9, 0), 0.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ImportedLists lists;
    ASSERT_EQ(ImportFile(FixturePath(c.file), &lists), S_OK);
    ASSERT_EQ(lists.tree.GetCount(), 4);
    EXPECT_EQ(Find(lists.tree, u"Plain")->GetImportance(), c.plainImportance);
    CTodoItem* dated = Find(lists.tree, u"Dated");
    EXPECT_EQ(dated->GetDueDateTime(FALSE).m_dt, Date(2011, 3, 15, 17, 0));
    // A start may come from subtracting days, so a difference of 1e-9 day, less than a tenth of a
    // millisecond, is allowed.
    EXPECT_NEAR(dated->GetStartDateTime(FALSE).m_dt, c.datedStart, 1e-9);
    EXPECT_NEAR(Find(lists.tree, u"Lead")->GetStartDateTime(FALSE).m_dt, c.leadStart, 1e-9);

    CTodoItem* flagged = Find(lists.tree, u"Flagged");
    EXPECT_EQ(flagged->GetImportance(), 120);
    EXPECT_EQ(flagged->GetPlaceCount(), 1);  // links are read in every version
    EXPECT_EQ(lists.flags.GetCount(), c.full ? 1 : 0);
    EXPECT_EQ(flagged->GetStarred(), c.full ? TRUE : FALSE);
    EXPECT_EQ(flagged->IsStarToggleDateTimeNull(), c.full ? FALSE : TRUE);
    // -3 is the temporary ID of the first flag in the list; -1 means that the task has no flag.
    EXPECT_EQ(flagged->GetFlagID(), c.full ? -3 : -1);
    EXPECT_EQ(flagged->GetColorCoding() != nullptr, c.full);
    const CPlaceItem* office = lists.places.GetAt(0);
    EXPECT_EQ(office->GetLatitude(), c.full ? 48.5 : NO_LOCATION);
    EXPECT_EQ(office->GetLongitude(), c.full ? 9.25 : NO_LOCATION);
    EXPECT_EQ(office->GetRadius(), c.full ? 200 : -1);
    // Under the older versions the flag list is empty and the task has no colour coding, so these
    // lookups are valid for the full case alone.
    if (c.full) {
      const CFlagItem* red = lists.flags.GetAt(0);
      EXPECT_EQ(red->GetCaption(), CString(u"Red"));
      EXPECT_EQ(red->GetShortcut(), 2);
      ASSERT_EQ(red->GetIconLength(), 1u);
      EXPECT_EQ(red->GetIcon()[0], 0x00);  // "/w==" is FF, complemented
      EXPECT_FALSE(red->IsUIDEmpty());
      EXPECT_EQ(flagged->GetColorCoding()->GetBold(), 1);
      EXPECT_EQ(flagged->GetColorCoding()->GetItalic(), -1);
    }
  }
}

TEST_F(XmlImportTest, AMissingOrOddVersionReadsAsOnePointZero) {
  const std::string body = "<TaskTree><TaskNode Caption=\"a\"/><TaskNode Caption=\"b\"/></TaskTree>";
  struct Case {
    std::string xml;
    LONG importance;
  };
  // The nodes carry no Importance, so the default shows which rules were used. 1.15 already gets
  // 100 while 1.1 still gives 50, so the limit lies between these two, and version 2 is read by
  // the newer rules instead of being refused.
  const Case cases[] = {
      {"<Quendrix-xml>" + body + "</Quendrix-xml>", 50},
      {Doc("abc", body), 50},
      {Doc("0.5", body), 50},
      {Doc("1.15", body), 100},
      {Doc("2", body), 100},
      {"<Other ver=\"1.2\">" + body + "</Other>", 50},  // no root: nothing else is found either
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    ImportedLists lists;
    ASSERT_EQ(ImportText(c.xml, &lists), S_OK);
    // A root with another name is no failure: the import succeeds without tasks, and there is
    // nothing to compare for that row.
    if (lists.tree.GetCount() > 0) {
      EXPECT_EQ(lists.tree.GetAt(0)->GetImportance(), c.importance);
    }
  }
}

TEST_F(XmlImportTest, AWholeOutlineContainerIsUnwrapped) {
  ImportedLists lists;
  // The container goes away because it is the sole top-level node and its caption is empty. Its
  // children move up with a null parent, parent ID 0 and indexes 100 and 200 by position.
  ASSERT_EQ(ImportText(Tasks("1.2", "<TaskNode Caption=\"\"><TaskNode Caption=\"A\"><TaskNode Caption=\"A1\"/>"
                                    "</TaskNode><TaskNode Caption=\"B\"/></TaskNode>"),
                       &lists),
            S_OK);
  ASSERT_EQ(lists.tree.GetCount(), 2);
  EXPECT_EQ(lists.tree.GetAt(0)->GetCaption(), CString(u"A"));
  EXPECT_EQ(lists.tree.GetAt(1)->GetCaption(), CString(u"B"));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(lists.tree.GetAt(i)->GetParent(), nullptr);
    EXPECT_EQ(lists.tree.GetAt(i)->GetParentItemID(), 0);
    EXPECT_EQ(lists.tree.GetAt(i)->GetItemIndex(), 100 * (i + 1));
  }
  ASSERT_EQ(lists.tree.GetAt(0)->GetChildCount(), 1);
  CTodoItem* child = lists.tree.GetAt(0)->GetChild(0);
  EXPECT_EQ(child->GetParent(), lists.tree.GetAt(0));
  EXPECT_EQ(child->GetParentItemID(), lists.tree.GetAt(0)->GetID());  // as constructed, not stored
  EXPECT_EQ(child->GetItemIndex(), 100);
  // The count covers all levels: A, A1 and B, without the container.
  EXPECT_EQ(lists.tree.GetItemCount(nullptr), 3);

  // One top-level task with a caption stays as it is; so does a container
  // that has company.
  ImportedLists single;
  ASSERT_EQ(ImportText(Tasks("1.2", "<TaskNode Caption=\"Only\"><TaskNode Caption=\"c\"/></TaskNode>"), &single), S_OK);
  ASSERT_EQ(single.tree.GetCount(), 1);
  EXPECT_EQ(single.tree.GetAt(0)->GetCaption(), CString(u"Only"));
  ImportedLists two;
  ASSERT_EQ(ImportText(Tasks("1.2", "<TaskNode/><TaskNode Caption=\"x\"/>"), &two), S_OK);
  EXPECT_EQ(two.tree.GetCount(), 2);
}

TEST_F(XmlImportTest, ContextsGetTemporaryIdsAndTasksLinkThemByCaption) {
  ImportedLists lists;
  // The task tree stands first in this document, yet contexts have to be read before tasks, or the
  // Place captions could not be turned into IDs.
  ASSERT_EQ(ImportText(Doc("1.2",
                           "<TaskTree><TaskNode Caption=\"t\"><Note>task note</Note><Places><Place>home</Place>"
                           "<Place>Home</Place><Place>Nowhere</Place><Place>OFFICE</Place></Places></TaskNode>"
                           "</TaskTree><PlacesList><TaskPlace Caption=\"Home\"><Note>first</Note></TaskPlace>"
                           "<TaskPlace Caption=\"home\"><Includes Place=\"Home\"/><Includes Place=\"Gone\"/>"
                           "<Includes/></TaskPlace><TaskPlace Caption=\"Office\" DoNotShowInToDoFilter=\"-1\">"
                           "<Note>second</Note><Includes Place=\"HOME\"/></TaskPlace></PlacesList>"),
                       &lists),
            S_OK);
  ASSERT_EQ(lists.places.GetCount(), 3);
  // The links below are checked against these numbers: -3 is Home, -6 is home and -9 is Office.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lists.places.GetAt(i)->GetID(), -3 * (i + 1));
  const CPlaceItem* office = lists.places.GetAt(2);
  EXPECT_EQ(office->GetID(), -9);
  EXPECT_TRUE(office->GetHideFromTodo());
  EXPECT_FALSE(office->GetHideFromItemProps());
  // Notes are numbered in reading order: contexts first, then tasks.
  ASSERT_EQ(lists.notes.size(), 3u);
  EXPECT_EQ(lists.places.GetAt(0)->GetNoteID(), 1);
  EXPECT_EQ(lists.places.GetAt(1)->GetNoteID(), -1);
  EXPECT_EQ(office->GetNoteID(), 2);
  EXPECT_EQ(lists.tree.GetAt(0)->GetNoteID(), 3);
  EXPECT_EQ(lists.notes.back()->GetNote(), CString(u"task note"));
  // Included contexts: exact caption first, then ignoring case; unknown ones dropped.
  ASSERT_EQ(lists.places.GetAt(1)->GetRelationCount(), 1);
  EXPECT_EQ(lists.places.GetAt(1)->GetRelationAt(0)->GetPlaceID(), -3);
  EXPECT_EQ(lists.places.GetAt(1)->GetRelationAt(0)->GetParentPlaceID(), -6);
  ASSERT_EQ(office->GetRelationCount(), 1);
  // No context is spelled HOME, so the search ignoring case takes the first match in the list,
  // Home with -3, and not home with -6.
  EXPECT_EQ(office->GetRelationAt(0)->GetPlaceID(), -3);
  // The task's links: "home" is the second context, "Home" the first.
  const CTodoItem* task = lists.tree.GetAt(0);
  // Nowhere is dropped without failing the import. OFFICE has no exact match and reaches Office
  // through the search ignoring case.
  ASSERT_EQ(task->GetPlaceCount(), 3);
  EXPECT_EQ(task->GetPlace(0)->GetPlaceID(), -6);
  EXPECT_EQ(task->GetPlace(1)->GetPlaceID(), -3);
  EXPECT_EQ(task->GetPlace(2)->GetPlaceID(), -9);
  EXPECT_EQ(task->GetPlace(0)->GetTodoItemID(), task->GetID());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(lists.places.GetAt(i)->IsUIDEmpty());
}

TEST_F(XmlImportTest, EveryRecordOfOneImportSharesOneNewStamp) {
  const LONGLONG before = store_.GetCurrentVersion();
  ImportedLists lists;
  ASSERT_EQ(ImportFile(FixturePath("version-1.2.xml"), &lists), S_OK);
  const LONGLONG stamp = store_.GetCurrentVersion();
  // The counter rises by one for the whole import, not once per record, although tasks, a context
  // and a flag are created.
  EXPECT_EQ(stamp, before + 1);
  for (int i = 0; i < lists.tree.GetCount(); ++i) EXPECT_EQ(lists.tree.GetAt(i)->GetVer(), stamp);
  EXPECT_EQ(lists.places.GetAt(0)->GetVer(), stamp);
  EXPECT_EQ(lists.flags.GetAt(0)->GetVer(), stamp);
  EXPECT_NE(lists.tree.GetAt(0)->GetUID(), lists.tree.GetAt(1)->GetUID());

  ImportedLists empty;
  ASSERT_EQ(ImportText(Doc("1.2", ""), &empty), S_OK);
  EXPECT_EQ(store_.GetCurrentVersion(), stamp);  // no record, no stamp
}

TEST_F(XmlImportTest, OpenHoursElementsBuildTheWeek) {
  struct Case {
    const char* name;
    std::string elements;
    // 1 is open at all times, -1 closed at all times, and 0 something in between.
    int state;         // GetOpenHoursState
    // The rows "none" and "the whole week" both have state 1, but only the latter has stored
    // hours.
    bool hasBitmap;
    const char* runs;  // for state 0
  };
  // Times are cut down to the quarter: 09:10 gives 09:00 and 17:50 gives 17:45. A range from 22:00
  // to 02:00 splits at midnight, and from Saturday the rest wraps round to Sunday. An element with
  // a missing time or a one-letter Days is ignored, so the context stays open. With good times and
  // a longer Days the week starts out closed and the recognised days are opened, which is why "XX"
  // leaves the context closed.
  const Case cases[] = {
      {"none: open at all times", "", 1, false, ""},
      {"always closed wins", "<Open Days=\"MO\" StartTime=\"09:00\" EndTime=\"17:00\"/><AlwaysClosed/>", -1, true, ""},
      {"office hours", "<Open Days=\"MO TU WE TH FR\" StartTime=\"09:00\" EndTime=\"17:00\"/>", 0, true,
       "MO 09:00-17:00, TU 09:00-17:00, WE 09:00-17:00, TH 09:00-17:00, FR 09:00-17:00"},
      {"minutes go down to quarters", "<Open Days=\"MO\" StartTime=\"09:10\" EndTime=\"17:50\"/>", 0, true,
       "MO 09:00-17:45"},
      {"a bad first element is skipped",
       "<Open Days=\"MO\" StartTime=\"25:00\" EndTime=\"26:00\"/><Open Days=\"TU\" StartTime=\"08:00\" "
       "EndTime=\"09:30\"/>",
       0, true, "TU 08:00-09:30"},
      {"ranges add up", "<Open Days=\"SA\" StartTime=\"08:00\" EndTime=\"09:00\"/><Open Days=\"SA SU\" "
                        "StartTime=\"10:00\" EndTime=\"11:00\"/>",
       0, true, "SU 10:00-11:00, SA 08:00-09:00, SA 10:00-11:00"},
      {"midnight to midnight is the whole day", "<Open Days=\"MO TU\" StartTime=\"00:00\" EndTime=\"00:00\"/>", 0,
       true, "MO 00:00-24:00, TU 00:00-24:00"},
      {"the whole week", "<Open Days=\"SU MO TU WE TH FR SA\" StartTime=\"00:00\" EndTime=\"00:00\"/>", 1, true, ""},
      {"past midnight runs into the next day", "<Open Days=\"MO SA\" StartTime=\"22:00\" EndTime=\"02:00\"/>", 0,
       true, "SU 00:00-02:00, MO 22:00-24:00, TU 00:00-02:00, SA 22:00-24:00"},
      {"tokens: tabs split, case counts", "<Open Days=\"mo&#9;TU xx WED\" StartTime=\"07:00\" EndTime=\"08:00\"/>",
       0, true, "TU 07:00-08:00"},
      {"days shorter than two are ignored", "<Open Days=\"M\" StartTime=\"07:00\" EndTime=\"08:00\"/>", 1, false,
       ""},
      {"missing times are ignored", "<Open Days=\"MO\" StartTime=\"07:00\"/>", 1, false, ""},
      {"no valid day: all closed", "<Open Days=\"XX\" StartTime=\"07:00\" EndTime=\"08:00\"/>", -1, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportedLists lists;
    ASSERT_EQ(ImportText(Doc("1.2", "<PlacesList><TaskPlace Caption=\"c\">" + c.elements + "</TaskPlace></PlacesList>"),
                         &lists),
              S_OK);
    const CPlaceItem* place = lists.places.GetAt(0);
    EXPECT_EQ(place->GetOpenHoursState(), c.state);
    EXPECT_EQ(place->HasOpenHours() != FALSE, c.hasBitmap);
    CImporterVorbel importer;
    // Runs are compared for mixed weeks alone; the state already says everything about a week that
    // is fully open or fully closed.
    if (c.state == 0) {
      EXPECT_EQ(OpenRuns(importer, place), c.runs);
    }
  }
}

TEST_F(XmlImportTest, ReminderAlertsAddTheirBitsToTheDefault) {
  ImportedLists lists;
  ASSERT_EQ(ImportText(Tasks("1.2",
                             "<TaskNode Caption=\"listed\"><Reminder ReminderDateTime=\"40000.5\" "
                             "IsAutoAlertEnabled=\"-1\" AutoAlertDelta=\"0.25\" MaxAutoAlertCount=\"3\" "
                             "ReminderState=\"1\"><Alert AlertType=\"2\" Emails=\"a@b.c\"/><Alert AlertType=\"6\"/>"
                             "<Alert AlertType=\"101\" PPCAudioFile=\"\\Windows\\Alarm.wav\"/><Alert AlertType=\"77\"/>"
                             "</Reminder></TaskNode>"
                             "<TaskNode Caption=\"default\"><Reminder ReminderDateTime=\"40000\"/></TaskNode>"
                             "<TaskNode Caption=\"none\"><Reminder ReminderDateTime=\"0\"/></TaskNode>"
                             "<TaskNode Caption=\"bad later\"><Reminder ReminderDateTime=\"40000\" "
                             "NextAlertDateTime=\"40001\" IsAutoAlertEnabled=\"x\" ReminderState=\"2\"/></TaskNode>"),
                       &lists),
            S_OK);
  const CReminderItem* listed = Find(lists.tree, u"listed")->GetReminder();
  ASSERT_NE(listed, nullptr);
  // The default 0x1, and neither type 6 nor an unknown type.
  EXPECT_EQ(listed->GetAlertAction(), 0x1u | 0x4u | 0x10000u);
  EXPECT_EQ(listed->GetEmail(), CString(u"a@b.c"));
  EXPECT_EQ(listed->GetPPCAudioFile(), CString(u"\\Windows\\Alarm.wav"));
  EXPECT_EQ(listed->GetReminderDateTime(), 40000.5);
  EXPECT_EQ(listed->GetNextAlertDateTime(), 40000.5);  // missing: the reminder date
  EXPECT_TRUE(listed->GetIsAutoAlertEnabled());
  EXPECT_EQ(listed->GetAutoAlertDelta(), 0.25);
  EXPECT_EQ(listed->GetMaxAutoAlertCount(), 3);
  EXPECT_EQ(listed->GetReminderState(), 1);
  EXPECT_EQ(Find(lists.tree, u"default")->GetReminder()->GetAlertAction(), 0x1u);
  // A ReminderDateTime of 0 means that the task has no reminder, whereas one that does not convert
  // ends the import with a failure.
  EXPECT_EQ(Find(lists.tree, u"none")->GetReminder(), nullptr);
  // A bad later attribute skips the rest of them without failing the task.
  const CReminderItem* bad = Find(lists.tree, u"bad later")->GetReminder();
  EXPECT_EQ(bad->GetNextAlertDateTime(), 40001.0);
  // IsAutoAlertEnabled="x" does not convert, so ReminderState="2" is no longer taken and 0 stays,
  // while NextAlertDateTime had been read before it.
  EXPECT_EQ(bad->GetReminderState(), 0);
}

TEST_F(XmlImportTest, EachAlertTypeGivesItsBitAndOnlyItsOwn) {
  // For types 1 to 5 the bit is 1 shifted left by the type: 3 gives 0x8 and 5 gives 0x20. Types
  // 100 and 101 break the pattern with 0x20000 and 0x10000. Type 0 adds nothing visible, because
  // 0x1 is there already. Type 6 gives no bit, although the export writes it for 0x40.
  const struct {
    const char* alerts;
    DWORD action;
  } cases[] = {
      {"", 0x1},
      {"<Alert AlertType=\"5\" AudioFile=\"ring.wav\"/>", 0x1 | 0x20},  // a sound keeps the default
      {"<Alert AlertType=\"0\"/>", 0x1},
      {"<Alert AlertType=\"1\"/><Alert AlertType=\"3\" AppPath=\"x.exe\"/><Alert AlertType=\"4\"/>",
       0x1 | 0x2 | 0x8 | 0x10},
      {"<Alert AlertType=\"100\"/><Alert AlertType=\"101\"/>", 0x1 | 0x20000 | 0x10000},
      {"<Alert AlertType=\"6\"/>", 0x1},
      {"<Alert AlertType=\"7\"/><Alert AlertType=\"-1\"/><Alert AlertType=\"102\"/><Alert/>", 0x1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alerts);
    ImportedLists lists;
    ASSERT_EQ(ImportText(Tasks("1.2", std::string("<TaskNode Caption=\"t\"><Reminder ReminderDateTime=\"40000\">") +
                                          c.alerts + "</Reminder></TaskNode>"),
                         &lists),
              S_OK);
    const CReminderItem* reminder = Find(lists.tree, u"t")->GetReminder();
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(reminder->GetAlertAction(), c.action);
  }
}

TEST_F(XmlImportTest, FieldsOfATaskNode) {
  ImportedLists lists;
  ASSERT_EQ(ImportText(Tasks("1.2",
                             "<TaskNode Caption=\"  spaced  \"><Importance>250</Importance><Urgency>-5</Urgency>"
                             "<Effort>101</Effort><Estimate>0.5</Estimate><EstimateMax>2</EstimateMax>"
                             "<HideInToDo>7</HideInToDo><IsComplete>-1</IsComplete><TheGoal>2</TheGoal>"
                             "<Note>  line one&#13;\nline two  </Note><ProjectStatus>1</ProjectStatus>"
                             "<IsProject>0</IsProject><Satisfaction>3</Satisfaction></TaskNode>"
                             "<TaskNode Caption=\"due without a type\"><DueDateTime>2011-03-15T17:00:00</DueDateTime>"
                             "</TaskNode><TaskNode Caption=\"blank note\"><Note> &#9;\n&#13;</Note>"
                             "<CompletionDateTime>2011-01-02 03:04:05</CompletionDateTime></TaskNode>"),
                       &lists),
            S_OK);
  const CTodoItem* a = lists.tree.GetAt(0);
  EXPECT_EQ(a->GetCaption(), CString(u"  spaced  "));
  EXPECT_EQ(a->GetImportance(), 200);  // clamped by the item
  // -5 is raised to 0 and the effort of 101 is lowered to 100: a number outside the range does not
  // fail the import, unlike text that is no number.
  EXPECT_EQ(a->GetUrgency(), 0);
  EXPECT_EQ(a->GetEffort(), 100);
  EXPECT_EQ(a->GetEstimateMin(), 0.5);  // "Estimate" stands in for "EstimateMin"
  EXPECT_EQ(a->GetEstimateMax(), 2.0);
  // 7 counts as true, so the import does not insist on the -1 that the export writes.
  EXPECT_TRUE(a->GetHideInToDo(FALSE));
  EXPECT_TRUE(a->GetIsComplete());
  EXPECT_EQ(a->GetGoalFor(), 2);
  // The project status is kept even though IsProject is 0.
  EXPECT_EQ(a->GetProjectStatus(), 1);
  EXPECT_FALSE(a->GetIsProject(FALSE));
  EXPECT_EQ(a->GetSatisfaction(), 3);
  ASSERT_EQ(lists.notes.size(), 1u);  // the blank note is dropped
  // "&#13;" comes through as a real carriage return, and the spaces at both ends of the note stay.
  EXPECT_EQ(lists.notes.front()->GetNote(), CString(u"  line one\r\nline two  "));
  const CTodoItem* due = lists.tree.GetAt(1);
  // Without a ScheduleType the DueDateTime is not taken over, and the task stays unscheduled.
  EXPECT_TRUE(due->IsDueDateTimeNull());
  EXPECT_TRUE(due->IsUnscheduled());
  const CTodoItem* done = lists.tree.GetAt(2);
  EXPECT_EQ(done->GetNoteID(), -1);
  EXPECT_TRUE(done->GetIsComplete());  // a completion date completes the task
  // The date is accepted with a space in place of the "T" that the export writes.
  EXPECT_EQ(done->GetCompletionDateTime().m_dt, COleDateTime(2011, 1, 2, 3, 4, 5).m_dt);
}

TEST_F(XmlImportTest, NumbersReadWithTheUsersDecimalSeparator) {
  // German writes the decimal separator as a comma and groups digits with a point, so reading
  // "1.5" by those rules alone would give 15. The file's point has to keep its meaning under this
  // locale, which must be in place before the import runs.
  platform::ScopedTestLocale german(LCID_DE_DE);
  ImportedLists lists;
  ASSERT_EQ(ImportText(Tasks("1.2", "<TaskNode Caption=\"t\"><EstimateMin>1.5</EstimateMin></TaskNode>"), &lists), S_OK);
  EXPECT_EQ(lists.tree.GetAt(0)->GetEstimateMin(), 1.5);
}

TEST_F(XmlImportTest, CustomFormatChildrenReadOnTheirOwn) {
  ImportedLists lists;
  ASSERT_EQ(ImportText(Tasks("1.2", "<TaskNode Caption=\"empty\"><CustomFormat/></TaskNode>"
                                    "<TaskNode Caption=\"some\"><CustomFormat><Font>Tahoma</Font><Size>x</Size>"
                                    "<Italic>5</Italic><FontColor>-16777216</FontColor><optIndent>2</optIndent>"
                                    "</CustomFormat></TaskNode>"),
                       &lists),
            S_OK);
  const CColorCodingItem* empty = lists.tree.GetAt(0)->GetColorCoding();
  ASSERT_NE(empty, nullptr);
  // The empty element still creates a format, with its values at -1, that is, not set.
  for (int v = 0; v < CColorCodingItem::kValueCount; ++v) EXPECT_EQ(empty->GetValue(CColorCodingItem::Value(v)), -1);
  const CColorCodingItem* some = lists.tree.GetAt(1)->GetColorCoding();
  EXPECT_EQ(some->GetFont(), CString(u"Tahoma"));
  EXPECT_EQ(some->GetSize(), -1);  // a bad child keeps its value
  // The 5 is reduced to 1, while optIndent below keeps its 2 as a number.
  EXPECT_EQ(some->GetItalic(), 1);
  EXPECT_EQ(some->GetFontColor(), -16777216);
  EXPECT_EQ(some->GetIndentRowLineAndBackground(), 2);

  // The last child's failure is the task's.
  ImportedLists failing;
  // Text that does not convert left the import at S_OK when it stood in Size above; in
  // optGradientToCenter it ends the import.
  EXPECT_EQ(ImportText(Tasks("1.2", "<TaskNode Caption=\"t\"><CustomFormat><optGradientToCenter>no"
                                    "</optGradientToCenter></CustomFormat></TaskNode>"),
                       &failing),
            DISP_E_TYPEMISMATCH);
}

TEST_F(XmlImportTest, FlagIconsDecodeOrStayEmpty) {
  ImportedLists lists;
  ASSERT_EQ(ImportText(Doc("1.2", "<Flags><Flag Caption=\"a\">/wA=</Flag><Flag Caption=\"b\">!!</Flag>"
                                  "<Flag Caption=\"c\"/></Flags>"),
                       &lists),
            S_OK);
  ASSERT_EQ(lists.flags.GetCount(), 3);
  // "/wA=" decodes to FF 00, and inverting these bytes gives 00 FF.
  ASSERT_EQ(lists.flags.GetAt(0)->GetIconLength(), 2u);
  EXPECT_EQ(lists.flags.GetAt(0)->GetIcon()[0], 0x00);
  EXPECT_EQ(lists.flags.GetAt(0)->GetIcon()[1], 0xFF);
  // Text that is not Base64 leaves the icon empty, but the flag is kept and the import goes on.
  EXPECT_EQ(lists.flags.GetAt(1)->GetIconLength(), 0u);
  EXPECT_EQ(lists.flags.GetAt(2)->GetIconLength(), 0u);
  EXPECT_EQ(lists.flags.GetAt(2)->GetID(), -9);
}

TEST_F(XmlImportTest, AValueThatDoesNotConvertEndsTheImport) {
  struct Case {
    std::string xml;
    HRESULT expected;
  };
  // The third text needs its ScheduleType, since a DueDateTime without one is not taken over and
  // "someday" would not matter. 99999999999 is a number but too large for a 32-bit LONG, hence the
  // overflow instead of a type mismatch.
  const Case cases[] = {
      {Tasks("1.2", "<TaskNode Caption=\"ok\"/><TaskNode Caption=\"bad\"><Urgency>high</Urgency></TaskNode>"),
       DISP_E_TYPEMISMATCH},
      {Tasks("1.2", "<TaskNode Caption=\"ok\"/><TaskNode Caption=\"bad\"><Importance>99999999999</Importance>"
                    "</TaskNode>"),
       DISP_E_OVERFLOW},
      {Tasks("1.2", "<TaskNode Caption=\"ok\"/><TaskNode Caption=\"bad\"><ScheduleType>1</ScheduleType>"
                    "<DueDateTime>someday</DueDateTime></TaskNode>"),
       DISP_E_TYPEMISMATCH},
      {Tasks("1.2", "<TaskNode Caption=\"ok\"/><TaskNode Caption=\"bad\"><Recurrence Interval=\"two\"/></TaskNode>"),
       DISP_E_TYPEMISMATCH},
      {Tasks("1.2", "<TaskNode Caption=\"ok\"/><TaskNode Caption=\"bad\"><Reminder ReminderDateTime=\"soon\"/>"
                    "</TaskNode>"),
       DISP_E_TYPEMISMATCH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    ImportedLists lists;
    // After a failure the lists may be partly filled, so a caller must look at the result before
    // using them as a complete outline.
    EXPECT_EQ(ImportText(c.xml, &lists), c.expected);
    // What was read before the failure is there; the failed task is not.
    ASSERT_EQ(lists.tree.GetCount(), 1);
    EXPECT_EQ(lists.tree.GetAt(0)->GetCaption(), CString(u"ok"));
  }
  ImportedLists flags;
  EXPECT_EQ(ImportText(Doc("1.2", "<Flags><Flag Caption=\"a\" Shortcut=\"x\"/></Flags>"), &flags), DISP_E_TYPEMISMATCH);
  // The flag with the bad Shortcut does not reach the list, just as a failed task does not reach
  // the tree.
  EXPECT_EQ(flags.flags.GetCount(), 0);
}

TEST_F(XmlImportTest, AFileThatDoesNotLoadIsAFailure) {
  const LONGLONG before = store_.GetCurrentVersion();
  ImportedLists missing;
  // The two failures can be told apart: a missing file gives the Windows error as an HRESULT,
  // while a file that opens but is not well-formed gives kInvalidData.
  EXPECT_EQ(ImportFile(TempFile("none.xml"), &missing), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  ImportedLists malformed;
  EXPECT_EQ(ImportText("<Quendrix-xml ver=\"1.2\"><TaskTree><TaskNode Caption=\"a\"></TaskTree>", &malformed),
            kInvalidData);
  EXPECT_EQ(malformed.tree.GetCount(), 0);
  // Neither of the two failed loads takes a version stamp from the store.
  EXPECT_EQ(store_.GetCurrentVersion(), before);
}

TEST_F(XmlImportTest, ProgressCountsTheTaskNodes) {
  ProgressRecorder recorder;
  progressWindow_ = ProgressRecorder::Window();
  ImportedLists lists;
  ASSERT_EQ(ImportFile(FixturePath("version-1.2.xml"), &lists), S_OK);
  EXPECT_EQ(recorder.Texts(), (std::vector<std::u16string>{u"Loading the XML document...", u"Importing contexts...",
                                                           u"Importing included contexts...", u"Importing flags...",
                                                           u"Loading To-Do items..."}));
  std::vector<LONG> positions;
  LONG range = -1;
  for (const auto& m : ProgressRecorder::Messages()) {
    if (m.message == WM_PROGRESS_SETRANGE) range = m.lParam;
    if (m.message == WM_PROGRESS_SETPOS) positions.push_back(m.wParam);
  }
  EXPECT_EQ(range, 4);  // the task nodes of the whole file
  // The next check reads from end() - 5, which is valid only with at least five entries, so the
  // test has to stop here otherwise.
  ASSERT_GE(positions.size(), 5u);
  // Counting starts at 0, so four tasks end at position 3, one short of the range. Positions sent
  // before these five are not checked.
  EXPECT_EQ(std::vector<LONG>(positions.end() - 5, positions.end()), (std::vector<LONG>{0, 0, 1, 2, 3}));

  // Old messages are removed first, otherwise one left from the first import could satisfy the
  // check below.
  ProgressRecorder::Messages().clear();
  ImportedLists empty;
  ASSERT_EQ(ImportText(Doc("1.2", ""), &empty), S_OK);
  bool hidden = false;
  // A wParam of 0 asks for the bar to be hidden, which is expected when the file holds no tasks to
  // count.
  for (const auto& m : ProgressRecorder::Messages()) hidden |= m.message == WM_PROGRESS_SHOWBAR && m.wParam == 0;
  EXPECT_TRUE(hidden);
}

}  // namespace
}  // namespace xml_test
