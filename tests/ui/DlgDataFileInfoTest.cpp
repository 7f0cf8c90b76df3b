// The data file info dialog: the statistics rows counted from the tree, the
// file's path, the card that holds it (the card's name must end at a
// separator) or main memory, its full 64-bit size, what stays empty without
// a file or a tree, the layout, and pictures on three screens.
#include "ui/dialogs/DlgDataFileInfo.h"

#include "model/ReminderItem.h"
#include "platform/base/Utf.h"
#include "platform/system/Path.h"
#include "resources/include/data_file_info.rh"
#include "tests/model/TreeBuilder.h"
#include "tests/ui/CheckListTaps.h"
#include "tests/ui/DialogTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vorbel::test {
namespace {

namespace fs = std::filesystem;

// A store open on a file of the test's choice.
class CFileProvider : public CSettingsOnlyProvider {
 public:
  // The files made here hold nothing but zero bytes, so the path is handed over directly instead
  // of opening them as a database.
  void SetPath(LPCTSTR path) { StoreOpenArguments(path, nullptr, nullptr, 0); }
};

class CInfoSteps : public ui_test::CSteppedDialog<CInfoSteps, CDlgDataFileInfo> {
 public:
  CInfoSteps() : CSteppedDialog(nullptr) {}
  HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
  // Posted, so the step returns before the dialog begins to close.
  void Close() { PostMessage(WM_COMMAND, IDCANCEL); }
};

// What the dialog showed when it opened.
struct Shown {
  // Copies of the texts, since the controls are gone once DoModal returns.
  std::u16string name, location, size;
  std::vector<std::u16string> columns;
  std::vector<std::pair<std::u16string, std::u16string>> rows;
};

// Reads one cell of the list as text; column 0 is the label and 1 the count. Up to 127 characters
// fit beside the terminator.
std::u16string ItemText(HWND list, int row, int column) {
  TCHAR text[128] = {};
  LVITEM item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 128;
  ::SendMessage(list, LVM_GETITEMTEXT, row, reinterpret_cast<LPARAM>(&item));
  return text;
}

// Lends the application a file provider and a tree that the fixture owns, so each test can change
// either before it opens the dialog.
class DlgDataFileInfoTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    GetAppContext().LendDataProvider(&file_);
    GetAppContext().LendTodoTree(&tree_);
  }
  void TearDown() override {
    // The tree is a member of the fixture, so the application has to let go of it before it is
    // destroyed.
    GetAppContext().SetTodoTree(nullptr);
    ::unsetenv("VORBEL_STORAGE_CARDS");
    DialogTest::TearDown();
  }
  // Starts on another screen with the same file and tree.
  void Reopen(int width, int height) {
    Screen(width, height);
    // Lent after the screen is set up, so that the dialog finds this provider whatever Screen has
    // left in place.
    GetAppContext().LendDataProvider(&file_);
  }

  // A file of that size under the test's folder (sparse: no blocks are written).
  std::u16string MakeFile(const fs::path& host, std::uintmax_t size) {
    fs::create_directories(host.parent_path());
    // Creates the file with one byte; the temporary stream closes at the end of the statement, so
    // the resize works on a finished file. A size of 0 cuts that byte off again.
    std::ofstream(host).put('\0');
    fs::resize_file(host, size);
    return platform::PlatformPath(host);
  }
  // TMPDIR must be set: a path can't be built from the null that getenv gives otherwise.
  static fs::path Folder() { return fs::path(std::getenv("TMPDIR")); }

  // Opens the dialog, copies everything it shows, runs the caller's own checks while the window is
  // alive, then closes it in a second step. A caller's early return leaves just its own function,
  // so the dialog still closes.
  Shown Open(const std::function<void(CInfoSteps&)>& inside = {}) {
    Shown shown;
    CInfoSteps dlg;
    dlg.m_steps.push_back([&](CInfoSteps& d) {
      shown.name = TextOf(d.Item(IDC_DATA_FILE_NAME));
      shown.location = TextOf(d.Item(IDC_DATA_FILE_LOCATION));
      shown.size = TextOf(d.Item(IDC_DATA_FILE_SIZE));
      HWND list = d.Item(IDC_DATA_FILE_STATISTICS);
      HWND header = reinterpret_cast<HWND>(::SendMessage(list, LVM_GETHEADER, 0, 0));
      // Without a header the column count is 0, which is how a dialog without statistics comes
      // back as empty columns.
      const int columns = header ? static_cast<int>(::SendMessage(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
      for (int c = 0; c < columns; ++c) {
        TCHAR text[64] = {};
        LVCOLUMN column{};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = 64;
        ::SendMessage(list, LVM_GETCOLUMN, c, reinterpret_cast<LPARAM>(&column));
        shown.columns.emplace_back(text);
      }
      const int count = static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
      for (int row = 0; row < count; ++row) shown.rows.emplace_back(ItemText(list, row, 0), ItemText(list, row, 1));
      if (inside) inside(d);
    });
    dlg.m_steps.push_back([](CInfoSteps& d) { d.Close(); });
    dlg.DoModal();
    return shown;
  }

  // A tree with one task of every kind the rows count.
  void FillTree() {
    // Gives 11 tasks: three projects, three dated open tasks, four completed ones and a recurrent
    // one with a reminder. Adding a task here changes the totals expected below.
    CTreeBuilder build(tree_);
    CTodoItem* home = build.Add(u"Move house");
    home->SetIsProject(TRUE);  // status 0: not started
    CTodoItem* garden = build.Add(u"Garden", home);
    garden->SetIsProject(TRUE);
    garden->SetProjectStatus(3);  // completed, though the task is open
    CTodoItem* paint = build.Add(u"Paint the hall", garden);
    paint->SetIsProject(TRUE);
    // In progress, so with the other two projects each state but suspended occurs once.
    paint->SetProjectStatus(1);
    build.Add(u"Pay the deposit", home)->SetDueDateTime(COleDateTime(kTestNow - 2));  // overdue
    CTodoItem* soon = build.Add(u"Book the van", home);
    soon->SetDueDateTime(COleDateTime(kTestNow + 1));
    soon->SetLeadTime(6);  // a day left of six: near due
    // Far enough off to count as neither overdue nor near due.
    build.Add(u"Pack the kitchen", home)->SetDueDateTime(COleDateTime(kTestNow + 20));
    // An hour, a day and forty days ago: 15 May, 14 May and 5 April.
    for (double when : {kTestNow - 1.0 / 24, kTestNow - 1, kTestNow - 40}) {
      CTodoItem* done = build.Add(u"Done", home);
      done->SetIsComplete(TRUE);
      done->SetCompletionDateTime(COleDateTime(when));
    }
    build.Add(u"Done some time", home)->SetIsComplete(TRUE);  // no completion date: "Completed" only
    CTodoItem* weekly = build.Add(u"Water the plants");
    weekly->SetRecType(1);
    // The task takes ownership through the unique_ptr below; the plain pointer serves to set the
    // state first.
    auto* reminder = new CReminderItem;
    reminder->SetReminderState(1);
    weekly->SetReminder(std::unique_ptr<CReminderItem>(reminder));
  }

  CFileProvider file_;
  CTodoTree tree_;
};

TEST_F(DlgDataFileInfoTest, TheStatisticsRowsCountTheTree) {
  FillTree();
  // The periods overlap, so the rows under "Completed" needn't add up to it: the task done today
  // counts again under this week and this month.
  const Shown shown = Open();
  EXPECT_EQ(shown.columns, (std::vector<std::u16string>{u"Item", u"Count"}));
  // Wednesday 15 May: an hour ago is today, this week and this month; a day
  // ago yesterday, this week, this month; forty days ago in April, last month.
  const std::vector<std::pair<std::u16string, std::u16string>> expected{
      {u"Total", u"11"},
      {u"Completed", u"4"},
      {u"     - today", u"1"},
      {u"     - yesterday", u"1"},
      {u"     - this week", u"2"},
      {u"     - last week", u"0"},
      {u"     - this month", u"2"},
      {u"     - last month", u"1"},
      {u"Overdue", u"1"},
      {u"Near Due", u"1"},
      {u"Projects", u"3"},
      {u"     - not started", u"1"},
      {u"     - in progress", u"1"},
      {u"     - suspended", u"0"},
      {u"     - completed", u"1"},
      {u"Recurrent Items", u"1"},
      {u"Reminders", u"1"},
  };
  // Compares order and labels, including the indent of the sub-rows, as well as the counts.
  EXPECT_EQ(shown.rows, expected);
}

TEST_F(DlgDataFileInfoTest, AnEmptyTreeCountsNothingAndNoTreeShowsNoList) {
  Shown shown = Open();
  // Stops here if rows are missing, because the loop below would pass on an empty list without
  // checking anything.
  ASSERT_EQ(shown.rows.size(), 17u);
  for (const auto& [label, count] : shown.rows) EXPECT_EQ(count, u"0") << platform::Utf16ToUtf8(label);

  // Without a tree even the columns are missing, unlike an empty tree, which still gives 17 rows
  // of zeros.
  GetAppContext().SetTodoTree(nullptr);
  shown = Open();
  EXPECT_TRUE(shown.columns.empty());
  EXPECT_TRUE(shown.rows.empty());
}

TEST_F(DlgDataFileInfoTest, WithoutAFileTheFieldsStayEmptyAndTheStatisticsShow) {
  struct Case {
    const char* name;
    bool provider;
  } cases[] = {{"no store", false}, {"a store without a path", true}};
  for (const Case& c : cases) {
    // In the second case the provider is there but SetPath hasn't been called, so there is a store
    // and no file name.
    GetAppContext().LendDataProvider(c.provider ? &file_ : nullptr);
    GetAppContext().LendTodoTree(&tree_);
    const Shown shown = Open();
    EXPECT_EQ(shown.name, u"") << c.name;
    EXPECT_EQ(shown.location, u"") << c.name;
    EXPECT_EQ(shown.size, u"") << c.name;
    // The statistics come from the tree, so they don't depend on a file.
    EXPECT_EQ(shown.rows.size(), 17u) << c.name;
  }
}

TEST_F(DlgDataFileInfoTest, TheLocationIsTheCardWhoseFolderHoldsTheFile) {
  const fs::path card = Folder() / "Storage Card";
  // Begins with the whole name of the first card, so comparing beginnings alone would find the
  // wrong one.
  const fs::path card2 = Folder() / "Storage Card2";
  const fs::path inner = card / "Inner";
  fs::create_directories(inner);
  fs::create_directories(card2);
  // The inner card is listed after the one that holds it, so taking the first match would give the
  // outer card for the file in "Deep".
  const std::string cards = card.string() + ":" + card2.string() + ":" + inner.string();
  ::setenv("VORBEL_STORAGE_CARDS", cards.c_str(), 1);
  const auto shownOf = [](const fs::path& host) { return platform::Utf8ToUtf16(host.string()); };
  struct Case {
    fs::path file;
    std::u16string location;
  } cases[] = {
      {card / "Tasks.vbd", shownOf(card)},
      {card2 / "Tasks.vbd", shownOf(card2)},  // not on "Storage Card"
      {inner / "Deep" / "Tasks.vbd", shownOf(inner)},  // the deepest card that holds it
      {Folder() / "Storage Card.vbd", u"Main Memory"},
      {Folder() / "Documents" / "Tasks.vbd", u"Main Memory"},
  };
  for (const Case& c : cases) {
    // The file is really created, folders included; its size doesn't matter here.
    file_.SetPath(MakeFile(c.file, 3).c_str());
    const Shown shown = Open();
    EXPECT_EQ(shown.name, shownOf(c.file));
    EXPECT_EQ(shown.location, c.location) << c.file;
  }
}

TEST_F(DlgDataFileInfoTest, CardsNamedAsOnTheDeviceMatchFromTheSecondCharacter) {
  const auto card = [](LPCTSTR name) {
    // Zeroed on creation, so a name cut to MAX_PATH - 1 characters still ends in a null.
    auto* data = new WIN32_FIND_DATA{};
    std::u16string_view(name).copy(data->cFileName, MAX_PATH - 1);
    return data;
  };
  // The last name already ends in a separator, so "\SD\Tasks.vbd" has to match without a second
  // one.
  CStorageCardList cards{card(u"Storage Card"), card(u"Storage Card2"), card(u"SD\\")};
  // A device path starts with a separator that the card's name lacks, so the comparison begins at
  // the second character. In "\Storage Cardiff\Tasks.vbd" the name "Storage Card" is followed by
  // "i" and not by a separator, so the file is in main memory.
  struct Case {
    LPCTSTR path;
    LPCTSTR card;  // null: main memory
  } cases[] = {
      {u"\\Storage Card\\Tasks.vbd", u"Storage Card"},
      {u"\\Storage Card2\\Tasks.vbd", u"Storage Card2"},
      {u"\\Storage Card2", nullptr},
      {u"\\Storage Cardiff\\Tasks.vbd", nullptr},
      {u"\\storage card\\Tasks.vbd", nullptr},  // names compare with case
      {u"\\SD\\Tasks.vbd", u"SD\\"},
      {u"Storage Card\\Tasks.vbd", nullptr},
      {u"\\My Documents\\Tasks.vbd", nullptr},
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    // Called directly, without a dialog, since card names of this form don't exist as folders on
    // the test's own disk.
    const WIN32_FIND_DATA* found = CDlgDataFileInfo::FindHoldingCard(c.path, cards);
    // A dash stands for no card, so that a null can be compared and printed like a name.
    EXPECT_EQ(found ? std::u16string(found->cFileName) : u"-", c.card ? c.card : u"-")
        << platform::Utf16ToUtf8(c.path);
  }
  // The list holds plain pointers made by the lambda above, and the test frees them.
  for (WIN32_FIND_DATA* data : cards) delete data;
}

TEST_F(DlgDataFileInfoTest, TheSizeIsTheWholeByteCount) {
  // The last case is 5 * 1073741824 + 7 = 5368709127 bytes. Its low 32 bits alone would show
  // 1073741831.
  struct Case {
    std::uintmax_t bytes;
    std::u16string shown;
  } cases[] = {
      {0, u"0"},
      {1234567, u"1234567"},
      {(std::uintmax_t{5} << 30) + 7, u"5368709127"},  // past 4 GiB
  };
  for (const Case& c : cases) {
    file_.SetPath(MakeFile(Folder() / "Tasks.vbd", c.bytes).c_str());
    EXPECT_EQ(Open().size, c.shown);
  }
  // The provider still has the path. The size needs the file itself and becomes empty, while the
  // location is worked out from the path and stays.
  fs::remove(Folder() / "Tasks.vbd");
  const Shown missing = Open();
  EXPECT_EQ(missing.size, u"");
  EXPECT_EQ(missing.location, u"Main Memory");
}

TEST_F(DlgDataFileInfoTest, TheFieldsAndTheListStretchToTheRightEdge) {
  file_.SetPath(MakeFile(Folder() / "Tasks.vbd", 1).c_str());
  RECT client{}, name{}, location{}, size{}, list{};
  Open([&](CInfoSteps& d) {
    d.GetClientRect(&client);
    // Each rectangle is turned from screen into client coordinates, so it can be compared with the
    // client area and its margin of 5.
    for (auto [id, rc] : {std::pair{IDC_DATA_FILE_NAME, &name}, {IDC_DATA_FILE_LOCATION, &location},
                          {IDC_DATA_FILE_SIZE, &size}, {IDC_DATA_FILE_STATISTICS, &list}}) {
      ::GetWindowRect(d.Item(id), rc);
      ::MapWindowPoints(nullptr, d.m_hWnd, reinterpret_cast<POINT*>(rc), 2);
    }
  });
  EXPECT_EQ(client.right, width_);
  EXPECT_EQ(name.left, 5);
  EXPECT_EQ(name.right, client.right - 5);
  EXPECT_EQ(location.right, client.right - 5);
  EXPECT_EQ(size.right, client.right - 5);
  // The two fields share a left edge that lies further in than the margin, leaving room before
  // them, while the name starts at the margin itself.
  EXPECT_EQ(location.left, size.left);
  EXPECT_GT(location.left, 5);
  EXPECT_EQ(list.left, 5);
  EXPECT_EQ(list.right, client.right - 5);
  EXPECT_EQ(list.bottom, client.bottom - 5);
  EXPECT_LT(name.bottom, location.top);
  // With the check before it this keeps the order from top to bottom: name, then location, then
  // size above the list, without overlap.
  EXPECT_LT(size.bottom, list.top);
}

// On each screen the statistics scroll only up and down, so no horizontal
// scroll bar covers their last row; a tap on the row the list's bottom edge
// cuts selects that row and brings it up whole under the stylus, where a
// second tap finds it again.
TEST_F(DlgDataFileInfoTest, TheStatisticsScrollOnlyUpAndDownAndATapOnTheCutRowSelectsIt) {
  FillTree();
  for (const ScreenSize& screen : {ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}}) {
    SCOPED_TRACE(SizeName(screen.width, screen.height));
    Reopen(screen.width, screen.height);
    file_.SetPath(MakeFile(Folder() / "Tasks.vbd", 1).c_str());
    bool sideways = true;
    // The starting values all differ, so a step that stops early can't make a selection seem to
    // match the row.
    int row = -1, first = -2, second = -2;
    RECT cut{};
    Open([&](CInfoSteps& d) {
      HWND list = d.Item(IDC_DATA_FILE_STATISTICS);
      sideways = ScrollsSideways(list);
      // Arranges the list so that its bottom edge cuts a row, and gives that row; a negative
      // result ends the step, and the assertion after the dialog reports it.
      row = CutTheLastShownRow(list);
      if (row < 0) return;
      const RECT before = ListRowRect(list, row);
      // Halfway between the row's top and the list's edge, which is inside the visible part. With
      // a top at 190 and the edge at 200 the tap lands at 195; the middle of a row 24 high would
      // be at 202, out of sight.
      const POINT pt{(before.left + before.right) / 4, (before.top + RowsBottom(list)) / 2};
      TapList(list, pt);
      first = static_cast<int>(::SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
      cut = ListRowRect(list, row);
      // The row's distance below the edge, kept in the rectangle for the check after the dialog
      // has closed.
      cut.bottom -= RowsBottom(list);  // 0: it ends at the edge
      // The same point again. A row 20 high that moved from 190 up to 180 now ends at 200, so 195
      // is still inside it.
      TapList(list, pt);
      second = static_cast<int>(::SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    });
    EXPECT_FALSE(sideways);
    ASSERT_GT(row, 0);
    EXPECT_EQ(first, row);
    EXPECT_EQ(cut.bottom, 0) << "not brought up whole";
    EXPECT_EQ(second, row) << "the second tap found another row";
  }
}

TEST_F(DlgDataFileInfoTest, Pictures) {
  FillTree();
  const fs::path card = Folder() / "card";
  ::setenv("VORBEL_STORAGE_CARDS", card.c_str(), 1);
  const std::u16string path = MakeFile(card / "Tasks.vbd", 73728);
  // The usual picture sizes and a wide high-resolution screen, where the list has the least height
  // for its width.
  std::vector<ScreenSize> screens(std::begin(kPictureScreens), std::end(kPictureScreens));
  screens.push_back({640, 480});
  for (const ScreenSize& screen : screens) {
    Reopen(screen.width, screen.height);
    // Set after Reopen, which lends the provider again for the new screen.
    file_.SetPath(path.c_str());
    Open([&](CInfoSteps& d) {
      // Checks the real texts, before the two fields below are overwritten for the picture.
      ExpectTextsFit(d.m_hWnd);
      // Both columns are whole inside the list.
      HWND list = d.Item(IDC_DATA_FILE_STATISTICS);
      RECT inside{};
      ::GetClientRect(list, &inside);
      const int columns = static_cast<int>(::SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0) +
                                           ::SendMessage(list, LVM_GETCOLUMNWIDTH, 1, 0));
      // The columns together must fit the list's client width; anything wider would need a
      // horizontal scroll bar.
      EXPECT_LE(columns, inside.right) << SizeName(screen.width, screen.height);
      // Picture paths vary with the test's folder: show a fixed one.
      ::SetWindowText(d.Item(IDC_DATA_FILE_NAME), u"/home/ann/card/Tasks.vbd");
      ::SetWindowText(d.Item(IDC_DATA_FILE_LOCATION), u"/home/ann/card");
      KeepPicture("data_file_info_" + SizeName(screen.width, screen.height) + ".png", d.m_hWnd);
    });
  }
}

}  // namespace
}  // namespace vorbel::test
