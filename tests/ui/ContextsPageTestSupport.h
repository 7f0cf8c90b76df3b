// What the contexts page's tests share, on top of the outline page's
// support: the page on the screen over a real SQLite file (a store that can
// be told to fail one of its coming saves), contexts and tasks saved to that
// file as they are added, the page's own dialogs answered by the test, the
// message boxes answered and kept, and what a second reader finds in the file.
#pragma once

#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "resources/include/contexts_page.rh"
#include "storage/MessageBoxHost.h"
#include "tests/app/ScenarioFile.h"
#include "tests/storage/RefusingCommitStore.h"
#include "tests/ui/OutlinePageTestSupport.h"
#include "ui/pages/DlgPagePlaces.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorbel::test {

// The page with its dialogs answered by the test.
class CTestPlacesPage : public CDlgPagePlaces {
 public:
  using CDlgPagePlaces::CDlgPagePlaces;
  INT_PTR existsAnswer = IDOK;
  int existsAsked = 0;
  INT_PTR reassignAnswer = IDOK;
  CPlaceItem* reassignTarget = nullptr;
  int reassignAsked = 0;
  // Runs in place of Context Properties (null: closes at once).
  std::function<void(ADJACENT_ITEM_DATA*)> properties;
  int propertiesShown = 0;

 protected:
  INT_PTR AskContextExists(CPlaceItem*, CPlaceItem*) override {
    ++existsAsked;
    return existsAnswer;
  }
  INT_PTR AskReassignContext(CPlaceItem*, CPlaceItem** target) override {
    ++reassignAsked;
    *target = reassignAnswer == IDOK ? reassignTarget : nullptr;
    return reassignAnswer;
  }
  void RunContextProps(ADJACENT_ITEM_DATA* record) override {
    ++propertiesShown;
    if (properties) properties(record);
  }
};

// The page on `host` above the menu bar strip of a `width` x `height`
// screen, shown and filled.
std::unique_ptr<CTestPlacesPage> ShowPlacesPage(CWnd* host, CAppContext& context, int width, int height);

// The storage core's message boxes (CheckResult), kept and answered OK.
class CKeptBoxes : public IMessageBoxHost {
 public:
  std::vector<std::u16string> texts;
  int ShowMessageBox(LPCTSTR text, LPCTSTR, UINT) override {
    texts.emplace_back(text != nullptr ? text : u"");
    return IDOK;
  }
};

class ContextsPageTest : public OutlinePageTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts again on a screen of that size with the same file.
  void StartPlacesScreen(int width, int height);

  // A context saved to the file and added to the list in memory.
  CPlaceItem* AddContext(LPCTSTR caption);
  // A top-level task saved to the file, linked to `place` when given.
  CTodoItem* AddTask(LPCTSTR caption, CPlaceItem* place = nullptr);
  // An inclusion: `owner` includes `included`, saved.
  void Include(CPlaceItem* owner, const CPlaceItem* included);
  LONG AddNote(CPlaceItem* place, LPCTSTR text);

  // The page on the whole screen above the menu bar strip, shown and filled.
  CTestPlacesPage& MakePlacesPage();
  void DestroyPlacesPage();

  // The contexts list's rows as shown, and the inclusions list's rows with
  // their check marks ("[x] Home", "[ ] Office").
  std::vector<std::u16string> Rows() const;
  std::vector<std::u16string> InclusionRows() const;
  void SelectContext(LPCTSTR caption);
  // A tap on the inclusions list's row.
  void TapInclusion(LPCTSTR caption);
  // Edits the caption of the list's row as a person does: the edit field's
  // text replaced, then Enter (or Escape with null).
  void TypeCaption(const char16_t* text);
  void Command(UINT id);
  CPlaceItem* Find(LPCTSTR caption) const;
  CUndoManager* Undo() { return context_->GetUndoManager(); }

  // What a second reader of the file finds.
  std::vector<std::u16string> FileContexts();
  // "Owner > Included" for every inclusion in the file.
  std::vector<std::u16string> FileInclusions();
  LONGLONG FileVersion(LONG placeId);
  LONG FileNoteId(LONG placeId);
  // The tombstone's object type for the UID (0: none).
  SHORT FileTombstone(LPCTSTR uid);
  // The captions of the contexts the file links the task to.
  std::vector<std::u16string> FileTaskContexts(LONG taskId);
  std::u16string FileNote(LONG noteId);

  std::u16string path_;
  CCommitRefusingStore<CFaultyStore> store_;
  CKeptBoxes boxes_;
  CScopedMessageBoxHost boxesInstalled_{&boxes_};
  std::vector<std::u16string> questions_;  // the page's own message boxes
  int answer_ = IDYES;
  std::unique_ptr<CTestPlacesPage> places_;
};

}  // namespace vorbel::test
