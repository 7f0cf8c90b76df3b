// File New: the save dialog, the new file with its one task, the engine
// switches, replacing existing files only after a question, and ending the
// program when no file was ever opened.
#include "app/AppMessages.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/gui/DialogCodes.h"
#include "tests/vorbel/DocTestSupport.h"

#include <gtest/gtest.h>

using namespace vorbel::test;

namespace {

// Every test here starts with SQLite switched on and SQL CE switched off; a test that needs
// another mix sets the switch again before it calls OnNewDocument. The person's part is scripted
// through m_answers: a path in saveFile confirms the save dialog, an empty one cancels it.
class DocNewTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    SetEngineSwitch(u"EnableSQLite", 1);
    SetEngineSwitch(u"EnableSQLCe", 0);
  }
  // Counts only the save dialogs, because m_answers.asked also records message boxes in the same
  // list.
  int FileDialogs() const {
    int count = 0;
    for (const auto& q : m_answers.asked) count += q.kind == platform::DialogKind::kSaveFile ? 1 : 0;
    return count;
  }
};

TEST_F(DocNewTest, ANewFileHoldsExactlyOneNewTaskWithIndex100) {
  std::u16string path = DocPath("Fresh.vbd");
  m_answers.saveFile = path;
  ASSERT_TRUE(m_doc.OnNewDocument());

  EXPECT_EQ(FileDialogs(), 1);
  EXPECT_EQ(m_answers.asked[0].caption, u"Create Vorbel Datafile");
  EXPECT_TRUE(Context().IsCurrentFile(path.c_str()));
  EXPECT_EQ(std::u16string(Context().GetProvider()->GetProviderName()), u"sqlite3");
  CTodoTree* tree = Context().GetTodoTree();
  // Fatal on purpose: the lines below dereference GetAt(0).
  ASSERT_EQ(tree->GetCount(), 1);
  EXPECT_EQ(std::u16string(tree->GetAt(0)->GetCaption()), u"New Task");
  EXPECT_EQ(tree->GetAt(0)->GetItemIndex(), 100);
  EXPECT_NE(std::u16string(tree->GetAt(0)->GetUID()), u"");
  // Read through a second store that opens the file itself, so this shows the task was written to
  // disk and is not just in the tree.
  EXPECT_EQ(FileTaskCaptions(path), std::vector<std::u16string>{u"New Task"});
  EXPECT_TRUE(CVorbelDoc::IsDataFileOpened());
  EXPECT_EQ(std::u16string(m_doc.GetPathName()), path);
  const auto& known = Context().GetSettings().GetKnownDataFiles();
  ASSERT_EQ(known.size(), 1u);
  EXPECT_EQ(std::u16string(known.front()), path);
  EXPECT_FALSE(TakeQuitMessage());
}

TEST_F(DocNewTest, AnExistingFileIsReplacedAfterTheDialogAsked) {
  std::u16string path = DocPath("Fresh.vbd");
  MakeDataFile(path, 3);
  m_answers.saveFile = path;
  ASSERT_TRUE(m_doc.OnNewDocument());
  // No button is queued, so the question gets the default Yes and the three tasks give way to the
  // single new one.
  EXPECT_EQ(m_answers.CountBoxes(), 1);  // the dialog's overwrite question
  EXPECT_EQ(FileTaskCaptions(path), std::vector<std::u16string>{u"New Task"});
}

TEST_F(DocNewTest, WithSqlCeAvailableTheFileIsASqliteFileNamedVbdx) {
  SetEngineSwitch(u"EnableSQLCe", 1);
  std::u16string chosen = DocPath("Fresh.vbd");
  m_answers.saveFile = chosen;
  ASSERT_TRUE(m_doc.OnNewDocument());
  std::u16string path = chosen + u"x";
  EXPECT_TRUE(Context().IsCurrentFile(path.c_str()));
  // "SQLite format" is 13 characters long and begins the header of an SQLite 3 database file.
  EXPECT_EQ(ReadBytes(DocumentsDir() / "Fresh.vbdx").substr(0, 13), "SQLite format");
  EXPECT_FALSE(std::filesystem::exists(DocumentsDir() / "Fresh.vbd"));

  // Opened later, the SQLite store is used.
  CVorbelDoc other;
  ASSERT_TRUE(other.OnOpenDocument(path.c_str()));
  EXPECT_EQ(std::u16string(Context().GetProvider()->GetProviderName()), u"sqlite3");
}

