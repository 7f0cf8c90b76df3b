// The contexts page over a real SQLite file: the list sorted by caption, new
// contexts and renames through the caption edit, a merge and a deletion with
// their tombstones, re-assignment of tasks, inclusions in both directions,
// notes, find and the details' paging; each change checked in the file, with
// undo, and each failed save leaving file and memory as they were.
#include "model/NoteItem.h"
#include "model/PlaceRelationItem.h"
#include "model/TodoItemPlace.h"
#include "model/UndoManager.h"
#include "platform/gui/Clipboard.h"
#include "platform/system/GlobalMemory.h"
#include "tests/ui/ContextsPageTestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vorbel::test;

namespace {

using Texts = std::vector<std::u16string>;

// Puts short names on the steps the tests repeat. A test adds its contexts first, then makes the
// page, drives it by commands and typed captions, and compares the rows, the objects in memory and
// the database file. Questions collect in questions_ and failure messages in boxes_.texts, so a
// loop that expects exact texts clears the list before each pass.
class ContextsPageCommandsTest : public ContextsPageTest {
 protected:
  // The failures shown, without the reason and code under them.
  Texts Reports() const {
    Texts out;
    // The message ends at the first blank line. A text without one is kept whole, since find then
    // gives npos and substr takes everything.
    for (const std::u16string& text : boxes_.texts) out.push_back(text.substr(0, text.find(u"\n\n")));
    return out;
  }
  // The ASSERT leaves this helper but not the test that called it, so with nothing to undo no
  // command is sent and the caller's next checks run on the unchanged state.
  void UndoLast() {
    ASSERT_TRUE(Undo()->CanUndo());
    Command(ID_EDIT_UNDO);
  }
  // Starts a new context and types its caption (null: Escape).
  void NewContext(const char16_t* caption) {
    // The command must come first: it opens the caption edit that TypeCaption then fills or leaves
    // by Escape.
    Command(ID_CONTEXTS_NEW);
    TypeCaption(caption);
  }
  void Rename(LPCTSTR from, const char16_t* to) {
    // The edit command works on the selected row, so the context is selected by its present
    // caption before the edit opens.
    SelectContext(from);
    Command(ID_CONTEXTS_TB_EDIT);
    TypeCaption(to);
  }
};

// The contexts are added out of order, so a page that kept the order of adding would fail. The
// empty caption gets a placeholder in its row, and that row comes first.
TEST_F(ContextsPageCommandsTest, RowsAreSortedByCaptionIgnoringCaseAndAnEmptyCaptionIsNamed) {
  AddContext(u"office");
  AddContext(u"Home");
  AddContext(u"");
  AddContext(u"Errands");
  MakePlacesPage();
  EXPECT_EQ(Rows(), (Texts{u"<unnamed context>", u"Errands", u"Home", u"office"}));
}

TEST_F(ContextsPageCommandsTest, ANewContextIsSavedSelectedAndUndone) {
  AddContext(u"Home");
  MakePlacesPage();
  NewContext(u"Garden");
  EXPECT_EQ(Rows(), (Texts{u"Garden", u"Home"}));
  EXPECT_EQ(FileContexts(), (Texts{u"Garden", u"Home"}));
  CPlaceItem* garden = Find(u"Garden");
  ASSERT_NE(garden, nullptr);
  EXPECT_EQ(places_->GetSelectedPlace(), garden);
  // The other tests look up a deleted context's tombstone by its UID, so a context made on the
  // page needs one from the start.
  EXPECT_FALSE(garden->IsUIDEmpty());
  // The selection is kept in the database's configuration by ID as well as in the list, and it
  // must follow the new context.
  EXPECT_EQ(context_->GetDatabaseConfig()->GetPlacesSelectedItemID(), garden->GetID());
  EXPECT_TRUE(context_->GetTodoContextsChanged());

  UndoLast();
  EXPECT_EQ(FileContexts(), (Texts{u"Home"}));
  EXPECT_EQ(Rows(), (Texts{u"Home"}));
}

TEST_F(ContextsPageCommandsTest, ANewContextLeftAsItIsOrNamedLikeAnotherIsNotCreated) {
  AddContext(u"Home");
  MakePlacesPage();
  struct Case {
    const char16_t* typed;  // null: Escape
    bool existsShown;
  };
  // Three ways to end with nothing new: the proposed caption left as it is, Escape, and a caption
  // that equals Home but for its case. Only the last one shows a message.
  for (const Case& c : {Case{u"New Context", false}, Case{nullptr, false}, Case{u"HOME", true}}) {
    // Cleared in each pass, so that the comparison below sees the texts of this case alone.
    questions_.clear();
    NewContext(c.typed);
    EXPECT_EQ(Rows(), (Texts{u"Home"}));
    EXPECT_EQ(FileContexts(), (Texts{u"Home"}));
    EXPECT_EQ(questions_, c.existsShown ? Texts{u"The context already exists."} : Texts{});
  }
  // The existing context is selected instead.
  EXPECT_EQ(places_->GetSelectedPlace(), Find(u"Home"));
  // None of the three attempts may leave a step behind, or Undo would offer to take back a context
  // that was not created.
  EXPECT_FALSE(Undo()->CanUndo());
}

TEST_F(ContextsPageCommandsTest, RenamingOnlyTheLetterCaseSavesWithoutTheMergeQuestion) {
  CPlaceItem* office = AddContext(u"Office");
  AddContext(u"Home");
  MakePlacesPage();
  // Taken before the rename, because the save raises the version and the file's value is compared
  // with this one.
  const LONGLONG version = office->GetVer();
  Rename(u"Office", u"OFFICE");
  // The new caption equals the context's own caption when case is ignored. That match must not
  // count as another context, or the page would offer to merge Office with itself.
  EXPECT_EQ(places_->existsAsked, 0);
  EXPECT_EQ(FileContexts(), (Texts{u"Home", u"OFFICE"}));
  EXPECT_GT(FileVersion(office->GetID()), version);
  EXPECT_EQ(Rows(), (Texts{u"Home", u"OFFICE"}));

  UndoLast();
  EXPECT_EQ(FileContexts(), (Texts{u"Home", u"Office"}));
}

TEST_F(ContextsPageCommandsTest, AFailedRenameKeepsTheCaptionAndSaysSo) {
  CPlaceItem* office = AddContext(u"Office");
  MakePlacesPage();
  // Failures are counted from 0, so this refuses the first save of the rename.
  store_.FailSave(0);
  Rename(u"Office", u"Work");
  // The object in memory must have its old caption again, not just the file, or the list would
  // show a name that was not saved.
  EXPECT_EQ(office->GetCaption(), u"Office");
  EXPECT_EQ(FileContexts(), (Texts{u"Office"}));
  EXPECT_EQ(Rows(), (Texts{u"Office"}));
  EXPECT_EQ(Reports(), (Texts{u"Error saving a context item to the database."}));
  EXPECT_FALSE(Undo()->CanUndo());
}

TEST_F(ContextsPageCommandsTest, RenamingLikeAnotherMergesTasksAndLeavesATombstone) {
  CPlaceItem* shop = AddContext(u"Shop");
  CPlaceItem* errands = AddContext(u"Errands");
  // Copied before the merge, so that the tombstone can be looked up later without touching the
  // merged context's object.
  const CString shopUid = shop->GetUID();
  CTodoItem* milk = AddTask(u"Buy milk", shop);
  CTodoItem* stamps = AddTask(u"Buy stamps", shop);
  Include(errands, shop);  // a link to the merged context goes too
  // Buy stamps gets a second link, to Errands, and so belongs to both contexts. Moving its Shop
  // link over as well would give it Errands twice; the file must show one.
  auto* bothLink = new CTodoItemPlace();
  bothLink->SetTodoItemID(stamps->GetID());
  bothLink->SetPlaceID(errands->GetID());
  ASSERT_EQ(store_.SaveTodoItemPlace(bothLink), S_OK);
  stamps->AddPlace(bothLink);
  MakePlacesPage();
  AddNote(shop, u"open till six");
  Command(ID_CONTEXTS_NEW);  // something to undo before
  TypeCaption(u"Garden");

  // The lower-case name still finds Errands. The surviving context keeps its own spelling, as the
  // rows and the file show below.
  Rename(u"Shop", u"errands");
  EXPECT_EQ(places_->existsAsked, 1);
  EXPECT_EQ(FileContexts(), (Texts{u"Errands", u"Garden"}));
  EXPECT_EQ(FileTombstone(shopUid), 2);
  EXPECT_EQ(FileTaskContexts(milk->GetID()), (Texts{u"Errands"}));
  EXPECT_EQ(FileTaskContexts(stamps->GetID()), (Texts{u"Errands"}));
  // The one inclusion was Errands > Shop. Carried over to the merged context it would have Errands
  // include itself, so it has to go.
  EXPECT_EQ(FileInclusions(), Texts{});
  EXPECT_EQ(Find(u"Shop"), nullptr);
  // The task in memory is checked along with the file: its single link must now carry the ID of
  // Errands.
  EXPECT_EQ(milk->GetPlaceCount(), 1);
  EXPECT_EQ(milk->GetPlace(0)->GetPlaceID(), errands->GetID());
  EXPECT_EQ(errands->GetRelationCount(), 0);
  EXPECT_EQ(Rows(), (Texts{u"Errands", u"Garden"}));
  EXPECT_EQ(places_->GetSelectedPlace(), errands);
  EXPECT_FALSE(Undo()->CanUndo());  // a merge clears the history
}

TEST_F(ContextsPageCommandsTest, AMergeCalledOffOrRefusedByTheFileChangesNothing) {
  CPlaceItem* shop = AddContext(u"Shop");
  AddContext(u"Errands");
  const CString shopUid = shop->GetUID();
  CTodoItem* milk = AddTask(u"Buy milk", shop);
  MakePlacesPage();

  places_->existsAnswer = IDCANCEL;
  Rename(u"Shop", u"Errands");
  EXPECT_EQ(questions_, (Texts{u"Renaming of the context has been cancelled."}));
  EXPECT_EQ(shop->GetCaption(), u"Shop");

  // The task's link moves, then deleting the context fails: all of it is undone.
  places_->existsAnswer = IDOK;
  // Each pass lets the merge get one save further before it is refused, so the rollback is tried
  // from three different points.
  for (int failAt : {0, 1, 2}) {
    SCOPED_TRACE(failAt);
    boxes_.texts.clear();
    // The failure of the pass before is cleared before the next is set, so each pass has just its
    // own point of failure.
    store_.ResetFailure();
    store_.FailSave(failAt);
    Rename(u"Shop", u"Errands");
    EXPECT_EQ(Reports(), (Texts{u"Error saving a context item to the database."}));
    EXPECT_EQ(FileContexts(), (Texts{u"Errands", u"Shop"}));
    EXPECT_EQ(FileTombstone(shopUid), 0);
    EXPECT_EQ(FileTaskContexts(milk->GetID()), (Texts{u"Shop"}));
    // Compares the object itself, not only the caption: the page must still hold the same Shop.
    // The test stops here otherwise, because the next lines read it.
    ASSERT_EQ(Find(u"Shop"), shop);
    EXPECT_FALSE(shop->IsDeleted());
    // An ASSERT, because the next line reads the link at index 0.
    ASSERT_EQ(milk->GetPlaceCount(), 1);
    EXPECT_EQ(milk->GetPlace(0)->GetPlaceID(), shop->GetID());
  }
  store_.ResetFailure();
}

TEST_F(ContextsPageCommandsTest, DeletingAContextLeavesATombstoneAndUndoBringsItBack) {
  CPlaceItem* garden = AddContext(u"Garden");
  CPlaceItem* home = AddContext(u"Home");
  const LONG noteId = AddNote(garden, u"tools in the shed");
  // This link belongs to Home, not to the context being deleted, so the deletion must change
  // another context's inclusions too.
  Include(home, garden);
  const CString uid = garden->GetUID();
  MakePlacesPage();
  SelectContext(u"Garden");

  // Answered No first: the question alone must not change the file.
  answer_ = IDNO;
  Command(ID_CONTEXTS_DELETE);
  EXPECT_EQ(questions_, (Texts{u"Are you sure you want to delete the context?"}));
  EXPECT_EQ(FileContexts(), (Texts{u"Garden", u"Home"}));

  answer_ = IDYES;
  Command(ID_CONTEXTS_DELETE);
  EXPECT_EQ(FileContexts(), (Texts{u"Home"}));
  EXPECT_EQ(FileTombstone(uid), 2);
  // FileNote gives this text when the file holds no note with the ID, so the note went with its
  // context.
  EXPECT_EQ(FileNote(noteId), u"<none>");
  EXPECT_EQ(FileInclusions(), Texts{});
  EXPECT_EQ(Rows(), (Texts{u"Home"}));
  EXPECT_EQ(home->GetRelationCount(), 0);

  UndoLast();
  EXPECT_EQ(FileContexts(), (Texts{u"Garden", u"Home"}));
  EXPECT_EQ(FileInclusions(), (Texts{u"Home > Garden"}));
  // Looked up again by caption, as the test does not count on undo bringing back the same object.
  CPlaceItem* back = Find(u"Garden");
  ASSERT_NE(back, nullptr);
  // The note is reached through the restored context's reference in the file, not by the old
  // noteId. So the check holds even if the note comes back under another ID, and it proves the
  // reference as well.
  EXPECT_EQ(FileNote(FileNoteId(back->GetID())), u"tools in the shed");
}

TEST_F(ContextsPageCommandsTest, DeletingAUsedContextReassignsItsTasksOrRemovesTheirLinks) {
  CPlaceItem* shop = AddContext(u"Shop");
  CPlaceItem* errands = AddContext(u"Errands");
  CTodoItem* milk = AddTask(u"Buy milk", shop);
  MakePlacesPage();
  SelectContext(u"Shop");

  places_->reassignAnswer = IDCANCEL;
  Command(ID_CONTEXTS_DELETE);
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_NE(questions_[0].find(u"WARNING: The context is assigned"), std::u16string::npos);
  EXPECT_EQ(FileContexts(), (Texts{u"Errands", u"Shop"}));

  places_->reassignAnswer = IDOK;
  places_->reassignTarget = errands;
  Command(ID_CONTEXTS_DELETE);
  // Asked once for the cancelled attempt and once for this one.
  EXPECT_EQ(places_->reassignAsked, 2);
  EXPECT_EQ(FileContexts(), (Texts{u"Errands"}));
  EXPECT_EQ(FileTaskContexts(milk->GetID()), (Texts{u"Errands"}));
  EXPECT_EQ(milk->GetPlace(0)->GetPlaceID(), errands->GetID());
  EXPECT_FALSE(Undo()->CanUndo());

  // The only context left: no re-assignment is offered, the task loses it.
  SelectContext(u"Errands");
  Command(ID_CONTEXTS_DELETE);
  // Still 2 from before: with no other context to take the tasks, the choice was not offered
  // again.
  EXPECT_EQ(places_->reassignAsked, 2);
  EXPECT_EQ(FileContexts(), Texts{});
  EXPECT_EQ(FileTaskContexts(milk->GetID()), Texts{});
  EXPECT_EQ(milk->GetPlaceCount(), 0);
}

TEST_F(ContextsPageCommandsTest, AFailedDeletionWritesNoTombstoneAndKeepsTheContext) {
  CPlaceItem* shop = AddContext(u"Shop");
  CPlaceItem* errands = AddContext(u"Errands");
  CTodoItem* milk = AddTask(u"Buy milk", shop);
  const CString uid = shop->GetUID();
  MakePlacesPage();
  SelectContext(u"Shop");
  places_->reassignTarget = errands;
  // Each pass refuses a later save of the same deletion, and each must end with the link, the
  // context and the file as before. The next pass relies on that, as it deletes the same Shop
  // again without selecting it anew.
  for (int failAt : {0, 1, 2}) {
    SCOPED_TRACE(failAt);
    store_.ResetFailure();
    store_.FailSave(failAt);
    Command(ID_CONTEXTS_DELETE);
    EXPECT_EQ(FileContexts(), (Texts{u"Errands", u"Shop"}));
    EXPECT_EQ(FileTombstone(uid), 0);
    EXPECT_EQ(FileTaskContexts(milk->GetID()), (Texts{u"Shop"}));
    ASSERT_EQ(Find(u"Shop"), shop);
    EXPECT_FALSE(shop->IsDeleted());
    EXPECT_EQ(milk->GetPlace(0)->GetPlaceID(), shop->GetID());
  }
  store_.ResetFailure();
  // The texts are not cleared between the passes, so three mean one message for each failure.
  EXPECT_EQ(boxes_.texts.size(), 3u);
}

TEST_F(ContextsPageCommandsTest, AnInclusionIsSavedWithItsOwnerInBothDirections) {
  CPlaceItem* home = AddContext(u"Home");
  CPlaceItem* garden = AddContext(u"Garden");
  AddContext(u"Office");
  MakePlacesPage();
  SelectContext(u"Home");
  // The selected context is missing from its own rows, so Home cannot be made to include itself.
  EXPECT_EQ(InclusionRows(), (Texts{u"[ ] Garden", u"[ ] Office"}));

  const LONGLONG homeVersion = FileVersion(home->GetID());
  TapInclusion(u"Garden");
  EXPECT_EQ(FileInclusions(), (Texts{u"Home > Garden"}));
  // The link is saved as a change of its owner, so Home's version must rise with it.
  EXPECT_GT(FileVersion(home->GetID()), homeVersion);
  EXPECT_EQ(InclusionRows(), (Texts{u"[x] Garden", u"[ ] Office"}));
  EXPECT_TRUE(context_->GetTodoContextsChanged());

  // Seen from Garden: Home includes it. Taking it out there changes Home, the owner.
  places_->GetDirectionCombo().SetCurSel(CDlgPagePlaces::kIncludingIt);
  // Setting the combo's selection from code sends no CBN_SELCHANGE, so the test sends the
  // notification that a person's choice would cause.
  places_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CONTEXTS_DIRECTION, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(places_->GetDirectionCombo().m_hWnd));
  SelectContext(u"Garden");
  places_->FillInclusionList();
  EXPECT_EQ(InclusionRows(), (Texts{u"[x] Home", u"[ ] Office"}));
  // Both versions are read before the tap: it is made on Garden's page but must raise Home's
  // version and leave Garden's alone.
  const LONGLONG gardenVersion = FileVersion(garden->GetID());
  const LONGLONG homeBefore = FileVersion(home->GetID());
  TapInclusion(u"Home");
  EXPECT_EQ(FileInclusions(), Texts{});
  EXPECT_EQ(FileVersion(garden->GetID()), gardenVersion);
  EXPECT_GT(FileVersion(home->GetID()), homeBefore);
  EXPECT_EQ(home->GetRelationCount(), 0);

