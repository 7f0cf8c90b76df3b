// The Contexts page of Task Properties on a real data file: context checks
// as new or deleted links, a new context saved at once with its undo step,
// the predecessor list with Add and Delete, the all/any link, the
// "ignore dependencies" setting, both lists' columns as rows come and go,
// the rule above the dependencies whole on every screen, and pictures of
// both views.
#include "ui/dialogs/PnlItemPlaces.h"

#include "app/AppContext.h"
#include "platform/gui/HookGuards.h"
#include "resources/include/task_properties.rh"
#include "storage/CommonHelpers.h"
#include "storage/DatabaseConfig.h"
#include "tests/ui/CheckListTaps.h"
#include "tests/ui/TaskFileTestSupport.h"
#include "ui/dialogs/DialogLayout.h"

#include <functional>
#include <optional>

namespace vorbel::test {
namespace {

// The page with its nested dialogs answered by the test.
class CTestPlacesPanel : public CPnlItemPlaces {
 public:
  using CPnlItemPlaces::CPnlItemPlaces;
  // What the replaced name dialog hands back as typed; set it together with newAnswer before
  // clicking New.
  CString newName;
  // Cancel by default, so a test that sets nothing creates no context.
  INT_PTR newAnswer = IDCANCEL;
  int newAsked = 0;
  // Plays the dependencies dialog: it gets the task, may change its predecessors, and returns the
  // dialog's answer. Left empty, it counts as Cancel.
  std::function<INT_PTR(CTodoItem*)> dependencies;

 protected:
  // Fills in the name whatever the answer is, so the page has to go by the returned value.
  INT_PTR RunNewContextDialog(CString& name) override {
    ++newAsked;
    name = newName;
    return newAnswer;
  }
  INT_PTR RunDependenciesDialog(CTodoItem* task) override { return dependencies ? dependencies(task) : IDCANCEL; }
};

// Each test fills the file's contexts and tasks, opens the page with Show, and drives it with
// TapRow and Click. Results are read from the list rows, from the task's links and, where saving
// matters, from the file.
class PnlItemPlacesTest : public TaskFileTest {
 protected:
  // The contexts/dependencies mode lives in the application context and would carry over into the
  // next test, so it is put back. The page goes before the base class tears down, because it was
  // given pointers to the store and the contexts.
  void TearDown() override {
    answers_.reset();
    GetAppContext().SetContextsPanelMode(FALSE);
    panel_.reset();
    TaskFileTest::TearDown();
  }

