#include "platform/base/HResult.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/controls/MessageBox.h"
#include "tests/platform/ControlTestSupport.h"

#include "platform/gui/VirtualKeys.h"

#include <fstream>
#include <vector>

namespace vorbel::test {
namespace {

class MessageBoxTest : public ControlTest {
 protected:
  void TearDown() override {
    answers_.reset();
    ControlTest::TearDown();
  }

  std::optional<platform::ScopedDialogAutoAnswer> answers_;
};

TEST_F(MessageBoxTest, TheHookSeesTheQuestionAndItsAnswerIsReturned) {
  platform::DialogQuestion seen{};
  int buttons = 0;
  answers_.emplace([&](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
    seen = q;
    for (HWND c = GetWindow(q.window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) buttons += GetDlgCtrlID(c) != 0xFFFF;
    return platform::DialogAnswer{IDNO, {}, 0};
  });
  EXPECT_EQ(MessageBox(parent_, u"Delete the task?", u"Quendrix", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(seen.kind, platform::DialogKind::kMessageBox);
  EXPECT_EQ(seen.text, u"Delete the task?");
  EXPECT_EQ(seen.caption, u"Quendrix");
  EXPECT_EQ(buttons, 3);
  EXPECT_TRUE(IsWindowEnabled(parent_));
}

// The guards put back the hook they replaced, the outer one included, so a
// test leaves the process as it found it.
TEST_F(MessageBoxTest, ScopedHooksPutBackTheHookTheyReplaced) {
  auto answering = [](int button) {
    return [button](const platform::DialogQuestion&) -> std::optional<platform::DialogAnswer> {
      return platform::DialogAnswer{button, {}, 0};
    };
  };
  ASSERT_FALSE(platform::HasDialogAutoAnswer());
  {
    platform::ScopedDialogAutoAnswer outer(answering(IDYES));
    {
      platform::ScopedDialogAutoAnswer inner(answering(IDNO));
      EXPECT_EQ(MessageBox(parent_, u"Inner?", u"Quendrix", MB_YESNO), IDNO);
    }
    EXPECT_EQ(MessageBox(parent_, u"Outer?", u"Quendrix", MB_YESNO), IDYES);
  }
  EXPECT_FALSE(platform::HasDialogAutoAnswer());

  ASSERT_FALSE(platform::gui::HasMenuTrackHook());
  {
    platform::gui::ScopedMenuTrackHook hook([](HWND, HMENU, int) {});
    EXPECT_TRUE(platform::gui::HasMenuTrackHook());
  }
  EXPECT_FALSE(platform::gui::HasMenuTrackHook());
}

TEST_F(MessageBoxTest, TappingAButtonOfTheShownBoxAnswersIt) {
  answers_.emplace([&](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
    HWND ok = GetDlgItem(q.window, IDOK);
    PostMessage(ok, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessage(ok, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    return std::nullopt;
  });
  platform::ScopedMessageBoxAppName caption(u"Quendrix");
  EXPECT_EQ(AfxMessageBox(u"Saved.", MB_OKCANCEL | MB_ICONINFORMATION), IDOK);
}

// A box over a modal dialog, owned by the main window the dialog holds, as
// the program's sync errors are shown: after its OK, and after the main
// window is called forward, the dialog is on the screen again, active, and
// taps reach it where it shows; none falls through the held main window.
TEST_F(MessageBoxTest, ABoxOverADialogReturnsToTheDialogShownAndActive) {
  std::vector<int> dialogCommands;
  HWND dialog = MakePaintWindow(parent_, WS_POPUP | WS_VISIBLE, 0, 0, 480, 640,
                                [&dialogCommands](HWND hwnd, UINT msg, WPARAM w, LPARAM, LRESULT*) {
                                  if (msg == WM_COMMAND) dialogCommands.push_back(LOWORD(w));
                                  if (msg != WM_PAINT) return false;
                                  PAINTSTRUCT ps{};
                                  HDC dc = BeginPaint(hwnd, &ps);
                                  RECT rc{};
                                  GetClientRect(hwnd, &rc);
                                  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
                                  FillRect(dc, &rc, green);
                                  DeleteObject(green);
                                  EndPaint(hwnd, &ps);
                                  return true;
                                });
  HWND button = CreateWindowEx(0, u"BUTTON", u"Refresh", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 300, 200, 40,
                               dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(31)), nullptr, nullptr);
  EnableWindow(parent_, FALSE);  // as a modal dialog holds its owner
  SetActiveWindow(dialog);
  PumpMessages();
  const COLORREF dialogColor = ScreenPixel(dialog, {400, 100});

  answers_.emplace([](const platform::DialogQuestion&) { return platform::DialogAnswer{IDOK, {}, 0}; });
  EXPECT_EQ(MessageBox(parent_, u"The server cannot be reached.", u"Quendrix", MB_OK | MB_ICONSTOP), IDOK);
  SetForegroundWindow(parent_);  // what the program does after its sync messages
  PumpMessages();

  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(GetForegroundWindow(), dialog);
  EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), parent_) << "the dialog stays above the window it holds";
  EXPECT_EQ(ScreenPixel(dialog, {400, 100}), dialogColor) << "the dialog shows";
  EXPECT_FALSE(IsWindowEnabled(parent_));
  notices_.clear();
  TapAt(button, RECT{0, 0, 200, 40});
  EXPECT_EQ(dialogCommands, std::vector<int>{31}) << "the tap reached the dialog's button";

  // With the dialog gone the held window takes taps again; until then a tap
  // beside a smaller dialog falls through to nothing.
  MoveWindow(dialog, 0, 0, 480, 200, TRUE);
  HWND under = Make(u"BUTTON", u"Under", BS_PUSHBUTTON, 20, 400, 200, 40, 32);
  TapAt(under, RECT{0, 0, 200, 40});
  EXPECT_TRUE(notices_.empty());
  EXPECT_EQ(GetForegroundWindow(), dialog) << "a tap on the held window brings the dialog forward";
  EnableWindow(parent_, TRUE);
  DestroyWindow(dialog);
  PumpMessages();
  EXPECT_EQ(GetActiveWindow(), parent_);
  TapAt(under, RECT{0, 0, 200, 40});
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].id, 32);
}

// The keys of a box: Enter presses the focused button (the default one at
// first), Tab and the arrows move between the buttons, Escape answers as the
// close box does (Cancel, or the only button; a box without either stays).
TEST_F(MessageBoxTest, KeysAnswerTheBoxAsItsButtonsDo) {
  struct Case {
    UINT type;
    std::vector<WPARAM> keys;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, {VK_RETURN}, IDOK},
      {MB_OK, {VK_ESCAPE}, IDOK},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
      {MB_YESNOCANCEL, {VK_TAB, VK_RETURN}, IDNO},
      {MB_YESNOCANCEL, {VK_LEFT, VK_RETURN}, IDCANCEL},
      {MB_YESNOCANCEL, {VK_ESCAPE}, IDCANCEL},
      {MB_YESNO, {VK_ESCAPE, VK_RIGHT, VK_RETURN}, IDNO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", keys " << c.keys.size());
    answers_.emplace([&](const platform::DialogQuestion&) -> std::optional<platform::DialogAnswer> {
      for (WPARAM key : c.keys) {
        PostMessage(GetFocus(), WM_KEYDOWN, key, 0);
        PostMessage(GetFocus(), WM_KEYUP, key, 0);
      }
      return std::nullopt;
    });
    EXPECT_EQ(MessageBox(parent_, u"Keys", u"Quendrix", c.type), c.answer);
  }
}

// A window behind the box that asks for the focus while the box is up (a
// page that rebuilds itself on a posted message) is refused it: the keys
// stay with the box, and the window gets the focus once the box is gone.
TEST_F(MessageBoxTest, AWindowBehindTheBoxCannotTakeItsKeys) {
  static HWND field = nullptr;
  static HWND refusedFocusWas = nullptr;
  static HWND keysWentTo = nullptr;
  static HWND box = nullptr;
  static UINT_PTR fallback = 0;
  field = Make(u"EDIT", u"", 0, 10, 10, 200, 24, 101);
  answers_.emplace([](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
    box = q.window;
    // Runs inside the box's loop, with the box's owner disabled.
    SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      refusedFocusWas = SetFocus(field);
      keysWentTo = GetFocus();
      PostMessage(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
      PostMessage(GetFocus(), WM_KEYUP, VK_RETURN, 0);
      // Keys gone elsewhere leave the box up: OK ends it, and the test fails.
      fallback = SetTimer(nullptr, 0, 2000, [](HWND, UINT, UINT_PTR, DWORD) {
        if (IsWindow(box)) SendMessage(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      });
    });
    return std::nullopt;
  });
  EXPECT_EQ(MessageBox(parent_, u"Keys", u"Quendrix", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL)
      << "Enter reached the box's default button";
  KillTimer(nullptr, fallback);
  EXPECT_EQ(refusedFocusWas, nullptr) << "SetFocus into the disabled owner is refused";
  EXPECT_NE(keysWentTo, field);
  EXPECT_NE(keysWentTo, nullptr);
  SetFocus(field);
  EXPECT_EQ(GetFocus(), field) << "once the box is gone the window takes the focus";
}

TEST_F(MessageBoxTest, PlaySoundFailsClearlyForBadFilesAndWithoutADevice) {
  EXPECT_FALSE(PlaySound(u"/nonexistent/alarm.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NOWAIT));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  std::string junk = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/junk.wav";
  std::ofstream(junk) << "not a wave";
  std::u16string path(junk.begin(), junk.end());
  EXPECT_FALSE(PlaySound(path.c_str(), nullptr, SND_FILENAME));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_TRUE(PlaySound(nullptr, nullptr, 0));  // stopping is always fine
  EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
}

}  // namespace
}  // namespace vorbel::test
