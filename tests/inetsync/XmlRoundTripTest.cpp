// A data file with every field of every record kind the format carries,
// exported and imported into an empty data file, reads back the same.
//
// Not carried by the format, and so not compared: record identities (IDs,
// UIDs, version stamps: an import makes new ones), the order numbers of
// siblings (renumbered 100, 200, ... in the same order), predecessor links
// and their operator (DependOper), bookmarks, view indexes, deleted-item
// records, creation and modification dates, a task's expanded state, and a
// flag's selector visibility and order (HideInSelector, Index). Of a
// reminder's alerts, 0x40 does not come back and 0x1 always does.
#include "model/DateUtils.h"
#include "tests/inetsync/XmlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace xml_test {
namespace {

using vorbel::test::PlatformPathOfHost;
using vorbel::test::TempDir;

std::string Utf8(const CString& text) { return text.ToUtf8(); }

// Six decimals of a day are about 0.09 seconds, so two times one second apart (0.0000116 of a day)
// still give different texts, while a difference in the last bits of a double normally disappears.
std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// A null date becomes "-" whatever number it holds, so two null dates compare equal even if their
// stored values differ.
std::string Date(const COleDateTime& date, BOOL isNull) { return isNull ? "-" : Number(date.m_dt); }

// Notes get new IDs on import, so the text is compared in place of the ID. An ID that cannot be
// loaded gives a text of its own, which keeps a broken reference apart from a task without a note
// ("-").
std::string NoteText(CDataProvider* store, LONG noteID) {
  if (noteID <= 0) return "-";
  CNoteItem note;
  if (store->GetNote(noteID, &note) != S_OK) return "<missing note>";
  return Utf8(note.GetNote());
}

// Turns the records of one data file into text, so that two files can be compared as strings and a
// failure shows the differing field. IDs are resolved through the store and lists given here and
// stay out of the text, so all three must belong to the same file. The pointers are borrowed and
// must outlive the describer.
class Describer {
 public:
  Describer(CDataProvider* store, CPlaceItems* places, CFlagItems* flags)
      : m_store(store), m_places(places), m_flags(flags) {}