  // The page opens in the view the application context's mode names, so a test that wants the
  // dependencies first sets that mode before calling this. Each call replaces the page, and with
  // it the flags it kept.
  CTestPlacesPanel& Show(CTodoItem* task) {
    panel_ = std::make_unique<CTestPlacesPanel>(&m_store, m_places.get(), nullptr);
    CPanelHost& host = MakeHost(1);
    EXPECT_TRUE(host.Host(*panel_, IDD_PNL_ITEM_PLACES));
    host.SetCaption((u"\"" + std::u16string(static_cast<LPCTSTR>(task->GetCaption())) + u"\" task properties").c_str(),
                    panel_->m_hWnd);
    panel_->SetItem(task);
    PumpMessages();
    return *panel_;
  }
  HWND Item(int id) const { return ::GetDlgItem(panel_->m_hWnd, id); }
  int RowCount(int list) const { return static_cast<int>(::SendMessage(Item(list), LVM_GETITEMCOUNT, 0, 0)); }
  // Reads the first column through a buffer of 256 characters; a longer caption would come back
  // cut.
  std::u16string RowText(int list, int row) const {
    TCHAR text[256] = {};
    LVITEM item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = 256;
    ::SendMessage(Item(list), LVM_GETITEMTEXT, row, reinterpret_cast<LPARAM>(&item));
    return text;
  }
  BOOL RowChecked(int row) const {
    // The check box is the row's state image, whose index sits in bits 12 to 15: a state of 0x2000
    // gives index 2, which is then compared with the page's kChecked.
    const UINT state = static_cast<UINT>(::SendMessage(Item(IDC_PLACES_LIST), LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
    return STATEIMAGEMASKTOINDEX(state) == CPnlItemPlaces::kChecked;
  }
  // Matches the caption exactly, case included, and returns -1 if no row has it. Rows are looked
  // up by caption because linked contexts are listed first, so a row's number depends on the
  // links.
  int RowOf(const std::u16string& caption) const {
    for (int row = 0; row < RowCount(IDC_PLACES_LIST); ++row)
      if (RowText(IDC_PLACES_LIST, row) == caption) return row;
    return -1;
  }
  // Where a tap on a row lands: its check box, the box's right edge (past
  // the check zone, the box drawn a little in from the row's edge), its text.
  enum class On { kBox, kBoxEdge, kText };
  void TapRow(int list, int row, On on = On::kBox) {
    RECT rc{};
    // The message reads from rc.left which rectangle is wanted, then overwrites rc with it.
    rc.left = LVIR_BOUNDS;
    ::SendMessage(Item(list), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rc));
    // Offsets from the row's left edge: 4 lies inside the box, 120 in the text, and the box's edge
    // is 32 + 1 = 33 on a VGA screen or 16 + 1 = 17 on a smaller one.
    const int x = on == On::kBox ? 4 : on == On::kBoxEdge ? (IsVGAScreen() ? 32 : 16) + 1 : 120;
    TapOn(Item(list), rc.left + x, (rc.top + rc.bottom) / 2);
  }
  // Sends the page the button's notification directly. This works even on a disabled button, so
  // tests check the enabled state separately.
  void Click(int id) {
    ::SendMessage(panel_->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
    PumpMessages();
  }
  // From here until TearDown each question is recorded in boxes_ and answered with OK, so no box
  // waits for a person.
  void AnswerBoxes() {
    answers_.emplace([this](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
      boxes_.push_back(q.text);
      return platform::DialogAnswer{IDOK, {}, 0};
    });
  }

  std::unique_ptr<CTestPlacesPanel> panel_;
  std::vector<std::u16string> boxes_;
  // Its callback writes to boxes_, so it is declared after it and destroyed first.
  std::optional<platform::ScopedDialogAutoAnswer> answers_;
};

TEST_F(PnlItemPlacesTest, ListsTheContextsLinkedFirstAndPicturesBothViewsAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    UseFile();
    // Empties the lists in memory, so that the rows counted below come only from what this round
    // adds.
    m_places->RemoveAll();
    m_tree->RemoveAll();
    CTodoItem* task = AddTask(u"Paint the fence");
    CTodoItem* brush = AddTask(u"Buy a brush");
    CTodoItem* paint = AddTask(u"Buy paint");
    // A finished predecessor is still listed: the dependencies view must show two rows.
    paint->SetIsComplete(TRUE);
    TaskBuilder::Due(brush, kToday - 2);
    // The mixed case tests the order: ignoring case gives Car, garden, Office, while a plain
    // character comparison would put garden last.
    for (LPCTSTR caption : {u"Office", u"garden", u"Car", u"Hardware store"}) AddContext(caption);
    // Hidden from this page, so five contexts give four rows.
    AddContext(u"Secret")->SetHideFromItemProps(TRUE);
    // The linked context comes first, ahead of Car and garden, which precede it by name.
    Link(task, m_places->FindByCaption(u"Hardware store", 0));
    DependOn(task, brush);
    DependOn(task, paint);
    Show(task);
    ASSERT_EQ(RowCount(IDC_PLACES_LIST), 4);
    EXPECT_EQ(RowText(IDC_PLACES_LIST, 0), u"Hardware store");
    EXPECT_TRUE(RowChecked(0));
    EXPECT_EQ(RowText(IDC_PLACES_LIST, 1), u"Car");
    EXPECT_EQ(RowText(IDC_PLACES_LIST, 2), u"garden");
    EXPECT_EQ(RowText(IDC_PLACES_LIST, 3), u"Office");
    EXPECT_FALSE(RowChecked(3));
    EXPECT_EQ(TextOf(Item(IDC_PLACES_SWITCH)), u"Dependency");
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_PLACES_DEPENDENCIES)));
    ExpectTextsFit(host_->m_hWnd);
    KeepPicture("contexts_panel_" + SizeName(width, height) + ".png", host_->m_hWnd);

    Click(IDC_PLACES_SWITCH);
    EXPECT_TRUE(GetAppContext().GetContextsPanelMode());
    EXPECT_EQ(TextOf(Item(IDC_PLACES_SWITCH)), u"Contexts");
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_PLACES_LIST)));
    ASSERT_EQ(RowCount(IDC_PLACES_DEPENDENCIES), 2);
    EXPECT_EQ(RowText(IDC_PLACES_DEPENDENCIES, 0), u"Buy a brush");
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_PLACES_DELETE)));  // nothing selected
    TapRow(IDC_PLACES_DEPENDENCIES, 0, On::kText);
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_PLACES_DELETE)));
    ExpectTextsFit(host_->m_hWnd);
    KeepPicture("contexts_panel_dependencies_" + SizeName(width, height) + ".png", host_->m_hWnd);
    // Otherwise the next screen's page would open on the dependencies, and the checks of the
    // contexts view would fail.
    GetAppContext().SetContextsPanelMode(FALSE);
    panel_.reset();
  }
}

// Thirty contexts, more than the list shows on any screen: no horizontal
// scroll bar covers its last row, and two taps on the box of the row its
// bottom edge cuts, both where it showed before the first, link the task to
// that context and unlink it again (the list moved a whole row under the
// stylus, and the second tap unticked another context).
TEST_F(PnlItemPlacesTest, TwoTapsOnTheBoxOfTheHalfShownLastContextCheckAndUncheckIt) {
  for (const ScreenSize& screen : {ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}}) {
    SCOPED_TRACE(SizeName(screen.width, screen.height));
    Screen(screen.width, screen.height);
    UseFile();
    m_places->RemoveAll();
    m_tree->RemoveAll();
    CTodoItem* task = AddTask(u"Paint the fence");
    for (int i = 1; i <= 30; ++i) {
      CString caption;
      // Two digits keep the order by name the same as by number: "Ctx 02" comes before "Ctx 10".
      caption.Format(u"Ctx %.2i", i);
      AddContext(caption);
    }
    // "Ctx 01" is first by name anyway, so linking it moves no row. It also gives the test a
    // stored link that stray taps must not touch.
    Link(task, m_places->FindByCaption(u"Ctx 01", 0));
    Show(task);
    const HWND list = Item(IDC_PLACES_LIST);
    // Without more rows than fit on a page, no row would be cut by the bottom edge.
    ASSERT_GT(RowCount(IDC_PLACES_LIST), static_cast<int>(::SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0)));
    EXPECT_FALSE(ScrollsSideways(list)) << "a horizontal scroll bar over the last row";
    EXPECT_EQ(ColumnWidth(list), ShownRowsWidth(list));
    const int row = CutTheLastShownRow(list);
    // Row 0 holds the linked context, so the cut row must be another one.
    ASSERT_GT(row, 0);
    const std::u16string caption = RowText(IDC_PLACES_LIST, row);
    const CPlaceItem* place = m_places->FindByCaption(caption.c_str(), 0);
    ASSERT_NE(place, nullptr);
    // Taken once, before the first tap, and used for both: the second tap must find the same row
    // under the same point even though the list has moved.
    const POINT box = BoxOfShownPart(list, row);

    TapList(list, box);
    EXPECT_TRUE(RowChecked(row));
    ASSERT_NE(task->FindPlace(place->GetID()), nullptr);
    EXPECT_EQ(task->GetPlaceCount(), 2);
    // The first tap scrolls the list only until the cut row is whole, its bottom meeting the
    // bottom of the rows. Moving a full row further would put another row under the point.
    EXPECT_EQ(ListRowRect(list, row).bottom, RowsBottom(list)) << "up as far as it takes";
    TapList(list, box);
    EXPECT_FALSE(RowChecked(row));
    EXPECT_EQ(task->FindPlace(place->GetID()), nullptr) << "the second tap acted on another row";
    // Unchecking a new link removes it, so the count goes from 2 back to 1.
    ASSERT_EQ(task->GetPlaceCount(), 1) << "the second tap acted on another row";
    for (int other = 1; other < RowCount(IDC_PLACES_LIST); ++other) EXPECT_FALSE(RowChecked(other)) << other;
    EXPECT_TRUE(RowChecked(0));
    // Unchecking a stored link only marks it deleted and leaves the count at 1, so the count alone
    // would not reveal a stray tap on the first row.
    EXPECT_FALSE(task->GetPlace(0)->IsDeleted());
    GetAppContext().SetContextsPanelMode(FALSE);
    panel_.reset();
  }
}

// Laid out again narrower and wider (the input panel, a screen turned), and
// after rows come and go, both lists' columns are as wide as their rows:
// no horizontal scroll bar, and no strip left empty beside them.
TEST_F(PnlItemPlacesTest, AfterARelayoutBothColumnsAreAsWideAsTheirRows) {
  CTodoItem* task = AddTask(u"Paint the fence");
  for (int i = 1; i <= 30; ++i) {
    CString caption;
    caption.Format(u"Ctx %.2i", i);
    AddContext(caption);
    // Each caption also names a predecessor task, so both lists overflow.
    DependOn(task, AddTask(caption));
  }
  CTestPlacesPanel& panel = Show(task);
  CRect area;
  panel.GetWindowRect(&area);
  // Checks the hidden list as well as the shown one, since a layout has to size both columns.
  auto fits = [&](const char* what) {
    for (int id : {IDC_PLACES_LIST, IDC_PLACES_DEPENDENCIES}) {
      SCOPED_TRACE(id);
      EXPECT_FALSE(ScrollsSideways(Item(id))) << what;
      EXPECT_EQ(ColumnWidth(Item(id)), ShownRowsWidth(Item(id))) << what;
    }
  };
  fits("as shown");
  // First three quarters of the width, then the full width again, for example 400, 300, 400: the
  // columns have to shrink and also grow back.
  for (const int width : {area.Width() - area.Width() / 4, area.Width()}) {
    SCOPED_TRACE(width);
    // SWP_NOMOVE makes the zero position ignored, so only the size changes.
    panel.SetWindowPos(nullptr, 0, 0, width, area.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    fits("laid out again");
  }
  Click(IDC_PLACES_SWITCH);
  fits("the dependencies shown");
  // All rows in view: the columns take the scroll bar's room.
  panel.SetWindowPos(nullptr, 0, 0, area.Width(), area.Height() * 4, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpMessages();
  // Makes sure that the height really took the vertical scroll bar away; otherwise the last check
  // would repeat the earlier ones.
  ASSERT_LE(RowCount(IDC_PLACES_DEPENDENCIES), static_cast<int>(::SendMessage(Item(IDC_PLACES_DEPENDENCIES), LVM_GETCOUNTPERPAGE, 0, 0)));
  fits("all rows in view");
}

// Where the rows nearly fill a list, on every screen: a new context brings
// the vertical scroll bar and a deleted predecessor takes it away, and the
// column follows at once (it kept the width it had: a horizontal scroll bar
// over the last row, or a strip left empty where the bar was).
TEST_F(PnlItemPlacesTest, TheColumnsFollowANewContextAndADeletedPredecessor) {
  // A task on a fresh file with that many contexts and predecessors.
  auto fresh = [&](int contexts, int predecessors) {
    panel_.reset();  // it shows the rows of the file before
    UseFile();
    m_places->RemoveAll();
    m_tree->RemoveAll();
    CTodoItem* task = AddTask(u"Paint the fence");
    CString caption;
    for (int i = 1; i <= contexts; ++i) {
      caption.Format(u"Ctx %.2i", i);
      AddContext(caption);
    }
    for (int i = 1; i <= predecessors; ++i) {
      caption.Format(u"Step %.2i", i);
      DependOn(task, AddTask(caption));
    }
    return task;
  };
  for (const ScreenSize& screen : {ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}}) {
    const std::string size = SizeName(screen.width, screen.height);
    Screen(screen.width, screen.height);
    // How many rows each list shows.
    CTodoItem* measured = fresh(1, 1);
    // Set before Show so that the dependencies list is the visible one while it is measured; the
    // contexts list is then measured the same way on a second page.
    GetAppContext().SetContextsPanelMode(TRUE);
    Show(measured);
    // Measured rather than fixed, because the number of rows that fit differs between screens.
    const int dependencies = RowsThatFit(Item(IDC_PLACES_DEPENDENCIES));
    GetAppContext().SetContextsPanelMode(FALSE);
    Show(measured);
    const int places = RowsThatFit(Item(IDC_PLACES_LIST));
    ASSERT_GT(places, 1);
    ASSERT_GT(dependencies, 1);

    // Both sides of the limit. If 8 rows fit, going from 7 to 8 needs no scroll bar, while going
    // from 8 to 9 brings it.
    for (const int before : {places - 1, places}) {
      const std::string where = size + ", a new context after " + std::to_string(before) + " rows, " +
                                std::to_string(places) + " fit";
      CTestPlacesPanel& panel = Show(fresh(before, 0));
      // The column must fit beforehand, so that a failure afterwards is due to the added row.
      ExpectColumnsFitTheRows(Item(IDC_PLACES_LIST), where + " (before)");
      panel.newName = u"Hardware store";
      panel.newAnswer = IDOK;
      Click(IDC_PLACES_NEW);
      ASSERT_EQ(RowCount(IDC_PLACES_LIST), before + 1) << where;
      ExpectColumnsFitTheRows(Item(IDC_PLACES_LIST), where);
    }
    GetAppContext().SetContextsPanelMode(TRUE);
    // The same limit from above. If 8 rows fit, going from 9 to 8 removes the scroll bar, while
    // going from 10 to 9 keeps it.
    for (const int before : {dependencies + 1, dependencies + 2}) {
      const std::string where = size + ", a predecessor deleted from " + std::to_string(before) + " rows, " +
                                std::to_string(dependencies) + " fit";
      Show(fresh(0, before));
      ExpectColumnsFitTheRows(Item(IDC_PLACES_DEPENDENCIES), where + " (before)");
      // Delete acts on the selected row, so one is selected first.
      TapRow(IDC_PLACES_DEPENDENCIES, 0, On::kText);
      Click(IDC_PLACES_DELETE);
      ASSERT_EQ(RowCount(IDC_PLACES_DEPENDENCIES), before - 1) << where;
      ExpectColumnsFitTheRows(Item(IDC_PLACES_DEPENDENCIES), where);
    }
    GetAppContext().SetContextsPanelMode(FALSE);
    panel_.reset();
  }
}

TEST_F(PnlItemPlacesTest, ChecksBecomeNewOrDeletedLinksAndUndoingThemLeavesNothingModified) {
  CTodoItem* task = AddTask(u"Paint the fence");
  CPlaceItem* garden = AddContext(u"Garden");
  CPlaceItem* shop = AddContext(u"Shop");
  Link(task, garden);
  CTestPlacesPanel& panel = Show(task);
  struct Case {
    const char* what;
    std::u16string row;
    int taps;
    On on;
    // Links the task holds after the step, including any marked deleted.
    int links;
    bool modified;
  };
  // The steps build on one another. Unchecking Garden keeps its stored link, marked deleted, so
  // the count stays 1; checking it again clears the mark. Checking Shop adds a second link, and
  // unchecking it drops that unsaved link, so the count returns to 1 and nothing is modified.
  const Case cases[] = {
      {"a stored link unchecked", u"Garden", 1, On::kBox, 1, true},
      {"and checked again", u"Garden", 1, On::kBox, 1, false},
      {"a new context checked", u"Shop", 1, On::kBox, 2, true},
      {"and unchecked again at the box's right edge", u"Shop", 1, On::kBoxEdge, 1, false},
      {"a tap on the text changes nothing", u"Shop", 1, On::kText, 1, false},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < c.taps; ++i) TapRow(IDC_PLACES_LIST, RowOf(c.row), c.on);
    EXPECT_EQ(task->GetPlaceCount(), c.links) << c.what;
    EXPECT_EQ(panel.ArePlacesModified(), c.modified ? TRUE : FALSE) << c.what;
  }
  TapRow(IDC_PLACES_LIST, RowOf(u"Garden"));
  ASSERT_NE(task->FindPlace(garden->GetID()), nullptr);
  EXPECT_TRUE(task->FindPlace(garden->GetID())->IsDeleted());
  EXPECT_FALSE(RowChecked(RowOf(u"Garden")));
  TapRow(IDC_PLACES_LIST, RowOf(u"Shop"));
  ASSERT_NE(task->FindPlace(shop->GetID()), nullptr);
  EXPECT_TRUE(task->FindPlace(shop->GetID())->IsNew());
  EXPECT_FALSE(panel.IsModified());  // contexts are not the dependencies' flags
  // Loading the task again would clear a flag kept by the page. The answer stays TRUE because it
  // comes from the state of the links: Garden's is marked deleted and Shop's is new.
  panel.SetItem(task);
  EXPECT_TRUE(panel.ArePlacesModified()) << "the links themselves still say so";
}

TEST_F(PnlItemPlacesTest, ANewContextIsSavedAtOnceWithItsUndoStepAndChecked) {
  CTodoItem* task = AddTask(u"Paint the fence");
  AddContext(u"Garden");
  CTestPlacesPanel& panel = Show(task);
  panel.newName = u"Hardware store";
  panel.newAnswer = IDOK;
  // Counted before the click, so that exactly one undo step can be shown to come from the new
  // context.
  const int steps = Undo()->GetStepCount();
  Click(IDC_PLACES_NEW);
  CPlaceItem* created = m_places->FindByCaption(u"Hardware store", 0);
  ASSERT_NE(created, nullptr);
  EXPECT_GT(created->GetID(), 0);
  EXPECT_EQ(created->GetUID().GetLength(), 38);
  EXPECT_TRUE(panel.IsNewPlaceCreated());
  EXPECT_EQ(Undo()->GetStepCount(), steps + 1);
  // By name it would follow Garden; it stands first because it was linked to the task at once.
  EXPECT_EQ(RowText(IDC_PLACES_LIST, 0), u"Hardware store");
  EXPECT_TRUE(RowChecked(0));
  ASSERT_NE(task->FindPlace(created->GetID()), nullptr);
  EXPECT_TRUE(task->FindPlace(created->GetID())->IsNew()) << "the link waits for the dialog's save";
  // Read back from the store into a separate list, which shows that the context is already saved
  // while the task's link to it is still only in memory.
  CPlaceItems stored;
  ASSERT_EQ(m_store.GetPlaceList(&stored), S_OK);
  EXPECT_NE(stored.FindByCaption(u"Hardware store", 0), nullptr);
  // A new task shown keeps the flag.
  panel.SetItem(AddTask(u"Another"));
  EXPECT_TRUE(panel.IsNewPlaceCreated());
}

