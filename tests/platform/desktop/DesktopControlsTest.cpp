// The controls as a person uses them on the desktop: under a private X
// server with the SDL2 host, the mouse, the wheel and the keyboard of the
// desktop (xdotool) click radio buttons, open and close drop-down lists,
// step a date picker and type a file name; after each step the desktop
// window shows exactly what the offscreen screen holds.
#include "platform/base/Utf.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"
// Last: Xlib's macros (None, Always...) would clash with names above.
#include "tests/platform/desktop/DesktopTestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace vorbel::test {
namespace {

class DesktopControlsTest : public DesktopTest {
 protected:
  void ExpectDesktopShowsTheScreen(const char* step) {
    PumpMessages();
    ASSERT_TRUE(WaitWithin("a frame on the desktop", SdlScreen::WaitForFrame));
    ASSERT_TRUE(WaitWithin("a second frame: everything painted shown", SdlScreen::WaitForFrame));
    EXPECT_EQ(DifferingPixels(display_.name()), 0) << step;
  }
  static bool Checked(HWND button) { return SendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  static bool Dropped(HWND combo) { return SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }
  static HWND ListOf(HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(combo, &info);
    return info.hwndList;
  }
  static POINT Button(HWND combo) {
    RECT rc{};
    GetClientRect(combo, &rc);
    return {rc.right - 6, rc.bottom / 2};
  }
};

// Options with their labels between them, as the templates lay them out: a
// click on one clears the others.
TEST_F(DesktopControlsTest, AClickedRadioButtonClearsTheOthersOfItsGroup) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  HWND first = Make(u"BUTTON", u"Hierarchical", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 10, 200, 24, 1);
  Make(u"STATIC", u"- sorted by goal", SS_LEFT | WS_GROUP, 30, 36, 200, 20, 2);
  HWND second = Make(u"BUTTON", u"Computed score", BS_AUTORADIOBUTTON | WS_TABSTOP, 10, 60, 200, 24, 3);
  SendMessage(first, BM_SETCHECK, BST_CHECKED, 0);
  ASSERT_TRUE(PumpUntil("the desktop window showing the screen",
                        [&] { return DifferingPixels(display_.name()) == 0; }, kDesktopPace));
  Click(second, {8, 12});
  ASSERT_TRUE(PumpUntil("the clicked second option checked", [&] { return Checked(second); }, kDesktopPace));
  EXPECT_FALSE(Checked(first));
  ExpectDesktopShowsTheScreen("computed");
  Click(first, {8, 12});
  ASSERT_TRUE(PumpUntil("the clicked first option checked", [&] { return Checked(first); }, kDesktopPace));
  EXPECT_FALSE(Checked(second));
  ExpectDesktopShowsTheScreen("hierarchical");
}

// A drop-down list opened with the mouse: a click on the entry already
// chosen closes it, Escape closes it, a click on another box only closes
// it, and the wheel scrolls it.
TEST_F(DesktopControlsTest, ADroppedListClosesAsAPersonExpectsAndScrollsByTheWheel) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  HWND contexts = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 10, 10, 150, 120, 11);
  HWND time = Make(u"COMBOBOX", u"", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 10, 200, 60, 100, 12);
  for (int i = 0; i < 20; ++i) {
    const std::u16string text = u"Place " + std::u16string(1, static_cast<char16_t>(u'a' + i));
    SendMessage(contexts, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessage(time, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"1 hour 15 minutes"));
  SendMessage(contexts, CB_SETCURSEL, 0, 0);
  ASSERT_TRUE(PumpUntil("the desktop window showing the screen",
                        [&] { return DifferingPixels(display_.name()) == 0; }, kDesktopPace));

  Click(contexts, Button(contexts));
  ASSERT_TRUE(PumpUntil("the contexts list dropped", [&] { return Dropped(contexts); }, kDesktopPace));
  ExpectDesktopShowsTheScreen("open");
  HWND list = ListOf(contexts);
  const int row = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  Mouse(list, {20, row * 2}, {"click", "5", "click", "5"});  // two notches down
  ASSERT_TRUE(PumpUntil("the list scrolled down to row 6",
                        [&] { return SendMessage(list, LB_GETTOPINDEX, 0, 0) == 6; }, kDesktopPace));
  EXPECT_TRUE(Dropped(contexts));
  ExpectDesktopShowsTheScreen("scrolled");
  Mouse(list, {20, row * 2}, {"click", "4", "click", "4"});
  ASSERT_TRUE(PumpUntil("the list scrolled back to the top",
                        [&] { return SendMessage(list, LB_GETTOPINDEX, 0, 0) == 0; }, kDesktopPace));
  Click(list, {20, row / 2});  // "Place a", the one chosen
  ASSERT_TRUE(PumpUntil("the contexts list closed", [&] { return !Dropped(contexts); }, kDesktopPace));
  EXPECT_EQ(Count(WM_COMMAND, CBN_SELCHANGE), 0);
  ExpectDesktopShowsTheScreen("closed by the chosen entry");

  Click(contexts, Button(contexts));
  ASSERT_TRUE(PumpUntil("the contexts list dropped", [&] { return Dropped(contexts); }, kDesktopPace));
  Keys({"Escape"});
  ASSERT_TRUE(PumpUntil("the contexts list closed", [&] { return !Dropped(contexts); }, kDesktopPace));

  Click(contexts, Button(contexts));
  ASSERT_TRUE(PumpUntil("the contexts list dropped", [&] { return Dropped(contexts); }, kDesktopPace));
  Click(time, Button(time));
  ASSERT_TRUE(PumpUntil("the contexts list closed", [&] { return !Dropped(contexts); }, kDesktopPace));
  PumpMessages();
  EXPECT_FALSE(Dropped(time));
  ExpectDesktopShowsTheScreen("closed by a click elsewhere");
  Click(time, Button(time));
  ASSERT_TRUE(PumpUntil("the time list dropped", [&] { return Dropped(time); }, kDesktopPace));
  RECT rc{};
  GetWindowRect(ListOf(time), &rc);
  EXPECT_GT(rc.right - rc.left, 60);  // wider than its box: the entry shows whole
  Keys({"Escape"});
  ASSERT_TRUE(PumpUntil("the time list closed", [&] { return !Dropped(time); }, kDesktopPace));
  ExpectDesktopShowsTheScreen("the time list closed");
}

