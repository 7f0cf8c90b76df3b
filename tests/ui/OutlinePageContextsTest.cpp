// The contexts of a task copied or moved on the outline page, on every
// store: by drag and by cut or copy and paste, as a child and as a sibling,
// under a task with contexts, under one without and to the top level, with
// the contexts question answered Yes and No; then undo, redo and undo again.
// After each, the context rows that a store of its own reads from the file
// are those that should stand, and memory holds the same. The cases run one
// after the other on one file, each from where the last undo left it.
#include "model/PlaceItem.h"
#include "model/TodoItemPlace.h"
#include "platform/system/Path.h"
#include "storage/MessageBoxHost.h"
#include "tests/stores/StoreKinds.h"
#include "tests/ui/OutlineFileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace vorbel::test;

namespace {

// Where the task goes: under Shop (contexts Errands) or Plain (none), as
// its child or after its child, or to the top level after Last.
enum class Target { kShopChild, kShopSibling, kPlainChild, kPlainSibling, kTopLevel };

struct PasteCase {
  bool copy;
  bool drag;
  Target target;
  bool yes;
};

std::string Name(const PasteCase& c) {
  static const char* const targets[] = {"as Shop's child", "after Shop's child", "as Plain's child",
                                        "after Plain's child", "to the top level"};
  return std::string(c.copy ? "copy" : "move") + (c.drag ? " by drag " : " by paste ") +
         targets[static_cast<int>(c.target)] + (c.yes ? ", Yes" : ", No");
}

std::vector<PasteCase> AllCases() {
  std::vector<PasteCase> cases;
  for (bool copy : {false, true})
    for (bool drag : {true, false})
      for (Target target : {Target::kShopChild, Target::kShopSibling, Target::kPlainChild, Target::kPlainSibling,
                            Target::kTopLevel})
        for (bool yes : {true, false}) cases.push_back({copy, drag, target, yes});
  return cases;
}

// One line a task: its path of captions, then its contexts' captions in
// order ("Home/P: Attic Office"), the lines sorted.
using Lines = std::vector<std::string>;

class OutlinePageContextsTest : public OutlineStoreFileTest {
 protected:
  void SetUp() override {
    OutlineStoreFileTest::SetUp();
    autoAnswer_.emplace([this](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
      questions_.push_back(q.text);
      return platform::DialogAnswer{(q.type & MB_TYPEMASK) == MB_YESNO ? answer_ : IDOK, {}, 0};
    });
  }

  // A new file of the store's kind: Home (no contexts) with P (Office,
  // Attic) and P's subtasks P.1 (Bank) and P.2 (none); Shop (Errands) with
  // Shop list (Errands); Plain and Plain list (none); Last (none).
  void NewFile() {
    ASSERT_NO_FATAL_FAILURE(CreateFile("Work", {u"Office", u"Attic", u"Bank", u"Errands"}));
    CTodoItem* home = Stored(u"Home", nullptr, {});
    CTodoItem* p = Stored(u"P", home, {u"Office", u"Attic"});
    Stored(u"P.1", p, {u"Bank"});
    Stored(u"P.2", p, {});
    Stored(u"Shop list", Stored(u"Shop", nullptr, {u"Errands"}), {u"Errands"});
    Stored(u"Plain list", Stored(u"Plain", nullptr, {}), {});
    Stored(u"Last", nullptr, {});
    MakePage();
  }

