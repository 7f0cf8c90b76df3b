// The commands the three pages share, on the outline page over a real SQLite
// file: the note editor road (EditNote) for tasks and contexts, Paste to
// notes, undo and redo with their menu texts, the Find dialog, and the
// commands passed on to the main window.
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/UndoManager.h"
#include "platform/gui/Clipboard.h"
#include "platform/shell/FindDialog.h"
#include "platform/shell/FindReplaceDialog.h"
#include "platform/system/GlobalMemory.h"
#include "platform/system/Path.h"
#include "storage/MessageBoxHost.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/storage/RefusingCommitStore.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/OutlinePageTestSupport.h"
#include "ui/pages/EditNote.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vorbel::test;

namespace {

// A SQLite store whose task saves and next commit can be made to fail.
class CFailingStore : public CCommitRefusingStore<CSQLiteDataProvider> {
 public:
  // Stays set until a test clears it, so each test that sets it has to reset it before storing
  // another task.
  BOOL failTaskSaves = FALSE;
  // Only task saves are refused, and before anything reaches the file. Note saves still go
  // through, which lets a test fail the second half of a note edit after the first half was
  // written.
  HRESULT SaveTodoItem(CTodoItem* item, BOOL bAddToDeleted) override {
    return failTaskSaves ? E_FAIL : CSQLiteDataProvider::SaveTodoItem(item, bAddToDeleted);
  }
};

// The boxes of the storage core's CheckResult, kept.
class CRecordingBoxes : public IMessageBoxHost {
 public:
  // Grows over the whole test; a test that counts the boxes of one step clears it first.
  std::vector<std::u16string> texts;
  int ShowMessageBox(LPCTSTR text, LPCTSTR, UINT) override {
    texts.emplace_back(text);
    return IDOK;
  }
};

// Each test gets a fresh SQLite file, open in store_ and lent to the context, so the code under
// test and the helpers work through the same store. The NoteInFile and NoteIdInFile helpers ask
// the store again instead of looking at the objects in memory; that is how a test tells a saved
// change from one made only in memory.
class OutlinePageCommandsTest : public OutlinePageTest {
 protected:
  void SetUp() override {
    OutlinePageTest::SetUp();
    context_->SetPlaceItems(std::make_unique<CPlaceItems>());
    const std::u16string path = platform::PlatformPath(TempDir() / "Notes.vbd");
    ASSERT_EQ(store_.CreateDatabase(path.c_str(), u"", u""), S_OK);
    ASSERT_EQ(store_.Open(path.c_str(), u"", u"", -1, TRUE), S_OK);
    // Lent, not given: the fixture owns store_, so TearDown has to detach it from the context
    // before the store is closed.
    context_->LendDataProvider(&store_);
  }
  void TearDown() override {
    // The page goes first, while the store it works on is still open and attached.
    DestroyPage();
    if (context_) context_->SetDataProvider(nullptr);
    store_.Close();
    OutlinePageTest::TearDown();
  }

  // A top-level task stored in the file.
  CTodoItem* Stored(LPCTSTR caption) {
    // The tree takes the task over at Add; the returned pointer is for looking only and must not
    // be deleted.
    auto* task = new CTodoItem();
    task->SetCaption(caption);
    task->CreateUID();
    EXPECT_EQ(store_.SaveTodoItem(task, TRUE), S_OK);
    tree_->Add(task);
    return task;
  }
  // A stored note; its ID.
  LONG StoredNote(LPCTSTR text) {
    CNoteItem note;
    note.SetNote(text);
    // The save fills in the note's ID, so the ID can only be read after it.
    EXPECT_EQ(store_.SaveNote(&note), S_OK);
    return note.GetID();
  }
  // The note text in the file (empty when there is none).
  std::u16string NoteInFile(LONG id) {
    CNoteItem note;
    // IDs below 1, such as the -1 of a task without a note, are answered without asking the store.
    // A failed read also gives the empty text, so an empty result alone does not tell a deleted
    // note from a read error.
    if (id < 1 || store_.GetNote(id, &note) != S_OK) return u"";
    return static_cast<LPCTSTR>(note.GetNote());
  }
  LONG NoteIdInFile(const CTodoItem& task) {
    CTodoItem copy;
    EXPECT_EQ(store_.GetTodoItem(task.GetID(), &copy, FALSE, FALSE, FALSE, FALSE), S_OK);
    return copy.GetNoteID();
  }
  static void PutOnClipboard(LPCTSTR text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Counts the terminating null too: "abc" takes (3 + 1) * 2 = 8 bytes.
    const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
    HANDLE block = GlobalAlloc(GHND, bytes);
    std::memcpy(GlobalLock(block), text, bytes);
    GlobalUnlock(block);
    // The clipboard owns the block from here on, which is why it is not freed.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
  }
  // Runs the note editor on a task the way a page would. The value passed in through noteId is
  // overwritten with the task's current note ID, and afterwards it holds the resulting one. The
  // result is TRUE only when something was saved: cancelling, leaving the text unchanged and a
  // failed save all give FALSE.
  BOOL Edit(CTodoItem* task, LONG* noteId) {
    CTaskNoteOwner owner(task, &store_, TRUE);
    *noteId = task->GetNoteID();
    return EditNote(*context_, owner, noteId, FALSE);
  }

