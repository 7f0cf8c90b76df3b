// Writing the outline: the exact elements, their order and conditions, the
// container of a whole-outline export, open hours, flags, progress, and a
// failed export that leaves the file alone.
#include "model/Base64.h"
#include "tests/inetsync/XmlTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace xml_test {
namespace {

// Builds small outlines, context lists and flag lists in memory, exports them and compares the XML
// text with the expected one. NewTask and NewPlace make the records, the fixture's ExportText runs
// the export and hands the text back, and From cuts out the part a test is about. A null task asks
// for the whole outline, a task pointer for that task with its subtasks. A note has to be saved in
// store_ before a task can refer to it by ID, while contexts and flags come from the lists passed
// in.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// With a parent, the new task is given to it as a unique_ptr and the returned pointer only borrows
// it. Without one the task has no owner yet, so the caller passes it to tree.Add, as the tests do
// with A and B.
CTodoItem* NewTask(const char16_t* caption, CTodoItem* parent = nullptr) {
  auto* item = new CTodoItem(parent);
  item->SetCaption(caption);
  if (parent != nullptr) parent->AddChild(std::unique_ptr<CTodoItem>(item));
  return item;
}

CPlaceItem* NewPlace(CPlaceItems& places, LONG id, const char16_t* caption) {
  auto* place = new CPlaceItem();
  place->SetID(id);
  place->SetCaption(caption);
  places.Add(place);
  return place;
}

// The text from the first `marker` to the end of the task tree (or of the document).
std::string From(const std::string& xml, const std::string& marker) {
  const size_t at = xml.find(marker);
  // Without this check substr would throw for a missing marker; an empty string fails the
  // comparison instead. The end tag itself is not returned, so expected texts stop at the last
  // "</TaskNode>".
  if (at == std::string::npos) return std::string();
  const size_t end = xml.find("</TaskTree>", at);
  return xml.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

using XmlExportTest = XmlExchangeTest;

TEST_F(XmlExportTest, AnEmptyOutlineIsTheRootAlone) {
  CTodoTree tree;
  CPlaceItems places;
  CFlagItems flags;
  std::string xml;
  ASSERT_EQ(ExportText(&tree, nullptr, &places, &flags, &xml), S_OK);
  EXPECT_EQ(xml, kHead + "<Quendrix-xml ver=\"1.2\"/>\n");
  ASSERT_EQ(ExportText(&tree, nullptr, &places, nullptr, &xml), S_OK);
  EXPECT_EQ(xml, kHead + "<Quendrix-xml ver=\"1.2\"/>\n");
}

TEST_F(XmlExportTest, TheWholeOutlineGoesIntoAContainerABranchStandsAlone) {
  CTodoTree tree;
  CTodoItem* a = NewTask(u"A");
  NewTask(u"A1", a);
  NewTask(u"A2", a);
  tree.Add(a);
  tree.Add(NewTask(u"B"));
  CPlaceItems places;
  std::string xml;
  // With a null task, A and B are wrapped in a TaskNode whose Caption is empty; the import
  // recognises that node and takes it away again.
  ASSERT_EQ(ExportText(&tree, nullptr, &places, nullptr, &xml), S_OK);
  EXPECT_EQ(xml, kHead + "<Quendrix-xml ver=\"1.2\"><TaskTree><TaskNode Caption=\"\"><TaskNode Caption=\"A\">"
                         "<TaskNode Caption=\"A1\"/><TaskNode Caption=\"A2\"/></TaskNode><TaskNode Caption=\"B\"/>"
                         "</TaskNode></TaskTree></Quendrix-xml>\n");

  // The window is set only now, so the messages recorded belong to the branch export and not to
  // the whole one before it.
  ProgressRecorder recorder;
  progressWindow_ = ProgressRecorder::Window();
  ASSERT_EQ(ExportText(&tree, a, &places, nullptr, &xml), S_OK);
  EXPECT_EQ(xml, kHead + "<Quendrix-xml ver=\"1.2\"><TaskTree><TaskNode Caption=\"A\"><TaskNode Caption=\"A1\"/>"
                         "<TaskNode Caption=\"A2\"/></TaskNode></TaskTree></Quendrix-xml>\n");
  // The range is the whole tree even for a branch; the position counts what was written.
  std::vector<std::pair<UINT, LONG>> seen;
  // The range travels in lParam and the position in wParam. The tree holds A, A1, A2 and B, hence
  // a range of 4, whereas the branch writes three nodes and the positions end at 2.
  for (const auto& m : ProgressRecorder::Messages()) {
    if (m.message == WM_PROGRESS_SETRANGE) seen.push_back({m.message, m.lParam});
    if (m.message == WM_PROGRESS_SETPOS) seen.push_back({m.message, m.wParam});
  }
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, LONG>>{{WM_PROGRESS_SETPOS, 0},
                                                       {WM_PROGRESS_SETRANGE, 4},
                                                       {WM_PROGRESS_SETPOS, 0},
                                                       {WM_PROGRESS_SETPOS, 1},
                                                       {WM_PROGRESS_SETPOS, 2}}));
  EXPECT_EQ(recorder.Texts(), (std::vector<std::u16string>{u"Creating  output XML document...",
                                                           u"Exporting To-Do items..."}));
}

