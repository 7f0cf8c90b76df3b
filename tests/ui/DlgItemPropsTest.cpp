// Task Properties on tasks of a real SQLite file: each page's change saved in
// one step with undo (undo gives every field back), nothing written when
// nothing changed, the note created, changed and deleted, the reminder rules
// (a reminder row only for a reminder that is on; a stored one kept unless
// the user switched it off), a save that fails at any of its writes leaving
// file and memory in agreement with the dialog still open, paging that saves
// the task it leaves, Cancel that writes nothing; and pictures of the pages.
#include "ui/dialogs/DlgItemProps.h"

#include "app/AppMessages.h"
#include "model/RecurrencePattern.h"
#include "model/ReminderItem.h"
#include "model/UndoManager.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/shell/InputPanel.h"
#include "tests/platform/TapSupport.h"
#include "resources/include/recurrence_dialogs.rh"
#include "resources/include/task_panels.rh"
#include "resources/include/task_properties.rh"
#include "storage/DatabaseConfig.h"
#include "tests/ui/TaskFileTestSupport.h"
#include "tests/ui/TaskTreeTestSupport.h"

#include <cmath>
#include <functional>
#include <optional>
#include <set>

namespace vorbel::test {
namespace {

// The real dialog with helpers that work its pages through window messages and taps. The helpers
// that tap or type select their page first, as a tap needs the control on the screen; Click sends
// a message and works on a page that is not shown.
class CPropsSteps : public ui_test::CSteppedDialog<CPropsSteps, CDlgItemProps> {
 public:
  using CSteppedDialog::CSteppedDialog;
  // The controls are children of their page's panel and not of the dialog, so looking them up from
  // the dialog would find nothing.
  HWND Control(int page, int id) { return ::GetDlgItem(GetPanel(page)->m_hWnd, id); }
  void Click(int page, int id) {
    ::SendMessage(Control(page, id), BM_CLICK, 0, 0);
    PumpMessages();
  }
  // Taps the first row of the Contexts page's list on its box.
  void CheckFirstContext() {
    SelectPage(kContexts);
    PumpMessages();
    HWND list = Control(kContexts, IDC_PLACES_LIST);
    RECT rc{};
    // LVM_GETITEMRECT reads from the left field which part of the row is wanted and then
    // overwrites the rectangle. The bounds start at the row's left edge, so 4 pixels in lands on
    // the box. The tap toggles: a context that is already linked gets unchecked.
    rc.left = LVIR_BOUNDS;
    ::SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rc));
    ui_test::Tap(ui_test::ScreenPoint(list, rc.left + 4, (rc.top + rc.bottom) / 2));
    PumpMessages();
  }
  void TypeNote(const std::u16string& text) {
    SelectPage(kNotes);
    PumpMessages();
    HWND edit = Control(kNotes, IDC_NOTE_TEXT);
    ::SetFocus(edit);
    ::SendMessage(edit, EM_SETSEL, 0, -1);
    // The selection covers the whole old note, so the first typed character replaces it. An empty
    // text types nothing, so a Backspace (character 8) has to delete the selection instead.
    if (text.empty()) ::SendMessage(edit, WM_CHAR, 8, 1);
    for (char16_t c : text) ::SendMessage(edit, WM_CHAR, c, 1);
    PumpMessages();
  }
  // The command is sent and not posted, so it has been handled on return; a step can press Next
  // and look at the new task on its next line.
  void Press(UINT command) { SendMessage(WM_COMMAND, command); }
  // A tap on a link of the Timing page.
  void TapTimingLink(int id) {
    SelectPage(kTiming);
    PumpMessages();
    ui_test::Tap(ui_test::ScreenPoint(Control(kTiming, id), 3, -1));
    PumpMessages();
  }
};

// The page the dialog pages through: the tasks' rows, as an outline shows them.
class PageHost {
 public:
  // The window and its tree have to exist before rows go in. Rows carry the task pointer as their
  // item data and ask for their text when it is drawn, so the tasks must outlive this host.
  explicit PageHost(const std::vector<CTodoItem*>& tasks) : window(GetAppContext()) {
    EXPECT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), u"Tasks", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
    RECT rc{0, 0, 200, 200};
    EXPECT_TRUE(window.m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, rc, &window, CTaskTreeHost::kTreeId));
    for (CTodoItem* task : tasks) {
      // Rows are appended at the root, so entries[i] is the row of tasks[i], and Record can work
      // out from the index alone whether there are neighbours.
      entries.push_back(window.m_tree.InsertItem(TVIF_TEXT | TVIF_PARAM, LPSTR_TEXTCALLBACK, 0, 0, 0, 0,
                                                 reinterpret_cast<LPARAM>(task), TVI_ROOT, TVI_LAST));
    }
  }
  // The record as the page fills it for the row at `index`.
  ADJACENT_ITEM_DATA Record(int index) {
    // The row is selected too, so the page's selection agrees with the record when the dialog
    // starts paging from it.
    window.m_tree.SelectItem(entries[index]);
    ADJACENT_ITEM_DATA record;
    // The record points at this host's window, so the PageHost has to stay alive for as long as
    // the dialog runs on the record.
    record.pOwner = &window;
    record.pItem = window.GetEntryTask(entries[index]);
    record.entry = reinterpret_cast<UINT_PTR>(entries[index]);
    // With three rows, index 0 gives no previous and a next, index 1 gives both, and index 2 gives
    // a previous and no next.
    record.bHasPrevious = index > 0;
    record.bHasNext = index + 1 < static_cast<int>(entries.size());
    return record;
  }
  CTaskTreeHost window;
  std::vector<HTREEITEM> entries;
};

// The fixture puts the dialog on the file of TaskFileTest. The helpers named as public below are
// called from outside the class, by AddWeeklyTask and by the case tables' lambdas, which could not
// reach them otherwise.
class DlgItemPropsTest : public TaskFileTest {
 public:
  using TaskFileTest::AddReminder;
  using TaskFileTest::AddTask;
  using TaskFileTest::SaveTask;

 protected:
  void SetUp() override {
    TaskFileTest::SetUp();
    // The test window stands in for the user interface, so that messages the dialog sends there
    // can be counted.
    GetAppContext().SetUi(&ui_);
    answers_.emplace([this](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
      questions_.push_back(q.text);
      // The type also carries icon bits, so the buttons are masked out: MB_YESNO with a question
      // icon still gives MB_YESNO and is answered Yes. Other boxes get OK.
      return platform::DialogAnswer{(q.type & MB_YESNO) == MB_YESNO ? IDYES : IDOK, {}, 0};
    });
  }
  void TearDown() override {
    // The set-up is undone in reverse order. The context's pointer to ui_ has to be cleared
    // because ui_ dies with this fixture.
    answers_.reset();
    GetAppContext().SetUi(nullptr);
    TaskFileTest::TearDown();
  }