  CFailingStore store_;
  CRecordingBoxes boxes_;
  // Declared after boxes_, so it is destroyed before the object it points to.
  CScopedMessageBoxHost boxesInstalled_{&boxes_};
};

}  // namespace

TEST_F(OutlinePageCommandsTest, ANewTaskNoteIsSavedWithItsTaskAndCanBeUndone) {
  CTodoItem* task = Stored(u"Call the plumber");
  // The text the scripted note dialog answers with; the headings it was opened under are collected
  // in pageDialogs_.headings.
  pageDialogs_.noteText = u"Ask about the boiler";
  LONG noteId = 0;
  EXPECT_TRUE(Edit(task, &noteId));
  EXPECT_EQ(pageDialogs_.headings, (std::vector<std::u16string>{u"Add Task Note"}));
  EXPECT_GT(noteId, 0);
  EXPECT_EQ(task->GetNoteID(), noteId);
  EXPECT_EQ(NoteIdInFile(*task), noteId);
  EXPECT_EQ(NoteInFile(noteId), u"Ask about the boiler");
  EXPECT_TRUE(context_->IsOutlineViewFlagSet(OUTLINE_FLAG_RECENTLY_MODIFIED));
  ASSERT_TRUE(context_->GetUndoManager()->CanUndo());

  // The undo action takes the note back out of the file.
  ASSERT_TRUE(SUCCEEDED(context_->GetUndoManager()->Undo(&store_, tree_, context_->GetPlaces())));
  EXPECT_EQ(NoteInFile(noteId), u"");
}

TEST_F(OutlinePageCommandsTest, AnExistingNoteIsEditedAndUnchangedOrCancelledWritesNothing) {
  CTodoItem* task = Stored(u"Report");
  task->SetNoteID(StoredNote(u"first draft"));
  ASSERT_EQ(store_.SaveTodoItem(task, TRUE), S_OK);
  const LONGLONG version = task->GetVer();

  struct Case {
    const char16_t* answer;  // null: cancelled
    BOOL saved;
    const char16_t* inFile;
  } cases[] = {{nullptr, FALSE, u"first draft"}, {u"first draft", FALSE, u"first draft"},
               {u"second draft", TRUE, u"second draft"}};
  // The cases share one task and build on each other. The one that saves has to stay last, because
  // the two before it expect "first draft" still in the file.
  for (const Case& c : cases) {
    pageDialogs_.noteText = c.answer;
    LONG noteId = 0;
    EXPECT_EQ(Edit(task, &noteId), c.saved) << (c.answer ? "answer" : "cancel");
    EXPECT_EQ(NoteInFile(task->GetNoteID()), c.inFile);
  }
  EXPECT_EQ(pageDialogs_.headings.back(), u"Edit Task Note");
  EXPECT_GT(task->GetVer(), version) << "the task took a new stamp with its note";
}

TEST_F(OutlinePageCommandsTest, EmptyingANoteDeletesItAndClearsTheReference) {
  CTodoItem* task = Stored(u"Garden");
  const LONG noteId = StoredNote(u"roses");
  task->SetNoteID(noteId);
  ASSERT_EQ(store_.SaveTodoItem(task, TRUE), S_OK);
  pageDialogs_.noteText = u"";
  LONG result = 0;
  EXPECT_TRUE(Edit(task, &result));
  EXPECT_EQ(result, -1);
  EXPECT_EQ(task->GetNoteID(), -1);
  // Any value below 1 counts as no note in the file, while the task in memory must hold exactly
  // -1.
  EXPECT_LT(NoteIdInFile(*task), 1);
  EXPECT_EQ(NoteInFile(noteId), u"");

  // An empty note where there was none: nothing to save.
  pageDialogs_.noteText = u"";
  EXPECT_FALSE(Edit(Stored(u"Empty"), &result));
}

