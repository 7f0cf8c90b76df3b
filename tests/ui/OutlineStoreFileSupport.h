// The outline page over a new file of one store (the test's parameter): the
// file made and lent to the context with an empty tree and context list,
// contexts and tasks saved into it as they are added, the page's commands
// sent as a menu sends them, and a store of its own to read the file back
// with. CheckResult's boxes are kept as the page's errors.
#pragma once

#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/TodoItemPlace.h"
#include "platform/system/Path.h"
#include "storage/MessageBoxHost.h"
#include "tests/stores/StoreKinds.h"
#include "tests/ui/OutlinePageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vorbel::test {

class OutlineStoreFileTest : public OutlinePageTest,
                             public ::testing::WithParamInterface<StoreKind>,
                             public IMessageBoxHost {
 protected:
  int ShowMessageBox(LPCTSTR text, LPCTSTR, UINT) override {
    errors_.emplace_back(text != nullptr ? text : u"");
    return IDOK;
  }
  void TearDown() override {
    CloseFile();
    OutlinePageTest::TearDown();
  }
  void CloseFile() {
    DestroyPage();
    if (context_) context_->SetDataProvider(nullptr);
    if (store_) store_->Close();
    store_.reset();
  }

  // A new file named `name` with these contexts, lent to the context.
  void CreateFile(const std::string& name, std::initializer_list<LPCTSTR> contexts) {
    CloseFile();
    path_ = platform::PlatformPath(TempDir() / (name + GetParam().extension));
    store_.reset(GetParam().make());
    ASSERT_EQ(store_->CreateDatabase(path_.c_str(), u"", u""), S_OK) << Text(store_->GetLastErrorText());
    ASSERT_EQ(store_->Open(path_.c_str(), u"", u"", -1, TRUE), S_OK) << Text(store_->GetLastErrorText());
    context_->LendDataProvider(store_.get());
    context_->SetPlaceItems(std::make_unique<CPlaceItems>());
    tree_ = new CTodoTree();
    context_->SetTodoTree(std::unique_ptr<CTodoTree>(tree_));
    for (LPCTSTR caption : contexts) {
      auto* place = new CPlaceItem();
      place->SetCaption(caption);
      ASSERT_EQ(place->GenerateUID(), S_OK);
      ASSERT_EQ(store_->SavePlace(place), S_OK) << Text(store_->GetLastErrorText());
      context_->GetPlaces()->Add(place);
    }
  }
  // A task saved last among its siblings, expanded, with these contexts.
  CTodoItem* Stored(LPCTSTR caption, CTodoItem* parent, std::initializer_list<LPCTSTR> contexts) {
    auto* task = new CTodoItem(parent);
    task->SetCaption(caption);
    task->SetParentItemID(parent != nullptr ? parent->GetID() : -1);
    task->SetItemIndex(((parent != nullptr ? parent->GetChildCount() : tree_->GetCount()) + 1) * 1000);
    task->SetIsExpanded(TRUE);
    EXPECT_EQ(task->CreateUID(), S_OK);
    Save(task);
    if (parent != nullptr) {
      parent->AddChild(std::unique_ptr<CTodoItem>(task));
    } else {
      tree_->Add(task);
    }
    for (LPCTSTR context : contexts) {
      auto* link = new CTodoItemPlace();
      link->SetTodoItemID(task->GetID());
      link->SetPlaceID(context_->GetPlaces()->FindByCaption(context, 0)->GetID());
      EXPECT_EQ(store_->SaveTodoItemPlace(link), S_OK) << Text(store_->GetLastErrorText());
      task->AddPlace(link);
    }
    return task;
  }
  void Save(CTodoItem* task) {
    LONGLONG version = 0;
    EXPECT_EQ(store_->GetNextVersion(&version), S_OK);
    task->SetVer(version);
    EXPECT_EQ(store_->SaveTodoItem(task, TRUE), S_OK) << Text(store_->GetLastErrorText());
  }
  // A store of its own on the file, open; null when it cannot open it.
  std::unique_ptr<CDataProvider> Reader() {
    std::unique_ptr<CDataProvider> reader(GetParam().make());
    if (reader->Open(path_.c_str(), u"", u"", -1, FALSE) != S_OK) return nullptr;
    return reader;
  }
  // What `describe` makes of the tasks and contexts that a store of its own
  // reads from the file.
  using Lines = std::vector<std::string>;
  Lines ReadBack(const std::function<Lines(CTodoTree&, CPlaceItems&, CDataProvider&)>& describe) {
    std::unique_ptr<CDataProvider> reader = Reader();
    if (reader == nullptr) return {"<cannot open>"};
    CTodoTree tree;
    CPlaceItems places;
    if (reader->GetTodoItemList(&tree) != S_OK || reader->GetPlaceList(&places) != S_OK) return {"<cannot load>"};
    Lines lines = describe(tree, places, *reader);
    reader->Close();
    return lines;
  }
  void Command(UINT id) {
    page_->SendMessage(WM_COMMAND, id);
    Pump();
  }

  std::unique_ptr<CDataProvider> store_;
  std::u16string path_;
  std::vector<std::u16string> errors_;
  CScopedMessageBoxHost boxHostInstalled_{this};
};

// A suite a store, so that the stores run side by side.
inline std::string StoreSuiteName(const ::testing::TestParamInfo<StoreKind>& info) { return info.param.name; }

#define VORBEL_STORE_FILE_SUITES(Fixture)                                                              \
  INSTANTIATE_TEST_SUITE_P(SQLite, Fixture, ::testing::Values(kStores[0]), StoreSuiteName);   \
  INSTANTIATE_TEST_SUITE_P(AdoCe31, Fixture, ::testing::Values(kStores[1]), StoreSuiteName);  \
  INSTANTIATE_TEST_SUITE_P(AdoCe30, Fixture, ::testing::Values(kStores[2]), StoreSuiteName);  \
  INSTANTIATE_TEST_SUITE_P(SqlCe, Fixture, ::testing::Values(kStores[3]), StoreSuiteName);    \
  static_assert(std::size(kStores) == 4, "a suite for every store")

}  // namespace vorbel::test