  // Describes a task and then, by recursion, its children one level deeper. The indent of two
  // spaces a level makes the nesting part of the text, so a child that came back under the wrong
  // parent changes the result.
  std::string Task(const CTodoItem* t, int depth) {
    std::string d(static_cast<size_t>(depth) * 2, ' ');
    auto field = [&d](const char* name, const std::string& value) { d += std::string(name) + "=" + value + " "; };
    auto integer = [&field](const char* name, LONG value) { field(name, std::to_string(value)); };
    field("caption", Utf8(t->GetCaption()));
    integer("importance", t->GetImportance());
    integer("urgency", t->GetUrgency());
    integer("effort", t->GetEffort());
    field("estimate", Number(t->GetEstimateMin()) + ".." + Number(t->GetEstimateMax()));
    integer("hide", t->GetHideInToDo(FALSE));
    integer("hideThis", t->GetHideInToDoThisTask());
    integer("inOrder", t->GetCompleteInOrder());
    integer("complete", t->GetIsComplete());
    integer("goal", t->GetGoalFor());
    integer("schedule", t->GetScheduleType());
    field("due", Date(t->GetDueDateTime(FALSE), t->IsDueDateTimeNull()));
    field("start", Date(t->GetStartDateTime(FALSE), t->IsStartDateTimeNull()));
    field("completed", Date(t->GetCompletionDateTime(), t->IsCompletionDateTimeNull()));
    integer("project", t->GetIsProject(FALSE));
    integer("status", t->GetProjectStatus());
    integer("satisfaction", t->GetSatisfaction());
    field("note", NoteText(m_store, t->GetNoteID()));
    integer("starred", t->GetStarred());
    field("starDate", Date(t->GetStarToggleDateTime(), t->IsStarToggleDateTimeNull()));
    // The flag is named by its caption because its ID changes on import. An ID that the flag list
    // does not hold gives "-".
    const CFlagItem* flag = m_flags->FindByID(t->GetFlagID());
    field("flag", flag != nullptr ? Utf8(flag->GetCaption()) : "-");
    // A negative type counts as no recurrence and leaves the whole block out; type 0 is still
    // described.
    if (t->GetRecType() >= 0) {
      d += "\n" + std::string(static_cast<size_t>(depth) * 2, ' ') + "  recurrence: ";
      integer("type", t->GetRecType());
      field("from", Number(t->GetRecStartDate().m_dt));
      field("to", Number(t->GetRecEndDate().m_dt));
      // These values are printed without names, so a difference has to be found by position. The
      // task "Sub" from FillStore gives "12 2 3 124 15 6 1 1 1 5 1 1". The braced list needs one
      // element type, hence the cast.
      for (LONG v : {t->GetRecOccurrences(), t->GetRecInterval(), t->GetRecInstance(), t->GetRecDOWMask(),
                     t->GetRecDayOfMonth(), t->GetRecMonthOfYear(), static_cast<LONG>(t->GetRecUseCompletionDate()),
                     t->GetRecUncompleteSubtasks(), t->GetRecUncomplIfCompl(), t->GetRecGeneratedCount(),
                     t->GetRecDNCCCopy(), t->GetRecRecurWSC()}) {
        d += std::to_string(v) + " ";
      }
      field("hourly", Number(t->GetRecHourDelta()));
    }
    if (const CReminderItem* r = t->GetReminder()) {
      d += "\n" + std::string(static_cast<size_t>(depth) * 2, ' ') + "  reminder: ";
      field("at", Number(r->GetReminderDateTime()));
      field("next", Number(r->GetNextAlertDateTime()));
      integer("auto", r->GetIsAutoAlertEnabled());
      field("delta", Number(r->GetAutoAlertDelta()));
      integer("limit", r->GetLimitAutoAlertCount());
      integer("max", r->GetMaxAutoAlertCount());
      integer("index", r->GetAutoAlertIndex());
      integer("state", r->GetReminderState());
      integer("alerts", static_cast<LONG>(r->GetAlertAction()));
      // The bars keep the four texts apart, so a path that came back in the neighbouring field
      // shows as a difference.
      field("texts", Utf8(r->GetEmail()) + "|" + Utf8(r->GetAppPath()) + "|" + Utf8(r->GetAudioFile()) + "|" +
                         Utf8(r->GetPPCAudioFile()));
    }
    if (const CColorCodingItem* c = t->GetColorCoding()) {
      d += "\n" + std::string(static_cast<size_t>(depth) * 2, ' ') + "  format: " + Utf8(c->GetFont());
      for (int v = 0; v < CColorCodingItem::kValueCount; ++v) {
        d += " " + std::to_string(c->GetValue(CColorCodingItem::Value(v)));
      }
    }
    std::vector<std::string> links;
    for (int i = 0; i < t->GetPlaceCount(); ++i) {
      const CPlaceItem* place = m_places->FindByID(t->GetPlace(i)->GetPlaceID());
      links.push_back(place != nullptr ? Utf8(place->GetCaption()) : "<unknown>");
    }
    // Sorted because the order of a task's links carries no meaning here and may differ after an
    // import. The project is linked to the office first and then to home, yet reads "Home Office &
    // <Lab>".
    std::sort(links.begin(), links.end());
    d += "\n" + std::string(static_cast<size_t>(depth) * 2, ' ') + "  contexts:";
    for (const std::string& link : links) d += " " + link;
    d += "\n";
    // Children are taken in list order without sorting, so the order of siblings is compared
    // although their order numbers are not.
    for (int i = 0; i < t->GetChildCount(); ++i) d += Task(t->GetChild(i), depth + 1);
    return d;
  }

  std::string Tree(CTodoTree* tree) {
    std::string d;
    for (int i = 0; i < tree->GetCount(); ++i) d += Task(tree->GetAt(i), 0);
    return d;
  }

