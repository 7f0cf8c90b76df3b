// Context Properties on contexts of a real SQLite file: the open hours drawn
// and dragged by taps on the offscreen screen (12- and 24-hour locales,
// normal and high-resolution screens) reach the file as the rectangle
// dragged; the visibility flags; a change of the note alone stamps the
// context and records undo; a failed save writes nothing and keeps the
// dialog open; Previous and Next page through the contexts page; and
// pictures of the three tabs.
#include "ui/dialogs/DlgContextProps.h"

#include "model/DateUtils.h"
#include "model/UndoManager.h"
#include "platform/base/Locale.h"
#include "platform/gui/HookGuards.h"
#include "resources/include/contexts_page.rh"
#include "resources/include/task_panels.rh"
#include "resources/include/task_properties.rh"
#include "storage/DatabaseConfig.h"
#include "tests/ui/TaskFileTestSupport.h"
#include "ui/pages/DlgPagePlaces.h"

#include <functional>
#include <optional>

namespace vorbel::test {
namespace {

// The dialog under test, with its steps run one after another while DoModal holds the modal loop.
// The helpers reach into its panels and turn a grid cell or a note into the messages a user's hand
// would cause.
class CContextSteps : public ui_test::CSteppedDialog<CContextSteps, CDlgContextProps> {
 public:
  using CSteppedDialog::CSteppedDialog;
  HWND Control(int tab, int id) { return ::GetDlgItem(GetTabPanel(tab)->m_hWnd, id); }
  // Sent rather than posted, so the command has been handled when the call returns. The high word
  // and the control handle are zero, as for a toolbar or menu command.
  void Press(UINT command) { SendMessage(WM_COMMAND, command); }
  CPlaceHoursView& Grid() { return GetHoursPanel().GetView(); }
  // The screen point at the middle of a cell of the grid as it shows now.
  POINT CellPoint(int day, int quarter) {
    // The rectangle depends on the scroll position at the time of the call. Scroll and pump first,
    // then ask for points: one taken earlier would name another cell afterwards.
    CRect cell;
    EXPECT_TRUE(Grid().GetCellRect(day, quarter, &cell));
    return ui_test::ScreenPoint(Grid().m_hWnd, cell.CenterPoint().x, cell.CenterPoint().y);
  }
  // Replaces the whole note by selecting everything in the edit and typing over it. It leaves the
  // Notes tab selected, so a step that needs another tab has to switch afterwards.
  void TypeNote(const std::u16string& text) {
    SelectTab(kNotes);
    PumpMessages();
    HWND edit = Control(kNotes, IDC_NOTE_TEXT);
    ::SetFocus(edit);
    ::SendMessage(edit, EM_SETSEL, 0, -1);
    // With no characters to type nothing would replace the selection, so a backspace (character 8)
    // deletes it.
    if (text.empty()) ::SendMessage(edit, WM_CHAR, 8, 1);
    for (char16_t c : text) ::SendMessage(edit, WM_CHAR, c, 1);
    PumpMessages();
  }
};

using Step = std::function<void(CContextSteps&)>;

class DlgContextPropsTest : public TaskFileTest {
 protected:
  void SetUp() override {
    TaskFileTest::SetUp();
    // Answers each question with IDOK at once, because a box waiting for a tap would hang the
    // modal loop of the test.
    answers_.emplace([this](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
      questions_.push_back(q.text);
      return platform::DialogAnswer{IDOK, {}, 0};
    });
  }
  void TearDown() override {
    // The answer function captures this fixture, so it goes before the base class takes the rest
    // down.
    answers_.reset();
    // The tests switch locale; texts kept from a German run must not turn up in a later test.
    ResetDateTextCaches();
    TaskFileTest::TearDown();
  }
  // Opens the dialog on the fixture's store, tree and contexts and returns the command that closed
  // it. The dialog gets the caller's own record by pointer, so a step can read there what paging
  // has changed.
  INT_PTR Run(ADJACENT_ITEM_DATA& record, std::vector<Step> steps) {
    CContextSteps dlg(&record, &m_store, m_tree.get(), m_places.get(), nullptr);
    dlg.m_steps = std::move(steps);
    return dlg.DoModal();
  }
  // For tests that don't page: the record names just the context, with no page to ask for
  // neighbours.
  INT_PTR Run(CPlaceItem* place, std::vector<Step> steps) {
    ADJACENT_ITEM_DATA record;
    record.pItem = place;
    return Run(record, std::move(steps));
  }
  static Step Press(UINT command) {
    return [command](CContextSteps& d) { d.Press(command); };
  }
  // The context's cells as the file has them.
  CPlaceHoursView::Cells FileCells(LONG placeId) {
    CPlaceHoursView::Cells cells{};
    // Minus one is neither open (0) nor closed (1). If the file can't be read or the context isn't
    // in it, the result equals no expected rectangle and the comparison fails.
    cells.fill(-1);
    // A second provider reads the file afresh, so the cells are those really written and not what
    // m_store or m_places hold in memory.
    CSQLiteDataProvider reader;
    CPlaceItems places;
    if (reader.Open(m_path.c_str(), nullptr, nullptr, 0, FALSE) != S_OK || reader.GetPlaceList(&places) != S_OK)
      return cells;
    if (const CPlaceItem* place = places.FindByID(placeId)) place->GetOpenHoursArray(cells.data());
    return cells;
  }
  // The context's version as stored, read through a provider of its own like the cells; -1 if the
  // file can't be read or lacks the context.
  LONGLONG FileVersion(LONG placeId) {
    CSQLiteDataProvider reader;
    CPlaceItems places;
    if (reader.Open(m_path.c_str(), nullptr, nullptr, 0, FALSE) != S_OK || reader.GetPlaceList(&places) != S_OK)
      return -1;
    const CPlaceItem* place = places.FindByID(placeId);
    return place != nullptr ? place->GetVer() : -1;
  }
  // Cells closed inside the days and quarters given, open elsewhere.
  static CPlaceHoursView::Cells ClosedRectangle(int day1, int day2, int quarter1, int quarter2) {
    // Both ends are included, and a day's quarters lie side by side. ClosedRectangle(1, 3, 36, 43)
    // closes 8 quarters on each of 3 days, 24 cells: 36 / 4 is 9:00, and quarter 43 starts at
    // 10:45 and ends at 11:00.
    CPlaceHoursView::Cells cells{};
    for (int day = day1; day <= day2; ++day)
      for (int quarter = quarter1; quarter <= quarter2; ++quarter)
        cells[static_cast<size_t>(day * CPlaceHoursView::kQuarters + quarter)] = 1;
    return cells;
  }
  // Puts a context both in memory and in the file. It gets its version before it is saved, so the
  // two agree and a test can tell a later stamp from this one.
  CPlaceItem* StoredContext(LPCTSTR caption) {
    CPlaceItem* place = AddContext(caption);
    LONGLONG version = 0;
    EXPECT_EQ(m_store.GetNextVersion(&version), S_OK);
    place->SetVer(version);
    EXPECT_EQ(m_store.SavePlace(place), S_OK);
    return place;
  }