  static Lines Describe(CTodoTree& tree, CPlaceItems& places) {
    Lines lines;
    std::function<void(CTodoItem*, const std::string&)> visit = [&](CTodoItem* task, const std::string& above) {
      const std::string path = above + platform::Utf16ToUtf8(static_cast<LPCTSTR>(task->GetCaption()));
      std::vector<std::string> contexts;
      for (int i = 0; i < task->GetPlaceCount(); ++i) {
        const CPlaceItem* place = places.FindByID(task->GetPlace(i)->GetPlaceID());
        contexts.push_back(place != nullptr ? platform::Utf16ToUtf8(static_cast<LPCTSTR>(place->GetCaption()))
                                            : "<context " + std::to_string(task->GetPlace(i)->GetPlaceID()) + ">");
      }
      std::sort(contexts.begin(), contexts.end());
      std::string line = path + ":";
      for (const std::string& context : contexts) line += " " + context;
      lines.push_back(line);
      for (int i = 0; i < task->GetChildCount(); ++i) visit(task->GetChild(i), path + "/");
    };
    for (int i = 0; i < tree.GetCount(); ++i) visit(tree.GetAt(i), "");
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  // What a store of its own reads from the file.
  Lines InFile() {
    std::unique_ptr<CDataProvider> reader = Reader();
    if (reader == nullptr) return {"<cannot open>"};
    CTodoTree tree;
    CPlaceItems places;
    if (reader->GetTodoItemList(&tree) != S_OK || reader->GetPlaceList(&places) != S_OK) return {"<cannot load>"};
    const Lines lines = Describe(tree, places);
    reader->Close();
    return lines;
  }
  Lines InMemory() { return Describe(*tree_, *context_->GetPlaces()); }

  // The lines once the paste has done what it should.
  static Lines Expected(const Lines& start, const PasteCase& c) {
    static const std::map<Target, std::pair<std::string, std::string>> parents = {
        {Target::kShopChild, {"Shop/", " Errands"}},  {Target::kShopSibling, {"Shop/", " Errands"}},
        {Target::kPlainChild, {"Plain/", ""}},        {Target::kPlainSibling, {"Plain/", ""}},
        {Target::kTopLevel, {"", ""}}};
    const auto& [where, adopted] = parents.at(c.target);
    Lines lines;
    for (const std::string& line : start) {
      const bool moved = line.rfind("Home/P", 0) == 0;
      if (!moved || c.copy) lines.push_back(line);
      if (!moved) continue;
      const size_t colon = line.find(':');
      lines.push_back(where + line.substr(5, colon - 5) + ":" + (c.yes ? adopted : line.substr(colon + 1)));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  void Paste(const PasteCase& c) {
    const bool asChild = c.target == Target::kShopChild || c.target == Target::kPlainChild;
    const LPCTSTR target = c.target == Target::kShopChild      ? u"Shop"
                           : c.target == Target::kShopSibling  ? u"Shop list"
                           : c.target == Target::kPlainChild   ? u"Plain"
                           : c.target == Target::kPlainSibling ? u"Plain list"
                                                               : u"Last";
    answer_ = c.yes ? IDYES : IDNO;
    if (c.drag) {
      DROP_ITEM_DATA drop{reinterpret_cast<UINT_PTR>(RowOf(u"P")), reinterpret_cast<UINT_PTR>(RowOf(target)),
                          c.copy ? 1u : 0u, asChild ? 1u : 0u};
      page_->SendMessage(WM_DROP_ITEM, reinterpret_cast<WPARAM>(page_->GetTree().m_hWnd),
                         reinterpret_cast<LPARAM>(&drop));
      Pump();
    } else {
      Select(u"P");
      Command(c.copy ? ID_OUTLINE_COPY_TASK : ID_OUTLINE_CUT_TASK);
      Select(target);
      Command(asChild ? ID_OUTLINE_PASTE_CHILD : ID_OUTLINE_PASTE_SIBLING);
    }
  }
  void Expect(const Lines& expected, const std::string& where) {
    EXPECT_EQ(InFile(), expected) << where << ": the file";
    EXPECT_EQ(InMemory(), expected) << where << ": memory";
  }

  std::vector<std::u16string> questions_;
  int answer_ = IDYES;
};

TEST_P(OutlinePageContextsTest, EachTaskKeepsOrTakesItsContextsThroughUndoAndRedo) {
  ASSERT_NO_FATAL_FAILURE(NewFile());
  const Lines start = InFile();
  ASSERT_EQ(InMemory(), start);
  ASSERT_EQ(start.size(), 9u);
  for (const PasteCase& c : AllCases()) {
    SCOPED_TRACE(Name(c));
    ASSERT_EQ(InFile(), start) << "where the last case left the file";
    questions_.clear();
    errors_.clear();
    Paste(c);
    ASSERT_EQ(questions_.size(), 1u) << "the contexts question, and nothing else";
    const Lines after = Expected(start, c);
    Expect(after, "pasted");
    Command(ID_EDIT_UNDO);
    Expect(start, "undone");
    Command(ID_EDIT_REDO);
    Expect(after, "redone");
    Command(ID_EDIT_UNDO);
    Expect(start, "undone again");
    EXPECT_EQ(questions_.size(), 1u);
    EXPECT_EQ(errors_, std::vector<std::u16string>{});
  }
}

// A suite a store, so that the stores run side by side.
INSTANTIATE_TEST_SUITE_P(SQLite, OutlinePageContextsTest, ::testing::Values(kStores[0]), StoreSuiteName);
INSTANTIATE_TEST_SUITE_P(AdoCe31, OutlinePageContextsTest, ::testing::Values(kStores[1]), StoreSuiteName);
INSTANTIATE_TEST_SUITE_P(AdoCe30, OutlinePageContextsTest, ::testing::Values(kStores[2]), StoreSuiteName);
INSTANTIATE_TEST_SUITE_P(SqlCe, OutlinePageContextsTest, ::testing::Values(kStores[3]), StoreSuiteName);
static_assert(std::size(kStores) == 4, "a suite for every store");

}  // namespace