  // Places stay in list order, so their sequence is compared too; only the captions of the
  // included places are sorted. Those are looked up in the same list, and one that is not there
  // shows as "<unknown>".
  std::string Places() {
    std::string d;
    for (int i = 0; i < m_places->GetCount(); ++i) {
      const CPlaceItem* p = m_places->GetAt(i);
      d += Utf8(p->GetCaption()) + " note=" + NoteText(m_store, p->GetNoteID()) +
           " hide=" + std::to_string(p->GetHideFromTodo()) + std::to_string(p->GetHideFromItemProps()) +
           " at=" + Number(p->GetLatitude()) + "," + Number(p->GetLongitude()) + " r=" + std::to_string(p->GetRadius()) +
           " hours=" + std::to_string(p->GetOpenHoursState()) + ":";
      if (p->HasOpenHours()) {
        for (int b = 0; b < OPEN_HOURS_BYTES; ++b) d += std::to_string(p->GetOpenHours()[b]) + ".";
      }
      std::vector<std::string> included;
      for (int k = 0; k < p->GetRelationCount(); ++k) {
        const CPlaceItem* other = m_places->FindByID(p->GetRelationAt(k)->GetPlaceID());
        included.push_back(other != nullptr ? Utf8(other->GetCaption()) : "<unknown>");
      }
      std::sort(included.begin(), included.end());
      d += " includes:";
      for (const std::string& name : included) d += " " + name;
      d += "\n";
    }
    return d;
  }

  std::string Flags() {
    std::string d;
    for (int i = 0; i < m_flags->GetCount(); ++i) {
      const CFlagItem* f = m_flags->GetAt(i);
      d += Utf8(f->GetCaption()) + " shortcut=" + std::to_string(f->GetShortcut()) + " icon=";
      // The loop runs by length, so a zero byte inside the icon counts like the others: the red
      // flag's icon reads "1.2.254.0.".
      for (DWORD b = 0; b < f->GetIconLength(); ++b) d += std::to_string(f->GetIcon()[b]) + ".";
      d += "\n";
    }
    return d;
  }

 private:
  CDataProvider* m_store;
  CPlaceItems* m_places;
  CFlagItems* m_flags;
};

COleDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return COleDateTime(y, mo, d, h, mi, s); }

