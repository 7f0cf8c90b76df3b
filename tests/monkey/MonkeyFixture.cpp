/*
 * Builds the data files a run starts on by driving the SQLite store directly. A FileWriter makes
 * and opens a new database, optionally fills it inside one transaction, and closes it. The tasks
 * come from a constant outline in which depth alone gives the nesting, so the writer keeps a stack
 * of parent IDs while it goes down the table. A row is saved before anything that refers to its
 * ID: contexts first, then for a task its note, the task itself, its context and its starred
 * place. The first store call that fails puts its reason in the caller's string and ends the work.
 */
#include "tests/monkey/MonkeyFixture.h"

#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoViewIndexItem.h"
#include "platform/base/OleDateTime.h"
#include "platform/system/Path.h"
#include "storage/SQLiteDataProvider.h"

#include <array>
#include <cstdio>
#include <map>
#include <vector>

namespace vorbel::monkey {
namespace {

// Bits to be or'ed together: kProject | kLongPast is 1 + 32 = 33. If a task had both note bits,
// NoteText would write the long one.
enum Trait : unsigned {
  kProject = 1,
  kComplete = 2,
  kStarred = 4,
  kNote = 8,
  kLongNote = 16,
  kLongPast = 32,  // due years ago: overdue in every view
  kFarAhead = 64,  // due years ahead
};

// A depth may exceed that of the line before by one at most, and the first line has depth 0;
// otherwise the parent stack in WriteTasks would be padded with IDs of 0.
struct TaskLine {
  int depth;
  const char16_t* caption;
  unsigned traits;
  const char16_t* context;  // null: none
};

// The outline, top to bottom; a line one deeper than the one before is its child.
constexpr std::array<TaskLine, 18> kTasks{{
    {0, u"Garden", kProject | kLongPast, nullptr},
    {1, u"Dig beds", kNote, u"Home"},
    {1, u"Buy seeds", kStarred, nullptr},
    {2, u"Tomatoes", 0, u"Errands"},
    {2, u"Beans", kComplete, nullptr},
    {1, u"Water the lawn", kComplete, nullptr},
    {0, u"Move house", kProject | kFarAhead | kLongNote, nullptr},
    {1, u"Pack boxes", 0, nullptr},
    {2, u"Books", kStarred, nullptr},
    {2, u"Kitchen", 0, nullptr},
    {3, u"Tape", 0, u"Errands"},
    {1, u"Call movers", kStarred, u"Phone"},
    {1, u"New address", kNote, nullptr},
    {0, u"Pay rent", kLongPast, u"Home"},
    {0, u"Dentist", kLongNote, u"Phone"},
    {0, u"Read a book", kComplete, nullptr},
    {0, u"Fix the bike", kStarred, u"Errands"},
    {0, u"Weekly review", 0, u"Office"},
}};
// A context named in kTasks has to stand here too, spelled the same: WriteTasks looks its ID up by
// this text, and a missing one would come out as 0.
constexpr std::array<const char16_t*, 4> kContexts{u"Home", u"Office", u"Phone", u"Errands"};

// Dates years away, so that what each view shows does not move with today.
const COleDateTime kCreated(2020, 3, 2, 9, 0, 0);
const COleDateTime kLongPastDate(2020, 5, 1, 0, 0, 0);
const COleDateTime kFarAheadDate(2040, 5, 4, 0, 0, 0);

CString NoteText(unsigned traits, const char16_t* caption) {
  CString note;
  if (traits & kLongNote) {
    // Taller than the note field at every screen size.
    for (int line = 1; line <= 40; ++line) {
      CString text;
      text.Format(u"%s, line %i of the note\r\n", caption, line);
      note += text;
    }
  } else {
    note.Format(u"Remember: %s", caption);
  }
  return note;
}

// Makes one file: Create, then WriteTasks if it is to have tasks, then Close. The error string is
// borrowed, must outlive the writer and may not be null.
class FileWriter {
 public:
  explicit FileWriter(std::string* error) : error_(error) {}

  bool Create(const std::filesystem::path& file) {
    const std::u16string path = platform::PlatformPath(file);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return Check(store_.CreateDatabase(path.c_str(), u"", u""), "create") &&
           Check(store_.Open(path.c_str(), u"", u"", -1, TRUE), "open");
  }