// The task's save failing, or the commit refused after both saves.
TEST_F(OutlinePageCommandsTest, AFailedTaskSaveLeavesNeitherTheNoteNorTheNewReference) {
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "the commit refused" : "the task's save failed");
    CTodoItem* task = Stored(commit ? u"Refused" : u"Fragile");
    const LONGLONG version = task->GetVer();
    const LONG noteInFile = NoteIdInFile(*task);
    boxes_.texts.clear();
    messages_.clear();
    pageDialogs_.noteText = u"lost";
    // Exactly one fault per pass: first the task save fails, then the commit is refused with both
    // saves done.
    store_.failTaskSaves = !commit;
    store_.failCommit = commit;
    LONG noteId = 0;
    EXPECT_FALSE(Edit(task, &noteId));
    store_.failTaskSaves = FALSE;
    // The store drops this flag when it refuses a commit. Still set after the second pass, it
    // would mean that no commit was tried.
    EXPECT_FALSE(store_.failCommit) << "committed";
    EXPECT_EQ(store_.strayRollbacks, 0) << "rolled back again after the refused commit";
    EXPECT_EQ(task->GetNoteID(), -1) << "the task is put back in memory";
    EXPECT_EQ(task->GetVer(), version);
    EXPECT_EQ(NoteIdInFile(*task), noteInFile);
    EXPECT_FALSE(context_->GetUndoManager()->CanUndo());
    CNoteItem note;
    // The failed edit leaves no note ID to look up, so the first ID of a file without notes is
    // tried. S_FALSE means that there is no such row.
    EXPECT_EQ(store_.GetNote(1, &note), S_FALSE) << "the note's insert was rolled back";
    // The failure may be shown through either list, but only once: 1 + 0 or 0 + 1 passes, 1 + 1
    // does not.
    EXPECT_EQ(boxes_.texts.size() + messages_.size(), 1u) << "the failure was shown";
  }
}

TEST_F(OutlinePageCommandsTest, AContextNoteIsCaptionedAsOne) {
  CPlaceItem place;
  place.SetCaption(u"Office");
  place.GenerateUID();
  ASSERT_EQ(store_.SavePlace(&place), S_OK);
  CPlaceNoteOwner owner(&place, &store_);
  pageDialogs_.noteText = u"Third floor";
  // EditNote is called directly, since Edit handles tasks only; -1 says that the context has no
  // note yet.
  LONG noteId = -1;
  EXPECT_TRUE(EditNote(*context_, owner, &noteId, TRUE));
  EXPECT_EQ(pageDialogs_.headings, (std::vector<std::u16string>{u"Add Context Note"}));
  EXPECT_EQ(place.GetNoteID(), noteId);
  EXPECT_EQ(NoteInFile(noteId), u"Third floor");
}