TEST_F(PnlItemPlacesTest, ANameThatDiffersOnlyInCaseSelectsTheExistingContextAndCreatesNothing) {
  CTodoItem* task = AddTask(u"Paint the fence");
  AddContext(u"Garden");
  AddContext(u"Office");
  CTestPlacesPanel& panel = Show(task);
  AnswerBoxes();
  panel.newName = u"GARDEN";
  panel.newAnswer = IDOK;
  Click(IDC_PLACES_NEW);
  EXPECT_EQ(m_places->GetCount(), 2);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], u"The context already exists.");
  // The search starts before the first row and gives -1 if none is selected.
  const int selected = static_cast<int>(::SendMessage(Item(IDC_PLACES_LIST), LVM_GETNEXTITEM, -1, LVNI_SELECTED));
  EXPECT_EQ(RowText(IDC_PLACES_LIST, selected), u"Garden");
  EXPECT_FALSE(panel.IsNewPlaceCreated());
  // The existing context is only selected, not checked: the task gets no link.
  EXPECT_EQ(task->GetPlaceCount(), 0);
}

TEST_F(PnlItemPlacesTest, ANewContextThatCannotBeSavedIsReportedAndLeftOut) {
  CTodoItem* task = AddTask(u"Paint the fence");
  CTestPlacesPanel& panel = Show(task);
  AnswerBoxes();
  panel.newName = u"Cellar";
  panel.newAnswer = IDOK;
  // Armed just before the click, so that the failure falls on the new context's save and not on
  // the setup above.
  m_store.FailSave(0);
  Click(IDC_PLACES_NEW);
  // Confirms that the save was really tried and failed; without that, the empty lists below would
  // prove nothing.
  EXPECT_TRUE(m_store.Failed());
  EXPECT_EQ(m_boxes.texts.size(), 1u);
  EXPECT_EQ(m_places->GetCount(), 0);
  EXPECT_EQ(RowCount(IDC_PLACES_LIST), 0);
  EXPECT_EQ(task->GetPlaceCount(), 0);
  EXPECT_FALSE(panel.IsNewPlaceCreated());
  // Nothing may remain in the file either, so that memory, list, task and file agree.
  EXPECT_EQ(FileRows("Places"), 0);
}