TEST_F(XmlExportTest, TaskFieldsInTheirOrderAndUnderTheirConditions) {
  CPlaceItems places;
  NewPlace(places, 7, u"Office");
  CFlagItems flags;
  auto* flag = new CFlagItem();
  flag->SetID(4);
  flag->SetCaption(u"Red");
  flags.Add(flag);
  CNoteItem note;
  note.SetNote(u"a <note>\r\n");
  ASSERT_EQ(store_.SaveNote(&note), S_OK);

  CTodoTree tree;
  CTodoItem* t = NewTask(u"All & more");
  tree.Add(t);
  t->SetImportance(150);
  t->SetUrgency(20);
  t->SetEffort(70);
  t->SetEstimateMin(0.25);
  t->SetEstimateMax(1.5);
  t->SetHideInToDo(TRUE);
  t->SetHideInToDoThisTask(TRUE);
  t->SetCompleteInOrder(TRUE);
  t->SetDueDateTime(COleDateTime(2011, 3, 15, 17, 0, 0));
  t->SetStartDateTime(COleDateTime(2011, 3, 13, 17, 0, 0));
  t->SetCompletionDateTime(COleDateTime(2011, 3, 16, 8, 30, 5));
  // The mark alone would be written as IsComplete; with a completion date set, CompletionDateTime
  // is expected in its place.
  t->SetIsComplete(TRUE);
  t->SetGoalFor(1);
  t->SetIsProject(TRUE);
  t->SetProjectStatus(2);
  t->SetSatisfaction(4);
  t->SetNoteID(note.GetID());
  t->SetStarred(TRUE);
  t->SetStarToggleDateTime(COleDateTime(2011, 1, 1, 0, 0, 0));
  // The file carries the flag's caption, not its ID: 4 is looked up in the list and written as
  // Red. The context link 7 becomes Office in the same way.
  t->SetFlagID(4);
  auto* link = new CTodoItemPlace();
  link->SetPlaceID(7);
  t->AddPlace(link);
  auto* lost = new CTodoItemPlace();
  lost->SetPlaceID(99);  // not in the list: left out
  t->AddPlace(lost);

  std::string xml;
  ASSERT_EQ(ExportText(&tree, t, &places, &flags, &xml), S_OK);
  // The note's carriage return is expected as "&#13;", because an XML parser turns a plain CR LF
  // pair into a single LF and the note would come back changed. LeadTime is the due date minus the
  // start date, from 13 to 15 March at the same hour, so 2.
  EXPECT_EQ(From(xml, "<TaskNode"),
            "<TaskNode Caption=\"All &amp; more\"><Importance>150</Importance><Urgency>20</Urgency>"
            "<Effort>70</Effort><EstimateMin>0.250000000</EstimateMin><EstimateMax>1.500000000</EstimateMax>"
            "<HideInToDo>-1</HideInToDo><HideInToDoThisTask>-1</HideInToDoThisTask>"
            "<CompleteSubTasksInOrder>-1</CompleteSubTasksInOrder><DueDateTime>2011-03-15T17:00:00</DueDateTime>"
            "<StartDateTime>2011-03-13T17:00:00</StartDateTime>"
            "<CompletionDateTime>2011-03-16T08:30:05</CompletionDateTime><LeadTime>2.000000000</LeadTime>"
            "<ScheduleType>1</ScheduleType><TheGoal>1</TheGoal><IsProject>-1</IsProject>"
            "<ProjectStatus>2</ProjectStatus><Satisfaction>4</Satisfaction><Note>a &lt;note&gt;&#13;\n</Note>"
            "<Starred>-1</Starred><StarToggleDateTime>2011-01-01T00:00:00</StarToggleDateTime><Flag>Red</Flag>"
            "<Places><Place>Office</Place></Places></TaskNode>");

  // Defaults only: the caption alone. A completed task without a completion
  // date keeps its mark; links to unknown contexts leave an empty "Places".
  CTodoTree plain;
  CTodoItem* p = NewTask(u"p");
  plain.Add(p);
  ASSERT_EQ(ExportText(&plain, p, &places, &flags, &xml), S_OK);
  EXPECT_EQ(From(xml, "<TaskNode"), "<TaskNode Caption=\"p\"/>");
  p->SetIsComplete(TRUE);
  auto* unknown = new CTodoItemPlace();
  unknown->SetPlaceID(99);
  p->AddPlace(unknown);
  // Unlike the unknown context, which still opens the Places element, an unknown flag leaves no
  // element at all.
  p->SetFlagID(55);  // not in the flag list
  ASSERT_EQ(ExportText(&plain, p, &places, &flags, &xml), S_OK);
  EXPECT_EQ(From(xml, "<TaskNode"),
            "<TaskNode Caption=\"p\"><IsComplete>-1</IsComplete><Places/></TaskNode>");
}

