// The pages of the options dialog on their own, driven by taps and list
// choices: what each shows of the settings, what each control writes into
// them, the fallbacks for stored values the lists do not hold, the enabled
// states, the reset buttons, the font sizes of the General page, the reset of
// every task's importance and urgency, and the Appearance page's panels.
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "tests/ui/OptionsTestSupport.h"

namespace vorbel::test {
namespace {

// Drives single options pages through their child windows and compares what the controls show with
// what is stored. A page test first sets the stored values whose effect it wants to see, then
// calls ShowPage, taps or chooses in the controls, and reads both sides back. The General page and
// the colours and format switches of the Appearance page live in the settings of GetAppContext().
// The To-Do List page, the Project Items page and the two label switches of the Appearance page
// live behind Config(). Values meant to affect the first display have to be stored before ShowPage
// runs.
class OptionsPagesTest : public OptionsTest {
 protected:
  // GetDlgItem searches direct children only. The controls inside an appearance panel are
  // therefore looked up with the panel as the first argument, not the page, and the same id can be
  // used in several panels.
  HWND Item(CWnd& page, int id) { return ::GetDlgItem(page.GetSafeHwnd(), id); }
  // Returns the text of the selected row, or an empty string when nothing is selected, since the
  // buffer starts zeroed and is then left alone. CB_GETLBTEXT is given no buffer size, so a row
  // must fit in 255 characters and its terminator.
  static std::u16string ListText(HWND list) {
    const int selected = Selected(list);
    TCHAR text[256] = {};
    if (selected >= 0) ::SendMessage(list, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text));
    return text;
  }
  // Gives the window's outer rectangle in the client coordinates of parent. The count of 2 makes
  // MapWindowPoints treat the RECT as two points, so both corners are converted from the screen.
  // Results no longer depend on where the parent lies, which lets positions in different pages or
  // panels be compared.
  static RECT RectIn(HWND window, HWND parent) {
    RECT rc{};
    ::GetWindowRect(window, &rc);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&rc), 2);
    return rc;
  }

  // ShowPage receives the holder of the page to show, and the test can reach the page through it
  // afterwards, as with general_->LoadSettings(). The holders are fixture members, so they outlive
  // the references used in a test body.
  std::unique_ptr<CPnlOptionsGeneral> general_;
  std::unique_ptr<CPnlOptionsTodoList> todoList_;
  std::unique_ptr<CPnlOptionsProjectItems> projectItems_;
  std::unique_ptr<CPnlOptionsAppearance> appearance_;
};

// --- General ---------------------------------------------------------------------

TEST_F(OptionsPagesTest, FontSizesFollowTheScreensPixelsPerInch) {
  // Needs no window, because FontSizes takes the fine-steps flag and the pixels per inch as
  // arguments.
  const auto ordinary = CPnlOptionsGeneral::FontSizes(FALSE, 96);
  std::vector<std::u16string> texts;
  std::vector<int> heights;
  for (const auto& size : ordinary) {
    texts.emplace_back(size.text.GetString());
    heights.push_back(size.height);
  }
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12"}));
  // A height is the point size times 96 / 72, rounded to the nearest pixel and negated. 7 points
  // give 9.33 and so -9, while 8 points give 10.67 and so -11. The negative sign is the Windows
  // convention for character height without internal leading.
  EXPECT_EQ(heights, (std::vector<int>{-7, -8, -9, -11, -12, -13, -15, -16}));
  const auto fine = CPnlOptionsGeneral::FontSizes(TRUE, 96);
  // An assertion that stops the test, since the lines below index up to fine[5].
  ASSERT_GE(fine.size(), 6u);
  EXPECT_EQ(std::u16string(fine[0].text), u"2");
  EXPECT_EQ(std::u16string(fine[1].text), u"2.5");
  EXPECT_EQ(fine[1].height, -3);  // 3.33 rounds down
  EXPECT_EQ(std::u16string(fine[3].text), u"3.5");
  EXPECT_EQ(std::u16string(fine[5].text), u"5");
  // Five entries come before \"5\" at index 5, which leaves eight places from there on, as many as
  // the ordinary list has.
  EXPECT_EQ(fine.size(), 13u);
}

