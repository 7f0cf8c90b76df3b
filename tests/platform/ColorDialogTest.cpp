// The colour dialog on the offscreen screen: answered by the hook, and
// driven by taps on the colour cells, typed values and the buttons.
#include "platform/gui/ColorDialog.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "tests/platform/TapSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using namespace vorbel::test;
using platform::DialogAnswer;
using platform::DialogKind;
using platform::DialogQuestion;

// Runs the colour dialog through ChooseColor, which returns only once the dialog has ended, so the
// work on the open dialog happens inside a hook. The hook either returns a button and a colour as
// the answer, or taps the controls itself, ending with OK or Cancel, and returns nullopt. Values
// seen while the dialog is open are stored in locals and compared after the call. The fixture
// supplies the request structure and the custom colours it points to.
constexpr int kRedId = 0x2C2, kAddId = 0x2C8;

class ColorDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gdi::OffscreenScreen::Start();
    // All white, so a cell that was filled stands out from its neighbours.
    std::fill(std::begin(custom_), std::end(custom_), RGB(255, 255, 255));
    cc_.lStructSize = sizeof(cc_);
    // An unusual colour, easy to recognise when Cancel must leave it alone; CC_RGBINIT makes the
    // dialog start from it.
    cc_.rgbResult = RGB(1, 2, 3);
    cc_.lpCustColors = custom_;
    cc_.Flags = CC_RGBINIT | CC_ANYCOLOR | CC_FULLOPEN;
  }
  void TearDown() override { answers_.reset(); }

  CHOOSECOLOR cc_{};
  COLORREF custom_[16];
  std::optional<platform::ScopedDialogAutoAnswer> answers_;
};

TEST_F(ColorDialogTest, TheHookChoosesOrCancels) {
  struct Case {
    int button;
    COLORREF answer;
    BOOL ok;
    COLORREF result;
  };
  for (const Case& c : {Case{IDOK, RGB(10, 20, 30), TRUE, RGB(10, 20, 30)}, Case{IDCANCEL, 0, FALSE, RGB(1, 2, 3)}}) {
    COLORREF shownColor = 0;
    // The hook refers to shownColor, which lives for one pass of the loop, so it has to be
    // replaced before another dialog opens. emplace drops the old guard before making the new one.
    answers_.emplace([&](const DialogQuestion& q) -> std::optional<DialogAnswer> {
      EXPECT_EQ(q.kind, DialogKind::kColor);
      shownColor = static_cast<CColorDialog*>(CWnd::FromHandlePermanent(q.window))->CurrentColor();
      DialogAnswer a;
      a.button = c.button;
      a.color = c.answer;
      return a;
    });
    // The OK case leaves its answer here, so the start colour is set again for the Cancel case.
    cc_.rgbResult = RGB(1, 2, 3);
    EXPECT_EQ(ChooseColor(&cc_), c.ok);
    EXPECT_EQ(shownColor, RGB(1, 2, 3));  // preselected
    EXPECT_EQ(cc_.rgbResult, c.result);
  }
  // A system colour preselected (or kept as a custom colour) is shown as what it stands for.
  COLORREF shown = 0;
  answers_.emplace([&](const DialogQuestion& q) -> std::optional<DialogAnswer> {
    shown = static_cast<CColorDialog*>(CWnd::FromHandlePermanent(q.window))->CurrentColor();
    DialogAnswer a;
    a.button = IDCANCEL;
    return a;
  });
  cc_.rgbResult = SYS_COLOR_INDEX_FLAG | COLOR_HIGHLIGHT;
  EXPECT_FALSE(ChooseColor(&cc_));
  EXPECT_EQ(shown, GetSysColor(COLOR_HIGHLIGHT));
  // Cancel keeps the flagged index itself, not the colour it was shown as.
  EXPECT_EQ(cc_.rgbResult, SYS_COLOR_INDEX_FLAG | COLOR_HIGHLIGHT);
  // A zeroed structure has lStructSize 0 and is refused.
  CHOOSECOLOR bad{};
  EXPECT_FALSE(ChooseColor(&bad));
}

TEST_F(ColorDialogTest, TapsPickACellTypedValuesMixAndCustomColoursAreKeptOnOk) {
  COLORREF afterCell = 0, afterTyping = 0, customDrawn = 0;
  answers_.emplace([&](const DialogQuestion& q) -> std::optional<DialogAnswer> {
    auto* dialog = static_cast<CColorDialog*>(CWnd::FromHandlePermanent(q.window));
    TapAt(q.window, dialog->CellRect(TRUE, 3));    // the custom cell to fill
    TapAt(q.window, dialog->CellRect(FALSE, 16));  // third row: the pure hues
    afterCell = dialog->CurrentColor();
    // Stores the current colour in the custom cell tapped above. This comes before the typing, so
    // cell 3 keeps 255 red while the result ends at 200.
    TapControl(q.window, kAddId);
    RECT cell = dialog->CellRect(TRUE, 3);
    customDrawn = ScreenPixel(q.window, {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    TapControl(q.window, kRedId);
    HWND red = GetDlgItem(q.window, kRedId);
    // Selects the whole field so that the first digit replaces the old 255 instead of joining it.
    SendMessage(red, EM_SETSEL, 0, -1);
    // The digits go in one by one, passing 2 and 20 before 200; green and blue stay 0 from the
    // picked cell.
    for (char16_t ch : std::u16string(u"200")) SendMessage(red, WM_CHAR, ch, 1);
    afterTyping = dialog->CurrentColor();
    TapControl(q.window, IDOK);
    return std::nullopt;
  });
  ASSERT_TRUE(ChooseColor(&cc_));
  EXPECT_EQ(afterCell, RGB(255, 0, 0));
  EXPECT_EQ(afterTyping, RGB(200, 0, 0));
  EXPECT_EQ(cc_.rgbResult, RGB(200, 0, 0));
  EXPECT_EQ(custom_[3], RGB(255, 0, 0));
  EXPECT_EQ(customDrawn, RGB(255, 0, 0));  // the cell shows what was added
  EXPECT_EQ(custom_[4], RGB(255, 255, 255));
}

TEST_F(ColorDialogTest, CancelLeavesColourAndCustomColours) {
  answers_.emplace([&](const DialogQuestion& q) -> std::optional<DialogAnswer> {
    auto* dialog = static_cast<CColorDialog*>(CWnd::FromHandlePermanent(q.window));
    TapAt(q.window, dialog->CellRect(FALSE, 0));
    // Adding changes only what the dialog holds; the caller's array is still white after Cancel.
    TapControl(q.window, kAddId);
    TapControl(q.window, IDCANCEL);
    return std::nullopt;
  });
  EXPECT_FALSE(ChooseColor(&cc_));
  EXPECT_EQ(cc_.rgbResult, RGB(1, 2, 3));
  EXPECT_EQ(custom_[0], RGB(255, 255, 255));
}

}  // namespace
