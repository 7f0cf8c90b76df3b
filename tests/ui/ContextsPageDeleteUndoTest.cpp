// A context deleted on the contexts page, on every store: after the
// deletion, its undo, its redo and a second undo, what a store of its own
// reads from the file (each task's contexts, each context's inclusions) is
// what should stand, memory holds the same, and an undo gives back the IDs
// that stood: the tasks linked to the context get their links back.
#include "model/PlaceRelationItem.h"
#include "storage/CommonHelpers.h"
#include "tests/stores/StoreKinds.h"
#include "tests/ui/ContextsPageTestSupport.h"
#include "tests/ui/OutlineFileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vorbel::test {
namespace context_delete_undo {

struct DeleteCase {
  const char* name;
  std::initializer_list<LPCTSTR> contexts;
  const char16_t* includer;  // includes `included` (null: no inclusion)
  const char16_t* included;
  const char16_t* taskContext;     // the context of A and of B's subtask B.1
  const char16_t* deleted;
};

const DeleteCase kCases[] = {
    {"the only context, each task's only one, on a task and a subtask", {u"Office"}, nullptr, nullptr, u"Office",
     u"Office"},
    {"an unused context including the one the tasks hold", {u"Office", u"Desk"}, u"Office", u"Desk", u"Desk",
     u"Office"},
};

using Lines = std::vector<std::string>;

std::string Utf8(const CString& text) { return platform::Utf16ToUtf8(static_cast<LPCTSTR>(text)); }

class ContextsPageDeleteUndoTest : public OutlineStoreFileTest {
 protected:
  void SetUp() override {
    OutlineStoreFileTest::SetUp();
    autoAnswer_.emplace([this](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
      questions_.push_back(q.text);
      return platform::DialogAnswer{IDYES, {}, 0};
    });
  }
  void TearDown() override {
    DestroyPlacesPage();
    OutlineStoreFileTest::TearDown();
  }
  void DestroyPlacesPage() {
    if (places_ && places_->GetSafeHwnd() != nullptr) places_->DestroyWindow();
    places_.reset();
  }

  // A, B with B.1 and C; A and B.1 linked to the case's task context.
  void NewFile(const DeleteCase& c, int number) {
    DestroyPlacesPage();
    ASSERT_NO_FATAL_FAILURE(CreateFile("ContextDelete" + std::to_string(number), c.contexts));
    CPlaceItems* places = context_->GetPlaces();
    if (c.includer != nullptr) {
      CPlaceItem* owner = places->FindByCaption(c.includer, 0);
      auto* link = new CPlaceRelationItem();
      link->SetPlaceID(places->FindByCaption(c.included, 0)->GetID());
      link->SetParentPlaceID(owner->GetID());
      ASSERT_EQ(store_->SavePlaceRelation(link), S_OK) << Text(store_->GetLastErrorText());
      owner->AddRelation(link);
    }
    Stored(u"A", nullptr, {c.taskContext});
    Stored(u"B.1", Stored(u"B", nullptr, {}), {c.taskContext});
    Stored(u"C", nullptr, {});
    places_ = ShowPlacesPage(&host_, *context_, width_, height_);
    Pump();
  }
  void PlacesCommand(UINT id) {
    places_->SendMessage(WM_COMMAND, id);
    Pump();
  }
  void DeleteContext(LPCTSTR caption) {
    places_->SendMessage(WM_SELECT_ITEM, static_cast<WPARAM>(context_->GetPlaces()->FindByCaption(caption, 0)->GetID()));
    Pump();
    PlacesCommand(ID_CONTEXTS_DELETE);
  }

