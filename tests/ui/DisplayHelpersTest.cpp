// The display rules shared by the pages and dialogs: the icon size of task
// rows, a task caption with its project's name, and a short context name.
#include "ui/pages/DisplayHelpers.h"

#include "platform/base/String.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayHelpersTest, IconSizeFollowsTheScreenAndTheItemFont) {
  struct Case {
    BOOL high;
    int fontHeight;
    int size;
  };
  for (auto [high, fontHeight, size] : {Case{TRUE, -9, 32}, Case{TRUE, -8, 16}, Case{TRUE, -11, 32}, Case{FALSE, -10, 8},
                                        Case{FALSE, -11, 16}, Case{FALSE, -14, 16}, Case{FALSE, -1, 8}}) {
    EXPECT_EQ(GetItemIconSize(high, fontHeight), size) << high << " " << fontHeight;
  }
}

TEST(DisplayHelpersTest, ProjectNamesGoBeforeOrAfterTheCaptionAsTheyStand) {
  EXPECT_EQ(EncodeProjectName(u"[Prj:", u"] - ", u"Project XX", u"Start 1st Draft", TRUE),
            CString(u"[Prj:Project XX] - Start 1st Draft"));
  EXPECT_EQ(EncodeProjectName(u"[Prj:", u"] - ", u"Project XX", u"Start 1st Draft", FALSE),
            CString(u"Start 1st Draft[Prj:Project XX] - "));
  // Nothing is added between the parts; empty and missing parts stay empty.
  EXPECT_EQ(EncodeProjectName(u"[Prj:", u"", u"Project XX", u"Start 1st Draft", TRUE),
            CString(u"[Prj:Project XXStart 1st Draft"));
  EXPECT_EQ(EncodeProjectName(nullptr, nullptr, u"P", nullptr, TRUE), CString(u"P"));
  // Captions are never read as formats.
  EXPECT_EQ(EncodeProjectName(u"%s", u"%i", u"100% %n", u"%s%s%s", TRUE), CString(u"%s100% %n%i%s%s%s"));
}

TEST(DisplayHelpersTest, LongContextNamesAreCutToSeventeenCharactersAndAnEllipsis) {
  EXPECT_EQ(ShortenContextName(u"Office"), CString(u"Office"));
  EXPECT_EQ(ShortenContextName(u"12345678901234567890"), CString(u"12345678901234567890"));
  EXPECT_EQ(ShortenContextName(u"123456789012345678901"), CString(u"12345678901234567..."));
  EXPECT_EQ(ShortenContextName(nullptr), CString());
  // A character of two units at the cut is not split.
  CString text = u"1234567890123456\U0001F600xyz";
  EXPECT_EQ(ShortenContextName(text), CString(u"1234567890123456..."));
}

}  // namespace