  // Undo puts the link back, the owner's way.
  UndoLast();
  EXPECT_EQ(FileInclusions(), (Texts{u"Home > Garden"}));
  // The first undo took back the removal; this one takes back the first tap, which made the link.
  UndoLast();
  EXPECT_EQ(FileInclusions(), Texts{});
}

TEST_F(ContextsPageCommandsTest, AFailedInclusionIsReportedAndLeavesRowLinkAndFileAsTheyWere) {
  CPlaceItem* home = AddContext(u"Home");
  CPlaceItem* garden = AddContext(u"Garden");
  Include(home, garden);
  AddContext(u"Office");
  MakePlacesPage();
  SelectContext(u"Home");
  const LONGLONG version = home->GetVer();
  for (int failAt : {0, 1, 2}) {  // the link's save, the owner's, then the commit
    // Garden is already included, so its tap takes a link out; Office is not, so its tap makes
    // one. Both must fail without a trace at each of the three points.
    for (const char16_t* row : {u"Garden", u"Office"}) {
      SCOPED_TRACE(failAt);
      boxes_.texts.clear();
      store_.ResetFailure();
      if (failAt < 2)
        store_.FailSave(failAt);
      else
        store_.failCommit = true;
      TapInclusion(row);
      // The test set this flag and does not clear it, so finding it cleared shows that the commit
      // was really tried and refused.
      EXPECT_FALSE(store_.failCommit);
      EXPECT_EQ(store_.strayRollbacks, 0) << "rolled back again after the refused commit";
      EXPECT_EQ(Reports(), (Texts{u"Error saving a context item to the database."}));
      EXPECT_EQ(InclusionRows(), (Texts{u"[x] Garden", u"[ ] Office"}));
      EXPECT_EQ(FileInclusions(), (Texts{u"Home > Garden"}));
      ASSERT_EQ(home->GetRelationCount(), 1);
      EXPECT_FALSE(home->GetRelationAt(0)->IsDeleted());
      // A failed save must not leave a raised version in memory, or the object would no longer
      // agree with the file.
      EXPECT_EQ(home->GetVer(), version);
    }
  }
  store_.ResetFailure();
  // Six refused taps, two rows at three points of failure, and none may have left a step to undo.
  EXPECT_FALSE(Undo()->CanUndo());
}

