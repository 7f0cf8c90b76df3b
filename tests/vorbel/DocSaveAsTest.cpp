// Save As: the copy behind the progress window, the program going on in the
// copy, Save As onto the open file, and failures that leave the open file
// open and working with no file at the target.
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/UndoManager.h"
#include "platform/gui/controls/MessageBox.h"
#include "resources/include/framework_commands.rh"
#include "tests/vorbel/DocTestSupport.h"

#include <gtest/gtest.h>

using namespace vorbel::test;

namespace {

// Each test starts with Work.vbd open in the context, holding the three tasks "Task 1" to "Task
// 3".
class DocSaveAsTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    m_path = DocPath("Work.vbd");
    MakeDataFile(m_path, 3);
    OpenFile(m_path);
  }
  // A task saved through the context's store now.
  HRESULT SaveNewTask(LPCTSTR caption) {
    // Fetched anew on each call, so the task goes to whichever file the context has open at that
    // moment. The tests rely on this to see where the program writes after a Save As.
    CDataProvider* store = Context().GetProvider();
    CTodoItem item;
    item.SetCaption(caption);
    item.SetParentItemID(-1);
    // Lies behind the indexes 100, 200 and 300 that MakeDataFile gave the first three tasks.
    item.SetItemIndex(1000);
    item.CreateUID();
    LONGLONG version = 0;
    store->GetNextVersion(&version);
    item.SetVer(version);
    return store->SaveTodoItem(&item, TRUE);
  }
  std::u16string m_path;
};

TEST_F(DocSaveAsTest, TheCopyBecomesTheOpenFileAndTheListsStay) {
  // Kept to compare by address: Save As changes the store but must not build new lists.
  CTodoTree* tree = Context().GetTodoTree();
  std::u16string copy = DocPath("Copy.vbd");
  ASSERT_TRUE(m_doc.OnSaveDocument(copy.c_str()));

  EXPECT_TRUE(Context().IsCurrentFile(copy.c_str()));
  EXPECT_EQ(Context().GetTodoTree(), tree);
  EXPECT_EQ(FileTaskCaptions(copy), FileTaskCaptions(m_path));
  EXPECT_NE(Context().GetUndoManager(), nullptr);
  EXPECT_EQ(Context().GetSettings().GetKnownDataFiles().back(), CString(copy.c_str()));

  ASSERT_EQ(SaveNewTask(u"After the copy"), S_OK);
  // The new task makes 3 + 1 = 4 in the copy while the original stays at 3, so the context's store
  // really writes to the copy.
  EXPECT_EQ(FileTaskCaptions(copy).size(), 4u);
  EXPECT_EQ(FileTaskCaptions(m_path).size(), 3u);
  EXPECT_EQ(m_answers.CountBoxes(), 0);
}

TEST_F(DocSaveAsTest, SaveAsOntoTheOpenFileDoesNothing) {
  CDataProvider* store = Context().GetProvider();
  // Differs from the open path in case alone.
  std::u16string upper = DocPath("WORK.VBD");
  EXPECT_TRUE(m_doc.OnSaveDocument(m_path.c_str()));
  EXPECT_TRUE(m_doc.OnSaveDocument(upper.c_str()));  // without regard to case
  // The same store object shows that the file was not closed and opened again.
  EXPECT_EQ(Context().GetProvider(), store);
  // On a host file system that tells case apart, a copy made by mistake would show up as a second
  // file.
  EXPECT_FALSE(std::filesystem::exists(DocumentsDir() / "WORK.VBD"));
  EXPECT_EQ(m_answers.CountBoxes(), 0);
}

TEST_F(DocSaveAsTest, AFailedCopyKeepsTheOldFileOpenAndWorking) {
  CDataProvider* store = Context().GetProvider();
  // The folder "missing" is never created, so the copy fails at its first step.
  std::u16string target = PlatformPath(DocumentsDir() / "missing" / "Copy.vbd");
  EXPECT_FALSE(m_doc.OnSaveDocument(target.c_str()));

  EXPECT_EQ(Context().GetProvider(), store);
  EXPECT_TRUE(Context().IsCurrentFile(m_path.c_str()));
  EXPECT_EQ(m_answers.CountBoxes(), 1);
  EXPECT_EQ(m_reports.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(DocumentsDir() / "missing" / "Copy.vbd"));
  ASSERT_EQ(SaveNewTask(u"Still working"), S_OK);
  EXPECT_EQ(FileTaskCaptions(m_path).size(), 4u);
}

TEST_F(DocSaveAsTest, ACopyThatCannotBeOpenedKeepsTheOldFileOpenAndIsRemoved) {
  CTestStore* store = UseTestStore();
  // The copy step now writes junk and still returns S_OK, so the failure comes only when the copy
  // is opened.
  store->junkCopy = true;
  // Noted after the store was swapped, so that the comparison below covers Save As alone.
  CUndoManager* undo = Context().GetUndoManager();
  std::u16string copy = DocPath("Copy.vbd");
  EXPECT_FALSE(m_doc.OnSaveDocument(copy.c_str()));

  EXPECT_EQ(Context().GetProvider(), store);
  EXPECT_TRUE(store->IsOpen());
  EXPECT_EQ(Context().GetUndoManager(), undo);
  // The junk file had been written by then, so its absence means that the failed Save As removed
  // it.
  EXPECT_FALSE(std::filesystem::exists(DocumentsDir() / "Copy.vbd"));
  EXPECT_EQ(m_answers.CountBoxes(), 1);
  ASSERT_EQ(SaveNewTask(u"Still working"), S_OK);
  EXPECT_EQ(FileTaskCaptions(m_path).size(), 4u);
}

}  // namespace

// File > Save As: the command shows the save dialog with the open file's
// name, the copy is made where the dialog says and the document names it;
// Cancel makes nothing.
TEST_F(DocSaveAsTest, TheSaveAsCommandAsksWhereAndTheDocumentGoesOnInTheCopy) {
  const std::u16string copy = DocPath("Holiday.vbd");
  m_answers.saveFile = copy;
  EXPECT_TRUE(m_doc.OnCmdMsg(ID_FILE_SAVE_AS, CN_COMMAND, nullptr, nullptr));
  ASSERT_FALSE(m_answers.asked.empty());
  // A reference into the list of questions; it is used only before the next command adds another
  // entry.
  const platform::DialogQuestion& dialog = m_answers.asked.back();
  EXPECT_EQ(dialog.kind, platform::DialogKind::kSaveFile);
  // The dialog proposes the name without its extension, whereas the document's title below
  // includes it.
  EXPECT_EQ(dialog.text, u"Work");
  EXPECT_TRUE(Context().IsCurrentFile(copy.c_str()));
  EXPECT_EQ(FileTaskCaptions(copy), FileTaskCaptions(m_path));
  EXPECT_EQ(std::u16string(m_doc.GetPathName().GetString()), copy);
  EXPECT_EQ(std::u16string(m_doc.GetTitle().GetString()), u"Holiday.vbd");

  m_answers.saveFile.clear();  // cancelled
  // Exactly one more question proves that the dialog was shown and then cancelled. The command
  // still returns TRUE, as it was handled either way.
  const size_t asked = m_answers.asked.size();
  EXPECT_TRUE(m_doc.OnCmdMsg(ID_FILE_SAVE_AS, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(m_answers.asked.size(), asked + 1);
  EXPECT_TRUE(Context().IsCurrentFile(copy.c_str()));
  EXPECT_EQ(m_answers.CountBoxes(), 0);
}