class XmlRoundTripTest : public XmlExchangeTest {
 protected:
  // Fills the open data file with records that use every carried field.
  void FillStore() {
    // Saves the note at once because the place or task that uses it needs the ID it has after
    // saving. EXPECT_EQ is used since ASSERT_EQ can only stand in a function that returns void,
    // and this one returns the ID.
    auto note = [this](const char16_t* text) {
      CNoteItem n;
      n.SetNote(text);
      EXPECT_EQ(store_.SaveNote(&n), S_OK);
      return n.GetID();
    };
    CPlaceItems places;
    auto* office = new CPlaceItem();
    office->SetCaption(u"Office & <Lab>");
    // The leading and trailing blanks, the tab and the CR LF are there on purpose: XML parsers
    // turn a plain CR LF into LF, and blanks at the ends are easily trimmed. The caption above
    // needs escaping for its & and < signs.
    office->SetNoteID(note(u"  Office note\r\n\tsecond line  "));
    office->SetHideFromItemProps(TRUE);
    office->SetLatitude(48.775556);
    office->SetLongitude(-9.182932);
    office->SetRadius(250);
    int week[OPEN_HOURS_SLOTS];
    for (int slot = 0; slot < OPEN_HOURS_SLOTS; ++slot) {
      // A day has 96 quarter hours, and day 0 is Sunday, as Wednesday is day 3 below. Quarters 33
      // to 49 are 08:15 to 12:30 and 54 to 70 are 13:30 to 17:45. Those on days 1 to 5, and all of
      // day 6, get 0; the rest get 1. The edges avoid full hours, so a format that rounded to
      // hours would be noticed.
      const int day = slot / 96;
      const int q = slot % 96;
      week[slot] = (day >= 1 && day <= 5 && ((q >= 33 && q < 50) || (q >= 54 && q < 71))) || day == 6 ? 0 : 1;
    }
    week[3 * 96 + 95] = 0;  // a lone last quarter on Wednesday
    office->SetOpenHoursArray(week);
    auto* closed = new CPlaceItem();
    closed->SetCaption(u"Closed");
    closed->SetHideFromTodo(TRUE);
    closed->SetNoOpenHours();
    auto* home = new CPlaceItem();
    home->SetCaption(u"Home");
    for (CPlaceItem* p : {office, closed, home}) {
      // Places are saved before the relations and task links are built, since both refer to them
      // by ID.
      ASSERT_EQ(store_.SavePlace(p), S_OK);
      places.Add(p);
    }
    for (CPlaceItem* included : {office, closed}) {
      auto* relation = new CPlaceRelationItem();
      relation->SetPlaceID(included->GetID());
      relation->SetParentPlaceID(home->GetID());
      home->AddRelation(relation);
      ASSERT_EQ(store_.SavePlaceRelation(relation), S_OK);
    }
    CFlagItems flags;
    auto* red = new CFlagItem();
    red->SetCaption(u"Red");
    red->SetShortcut(3);
    const BYTE icon[] = {0x01, 0x02, 0xFE, 0x00};
    red->SetIcon(icon, sizeof icon);
    auto* blue = new CFlagItem();
    blue->SetCaption(u"Blue");
    for (CFlagItem* f : {red, blue}) {
      // Flags must be saved before the tasks below take their IDs.
      ASSERT_EQ(store_.SaveFlag(f), S_OK);
      flags.Add(f);
    }

    CTodoTree tree;
    auto* project = new CTodoItem();
    project->SetCaption(u"Project \"one\"");
    project->SetIsProject(TRUE);
    project->SetProjectStatus(1);
    project->SetGoalFor(2);
    project->SetNoteID(note(u"Plan:\r\n- a\r\n- b\r\n"));
    project->SetImportance(180);
    project->SetUrgency(30);
    project->SetEffort(80);
    project->SetEstimateMin(0.125);
    project->SetEstimateMax(2.5);
    project->SetSatisfaction(5);
    project->SetCompleteInOrder(TRUE);
    project->SetHideInToDo(TRUE);
    project->SetStarred(TRUE);
    project->SetStarToggleDateTime(At(2011, 2, 3, 4, 5, 6));
    project->SetFlagID(red->GetID());
    auto* coding = new CColorCodingItem();
    coding->SetFont(u"Tahoma");
    // Alternating 0 and 1 makes a value that moved by one position visible. The two colours are
    // set after the loop so that it cannot overwrite them; the first is negative, 0xFF000000 read
    // as a signed 32-bit number.
    for (int v = 0; v < CColorCodingItem::kValueCount; ++v) coding->SetValue(CColorCodingItem::Value(v), v % 2);
    coding->SetFontColor(-16777216);
    coding->SetSideBarColor(0x00FF8040);
    project->SetColorCoding(std::unique_ptr<CColorCodingItem>(coding));
    for (CPlaceItem* p : {office, home}) {
      auto* link = new CTodoItemPlace();
      link->SetPlaceID(p->GetID());
      project->AddPlace(link);
    }
    // The tree gets the project before its children exist. That works because nothing is written
    // until InsertTodoItems at the end, which stores the finished tree.
    tree.Add(project);

    auto* step1 = new CTodoItem(project);
    step1->SetCaption(u"Step 1");
    step1->SetDueDateTime(At(2011, 3, 15, 17, 30));
    step1->SetStartDateTime(At(2011, 3, 11, 8, 0));
    step1->SetCompletionDateTime(At(2011, 3, 14, 9, 15, 20));
    step1->SetIsComplete(TRUE);
    auto* reminder = new CReminderItem();
    // Day 40617.5 is 15 March 2011, 12:00, and the next alert is at 15:00. The delta of 0.0625
    // days is 90 minutes.
    reminder->SetReminderDateTime(40617.5);
    reminder->SetNextAlertDateTime(40617.625);
    reminder->SetIsAutoAlertEnabled(TRUE);
    reminder->SetAutoAlertDelta(0.0625);
    reminder->SetLimitAutoAlertCount(TRUE);
    reminder->SetMaxAutoAlertCount(4);
    reminder->SetAutoAlertIndex(2);
    reminder->SetReminderState(1);
    // Has 0x1 set and 0x40 clear, because other choices do not survive the import and would make
    // the comparison fail. The sum is 0x3002F, which the description prints as 196655.
    reminder->SetAlertAction(0x1 | 0x2 | 0x4 | 0x8 | 0x20 | 0x10000 | 0x20000);
    reminder->SetEmail(u"ann@example.org");
    reminder->SetAppPath(u"\\Program Files\\App.exe");
    reminder->SetAudioFile(u"\\My Documents\\ring.wav");
    reminder->SetPPCAudioFile(u"\\Windows\\Alarm1.wav");
    step1->SetReminder(std::unique_ptr<CReminderItem>(reminder));
    auto* closedLink = new CTodoItemPlace();
    closedLink->SetPlaceID(closed->GetID());
    step1->AddPlace(closedLink);
    project->AddChild(std::unique_ptr<CTodoItem>(step1));

    // The third level, below a step that is itself a child, with a caption whose two last
    // characters take two and three bytes in UTF-8.
    auto* sub = new CTodoItem(step1);
    sub->SetCaption(u"Sub \u00e9\u4e2d");
    sub->SetDueDateTime(At(2011, 4, 1, 12, 0));
    sub->SetRecType(2);
    sub->SetRecStartDate(At(2011, 4, 1));
    sub->SetRecEndDate(At(2012, 4, 1, 6, 0));
    // The six numbers from here to the month all differ, so two fields swapped by export or import
    // would be found.
    sub->SetRecOccurrences(12);
    sub->SetRecInterval(2);
    sub->SetRecInstance(3);
    sub->SetRecDOWMask(124);
    sub->SetRecDayOfMonth(15);
    sub->SetRecMonthOfYear(6);
    sub->SetRecUseCompletionDate(TRUE);
    sub->SetRecUncompleteSubtasks(1);
    sub->SetRecUncomplIfCompl(1);
    sub->SetRecGeneratedCount(5);
    sub->SetRecHourDelta(COleDateTimeSpan(0.25));
    sub->SetRecDNCCCopy(1);
    sub->SetRecRecurWSC(1);
    step1->AddChild(std::unique_ptr<CTodoItem>(sub));

    auto* step2 = new CTodoItem(project);
    step2->SetCaption(u"Step 2, done without a date");
    // Complete but with a null completion date: the import has to keep the state without inventing
    // a date.
    step2->SetIsComplete(TRUE);
    step2->SetHideInToDoThisTask(TRUE);
    step2->SetFlagID(blue->GetID());
    project->AddChild(std::unique_ptr<CTodoItem>(step2));

    auto* second = new CTodoItem();
    second->SetCaption(u"");  // an empty caption below the top stays a task
    auto* inner = new CTodoItem(second);
    inner->SetCaption(u"inner");
    second->AddChild(std::unique_ptr<CTodoItem>(inner));
    tree.Add(second);
    tree.Add(new CTodoItem());
    tree.GetAt(2)->SetCaption(u"Last");
    ASSERT_EQ(store_.InsertTodoItems(&tree), S_OK);
  }
};

