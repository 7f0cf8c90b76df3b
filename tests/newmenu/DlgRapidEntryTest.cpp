// The quick entry dialog in process on the offscreen screen, with no main
// program: tasks written into the data file with their note, due moment,
// contexts and reminder; the parent list and the parent's contexts; a failed
// write that leaves the file as it was and the typed values in place; the
// context picker; the remembered values; and the pictures.
#include "newmenu/DlgRapidEntry.h"
#include "newmenu/RapidEntrySettings.h"
#include "newmenu/RapidTaskEntry.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/gdi/ImageListApi.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/newmenu.rh"
#include "storage/MessageBoxHost.h"
#include "tests/newmenu/QuickEntryTestSupport.h"
#include "tests/storage/RefusingCommitStore.h"
#include "tests/ui/CheckListTaps.h"
#include "tests/ui/DialogTestSupport.h"

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

namespace vorbel::test {
namespace {

using quickentry_test::MakeDataFile;
using quickentry_test::Remember;

class CEntrySteps : public ui_test::CSteppedDialog<CEntrySteps, CDlgRapidEntry> {
 public:
  using CSteppedDialog::CSteppedDialog;
  using CDlgRapidEntry::ShowDataFile;
  HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
  HWND PanelItem(int id) const { return GetPlacesPanel() ? ::GetDlgItem(GetPlacesPanel()->m_hWnd, id) : nullptr; }
};

class DlgRapidEntryTest : public DialogTest, public IMessageBoxHost {
 protected:
  // The storage core's boxes (CheckResult) and the dialog's own, kept as "caption: text".
  int ShowMessageBox(LPCTSTR text, LPCTSTR caption, UINT) override {
    boxes_.push_back(std::u16string(caption != nullptr ? caption : u"") + u": " + text);
    return IDOK;
  }
  void SetUp() override {
    DialogTest::SetUp();
    ReleaseRapidEntrySettings();  // read afresh from this test's registry
    file_ = TempDir() / "Work.vbd";
    autoAnswer_.emplace(quickentry_test::AnswerBoxesInto(&boxes_));
  }
  void TearDown() override {
    autoAnswer_.reset();
    ReleaseRapidEntrySettings();
    DialogTest::TearDown();
  }

  // The program's switch that keeps the input panel from coming up.
  static void KeepThePanelDown() {
    HKEY mainForm = nullptr;
    DWORD disable = 1;
    RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ\\MainForm", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                   &mainForm, nullptr);
    RegSetValueEx(mainForm, u"DisableSIP", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&disable), 4);
    RegCloseKey(mainForm);
  }

  void UseFile(const std::vector<std::u16string>& tasks, const std::vector<std::u16string>& places = {}) {
    MakeDataFile(file_, tasks, places, &placeIds_);
    Remember(u"LastUsedDataFile", PlatformPathOfHost(file_));
  }

  std::vector<std::string> Rows(const std::string& sql) {
    RawDb db(file_);
    return db.Rows(sql);
  }
  std::vector<std::string> Tasks() {
    return Rows(
        "select t.Caption || '|' || ifnull(p.Caption, '-') || '|' || ifnull(n.Note, '-') from TodoItems t "
        "left join TodoItems p on p.TodoItemID = t.ParentItemID left join Notes n on n.NoteID = t.NoteID "
        "order by t.TodoItemID");
  }