TEST_F(ContextsPageCommandsTest, ANoteIsAddedAndDeletedWithItsContextAndAFailedDeleteKeepsIt) {
  CPlaceItem* home = AddContext(u"Home");
  MakePlacesPage();
  SelectContext(u"Home");
  pageDialogs_.noteText = u"Keys under the mat";
  Command(ID_CONTEXTS_EDIT_NOTE);
  EXPECT_EQ(pageDialogs_.headings, (Texts{u"Add Context Note"}));
  const LONG noteId = home->GetNoteID();
  ASSERT_GT(noteId, 0);
  EXPECT_EQ(FileNoteId(home->GetID()), noteId);
  EXPECT_EQ(FileNote(noteId), u"Keys under the mat");

  // Deleting fails at the context's save: the note stays, and so does the reference.
  answer_ = IDYES;
  // Counted from 0, so the first save passes and the second is refused. The first one's work must
  // then be taken back.
  store_.FailSave(1);
  Command(ID_CONTEXTS_DELETE_NOTE);
  // Cleared here so that the same command, given again below, can succeed.
  store_.ResetFailure();
  EXPECT_EQ(home->GetNoteID(), noteId);
  EXPECT_EQ(FileNote(noteId), u"Keys under the mat");
  EXPECT_EQ(FileNoteId(home->GetID()), noteId);
  EXPECT_EQ(boxes_.texts.size(), 1u);

  Command(ID_CONTEXTS_DELETE_NOTE);
  // In memory -1 stands for no note, while the file check below accepts any value under 1.
  EXPECT_EQ(home->GetNoteID(), -1);
  EXPECT_EQ(FileNote(noteId), u"<none>");
  EXPECT_LT(FileNoteId(home->GetID()), 1);

  UndoLast();
  EXPECT_EQ(FileNote(FileNoteId(home->GetID())), u"Keys under the mat");
}