// Mixes values the lists hold with values they lack, all stored before the page is shown, so one
// display covers both the plain case and the fallbacks.
TEST_F(OptionsPagesTest, GeneralShowsTheSettingsAndFallsBackForValuesItsListsLack) {
  CAppSettings& s = GetAppContext().GetSettings();
  s.m_bShowAppTitle = 1;
  s.m_bUseTomorrow = 0;
  s.m_nTodoRecurClickAction = 2;
  s.m_nTodoDueClickAction = 7;        // beyond the list
  s.m_strItemFontName = u"No Such Face";
  s.m_nItemFontSize = -99;            // no entry has it
  s.m_nShowRecurSignEnabled = 1;
  CPnlOptionsGeneral& page = ShowPage(general_, IDD_PNL_OPTIONS_GENERAL);
  // The two day controls mirror one setting: with m_bUseTomorrow at 0 the today control is the
  // checked one.
  EXPECT_TRUE(Checked(Item(page, IDC_GENERAL_SHOW_CAPTION)));
  EXPECT_FALSE(Checked(Item(page, IDC_GENERAL_USE_TOMORROW)));
  EXPECT_TRUE(Checked(Item(page, IDC_GENERAL_USE_TODAY)));
  EXPECT_EQ(ListText(Item(page, IDC_GENERAL_TODO_RECUR_TAP)), u"shows pattern properties");
  // The stored 7 has no row, so the first row is selected instead of leaving the list blank.
  EXPECT_EQ(Selected(Item(page, IDC_GENERAL_TODO_DUE_TAP)), 0);
  // The default face when the host has it, else the first.
  const int tahoma = static_cast<int>(
      ::SendMessage(Item(page, IDC_GENERAL_ITEM_FONT), CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(u"Tahoma")));
  // CB_FINDSTRINGEXACT returns -1 when the face is missing, so the expected row depends on the
  // fonts of the host.
  EXPECT_EQ(Selected(Item(page, IDC_GENERAL_ITEM_FONT)), tahoma < 0 ? 0 : tahoma);
  // An unknown size falls back to the second row, unlike the click action above, which falls back
  // to the first.
  EXPECT_EQ(Selected(Item(page, IDC_GENERAL_ITEM_SIZE)), 1);
  EXPECT_EQ(s.m_nItemFontSize, -99);  // replaced only when a size is picked
  EXPECT_EQ(ListText(Item(page, IDC_GENERAL_DATA_FILE)), u"Prompt on startup");
  EXPECT_TRUE(::IsWindowVisible(Item(page, IDC_GENERAL_TODO_RECUR_TAP)));
}

// No OK button or save call comes between a tap and its check, so the values must have been
// written by the control's own notification.
TEST_F(OptionsPagesTest, GeneralWritesEveryChangeIntoTheSettingsAtOnce) {
  CAppSettings& s = GetAppContext().GetSettings();
  CPnlOptionsGeneral& page = ShowPage(general_, IDD_PNL_OPTIONS_GENERAL);
  // Pairs a control with the setting it writes through a pointer to member, so one loop can serve
  // all the boxes and a new box needs only a row in the table.
  struct Box {
    int id;
    BOOL CAppSettings::*setting;
  };
  const Box boxes[] = {{IDC_GENERAL_SHOW_CAPTION, &CAppSettings::m_bShowAppTitle},
                       {IDC_GENERAL_LEFT_MENUS, &CAppSettings::m_bLeftHandPopupMenus},
                       {IDC_GENERAL_USE_YESTERDAY, &CAppSettings::m_bUseYesterday},
                       {IDC_GENERAL_NO_CRADLED_REMINDERS, &CAppSettings::m_bNoRemindersIfCradled}};
  for (const Box& box : boxes) {
    // The expected value is derived from the state before the tap, so the loop holds whatever the
    // defaults are. The stored result must be exactly 0 or 1.
    const BOOL before = s.*box.setting;
    TapControl(Item(page, box.id));
    EXPECT_EQ(s.*box.setting, before ? 0 : 1) << "check box " << box.id;
  }
  Choose(Item(page, IDC_GENERAL_PLACE_NOTE_TAP), 2);
  EXPECT_EQ(s.m_nPlaceNoteClickAction, 2);
  Choose(Item(page, IDC_GENERAL_TODO_REMINDER_TAP), 1);
  EXPECT_EQ(s.m_nTodoReminderClickAction, 1);
  // The last row is taken by count because the test does not fix the length of the list. What gets
  // stored is the row's item data, not its index or its text.
  const int last = static_cast<int>(::SendMessage(Item(page, IDC_GENERAL_NOTE_SIZE), CB_GETCOUNT, 0, 0)) - 1;
  Choose(Item(page, IDC_GENERAL_NOTE_SIZE), last);
  EXPECT_EQ(s.m_nNoteFontSize,
            static_cast<int>(::SendMessage(Item(page, IDC_GENERAL_NOTE_SIZE), CB_GETITEMDATA, last, 0)));
  Choose(Item(page, IDC_GENERAL_ITEM_FONT), 0);
  EXPECT_EQ(std::u16string(s.m_strItemFontName), ListText(Item(page, IDC_GENERAL_ITEM_FONT)));
}