  std::filesystem::path file_;
  std::vector<LONG> placeIds_;
  std::vector<std::u16string> boxes_;
  CScopedMessageBoxHost boxHostInstalled_{this};
  std::optional<platform::ScopedDialogAutoAnswer> autoAnswer_;
};

TEST_F(DlgRapidEntryTest, AddsATaskWithNoteDueDateAndContextIntoTheFile) {
  UseFile({u"Garden"}, {u"Shop", u"Home"});
  CEntrySteps dlg(nullptr);
  std::u16string captionAfter = u"<not read>";
  BOOL addEnabledEmpty = TRUE;
  dlg.m_steps.push_back([&](CEntrySteps& d) {
    addEnabledEmpty = ::IsWindowEnabled(d.Item(IDC_RTE_ADD));
    TypeInto(d.Item(IDC_RTE_CAPTION), u"Buy paint");
    TypeInto(d.Item(IDC_RTE_NOTES), u"white, matt");
    d.SetDueDateTime(40527.0);  // a date without a time
    TapOn(d.Item(IDC_RTE_PLACES));
  });
  dlg.m_steps.push_back([&](CEntrySteps& d) {
    ASSERT_NE(d.GetPlacesPanel(), nullptr);
    d.GetPlacesPanel()->ToggleItem(0);  // "Home", the first by caption
    TapOn(d.PanelItem(IDC_RTE_PLACES_OK));
  });
  dlg.m_steps.push_back([&](CEntrySteps& d) {
    EXPECT_EQ(d.GetPlacesPanel(), nullptr);
    TapOn(d.Item(IDC_RTE_ADD));
    captionAfter = TextOf(d.Item(IDC_RTE_CAPTION));
    TapOn(d.Item(IDOK));
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(addEnabledEmpty);
  EXPECT_EQ(captionAfter, u"");  // cleared for the next task
  EXPECT_EQ(boxes_, std::vector<std::u16string>{});
  EXPECT_EQ(Tasks(), (std::vector<std::string>{"Garden|-|-", "<Inbox>|-|-", "Buy paint|<Inbox>|white, matt"}));
  EXPECT_EQ(Rows("select DueDateTime = StartDateTime, DueDateTime from TodoItems where Caption = 'Buy paint'"),
            std::vector<std::string>{"1|40527.0"});
  EXPECT_EQ(Rows("select p.Caption from TodoItemPlaces l join Places p on p.PlaceID = l.PlaceID join TodoItems t "
                 "on t.TodoItemID = l.TodoItemID where t.Caption = 'Buy paint'"),
            std::vector<std::string>{"Home"});
  EXPECT_EQ(Rows("select count(*) from Reminders"), std::vector<std::string>{"0"});
}

// The file field shows the file as every file dialog does (the host's form,
// with forward slashes), both the remembered one and one picked with Browse,
// while the program goes on keeping and using the platform's form. The caret
// stands at the path's end, so that a path longer than the field shows the
// file's name.
TEST_F(DlgRapidEntryTest, TheFileFieldShowsThePathAsTheFileDialogsDo) {
  UseFile({u"Garden"});
  const std::filesystem::path other = TempDir() / "Lists" / "Home.vbd";
  std::filesystem::create_directories(other.parent_path());
  MakeDataFile(other, {u"Kitchen"});
  autoAnswer_.emplace([&](const platform::DialogQuestion& question) -> std::optional<platform::DialogAnswer> {
    platform::DialogAnswer answer;
    if (question.kind == platform::DialogKind::kOpenFile) answer.file = PlatformPathOfHost(other);
    else boxes_.push_back(question.caption + u": " + question.text);
    return answer;
  });
  CEntrySteps dlg(nullptr);
  std::u16string remembered, picked;
  // Where the caret stands in the field, from its end.
  const auto caretFromEnd = [](HWND field) {
    DWORD start = 0, end = 0;
    ::SendMessage(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(TextOf(field).size()) - static_cast<int>(end);
  };
  int rememberedCaret = -1, pickedCaret = -1;
  dlg.m_steps.push_back([&](CEntrySteps& d) {
    remembered = TextOf(d.Item(IDC_RTE_FILE));
    rememberedCaret = caretFromEnd(d.Item(IDC_RTE_FILE));
    TapOn(d.Item(IDC_RTE_BROWSE));
  });
  dlg.m_steps.push_back([&](CEntrySteps& d) {
    picked = TextOf(d.Item(IDC_RTE_FILE));
    pickedCaret = caretFromEnd(d.Item(IDC_RTE_FILE));
    TypeInto(d.Item(IDC_RTE_CAPTION), u"Buy paint");
    TapOn(d.Item(IDOK));
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(remembered, platform::Utf8ToUtf16(file_.string()));
  EXPECT_EQ(picked, platform::Utf8ToUtf16(other.string()));
  EXPECT_EQ(rememberedCaret, 0);
  EXPECT_EQ(pickedCaret, 0);
  EXPECT_EQ(boxes_, std::vector<std::u16string>{});
  file_ = other;  // the task went into the picked file
  EXPECT_EQ(Tasks(), (std::vector<std::string>{"Kitchen|-|-", "<Inbox>|-|-", "Buy paint|<Inbox>|-"}));
  ReleaseRapidEntrySettings();
  EXPECT_EQ(GetRapidEntrySettings()->LastUsedDataFile.Text(), PlatformPathOfHost(other));
}

TEST_F(DlgRapidEntryTest, AReminderWithoutADateAlertsTenMinutesFromNow) {
  UseFile({});
  CEntrySteps dlg(nullptr);
  std::string shown;
  dlg.m_steps.push_back([&](CEntrySteps& d) {
    TypeInto(d.Item(IDC_RTE_CAPTION), u"Call Ann");
    TapOn(d.Item(IDC_RTE_REMINDER));  // puts now + 10 minutes into the pickers
    shown = std::to_string(static_cast<DATE>(d.GetDueDateTime()));
    TapOn(d.Item(IDC_RTE_ADD));
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  const DATE expected = static_cast<DATE>(COleDateTime::GetCurrentTime()) + 10.0 / 1440.0;
  EXPECT_NEAR(std::stod(shown), expected, 1.0 / 86400.0);
  const std::vector<std::string> rows = Rows(
      "select r.Reminder = t.DueDateTime, r.NextAlert = r.Reminder, r.ReminderState from Reminders r "
      "join TodoItems t on t.TodoItemID = r.TodoItemID where t.Caption = 'Call Ann'");
  EXPECT_EQ(rows, std::vector<std::string>{"1|1|1"});
}

TEST_F(DlgRapidEntryTest, UnderTheRememberedParentWithItsContexts) {
  UseFile({u"Garden", u"House"}, {u"Shop"});
  {
    // "House" takes the context "Shop".
    RawDb db(file_);
    db.Exec("insert into TodoItemPlaces (TodoItemID, PlaceID) select TodoItemID, " + std::to_string(placeIds_[0]) +
            " from TodoItems where Caption = 'House'");
  }
  const LONG house = std::stol(Rows("select TodoItemID from TodoItems where Caption = 'House'").at(0));
  Remember(u"ParentTaskID", static_cast<DWORD>(house));
  Remember(u"InheritPlaces", 1u);
  Remember(u"TaskCaption", u"Fix the gate");
  CEntrySteps dlg(nullptr);
  std::vector<std::u16string> first, full;
  auto entries = [](HWND combo) {
    std::vector<std::u16string> texts;
    const int count = static_cast<int>(::SendMessage(combo, CB_GETCOUNT, 0, 0));
    const int selected = static_cast<int>(::SendMessage(combo, CB_GETCURSEL, 0, 0));
    for (int i = 0; i < count; ++i) {
      TCHAR text[100] = {};
      ::SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      texts.push_back((i == selected ? u"*" : u"") + std::u16string(text));
    }
    return texts;
  };
  dlg.m_steps.push_back([&](CEntrySteps& d) {
    first = entries(d.Item(IDC_RTE_PARENT));
    d.FillParentList(TRUE);  // what a drop-down does
    full = entries(d.Item(IDC_RTE_PARENT));
    TapOn(d.Item(IDOK));     // Close stores the typed task
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(first, (std::vector<std::u16string>{u"*House", u"<Inbox>"}));
  EXPECT_EQ(full, (std::vector<std::u16string>{u"Garden", u"*House", u"<Inbox>"}));
  EXPECT_EQ(Tasks().back(), "Fix the gate|House|-");
  EXPECT_EQ(Rows("select p.Caption from TodoItemPlaces l join Places p on p.PlaceID = l.PlaceID join TodoItems t "
                 "on t.TodoItemID = l.TodoItemID where t.Caption = 'Fix the gate'"),
            std::vector<std::string>{"Shop"});
}

TEST_F(DlgRapidEntryTest, AFailedWriteLeavesTheFileAsItWasAndKeepsTheValues) {
  UseFile({u"Garden"});
  {
    RawDb db(file_);
    // The last record of the task cannot be written.
    db.Exec("create trigger refuse before insert on Reminders begin select raise(abort, 'disk full'); end");
  }
  Remember(u"TaskCaption", u"Paint the fence");
  Remember(u"Notes", u"green");
  Remember(u"Reminder", 1u);
  CEntrySteps dlg(nullptr);
  std::u16string caption;
  dlg.m_steps.push_back([&](CEntrySteps& d) {
    EXPECT_EQ(d.m_chkReminder.GetCheck(), BST_CHECKED);
    EXPECT_EQ(d.OnAddTaskButton(), 0);
    caption = TextOf(d.Item(IDC_RTE_CAPTION));
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(caption, u"Paint the fence");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(u"Error saving reminder data."), std::u16string::npos) << platform::Utf16ToUtf8(boxes_[0]);
  EXPECT_EQ(Tasks(), std::vector<std::string>{"Garden|-|-"});  // not even the inbox
  EXPECT_EQ(Rows("select count(*) from Notes"), std::vector<std::string>{"0"});
}

// A SQLite store that refuses every commit, counting the rollbacks asked of
// it with no transaction open over all the stores made.
class CRefusingStore : public CCommitRefusingStore<CSQLiteDataProvider> {
 public:
  static inline int strayRollbacksSeen = 0;
  CRefusingStore() { failCommit = true; }
  ~CRefusingStore() override { strayRollbacksSeen += strayRollbacks; }
  HRESULT CommitTransaction() override {
    failCommit = true;
    return CCommitRefusingStore::CommitTransaction();
  }
};

CDataProvider* MakeRefusingStore(BOOL, BOOL bSQLite, BOOL) { return bSQLite ? new CRefusingStore : nullptr; }

using CScopedStoreMaker = platform::ScopedHook<&CDlgRapidEntry::ExchangeStoreMaker>;

// A commit the store refuses (a full disk) has ended the task's transaction:
// the failure is shown, the typed values stay, nothing reaches the file, and
// nothing is rolled back after it.
TEST_F(DlgRapidEntryTest, ARefusedCommitIsReportedAndNothingIsRolledBackAfterIt) {
  UseFile({u"Garden"});
  Remember(u"TaskCaption", u"Paint the fence");
  Remember(u"Notes", u"green");
  CRefusingStore::strayRollbacksSeen = 0;
  CScopedStoreMaker refusing(&MakeRefusingStore);
  CEntrySteps dlg(nullptr);
  std::u16string caption;
  int stored = -1;
  dlg.m_steps.push_back([&](CEntrySteps& d) {
    stored = d.OnAddTaskButton();
    caption = TextOf(d.Item(IDC_RTE_CAPTION));
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(caption, u"Paint the fence");
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(CRefusingStore::strayRollbacksSeen, 0) << "rolled back after the refused commit";
  EXPECT_EQ(Tasks(), std::vector<std::string>{"Garden|-|-"});  // not even the inbox
  EXPECT_EQ(Rows("select count(*) from Notes"), std::vector<std::string>{"0"});
}

TEST_F(DlgRapidEntryTest, AMissingFileIsReportedAndNothingIsStored) {
  Remember(u"LastUsedDataFile", PlatformPathOfHost(TempDir() / "Gone.vbd"));
  Remember(u"TaskCaption", u"Something");
  CEntrySteps dlg(nullptr);
  int stored = -1;
  dlg.m_steps.push_back([&](CEntrySteps& d) {
    stored = d.OnAddTaskButton();
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(boxes_, std::vector<std::u16string>{
                        u"No data file chosen: Please choose an existing data file for the new task."});
}

// A tap on "Add task" before any file was chosen says so, instead of doing
// nothing; the dialog stays, with the typed task in its field (its own box
// is no reason to end it, as the system taking its input away is).
TEST_F(DlgRapidEntryTest, AddTaskWithNoFileChosenAsksForOneAndTheDialogStays) {
  Remember(u"TaskCaption", u"Something");
  CEntrySteps dlg(nullptr);
  std::u16string caption;
  BOOL shown = FALSE;
  dlg.m_steps.push_back([&](CEntrySteps& d) { TapOn(d.Item(IDC_RTE_ADD)); });
  dlg.m_steps.push_back([&](CEntrySteps& d) {
    shown = ::IsWindowVisible(d.m_hWnd);
    caption = TextOf(d.Item(IDC_RTE_CAPTION));
    d.EndDialog(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK) << "the dialog ended by itself";
  EXPECT_EQ(boxes_, std::vector<std::u16string>{
                        u"No data file chosen: Please choose an existing data file for the new task."});
  EXPECT_TRUE(shown);
  EXPECT_EQ(caption, u"Something");
}

TEST_F(DlgRapidEntryTest, TheContextPickerTogglesByTapAndSpaceAndHonoursTheInheritBox) {
  UseFile({}, {u"Work", u"Errands", u"Phone"});
  {
    RawDb db(file_);
    db.Exec("update Places set HideFromItemProps = 1 where Caption = 'Phone'");
  }
  CEntrySteps dlg(nullptr);
  std::vector<LONG> chosen;
  int rows = -1;
  BOOL listEnabled = TRUE;
  dlg.m_steps.push_back([&](CEntrySteps& d) { TapOn(d.Item(IDC_RTE_PLACES)); });
  dlg.m_steps.push_back([&](CEntrySteps& d) {
    CPnlPlaces* panel = d.GetPlacesPanel();
    ASSERT_NE(panel, nullptr);
    rows = panel->m_lstPlaces.GetItemCount();
    RECT row{};
    panel->m_lstPlaces.GetItemRect(1, &row, LVIR_BOUNDS);
    TapOn(panel->m_lstPlaces.m_hWnd, (row.left + row.right) / 2, (row.top + row.bottom) / 2);  // "Work"
    panel->ToggleItem(0);                                                                        // "Errands"
    NMLVKEYDOWN key{{panel->m_lstPlaces.m_hWnd, IDC_RTE_PLACE_LIST, LVN_KEYDOWN}, VK_SPACE, 0};
    ::SendMessage(panel->m_hWnd, WM_NOTIFY, IDC_RTE_PLACE_LIST, reinterpret_cast<LPARAM>(&key));  // "Errands" off
    TapOn(d.PanelItem(IDC_RTE_INHERIT));
    listEnabled = panel->m_lstPlaces.IsWindowEnabled();
    TapOn(d.PanelItem(IDC_RTE_INHERIT));
    TapOn(d.PanelItem(IDC_RTE_PLACES_OK));
  });
  dlg.m_steps.push_back([&](CEntrySteps& d) {
    for (int i = 0; i < d.GetSelectedPlaces().GetCount(); ++i) chosen.push_back(d.GetSelectedPlaces().GetAt(i));
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(rows, 2);  // "Phone" is hidden from the picker
  EXPECT_FALSE(listEnabled);
  EXPECT_EQ(chosen, std::vector<LONG>{placeIds_[0]});
}

// Fourteen contexts in the picker, more than it shows on any screen: two
// taps on the box of the row the list's bottom edge cuts, both where it
// showed before the first, tick it and clear it again and touch no other
// (the list moved a whole row under the stylus, and the second tap ticked
// the context below); OK then chooses none.
TEST_F(DlgRapidEntryTest, TwoTapsOnTheBoxOfTheHalfShownLastContextTickAndClearIt) {
  for (const ScreenSize& screen : {ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}}) {
    SCOPED_TRACE(SizeName(screen.width, screen.height));
    Screen(screen.width, screen.height);
    ReleaseRapidEntrySettings();
    std::filesystem::remove(file_);
    placeIds_.clear();
    std::vector<std::u16string> contexts;
    for (int i = 1; i <= 14; ++i) contexts.push_back(std::u16string(u"Ctx ") + (i < 10 ? u"0" : u"") + platform::Utf8ToUtf16(std::to_string(i)));
    UseFile({u"Garden"}, contexts);
    KeepThePanelDown();
    CEntrySteps dlg(nullptr);
    int row = -1;
    bool sideways = true;
    std::vector<UINT> before, afterOne, afterTwo;
    std::vector<LONG> chosen{-1};
    dlg.m_steps.push_back([&](CEntrySteps& d) { TapOn(d.Item(IDC_RTE_PLACES)); });
    dlg.m_steps.push_back([&](CEntrySteps& d) {
      CPnlPlaces* panel = d.GetPlacesPanel();
      ASSERT_NE(panel, nullptr);
      const HWND list = panel->m_lstPlaces.m_hWnd;
      auto states = [&] {
        std::vector<UINT> marks;
        for (int i = 0; i < panel->m_lstPlaces.GetItemCount(); ++i)
          marks.push_back(STATEIMAGEMASKTOINDEX(panel->m_lstPlaces.GetItemState(i, LVIS_STATEIMAGEMASK)));
        return marks;
      };
      sideways = ScrollsSideways(list);
      row = CutTheLastShownRow(list);
      if (row < 0) {
        TapOn(d.PanelItem(IDC_RTE_PLACES_OK));
        return;
      }
      const POINT box = BoxOfShownPart(list, row);
      before = states();
      TapList(list, box);
      afterOne = states();
      TapList(list, box);
      afterTwo = states();
      TapOn(d.PanelItem(IDC_RTE_PLACES_OK));
    });
    dlg.m_steps.push_back([&](CEntrySteps& d) {
      chosen.clear();
      for (int i = 0; i < d.GetSelectedPlaces().GetCount(); ++i) chosen.push_back(d.GetSelectedPlaces().GetAt(i));
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_FALSE(sideways);
    ASSERT_GT(row, 0);
    ASSERT_EQ(before.size(), 14u);
    std::vector<UINT> ticked = before;
    ticked[static_cast<size_t>(row)] = CPnlPlaces::kChecked;
    EXPECT_EQ(afterOne, ticked);
    EXPECT_EQ(afterTwo, before) << "the second tap acted on another row";
    EXPECT_EQ(chosen, std::vector<LONG>{});
  }
}

// Runs a step from the modal loop of a dialog opened after it is posted.
class CPostedStep : public CWnd {
 public:
  static constexpr UINT kStep = WM_APP + 0x47;
  explicit CPostedStep(std::function<void()> step) : step_(std::move(step)) {
    EXPECT_TRUE(CreateEx(0, AfxRegisterWndClass(0), u"Step", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    PostMessage(kStep);
  }
  ~CPostedStep() override { DestroyWindow(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kStep) return CWnd::WindowProc(message, wParam, lParam);
    if (step_) std::exchange(step_, nullptr)();
    return 0;
  }

 private:
  std::function<void()> step_;
};

// Opened as the New menu and the launcher open it, in a process that gives
// the storage core no screen size: the context picker still takes the
// pictures of the screen it runs on, the boxes of the program's other check
// lists (16 pixels, twice that on a high-resolution screen) in rows as high
// as theirs; on the small screens it drew the high-resolution boxes (24
// pixels in 33-pixel rows), so that only four to six contexts fitted. Also
// the column as wide as the rows, with and without the vertical scroll bar;
// and a picture of the picker full of contexts on each screen.
TEST_F(DlgRapidEntryTest, OpenedAsTheLauncherOpensItThePickerHasTheBoxesOfTheScreen) {
  for (const ScreenSize& screen : {ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}}) {
    const std::string size = SizeName(screen.width, screen.height);
    Screen(screen.width, screen.height);
    screenInstalled_.reset();  // the host process installs none
    for (const int count : {3, 14}) {
      SCOPED_TRACE(size + ", " + std::to_string(count) + " contexts");
      ReleaseRapidEntrySettings();
      std::filesystem::remove(file_);
      placeIds_.clear();
      std::vector<std::u16string> contexts;
      for (int i = 1; i <= count; ++i) contexts.push_back(u"Ctx " + platform::Utf8ToUtf16(std::to_string(100 + i)));
      UseFile({u"Garden"}, contexts);
      KeepThePanelDown();
      SIZE boxes{0, 0};
      int rowHeight = 0, rows = 0;
      bool shown = false;
      CPostedStep step([&] {
        const HWND dialog = ::FindWindow(nullptr, CDlgRapidEntry::kTitle);
        ASSERT_NE(dialog, nullptr);
        auto* entry = static_cast<CDlgRapidEntry*>(CWnd::FromHandlePermanent(dialog));
        ASSERT_NE(entry, nullptr);
        TapOn(::GetDlgItem(dialog, IDC_RTE_PLACES));
        CPnlPlaces* panel = entry->GetPlacesPanel();
        ASSERT_NE(panel, nullptr);
        shown = true;
        const HWND list = panel->m_lstPlaces.m_hWnd;
        const auto states = reinterpret_cast<HIMAGELIST>(::SendMessage(list, LVM_GETIMAGELIST, LVSIL_STATE, 0));
        int cx = 0, cy = 0;
        EXPECT_TRUE(ImageList_GetIconSize(states, &cx, &cy));
        boxes = {cx, cy};
        rowHeight = ListRowHeight(list);
        rows = panel->m_lstPlaces.GetItemCount();
        ExpectColumnsFitTheRows(list, "the picker");
        ExpectTextsFit(panel->m_hWnd);
        if (count > 3) KeepPicture("quick_entry_contexts_many_" + size + ".png", dialog);
        ::SendMessage(panel->m_hWnd, WM_COMMAND, IDC_RTE_PLACES_CANCEL, 0);
        PumpMessages();
        ::SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      });
      CRapidTaskEntry entry;
      EXPECT_EQ(entry.DoCreateNewItem(nullptr), S_OK);
      ASSERT_TRUE(shown);
      const int box = platform::gdi::ScalePixels(16);
      EXPECT_EQ(boxes.cx, box);
      EXPECT_EQ(boxes.cy, box);
      // As high as the box and a pixel, or a line of text and its gap.
      EXPECT_LE(rowHeight, box + platform::gdi::ScalePixels(2));
      EXPECT_EQ(rows, count);
    }
  }
}

TEST_F(DlgRapidEntryTest, PicturesOfTheDialogAndItsContextPicker) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    ReleaseRapidEntrySettings();
    std::filesystem::remove(file_);
    placeIds_.clear();
    UseFile({u"Garden", u"House"}, {u"Shop", u"Home", u"Office"});
    Remember(u"TaskCaption", u"Buy paint for the fence");
    Remember(u"Notes", u"White, matt; two litres");
    Remember(u"Due", u"40527.750000000");
    Remember(u"SelPlaceIDs", std::u16string(1, char16_t(u'0' + placeIds_[1])));
    KeepThePanelDown();  // pictures without the keyboard
    CEntrySteps dlg(nullptr);
    dlg.m_steps.push_back([&](CEntrySteps& d) {
      // The test's folder changes from run to run; the picture shows a fixed path.
      const std::u16string path = TextOf(d.Item(IDC_RTE_FILE));
      d.ShowDataFile(u"\\My Documents\\Work.vbd");
      ExpectTextsFit(d.m_hWnd);
      KeepPicture("quick_entry_" + SizeName(width, height) + ".png", d.m_hWnd);
      ::SetWindowText(d.Item(IDC_RTE_FILE), path.c_str());
      TapOn(d.Item(IDC_RTE_PLACES));
    });
    dlg.m_steps.push_back([&](CEntrySteps& d) {
      ASSERT_NE(d.GetPlacesPanel(), nullptr);
      EXPECT_EQ(d.GetPlacesPanel()->m_lstPlaces.GetItemCount(), 3);
      ExpectTextsFit(d.GetPlacesPanel()->m_hWnd);
      KeepPicture("quick_entry_contexts_" + SizeName(width, height) + ".png", d.m_hWnd);
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
  }
}

// With the input panel up, on every screen: the dialog ends above the panel
// and scrolls where its controls do not fit, Tab brings each control into
// view above the panel in turn, and the panel button of the dialog's menu
// bar puts the panel down for good (and the dialog fills the screen above
// the bar again); then every control is in view.
TEST_F(DlgRapidEntryTest, EveryControlIsReachableWithThePanelUpAndDown) {
  for (const ScreenSize screen : {ScreenSize{240, 320}, ScreenSize{320, 240}, ScreenSize{480, 640}}) {
    const int width = screen.width, height = screen.height;
    SCOPED_TRACE(SizeName(width, height));
    Screen(width, height);
    ReleaseRapidEntrySettings();
    std::filesystem::remove(file_);
    UseFile({u"Garden"});
    Remember(u"TaskCaption", u"Buy paint");
    CEntrySteps dlg(nullptr);
    // The time picker is off without a date; Tab passes it by.
    const std::vector<int> controls = {IDC_RTE_FILE,  IDC_RTE_BROWSE, IDC_RTE_PARENT,   IDC_RTE_CAPTION,
                                       IDC_RTE_DUE_DATE, IDC_RTE_NOTES, IDC_RTE_GOAL, IDC_RTE_REMINDER,
                                       IDC_RTE_PLACES, IDC_RTE_ADD,    IDOK};
    dlg.m_steps.push_back([&](CEntrySteps& d) {
      ui_test::PumpDialogLoop(d.m_hWnd);
      EXPECT_TRUE(platform::shell::IsSipShown()) << "the dialog opens with the panel up";
      SIPINFO info{};
      info.cbSize = sizeof(info);
      EXPECT_TRUE(SipGetInfo(&info));
      const int panelTop = info.rcSipRect.top;
      RECT dialog{};
      ::GetWindowRect(d.m_hWnd, &dialog);
      EXPECT_EQ(dialog.bottom, panelTop) << "the dialog ends above the panel";
      ExpectTextsFit(d.m_hWnd);
      const std::string size = SizeName(width, height);
      if (width == 240 || width == 320) {
        d.ShowDataFile(u"\\My Documents\\Work.vbd");  // the file's name shows beside the scroll bar
        KeepPicture("quick_entry_panel_up_" + size + ".png", d.m_hWnd);
      }
      // Tab round the dialog: each control comes into view, above `limit`.
      const auto tabRound = [&](int limit) {
        std::set<int> reached;
        for (int i = 0; i < 2 * static_cast<int>(controls.size()) && reached.size() < controls.size(); ++i) {
          platform::gui::PostKeyInput(VK_TAB, true);
          platform::gui::PostKeyInput(VK_TAB, false);
          ui_test::PumpDialogLoop(d.m_hWnd);
          HWND focus = ::GetFocus();
          ASSERT_NE(focus, nullptr);
          const int id = ::GetDlgCtrlID(focus);
          reached.insert(id);
          RECT rc{}, client{};
          ::GetWindowRect(focus, &rc);
          ::GetClientRect(d.m_hWnd, &client);
          ::MapWindowPoints(d.m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
          EXPECT_LE(rc.bottom, limit) << "control " << id << " under the panel or the bar";
          EXPECT_GE(rc.top, client.top) << "control " << id << " above the dialog's top";
          EXPECT_LE(rc.bottom, client.bottom) << "control " << id << " below the dialog's bottom";
        }
        for (int id : controls) EXPECT_TRUE(reached.count(id)) << "Tab never reached control " << id;
      };
      tabRound(panelTop);

      HWND button = platform::shell::BarSipButton(d.GetMenuBar());
      if (button == nullptr) {
        ADD_FAILURE() << "the menu bar carries the panel button";
        d.EndDialog(IDCANCEL);
        return;
      }
      RECT rc{};
      ::GetWindowRect(button, &rc);
      EXPECT_EQ(rc.bottom, height);
      EXPECT_GE(rc.top, panelTop) << "the button is not under the panel";
      TapOn(button);
      ui_test::PumpDialogLoop(d.m_hWnd, 1200);  // the dialog's input panel timer has its turns
      EXPECT_FALSE(platform::shell::IsSipShown()) << "the panel stays down once put down";
      ::GetWindowRect(d.m_hWnd, &dialog);
      RECT bar{};
      ::GetWindowRect(d.GetMenuBar(), &bar);
      EXPECT_EQ(dialog.bottom, bar.top) << "the dialog fills the screen above its menu bar again";
      if (width == 320) KeepPicture("quick_entry_panel_down_" + size + ".png", d.m_hWnd);
      tabRound(bar.top);
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_FALSE(platform::shell::IsSipShown());
  }
}

// The context picker lies over the whole dialog, on every screen and with
// the input panel up or down, also when the dialog was scrolled down to
// reach its Contexts button: the dialog's own scroll bar, which would scroll
// the picker away, goes while the picker is up (the dialog at its top) and
// comes back after it where the controls need it.
TEST_F(DlgRapidEntryTest, ThePickerCoversTheWholeDialogWithoutTheDialogsScrollBar) {
  const auto hasBar = [](HWND window) { return (::GetWindowLong(window, GWL_STYLE) & WS_VSCROLL) != 0; };
  int scrolledCases = 0;
  for (const bool panelUp : {true, false}) {
    for (const ScreenSize screen : {ScreenSize{240, 320}, ScreenSize{320, 240}, ScreenSize{480, 640}}) {
      SCOPED_TRACE(SizeName(screen.width, screen.height) + (panelUp ? ", panel up" : ", panel down"));
      Screen(screen.width, screen.height);
      ReleaseRapidEntrySettings();
      std::filesystem::remove(file_);
      UseFile({u"Garden"}, {u"Shop", u"Home"});
      if (!panelUp) KeepThePanelDown();
      bool barBefore = false, barWith = true, barAfter = false, barNeeded = false;
      int positionWith = -1;
      RECT picker{}, client{};
      CEntrySteps dlg(nullptr);
      dlg.m_steps.push_back([&](CEntrySteps& d) {
        // The panel comes up on the dialog's timer; the layout waits for it.
        for (int i = 0; i < 50 && (i == 0 || panelUp != platform::shell::IsSipShown()); ++i)
          ui_test::PumpDialogLoop(d.m_hWnd);
        ASSERT_EQ(platform::shell::IsSipShown(), panelUp);
        ::SendMessage(d.m_hWnd, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
        barBefore = hasBar(d.m_hWnd);
        if (barBefore && ::GetScrollPos(d.m_hWnd, SB_VERT) > 0) ++scrolledCases;
        TapOn(d.Item(IDC_RTE_PLACES));
      });
      dlg.m_steps.push_back([&](CEntrySteps& d) {
        ui_test::PumpDialogLoop(d.m_hWnd);
        ASSERT_NE(d.GetPlacesPanel(), nullptr);
        barWith = hasBar(d.m_hWnd);
        positionWith = ::GetScrollPos(d.m_hWnd, SB_VERT);
        ::GetWindowRect(d.GetPlacesPanel()->m_hWnd, &picker);
        ::GetClientRect(d.m_hWnd, &client);
        ::MapWindowPoints(d.m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
        TapOn(d.PanelItem(IDC_RTE_PLACES_CANCEL));
      });
      dlg.m_steps.push_back([&](CEntrySteps& d) {
        ui_test::PumpDialogLoop(d.m_hWnd);
        EXPECT_EQ(d.GetPlacesPanel(), nullptr);
        barAfter = hasBar(d.m_hWnd);
        // The controls are laid out beside the bar again, and the Contexts
        // button the person left by is in view. (Whether the input panel is
        // still up decides whether the dialog needs its bar.)
        RECT after{};
        ::GetClientRect(d.m_hWnd, &after);
        ::MapWindowPoints(d.m_hWnd, nullptr, reinterpret_cast<POINT*>(&after), 2);
        LONG lowest = after.top;
        for (HWND child = ::GetWindow(d.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
          if (!::IsWindowVisible(child)) continue;
          RECT rc{};
          ::GetWindowRect(child, &rc);
          EXPECT_LE(rc.right, after.right) << "control " << ::GetDlgCtrlID(child) << " under the bar";
          lowest = std::max(lowest, rc.bottom);
        }
        barNeeded = lowest + ::GetScrollPos(d.m_hWnd, SB_VERT) > after.bottom;
        RECT button{};
        ::GetWindowRect(d.Item(IDC_RTE_PLACES), &button);
        EXPECT_GE(button.top, after.top);
        EXPECT_LE(button.bottom, after.bottom);
        d.EndDialog(IDCANCEL);
      });
      dlg.DoModal();
      EXPECT_FALSE(barWith) << "the dialog's scroll bar beside the picker";
      EXPECT_EQ(positionWith, 0);
      EXPECT_EQ(picker.left, client.left);
      EXPECT_EQ(picker.top, client.top);
      EXPECT_EQ(picker.right, client.right) << "the picker takes the bar's width too";
      EXPECT_EQ(picker.bottom, client.bottom);
      EXPECT_EQ(barAfter, barNeeded) << "the bar comes back with the dialog's controls";
    }
  }
  EXPECT_GE(scrolledCases, 2) << "the small screens scroll the dialog";
}

TEST(RapidEntrySettingsTest, RemembersEveryValueAndReadsThemBack) {
  ReleaseRapidEntrySettings();
  Remember(u"SelPlaceIDs", u"3,x,7,12");
  Remember(u"Due", u"40527.75");
  CRapidEntrySettings* settings = GetRapidEntrySettings();
  EXPECT_EQ(settings->SelPlaceIDs.GetCount(), 3);  // "x" is skipped
  EXPECT_EQ(settings->SelPlaceIDs.GetAt(2), 12);
  EXPECT_DOUBLE_EQ(static_cast<DATE>(settings->Due), 40527.75);
  settings->SetDue(COleDateTime(40527.75));
  settings->SetTaskCaption(SysAllocString(u"Call Ann"));
  settings->Save();
  ReleaseRapidEntrySettings();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQNewMenu", 0, KEY_READ, &key), ERROR_SUCCESS);
  TCHAR text[64] = {};
  DWORD type = 0, size = sizeof(text) - 2;
  RegQueryValueEx(key, u"Due", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  EXPECT_EQ(std::u16string(text), u"40527.750000000");
  settings = GetRapidEntrySettings();
  EXPECT_EQ(std::u16string(settings->TaskCaption.Text()), u"Call Ann");
  // A Due of 100 or less, or one that is not a number, is no date.
  ReleaseRapidEntrySettings();
  Remember(u"Due", u"99.5");
  EXPECT_NE(GetRapidEntrySettings()->Due.GetStatus(), COleDateTime::valid);
  ReleaseRapidEntrySettings();
}

// The widest date and time typed into the due fields show whole on both
// screens: "12/28/2026" and "12:59 PM" each fit their field.
TEST_F(DlgRapidEntryTest, TheWidestDueDateAndTimeShowWholeAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    ReleaseRapidEntrySettings();
    std::filesystem::remove(file_);
    UseFile({u"Garden"});
    Remember(u"TaskCaption", u"Buy paint for the fence");
    KeepThePanelDown();  // pictures without the keyboard
    CEntrySteps dlg(nullptr);
    dlg.m_steps.push_back([&](CEntrySteps& d) {
      PressAndType(d.Item(IDC_RTE_DUE_DATE), {}, u"12" u"28" u"2026");
      PressAndType(d.Item(IDC_RTE_DUE_TIME), {}, u"12" u"59" u"p");
      EXPECT_DOUBLE_EQ(d.GetDueDateTime().m_dt, COleDateTime(2026, 12, 28, 12, 59, 0).m_dt);
      const std::u16string path = TextOf(d.Item(IDC_RTE_FILE));
      d.ShowDataFile(u"\\My Documents\\Work.vbd");
      ::SetFocus(d.Item(IDC_RTE_CAPTION));
      ExpectTextsFit(d.m_hWnd);
      KeepPicture("quick_entry_widest_" + SizeName(width, height) + ".png", d.m_hWnd);
      ::SetWindowText(d.Item(IDC_RTE_FILE), path.c_str());
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
  }
}

}  // namespace
}  // namespace vorbel::test