  std::vector<std::u16string> questions_;
  // Optional, so that SetUp can start the answering after the base class is ready and TearDown can
  // end it before the base class goes.
  std::optional<platform::ScopedDialogAutoAnswer> answers_;
};

// Monday 9:00 dragged to Wednesday 10:45, after scrolling the grid down by
// two pages (eight hours); then a drag out of the grid to the left.
TEST_F(DlgContextPropsTest, TheHoursDraggedReachTheFileInBothClocksAndOnBothScreens) {
  struct Case {
    int width, height;
    LCID locale;
    bool hours24;
  };
  // 0x0409 is US English with a 12-hour clock, 0x0407 German with a 24-hour clock; each is run on
  // the large and on the small screen.
  for (const Case& c : {Case{480, 640, 0x0409, false}, Case{240, 320, 0x0409, false}, Case{480, 640, 0x0407, true},
                        Case{240, 320, 0x0407, true}}) {
    SCOPED_TRACE(SizeName(c.width, c.height) + (c.hours24 ? " 24h" : " 12h"));
    platform::ScopedTestLocale locale(c.locale);
    // Has to follow the change of locale and precede the expected text, which is built from day
    // names that could otherwise come from the previous case.
    ResetDateTextCaches();
    Screen(c.width, c.height);
    UseFile();
    CPlaceItem* office = StoredContext(c.hours24 ? u"Büro" : u"Office");
    std::u16string rangeWhileDragging;
    // Day names count from 1 for Sunday while the grid's days count from 0, so grid days 1 and 3
    // are names 2 and 4. The range ends at 11:00, where the last quarter dragged over ends, not at
    // 10:45, where it starts.
    const std::u16string expectedRange = std::u16string(GetDayName(2, TRUE)) + u" - " + GetDayName(4, TRUE) + u", " +
                                         std::u16string(c.hours24 ? u"09:00 - 11:00" : u"9:00 AM - 11:00 AM");
    EXPECT_EQ(Run(office,
                  {[&](CContextSteps& d) {
                     d.SelectTab(CDlgContextProps::kHours);
                     PumpMessages();
                     EXPECT_EQ(d.Grid().Is24Hour(), c.hours24 ? TRUE : FALSE);
                     d.Grid().SendMessage(WM_VSCROLL, SB_PAGEDOWN);
                     d.Grid().SendMessage(WM_VSCROLL, SB_PAGEDOWN);
                     PumpMessages();
                     // Whole hours, as far as the screen lets it go.
                     const int scrolled = d.Grid().GetScrollPosition().y;
                     // An hour is 20 pixels high. The small screen scrolls the full eight hours,
                     // 160 pixels; the large one shows more of the day at once and reaches the end
                     // after six, 120 pixels. Either way 9:00 is in view for the drag.
                     EXPECT_EQ(scrolled, c.height == 320 ? 8 * 20 : 6 * 20);
                     // Mouse input is posted and handled in order by the next PumpMessages. The
                     // button stays down across that call so that the range text can be read in
                     // the middle of the drag.
                     platform::gui::PostMouseInput(WM_LBUTTONDOWN, d.CellPoint(1, 36), MK_LBUTTON);
                     platform::gui::PostMouseInput(WM_MOUSEMOVE, d.CellPoint(3, 43), MK_LBUTTON);
                     PumpMessages();
                     // Read before the button is released, since the release clears the text, as
                     // the check after it shows.
                     rangeWhileDragging = static_cast<LPCTSTR>(d.GetHoursPanel().GetRangeText());
                     platform::gui::PostMouseInput(WM_LBUTTONUP, d.CellPoint(3, 43), 0);
                     PumpMessages();
                     EXPECT_EQ(d.GetHoursPanel().GetRangeText(), u"");
                     EXPECT_TRUE(d.GetHoursPanel().IsModified());
                   },
                   Press(IDOK)}),
              IDOK);
    EXPECT_EQ(rangeWhileDragging, expectedRange);
    // The context starts with all its cells open, so a drag that begins on an open cell closes
    // what it covers and the rest stays 0.
    EXPECT_TRUE(FileCells(office->GetID()) == ClosedRectangle(1, 3, 36, 43)) << "the rectangle dragged is closed";
    EXPECT_TRUE(Undo()->CanUndo());
  }
}

TEST_F(DlgContextPropsTest, DraggingBackShrinksTheRangeAndALeftExitIsClamped) {
  CPlaceItem* office = StoredContext(u"Office");
  EXPECT_EQ(Run(office, {[&](CContextSteps& d) {
                           d.SelectTab(CDlgContextProps::kHours);
                           PumpMessages();
                           // Kept for reuse: the drag has to come back to exactly this point, and
                           // nothing scrolls the grid in between.
                           const POINT start = d.CellPoint(2, 4);
                           platform::gui::PostMouseInput(WM_LBUTTONDOWN, start, MK_LBUTTON);
                           platform::gui::PostMouseInput(WM_MOUSEMOVE, d.CellPoint(5, 12), MK_LBUTTON);
                           // Back on the starting cell, the cells covered on the way to day 5,
                           // quarter 12 must return to what they were.
                           platform::gui::PostMouseInput(WM_MOUSEMOVE, start, MK_LBUTTON);
                           platform::gui::PostMouseInput(WM_LBUTTONUP, start, 0);
                           PumpMessages();
                           // Just day 2, quarter 4 is left of a drag that had covered 4 days by 9
                           // quarters.
                           EXPECT_TRUE(d.Grid().GetCells() == ClosedRectangle(2, 2, 4, 4));
                           // Left of the grid: marked up to the first day.
                           POINT outside = d.CellPoint(1, 6);
                           // From the middle of day 1 the left edge of day 0 is one and a half
                           // columns away, so three columns lead one and a half columns past it.
                           outside.x -= 3 * d.Grid().GetColumnWidth();
                           platform::gui::PostMouseInput(WM_LBUTTONDOWN, d.CellPoint(1, 6), MK_LBUTTON);
                           PumpMessages();  // the grid holds the stylus from here on
                           platform::gui::PostMouseInput(WM_MOUSEMOVE, outside, MK_LBUTTON);
                           platform::gui::PostMouseInput(WM_LBUTTONUP, outside, 0);
                           PumpMessages();
                           // The point outside counts as day 0, so the drag marks days 0 and 1 of
                           // the quarter.
                           EXPECT_EQ(d.Grid().GetCell(0, 6), 1);
                           EXPECT_EQ(d.Grid().GetCell(1, 6), 1);
                           // The buttons.
                           ::SendMessage(d.Control(CDlgContextProps::kHours, IDC_HOURS_INVERT), BM_CLICK, 0, 0);
                           // Inverting swaps both kinds: the cell closed by the first drag opens,
                           // and its neighbour, open until now, closes.
                           EXPECT_EQ(d.Grid().GetCell(2, 4), 0);
                           EXPECT_EQ(d.Grid().GetCell(2, 5), 1);
                         },
                         Press(IDCANCEL)}),
            IDCANCEL);
  EXPECT_FALSE(office->HasOpenHours()) << "Cancel leaves the context as it was";
  // All zeros: neither the drags nor the inversion reached the file.
  EXPECT_TRUE(FileCells(office->GetID()) == CPlaceHoursView::Cells{});
}

TEST_F(DlgContextPropsTest, TheVisibilityFlagsAreSavedWithANewVersionAndUndone) {
  CPlaceItem* office = StoredContext(u"Office");
  const LONGLONG version = FileVersion(office->GetID());
  EXPECT_EQ(Run(office, {[](CContextSteps& d) {
                           // Chosen explicitly, because the dialog can open on the tab index kept
                           // in the configuration.
                           d.SelectTab(CDlgContextProps::kGeneral);
                           ::SendMessage(d.Control(CDlgContextProps::kGeneral, IDC_PLACE_HIDE_FROM_TODO), BM_CLICK, 0, 0);
                           PumpMessages();
                         },
                         Press(IDOK)}),
            IDOK);
  EXPECT_TRUE(office->GetHideFromTodo());
  // Compared through the file, so the flag's save must have stamped and written the context, not
  // just changed it in memory.
  EXPECT_GT(FileVersion(office->GetID()), version);
  ASSERT_TRUE(Undo()->CanUndo());
  ASSERT_TRUE(SUCCEEDED(Undo()->Undo(&m_store, m_tree.get(), m_places.get())));
  // Looked up again by ID, so the check holds whether undo changes the object or puts another in
  // its place.
  EXPECT_FALSE(m_places->FindByID(office->GetID())->GetHideFromTodo());
}

TEST_F(DlgContextPropsTest, AChangeOfTheNoteAloneStampsTheContextAndIsUndone) {
  CPlaceItem* office = StoredContext(u"Office");
  const LONGLONG version = FileVersion(office->GetID());
  EXPECT_EQ(Run(office, {[](CContextSteps& d) { d.TypeNote(u"Second floor"); }, Press(IDOK)}), IDOK);
  const LONG noteId = office->GetNoteID();
  // A context without a note has -1 here, so a positive ID shows that the first text created a
  // note and linked it.
  ASSERT_GT(noteId, 0);
  EXPECT_EQ(FileNote(noteId), u"Second floor");
  const LONGLONG added = FileVersion(office->GetID());
  EXPECT_GT(added, version);

  // Only the text changes: still a new version and an undo step.
  const int steps = Undo()->GetStepCount();
  EXPECT_EQ(Run(office, {[](CContextSteps& d) { d.TypeNote(u"Third floor"); }, Press(IDOK)}), IDOK);
  // The same note is rewritten, so nothing in the context's own fields differs. The version has to
  // rise all the same.
  EXPECT_EQ(office->GetNoteID(), noteId);
  EXPECT_EQ(FileNote(noteId), u"Third floor");
  EXPECT_GT(FileVersion(office->GetID()), added);
  EXPECT_EQ(Undo()->GetStepCount(), steps + 1);
  ASSERT_TRUE(SUCCEEDED(Undo()->Undo(&m_store, m_tree.get(), m_places.get())));
  // Undo takes back the second change alone: the text returns to that of the first run and the
  // note remains.
  EXPECT_EQ(FileNote(noteId), u"Second floor");

  // Emptied: the note goes and so does the reference.
  EXPECT_EQ(Run(office, {[](CContextSteps& d) { d.TypeNote(u""); }, Press(IDOK)}), IDOK);
  EXPECT_EQ(office->GetNoteID(), -1);
  // The text FileNote gives for a note that is no longer in the file.
  EXPECT_EQ(FileNote(noteId), u"<none>");
}

TEST_F(DlgContextPropsTest, AFailedSaveWritesNothingAndTheDialogStaysOpen) {
  CPlaceItem* office = StoredContext(u"Office");
  const LONGLONG version = FileVersion(office->GetID());
  const LONGLONG notes = FileRows("Notes");
  // The second round is the harder one: the note has already been saved when the context's save
  // fails, so the unchanged row count below means that the note was taken back too.
  for (int failAt : {0, 1}) {  // the note's save, then the context's
    SCOPED_TRACE(failAt);
    // Emptied for each round, so that the count of one below belongs to this failure.
    m_boxes.texts.clear();
    bool stillOpen = false;
    EXPECT_EQ(Run(office, {[&](CContextSteps& d) {
                             // Both the note and a flag are changed, which gives OK two saves to
                             // make and Cancel two things to put back.
                             d.TypeNote(u"Second floor");
                             ::SendMessage(d.Control(CDlgContextProps::kGeneral, IDC_PLACE_HIDE_FROM_ITEMS), BM_CLICK, 0,
                                           0);
                             // Armed as the last thing before OK, so that the failure is counted
                             // from the dialog's own saves.
                             m_store.FailSave(failAt);
                           },
                           Press(IDOK),
                           [&](CContextSteps& d) {
                             // Runs after OK has failed. Had the dialog closed, its window handle
                             // would be null or the step wouldn't run at all, and stillOpen would
                             // stay false.
                             stillOpen = d.GetSafeHwnd() != nullptr && d.IsWindowVisible();
                             m_store.ResetFailure();
                           },
                           Press(IDCANCEL)}),
              IDCANCEL);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(m_boxes.texts.size(), 1u);
    EXPECT_EQ(FileRows("Notes"), notes);
    EXPECT_EQ(FileVersion(office->GetID()), version);
    EXPECT_EQ(office->GetNoteID(), -1);
    // The new version must not linger in memory either, or the context would differ from its row
    // in the file.
    EXPECT_EQ(office->GetVer(), version);
    EXPECT_FALSE(office->GetHideFromItemProps()) << "Cancel put the context back";
  }
  // Neither round may leave an undo step, as there is no change for it to take back.
  EXPECT_FALSE(Undo()->CanUndo());
}

TEST_F(DlgContextPropsTest, NextSavesTheContextItLeavesAndFollowsThePagesRows) {
  // Errands is stored before Home and so starts with the lower version; the comparison at the end
  // relies on this.
  CPlaceItem* errands = StoredContext(u"Errands");
  CPlaceItem* home = StoredContext(u"Home");
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), u"Page", WS_POPUP | WS_VISIBLE, 0, 0, width_, height_, nullptr,
                            nullptr));
  CDlgPagePlaces page(&host);
  ASSERT_TRUE(page.Create(&host));
  // The dialog pages through the rows of this list, so it is filled and Errands selected before
  // the dialog opens.
  page.FillContextList();
  page.SendMessage(WM_SELECT_ITEM, static_cast<WPARAM>(errands->GetID()));
  // Starts on the first of two contexts: none before it, one after.
  ADJACENT_ITEM_DATA record{&page, errands, 0, FALSE, TRUE};
  BOOL previousEnabled = TRUE, nextEnabled = FALSE;
  EXPECT_EQ(Run(record, {[](CContextSteps& d) {
                           ::SendMessage(d.Control(CDlgContextProps::kGeneral, IDC_PLACE_HIDE_FROM_TODO), BM_CLICK, 0, 0);
                         },
                         Press(ID_NEXT_ITEM),
                         [&](CContextSteps& d) {
                           // Home is the last row, so after the move there is a previous context
                           // and no next one. The dialog has updated the record by then.
                           EXPECT_EQ(d.GetPlace(), home);
                           EXPECT_EQ(d.GetCurrentTab(), CDlgContextProps::kGeneral) << "the tab stays";
                           previousEnabled = record.bHasPrevious;
                           nextEnabled = record.bHasNext;
                         },
                         Press(IDCANCEL)}),
            IDCANCEL);
  EXPECT_TRUE(previousEnabled);
  EXPECT_FALSE(nextEnabled);
  // Next saves before it moves on, so the Cancel that follows applies to Home alone.
  EXPECT_TRUE(errands->GetHideFromTodo()) << "what Next saved stays saved";
  // Errands began below Home; it can be above now only because Next gave it a new version.
  EXPECT_GT(FileVersion(errands->GetID()), FileVersion(home->GetID()));
  // The page is a child of host and is destroyed while host still exists.
  page.DestroyWindow();
}