// A difference of exactly one day is left out as well, although both dates are set. A start after
// the due date gives due - (due + 1.0) = -1, which is expected as 0.000000000 and not as a
// negative number.
TEST_F(XmlExportTest, ALeadTimeIsWrittenOnlyForATaskWithBothDates) {
  // 2011-03-15 17:00 is day 40617.708...
  const DATE due = COleDateTime(2011, 3, 15, 17, 0, 0).m_dt;
  constexpr DATE kNone = -1.0;
  const struct {
    const char* what;
    DATE due, start;
    const char* lead;  // the "LeadTime" element's text, or none
  } cases[] = {
      {"a due date alone", due, kNone, nullptr},
      {"a start date alone", kNone, due, nullptr},
      {"one day between them", due, due - 1.0, nullptr},
      {"two and a half days", due, due - 2.5, "2.500000000"},
      {"the same moment", due, due, "0.000000000"},
      {"a start after the due date", due, due + 1.0, "0.000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTodoTree tree;
    CTodoItem* t = NewTask(u"t");
    tree.Add(t);
    if (c.due != kNone) t->SetDueDateTime(COleDateTime(c.due));
    if (c.start != kNone) t->SetStartDateTime(COleDateTime(c.start));
    CPlaceItems places;
    std::string xml;
    ASSERT_EQ(ExportText(&tree, t, &places, nullptr, &xml), S_OK);
    const size_t at = xml.find("<LeadTime>");
    if (c.lead == nullptr) {
      EXPECT_EQ(at, std::string::npos) << xml;
    } else {
      // The 32 characters are the 10 of the start tag, 11 for a number such as "2.500000000" and
      // the 11 of the end tag. A lead time of ten days or more would need a longer cut.
      EXPECT_EQ(From(xml, "<LeadTime>").substr(0, 32), std::string("<LeadTime>") + c.lead + "</LeadTime>");
    }
  }
}

TEST_F(XmlExportTest, RecurrenceReminderAndFormat) {
  CTodoTree tree;
  CTodoItem* t = NewTask(u"r");
  tree.Add(t);
  t->SetRecType(1);
  t->SetRecStartDate(COleDateTime(2011, 3, 15, 13, 0, 0));  // after noon: the next day's number
  t->SetRecInterval(0);
  t->SetRecDOWMask(124);
  t->SetRecUseCompletionDate(TRUE);
  // The 3 is reduced to a yes-or-no value and comes out as -1, like TRUE above.
  t->SetRecDNCCCopy(3);
  t->SetRecHourDelta(COleDateTimeSpan(0.5));
  auto* reminder = new CReminderItem();
  reminder->SetReminderDateTime(40617.5);
  reminder->SetNextAlertDateTime(40617.75);
  // The bits stand for alert types 6, 5, 1 and 101, in this order; the file lists them by rising
  // type. Bit 0x1 is not set, and no alert of type 0 is expected.
  reminder->SetAlertAction(0x40 | 0x20 | 0x2 | 0x10000);
  // The tab has to be written as "&#9;", since a parser replaces a literal tab in an attribute
  // value by a space.
  reminder->SetAudioFile(u"a\tb.wav");
  reminder->SetPPCAudioFile(u"c.wav");
  t->SetReminder(std::unique_ptr<CReminderItem>(reminder));
  auto* coding = new CColorCodingItem();
  // 0 is a real value here and is written. An unset format value holds -1, so the values left
  // alone produce no element.
  coding->SetBold(0);
  coding->SetFontColor(-2);
  coding->SetBackgroundGradientToCenter(1);
  t->SetColorCoding(std::unique_ptr<CColorCodingItem>(coding));
  CPlaceItems places;
  std::string xml;
  ASSERT_EQ(ExportText(&tree, t, &places, nullptr, &xml), S_OK);
  EXPECT_EQ(From(xml, "<Recurrence"),
            "<Recurrence RecurrenceType=\"1\" PatternStartDate=\"40618\" PatternEndDate=\"0.000000000\" "
            "Occurrences=\"-1\" Interval=\"0\" PatternInstance=\"0\" DayOfWeekMask=\"124\" DayOfMonth=\"0\" "
            "MonthOfYear=\"0\" UseCompletionDate=\"-1\" UncompleteSubtasks=\"0\" UncompleteSubtasksIfChecked=\"0\" "
            "GeneratedCount=\"0\" HourlyDelta=\"0.500000000\" DoNotCreateCompletedCopy=\"-1\" "
            "RecurWhenSubtaskCompleted=\"0\"/>"
            "<Reminder ReminderDateTime=\"40617.500000000\" NextAlertDateTime=\"40617.750000000\" "
            "IsAutoAlertEnabled=\"0\" AutoAlertDelta=\"0.000000000\" LimitAutoAlertCount=\"0\" "
            "MaxAutoAlertCount=\"0\" AutoAlertIndex=\"0\" ReminderState=\"0\"><Alert AlertType=\"1\"/>"
            "<Alert AlertType=\"5\" AudioFile=\"a&#9;b.wav\"/><Alert AlertType=\"6\"/>"
            "<Alert AlertType=\"101\" PPCAudioFile=\"c.wav\"/></Reminder>"
            "<CustomFormat><Bold>0</Bold><FontColor>-2</FontColor><optGradientToCenter>1</optGradientToCenter>"
            "</CustomFormat></TaskNode>");
}

TEST_F(XmlExportTest, ContextsWithOpenHoursLocationAndInclusions) {
  CPlaceItems places;
  CPlaceItem* office = NewPlace(places, 1, u"Office");
  int week[OPEN_HOURS_SLOTS];
  for (int slot = 0; slot < OPEN_HOURS_SLOTS; ++slot) {
    const int day = slot / 96;
    const int quarter = slot % 96;
    // 0 is open and 1 is closed, and the conditional applies to the whole "or" expression.
    // Quarters 36 to 67 of days 1 to 5 run from 36 / 4 = 9:00 to 68 / 4 = 17:00, Monday to Friday.
    // Day 6, Saturday, is open throughout and is expected as 00:00 to 00:00.
    week[slot] = (day >= 1 && day <= 5 && quarter >= 36 && quarter < 68) || day == 6 ? 0 : 1;
  }
  office->SetOpenHoursArray(week);
  office->SetLatitude(48.5);
  office->SetLongitude(200.0);  // out of range: left out
  office->SetRadius(0);
  office->SetHideFromItemProps(TRUE);
  CPlaceItem* closed = NewPlace(places, 2, u"Closed");
  closed->SetNoOpenHours();
  CPlaceItem* both = NewPlace(places, 3, u"Both");
  // Context 42 is not in the list and gets no Includes element. The other two are expected as
  // Closed, Office, which is not the order in which the relations are added.
  for (LONG included : {1, 2, 42}) {
    auto* relation = new CPlaceRelationItem();
    relation->SetPlaceID(included);
    relation->SetParentPlaceID(3);
    both->AddRelation(relation);
  }
  NewPlace(places, 4, u"Always")->SetAllOpenHours();
  CTodoTree tree;
  std::string xml;
  ASSERT_EQ(ExportText(&tree, nullptr, &places, nullptr, &xml), S_OK);
  EXPECT_EQ(xml, kHead + "<Quendrix-xml ver=\"1.2\"><PlacesList>"
                         "<TaskPlace Caption=\"Office\" DoNotShowInPlaceSelector=\"-1\" Latitude=\"48.500000\" "
                         "Radius=\"0\"><Open Days=\"MO TU WE TH FR\" StartTime=\"09:00\" EndTime=\"17:00\"/>"
                         "<Open Days=\"SA\" StartTime=\"00:00\" EndTime=\"00:00\"/></TaskPlace>"
                         "<TaskPlace Caption=\"Closed\"><AlwaysClosed/></TaskPlace>"
                         "<TaskPlace Caption=\"Both\"><Includes Place=\"Closed\"/><Includes Place=\"Office\"/>"
                         "</TaskPlace><TaskPlace Caption=\"Always\"/></PlacesList></Quendrix-xml>\n");
}

TEST_F(XmlExportTest, FlagIconsAreComplementedBase64) {
  CFlagItems flags;
  // Before encoding, the bytes are inverted: 00 becomes FF, which is "/w==", and 00 FF becomes FF
  // 00, which is "/wA=".
  const BYTE one[] = {0x00};
  const BYTE two[] = {0x00, 0xFF};
  const BYTE* icons[] = {one, two, nullptr};
  const DWORD sizes[] = {1, 2, 0};
  for (int i = 0; i < 3; ++i) {
    auto* flag = new CFlagItem();
    flag->SetID(i + 1);
    flag->SetCaption(i == 2 ? u"none" : u"icon");
    // The first flag has shortcut 0, for which no attribute is expected; 1 and 2 are written.
    flag->SetShortcut(i);
    flag->SetIcon(icons[i], sizes[i]);
    flags.Add(flag);
  }
  CTodoTree tree;
  CPlaceItems places;
  std::string xml;
  ASSERT_EQ(ExportText(&tree, nullptr, &places, &flags, &xml), S_OK);
  EXPECT_EQ(xml, kHead + "<Quendrix-xml ver=\"1.2\"><Flags><Flag Caption=\"icon\">/w==</Flag>"
                         "<Flag Caption=\"icon\" Shortcut=\"1\">/wA=</Flag><Flag Caption=\"none\" Shortcut=\"2\"/>"
                         "</Flags></Quendrix-xml>\n");
}

TEST_F(XmlExportTest, AFailedExportLeavesTheFileAlone) {
  const fs::path file = TempFile("out.xml");
  // The check works because ExportText writes to this same out.xml and reads it back after a
  // failure too; under another name the old content would prove nothing.
  vorbel::test::WriteBytes(file, "previous export");
  CTodoTree tree;
  CTodoItem* t = NewTask(u"far future");
  tree.Add(t);
  COleDateTime future;
  // Day 2958465 is 31 December 9999, so 3000000 has no four-digit year that could be written.
  future.m_dt = 3000000.0;  // beyond the calendar's last day
  future.SetStatus(COleDateTime::valid);
  t->SetCompletionDateTime(future);
  CPlaceItems places;
  std::string xml;
  EXPECT_EQ(ExportText(&tree, nullptr, &places, nullptr, &xml), DISP_E_OVERFLOW);
  EXPECT_EQ(xml, "previous export");
}

}  // namespace
}  // namespace xml_test
