// The purge from the outline, on a real data file: the dialog's defaults,
// the confirmation list (every listed row checked and marked, children
// included; checking takes the listed subtree, unchecking the ancestors),
// what is deleted is exactly what the list showed checked, the count is what
// left the file, undo is cleared only after a purge that deleted something,
// a failing purge is shown; and pictures of both dialogs.
#include "resources/include/purge.rh"
#include "platform/gui/controls/DropCalendar.h"
#include "platform/gui/gdi/Screen.h"
#include "tests/support/Picture.h"
#include "tests/ui/OutlineFileTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/dialogs/DlgPurge.h"
#include "ui/dialogs/DlgPurgeList.h"
#include "ui/pages/DlgPageTodo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vorbel::test;

namespace {

constexpr LPCTSTR kPurgeCaption = u"Purge Completed To-do Items";
constexpr LPCTSTR kListCaption = u"To-do Items to delete";

struct ListRow {
  std::u16string caption;
  bool checked;
  bool operator==(const ListRow&) const = default;
};

void PrintTo(const ListRow& row, std::ostream* os) {
  *os << platform::Utf16ToUtf8(row.caption) << (row.checked ? " [x]" : " [ ]");
}

class DlgPurgeTest : public OutlineFileTest {
 protected:
  static HWND Dialog(LPCTSTR caption) { return ::FindWindow(nullptr, caption); }
  static HWND ListOf(HWND dialog) { return ::GetDlgItem(dialog, IDC_PURGE_LIST); }
  static std::vector<ListRow> ListRows(HWND dialog) {
    std::vector<ListRow> rows;
    HWND list = ListOf(dialog);
    const int count = static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      LVITEM item{};
      item.mask = LVIF_PARAM | LVIF_STATE;
      item.iItem = i;
      item.stateMask = LVIS_STATEIMAGEMASK;
      ::SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
      auto* task = reinterpret_cast<CTodoItem*>(item.lParam);
      const bool checked = STATEIMAGEMASKTOINDEX(item.state) == CDlgPurgeList::kChecked;
      EXPECT_EQ(checked, task->IsDeleted() && task->IsDirty()) << "the check is the task's mark";
      rows.push_back({static_cast<LPCTSTR>(task->GetCaption()), checked});
    }
    return rows;
  }
  // A tap on the row's check box.
  static void TapRow(HWND dialog, int row) {
    HWND list = ListOf(dialog);
    RECT bounds{};
    bounds.left = LVIR_BOUNDS;
    ::SendMessage(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&bounds));
    NMITEMACTIVATE tap{};
    tap.hdr.hwndFrom = list;
    tap.hdr.idFrom = IDC_PURGE_LIST;
    tap.hdr.code = NM_CLICK;
    tap.iItem = row;
    tap.ptAction = {bounds.left + 2, (bounds.top + bounds.bottom) / 2};
    ::SendMessage(dialog, WM_NOTIFY, IDC_PURGE_LIST, reinterpret_cast<LPARAM>(&tap));
  }
  CTodoItem* Completed(LPCTSTR caption, CTodoItem* parent, DATE when) {
    CTodoItem* task = Stored(caption, parent);
    task->SetIsComplete(TRUE);
    task->SetCompletionDateTime(COleDateTime(when));
    Save(task);
    return task;
  }
  // Runs the purge command: the dialog gets `setUp` and OK; the list gets
  // `inList` and then `listAnswer`.
  void Purge(const std::function<void(HWND)>& setUp, const std::function<void(HWND)>& inList, UINT listAnswer) {
    steps_.Post([&] {
      HWND dialog = Dialog(kPurgeCaption);
      ASSERT_NE(dialog, nullptr) << "no purge dialog";
      if (setUp) setUp(dialog);
      steps_.Post([&] {
        HWND list = Dialog(kListCaption);
        ASSERT_NE(list, nullptr) << "no purge list";
        listRows_ = ListRows(list);
        if (inList) inList(list);
        ::SendMessage(list, WM_COMMAND, listAnswer, 0);
      });
      ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    Command(ID_OUTLINE_PURGE);
  }
  static void SetCutoff(HWND dialog, DATE when) {
    SYSTEMTIME st{};
    VariantTimeToSystemTime(when, &st);
    ::SendMessage(::GetDlgItem(dialog, IDC_PURGE_DATE), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  }
  static void TapAt(HWND window, int x, int y) {
    ui_test::Tap(ui_test::ScreenPoint(window, x, y));
    Pump();
  }
  static LRESULT Checked(HWND dialog, int id) { return ::SendMessage(::GetDlgItem(dialog, id), BM_GETCHECK, 0, 0); }
  static void SetCheck(HWND dialog, int id, bool on) {
    ::SendMessage(::GetDlgItem(dialog, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  // The whole outline, also tasks with open subtasks.
  static void Everything(HWND dialog) {
    SetCheck(dialog, IDC_PURGE_SUBTASKS, false);
    SetCheck(dialog, IDC_PURGE_BRANCH, false);
    SetCheck(dialog, IDC_PURGE_ENTIRE, true);
  }

  // The file: completed parents with open and completed children.
  void MakeFile() {
    const DATE old = kToday - 30;
    CTodoItem* move = Completed(u"Move house", nullptr, old);
    Stored(u"Unpack the books", move);  // open
    Completed(u"Pack the kitchen", move, old);
    CTodoItem* garden = Completed(u"Garden", nullptr, old);
    Completed(u"Cut the hedge", garden, old);
    Completed(u"Recent", nullptr, kToday - 1);  // after the cut-off
    Stored(u"Open task");
  }

  std::vector<ListRow> listRows_;
};

TEST_F(DlgPurgeTest, TheListShowsWhatIsDeletedAndNothingElseGoes) {
  MakeFile();
  MakePage();
  // Something to undo before the purge.
  Select(u"Open task");
  Command(ID_OUTLINE_TOGGLE_TASK);
  Command(ID_OUTLINE_TOGGLE_TASK);
  ASSERT_GT(UndoSteps(), 0);

  // Cancel in the list: nothing goes, the marks are cleared, undo is kept.
  const std::string before = FileState();
  const int steps = UndoSteps();
  Purge(Everything, nullptr, IDCANCEL);
  const std::vector<ListRow> all = {{u"Move house", true}, {u"Unpack the books", true}, {u"Pack the kitchen", true},
                                    {u"Garden", true},     {u"Cut the hedge", true}};
  EXPECT_EQ(listRows_, all) << "every row below a marked task is listed and checked";
  EXPECT_EQ(FileState(), before);
  EXPECT_EQ(UndoSteps(), steps);
  for (CTodoItem* task : AllTasks()) EXPECT_FALSE(task->IsDeleted() || task->IsDirty()) << platform::Utf16ToUtf8(static_cast<LPCTSTR>(task->GetCaption()));
  ExpectInStep("cancelled");

  // Unchecking the open child unchecks its parent; the rest goes.
  Purge(Everything,
        [&](HWND list) {
          TapRow(list, 1);  // Unpack the books
          EXPECT_EQ(ListRows(list), (std::vector<ListRow>{{u"Move house", false},
                                                          {u"Unpack the books", false},
                                                          {u"Pack the kitchen", true},
                                                          {u"Garden", true},
                                                          {u"Cut the hedge", true}}));
        },
        IDOK);
  EXPECT_NE(Find(u"Move house"), nullptr);
  EXPECT_NE(Find(u"Unpack the books"), nullptr);
  EXPECT_EQ(Find(u"Pack the kitchen"), nullptr);
  EXPECT_EQ(Find(u"Garden"), nullptr);
  EXPECT_EQ(Find(u"Cut the hedge"), nullptr);
  EXPECT_NE(Find(u"Recent"), nullptr);
  EXPECT_EQ(UndoSteps(), 0) << "a purge that deleted something clears undo";
  ExpectInStep("purged");
}

TEST_F(DlgPurgeTest, CheckingAParentTakesItsListedSubtreeAndSelectNoneDeletesNothing) {
  MakeFile();
  MakePage();
  Select(u"Open task");
  Command(ID_OUTLINE_TOGGLE_TASK);
  const int steps = UndoSteps();
  const std::string before = FileState();
  Purge(Everything,
        [&](HWND list) {
          TapRow(list, 1);  // unchecks Move house too
          TapRow(list, 0);  // checks Move house and both its children
          EXPECT_TRUE(ListRows(list)[1].checked);
          ::SendMessage(list, WM_COMMAND, ID_PURGE_SELECT_NONE, 0);
          for (const ListRow& row : ListRows(list)) EXPECT_FALSE(row.checked) << platform::Utf16ToUtf8(row.caption);
        },
        IDOK);
  EXPECT_EQ(FileState(), before);
  EXPECT_EQ(UndoSteps(), steps) << "nothing deleted: undo stays";
  ExpectInStep("select none");
}

TEST_F(DlgPurgeTest, WithTheSubtasksBoxAParentWithAnOpenChildStays) {
  MakeFile();
  MakePage();
  Select(u"Garden");
  Purge([](HWND dialog) {
    EXPECT_EQ(Checked(dialog, IDC_PURGE_SUBTASKS), BST_CHECKED);
    EXPECT_EQ(Checked(dialog, IDC_PURGE_BRANCH), BST_CHECKED);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog, IDC_PURGE_BRANCH)));
    SYSTEMTIME st{};
    ::SendMessage(::GetDlgItem(dialog, IDC_PURGE_DATE), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    DATE shown = 0;
    SystemTimeToVariantTime(&st, &shown);
    EXPECT_DOUBLE_EQ(std::floor(shown), std::floor(kToday) - 14);
    SetCheck(dialog, IDC_PURGE_BRANCH, false);
    SetCheck(dialog, IDC_PURGE_ENTIRE, true);
  }, nullptr, IDOK);
  EXPECT_EQ(listRows_, (std::vector<ListRow>{{u"Pack the kitchen", true}, {u"Garden", true}, {u"Cut the hedge", true}}));
  EXPECT_NE(Find(u"Move house"), nullptr);
  EXPECT_EQ(Find(u"Pack the kitchen"), nullptr);
  EXPECT_EQ(Find(u"Garden"), nullptr);
  ExpectInStep("entire outline");
}

TEST_F(DlgPurgeTest, AFailingPurgeIsShownAndLeavesFileAndTreeTogether) {
  MakeFile();
  MakePage();
  Select(u"Open task");
  Command(ID_OUTLINE_TOGGLE_TASK);
  Command(ID_OUTLINE_TOGGLE_TASK);
  const int steps = UndoSteps();
  store_.FailSave(0);
  Purge(Everything, nullptr, IDOK);
  store_.ResetFailure();
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(UndoSteps(), steps) << "nothing deleted: undo stays";
  ExpectInStep("failed purge");
}

// The day picked in the calendar is the cut-off itself: a task completed a
// minute before it goes, one completed at its start or during it stays.
TEST_F(DlgPurgeTest, ThePickedDayIsTheCutOff) {
  const DATE day = kToday - 5;  // Friday 10 May 2024, in the month the picker opens on
  Completed(u"A minute before", nullptr, day - 1.0 / (24 * 60));
  Completed(u"At midnight", nullptr, day);
  Completed(u"At noon", nullptr, day + 0.5);
  MakePage();
  Purge(
      [&](HWND dialog) {
        HWND picker = ::GetDlgItem(dialog, IDC_PURGE_DATE);
        RECT rc{};
        ::GetClientRect(picker, &rc);
        TapAt(picker, rc.right - 8, (rc.top + rc.bottom) / 2);  // the drop button
        auto calendar = reinterpret_cast<HWND>(::SendMessage(picker, DTM_GETMONTHCAL, 0, 0));
        ASSERT_NE(calendar, nullptr) << "the calendar did not drop";
        RECT tenth{};
        ASSERT_TRUE(
            ::SendMessage(calendar, platform::controls::kDropCalendarDayRect, 10, reinterpret_cast<LPARAM>(&tenth)));
        TapAt(calendar, (tenth.left + tenth.right) / 2, (tenth.top + tenth.bottom) / 2);
        SYSTEMTIME st{};
        ASSERT_EQ(::SendMessage(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_VALID);
        DATE picked = 0;
        SystemTimeToVariantTime(&st, &picked);
        ASSERT_DOUBLE_EQ(picked, day);
        Everything(dialog);
      },
      nullptr, IDOK);
  EXPECT_EQ(listRows_, (std::vector<ListRow>{{u"A minute before", true}}));
  EXPECT_EQ(Find(u"A minute before"), nullptr);
  EXPECT_NE(Find(u"At midnight"), nullptr);
  EXPECT_NE(Find(u"At noon"), nullptr);
  ExpectInStep("purged before the picked day");
}

// Other holders of a purged task let go of it before it is deleted: the
// to-do list page, hidden with the task among its rows (it was open when the
// list was built), shows the rest when it is shown next, and a task copied in
// the outline is no longer on the clipboard.
TEST_F(DlgPurgeTest, NeitherTheToDoPageNorTheClipboardKeepAPurgedTask) {
  Stored(u"Water the plants");
  Stored(u"Open task");
  MakePage();
  CDlgPageTodo todo(&host_, *context_);
  ASSERT_TRUE(todo.Create(&host_));
  todo.MoveWindow(0, 0, width_, height_ / 2);
  todo.ShowWindow(SW_SHOW);
  todo.SendMessage(WM_SETFOCUS);
  Pump();
  ASSERT_EQ(TreeRows(todo, todo.GetTree(), false), (std::vector<std::u16string>{u"Water the plants", u"Open task"}));
  todo.ShowWindow(SW_HIDE);

  Select(u"Water the plants");
  Command(ID_OUTLINE_TOGGLE_TASK);
  ASSERT_TRUE(Find(u"Water the plants")->GetIsComplete());
  Command(ID_OUTLINE_COPY_TASK);
  ASSERT_EQ(context_->GetClipboardItem(), Find(u"Water the plants"));
  Purge([](HWND dialog) { SetCutoff(dialog, kToday + 1); }, nullptr, IDOK);
  ASSERT_EQ(listRows_, (std::vector<ListRow>{{u"Water the plants", true}}));
  EXPECT_EQ(Find(u"Water the plants"), nullptr);
  EXPECT_EQ(context_->GetClipboardItem(), nullptr);

  todo.ShowWindow(SW_SHOW);
  todo.SendMessage(WM_SETFOCUS);
  Pump();
  EXPECT_EQ(TreeRows(todo, todo.GetTree(), false), std::vector<std::u16string>{u"Open task"});
  todo.DestroyWindow();
  ExpectInStep("purged a task the to-do page showed");
}

// Zoomed into a completed task, a purge of the whole outline that takes it
// ends the zoom: the outline shows the whole tree again.
TEST_F(DlgPurgeTest, APurgeThatTakesTheZoomedTaskEndsTheZoom) {
  MakeFile();
  MakePage();
  Select(u"Garden");
  Command(ID_OUTLINE_ZOOM_IN);
  ASSERT_EQ(context_->GetZoomItem(), Find(u"Garden"));
  Purge(Everything, nullptr, IDOK);
  EXPECT_EQ(Find(u"Garden"), nullptr);
  EXPECT_EQ(context_->GetZoomItem(), nullptr);
  ExpectInStep("purged the zoomed task");
}

TEST_F(DlgPurgeTest, NothingToPurgeIsSaid) {
  Stored(u"Open task");
  MakePage();
  bool opened = false;
  page_->SetOutlineViewType(OUTLINE_VIEW_DUE_DATE);
  Pump();
  steps_.Post([&] {
    HWND dialog = Dialog(kPurgeCaption);
    ASSERT_NE(dialog, nullptr);
    opened = true;
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog, IDC_PURGE_BRANCH))) << "no branch outside the all-tasks view";
    EXPECT_EQ(Checked(dialog, IDC_PURGE_ENTIRE), BST_CHECKED);
    ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  Command(ID_OUTLINE_PURGE);
  EXPECT_TRUE(opened);
}

// The two dialogs as they look, on every screen.
class DlgPurgePictureTest : public DlgPurgeTest {
 protected:
  // Each choice's box sits beside its text, which has room for all its
  // lines: the box lies within the lines' height (the text starts at the top).
  static void ExpectBoxesBesideTheirText(HWND dialog) {
    for (int id : {IDC_PURGE_BRANCH, IDC_PURGE_ENTIRE, IDC_PURGE_SUBTASKS}) {
      HWND choice = ::GetDlgItem(dialog, id);
      RECT client{};
      ::GetClientRect(choice, &client);
      const int box = platform::gdi::ScalePixels(13);
      HDC dc = ::GetDC(choice);
      HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessage(choice, WM_GETFONT, 0, 0)));
      TCHAR text[128] = {};
      ::GetWindowText(choice, text, 128);
      RECT lines{0, 0, client.right - platform::gdi::ScalePixels(13 + 4), 0};
      ::DrawText(dc, text, -1, &lines, DT_CALCRECT | DT_WORDBREAK);
      ::SelectObject(dc, old);
      ::ReleaseDC(choice, dc);
      EXPECT_LE(lines.bottom, client.bottom) << "the text of " << id << " has room for its lines";
      EXPECT_LE((client.bottom + box) / 2, std::max<int>(lines.bottom, box) + 1) << "the box of " << id << " is beside its text";
    }
  }
  void Pictures(int width, int height) {
    if (width != 480) {
      context_->SetDataProvider(nullptr);
      StartScreen(width, height);
      AttachFile();
    }
    MakeFile();
    MakePage();
    Select(u"Move house");
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    Purge(
        [&](HWND dialog) {
          SetCheck(dialog, IDC_PURGE_SUBTASKS, false);
          ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
          PumpMessages();
          ExpectBoxesBesideTheirText(dialog);
          EXPECT_TRUE(ScreenMatchesPicture("ui/purge_" + size + ".png"));
          SetCheck(dialog, IDC_PURGE_BRANCH, false);
          SetCheck(dialog, IDC_PURGE_ENTIRE, true);
        },
        [&](HWND list) {
          ::RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
          PumpMessages();
          EXPECT_TRUE(ScreenMatchesPicture("ui/purge_list_" + size + ".png"));
        },
        IDCANCEL);
  }
};

TEST_F(DlgPurgePictureTest, Vga) { Pictures(480, 640); }
TEST_F(DlgPurgePictureTest, Qvga) { Pictures(240, 320); }
TEST_F(DlgPurgePictureTest, QvgaLandscape) { Pictures(320, 240); }

}  // namespace