TEST_F(PnlItemPlacesTest, PredecessorsAreAddedDeletedAndTheRuleSwitchesBetweenAllAndAny) {
  CTodoItem* task = AddTask(u"Paint the fence");
  CTodoItem* brush = AddTask(u"Buy a brush");
  CTodoItem* paint = AddTask(u"Buy paint");
  CTodoItem* gone = AddTask(u"Gone");
  DependOn(task, brush);
  DependOn(task, gone);
  // Kept because the task is looked up by ID after its removal from the tree, when the pointer
  // should no longer be used.
  const LONG goneId = gone->GetID();
  m_tree->RemoveByID(goneId, TRUE);  // no longer in the tree: not listed, the link stays
  GetAppContext().SetContextsPanelMode(TRUE);
  CTestPlacesPanel& panel = Show(task);
  ASSERT_EQ(RowCount(IDC_PLACES_DEPENDENCIES), 1);
  EXPECT_EQ(TextOf(Item(IDC_PLACES_DEPEND_OPER)), u"Complete ALL tasks listed below for this branch to appear in To-Do list");

  // Does what the dialog would on OK: adds an unsaved link to the task itself. The page then has
  // to list the tasks again to show it.
  panel.dependencies = [&](CTodoItem* t) {
    auto* link = new CTodoLink();
    link->SetTodoItemID(t->GetID());
    link->SetLinkedItemID(paint->GetID());
    t->AddPredecessor(link);
    return IDOK;
  };
  Click(IDC_PLACES_ADD);
  EXPECT_TRUE(panel.AreDependenciesModified());
  ASSERT_EQ(RowCount(IDC_PLACES_DEPENDENCIES), 2);
  EXPECT_EQ(RowText(IDC_PLACES_DEPENDENCIES, 1), u"Buy paint");

  // Delete: the new link goes, the stored one is marked deleted.
  TapRow(IDC_PLACES_DEPENDENCIES, 1, On::kText);
  Click(IDC_PLACES_DELETE);
  EXPECT_EQ(task->FindPredecessor(paint->GetID()), nullptr);
  // The later row was deleted first, so the stored link is still at row 0.
  TapRow(IDC_PLACES_DEPENDENCIES, 0, On::kText);
  Click(IDC_PLACES_DELETE);
  ASSERT_NE(task->FindPredecessor(brush->GetID()), nullptr);
  EXPECT_TRUE(task->FindPredecessor(brush->GetID())->IsDeleted());
  EXPECT_EQ(RowCount(IDC_PLACES_DEPENDENCIES), 0);
  EXPECT_FALSE(::IsWindowEnabled(Item(IDC_PLACES_DELETE)));
  // A link whose task is not listed must survive the deletion of the rows that are.
  EXPECT_NE(task->FindPredecessor(goneId), nullptr);

  // Clears the flags left by Add and Delete, so that the next checks see only the rule's change.
  panel.SetItem(task);
  EXPECT_FALSE(panel.IsModified());
  TapOn(Item(IDC_PLACES_DEPEND_OPER));
  // 0 asks for all the listed tasks, 1 for any of them; each tap switches to the other.
  EXPECT_EQ(task->GetDependOper(), 1);
  EXPECT_EQ(TextOf(Item(IDC_PLACES_DEPEND_OPER)), u"Complete ANY task listed below for this branch to appear in To-Do list");
  EXPECT_TRUE(panel.IsModified());
  // Still FALSE although a link remains marked deleted: unlike the contexts' answer, this one is
  // cleared by loading the task.
  EXPECT_FALSE(panel.AreDependenciesModified());
  TapOn(Item(IDC_PLACES_DEPEND_OPER));
  EXPECT_EQ(task->GetDependOper(), 0);
}

