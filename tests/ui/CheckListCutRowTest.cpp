// The purge's confirmation list under the stylus, with more tasks than it
// shows, on each screen: two taps on the box of the row the list's bottom
// edge cuts, both where it showed before the first, clear that task's mark
// and set it again, and touch no other task (the list moved a whole row
// under the stylus, and the second tap left another task to be purged that
// the person meant to keep). The two columns fill the rows beside the
// vertical scroll bar, so no sideways bar covers the last row.
#include "ui/dialogs/DlgPurgeList.h"

#include "resources/include/purge.rh"
#include "tests/ui/CheckListTaps.h"
#include "tests/ui/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vorbel::test {
namespace {

class CPurgeListSteps : public ui_test::CSteppedDialog<CPurgeListSteps, CDlgPurgeList> {
 public:
  using CSteppedDialog::CSteppedDialog;
};

using CheckListCutRowTest = DialogTest;

// The marks the purge goes by, row by row.
std::vector<bool> Marks(CDlgPurgeList& list) {
  std::vector<bool> marks;
  for (int row = 0; row < list.GetRowCount(); ++row) {
    const CTodoItem* task = list.GetRowTask(row);
    EXPECT_EQ(list.IsRowChecked(row) != FALSE, task->IsDeleted() != FALSE) << "the check is the task's mark";
    marks.push_back(task->IsDeleted() != FALSE);
  }
  return marks;
}

TEST_F(CheckListCutRowTest, TwoTapsOnTheBoxOfTheHalfShownLastPurgeRowClearAndSetItsMarkAlone) {
  for (const ScreenSize& screen : {ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}}) {
    SCOPED_TRACE(SizeName(screen.width, screen.height));
    Screen(screen.width, screen.height);
    std::vector<std::unique_ptr<CTodoItem>> tasks;
    for (int i = 1; i <= 30; ++i) {
      tasks.push_back(std::make_unique<CTodoItem>());
      CString caption;
      caption.Format(u"Task %.2i", i);
      tasks.back()->SetCaption(caption);
      tasks.back()->SetIsComplete(TRUE);
      tasks.back()->SetCompletionDateTime(COleDateTime(2024, 5, 1, 9, 0, 0));
    }
    CPurgeListSteps dlg([&](CDlgPurgeList& list) {
      for (auto& task : tasks) list.AddItem(task.get());
    }, nullptr);
    int row = -1;
    std::vector<bool> before, afterOne, afterTwo;
    dlg.m_steps.push_back([&](CPurgeListSteps& d) {
      const HWND list = ::GetDlgItem(d.m_hWnd, IDC_PURGE_LIST);
      EXPECT_FALSE(ScrollsSideways(list)) << "a horizontal scroll bar over the last row";
      row = CutTheLastShownRow(list);
      if (row < 0) {
        d.EndDialog(IDCANCEL);
        return;
      }
      const POINT box = BoxOfShownPart(list, row);
      before = Marks(d);
      TapList(list, box);
      afterOne = Marks(d);
      TapList(list, box);
      afterTwo = Marks(d);
      d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_GT(row, 0);
    ASSERT_EQ(before, std::vector<bool>(30, true));
    std::vector<bool> cleared = before;
    cleared[static_cast<size_t>(row)] = false;
    EXPECT_EQ(afterOne, cleared);
    EXPECT_EQ(afterTwo, before) << "the second tap acted on another row";
  }
}

}  // namespace
}  // namespace vorbel::test
