// The application caption (Options > General Options > "Show application
// caption") with the real pages on a data file: the caption is drawn whole,
// the More button beside it and both above the tab control with the task
// list, whether the caption is turned on while the program runs or the
// program starts with it on; on every screen the program runs on.
#include "app/AppContext.h"
#include "platform/gui/gdi/ClientDC.h"
#include "tests/support/Picture.h"
#include "tests/vorbel/commands/ViewFrameSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorbel::test;

namespace {

class ViewCaptionTest : public ScreenViewFrameTest {
 protected:
  void SetUp() override {
    ScreenViewFrameTest::SetUp();
    MakeDataFile(DocPath("Work.vbd"), 3, 2);
    OpenFile(DocPath("Work.vbd"));
  }
  CRect RectIn(CWnd& control) {
    CRect rc;
    control.GetWindowRect(&rc);
    m_view->ScreenToClient(&rc);
    return rc;
  }
  // The caption's text in its own font.
  CSize CaptionTextSize() {
    CMyStatic& title = m_view->GetTitleLabel();
    CString text;
    title.GetWindowText(text);
    CClientDC dc(&title);
    const HGDIOBJ old = SelectObject(dc.GetSafeHdc(), reinterpret_cast<HFONT>(title.SendMessage(WM_GETFONT)));
    const CSize size = dc.GetTextExtent(text);
    SelectObject(dc.GetSafeHdc(), old);
    return size;
  }
  void ExpectWholeCaptionAndNoOverlap() {
    const CRect tabs = RectIn(m_view->GetTabCtrl());
    const CRect title = RectIn(m_view->GetTitleLabel());
    const CRect more = RectIn(m_view->GetMoreButton());
    ASSERT_TRUE(m_view->GetTitleLabel().IsWindowVisible());
    ASSERT_TRUE(m_view->GetMoreButton().IsWindowVisible());
    const CSize text = CaptionTextSize();
    EXPECT_GE(title.Height(), text.cy) << "the caption is cut at the bottom";
    EXPECT_GE(title.Width(), text.cx) << "the caption is cut at the right";
    EXPECT_LE(title.bottom, tabs.top) << "the task list covers the caption";
    EXPECT_LE(more.bottom, tabs.top) << "More lies over the task list";
    EXPECT_LE(title.right, more.left);
  }
};

}  // namespace

TEST_P(ViewCaptionTest, TheCaptionIsWholeAndNothingOverlapsBeforeAndAfterARestart) {
  CAppSettings& settings = Context().GetSettings();
  settings.m_bShowAppTitle = FALSE;
  MakeFrame();
  ASSERT_FALSE(HasFatalFailure());
  PumpMessages();

  // Turned on while the program runs: the options dialog has the view laid
  // out again when it closes.
  settings.m_bShowAppTitle = TRUE;
  m_view->SendMessage(WM_RECALC_LAYOUT);
  PumpMessages();
  {
    SCOPED_TRACE("turned on");
    ExpectWholeCaptionAndNoOverlap();
  }
  EXPECT_TRUE(ScreenMatchesPicture("vorbel/caption_" + m_size + ".png"));

  // The next start has it on from the first layout.
  DestroyFrame();
  MakeFrame();
  ASSERT_FALSE(HasFatalFailure());
  PumpMessages();
  {
    SCOPED_TRACE("after a restart");
    ExpectWholeCaptionAndNoOverlap();
  }
  EXPECT_TRUE(ScreenMatchesPicture("vorbel/caption_" + m_size + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Screens, ViewCaptionTest, ProgramScreens(), ScreenName);