TEST_F(ContextsPageCommandsTest, PasteToNotesFillsTheContextsNote) {
  CPlaceItem* home = AddContext(u"Home");
  MakePlacesPage();
  SelectContext(u"Home");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const char16_t text[] = u"Bring the ladder";
  // The clipboard takes movable memory, which GHND gives. The size counts the closing null: 16
  // characters and the null make 34 bytes.
  HANDLE block = GlobalAlloc(GHND, sizeof(text));
  std::memcpy(GlobalLock(block), text, sizeof(text));
  GlobalUnlock(block);
  // Once this succeeds the block belongs to the system, so the test must not free it.
  SetClipboardData(CF_UNICODETEXT, block);
  // Closed before the command, because the page has to open the clipboard itself to read it.
  CloseClipboard();
  Command(ID_CONTEXTS_PASTE_TO_NOTES);
  ASSERT_GT(home->GetNoteID(), 0);
  EXPECT_EQ(FileNote(FileNoteId(home->GetID())), u"Bring the ladder");
  // The clipboard is the process's: the next test finds it empty.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
}

TEST_F(ContextsPageCommandsTest, FindMovesForwardWithoutWrapping) {
  AddContext(u"Errands");
  AddContext(u"Home");
  AddContext(u"Hardware store");
  MakePlacesPage();
  // The rows are Errands, Hardware store, Home. With the last argument FALSE the search finds the
  // first row with an h; with TRUE it goes on from the selected row to Home, and after Home there
  // is nothing left.
  EXPECT_TRUE(places_->FindContext(u"h", FALSE, FALSE, FALSE));
  EXPECT_EQ(places_->GetSelectedPlace(), Find(u"Hardware store"));
  EXPECT_TRUE(places_->FindContext(u"h", FALSE, FALSE, TRUE));
  EXPECT_EQ(places_->GetSelectedPlace(), Find(u"Home"));
  EXPECT_FALSE(places_->FindContext(u"h", FALSE, FALSE, TRUE));
  EXPECT_EQ(questions_, (Texts{u"The specified string was not found."}));
  // A search that finds nothing leaves the selection where it was.
  EXPECT_EQ(places_->GetSelectedPlace(), Find(u"Home"));
  EXPECT_TRUE(places_->FindContext(u"HOME", FALSE, TRUE, FALSE));
  // The same search as above but for the first argument, which makes the case count: HOME no
  // longer matches Home.
  EXPECT_FALSE(places_->FindContext(u"HOME", TRUE, TRUE, FALSE));
}