  bool WriteTasks() {
    if (!Check(store_.BeginTransaction(), "begin")) return false;
    std::map<std::u16string, LONG> contexts;
    for (const char16_t* caption : kContexts) {
      CPlaceItem place;
      place.SetCaption(caption);
      place.GenerateUID();
      if (!Check(store_.SavePlace(&place), "save a context")) return false;
      contexts[caption] = place.GetID();
    }
    std::vector<LONG> parents;  // by depth
    LONG index = 0, starredIndex = 0;
    for (const TaskLine& line : kTasks) {
      // Cuts the stack back to the ancestors of this line. "Tomatoes" (depth 2) keeps Garden and
      // Buy seeds; "Water the lawn" (depth 1) then keeps Garden alone, which is its parent again.
      parents.resize(line.depth);
      CTodoItem item;
      item.SetCaption(line.caption);
      item.SetParentItemID(parents.empty() ? -1 : parents.back());
      // One count runs through the whole outline, so siblings rise but not evenly: under Garden
      // they get 200, 300 and 600.
      item.SetItemIndex(index += 100);
      item.SetCreatedDate(kCreated);
      item.SetLastModified(kCreated);
      item.SetIsProject((line.traits & kProject) ? TRUE : FALSE);
      item.SetIsComplete((line.traits & kComplete) ? TRUE : FALSE);
      item.SetStarred((line.traits & kStarred) ? TRUE : FALSE);
      if (line.traits & kLongPast) item.SetDueDateTime(kLongPastDate);
      if (line.traits & kFarAhead) item.SetDueDateTime(kFarAheadDate);
      if (line.traits & (kNote | kLongNote)) {
        CNoteItem note;
        note.SetNote(NoteText(line.traits, line.caption));
        if (!Check(store_.SaveNote(&note), "save a note")) return false;
        item.SetNoteID(note.GetID());
      }
      item.CreateUID();
      LONGLONG version = 0;
      if (!Check(store_.GetNextVersion(&version), "version")) return false;
      item.SetVer(version);
      if (!Check(store_.SaveTodoItem(&item, TRUE), "save a task")) return false;
      if (line.context != nullptr) {
        CTodoItemPlace place;
        place.SetTodoItemID(item.GetID());
        place.SetPlaceID(contexts[line.context]);
        if (!Check(store_.SaveTodoItemPlace(&place), "give a context")) return false;
      }
      // The flag on the task and this entry go together. The entry repeats the task's UID and
      // version; the starred tasks get 500, 1000, 1500 and 2000 in outline order.
      if (line.traits & kStarred) {
        CTodoViewIndexItem entry;  // its place in the starred order
        entry.SetViewID(1);
        entry.SetTodoItemID(item.GetID());
        entry.SetUID(item.GetUID());
        entry.SetItemIndex(starredIndex += 500);
        entry.SetVer(item.GetVer());
        if (!Check(store_.SaveViewIndex(&entry), "star")) return false;
      }
      parents.push_back(item.GetID());
    }
    return Check(store_.CommitTransaction(), "commit");
  }

  bool Close() { return Check(store_.Close(), "close"); }

 private:
  // Passes any success code, not just S_OK. A failure is written as the step and the code in hex,
  // such as "open: 0x80004005" for E_FAIL.
  bool Check(HRESULT hr, const char* what) {
    if (SUCCEEDED(hr)) return true;
    char text[80];
    std::snprintf(text, sizeof text, "%s: 0x%08X", what, static_cast<unsigned>(hr));
    *error_ = text;
    return false;
  }

  CSQLiteDataProvider store_;
  std::string* error_;
};

}  // namespace

// Close is part of the result, so a file that cannot be closed counts as a failure. On success
// `error` is left untouched.
bool MakeTasksFile(const std::filesystem::path& file, std::string* error) {
  FileWriter writer(error);
  return writer.Create(file) && writer.WriteTasks() && writer.Close();
}

bool MakeEmptyFile(const std::filesystem::path& file, std::string* error) {
  FileWriter writer(error);
  return writer.Create(file) && writer.Close();
}

}  // namespace vorbel::monkey
