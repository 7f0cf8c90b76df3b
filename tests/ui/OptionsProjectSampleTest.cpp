// The example of the "Project Items in To-Do" options page with long start
// and end strings: every line of it shows inside its frame on each screen,
// the button below moves down for it and back up when the strings shrink.
#include "tests/ui/OptionsTestSupport.h"
#include "ui/dialogs/DialogLayout.h"

namespace vorbel::test {
namespace {

class OptionsProjectSampleTest : public OptionsTest {};

TEST_F(OptionsProjectSampleTest, LongStartAndEndStringsShowTheWholeExampleOnEveryScreen) {
  for (const ScreenSize& screen : {ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}}) {
    const std::string where = SizeName(screen.width, screen.height);
    Screen(screen.width, screen.height);
    Config().SetEncodeProjectName(TRUE);
    Run(u"Project Items in To-Do", [&](COptionsSteps& d) {
      CWnd* page = CWnd::FromHandle(d.PageWindow());
      const auto frame = [&] { return dialog_layout::ChildRect(*page, IDC_PROJECT_EXAMPLE); };
      const RECT shortFrame = frame();
      TypeInto(d.Item(IDC_PROJECT_START), u"Belongs to the project named ");
      TypeInto(d.Item(IDC_PROJECT_END), u" which goes on these days: ");
      ExpectTextsFit(page->m_hWnd);
      const RECT sample = dialog_layout::ChildRect(*page, IDC_PROJECT_SAMPLE);
      EXPECT_LT(sample.bottom, frame().bottom) << where << ": the example reaches out of its frame";
      EXPECT_GT(dialog_layout::ChildRect(*page, IDC_PROJECT_RESTORE).top, frame().bottom) << where;
      ExpectEveryControlReachable(d.m_hWnd, where);
      // The picture shows the example and the button below it, the page scrolled to its end.
      ::SetFocus(nullptr);  // no field selected in the picture
      ::SendMessage(page->m_hWnd, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
      KeepPicture("options_project_items_long_" + where + ".png", d.m_hWnd);

      TypeInto(d.Item(IDC_PROJECT_START), u"[");
      TypeInto(d.Item(IDC_PROJECT_END), u"]");
      ::SendMessage(page->m_hWnd, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
      EXPECT_EQ(frame().bottom - frame().top, shortFrame.bottom - shortFrame.top) << where << ": not back";
      d.PressEscape();
    });
  }
}

}  // namespace
}  // namespace vorbel::test
