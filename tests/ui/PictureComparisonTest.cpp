// The picture comparison itself, on real pictures of the outline page at both
// screen sizes: it must reject what a person would see changed (a check
// mark ticked, a label moved, a label in another colour) while the glyph
// edges of a label a pixel apart still pass; and a strict region refuses any
// change inside it, however small. And the picture of a screen where another
// thread's window paints waits until the screen shows it.
#include "tests/ui/OutlinePageTestSupport.h"

#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/system/Event.h"
#include "platform/system/Handle.h"
#include "platform/system/ThreadId.h"
#include "tests/platform/GdiTestSupport.h"
#include "tests/platform/PaintTestSupport.h"
#include "tests/support/Picture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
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

class ScreenPictureWaitTest : public ui_test::ScreenTest {};

// A window of another thread paints in that thread's own time. Here that
// thread turns its window from blue to green only after the first look at
// the screen (once the look's file is there): the picture of the green
// window still matches, as the screen is looked at again. The window is a
// top-level one, or a child of a window of the calling thread (as the
// device sync's wait window sits in the main window).
TEST_F(ScreenPictureWaitTest, TheScreenIsLookedAtUntilAWindowOfAnotherThreadShowsThePicture) {
  constexpr UINT kPaintIn = WM_APP + 1;  // wParam: the colour, painted before the answer
  constexpr COLORREF kBlue = RGB(0, 0, 200), kGreen = RGB(0, 160, 0);
  for (const bool child : {false, true}) {
    SCOPED_TRACE(child ? "a child of the calling thread's window" : "a top-level window");
    // The calling thread's own window, painted by the default, under the other.
    HWND own = child ? MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 20, 40, 260, 180) : nullptr;
    if (child) {
      ASSERT_NE(own, nullptr);
      PumpMessages();
    }
    HWND window = nullptr;
    DWORD painterThread = 0;
    HANDLE made = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread painter([&] {
      painterThread = GetCurrentThreadId();
      COLORREF colour = kBlue;
      window = MakePaintWindow(own, (child ? WS_CHILD : WS_POPUP) | WS_VISIBLE, child ? 20 : 40, child ? 20 : 60, 200,
                               120, [&](HWND h, UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
                                 *result = 0;
                                 if (msg == kPaintIn) {
                                   colour = static_cast<COLORREF>(wParam);
                                   InvalidateRect(h, nullptr, FALSE);
                                   UpdateWindow(h);
                                   return true;
                                 }
                                 if (msg != WM_PAINT) return false;
                                 PAINTSTRUCT ps;
                                 HDC dc = BeginPaint(h, &ps);
                                 HBRUSH brush = CreateSolidBrush(colour);
                                 RECT all{};
                                 GetClientRect(h, &all);
                                 FillRect(dc, &all, brush);
                                 DeleteObject(brush);
                                 EndPaint(h, &ps);
                                 return true;
                               });
      SetEvent(made);
      MSG msg;
      while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
      DestroyWindow(window);
    });
    EXPECT_TRUE(WaitForSignal("the painter's window", made));
    CloseHandle(made);
    ASSERT_NE(window, nullptr);
    if (child) ASSERT_EQ(GetParent(window), own);

    const std::string name = child ? "child" : "top";
    const std::filesystem::path green = TempDir() / (name + "-green.png"), looks = TempDir() / (name + "-looks.png");
    SendMessage(window, kPaintIn, kGreen, 0);
    PumpMessages();
    EXPECT_EQ(platform::gdi::OffscreenScreen::WritePng(green), S_OK);
    SendMessage(window, kPaintIn, kBlue, 0);
    std::thread turner([&] {
      EXPECT_TRUE(WaitUntil("the first look at the screen", [&] { return std::filesystem::exists(looks); }));
      PostMessage(window, kPaintIn, kGreen, 0);
    });
    EXPECT_TRUE(ScreenMatchesPng(green, looks));

    turner.join();
    PostThreadMessage(painterThread, WM_QUIT, 0, 0);
    painter.join();
    if (own != nullptr) DestroyWindow(own);
    PumpMessages();
  }
}

}  // namespace
}  // namespace vorbel::test