// Covers the three things the list can stand for: a named file, the last used file and a prompt.
// It follows how m_strDefDataFile and m_bOpenLastUsed change together as the choice moves between
// them.
TEST_F(OptionsPagesTest, GeneralListsTheOpenFileOnceAndFollowsTheDataFileRules) {
  CFailingStore& store = UseDataFile();
  CAppSettings& s = GetAppContext().GetSettings();
  std::u16string upper = store.GetFilePath();
  // Upper-cases the letters a to z only: 'a' is 97 and becomes 65, 'A'. The result names the same
  // file in a different spelling, which the page has to recognise as one entry.
  for (char16_t& c : upper) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  s.AddKnownDataFile(upper.c_str());
  s.AddKnownDataFile(u"\\Cards\\Home.vbd");
  s.m_strDefDataFile = store.GetFilePath();  // another spelling of the listed path
  CPnlOptionsGeneral& page = ShowPage(general_, IDD_PNL_OPTIONS_GENERAL);
  HWND list = Item(page, IDC_GENERAL_DATA_FILE);
  // Comparing paths with regard to case would list the open file a second time and give 5.
  EXPECT_EQ(::SendMessage(list, CB_GETCOUNT, 0, 0), 4);  // two fixed entries and two files
  // On the high-resolution screen too the open list has room for several rows.
  RECT dropped{}, field{};
  ::SendMessage(list, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  ::GetWindowRect(list, &field);
  EXPECT_GE((dropped.bottom - dropped.top) - (field.bottom - field.top),
            5 * ::SendMessage(list, CB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(ListText(list), upper);
  // Showing the page already changes the setting: the stored path takes over the spelling of the
  // matching list row.
  EXPECT_EQ(std::u16string(s.m_strDefDataFile), upper);

  // The rows are found by their text, with -1 starting the search at the top, so the test does not
  // rely on the order of the list.
  Choose(list, static_cast<int>(::SendMessage(list, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(u"Last used"))));
  EXPECT_TRUE(s.m_bOpenLastUsed);
  EXPECT_EQ(std::u16string(s.m_strDefDataFile), upper);  // kept, and shown again next time
  // Reading the settings again selects the named file although m_bOpenLastUsed is still set, so a
  // stored path that is in the list takes precedence in what is shown.
  general_->LoadSettings();
  EXPECT_EQ(ListText(list), upper);

  // Picking a file has to clear m_bOpenLastUsed as well as store the path, because the choice
  // before it left the flag set.
  Choose(list, static_cast<int>(::SendMessage(list, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(u"\\Cards\\Home.vbd"))));
  EXPECT_FALSE(s.m_bOpenLastUsed);
  EXPECT_EQ(std::u16string(s.m_strDefDataFile), u"\\Cards\\Home.vbd");
  Choose(list, static_cast<int>(::SendMessage(list, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(u"Prompt on startup"))));
  // The prompt has no flag of its own. It is stored as an empty path together with a cleared
  // m_bOpenLastUsed.
  EXPECT_TRUE(s.m_strDefDataFile.IsEmpty());
  EXPECT_FALSE(s.m_bOpenLastUsed);
}

// Values are set in two groups before the reset: display and behaviour settings that must return
// to their defaults, and sync values that must come through unchanged.
TEST_F(OptionsPagesTest, GeneralResetDefaultsLeavesTheSyncSecurityAndLoginsAlone) {
  CAppSettings& s = GetAppContext().GetSettings();
  s.m_bShowAppTitle = 1;
  s.m_nTodoNoteClickAction = 2;
  s.m_strItemFontName = u"DejaVu Serif";
  s.m_nDeletedItemsTTL = 5;
  s.m_nUseInsecureInetSync = 1;  // chosen by the person on the sync page
  s.m_bSaveCredentials = 0;
  s.m_strServer = u"sync.example.org";
  s.m_strUID = u"ann";
  s.m_strPWD = u"secret";
  s.m_dtLastInetSync = 45000.5;
  CPnlOptionsGeneral& page = ShowPage(general_, IDD_PNL_OPTIONS_GENERAL);
  TapControl(Item(page, IDC_GENERAL_RESET));
  EXPECT_FALSE(s.m_bShowAppTitle);
  EXPECT_EQ(s.m_nTodoNoteClickAction, 1);
  EXPECT_EQ(std::u16string(s.m_strItemFontName), u"Tahoma");
  EXPECT_EQ(s.m_nDeletedItemsTTL, CAppSettings::kDefaultDeletedItemsTTL);
  // The reset has to refresh the controls too. Otherwise the page would go on showing the old
  // values beside the new settings.
  EXPECT_FALSE(Checked(Item(page, IDC_GENERAL_SHOW_CAPTION)));
  EXPECT_EQ(Selected(Item(page, IDC_GENERAL_TODO_NOTE_TAP)), 1);
  EXPECT_EQ(s.m_nUseInsecureInetSync, 1);
  EXPECT_FALSE(s.m_bSaveCredentials);
  EXPECT_EQ(std::u16string(s.m_strServer), u"sync.example.org");
  EXPECT_EQ(std::u16string(s.m_strUID), u"ann");
  EXPECT_EQ(std::u16string(s.m_strPWD), u"secret");
  EXPECT_DOUBLE_EQ(s.m_dtLastInetSync, 45000.5);
}

// Shows the page twice, once with the row and once without, and compares positions. The positions
// of the first page are copied into plain values before general_ is passed to ShowPage again, so
// nothing later needs the first page.
TEST_F(OptionsPagesTest, GeneralWithoutTheRecurrenceSignHidesItsRowAndClosesTheGap) {
  GetAppContext().GetSettings().m_nShowRecurSignEnabled = 1;
  CPnlOptionsGeneral& shown = ShowPage(general_, IDD_PNL_OPTIONS_GENERAL);
  const RECT list = RectIn(Item(shown, IDC_GENERAL_TODO_RECUR_TAP), shown.m_hWnd);
  const int before = RectIn(Item(shown, IDC_GENERAL_TODO_REMINDER_TAP), shown.m_hWnd).top;
  const int beforeReset = RectIn(Item(shown, IDC_GENERAL_RESET), shown.m_hWnd).top;

  GetAppContext().GetSettings().m_nShowRecurSignEnabled = 0;
  CPnlOptionsGeneral& hidden = ShowPage(general_, IDD_PNL_OPTIONS_GENERAL);
  EXPECT_FALSE(::IsWindowVisible(Item(hidden, IDC_GENERAL_TODO_RECUR_TAP)));
  EXPECT_FALSE(::IsWindowVisible(Item(hidden, IDC_GENERAL_RECUR_TAP_LABEL)));
  // The shift is the distance from the hidden row to the next one. With the recurrence list at 100
  // and the reminder list at 124 it is 24, so the reminder list must land on 100. The reset button
  // further down has to move by the same 24, which shows that the whole remainder of the page
  // closes up.
  const int shift = before - list.top;  // the next row takes the hidden row's place
  EXPECT_EQ(RectIn(Item(hidden, IDC_GENERAL_TODO_REMINDER_TAP), hidden.m_hWnd).top, before - shift);
  EXPECT_EQ(RectIn(Item(hidden, IDC_GENERAL_RESET), hidden.m_hWnd).top, beforeReset - shift);
}

// --- To-Do List --------------------------------------------------------------------

TEST_F(OptionsPagesTest, TodoListShowsTheWeightsAndGreysTheScoreForHierarchicalPriority) {
  CFailingStore& store = UseDataFile();
  // Writes the raw property past the page, so the bad value is met on reading. The slider then
  // stands at 3000, not at 7000 or at an end of its range.
  ASSERT_EQ(store.SetPropertyInt(u"DDW", 7000, FALSE), S_OK);  // outside the range: the default
  CPnlOptionsTodoList& page = ShowPage(todoList_, IDD_PNL_OPTIONS_TODO_LIST);
  EXPECT_TRUE(Checked(Item(page, IDC_TODOLIST_HIERARCHICAL)));
  // Slider positions are thousandths of a weight: 3000 stands for 3.0, and the drag to 1234 below
  // is stored as 1.234.
  EXPECT_EQ(::SendMessage(Item(page, IDC_TODOLIST_DUE_WEIGHT), TBM_GETPOS, 0, 0), 3000);
  EXPECT_EQ(::SendMessage(Item(page, IDC_TODOLIST_START_WEIGHT), TBM_GETPOS, 0, 0), 2000);
  EXPECT_EQ(::SendMessage(Item(page, IDC_TODOLIST_GOAL_WEIGHT), TBM_GETPOS, 0, 0), 5000);
  EXPECT_EQ(Selected(Item(page, IDC_TODOLIST_METHOD)), 2);
  // These controls matter only for the computed order, so they are checked as a group, grey under
  // hierarchical priority and enabled once the computed order is picked. The dependency option and
  // the task reset stay usable in both cases.
  const int score[] = {IDC_TODOLIST_METHOD_LABEL, IDC_TODOLIST_METHOD,      IDC_TODOLIST_RESTORE,
                       IDC_TODOLIST_WEIGHTS,      IDC_TODOLIST_DUE_WEIGHT,  IDC_TODOLIST_START_WEIGHT,
                       IDC_TODOLIST_GOAL_WEIGHT,  IDC_TODOLIST_DUE_LABEL,   IDC_TODOLIST_OVERDUE_BOOST};
  for (int id : score) EXPECT_FALSE(::IsWindowEnabled(Item(page, id))) << id;
  EXPECT_TRUE(::IsWindowEnabled(Item(page, IDC_TODOLIST_IGNORE_DEPS)));
  EXPECT_TRUE(::IsWindowEnabled(Item(page, IDC_TODOLIST_RESET_TASKS)));

  TapControl(Item(page, IDC_TODOLIST_COMPUTED));
  EXPECT_EQ(Config().GetSortType(), 1);
  EXPECT_TRUE(Checked(Item(page, IDC_TODOLIST_COMPUTED)));
  EXPECT_FALSE(Checked(Item(page, IDC_TODOLIST_HIERARCHICAL)));  // one choice of the two
  for (int id : score) EXPECT_TRUE(::IsWindowEnabled(Item(page, id))) << id;
  // A drag changes the weight while the thumb moves, not only on release.
  Drag(Item(page, IDC_TODOLIST_GOAL_WEIGHT), 1234);
  EXPECT_DOUBLE_EQ(Config().GetWeeklyGoalWeight(), 1.234);
  Choose(Item(page, IDC_TODOLIST_METHOD), 0);
  EXPECT_EQ(Config().GetComputedSortPriority(), 0);
  TapControl(Item(page, IDC_TODOLIST_IGNORE_DEPS));
  EXPECT_TRUE(Config().GetIgnoreDependencies());
}

TEST_F(OptionsPagesTest, TodoListRestoreDefaultKeepsTheOrderAndTheDependencyOption) {
  // Everything here is set away from what the restore gives, so a value that stays can be told
  // from one that was reset. The order and the dependency option belong to the first kind, the
  // boost, method and weight to the second.
  Config().SetSortType(1);
  Config().SetIgnoreDependencies(TRUE);
  Config().SetOverdueBoost(TRUE);
  Config().SetComputedSortPriority(1);
  Config().SetDueDateWeight(0.5);
  CPnlOptionsTodoList& page = ShowPage(todoList_, IDD_PNL_OPTIONS_TODO_LIST);
  EXPECT_TRUE(Checked(Item(page, IDC_TODOLIST_OVERDUE_BOOST)));
  TapControl(Item(page, IDC_TODOLIST_RESTORE));
  EXPECT_FALSE(Config().GetOverdueBoost());
  EXPECT_FALSE(Checked(Item(page, IDC_TODOLIST_OVERDUE_BOOST)));
  EXPECT_EQ(Config().GetComputedSortPriority(), 2);
  EXPECT_DOUBLE_EQ(Config().GetDueDateWeight(), 3.0);
  // The thumb has to follow the restored weight of 3.0, since a slider left at 500 would no longer
  // match the configuration.
  EXPECT_EQ(::SendMessage(Item(page, IDC_TODOLIST_DUE_WEIGHT), TBM_GETPOS, 0, 0), 3000);
  EXPECT_EQ(Config().GetSortType(), 1);
  EXPECT_TRUE(Config().GetIgnoreDependencies());
  EXPECT_TRUE(Checked(Item(page, IDC_TODOLIST_COMPUTED)));
}

// Runs the reset twice on the same two tasks, answering No and then Yes, with one task off the
// default importance and one already on it.
TEST_F(OptionsPagesTest, ResettingAllTasksAsksFirstAndSavesOnlyTasksThatChange) {
  CFailingStore& store = UseDataFile();
  CTodoTree tree;
  // Saves each task before adding it to the tree, so the tree and the data file start out equal.
  // The lambda uses EXPECT because the ASSERT macros return without a value and cannot be used in
  // a function that returns a pointer.
  auto addTask = [&](LPCTSTR caption, LONG importance) {
    auto* task = new CTodoItem(nullptr);
    task->SetCaption(caption);
    task->SetImportance(importance);
    EXPECT_EQ(task->CreateUID(), S_OK);
    EXPECT_EQ(store.SaveTodoItem(task, TRUE), S_OK);
    tree.Add(task);
    return task;
  };
  CTodoItem* urgent = addTask(u"Pay rent", 180);
  CTodoItem* normal = addTask(u"Water plants", 100);
  // The page finds the tasks through the application context, so the local tree must be lent
  // before the reset is tapped.
  GetAppContext().LendTodoTree(&tree);
  // Taken after the first save, so a later difference would mean the unchanged task had been saved
  // again.
  const LONGLONG normalVer = normal->GetVer();
  CPnlOptionsTodoList& page = ShowPage(todoList_, IDD_PNL_OPTIONS_TODO_LIST);

  AnswerMessages(IDNO);
  TapControl(Item(page, IDC_TODOLIST_RESET_TASKS));
  // After No there is the question alone and no completion message.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(urgent->GetImportance(), 180);

  AnswerMessages(IDYES);
  TapControl(Item(page, IDC_TODOLIST_RESET_TASKS));
  // messages_ keeps the question from the first round, so the second round adds entries 1 and 2,
  // and the completion message is at index 2.
  ASSERT_EQ(messages_.size(), 3u);  // the question and the completion message
  EXPECT_NE(messages_[2].find(u"were set to their default value"), std::u16string::npos);
  EXPECT_EQ(urgent->GetImportance(), 100);
  EXPECT_EQ(normal->GetVer(), normalVer);  // nothing to change, nothing saved
  // Read into a separate item from the store, which shows that the new importance reached the data
  // file and not just the task in memory.
  CTodoItem stored(nullptr);
  ASSERT_EQ(store.GetTodoItem(urgent->GetID(), &stored, FALSE, FALSE, FALSE, FALSE), S_OK);
  EXPECT_EQ(stored.GetImportance(), 100);
  // The tree is a local variable, so the context has to let go of it before the tree is destroyed
  // at the end of the test.
  GetAppContext().SetTodoTree(nullptr);
}

// --- Project Items -------------------------------------------------------------------

TEST_F(OptionsPagesTest, ProjectItemsSampleFollowsEveryControl) {
  Config().SetEncodeProjectName(TRUE);
  CPnlOptionsProjectItems& page = ShowPage(projectItems_, IDD_PNL_OPTIONS_PROJECT_ITEMS);
  HWND sample = Item(page, IDC_PROJECT_SAMPLE);
  // The sample is prefix, project, suffix and task in a row: \"[Prj:\", \"Project XX\", \"] - \"
  // and \"Start 1st Draft\".
  EXPECT_EQ(TextOf(sample), u"[Prj:Project XX] - Start 1st Draft");
  Choose(Item(page, IDC_PROJECT_NOTATION), 1);
  EXPECT_FALSE(Config().GetPrefixNotation());
  // The other notation moves the task to the front but keeps prefix, project and suffix in their
  // order, so the suffix now ends the text.
  EXPECT_EQ(TextOf(sample), u"Start 1st Draft[Prj:Project XX] - ");
  Choose(Item(page, IDC_PROJECT_LEVEL), 1);
  EXPECT_TRUE(Config().GetEncodeTopLevelProject());
  EXPECT_EQ(TextOf(sample), u"Start 1st Draft[Prj:Work Life] - ");
  Choose(Item(page, IDC_PROJECT_NOTATION), 0);
  Erase(Item(page, IDC_PROJECT_END));
  // An empty suffix is accepted as it is and not replaced by the default, so project and task run
  // together.
  EXPECT_EQ(TextOf(sample), u"[Prj:Work LifeStart 1st Draft");
  EXPECT_EQ(std::u16string(CBstr(Config().GetProjectSuffix()).Text()), u"");
  // At most 30 characters can be typed.
  TypeInto(Item(page, IDC_PROJECT_START), std::u16string(40, u'x'));
  // Exactly 30 characters, all x, also shows that the typed text replaced the former prefix
  // instead of being added to it.
  EXPECT_EQ(std::u16string(CBstr(Config().GetProjectPrefix()).Text()), std::u16string(30, u'x'));
}

TEST_F(OptionsPagesTest, ProjectItemsGreysEverythingButItsSwitchAndRestoreSwitchesItOn) {
  Config().SetEncodeProjectName(TRUE);
  // A prefix other than the default, so that the restore at the end has something visible to undo.
  Config().SetProjectPrefix(SysAllocString(u"<<"));
  CPnlOptionsProjectItems& page = ShowPage(projectItems_, IDD_PNL_OPTIONS_PROJECT_ITEMS);
  TapControl(Item(page, IDC_PROJECT_ENCODE));
  EXPECT_FALSE(Config().GetEncodeProjectName());
  // Walks all direct children rather than a list of ids, so a control added to the page later is
  // covered too. IsWindowEnabled is compared with FALSE first because it promises only a nonzero
  // value, not 1.
  for (HWND child = ::GetWindow(page.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    EXPECT_EQ(::IsWindowEnabled(child) != FALSE, child == Item(page, IDC_PROJECT_ENCODE)) << ::GetDlgCtrlID(child);
  TapControl(Item(page, IDC_PROJECT_ENCODE));
  for (HWND child = ::GetWindow(page.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    EXPECT_TRUE(::IsWindowEnabled(child)) << ::GetDlgCtrlID(child);

  // With the switch off the restore button is grey as well, and a disabled window takes no mouse
  // input. The click is therefore delivered to the page as the WM_COMMAND the button would send.
  TapControl(Item(page, IDC_PROJECT_ENCODE));  // off again
  ::SendMessage(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PROJECT_RESTORE, BN_CLICKED),
                reinterpret_cast<LPARAM>(Item(page, IDC_PROJECT_RESTORE)));
  PumpMessages();
  EXPECT_TRUE(Config().GetEncodeProjectName());
  EXPECT_TRUE(Checked(Item(page, IDC_PROJECT_ENCODE)));
  EXPECT_TRUE(::IsWindowEnabled(Item(page, IDC_PROJECT_START)));
  EXPECT_EQ(TextOf(Item(page, IDC_PROJECT_START)), u"[Prj:");
  EXPECT_EQ(TextOf(Item(page, IDC_PROJECT_SAMPLE)), u"[Prj:Project XX] - Start 1st Draft");
}

// --- Appearance ---------------------------------------------------------------------

TEST_F(OptionsPagesTest, AppearancePanelsShowOnlyTheSettingsOfTheirKind) {
  CPnlOptionsAppearance& page = ShowPage(appearance_, IDD_PNL_OPTIONS_APPEARANCE);
  auto height = [](CWnd& panel) {
    RECT rc{};
    panel.GetWindowRect(&rc);
    return rc.bottom - rc.top;
  };
  // The panels are picked by fixed index, so the test depends on their order: 0 is overdue, 4 is
  // project and 6 is folder.
  CPnlDisplayFormat& overdue = page.GetPanel(0);
  CPnlDisplayFormat& project = page.GetPanel(4);
  CPnlDisplayFormat& folder = page.GetPanel(6);
  // Captures this because Item is a member function of the fixture.
  auto shown = [this](CWnd& panel, int id) { return ::IsWindowVisible(Item(panel, id)) != FALSE; };
  EXPECT_TRUE(shown(overdue, IDC_FORMAT_UNDERLINE));
  EXPECT_FALSE(shown(overdue, IDC_FORMAT_STRIKEOUT));
  EXPECT_FALSE(shown(overdue, IDC_FORMAT_BOLD));
  for (int id : {IDC_FORMAT_UNDERLINE, IDC_FORMAT_STRIKEOUT, IDC_FORMAT_DUE_LABEL, IDC_FORMAT_BOLD, IDC_FORMAT_DUE_COLOR})
    EXPECT_FALSE(shown(project, id)) << id;
  // Item and back colour moved to the left, where the due and item colour were.
  const RECT dueButton = RectIn(Item(overdue, IDC_FORMAT_DUE_COLOR), overdue.m_hWnd);
  // Each position is relative to its own panel, so equal left values mean the same column even
  // though the panels lie at different places on the page.
  EXPECT_EQ(RectIn(Item(project, IDC_FORMAT_ITEM_COLOR), project.m_hWnd).left, dueButton.left);
  EXPECT_EQ(RectIn(Item(project, IDC_FORMAT_BACK_COLOR), project.m_hWnd).left,
            RectIn(Item(overdue, IDC_FORMAT_ITEM_COLOR), overdue.m_hWnd).left);
  EXPECT_TRUE(shown(folder, IDC_FORMAT_BOLD));
  EXPECT_FALSE(shown(folder, IDC_FORMAT_UNDERLINE));
  // The strikeout box is hidden on the overdue panel, but a hidden window keeps its rectangle and
  // can still be measured. If the rows lie 20 pixels apart, the project panel must be 40 shorter
  // than the overdue one and the folder panel 20 shorter.
  const int rowStep = RectIn(Item(overdue, IDC_FORMAT_STRIKEOUT), overdue.m_hWnd).top -
                      RectIn(Item(overdue, IDC_FORMAT_UNDERLINE), overdue.m_hWnd).top;
  EXPECT_EQ(height(overdue) - height(project), 2 * rowStep);
  EXPECT_EQ(height(overdue) - height(folder), rowStep);
  // The bold row lies where the first row was.
  EXPECT_EQ(RectIn(Item(folder, IDC_FORMAT_BOLD), folder.m_hWnd).top,
            RectIn(Item(overdue, IDC_FORMAT_UNDERLINE), overdue.m_hWnd).top);
}

TEST_F(OptionsPagesTest, AppearanceEditsColoursAndSwitchesAndResetsOnlyThem) {
  CAppSettings& s = GetAppContext().GetSettings();
  CPnlOptionsAppearance& page = ShowPage(appearance_, IDD_PNL_OPTIONS_APPEARANCE);
  // This box shows the opposite of its setting: unchecking it turns GetShowFixedLabels on, and at
  // the end of the test it is still unchecked while the setting is on.
  EXPECT_TRUE(Checked(Item(page, IDC_APPEARANCE_ICONS_RIGHT)));
  TapControl(Item(page, IDC_APPEARANCE_ICONS_RIGHT));
  EXPECT_TRUE(Config().GetShowFixedLabels());
  TapControl(Item(page, IDC_APPEARANCE_VARIABLE_LABELS));
  EXPECT_TRUE(Config().GetShowFixedDueLabels());

  // The reference is used again after the reset, so the reset has to update the existing panel.
  CPnlDisplayFormat& completed = page.GetPanel(3);
  TapControl(Item(completed, IDC_FORMAT_STRIKEOUT));
  EXPECT_FALSE(s.m_bStrikeoutCompleteTasks);
  TapControl(Item(page.GetPanel(0), IDC_FORMAT_DUE_LABEL));
  EXPECT_FALSE(s.m_bDrawOverDueText);
  // A colour chosen in the colour dialog; a cancelled choice keeps the colour.
  platform::ScopedDialogAutoAnswer chosen([](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
    platform::DialogAnswer answer;
    answer.color = RGB(1, 2, 3);
    // Only the colour dialog gets this answer. For other kinds of dialog the empty optional gives
    // none.
    if (q.kind != platform::DialogKind::kColor) return std::nullopt;
    return answer;
  });
  TapControl(Item(page.GetPanel(1), IDC_FORMAT_DUE_COLOR));
  EXPECT_EQ(s.m_crNeardueUnderlineColor, RGB(1, 2, 3));
  platform::ScopedDialogAutoAnswer cancelled([](const platform::DialogQuestion&) -> std::optional<platform::DialogAnswer> {
    platform::DialogAnswer answer;
    answer.button = IDCANCEL;
    return answer;
  });
  TapControl(Item(page.GetPanel(1), IDC_FORMAT_DUE_COLOR));
  EXPECT_EQ(s.m_crNeardueUnderlineColor, RGB(1, 2, 3));

  ::SendMessage(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_APPEARANCE_RESET, BN_CLICKED),
                reinterpret_cast<LPARAM>(Item(page, IDC_APPEARANCE_RESET)));
  PumpMessages();
  // A COLORREF holds blue, green and red from the high byte down, so 0x000008DE is red 0xDE, green
  // 0x08 and blue 0, and 0x00F77B39 is red 0x39, green 0x7B and blue 0xF7.
  EXPECT_EQ(s.m_crOverdueUnderlineColor, 0x000008DEu);
  EXPECT_EQ(s.m_crNeardueUnderlineColor, 0x00007BE7u);
  EXPECT_EQ(s.m_crDueUnderlineColor, 0x00F77B39u);
  // Covers the label box of panel 0, which was switched off above, along with the three that were
  // not touched.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Checked(Item(page.GetPanel(i), IDC_FORMAT_DUE_LABEL))) << i;
  EXPECT_TRUE(Checked(Item(completed, IDC_FORMAT_STRIKEOUT)));
  // The file's two switches are not the reset's.
  EXPECT_TRUE(Config().GetShowFixedLabels());
  EXPECT_FALSE(Checked(Item(page, IDC_APPEARANCE_ICONS_RIGHT)));
}

}  // namespace
}  // namespace vorbel::test