  // Runs the dialog on the record with the steps; the last step ends it.
  INT_PTR Run(ADJACENT_ITEM_DATA& record, std::vector<std::function<void(CPropsSteps&)>> steps,
              BOOL* newPlace = nullptr) {
    // The dialog works on the caller's record and not on a copy: after paging, record.pItem is the
    // task it ended on.
    CPropsSteps dlg(&record, &m_store, m_tree.get(), m_places.get(), nullptr);
    dlg.m_steps = std::move(steps);
    const INT_PTR result = dlg.DoModal();
    if (newPlace) *newPlace = dlg.IsNewPlaceCreated();
    return result;
  }
  INT_PTR Run(CTodoItem* task, std::vector<std::function<void(CPropsSteps&)>> steps) {
    // With no owner window and no neighbours in the record, this form is for tests that stay on
    // one task.
    ADJACENT_ITEM_DATA record;
    record.pItem = task;
    return Run(record, std::move(steps));
  }
  static std::function<void(CPropsSteps&)> Press(UINT command) {
    // The command is captured by value, because the step runs long after this function has
    // returned.
    return [command](CPropsSteps& d) { d.Press(command); };
  }
  // Read before and after a dialog, this tells whether a save took a version stamp; equal values
  // mean that none was taken.
  LONGLONG NextVersion() { return m_store.GetCurrentVersion(); }

  CTestUi ui_;
  std::vector<std::u16string> questions_;
  std::optional<platform::ScopedDialogAutoAnswer> answers_;
};

TEST_F(DlgItemPropsTest, PicturesOfEveryPage) {
  CTodoItem* parent = AddTask(u"House");
  CTodoItem* task = AddTask(u"Paint the fence before the summer holidays start", parent);
  AddNote(task, u"Two coats, white.");
  Link(task, AddContext(u"Garden"));
  AddContext(u"Hardware store");
  task->SetImportance(150);
  // The names are indexed by page number, so they have to stand in the order of the page
  // constants, with one for every page.
  const char* names[] = {"general", "contexts", "timing", "effort", "project", "notes", "stats"};
  std::vector<std::function<void(CPropsSteps&)>> steps;
  for (int page = 0; page < CDlgItemProps::kPageCount; ++page) {
    // The page number is captured by value, since the loop has moved on by the time the step runs.
    // The names can go by reference, as the dialog runs inside this test.
    steps.push_back([page, &names](CPropsSteps& d) {
      d.SelectPage(page);
      EXPECT_EQ(d.GetCurrentPage(), page);
      ExpectTextsFit(d.m_hWnd);
      KeepPicture(std::string("task_properties_") + names[page] + "_480x640.png", d.m_hWnd);
    });
  }
  steps.push_back(Press(IDCANCEL));
  EXPECT_EQ(Run(task, steps), IDCANCEL);
  // The steps walk the pages in ascending order, so the one shown at Cancel is the last. Cancel
  // drops changes to the task, yet the page is remembered.
  EXPECT_EQ(Config().GetItemPropsPageIndex(), CDlgItemProps::kStats) << "the last page is remembered";
  // The next opening starts on it.
  int first = -1;
  EXPECT_EQ(Run(task, {[&](CPropsSteps& d) { first = d.GetCurrentPage(); }, Press(IDCANCEL)}), IDCANCEL);
  EXPECT_EQ(first, CDlgItemProps::kStats);
}

TEST_F(DlgItemPropsTest, PictureOfTheTimingPageOnTheSmallScreen) {
  Screen(240, 320);
  UseFile();
  CTodoItem* task = AddTask(u"Paint the fence before the summer holidays start");
  // Two-digit months, days and hours: the widest dates and times there are.
  task->SetDueDateTime(COleDateTime(2026, 12, 28, 12, 59, 0));
  task->SetStartDateTime(COleDateTime(2026, 12, 14, 10, 4, 0));
  SaveTask(task);
  AddReminder(task, COleDateTime(2026, 12, 14, 9, 4, 0).m_dt);
  EXPECT_EQ(Run(task, {[](CPropsSteps& d) {
                         d.SelectPage(CDlgItemProps::kTiming);
                         ExpectTextsFit(d.m_hWnd);
                         KeepPicture("task_properties_timing_240x320.png", d.m_hWnd);
                       },
                       Press(IDCANCEL)}),
            IDCANCEL);
}

// On a landscape screen the pages are taller than the room and scroll: no
// control may reach under the scroll bar (the bar came while the page was
// being laid out, so a layout with the old width put the project status's
// drop-down button beneath it).
TEST_F(DlgItemPropsTest, OnALandscapeScreenNoControlReachesUnderAPagesScrollBar) {
  Screen(640, 480);
  UseFile();
  CTodoItem* task = AddTask(u"Paint the fence before the summer holidays start");
  task->SetIsProject(TRUE);
  SaveTask(task);
  int scrolled = 0;
  std::vector<std::function<void(CPropsSteps&)>> steps;
  for (int page = 0; page < CDlgItemProps::kPageCount; ++page) {
    steps.push_back([page, &scrolled](CPropsSteps& d) {
      d.SelectPage(page);
      // The page panels are children of the tab control. The loop passes over the hidden ones, so
      // a step measures just the page it selected.
      const HWND tabs = ::GetDlgItem(d.m_hWnd, IDC_ITEM_PROPS_TABS);
      for (HWND panel = ::GetWindow(tabs, GW_CHILD); panel; panel = ::GetWindow(panel, GW_HWNDNEXT)) {
        if (::IsWindowVisible(panel) && ExpectChildrenBesideScrollBar(panel, "page " + std::to_string(page)))
          ++scrolled;
      }
    });
  }
  steps.push_back(Press(IDCANCEL));
  EXPECT_EQ(Run(task, steps), IDCANCEL);
  // Without this the test could pass with nothing checked: if no page had a scroll bar, no control
  // could reach under one.
  EXPECT_GE(scrolled, 3) << "the landscape pages are expected to scroll";
}

