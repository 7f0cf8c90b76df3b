// The rows linked to a task (its predecessors, the tasks that depend on it,
// its context, note and reminder) when the task is copied, moved or deleted
// on the outline page, on every store: after the command, its undo, its
// redo and a second undo, what a store of its own reads from the file is
// what should stand, memory holds the same, and an undo gives back the IDs
// that stood (a redo those of the command). The cases run one after the
// other on one file, each from where the last undo left it.
#include "model/NoteItem.h"
#include "model/ReminderItem.h"
#include "model/ReminderNotifier.h"
#include "model/TodoLink.h"
#include "tests/app/ScenarioFile.h"
#include "tests/stores/StoreKinds.h"
#include "tests/ui/OutlineFileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorbel::test {
namespace outline_links {

enum class Change { kCopyPasteSibling, kCopyPasteChild, kCopyDragSibling, kCutPasteChild, kDelete };

struct LinkCase {
  const char* name;
  Change change;
  const char16_t* task;  // the task copied, moved or deleted
};

const LinkCase kCases[] = {
    {"copy by paste after Last.1", Change::kCopyPasteSibling, u"P"},
    {"copy by paste as Last's child", Change::kCopyPasteChild, u"P"},
    {"copy by drag after Last.1", Change::kCopyDragSibling, u"P"},
    {"copy of a subtask by paste after Last.1", Change::kCopyPasteSibling, u"P.1"},
    {"move by cut and paste as Last's child", Change::kCutPasteChild, u"P"},
    {"delete of a task with a subtask", Change::kDelete, u"P"},
    {"delete of a subtask", Change::kDelete, u"P.1"},
    {"delete of a predecessor", Change::kDelete, u"Ext"},
};

// One line a task: its path of captions, its contexts, note, reminder and
// predecessors (by path); with IDs also the task's and its predecessors'.
using Lines = std::vector<std::string>;

std::string Utf8(const CString& text) { return platform::Utf16ToUtf8(static_cast<LPCTSTR>(text)); }

class OutlinePageLinksTest : public OutlineStoreFileTest {
 protected:
  void SetUp() override {
    OutlineStoreFileTest::SetUp();
    // Yes to a delete, No to the contexts question of a paste.
    autoAnswer_.emplace([](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
      const UINT buttons = q.type & MB_TYPEMASK;
      return platform::DialogAnswer{buttons == MB_YESNOCANCEL ? IDYES : buttons == MB_YESNO ? IDNO : IDOK, {}, 0};
    });
  }

  // Ext, Ext2; Home with P (Office, a note, a reminder; after Ext) and P's
  // subtask P.1 (Bank; after Ext2), Dep (after P) and Dep1 (after P.1);
  // Last with Last.1.
  void NewFile() {
    ASSERT_NO_FATAL_FAILURE(CreateFile("Links", {u"Office", u"Bank"}));
    CTodoItem* ext = Stored(u"Ext", nullptr, {});
    CTodoItem* ext2 = Stored(u"Ext2", nullptr, {});
    CTodoItem* home = Stored(u"Home", nullptr, {});
    CTodoItem* p = Stored(u"P", home, {u"Office"});
    CTodoItem* p1 = Stored(u"P.1", p, {u"Bank"});
    CTodoItem* dep = Stored(u"Dep", home, {});
    CTodoItem* dep1 = Stored(u"Dep1", home, {});
    Stored(u"Last.1", Stored(u"Last", nullptr, {}), {});
    Depend(p, ext);
    Depend(p1, ext2);
    Depend(dep, p);
    Depend(dep1, p1);
    CNoteItem note;
    note.SetNote(u"P's note");
    ASSERT_EQ(store_->SaveNote(&note), S_OK) << Text(store_->GetLastErrorText());
    p->SetNoteID(note.GetID());
    auto reminder = std::make_unique<CReminderItem>();
    reminder->SetTodoItemID(p->GetID());
    reminder->SetReminderDateTime(COleDateTime(2040, 1, 2, 9, 0, 0).m_dt);
    reminder->SetReminderState(REMINDER_STATE_ACTIVE);
    ASSERT_EQ(store_->SaveReminder(reminder.get()), S_OK) << Text(store_->GetLastErrorText());
    p->SetReminder(std::move(reminder));
    Save(p);
    MakePage();
  }

  // The tree's tasks as lines; notes are read through `notes`.
  static Lines Describe(CTodoTree& tree, CPlaceItems& places, CDataProvider& notes, bool ids) {
    std::map<LONG, std::string> paths;
    std::function<void(CTodoItem*, const std::string&)> name = [&](CTodoItem* task, const std::string& above) {
      paths[task->GetID()] = above + Utf8(task->GetCaption());
      for (int i = 0; i < task->GetChildCount(); ++i) name(task->GetChild(i), paths[task->GetID()] + "/");
    };
    for (int i = 0; i < tree.GetCount(); ++i) name(tree.GetAt(i), "");
    auto id = [ids](LONG value) { return ids ? "#" + std::to_string(value) : std::string(); };
    Lines lines;
    std::function<void(CTodoItem*)> visit = [&](CTodoItem* task) {
      std::vector<std::string> contexts, predecessors;
      for (int i = 0; i < task->GetPlaceCount(); ++i) {
        const CPlaceItem* place = places.FindByID(task->GetPlace(i)->GetPlaceID());
        contexts.push_back(place != nullptr ? Utf8(place->GetCaption()) : "?" + std::to_string(task->GetPlace(i)->GetPlaceID()));
      }
      for (int i = 0; i < task->GetPredecessorCount(); ++i) {
        const LONG linked = task->GetPredecessor(i)->GetLinkedItemID();
        predecessors.push_back((paths.count(linked) ? paths[linked] : "?") + id(linked));
      }
      std::sort(contexts.begin(), contexts.end());
      std::sort(predecessors.begin(), predecessors.end());
      std::string line = id(task->GetID()) + paths[task->GetID()] + " |";
      for (const std::string& context : contexts) line += " " + context;
      if (task->GetNoteID() > 0) {
        CNoteItem note;
        line += " | note " + (notes.GetNote(task->GetNoteID(), &note) == S_OK ? Utf8(note.GetNote()) : "?");
      }
      if (const CReminderItem* reminder = task->GetReminder())
        line += " | reminder " + std::to_string(reminder->GetReminderState());
      line += " | after";
      for (const std::string& predecessor : predecessors) line += " " + predecessor;
      lines.push_back(line);
      for (int i = 0; i < task->GetChildCount(); ++i) visit(task->GetChild(i));
    };
    for (int i = 0; i < tree.GetCount(); ++i) visit(tree.GetAt(i));
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  // What a store of its own reads from the file.
  Lines InFile(bool ids) {
    return ReadBack([ids](CTodoTree& tree, CPlaceItems& places, CDataProvider& reader) {
      return Describe(tree, places, reader, ids);
    });
  }
  Lines InMemory(bool ids) { return Describe(*tree_, *context_->GetPlaces(), *store_, ids); }

  // The lines once the command has done what it should.
  static Lines Expected(const Lines& start, const LinkCase& c) {
    const std::string task = platform::Utf16ToUtf8(c.task);
    const std::string path = task == "Ext" ? "Ext" : task == "P" ? "Home/P" : "Home/P/P.1";
    auto inSubtree = [&](const std::string& p) { return p == path || p.rfind(path + "/", 0) == 0; };
    auto pathOf = [](const std::string& line) { return line.substr(0, line.find(" |")); };
    Lines lines;
    for (const std::string& line : start) {
      const bool moved = inSubtree(pathOf(line));
      switch (c.change) {
        case Change::kDelete: {
          if (moved) break;
          // Its dependencies on the deleted tasks go.
          const size_t after = line.find(" | after");
          std::string kept = line.substr(0, after + 8);
          size_t from = after + 8;
          while (from < line.size()) {
            const size_t end = line.find(' ', from + 1);
            const std::string predecessor = line.substr(from + 1, end == std::string::npos ? std::string::npos : end - from - 1);
            if (!inSubtree(predecessor)) kept += " " + predecessor;
            from = end == std::string::npos ? line.size() : end;
          }
          lines.push_back(kept);
          break;
        }
        case Change::kCutPasteChild: {
          std::string changed = line;
          for (size_t at; (at = changed.find("Home/P")) != std::string::npos;) changed.replace(at, 6, "Last/P");
          lines.push_back(changed);
          break;
        }
        default:
          lines.push_back(line);
          // The copy under Last, with the same links as its original.
          if (moved) lines.push_back("Last/" + line.substr(path.size() - task.size()));
      }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  void Run(const LinkCase& c) {
    if (c.change == Change::kDelete) {
      Select(c.task);
      Command(ID_OUTLINE_DELETE_TASK);
    } else if (c.change == Change::kCopyDragSibling) {
      DROP_ITEM_DATA drop{reinterpret_cast<UINT_PTR>(RowOf(c.task)), reinterpret_cast<UINT_PTR>(RowOf(u"Last.1")), 1u,
                          0u};
      page_->SendMessage(WM_DROP_ITEM, reinterpret_cast<WPARAM>(page_->GetTree().m_hWnd), reinterpret_cast<LPARAM>(&drop));
      Pump();
    } else {
      Select(c.task);
      Command(c.change == Change::kCutPasteChild ? ID_OUTLINE_CUT_TASK : ID_OUTLINE_COPY_TASK);
      const bool child = c.change == Change::kCopyPasteChild || c.change == Change::kCutPasteChild;
      Select(child ? u"Last" : u"Last.1");
      Command(child ? ID_OUTLINE_PASTE_CHILD : ID_OUTLINE_PASTE_SIBLING);
    }
  }
  void Expect(const Lines& expected, const std::string& where) {
    EXPECT_EQ(InFile(false), expected) << where << ": the file";
    EXPECT_EQ(InMemory(false), expected) << where << ": memory";
  }
  void ExpectWithIDs(const Lines& expected, const std::string& where) {
    EXPECT_EQ(InFile(true), expected) << where << ": the file, with IDs";
    EXPECT_EQ(InMemory(true), expected) << where << ": memory, with IDs";
  }

  CRecordingNotifier notifier_;
  CScopedReminderNotifier notifierInstalled_{&notifier_};
};

TEST_P(OutlinePageLinksTest, EachLinkStandsInTheFileAsInMemoryAndAnUndoGivesBackItsIDs) {
  ASSERT_NO_FATAL_FAILURE(NewFile());
  const Lines start = InFile(false);
  const Lines startIDs = InFile(true);
  ASSERT_EQ(InMemory(true), startIDs);
  ASSERT_EQ(start.size(), 9u);
  for (const LinkCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(InFile(true), startIDs) << "where the last case left the file";
    errors_.clear();
    Run(c);
    const Lines after = Expected(start, c);
    Expect(after, "done");
    const Lines afterIDs = InFile(true);
    Command(ID_EDIT_UNDO);
    ExpectWithIDs(startIDs, "undone");
    Command(ID_EDIT_REDO);
    Expect(after, "redone");
    ExpectWithIDs(afterIDs, "redone");
    Command(ID_EDIT_UNDO);
    ExpectWithIDs(startIDs, "undone again");
    EXPECT_EQ(errors_, std::vector<std::u16string>{});
  }
}

// A suite a store, so that the stores run side by side.
VORBEL_STORE_FILE_SUITES(OutlinePageLinksTest);

}  // namespace outline_links
}  // namespace vorbel::test