  // One line a task (its path and contexts) and one a context (its
  // inclusions); with IDs also the task's and the contexts'.
  static Lines Describe(CTodoTree& tree, CPlaceItems& places, bool ids) {
    auto id = [ids](LONG value) { return ids ? "#" + std::to_string(value) : std::string(); };
    auto caption = [&](LONG placeId) {
      const CPlaceItem* place = places.FindByID(placeId);
      return (place != nullptr ? Utf8(place->GetCaption()) : "?") + id(placeId);
    };
    Lines lines;
    std::function<void(CTodoItem*, const std::string&)> visit = [&](CTodoItem* task, const std::string& above) {
      const std::string path = above + Utf8(task->GetCaption());
      std::vector<std::string> contexts;
      for (int i = 0; i < task->GetPlaceCount(); ++i) contexts.push_back(caption(task->GetPlace(i)->GetPlaceID()));
      std::sort(contexts.begin(), contexts.end());
      std::string line = "task " + path + id(task->GetID()) + " |";
      for (const std::string& context : contexts) line += " " + context;
      lines.push_back(line);
      for (int i = 0; i < task->GetChildCount(); ++i) visit(task->GetChild(i), path + "/");
    };
    for (int i = 0; i < tree.GetCount(); ++i) visit(tree.GetAt(i), "");
    for (int i = 0; i < places.GetCount(); ++i) {
      const CPlaceItem* place = places.GetAt(i);
      std::vector<std::string> included;
      for (int r = 0; r < place->GetRelationCount(); ++r) included.push_back(caption(place->GetRelationAt(r)->GetPlaceID()));
      std::sort(included.begin(), included.end());
      std::string line = "context " + caption(place->GetID()) + " >";
      for (const std::string& context : included) line += " " + context;
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  Lines InFile(bool ids) {
    return ReadBack([ids](CTodoTree& tree, CPlaceItems& places, CDataProvider&) { return Describe(tree, places, ids); });
  }
  Lines InMemory(bool ids) { return Describe(*tree_, *context_->GetPlaces(), ids); }

  // The lines once the context is gone: its line, the tasks' links to it
  // and the inclusions of it.
  static Lines Expected(const Lines& start, const std::string& deleted) {
    Lines lines;
    for (const std::string& line : start) {
      if (line == "context " + deleted + " >" || line.rfind("context " + deleted + " > ", 0) == 0) continue;
      // The words after the separator name contexts.
      const size_t separator = line.find_first_of("|>");
      std::string kept = line.substr(0, separator + 1);
      size_t from = separator + 1;
      while (from < line.size()) {
        const size_t end = std::min(line.find(' ', from + 1), line.size());
        const std::string word = line.substr(from + 1, end - from - 1);
        if (word != deleted) kept += " " + word;
        from = end;
      }
      lines.push_back(kept);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  void Expect(const Lines& expected, bool ids, const std::string& where) {
    EXPECT_EQ(InFile(ids), expected) << where << ": the file";
    EXPECT_EQ(InMemory(ids), expected) << where << ": memory";
  }

  std::unique_ptr<CTestPlacesPage> places_;
  std::vector<std::u16string> questions_;
};

TEST_P(ContextsPageDeleteUndoTest, TheTasksLinksToADeletedContextComeBackWithItsUndoAndGoAgainWithItsRedo) {
  int number = 0;
  for (const DeleteCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(NewFile(c, ++number));
    const Lines start = InFile(false);
    const Lines startIDs = InFile(true);
    ASSERT_EQ(InMemory(true), startIDs);
    errors_.clear();
    questions_.clear();
    DeleteContext(c.deleted);
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(places_->reassignAsked, 0);
    const Lines after = Expected(start, Utf8(c.deleted));
    Expect(after, false, "deleted");
    const Lines afterIDs = InFile(true);
    PlacesCommand(ID_EDIT_UNDO);
    Expect(startIDs, true, "undone");
    PlacesCommand(ID_EDIT_REDO);
    Expect(afterIDs, true, "redone");
    PlacesCommand(ID_EDIT_UNDO);
    Expect(startIDs, true, "undone again");
    EXPECT_EQ(errors_, std::vector<std::u16string>{});
  }
}

// A suite a store, so that the stores run side by side.
VORBEL_STORE_FILE_SUITES(ContextsPageDeleteUndoTest);

}  // namespace context_delete_undo
}  // namespace vorbel::test