// The desktop's keys on a date picker whose owner sets its picture again
// after each change: they edit the field the person selected.
TEST_F(DesktopControlsTest, TheArrowKeysAndDigitsEditTheSelectedFieldOfADate) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  HWND owner = MakePaintWindow(parent_, WS_CHILD | WS_VISIBLE, 0, 0, 240, 100, [](HWND, UINT msg, WPARAM, LPARAM l, LRESULT*) {
    const auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(l);
    if (msg == WM_NOTIFY && change->nmhdr.code == DTN_DATETIMECHANGE) SendMessage(change->nmhdr.hwndFrom, DTM_SETFORMAT, 0, 0);
    return false;
  });
  HWND picker = CreateWindowEx(0, u"SysDateTimePick32", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_SHORTDATEFORMAT, 10,
                               10, 200, 30, owner, nullptr, nullptr, nullptr);
  SYSTEMTIME feb17{2026, 2, 2, 17, 0, 0, 0, 0};
  SendMessage(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&feb17));
  SetFocus(picker);
  ASSERT_TRUE(PumpUntil("the desktop window showing the screen",
                        [&] { return DifferingPixels(display_.name()) == 0; }, kDesktopPace));
  auto day = [&] {
    SYSTEMTIME st{};
    SendMessage(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    return st.wMonth * 100 + st.wDay;
  };
  Keys({"Right", "Up", "Up"});
  ASSERT_TRUE(PumpUntil("the date changed from 2/17", [&] { return day() != 217; }, kDesktopPace));
  EXPECT_TRUE(PumpUntil("2/19 after Right, Up, Up on 2/17",
                        [&] { return day() == 219; }, kDesktopPace)) << "it shows " << day();
  ExpectDesktopShowsTheScreen("2/19");
  Keys({"1", "8"});
  EXPECT_TRUE(PumpUntil("2/18 after typing 1, 8 into the day",
                        [&] { return day() == 218; }, kDesktopPace)) << "it shows " << day();
  ExpectDesktopShowsTheScreen("2/18");
}

// The save dialog of File > New: the name typed on the desktop's keyboard
// replaces the offered one, Backspace erases, Enter takes it.
TEST_F(DesktopControlsTest, ANameTypedIntoTheFileDialogIsTheFileChosen) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  // What is still open 30 s after the keys is cancelled: the test fails instead of waiting on.
  HWND open = nullptr;
  HWND watchdog = MakePaintWindow(nullptr, WS_POPUP, 0, 0, 1, 1, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == WM_TIMER && open && IsWindow(open)) PostMessage(open, WM_COMMAND, IDCANCEL, 0);
    return msg == WM_TIMER;
  });
  std::vector<std::u16string> boxes;  // a message box is answered and told, not waited on
  platform::ScopedDialogAutoAnswer typing([&](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
    if (q.kind == platform::DialogKind::kMessageBox) {
      boxes.push_back(q.text);
      platform::DialogAnswer no;
      no.button = IDNO;
      return no;
    }
    if (q.kind != platform::DialogKind::kSaveFile) return std::nullopt;
    open = q.window;
    ExpectDesktopShowsTheScreen("the dialog");
    Mouse(q.window, {5, 5}, {});  // the desktop's keys go to the window under its pointer
    EXPECT_EQ(RunToEnd({"xdotool", "type", "--delay", "20", "Workx"}), 0);
    Keys({"BackSpace", "Return"});
    SetTimer(watchdog, 1, 30000, nullptr);
    return std::nullopt;
  });
  CFileDialog dialog(FALSE, u".vbd", u"VBQ", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                     u"Quendrix Datafiles|*.vbd||");
  const INT_PTR result = dialog.DoModal();
  DestroyWindow(watchdog);
  EXPECT_TRUE(boxes.empty()) << platform::Utf16ToUtf8(boxes.front());
  ASSERT_EQ(result, IDOK) << "the typed name and Enter did not end the dialog within 30 s";
  EXPECT_EQ(dialog.GetPathName(), CString((platform::PlatformPath(DocumentsDir()) + u"\\Work.vbd").c_str()));
}

}  // namespace
}  // namespace vorbel::test
