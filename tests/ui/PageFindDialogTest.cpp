// The page's Find dialog deletes itself when its window goes, and it is
// owned by the page's top-level window (the main window), which destroys it
// before the page when the program closes. Whichever of the two goes first,
// the page lets go of the dialog and reads nothing freed (the sanitizers
// watch), and a page that stays opens a new Find.
#include "platform/shell/FindDialog.h"
#include "platform/shell/FindReplaceDialog.h"
#include "resources/include/framework_commands.rh"
#include "tests/ui/OutlinePageTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorbel::test;

namespace {

enum class End { kCancel, kDialogDestroyed, kPageHidden, kMainWindowDestroyed, kPageDestroyed, kPageDeleted };

struct Way {
  const char* name;
  End end;
  bool pageStays;
};

const Way kWays[] = {
    {"ItsCancel", End::kCancel, true},
    {"ItsWindowDestroyedWithoutAWord", End::kDialogDestroyed, true},
    {"ThePageHidden", End::kPageHidden, true},
    {"TheMainWindowDestroyedWhichTakesTheDialogFirst", End::kMainWindowDestroyed, false},
    {"ThePageDestroyed", End::kPageDestroyed, false},
    {"ThePageDeleted", End::kPageDeleted, false},
};

class PageFindDialogTest : public OutlinePageTest, public ::testing::WithParamInterface<Way> {};

}  // namespace

TEST_P(PageFindDialogTest, ThePageLetsGoOfItsFindDialogWhicheverGoesFirst) {
  const Way& way = GetParam();
  Add(u"Water the plants");
  MakePage();
  page_->SendMessage(WM_COMMAND, ID_EDIT_FIND);
  ASSERT_NE(page_->GetFindDialog(), nullptr);
  const HWND dialog = page_->GetFindDialog()->m_hWnd;
  ASSERT_EQ(GetWindow(dialog, GW_OWNER), host_.m_hWnd);
  switch (way.end) {
    case End::kCancel: SendMessage(dialog, WM_COMMAND, IDCANCEL, 0); break;
    case End::kDialogDestroyed: DestroyWindow(dialog); break;
    case End::kPageHidden: page_->SendMessage(WM_CANCELMODE); break;
    case End::kMainWindowDestroyed: host_.DestroyWindow(); break;
    case End::kPageDestroyed: page_->DestroyWindow(); break;
    case End::kPageDeleted: page_.reset(); break;
  }
  Pump();
  EXPECT_FALSE(IsWindow(dialog));
  if (page_) EXPECT_EQ(page_->GetFindDialog(), nullptr);
  if (!way.pageStays) return;
  page_->SendMessage(WM_COMMAND, ID_EDIT_FIND);
  ASSERT_NE(page_->GetFindDialog(), nullptr) << "no new Find";
  EXPECT_TRUE(IsWindowVisible(page_->GetFindDialog()->m_hWnd));
}

INSTANTIATE_TEST_SUITE_P(Ways, PageFindDialogTest, ::testing::ValuesIn(kWays),
                         [](const ::testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });
