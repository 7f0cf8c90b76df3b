// The load worker and the refresh command: the order of the reads, a failed
// load, the reload that swaps fresh lists into the context (and tells the
// pages after the swap), the zoom item across a reload, and a failed reload.
#include "app/AppMessages.h"
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItems.h"
#include "platform/gui/Message.h"
#include "tests/vorbel/DocTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vorbel::test;

namespace {

// Each test starts with an open file of 3 tasks, 2 contexts and 2 view order entries, so the
// counts expected below start from these numbers.
class LoadReloadTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    m_path = DocPath("Work.vbd");
    MakeDataFile(m_path, 3, 2, 2);
    OpenFile(m_path);
    // Drops whatever the opening recorded, so the exact message lists checked later hold only what
    // the test's own reload sent.
    m_ui.sent.clear();
  }
  // Searches the context's current tree, so after a reload it finds the new item. The pointer is
  // good only until the next successful reload, and a file must be open because the tree is not
  // checked for null.
  CTodoItem* TopLevel(LPCTSTR caption) {
    CTodoTree* tree = Context().GetTodoTree();
    for (int i = 0; i < tree->GetCount(); ++i) {
      if (tree->GetAt(i)->GetCaption() == caption) return tree->GetAt(i);
    }
    return nullptr;
  }
  std::u16string m_path;
};

TEST_F(LoadReloadTest, ALoadFillsTheThreeListsOnTheWorker) {
  CTestStore store;
  ASSERT_EQ(store.Open(m_path.c_str(), u"", u"", -1, TRUE), S_OK);
  CTodoTree tree;
  CPlaceItems places;
  CTodoViewIndexItems order;
  EXPECT_EQ(CVorbelDoc::LoadData(&store, &tree, &places, &order), S_OK);
  EXPECT_EQ(tree.GetCount(), 3);
  EXPECT_EQ(places.GetCount(), 2);
  ASSERT_EQ(order.GetCount(), 2);
  EXPECT_EQ(std::u16string(order.GetAt(0)->GetUID()), std::u16string(tree.GetAt(0)->GetUID()));
  // The store outlives the load, so a window handle left in it would point to a progress window
  // that is gone.
  EXPECT_EQ(store.GetProgressWindow(), nullptr);
  EXPECT_FALSE(CVorbelDoc::GetLastLoadFailed());
}

TEST_F(LoadReloadTest, WhenTheContextsFailTheToDosAreNotRead) {
  CTestStore store;
  ASSERT_EQ(store.Open(m_path.c_str(), u"", u"", -1, TRUE), S_OK);
  store.failPlaces = true;
  CTodoTree tree;
  CPlaceItems places;
  CTodoViewIndexItems order;
  // The injected code must come back unchanged. Zero to-do reads show that the contexts are read
  // first and that their failure stops the load.
  EXPECT_EQ(CVorbelDoc::DoLoadData(&store, &tree, &places, &order), CTestStore::kInjected);
  EXPECT_EQ(store.todoReads.load(), 0);
  EXPECT_EQ(tree.GetCount(), 0);
  EXPECT_EQ(order.GetCount(), 0);
  EXPECT_TRUE(CVorbelDoc::GetLastLoadFailed());
}

TEST_F(LoadReloadTest, AReloadSwapsTheListsAndTellsThePagesAfterTheSwap) {
  // After the reload these two pointers are only compared, never followed, as their lists have
  // been replaced.
  CTodoTree* oldTree = Context().GetTodoTree();
  CPlaceItems* oldPlaces = Context().GetPlaces();
  AddTaskToFile(m_path, u"From the sync");

  m_doc.OnFileRefresh();

  CTodoTree* tree = Context().GetTodoTree();
  ASSERT_NE(tree, oldTree);
  EXPECT_EQ(tree->GetCount(), 4);
  EXPECT_NE(TopLevel(u"From the sync"), nullptr);
  EXPECT_EQ(Context().GetPlaces()->GetCount(), 2);
  EXPECT_EQ(Context().GetViewIndexItems()->GetCount(), 2);
  // Each record holds the lists in the context when the message came: the clear still sees the old
  // ones, the reload message the new ones.
  ASSERT_EQ(m_ui.Messages(), (std::vector<UINT>{WM_CLEAR_LIST, WM_DATA_RELOADED}));
  EXPECT_EQ(m_ui.sent[0].tree, oldTree);  // emptied while the old items lived
  EXPECT_EQ(m_ui.sent[0].places, oldPlaces);
  EXPECT_EQ(m_ui.sent[1].tree, tree);  // rebuilt from the new lists
  EXPECT_FALSE(Context().IsDataBeingLoaded());
  EXPECT_EQ(m_answers.CountBoxes(), 0);
  EXPECT_FALSE(TakeQuitMessage());
}

TEST_F(LoadReloadTest, TheZoomItemIsKeptWhenItStillExistsAndDroppedWhenItIsGone) {
  CTodoItem* second = TopLevel(u"Task 2");
  ASSERT_NE(second, nullptr);
  // Taken before the reload, because afterwards the item belongs to a replaced tree and only its
  // address may be compared.
  const LONG id = second->GetID();
  Context().SetZoomItem(second);
  m_doc.OnFileRefresh();
  ASSERT_NE(Context().GetZoomItem(), nullptr);
  EXPECT_NE(Context().GetZoomItem(), second);  // the item of the new tree
  EXPECT_EQ(Context().GetZoomItem(), TopLevel(u"Task 2"));
  EXPECT_EQ(Context().GetZoomItem()->GetID(), id);

  DeleteTaskInFile(m_path, id);
  m_doc.OnFileRefresh();
  EXPECT_EQ(Context().GetZoomItem(), nullptr);
}

// A reload that fails, when the tasks cannot be read or the counters
// cannot be read again (lists read beside them would not be the file's).
TEST_F(LoadReloadTest, AFailedReloadKeepsTheOldListsAndShowsTheFailureOnce) {
  CTestStore* store = UseTestStore();
  const struct {
    const char* name;
    std::atomic<bool>* failing;
  } failures[] = {{"the tasks", &store->failTodos}, {"the counters", &store->failCounter}};
  // A task added during a failed round shows up once a reload works, so the rounds end with 3 + 1
  // = 4 and 3 + 2 = 5 tasks.
  int added = 0;
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    const int boxes = m_answers.CountBoxes();
    m_ui.sent.clear();
    // Cleared so that the mark found set below comes from this round's reload.
    CVorbelDoc::SetLastLoadFailed(FALSE);
    *f.failing = true;
    CTodoTree* oldTree = Context().GetTodoTree();
    CPlaceItems* oldPlaces = Context().GetPlaces();
    const int before = oldTree->GetCount();
    AddTaskToFile(m_path, u"Not seen");
    ++added;

    m_doc.OnFileRefresh();

    // Stops the test here if the tree was swapped, since oldTree is followed just below.
    ASSERT_EQ(Context().GetTodoTree(), oldTree) << "the old tree is gone";
    EXPECT_EQ(Context().GetPlaces(), oldPlaces);
    EXPECT_EQ(oldTree->GetCount(), before);
    EXPECT_EQ(Context().GetProvider(), store);
    // Not even the clear message may go out, or the pages would be emptied with nothing to refill
    // them.
    EXPECT_TRUE(m_ui.sent.empty());
    EXPECT_EQ(m_answers.CountBoxes(), boxes + 1);
    EXPECT_NE(m_answers.LastBoxText().find(u"Code: 0x80004005"), std::u16string::npos);
    EXPECT_TRUE(CVorbelDoc::GetLastLoadFailed());
    EXPECT_FALSE(Context().IsDataBeingLoaded());

    // The next reload that works brings the change.
    *f.failing = false;
    // Same store, with only the fault switched off: a failed reload must not block the next one.
    m_doc.OnFileRefresh();
    EXPECT_EQ(Context().GetTodoTree()->GetCount(), 3 + added);
  }
}

TEST_F(LoadReloadTest, RefreshWithoutAnOpenFileDoesNothing) {
  Context().ReleaseData(TRUE);
  m_doc.OnFileRefresh();
  EXPECT_TRUE(m_ui.sent.empty());
  EXPECT_EQ(Context().GetTodoTree(), nullptr);
}

TEST_F(LoadReloadTest, TheRefreshCommandReachesTheDocument) {
  AddTaskToFile(m_path, u"By command");
  // Code 0 is a plain command, and with no handler info passed the routing runs the handler
  // instead of only looking it up. The fourth task shows that it ran.
  EXPECT_TRUE(m_doc.OnCmdMsg(ID_FILE_REFRESH, 0, nullptr, nullptr));
  EXPECT_EQ(Context().GetTodoTree()->GetCount(), 4);
}

}  // namespace
