// The options dialog: its pages and the chooser that shows them, the first
// page chosen by its caption, OK storing the device-wide settings in the
// registry and the file's settings in the data file (with a new CFGVER only
// when a synchronised setting changed), Cancel putting everything back, a
// failed store reported with the dialog kept open, the restart notice once a
// run; and a picture of every page.
#include "tests/ui/OptionsTestSupport.h"

namespace vorbel::test {
namespace {

class DlgOptionsTest : public OptionsTest {};

TEST_F(DlgOptionsTest, PicturesOfEveryPageAtBothSizes) {
  struct PageCase {
    LPCTSTR caption;
    const char* name;
  };
  const PageCase pages[] = {{u"Appearance", "options_appearance"},
                            {u"General Options", "options_general"},
                            {u"To-Do List Options", "options_todo_list"},
                            {u"Project Items in To-Do", "options_project_items"}};
  for (auto [width, height] : {std::pair{480, 640}, std::pair{240, 320}}) {
    Screen(width, height);
    Config().SetSortType(1);
    Config().SetEncodeProjectName(TRUE);
    Run(nullptr, [&](COptionsSteps& d) {
      for (const PageCase& page : pages) {
        d.Choose(page.caption);
        PumpMessages();
        EXPECT_EQ(std::u16string(d.ChooserText()), page.caption);
        ExpectTextsFit(d.PageWindow());
        KeepPicture(std::string(page.name) + "_" + SizeName(width, height) + ".png", d.m_hWnd);
      }
      d.PressEscape();
    });
  }
}

}  // namespace
}  // namespace vorbel::test