TEST_F(ContextsPageCommandsTest, TheDetailsPageThroughTheListsRows) {
  AddContext(u"Errands");
  AddContext(u"Home");
  AddContext(u"Office");
  MakePlacesPage();
  SelectContext(u"Home");
  std::vector<std::u16string> seen;
  // Runs when the details are shown and pages as they would, by sending the page
  // WM_GET_ADJACENT_ITEM with the record. The page puts the neighbour into the record and sets its
  // two flags again.
  places_->properties = [&](ADJACENT_ITEM_DATA* record) {
    // Reads the record's item anew at each call, since each successful message replaces it.
    auto caption = [&] { return std::u16string(static_cast<CPlaceItem*>(record->pItem)->GetCaption()); };
    seen.push_back(caption());
    EXPECT_TRUE(record->bHasPrevious && record->bHasNext);
    // A wParam of 1 asks for the next row and 0 for the one before; the result is 1 when there was
    // one. From Home this moves to Office, the last row.
    EXPECT_EQ(record->pOwner->SendMessage(WM_GET_ADJACENT_ITEM, 1, reinterpret_cast<LPARAM>(record)), 1);
    seen.push_back(caption());
    EXPECT_FALSE(record->bHasNext);
    // Past the last row the answer is 0 and the record stays on Office, so the two steps back that
    // follow go to Home and then Errands.
    EXPECT_EQ(record->pOwner->SendMessage(WM_GET_ADJACENT_ITEM, 1, reinterpret_cast<LPARAM>(record)), 0);
    EXPECT_EQ(record->pOwner->SendMessage(WM_GET_ADJACENT_ITEM, 0, reinterpret_cast<LPARAM>(record)), 1);
    EXPECT_EQ(record->pOwner->SendMessage(WM_GET_ADJACENT_ITEM, 0, reinterpret_cast<LPARAM>(record)), 1);
    seen.push_back(caption());
    EXPECT_FALSE(record->bHasPrevious);
  };
  Command(ID_CONTEXTS_DETAILS);
  EXPECT_EQ(places_->propertiesShown, 1);
  EXPECT_EQ(seen, (Texts{u"Home", u"Office", u"Errands"}));
  // The list's selection has followed the paging to the last item shown.
  EXPECT_EQ(places_->GetSelectedPlace(), Find(u"Errands"));
}