// On the small screens the pages scroll. The view ends above a control it
// would show only a sliver of: the top line of the General page's goal list
// peeked out as a stray line over the tab strip.
TEST_F(DlgItemPropsTest, OnTheSmallScreensNoPageShowsASliverOfAControl) {
  CTodoItem* task = AddTask(u"Paint the fence");
  task->SetIsProject(TRUE);
  SaveTask(task);
  for (const auto& [w, h] : {std::pair{240, 320}, std::pair{320, 240}}) {
    // Plain copies, because a lambda may not capture a structured binding before C++20, and the
    // picture step below captures the width.
    const int width = w, height = h;
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    Screen(width, height);
    std::vector<std::function<void(CPropsSteps&)>> steps;
    for (int page = 0; page < CDlgItemProps::kPageCount; ++page) {
      steps.push_back([page](CPropsSteps& d) {
        d.SelectPage(page);
        HWND panel = d.GetPanel(page)->m_hWnd;
        RECT client{};
        ::GetClientRect(panel, &client);
        for (HWND child = ::GetWindow(panel, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
          if (!::IsWindowVisible(child)) continue;
          RECT rc{};
          ::GetWindowRect(child, &rc);
          ::MapWindowPoints(nullptr, panel, reinterpret_cast<LPPOINT>(&rc), 2);
          // What remains after this is a control cut by the lower edge: it starts above the edge
          // and ends below it. Controls fully in view or fully below it are fine.
          if (rc.top >= client.bottom || rc.bottom <= client.bottom) continue;
          // At least a third of a cut control has to show, written as a product to avoid rounding.
          // Of a control 60 pixels high, 20 visible pixels pass (60 >= 60) and 15 fail (45 < 60).
          EXPECT_GE((client.bottom - rc.top) * 3, rc.bottom - rc.top)
              << "page " << page << " shows " << client.bottom - rc.top << " of control " << ::GetDlgCtrlID(child)
              << "'s " << rc.bottom - rc.top << " pixels";
        }
      });
    }
    steps.push_back([width](CPropsSteps& d) {
      d.SelectPage(CDlgItemProps::kGeneral);
      // The steps run on both screens, but the picture belongs to the upright one.
      if (width == 240) KeepPicture("task_properties_general_240x320.png", d.m_hWnd);
    });
    steps.push_back(Press(IDCANCEL));
    EXPECT_EQ(Run(task, steps), IDCANCEL);
  }
}

// Scrolled, the General page keeps its scroll bar on the screen as the
// keyboard goes round it, a key at a time.
TEST_F(DlgItemPropsTest, TabThroughAScrolledPageKeepsItsScrollBar) {
  Screen(240, 320);
  CTodoItem* task = AddTask(u"Paint the fence");
  // The key presses are only put in the queue here; the focus moves once PumpDialogLoop has
  // handled them.
  auto key = [](UINT vk) {
    platform::gui::PostKeyInput(vk, true);
    platform::gui::PostKeyInput(vk, false);
  };
  // The page has the bar and the screen shows it: its column is not one colour.
  auto barShown = [](HWND page) {
    // A page without the style has no bar to look for, and the pixels right of its client area
    // would belong to something else.
    if (!(::GetWindowLong(page, GWL_STYLE) & WS_VSCROLL)) return false;
    RECT client{};
    ::GetClientRect(page, &client);
    // The client area ends where the bar begins, so the bar's middle lies half a bar's width
    // beyond it. With a client width of 227 and a bar of 13 that is 227 + 6 = 233.
    POINT top{client.right + ::GetSystemMetrics(SM_CXVSCROLL) / 2, 0};
    // Pending paints have to reach the screen first, or the capture would show the state before
    // the last key.
    PumpMessages();
    ::ClientToScreen(page, &top);
    HBITMAP shot = platform::gdi::OffscreenScreen::Capture();
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The old object is kept to be selected back before the bitmap is deleted, because GDI does
    // not delete a bitmap that is still selected into a device context.
    HGDIOBJ old = ::SelectObject(dc, shot);
    std::set<COLORREF> colours;
    // The column is read from top to bottom of the page. A bar that was painted over by the page's
    // background would leave a single colour.
    for (int y = 0; y < client.bottom; ++y) colours.insert(::GetPixel(dc, top.x, top.y + y));
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(shot);
    return colours.size() > 1;
  };
  std::vector<int> order;
  EXPECT_EQ(Run(task, {[&](CPropsSteps& d) {
                         d.SelectPage(CDlgItemProps::kGeneral);
                         HWND page = d.GetPanel(CDlgItemProps::kGeneral)->m_hWnd;
                         ASSERT_TRUE(barShown(page)) << "the General page is expected to scroll at 240x320";
                         ::SendMessage(page, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
                         // The page has to be scrolled away from the top, so that tabbing to the
                         // first fields makes it scroll back.
                         ASSERT_GT(::GetScrollPos(page, SB_VERT), 0);
                         ::SetFocus(::GetDlgItem(d.m_hWnd, IDC_ITEM_PROPS_TABS));
                         // Six stops make one round, and the seventh Tab shows that the round
                         // closes on the first field again.
                         for (int i = 0; i < 7; ++i) {
                           key(VK_TAB);
                           // Tab is handled by the dialog's own message loop, so that loop has to
                           // run before the focus is read.
                           ui_test::PumpDialogLoop(d.m_hWnd);
                           order.push_back(::GetDlgCtrlID(::GetFocus()));
                           EXPECT_TRUE(barShown(page)) << "after Tab " << i + 1;
                           RECT focus{};
                           ::GetWindowRect(::GetFocus(), &focus);
                           ::MapWindowPoints(nullptr, page, reinterpret_cast<LPPOINT>(&focus), 2);
                           RECT client{};
                           ::GetClientRect(page, &client);
                           // The tab strip takes the focus as well but is no child of the page, so
                           // its place relative to the page's view is not checked.
                           if (::GetParent(::GetFocus()) == page) {
                             EXPECT_GE(focus.top, 0) << "after Tab " << i + 1;
                             EXPECT_LE(focus.bottom, client.bottom) << "after Tab " << i + 1;
                           }
                         }
                       },
                       Press(IDCANCEL)}),
            IDCANCEL);
  // The focus starts on the tab strip, so the first Tab enters the page at the importance. After
  // the goal list it comes back to the strip and then to the importance.
  EXPECT_EQ(order, (std::vector<int>{IDC_GENERAL_IMPORTANCE, IDC_GENERAL_FOLDER, IDC_GENERAL_HIDE_BRANCH,
                                     IDC_GENERAL_IN_ORDER, IDC_GENERAL_GOAL, IDC_ITEM_PROPS_TABS,
                                     IDC_GENERAL_IMPORTANCE}));
}

// The input panel with the note field: a tap into the field raises it, and
// the dialog moves its tab strip above it; a tap on another tab, or Tab out
// of the field, puts it down again; the panel's keys and the desktop's type
// into the field side by side.
TEST_F(DlgItemPropsTest, TheInputPanelComesWithTheNoteFieldAndLeavesTheTabsReachable) {
  // The input panel is switched on here, as the test depends on a tap raising it.
  GetAppContext().GetSettings().m_bDisableSIP = FALSE;
  CTodoItem* task = AddTask(u"Paint the fence");
  const auto tapNote = [](CPropsSteps& d) {
    d.SelectPage(CDlgItemProps::kNotes);
    PumpMessages();
    ui_test::Tap(ui_test::ScreenPoint(d.Control(CDlgItemProps::kNotes, IDC_NOTE_TEXT)));
    ui_test::PumpDialogLoop(d.m_hWnd);
    // The rest compares with the panel's position, which means nothing unless the panel is up, so
    // the step stops here on failure.
    ASSERT_TRUE(platform::shell::IsSipShown()) << "a tap into the note raises the input panel";
    RECT panel{};
    SIPINFO info{};
    // The structure's size has to be filled in before SipGetInfo is called.
    info.cbSize = sizeof(info);
    ASSERT_TRUE(SipGetInfo(&info));
    panel = info.rcSipRect;
    RECT tabs{};
    ::GetWindowRect(::GetDlgItem(d.m_hWnd, IDC_ITEM_PROPS_TABS), &tabs);
    // Both rectangles are in screen coordinates, so they can be compared directly. Touching edges
    // are allowed.
    EXPECT_LE(tabs.bottom, panel.top) << "the tab strip stays above the panel";
  };
  // The tab's rectangle comes in the strip's own coordinates, so its middle is converted to a
  // screen point before the tap.
  const auto tapTab = [](CPropsSteps& d, int page) {
    HWND tabs = ::GetDlgItem(d.m_hWnd, IDC_ITEM_PROPS_TABS);
    RECT item{};
    ::SendMessage(tabs, TCM_GETITEMRECT, page, reinterpret_cast<LPARAM>(&item));
    ui_test::Tap(ui_test::ScreenPoint(tabs, (item.left + item.right) / 2, (item.top + item.bottom) / 2));
    ui_test::PumpDialogLoop(d.m_hWnd);
  };
  EXPECT_EQ(Run(task, {tapNote,
                       [&](CPropsSteps& d) {
                         tapTab(d, CDlgItemProps::kGeneral);
                         EXPECT_EQ(d.GetCurrentPage(), CDlgItemProps::kGeneral);
                         EXPECT_FALSE(platform::shell::IsSipShown()) << "another tab puts the panel down";
                       },
                       tapNote,
                       [](CPropsSteps& d) {
                         HWND edit = d.Control(CDlgItemProps::kNotes, IDC_NOTE_TEXT);
                         EXPECT_EQ(::GetFocus(), edit);
                         // The panel's keys: Shift, a letter, punctuation, space, Backspace, Enter.
                         HWND panel = ::WindowFromPoint(POINT{5, 640 - 52 - 100});
                         // The keys build up the text as follows: Shift and h give H, then i, a
                         // comma and a space; x is typed and taken away by Backspace; Enter adds
                         // CR LF. The exclamation mark from the other keyboard then completes "Hi,
                         // \r\n!".
                         for (const char16_t* key : {u"Shift", u"h", u"i", u",", u"space", u"x", u"\u232B", u"Enter"}) {
                           // The key's rectangle is taken as relative to the panel window, so the
                           // tap has to be converted through that window.
                           RECT rc = platform::shell::KeyRect(key);
                           ui_test::Tap(ui_test::ScreenPoint(panel, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
                           ui_test::PumpDialogLoop(d.m_hWnd);
                         }
                         // The desktop's keyboard beside it.
                         platform::gui::PostCharInput(u'!');
                         ui_test::PumpDialogLoop(d.m_hWnd);
                         EXPECT_EQ(TextOf(edit), u"Hi, \r\n!");
                         EXPECT_EQ(::GetFocus(), edit) << "the panel never takes the focus";
                         // This Tab comes from the desktop's keyboard. It has to move the focus
                         // and must not be typed into the note.
                         platform::gui::PostKeyInput(VK_TAB, true);
                         platform::gui::PostKeyInput(VK_TAB, false);
                         ui_test::PumpDialogLoop(d.m_hWnd);
                         EXPECT_NE(::GetFocus(), edit);
                         EXPECT_FALSE(platform::shell::IsSipShown()) << "Tab out of the note puts the panel down";
                         RECT dialog{};
                         ::GetWindowRect(d.m_hWnd, &dialog);
                         EXPECT_EQ(dialog.bottom, 640) << "with the panel down the dialog fills the screen again";
                       },
                       Press(IDOK)}),
            IDOK);
  // This stops the test before the note's text is read by an ID that would not exist.
  ASSERT_TRUE(task->HasNote());
  EXPECT_EQ(FileNote(task->GetNoteID()), u"Hi, \r\n!");
}

// A task recurring weekly on Mondays from 13 May 2024 at 9:00, an hour's
// lead time, reminded a day before; saved with its reminder.
CTodoItem* AddWeeklyTask(DlgItemPropsTest& test, const std::function<void(CRecurrencePattern&)>& more = {}) {
  // A DATE counts days, so hours are fractions of one: 9:00 is 9/24 = 0.375, and the start an hour
  // earlier is 1/24 less.
  constexpr DATE kMon13May9 = 45425.0 + 9.0 / 24.0;
  CTodoItem* task = test.AddTask(u"Water the plants");
  task->SetDueDateTime(COleDateTime(kMon13May9));
  task->SetStartDateTime(COleDateTime(kMon13May9 - 1.0 / 24.0));
  CRecurrencePattern pattern;
  // The pattern first takes over the task's values, then gets its weekly settings, and is written
  // back at the end; the settings reach the task only through SaveToTodoItem.
  pattern.LoadFromTodoItem(task);
  pattern.SetRecurrenceType(RecurrenceWeekly);
  pattern.SetDayOfWeekMask(4);
  pattern.SetPatternStartDate(kMon13May9);
  // The extra changes come after the defaults and before the pattern is written back, so a test
  // can override a setting, even with a damaged one. An empty function is skipped.
  if (more) more(pattern);
  pattern.SaveToTodoItem(task);
  // The task is stored with its recurrence before the reminder is added, so the dialog starts from
  // a state that the file already holds.
  test.SaveTask(task);
  test.AddReminder(task, kMon13May9 - 1.0);
  return task;
}

TEST_F(DlgItemPropsTest, SkippingOnTheTimingPageSavesDueStartAndReminderInOneStepThatUndoTakesBack) {
  constexpr DATE kWeek = 7.0;
  CTodoItem* task = AddWeeklyTask(*this);
  const DATE due = task->GetDueDateTime().m_dt;
  const DATE start = task->GetStartDateTime().m_dt;
  const DATE reminder = task->GetReminder()->GetReminderDateTime();
  const int steps = Undo()->GetStepCount();
  EXPECT_EQ(Run(task, {[](CPropsSteps& d) { d.TapTimingLink(IDC_TIMING_SKIP); }, Press(IDOK)}), IDOK);
  // The pattern repeats every week, so 45425.375 becomes 45432.375. Start and reminder move by the
  // same 7 days and keep their distance to the due date.
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, due + kWeek);
  // The start may come out of a subtraction of fractions of a day, so a difference of 1e-9 days,
  // less than a tenth of a millisecond, is let through.
  EXPECT_NEAR(task->GetStartDateTime().m_dt, start + kWeek, 1e-9);
  ASSERT_NE(task->GetReminder(), nullptr);
  EXPECT_NEAR(task->GetReminder()->GetReminderDateTime(), reminder + kWeek, 1e-9);
  // One row means that the reminder was changed in place and not added a second time for the new
  // date.
  EXPECT_EQ(FileRows("Reminders"), 1);
  // Task and reminder go into the file together, and one undo has to take back both.
  EXPECT_EQ(Undo()->GetStepCount(), steps + 1);
  ExpectMemoryMatchesFile("after the skip");
  ASSERT_FALSE(m_notifier.changes.empty());
  EXPECT_EQ(m_notifier.changes.back().kind, static_cast<DWORD>(REM_CHANGE_CHANGED));

  // The ID is kept because the undo may put another object in the task's place; the task is looked
  // up by it afterwards and the old pointer is not used again.
  const LONG id = task->GetID();
  ASSERT_EQ(Undo()->Undo(&m_store, m_tree.get(), m_places.get()), S_OK);
  CTodoItem* undone = m_tree->FindItem(nullptr, id);
  ASSERT_NE(undone, nullptr);
  EXPECT_DOUBLE_EQ(undone->GetDueDateTime().m_dt, due);
  EXPECT_DOUBLE_EQ(undone->GetStartDateTime().m_dt, start);
  ASSERT_NE(undone->GetReminder(), nullptr);
  EXPECT_DOUBLE_EQ(undone->GetReminder()->GetReminderDateTime(), reminder);
  EXPECT_EQ(FileRows("Reminders"), 1) << "the stored reminder is put back, not a second one added";
  ExpectMemoryMatchesFile("after undo");
}

TEST_F(DlgItemPropsTest, ADamagedPatternOpensOnTheTimingPageAndASkipChangesNothing) {
  // With an empty day mask the weekly pattern has no day to fall on, so there is no next date to
  // skip to.
  CTodoItem* task = AddWeeklyTask(*this, [](CRecurrencePattern& p) { p.SetDayOfWeekMask(0); });
  const std::string before = FileSnapshot();
  GetAppContext().SetDueDateTapped(TRUE);  // opens on the Timing page
  int page = -1;
  EXPECT_EQ(Run(task, {[&](CPropsSteps& d) {
                         page = d.GetCurrentPage();
                         d.TapTimingLink(IDC_TIMING_SKIP);
                       },
                       Press(IDOK)}),
            IDOK);
  EXPECT_EQ(page, CDlgItemProps::kTiming);
  // The count is checked first, as the next line reads the second message, the one with the
  // refusal.
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_NE(questions_[1].find(u"cannot be used"), std::u16string::npos);
  // OK was pressed after the refused skip, so an equal file shows that the refusal left no
  // half-made change behind to be saved.
  EXPECT_EQ(FileSnapshot(), before);
  ExpectMemoryMatchesFile("after the refused skip");
}

TEST_F(DlgItemPropsTest, RemovingTheRecurrenceSavesTheTaskOnItsOwnDates) {
  CTodoItem* task = AddWeeklyTask(*this);
  const DATE due = task->GetDueDateTime().m_dt;
  EXPECT_EQ(Run(task, {[](CPropsSteps& d) { d.TapTimingLink(IDC_TIMING_REMOVE); }, Press(IDOK)}), IDOK);
  // A type of -1 is a task without recurrence. The due date stays where the pattern had it, so the
  // removal doesn't move the task.
  EXPECT_EQ(task->GetRecType(), -1);
  EXPECT_EQ(task->GetScheduleType(), 1);
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, due);
  ExpectMemoryMatchesFile("after removing the recurrence");
}

TEST_F(DlgItemPropsTest, AFailedSaveKeepsTheTimingEditsOnScreenAndOkAgainSavesThem) {
  CTodoItem* task = AddTask(u"Paint the fence");
  task->SetDueDateTime(COleDateTime(kToday + 5.0));
  SaveTask(task);
  AddReminder(task, kToday + 4.0);
  const std::string before = FileSnapshot();
  // Writes are counted from 0. The note is untouched here, so the reminder is write 0 and the task
  // write 1; the first has already succeeded and has to be rolled back with the second.
  m_store.FailSave(1);  // the reminder goes through, the task fails: all rolled back
  DATE shownAfterFailure = 0.0;
  EXPECT_EQ(Run(task, {[](CPropsSteps& d) { d.TapTimingLink(IDC_TIMING_NEXT_WEEK); }, Press(IDOK),
                       [&](CPropsSteps& d) {
                         // This step runs between the two presses of OK, so the dialog is still
                         // open and the file must be as it was before the first one.
                         EXPECT_EQ(FileSnapshot(), before);
                         SYSTEMTIME st{};
                         ::SendMessage(d.Control(CDlgItemProps::kTiming, IDC_TIMING_DUE), DTM_GETSYSTEMTIME, 0,
                                       reinterpret_cast<LPARAM>(&st));
                         // The date is read from the control itself, because the edit has to
                         // survive on the screen and not just in the task.
                         shownAfterFailure = COleDateTime(st).m_dt;
                       },
                       Press(IDOK)}),
            IDOK);
  EXPECT_TRUE(m_store.Failed());
  EXPECT_EQ(m_boxes.texts.size(), 1u);
  // The control's value may carry a time of day, so only the whole day is compared: 5 days ahead
  // plus a week is 12.
  EXPECT_DOUBLE_EQ(std::floor(shownAfterFailure), kToday + 12.0);
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kToday + 12.0);
  // A date without a time moves its reminder to the time of day it is now.
  EXPECT_NEAR(task->GetReminder()->GetReminderDateTime(), kTestNow + 11.0, 1e-6);
  ExpectMemoryMatchesFile("after OK again");
}

TEST_F(DlgItemPropsTest, OkWithoutAChangeWritesNothing) {
  CTodoItem* task = AddTask(u"Paint the fence");
  AddNote(task, u"White");
  // The reminder lies a day ahead, so the save has no passed alert to bring up.
  AddReminder(task, kTestNow + 1);
  const std::string before = FileSnapshot();
  const LONGLONG version = NextVersion();
  const int steps = Undo()->GetStepCount();
  // OK reports IDOK even though nothing was written, so callers can't tell from the result whether
  // the task changed.
  EXPECT_EQ(Run(task, {Press(IDOK)}), IDOK);
  EXPECT_EQ(FileSnapshot(), before);
  EXPECT_EQ(NextVersion(), version) << "no version stamp taken";
  EXPECT_EQ(Undo()->GetStepCount(), steps);
  EXPECT_TRUE(m_notifier.changes.empty());
  ExpectMemoryMatchesFile("after a plain OK");
}

TEST_F(DlgItemPropsTest, EditsOnEveryPageAreSavedInOneStepThatUndoTakesBack) {
  CTodoItem* task = AddTask(u"Paint the fence");
  AddContext(u"Garden");
  ExpectMemoryMatchesFile("at the start");
  const int steps = Undo()->GetStepCount();
  EXPECT_EQ(Run(task, {[&](CPropsSteps& d) {
                         // The changes are spread over pages, and most of those pages are left
                         // again before OK. The save must gather the fields of pages that are no
                         // longer shown.
                         d.Click(CDlgItemProps::kGeneral, IDC_GENERAL_FOLDER);
                         d.Click(CDlgItemProps::kProject, IDC_PROJECT_CHECK);
                         d.CheckFirstContext();
                         d.SelectPage(CDlgItemProps::kEffort);
                         // The text is read as a duration in days, so "2d" gives the estimate 2.0
                         // expected below.
                         TypeInto(d.Control(CDlgItemProps::kEffort, IDC_EFFORT_MIN), u"2d");
                         d.TypeNote(u"Two coats");
                       },
                       Press(IDOK)}),
            IDOK);
  EXPECT_TRUE(task->GetHideInToDoThisTask());
  EXPECT_TRUE(task->GetIsProject());
  EXPECT_DOUBLE_EQ(task->GetEstimateMin(), 2.0);
  EXPECT_EQ(task->GetPlaceCount(), 1);
  ASSERT_TRUE(task->HasNote());
  EXPECT_EQ(FileNote(task->GetNoteID()), u"Two coats");
  EXPECT_EQ(FileRows("TodoItemPlaces"), 1);
  // Task, note and context link are separate writes, yet the user gets a single step to undo.
  EXPECT_EQ(Undo()->GetStepCount(), steps + 1);
  ExpectMemoryMatchesFile("after OK");

  // As the undo may replace the task's object, the ID is taken now and the checks below use the
  // task found by it.
  const LONG id = task->GetID();
  ASSERT_EQ(Undo()->Undo(&m_store, m_tree.get(), m_places.get()), S_OK);
  CTodoItem* undone = m_tree->FindItem(nullptr, id);
  ASSERT_NE(undone, nullptr);
  EXPECT_FALSE(undone->GetHideInToDoThisTask());
  EXPECT_FALSE(undone->GetIsProject());
  EXPECT_DOUBLE_EQ(undone->GetEstimateMin(), 0.0);
  EXPECT_EQ(undone->GetPlaceCount(), 0);
  EXPECT_FALSE(undone->HasNote());
  // The rows have to go from the file too; clearing just the task in memory would leave a note and
  // a link that belong to nothing.
  EXPECT_EQ(FileRows("Notes"), 0);
  EXPECT_EQ(FileRows("TodoItemPlaces"), 0);
  ExpectMemoryMatchesFile("after undo");
}

// Keys as the desktop's keyboard types them: Tab moves from field to field
// of the page in order, and a field reached by Tab is typed over.
TEST_F(DlgItemPropsTest, TabMovesThroughTheEffortPageAndTypedEstimatesAreKept) {
  CTodoItem* task = AddTask(u"Paint the fence");
  auto key = [](UINT vk) {
    platform::gui::PostKeyInput(vk, true);
    platform::gui::PostKeyInput(vk, false);
  };
  auto type = [](const std::u16string& text) {
    for (char16_t c : text) platform::gui::PostCharInput(c);
  };
  std::vector<int> order;  // the id of the control with the focus after each Tab
  // Keys posted in one step are handled before the next, so the focus is read in a step of its own
  // and not right after the Tab.
  auto focused = [&](CPropsSteps&) { order.push_back(::GetDlgCtrlID(::GetFocus())); };
  std::u16string min, max;
  EXPECT_EQ(Run(task, {[&](CPropsSteps& d) {
                         d.SelectPage(CDlgItemProps::kEffort);
                         ::SetFocus(d.Control(CDlgItemProps::kEffort, IDC_EFFORT_SLIDER));
                         key(VK_TAB);
                       },
                       focused, [&](CPropsSteps&) { type(u"10m"); key(VK_TAB); },
                       focused, [&](CPropsSteps&) { type(u"20m"); },
                       [&](CPropsSteps& d) {
                         // The two fields show different stages: the minimum was left by Tab and
                         // has been rewritten as "10 minutes", while the maximum still has the
                         // focus and keeps the typed "20m".
                         min = TextOf(d.Control(CDlgItemProps::kEffort, IDC_EFFORT_MIN));
                         max = TextOf(d.Control(CDlgItemProps::kEffort, IDC_EFFORT_MAX));
                         key(VK_TAB);
                       },
                       focused, [&](CPropsSteps&) { key(VK_TAB); }, focused,
                       [&](CPropsSteps&) { platform::gui::SetKeyDown(VK_SHIFT, true); key(VK_TAB); },
                       [&](CPropsSteps& d) {
                         // Shift is released only here, after the Tab has been handled. Released
                         // in the same step, it would be up by the time the Tab is read, which
                         // would then move forward.
                         platform::gui::SetKeyDown(VK_SHIFT, false);
                         focused(d);
                       },
                       Press(IDOK)}),
            IDOK);
  // From the slider on round: the page's fields, the tab strip, the slider; Shift+Tab back.
  EXPECT_EQ(order, (std::vector<int>{IDC_EFFORT_MIN, IDC_EFFORT_MAX, IDC_ITEM_PROPS_TABS, IDC_EFFORT_SLIDER,
                                     IDC_ITEM_PROPS_TABS}));
  EXPECT_EQ(min, u"10 minutes");
  EXPECT_EQ(max, u"20m");
  // Estimates are stored in days, and a day has 1440 minutes: 10 minutes are about 0.0069.
  EXPECT_DOUBLE_EQ(task->GetEstimateMin(), 10.0 / 1440.0);
  EXPECT_DOUBLE_EQ(task->GetEstimateMax(), 20.0 / 1440.0);
}

TEST_F(DlgItemPropsTest, PredecessorsFromTheContextsPageAreSavedAndDeletedLinksLeaveMemory) {
  CTodoItem* task = AddTask(u"Paint the fence");
  CTodoItem* brush = AddTask(u"Buy a brush");
  CTodoItem* paint = AddTask(u"Buy paint");
  // This link is the stored one that gets deleted on the page; the one to the brush is new. The
  // save has to handle both kinds together.
  DependOn(task, paint);
  // The mode lives in the application context, which outlasts this test, so it is switched off
  // again after the dialog.
  GetAppContext().SetContextsPanelMode(TRUE);
  EXPECT_EQ(Run(task, {[&](CPropsSteps& d) {
                         d.SelectPage(CDlgItemProps::kContexts);
                         HWND list = d.Control(CDlgItemProps::kContexts, IDC_PLACES_DEPENDENCIES);
                         // Delete works on the list's selection, so the first row is selected
                         // through messages before the button is clicked.
                         LVITEM state{};
                         state.stateMask = LVIS_SELECTED;
                         state.state = LVIS_SELECTED;
                         ::SendMessage(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
                         ::SendMessage(list, LVM_SETSELECTIONMARK, 0, 0);
                         d.Click(CDlgItemProps::kContexts, IDC_PLACES_DELETE);
                         // The new link goes straight to the task while the dialog is open, so the
                         // save has to find it there and not in the page's controls.
                         auto* link = new CTodoLink();
                         link->SetTodoItemID(task->GetID());
                         link->SetLinkedItemID(brush->GetID());
                         task->AddPredecessor(link);
                       },
                       Press(IDOK)}),
            IDOK);
  GetAppContext().SetContextsPanelMode(FALSE);
  // One link is left, the brush's. The deleted one must be gone from the task's list and not stay
  // there marked as deleted.
  EXPECT_EQ(task->GetPredecessorCount(), 1);
  EXPECT_EQ(FileRows("TodoPredecessors"), 1);
  ExpectMemoryMatchesFile("after OK");
}

TEST_F(DlgItemPropsTest, TheNoteIsCreatedAndDeletedWithItsTask) {
  CTodoItem* task = AddTask(u"Paint the fence");
  EXPECT_EQ(Run(task, {[](CPropsSteps& d) { d.TypeNote(u"White"); }, Press(IDOK)}), IDOK);
  ASSERT_TRUE(task->HasNote());
  // The ID is noted while the task still has it; after the deletion the task answers -1 and the
  // old row could not be looked up.
  const LONG noteId = task->GetNoteID();
  EXPECT_EQ(FileNote(noteId), u"White");
  ExpectMemoryMatchesFile("note created");

  // Emptying the text is how a note is deleted: the row goes and the task's note ID falls back to
  // -1, so no empty note stays in the file.
  EXPECT_EQ(Run(task, {[](CPropsSteps& d) { d.TypeNote(u""); }, Press(IDOK)}), IDOK);
  EXPECT_EQ(task->GetNoteID(), -1);
  EXPECT_EQ(FileNote(noteId), u"<none>");
  EXPECT_EQ(FileRows("Notes"), 0);
  ExpectMemoryMatchesFile("note deleted");
}

// The reminder the Timing page leaves on the task, set up by each case.
TEST_F(DlgItemPropsTest, AReminderRowOnlyForAReminderThatIsOnAndAStoredOneKeptUnlessSwitchedOff) {
  // One row describes a task's reminder before the dialog, the change made while it is open, and
  // what file, memory and service must show after OK.
  struct Case {
    const char* what;
    std::function<void(DlgItemPropsTest&, CTodoItem*)> setUp;
    std::function<void(CTodoItem*)> edit;  // in the dialog
    LONGLONG rows;                         // Reminders rows after OK
    bool keepsReminder;                    // the task holds a reminder object after OK
    std::vector<DWORD> kinds;              // what the service was told
  };
  // The reminder is off and has no stored ID. The task takes ownership of it through the
  // unique_ptr.
  const auto unsetReminder = [](CTodoItem* t) {  // what the Timing page attaches
    auto* r = new CReminderItem();
    r->SetTodoItemID(t->GetID());
    r->SetReminderState(REMINDER_STATE_OFF);
    t->SetReminder(std::unique_ptr<CReminderItem>(r));
  };
  const Case cases[] = {
      {"a stored reminder switched off is deleted",
       [](DlgItemPropsTest& f, CTodoItem* t) { f.AddReminder(t, kTestNow + 1); },
       [](CTodoItem* t) { t->GetReminder()->SetReminderState(REMINDER_STATE_OFF); t->SetImportance(20); }, 0, false,
       {REM_CHANGE_REMOVED}},
      {"an unset reminder is never inserted", [](DlgItemPropsTest&, CTodoItem*) {},
       [&](CTodoItem* t) { unsetReminder(t); t->SetImportance(20); }, 0, false, {}},
      {"a done reminder of a completed task stays as it is",
       [](DlgItemPropsTest& f, CTodoItem* t) {
         f.AddReminder(t, kTestNow - 1, REMINDER_STATE_DONE);
         t->SetIsComplete(TRUE);
         f.SaveTask(t);
       },
       [](CTodoItem*) {}, 1, true, {}},
      {"a stored reminder that is off stays with its ID",
       [](DlgItemPropsTest& f, CTodoItem* t) { f.AddReminder(t, kTestNow + 1, REMINDER_STATE_OFF); },
       [](CTodoItem* t) { t->GetReminder()->SetReminderDateTime(kTestNow + 2); }, 1, true, {REM_CHANGE_CHANGED}},
      {"a new reminder switched on is inserted", [](DlgItemPropsTest&, CTodoItem*) {},
       [&](CTodoItem* t) {
         unsetReminder(t);
         t->GetReminder()->SetReminderState(REMINDER_STATE_ACTIVE);
         t->GetReminder()->SetReminderDateTime(kTestNow + 1);
       },
       1, true, {REM_CHANGE_ADDED}},
  };
  for (const Case& c : cases) {
    CTodoItem* task = AddTask(u"Call the painter");
    c.setUp(*this, task);
    // 0 stands for no reminder in the file, as stored reminders have IDs above 0.
    const LONG storedId = task->GetReminder() ? task->GetReminder()->GetID() : 0;
    // The task's own stored row is left out of the count, so the difference taken later is the
    // number of rows this task has. For the reminder that is switched off, 1 - 1 = 0 before and 0
    // after.
    const LONGLONG rowsBefore = FileRows("Reminders") - (storedId > 0 ? 1 : 0);
    // Setting up the case may have told the service something already; only the dialog's own
    // notices count.
    m_notifier.changes.clear();
    for (int round = 0; round < 2; ++round) {  // a second OK must not add a row either
      EXPECT_EQ(Run(task, {[&](CPropsSteps&) {
                             // The edit belongs to the first round. In the second, a task without
                             // a reminder gets an unset one again, as on reopening the page, and
                             // OK must still not insert it.
                             if (round == 0) c.edit(task);
                             else if (task->GetReminder() == nullptr) unsetReminder(task);
                           },
                           Press(IDOK)}),
                IDOK)
          << c.what;
    }
    EXPECT_EQ(FileRows("Reminders") - rowsBefore, c.rows) << c.what;
    EXPECT_EQ(task->GetReminder() != nullptr, c.keepsReminder) << c.what;
    if (storedId > 0 && c.keepsReminder) {
      // The same ID shows that the stored row was updated and not deleted and inserted anew.
      EXPECT_EQ(task->GetReminder()->GetID(), storedId) << c.what;
    }
    std::vector<DWORD> kinds;
    for (const auto& change : m_notifier.changes) kinds.push_back(change.kind);
    if (!kinds.empty() && kinds.size() > c.kinds.size()) kinds.resize(c.kinds.size());  // later OKs re-tell
    EXPECT_EQ(kinds, c.kinds) << c.what;
    if (c.kinds == std::vector<DWORD>{REM_CHANGE_REMOVED}) {
      EXPECT_EQ(m_notifier.changes[0].itemId, 0) << "a removal names no task";
    }
    m_tree->RemoveByID(task->GetID(), TRUE);
  }
  EXPECT_FALSE(questions_.empty()) << "switching a reminder on without the service warns";
}

TEST_F(DlgItemPropsTest, AnActiveReminderWhoseTimeHasPassedBringsUpTheReminders) {
  CTodoItem* task = AddTask(u"Call the painter");
  AddReminder(task, kTestNow - 0.5);
  // The reminder's time alone lies in the past already; the next alert is moved there too, so the
  // reminder is due when the task is saved.
  EXPECT_EQ(Run(task, {[&](CPropsSteps&) { task->GetReminder()->SetNextAlertDateTime(kTestNow - 0.25); }, Press(IDOK)}),
            IDOK);
  EXPECT_EQ(ui_.Count(WM_DISPLAY_REMINDERS), 1);
}

TEST_F(DlgItemPropsTest, ASaveThatFailsAtAnyWriteLeavesFileAndMemoryAsTheyWereAndTheDialogOpen) {
  CTodoItem* task = AddTask(u"Paint the fence");
  CPlaceItem* garden = AddContext(u"Garden");
  AddNote(task, u"White");
  AddReminder(task, kTestNow + 1);
  // Note, reminder, task, context link: four writes.
  for (int fail = 0; fail < 4; ++fail) {
    // Both snapshots are taken anew in each round, so a leftover of one failure can't hide in the
    // comparison after the next.
    const std::string file = FileSnapshot();
    const std::string memory = Snapshot(m_tree.get());
    const int steps = Undo()->GetStepCount();
    m_boxes.texts.clear();
    m_store.FailSave(fail);
    bool openAfterFailure = false;
    // One edit for each of the four writes. If one were missing, there would be fewer writes, and
    // the last index would never be reached.
    EXPECT_EQ(Run(task, {[&](CPropsSteps& d) {
                           d.TypeNote(u"Grey");
                           d.CheckFirstContext();
                           task->GetReminder()->SetReminderDateTime(kTestNow + 2);
                           d.Click(CDlgItemProps::kGeneral, IDC_GENERAL_FOLDER);
                         },
                         Press(IDOK),
                         [&](CPropsSteps& d) {
                           openAfterFailure = d.m_hWnd != nullptr && ::IsWindow(d.m_hWnd);
                           // This is checked while the dialog is still open, so the rollback
                           // belongs to the failed save and not to the Cancel that follows.
                           EXPECT_EQ(FileSnapshot(), file) << "write " << fail << ": the file holds nothing of it";
                           EXPECT_EQ(FileNote(task->GetNoteID()), u"White");
                           d.Press(ID_CANCEL_CHANGES);
                         }}),
              IDCANCEL)
        << "write " << fail;
    EXPECT_TRUE(m_store.Failed()) << "write " << fail;
    EXPECT_TRUE(openAfterFailure);
    EXPECT_EQ(m_boxes.texts.size(), 1u) << "write " << fail;
    EXPECT_EQ(Undo()->GetStepCount(), steps);
    // Cancel has to put the stored values back into the task, including those that had already
    // been written when the save failed.
    EXPECT_EQ(Snapshot(m_tree.get()), memory) << "write " << fail;
    ExpectMemoryMatchesFile("after a failure at write " + std::to_string(fail));
    // The injected failure is cleared, so that the next round, or the save after the loop, starts
    // without one.
    m_store.ResetFailure();
  }
  // And a save that then succeeds stores everything once.
  EXPECT_EQ(Run(task, {[&](CPropsSteps& d) {
                         d.TypeNote(u"Grey");
                         // The failed rounds were cancelled, so the box is unchecked again and
                         // this tap links the context. A leftover check would be removed by it
                         // instead.
                         d.CheckFirstContext();
                       },
                       Press(IDOK)}),
            IDOK);
  EXPECT_EQ(FileNote(task->GetNoteID()), u"Grey");
  EXPECT_NE(task->FindPlace(garden->GetID()), nullptr);
  EXPECT_EQ(FileRows("TodoItemPlaces"), 1);
  EXPECT_EQ(FileRows("Reminders"), 1);
  ExpectMemoryMatchesFile("after the retry");
}

TEST_F(DlgItemPropsTest, NextSavesTheTaskItLeavesAndCancelRestoresOnlyTheCurrentOne) {
  CTodoItem* first = AddTask(u"First");
  CTodoItem* second = AddTask(u"Second");
  CTodoItem* third = AddTask(u"Third");
  PageHost page({first, second, third});
  // The dialog starts on the first row, so Previous has to be disabled and two presses of Next
  // reach the last one.
  ADJACENT_ITEM_DATA record = page.Record(0);
  BOOL prevEnabled = TRUE, nextEnabledAtEnd = TRUE;
  EXPECT_EQ(Run(record,
                {[&](CPropsSteps& d) {
                   HWND bar = ::GetDlgItem(d.m_hWnd, AFX_IDW_TOOLBAR);
                   prevEnabled = static_cast<BOOL>(::SendMessage(bar, TB_ISBUTTONENABLED, ID_PREV_ITEM, 0));
                   d.Click(CDlgItemProps::kGeneral, IDC_GENERAL_FOLDER);
                   d.Press(ID_NEXT_ITEM);
                   // Next has already saved the first task by now, and the folder click below acts
                   // on the second.
                   EXPECT_EQ(d.GetItem(), second);
                   d.Click(CDlgItemProps::kGeneral, IDC_GENERAL_FOLDER);
                   d.Press(ID_NEXT_ITEM);
                   EXPECT_EQ(d.GetItem(), third);
                   // The toolbar is looked up again after paging, so no handle from before the
                   // move is used.
                   HWND bar2 = ::GetDlgItem(d.m_hWnd, AFX_IDW_TOOLBAR);
                   nextEnabledAtEnd = static_cast<BOOL>(::SendMessage(bar2, TB_ISBUTTONENABLED, ID_NEXT_ITEM, 0));
                   d.Click(CDlgItemProps::kGeneral, IDC_GENERAL_FOLDER);
                 },
                 Press(ID_CANCEL_CHANGES)}),
            IDCANCEL);
  EXPECT_FALSE(prevEnabled);
  EXPECT_FALSE(nextEnabledAtEnd);
  EXPECT_TRUE(first->GetHideInToDoThisTask());
  EXPECT_TRUE(second->GetHideInToDoThisTask());
  // Each Next made the task it left final, so Cancel has just the third task's click to take back.
  EXPECT_FALSE(third->GetHideInToDoThisTask()) << "Cancel restores the task shown";
  ExpectMemoryMatchesFile("after paging and Cancel");
  // The dialog writes the task it ended on into the caller's record, so the page can follow it.
  EXPECT_EQ(record.pItem, third);
}

TEST_F(DlgItemPropsTest, APageThatDoesNotMoveKeepsTheSavedTaskAndCancelThenKeepsItToo) {
  CTodoItem* only = AddTask(u"Only");
  PageHost page({only});
  ADJACENT_ITEM_DATA record = page.Record(0);
  // Next is enabled by this flag, so the dialog saves and asks the page to move before it learns
  // that there is no further row.
  record.bHasNext = TRUE;  // the page says there is one, then finds none
  EXPECT_EQ(Run(record, {[&](CPropsSteps& d) {
                           d.Click(CDlgItemProps::kGeneral, IDC_GENERAL_FOLDER);
                           d.Press(ID_NEXT_ITEM);
                           EXPECT_EQ(d.GetItem(), only);
                         },
                         Press(ID_CANCEL_CHANGES)}),
            IDCANCEL);
  // The save made by Next becomes the state that Cancel goes back to, even though the dialog still
  // shows the same task.
  EXPECT_TRUE(only->GetHideInToDoThisTask()) << "saved by Next, not undone by Cancel";
  ExpectMemoryMatchesFile("after Next without a move");
}

TEST_F(DlgItemPropsTest, CancelWritesNothingAndPutsTheTaskBack) {
  CTodoItem* task = AddTask(u"Paint the fence");
  Link(task, AddContext(u"Garden"));
  AddContext(u"Shop");
  const std::string before = FileSnapshot();
  const std::string memory = Snapshot(m_tree.get());
  EXPECT_EQ(Run(task, {[&](CPropsSteps& d) {
                         d.Click(CDlgItemProps::kGeneral, IDC_GENERAL_FOLDER);
                         // Garden is linked already and stands in the first row, so the tap
                         // removes a stored link; Cancel has to bring it back as stored and not as
                         // new.
                         d.CheckFirstContext();  // unchecks Garden
                         d.TypeNote(u"Never saved");
                       },
                       Press(IDCANCEL)}),
            IDCANCEL);
  EXPECT_EQ(FileSnapshot(), before);
  EXPECT_EQ(Snapshot(m_tree.get()), memory);
  EXPECT_EQ(FileRows("Notes"), 0);
  // The links put back are the stored ones: opening again and OK writes nothing.
  const LONGLONG version = NextVersion();
  // A link put back as new, or one still marked deleted, would be written by this OK and take a
  // version stamp, which the next line rules out.
  EXPECT_EQ(Run(task, {Press(IDOK)}), IDOK);
  EXPECT_EQ(NextVersion(), version);
}

}  // namespace
}  // namespace vorbel::test