TEST_F(DocNewTest, AnExistingVbdxFileTheDialogDidNotAskAboutIsAskedFor) {
  SetEngineSwitch(u"EnableSQLCe", 1);
  std::u16string open = DocPath("Work.vbd");
  MakeDataFile(open, 2);
  OpenFile(open);
  std::u16string existing = DocPath("Fresh.vbdx");
  // The dialog returns Fresh.vbd, which does not exist, while the file really written is
  // Fresh.vbdx. The dialog thus has nothing to ask about, and the question has to come from the
  // document.
  MakeDataFile(existing, 4);
  m_answers.saveFile = DocPath("Fresh.vbd");

  m_answers.buttons = {IDNO};
  EXPECT_FALSE(m_doc.OnNewDocument());
  EXPECT_EQ(m_answers.CountBoxes(), 1);
  EXPECT_NE(m_answers.LastBoxText().find(u"Fresh.vbdx already exists."), std::u16string::npos);
  // A No leaves both files alone: the four tasks are still in Fresh.vbdx and Work.vbd stays open.
  EXPECT_EQ(FileTaskCaptions(existing).size(), 4u);
  EXPECT_TRUE(Context().IsCurrentFile(open.c_str()));
  EXPECT_FALSE(TakeQuitMessage());

  m_answers.buttons = {IDYES};
  ASSERT_TRUE(m_doc.OnNewDocument());
  EXPECT_EQ(FileTaskCaptions(existing), std::vector<std::u16string>{u"New Task"});
  EXPECT_TRUE(Context().IsCurrentFile(existing.c_str()));
}

TEST_F(DocNewTest, CancelledWithoutAnyFileOpenEndsTheProgram) {
  // saveFile was never set, so the dialog is answered with Cancel.
  EXPECT_FALSE(m_doc.OnNewDocument());
  EXPECT_EQ(FileDialogs(), 1);
  EXPECT_TRUE(TakeQuitMessage());
  EXPECT_EQ(Context().GetProvider(), nullptr);
}

TEST_F(DocNewTest, CancelledWithAFileOpenKeepsIt) {
  std::u16string open = DocPath("Work.vbd");
  MakeDataFile(open, 2);
  OpenFile(open);
  CTodoTree* tree = Context().GetTodoTree();
  EXPECT_FALSE(m_doc.OnNewDocument());
  EXPECT_FALSE(TakeQuitMessage());
  // The same tree object as before shows that the loaded lists were neither dropped nor loaded
  // again.
  EXPECT_EQ(Context().GetTodoTree(), tree);
}

TEST_F(DocNewTest, WithoutAnUsableEngineNothingIsCreatedAndNothingDeleted) {
  // SetUp already switched SQL CE off, so now both engines are off.
  SetEngineSwitch(u"EnableSQLite", 0);
  std::u16string path = DocPath("Fresh.vbd");
  MakeDataFile(path, 3);
  m_answers.saveFile = path;
  EXPECT_FALSE(m_doc.OnNewDocument());
  // The dialog's question, then the failure box; then the report.
  EXPECT_EQ(m_answers.CountBoxes(), 2);
  EXPECT_NE(m_answers.LastBoxText().find(u"Code: 0x80070032"), std::u16string::npos);
  EXPECT_EQ(m_reports.size(), 1u);
  // The overwrite question was answered Yes, and still the old file keeps its three tasks.
  EXPECT_EQ(FileTaskCaptions(path).size(), 3u);
  EXPECT_EQ(CDataProvider::GetUseADOCE31(), 1);  // the fallback did not succeed either
  EXPECT_TRUE(TakeQuitMessage());
}

}  // namespace