TEST_F(ContextsPageCommandsTest, TheShowSwitchesAndTheMoreMenuMarks) {
  AddContext(u"Home");
  MakePlacesPage();
  HMENU more = places_->GetMoreMenu();
  ASSERT_NE(more, nullptr);
  auto checked = [&](UINT id) { return (GetMenuState(more, id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
  EXPECT_TRUE(checked(ID_CONTEXTS_SHOW_INCLUSIONS));
  EXPECT_TRUE(places_->GetInclusionList().IsWindowVisible());
  Command(ID_CONTEXTS_SHOW_INCLUSIONS);
  // Called for its effect: it brings the marks up to date. The check then reads them through the
  // handle taken at the start, so the page must go on using the same menu.
  places_->GetMoreMenu();
  EXPECT_FALSE(checked(ID_CONTEXTS_SHOW_INCLUSIONS));
  EXPECT_FALSE(places_->GetInclusionList().IsWindowVisible());
  // The list then reaches down to 5 pixels above the bottom.
  CRect client, list;
  places_->GetClientRect(&client);
  places_->GetList().GetWindowRect(&list);
  // GetWindowRect gives screen coordinates, so the rectangle is converted before it is compared
  // with the page's client area.
  places_->ScreenToClient(&list);
  EXPECT_EQ(list.bottom, client.bottom - 5);
  Command(ID_CONTEXTS_SHOW_NOTES);
  places_->GetMoreMenu();
  EXPECT_FALSE(checked(ID_CONTEXTS_SHOW_NOTES));
}

}  // namespace

// The contexts list scrolls sideways only for a caption wider than the
// list: with more contexts than it shows at once (its vertical scroll bar
// up) and short captions, it shows no horizontal scroll bar; a long caption
// gets one while it is there. The inclusions list, whose long captions are
// cut, never does. Both screens, as contexts come and go.
TEST_F(ContextsPageCommandsTest, TheListScrollsSidewaysOnlyForACaptionWiderThanIt) {
  for (const ScreenSize& screen : kPictureScreens) {
    SCOPED_TRACE(screen.width);
    StartPlacesScreen(screen.width, screen.height);
    for (const char16_t* caption : {u"Bank", u"Car", u"Desk", u"Garage", u"Garden", u"Gym", u"Home", u"Kitchen",
                                    u"Library", u"Office", u"Phone", u"Post office", u"School", u"Shops"})
      AddContext(caption);
    MakePlacesPage();
    CMyListCtrl& list = places_->GetList();
    CMyListCtrl& inclusions = places_->GetInclusionList();
    auto sideways = [](CMyListCtrl& shown) {
      SCROLLINFO info{};
      info.cbSize = sizeof(info);
      info.fMask = SIF_ALL;
      EXPECT_TRUE(shown.GetScrollInfo(SB_HORZ, &info));
      // nMax is the last position, so the whole range is nMax + 1, and there is something to
      // scroll only when it exceeds the page: with nMax 99 and a page of 100 all of it shows.
      return info.nMax + 1 > static_cast<int>(info.nPage);
    };
    // Without the vertical bar, which narrows the rows, the checks below would prove nothing, so
    // the test stops if the 14 contexts all fit.
    ASSERT_GT(list.GetItemCount(), list.GetCountPerPage()) << "the list must scroll up and down";
    EXPECT_FALSE(sideways(list)) << "a horizontal scroll bar for short captions";
    SelectContext(u"Home");
    ASSERT_GT(inclusions.GetItemCount(), inclusions.GetCountPerPage()) << "the inclusions must scroll up and down";
    EXPECT_FALSE(sideways(inclusions)) << "a horizontal scroll bar for the inclusions";
    NewContext(u"Yard");
    EXPECT_FALSE(sideways(list)) << "after a new context";
    EXPECT_FALSE(sideways(inclusions)) << "the inclusions after a new context";
    NewContext(u"Hardware store on the corner of the market square by the old church");
    EXPECT_TRUE(sideways(list)) << "a long caption scrolls sideways";
    EXPECT_FALSE(sideways(inclusions)) << "the inclusions with a long caption";
    // The new context is the selected one, so this deletes the long caption.
    Command(ID_CONTEXTS_DELETE);  // answered Yes
    EXPECT_FALSE(sideways(list)) << "the long caption deleted";
    // The page goes before the contexts it shows are deleted under it.
    DestroyPlacesPage();
    // Empties the file and the list for the next screen. Counting down keeps the indexes still to
    // come valid even if saving a deleted context takes it out of the list.
    for (int i = context_->GetPlaces()->GetCount() - 1; i >= 0; --i) {
      CPlaceItem* place = context_->GetPlaces()->GetAt(i);
      place->SetDeleted(TRUE);
      ASSERT_EQ(store_.SavePlace(place), S_OK);
    }
  }
}