TEST_F(XmlRoundTripTest, AnExportImportedIntoAnEmptyFileGivesTheSameRecords) {
  // A failed ASSERT in FillStore leaves only that function, and this test goes on. The count below
  // stops it if the tasks were not stored: project, Step 1, Sub, Step 2, the task without a
  // caption, inner and Last make 7.
  FillStore();
  CTodoTree tree;
  CPlaceItems places;
  CFlagItems flags;
  // The lists are read back from the store, as they are for the copy later, so both descriptions
  // are made from loaded records.
  ASSERT_EQ(store_.GetTodoItemList(&tree), S_OK);
  ASSERT_EQ(store_.GetPlaceList(&places), S_OK);
  ASSERT_EQ(store_.GetFlagList(&flags, TRUE), S_OK);
  ASSERT_EQ(tree.GetItemCount(nullptr), 7);

  const fs::path file = TempFile("outline.xml");
  {
    CImporterVorbel exporter;
    ASSERT_EQ(exporter.ExportToFile(PathOf(file).c_str(), &store_, &tree, nullptr, &places, &flags), S_OK);
  }

  // A second data file next to the first. The first one stays open, because describing its tasks
  // and places loads their notes from it.
  const fs::path copyFile = TempDir() / "Copy.vbd";
  CSQLiteDataProvider copy;
  ASSERT_EQ(copy.CreateDatabase(PathOf(copyFile).c_str(), nullptr, nullptr), S_OK);
  ASSERT_EQ(copy.Open(PathOf(copyFile).c_str(), nullptr, nullptr, 0, TRUE), S_OK);
  ImportedLists imported;
  {
    CImporterVorbel importer;
    ASSERT_EQ(importer.ImportFromFile(PathOf(file).c_str(), &imported.tree, &imported.notes, &imported.places, &copy,
                                      &imported.flags),
              S_OK);
  }
  // The imported lists refer to notes, places and flags by temporary IDs. Saving replaces these
  // with the IDs of the copy before the tasks are inserted, and commits, so that the lists can be
  // loaded again below.
  ASSERT_EQ(SaveImported(&copy, &imported), S_OK);

  CTodoTree treeBack;
  CPlaceItems placesBack;
  CFlagItems flagsBack;
  ASSERT_EQ(copy.GetTodoItemList(&treeBack), S_OK);
  ASSERT_EQ(copy.GetPlaceList(&placesBack), S_OK);
  ASSERT_EQ(copy.GetFlagList(&flagsBack, TRUE), S_OK);

  Describer before(&store_, &places, &flags);
  Describer after(&copy, &placesBack, &flagsBack);
  // Describes the source before the comparison, so the checks that follow can look for known parts
  // in it. "complete=1 goal=0 schedule=0 due=- " can only come from Step 2, as the other complete
  // task, Step 1, has a due date.
  const std::string original = before.Tree(&tree);
  // The description holds what was put in (so that equal texts mean something).
  for (const char* part : {"alerts=196655 ", "texts=ann@example.org|", "note=Plan:\r\n- a", "flag=Red ",
                           "format: Tahoma 0 1 0 1", "recurrence: type=2 ", "complete=1 goal=0 schedule=0 due=- ",
                           "contexts: Home Office & <Lab>", "caption=Sub \xc3\xa9"}) {
    EXPECT_NE(original.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(after.Tree(&treeBack), original);
  EXPECT_EQ(after.Places(), before.Places());
  EXPECT_EQ(after.Flags(), before.Flags());
  // Every imported record carries the one stamp the import took.
  EXPECT_EQ(copy.GetCurrentVersion(), treeBack.GetAt(0)->GetVer());
  copy.Close();
}

// The expected value is (exported & ~0x40) | 0x1. For 0x2 | 0x40 that gives 0x2 and then 0x3, and
// a reminder without alerts (0) comes back with 0x1.
TEST_F(XmlRoundTripTest, AReminderLosesAlert0x40AndGainsAlert0x1) {
  const struct {
    DWORD exported;
    DWORD imported;
  } cases[] = {{0x1, 0x1}, {0x40, 0x1}, {0x2 | 0x40, 0x3}, {0x20, 0x21}, {0x4 | 0x8 | 0x20000, 0x2000D}, {0, 0x1}};
  for (const auto& c : cases) {
    // Names the case in a failure message by its exported value, in decimal: 0x40 shows as 64.
    SCOPED_TRACE(c.exported);
    CTodoTree tree;
    auto* task = new CTodoItem();
    task->SetCaption(u"Call");
    auto* reminder = new CReminderItem();
    reminder->SetReminderDateTime(40617.5);
    reminder->SetAlertAction(c.exported);
    task->SetReminder(std::unique_ptr<CReminderItem>(reminder));
    tree.Add(task);
    CPlaceItems places;
    std::string xml;
    ASSERT_EQ(ExportText(&tree, nullptr, &places, nullptr, &xml), S_OK);
    ImportedLists imported;
    // Reads the file that ExportText has just written, so the name must stay "out.xml" as in that
    // helper. Each round writes it anew.
    ASSERT_EQ(ImportFile(TempFile("out.xml"), &imported), S_OK);
    // These two checks must stop the test, because the last line goes through the task and its
    // reminder.
    ASSERT_EQ(imported.tree.GetCount(), 1);
    ASSERT_NE(imported.tree.GetAt(0)->GetReminder(), nullptr);
    EXPECT_EQ(imported.tree.GetAt(0)->GetReminder()->GetAlertAction(), c.imported);
  }
}

}  // namespace
}  // namespace xml_test