TEST_F(OutlinePageCommandsTest, PasteToNotesAppendsOnANewLineAndUndoFromTheMenuTakesItBack) {
  CTodoItem* noted = Stored(u"With a note");
  noted->SetNoteID(StoredNote(u"x"));
  ASSERT_EQ(store_.SaveTodoItem(noted, TRUE), S_OK);
  CTodoItem* bare = Stored(u"Without a note");
  MakePage();
  PutOnClipboard(u"abc");

  // Nothing selected: not offered.
  page_->GetTree().SelectItem(nullptr);
  EXPECT_FALSE(Enabled(ID_OUTLINE_PASTE_TO_NOTES));
  // The menu's own undo text while there is nothing to undo.
  CRecordingCmdUI undo = Update(ID_EDIT_UNDO);
  EXPECT_FALSE(undo.enabled);
  EXPECT_EQ(undo.text, u"Und&o");

  Select(u"With a note");
  EXPECT_TRUE(Enabled(ID_OUTLINE_PASTE_TO_NOTES));
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_PASTE_TO_NOTES);
  // "x" and "abc" are joined by one line break; the bare task below gets "abc" without a leading
  // one.
  EXPECT_EQ(NoteInFile(noted->GetNoteID()), u"x\r\nabc");
  Select(u"Without a note");
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_PASTE_TO_NOTES);
  EXPECT_GT(bare->GetNoteID(), 0);
  EXPECT_EQ(NoteInFile(bare->GetNoteID()), u"abc");

  // The menu names the step; undo from it restores the first note's text.
  undo = Update(ID_EDIT_UNDO);
  EXPECT_TRUE(undo.enabled);
  EXPECT_NE(undo.text, u"Und&o");
  // Two pastes made two steps, undone newest first: this one takes back the bare task's note, the
  // next restores "x". The redo below then repeats the paste into the first note.
  page_->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
  page_->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
  Pump();
  EXPECT_EQ(NoteInFile(noted->GetNoteID()), u"x");
  EXPECT_TRUE(Enabled(ID_EDIT_REDO));
  page_->SendMessage(WM_COMMAND, ID_EDIT_REDO);
  Pump();
  EXPECT_EQ(NoteInFile(noted->GetNoteID()), u"x\r\nabc");
  EXPECT_TRUE(messages_.empty() && boxes_.texts.empty()) << "no failure shown";
}

TEST_F(OutlinePageCommandsTest, TheFindDialogIsOneAtATimeAndItsTextIsShared) {
  Stored(u"Water the plants");
  Stored(u"Buy plant food");
  MakePage();
  EXPECT_TRUE(Enabled(ID_EDIT_FIND));
  page_->SendMessage(WM_COMMAND, ID_EDIT_FIND);
  CFindReplaceDialog* first = page_->GetFindDialog();
  ASSERT_NE(first, nullptr);
  // The handle is kept because the second Find destroys this dialog; the handle can still be
  // tested with IsWindow when the pointer may no longer be used.
  const HWND firstWindow = first->m_hWnd;
  ::SetWindowText(::GetDlgItem(firstWindow, kFindTextId), u"plant");
  ::SendMessage(firstWindow, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(std::u16string(context_->GetFindText()), u"plant");
  ASSERT_NE(page_->GetSelectedItem(), nullptr);
  // Both captions contain "plant", so this also checks which row wins: the task stored second.
  EXPECT_EQ(page_->GetSelectedItem()->GetCaption(), u"Buy plant food") << "the first row that matches";

  // A second Find closes the first and offers the same text.
  page_->SendMessage(WM_COMMAND, ID_EDIT_FIND);
  EXPECT_FALSE(::IsWindow(firstWindow));
  ASSERT_NE(page_->GetFindDialog(), nullptr);
  TCHAR text[64] = {};
  ::GetWindowText(::GetDlgItem(page_->GetFindDialog()->m_hWnd, kFindTextId), text, 64);
  EXPECT_EQ(std::u16string(text), u"plant");
  // Hiding the page closes it.
  page_->SendMessage(WM_CANCELMODE);
  Pump();
  EXPECT_EQ(page_->GetFindDialog(), nullptr);
}

TEST_F(OutlinePageCommandsTest, FileCommandsGoToTheMainWindowWithTheSubjectForImportAndExport) {
  CTodoItem* task = Stored(u"Subject");
  MakePage();
  Select(u"Subject");
  for (UINT command : {ID_FILE_SAVE_AS, ID_FILE_IMPORT, ID_FILE_EXPORT, ID_TOOLS_OPTIONS, ID_FILE_BACKUP}) {
    page_->SendMessage(WM_COMMAND, command);
  }
  EXPECT_EQ(context_->GetImportExportItem(), task);
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_RELOAD);
  // The commands arrive in the order sent, and the reload is passed on under another ID,
  // ID_OUTLINE_REFRESH_DOCUMENT.
  EXPECT_EQ(ui_->PostedCommands(),
            (std::vector<WPARAM>{ID_FILE_SAVE_AS, ID_FILE_IMPORT, ID_FILE_EXPORT, ID_TOOLS_OPTIONS, ID_FILE_BACKUP,
                                 ID_OUTLINE_REFRESH_DOCUMENT}));
  EXPECT_TRUE(Enabled(ID_FILE_SAVE_AS));
  EXPECT_TRUE(Enabled(ID_FILE_IMPORT));
  EXPECT_TRUE(Enabled(ID_FILE_EXPORT));
}