TEST_F(DlgContextPropsTest, AStoredTabOutOfRangeOpensTheFirst) {
  CPlaceItem* office = StoredContext(u"Office");
  // The tabs are numbered 0 to 2, so 5 names none of them.
  Config().SetPlacePropsPageIndex(5);
  // Not a tab, so the test can't pass if the step never runs.
  int shown = -1;
  EXPECT_EQ(Run(office, {[&](CContextSteps& d) { shown = d.GetCurrentTab(); }, Press(IDCANCEL)}), IDCANCEL);
  EXPECT_EQ(shown, CDlgContextProps::kGeneral);
  // The index is put right in the configuration as well, even though the dialog was cancelled.
  EXPECT_EQ(Config().GetPlacePropsPageIndex(), 0);
}

TEST_F(DlgContextPropsTest, PicturesOfTheThreeTabs) {
  // Indexed by tab, so the order has to follow the dialog's tab constants.
  const char* names[] = {"general", "hours", "notes"};
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    platform::ScopedTestLocale locale(0x0409);
    ResetDateTextCaches();
    Screen(width, height);
    UseFile();
    CPlaceItem* office = StoredContext(u"Office at the harbour");
    // All closed (1) at first, then Monday to Friday opened from quarter 32 to 69, which is 8:00
    // to 17:30. Monday's first open slot is 1 * 96 + 32 = 128.
    std::vector<int> week(OPEN_HOURS_SLOTS, 1);
    for (int day = 1; day <= 5; ++day)
      for (int quarter = 32; quarter < 70; ++quarter) week[static_cast<size_t>(day * 96 + quarter)] = 0;
    office->SetOpenHoursArray(week.data());
    office->SetHideFromTodo(TRUE);
    std::vector<Step> steps;
    for (int tab = 0; tab < CDlgContextProps::kPanelCount; ++tab) {
      // The steps run after this loop has ended, so the tab and the sizes are captured by value;
      // names outlives the run and can be taken by reference.
      steps.push_back([tab, &names, width, height](CContextSteps& d) {
        if (tab == CDlgContextProps::kNotes) d.TypeNote(u"Ask for the key at the desk.");
        d.SelectTab(tab);
        PumpMessages();
        ExpectTextsFit(d.m_hWnd);
        KeepPicture(std::string("context_properties_") + names[tab] + "_" + SizeName(width, height) + ".png",
                    d.m_hWnd);
      });
    }
    // Cancelled, as the note typed for the picture isn't meant to be saved.
    steps.push_back(Press(IDCANCEL));
    EXPECT_EQ(Run(office, steps), IDCANCEL);
  }
}

}  // namespace
}  // namespace vorbel::test