TEST_F(PnlItemPlacesTest, WithDependenciesIgnoredTheViewSaysSoAndTheLinkDoesNothing) {
  // Set before Show, as the page has to know it when it loads the task.
  Config().SetIgnoreDependencies(TRUE);
  CTodoItem* task = AddTask(u"Paint the fence");
  CTestPlacesPanel& panel = Show(task);
  EXPECT_FALSE(::IsWindowVisible(Item(IDC_PLACES_DEPEND_OPER)));
  Click(IDC_PLACES_SWITCH);
  EXPECT_TRUE(::IsWindowVisible(Item(IDC_PLACES_DEPEND_OPER)));
  EXPECT_TRUE(::IsWindowVisible(Item(IDC_PLACES_DEPENDENCIES)));
  EXPECT_EQ(TextOf(Item(IDC_PLACES_DEPEND_OPER)),
            u"The item dependency functionality disabled in Tools / Options / To-do List Options");
  // Here the text is only a notice, so a tap must not switch the rule behind it.
  TapOn(Item(IDC_PLACES_DEPEND_OPER));
  EXPECT_EQ(task->GetDependOper(), 0);
  EXPECT_FALSE(panel.IsModified());
  // The dependencies were showing just before, yet loading the task returns to the contexts while
  // the setting is on.
  panel.SetItem(task);
  EXPECT_FALSE(::IsWindowVisible(Item(IDC_PLACES_DEPENDENCIES))) << "each load hides them again";
}

// The rule above the dependencies shows every line on each screen, the
// longest (dependencies switched off in the options) too, with the list
// below its last line.
TEST_F(PnlItemPlacesTest, TheDependencyRuleShowsWholeAboveTheListOnEveryScreen) {
  // The rule's text has a different length in each case. When dependencies are ignored the notice
  // replaces it, and oper has no effect on what is shown.
  const struct {
    const char* what;
    BOOL ignored;
    LONG oper;
  } cases[] = {{"all", FALSE, 0}, {"any", FALSE, 1}, {"switched off", TRUE, 0}};
  for (const ScreenSize& screen : {ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}}) {
    Screen(screen.width, screen.height);
    UseFile();
    for (const auto& c : cases) {
      const std::string where = SizeName(screen.width, screen.height) + ", " + c.what;
      Config().SetIgnoreDependencies(c.ignored);
      CTodoItem* task = AddTask(u"Paint the fence");
      task->SetDependOper(c.oper);
      Show(task);
      Click(IDC_PLACES_SWITCH);
      ASSERT_TRUE(::IsWindowVisible(Item(IDC_PLACES_DEPEND_OPER))) << where;
      ExpectTextsFit(host_->m_hWnd);
      // The list's top must lie strictly below the text's bottom, so that no line of a long rule
      // is covered.
      EXPECT_GT(dialog_layout::ChildRect(*panel_, IDC_PLACES_DEPENDENCIES).top,
                dialog_layout::ChildRect(*panel_, IDC_PLACES_DEPEND_OPER).bottom)
          << where;
      if (c.ignored)
        KeepPicture("contexts_panel_dependencies_off_" + SizeName(screen.width, screen.height) + ".png", host_->m_hWnd);
      // The click on the switch toggles the view. Without this reset, the next page would open on
      // the dependencies and the click would lead away from them.
      GetAppContext().SetContextsPanelMode(FALSE);
    }
    panel_.reset();
  }
}

}  // namespace
}  // namespace vorbel::test
