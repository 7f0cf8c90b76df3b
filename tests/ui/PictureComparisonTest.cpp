// The picture comparison itself, on real pictures of the outline page at both
// screen sizes: it must reject what a person would see changed (a check
// mark ticked, a label moved, a label in another colour) while the glyph
// edges of a label a pixel apart still pass; and a strict region refuses any
// change inside it, however small.
#include "tests/ui/OutlinePageTestSupport.h"

#include "platform/gui/gdi/OffscreenScreen.h"
#include "tests/platform/GdiTestSupport.h"
#include "tests/platform/PaintTestSupport.h"
#include "tests/support/Picture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vorbel::test {
namespace {

// A copy of the screen as it is now, to change.
class Shot {
 public:
  Shot(int width, int height) : canvas_(width, height) {
    HBITMAP screen = platform::gdi::OffscreenScreen::Capture();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, screen);
    BitBlt(canvas_.dc(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(screen);
  }
  Shot(const Shot& from, int width, int height) : canvas_(width, height) {
    BitBlt(canvas_.dc(), 0, 0, width, height, from.canvas_.dc(), 0, 0, SRCCOPY);
  }
  HBITMAP bitmap() const { return canvas_.bitmap(); }

  // `from`'s pixels within `rc`, copied to the same place.
  void CopyFrom(const Shot& from, const RECT& rc) {
    BitBlt(canvas_.dc(), rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, from.canvas_.dc(), rc.left, rc.top,
           SRCCOPY);
  }
  // What lies within `rc`, moved `dx` pixels to the right with its background.
  void Move(const RECT& rc, int dx) {
    Shot copy(*this, rc.right + dx, rc.bottom);
    BitBlt(canvas_.dc(), rc.left + dx, rc.top, rc.right - rc.left, rc.bottom - rc.top, copy.canvas_.dc(), rc.left,
           rc.top, SRCCOPY);
  }
  // Red and blue exchanged within `rc`: blue text turns orange, grey stays grey.
  void SwapRedAndBlue(const RECT& rc) {
    for (int y = rc.top; y < rc.bottom; ++y) {
      for (int x = rc.left; x < rc.right; ++x) {
        const COLORREF c = canvas_.At(x, y);
        SetPixel(canvas_.dc(), x, y, RGB(GetBValue(c), GetGValue(c), GetRValue(c)));
      }
    }
  }

 private:
  MemoryCanvas canvas_;
};

class PictureComparisonTest : public OutlinePageTest {
 protected:
  // The row's rectangle on the screen: its whole width, or its text.
  RECT OnScreen(LPCTSTR caption, BOOL textOnly) {
    HTREEITEM row = RowOf(caption);
    EXPECT_NE(row, nullptr) << "no row for the task";
    RECT rc{};
    page_->GetTree().GetItemRect(row, &rc, textOnly);
    POINT corners[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
    ClientToScreen(page_->GetTree().m_hWnd, &corners[0]);
    ClientToScreen(page_->GetTree().m_hWnd, &corners[1]);
    return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  // Left of the text on a task's row: its tree lines and its check box.
  RECT CheckBoxArea(LPCTSTR caption) {
    RECT area = OnScreen(caption, FALSE);
    area.right = OnScreen(caption, TRUE).left;
    return area;
  }
  CTodoItem* Task(LPCTSTR caption) const {
    for (CTodoItem* task : AllTasks())
      if (task->GetCaption() == caption) return task;
    ADD_FAILURE() << "no such task";
    return nullptr;
  }
};

constexpr const char16_t* kOpenTask = u"Write the first draft";
constexpr const char16_t* kBlueLabel = u"Quarterly report";

TEST_F(PictureComparisonTest, RejectsAChangedCheckMarkAMovedLabelAndAChangedColourAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    const int scale = screen.width / 240;  // the larger screen draws everything twice as large
    StartScreen(screen.width, screen.height);
    AddSampleTasks();
    MakePage();
    Pump();
    const Shot before(screen.width, screen.height);
    const RECT box = CheckBoxArea(kOpenTask);

    DestroyPage();
    Complete(Task(kOpenTask), COleDateTime(2024, 5, 14, 9, 0, 0));
    MakePage();
    Pump();
    const Shot ticked(screen.width, screen.height);
    EXPECT_FALSE(BitmapsMatch(ticked.bitmap(), before.bitmap())) << "the task ticked and struck through";

    // Only the check mark changed: the tolerant rule's share alone would let it pass.
    Shot markOnly(before, screen.width, screen.height);
    markOnly.CopyFrom(ticked, box);
    EXPECT_FALSE(BitmapsMatch(markOnly.bitmap(), before.bitmap())) << "the check box ticked";
    EXPECT_FALSE(BitmapsMatch(before.bitmap(), markOnly.bitmap())) << "the check box emptied";
    PictureTolerance anyShare;
    anyShare.share = 1.0;
    anyShare.strict = {box};
    const ::testing::AssertionResult strict = BitmapsMatch(markOnly.bitmap(), before.bitmap(), anyShare);
    EXPECT_FALSE(strict);
    EXPECT_NE(std::string(strict.message()).find("compared strictly"), std::string::npos) << strict.message();

    const RECT label = OnScreen(kBlueLabel, TRUE);
    Shot onePixel(before, screen.width, screen.height);
    onePixel.Move(label, 1);
    EXPECT_TRUE(BitmapsMatch(onePixel.bitmap(), before.bitmap())) << "glyph edges a pixel apart pass";
    Shot moved(before, screen.width, screen.height);
    moved.Move(label, 2 * scale);
    EXPECT_FALSE(BitmapsMatch(moved.bitmap(), before.bitmap())) << "the label moved";

    Shot recoloured(before, screen.width, screen.height);
    recoloured.SwapRedAndBlue(label);
    EXPECT_FALSE(BitmapsMatch(recoloured.bitmap(), before.bitmap())) << "the label orange instead of blue";
    DestroyPage();
  }
}

// The committed pictures of Errand 1 done and undone in the real program
// differ only in its check mark and its strike-through.
TEST_F(PictureComparisonTest, TellsTheDoneAndUndonePicturesApart) {
  const std::string vorbel = std::string(UI_FIXTURES_DIR) + "/../vorbel/";
  EXPECT_FALSE(PngsMatch(vorbel + "e2e_outline_done_480x640.png", vorbel + "e2e_outline_undone_480x640.png"));
  EXPECT_FALSE(PngsMatch(vorbel + "e2e_outline_undone_480x640.png", vorbel + "e2e_outline_done_480x640.png"));
}

}  // namespace
}  // namespace vorbel::test
