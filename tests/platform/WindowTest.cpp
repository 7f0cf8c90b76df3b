/*
 * Exercises the window layer through its public calls, from class registration and creation to
 * destruction, per-window state, the window tree, geometry and activation. A test makes its
 * windows, acts on them and checks what the getters report or what MessageLog recorded on the way.
 * A handler put into the log can answer a message itself by returning true, or only watch by
 * returning false. Clearing the log after the set-up keeps creation messages out of the counts.
 * The active window and the stacking order are shared between tests, so each one destroys the
 * windows it made.
 */
#include "platform/base/HResult.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/system/ThreadId.h"
#include "tests/platform/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vorbel::test;

namespace {

// Keeps the order of arrival and drops the messages of other windows, so a test can check a
// window's messages by index.
std::vector<UINT> MessagesOf(const std::vector<LoggedMessage>& log, HWND hwnd) {
  std::vector<UINT> out;
  for (auto& m : log) {
    if (m.hwnd == hwnd) out.push_back(m.message);
  }
  return out;
}

// Never reaches the default procedure, so whatever works on such a window works without its help.
LRESULT ZeroProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

}  // namespace

TEST(WindowTest, ClassesAreFoundWithoutRegardToCaseAndRegisteredOnce) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ZeroProc;
  wc.lpszClassName = u"VBQ_Notify_Class_Test";
  ASSERT_NE(RegisterClass(&wc), 0);
  EXPECT_EQ(RegisterClass(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  WNDCLASS got{};
  EXPECT_TRUE(GetClassInfo(nullptr, u"vbq_notify_class_test", &got));
  EXPECT_EQ(got.lpfnWndProc, &ZeroProc);

  // A procedure that answers 0 to everything still makes a window (no WM_NCCREATE).
  HWND h = CreateWindow(u"VBQ_Notify_Class_Test", u"VBQ_Notify_Window", WS_CAPTION, 0, 0, 0, 0, nullptr, nullptr,
                        nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  TCHAR name[64];
  // The length leaves out the terminator, and the name comes back in the case it was registered
  // with, not the one used to look it up.
  EXPECT_EQ(GetClassName(h, name, 64), 21);
  EXPECT_EQ(std::u16string(name), u"VBQ_Notify_Class_Test");
  EXPECT_EQ(FindWindow(u"VBQ_NOTIFY_CLASS_TEST", nullptr), h);
  // ZeroProc stores no text, so the title found here was kept by the creation itself.
  EXPECT_EQ(FindWindow(nullptr, u"VBQ_Notify_Window"), h);
  // When both a class and a title are given, both must match.
  EXPECT_EQ(FindWindow(u"VBQ_Notify_Class_Test", u"Other"), nullptr);
  EXPECT_FALSE(UnregisterClass(u"VBQ_Notify_Class_Test", nullptr));  // still has a window
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(FindWindow(u"VBQ_Notify_Class_Test", nullptr), nullptr);
  EXPECT_TRUE(UnregisterClass(u"VBQ_Notify_Class_Test", nullptr));
}

TEST(WindowTest, CreationFailsClearly) {
  EXPECT_EQ(CreateWindow(u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), 1407u);
  // The class exists this time; what fails is a WS_CHILD window without a parent, and it has an
  // error code of its own.
  EXPECT_EQ(CreateWindow(TestClassName(), u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), 1406u);

  LogScope scope;
  // Returning true makes *r the answer to the message, and -1 to WM_CREATE refuses the window.
  // Other messages take their usual way.
  MessageLog::Get().handler = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
    if (msg != WM_CREATE) return false;
    *r = -1;
    return true;
  };
  EXPECT_EQ(MakeTopLevel(), nullptr);
  // The refused window still got its destroy notifications.
  EXPECT_EQ(MessageLog::Get().Of(WM_NCDESTROY).size(), 1u);
}

TEST(WindowTest, CreateSendsCreateSizeMoveAndKeepsParameters) {
  LogScope scope;
  int marker = 7;
  // Static, so that the lambda can write it without a capture. It outlives the test, hence the
  // reset on the next line.
  static void* seenParam;
  seenParam = nullptr;
  MessageLog::Get().handler = [](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT*) {
    if (msg == WM_CREATE) seenParam = ((CREATESTRUCT*)lp)->lpCreateParams;
    return false;
  };
  HWND top = CreateWindowEx(WS_EX_CLIENTEDGE, TestClassName(), u"Main", WS_CAPTION | WS_VISIBLE, 10, 20, 200, 100,
                            nullptr, nullptr, nullptr, &marker);
  ASSERT_NE(top, nullptr);
  auto msgs = MessagesOf(MessageLog::Get().All(), top);
  // Showing and activating may add messages after these, so only the first three are fixed. The
  // assertion guards the indexing.
  ASSERT_GE(msgs.size(), 4u);
  EXPECT_EQ(msgs[0], WM_CREATE);
  EXPECT_EQ(msgs[1], WM_SIZE);
  EXPECT_EQ(msgs[2], WM_MOVE);
  EXPECT_EQ(seenParam, &marker);
  auto sizes = MessageLog::Get().Of(WM_SIZE);
  // 200 - 2 * 2 = 196 and 100 - 2 * 2 = 96: the caption takes nothing from the client area.
  EXPECT_EQ(LOWORD(sizes[0].lParam), 196);  // client edge takes 2 pixels a side
  EXPECT_EQ(HIWORD(sizes[0].lParam), 96);
  EXPECT_TRUE(IsWindowVisible(top));
  EXPECT_EQ(GetActiveWindow(), top);

  RECT rc;
  ASSERT_TRUE(GetWindowRect(top, &rc));
  EXPECT_EQ(rc.left, 10);
  // The window rectangle includes the edge: 20 + 100 = 120.
  EXPECT_EQ(rc.bottom, 120);
  ASSERT_TRUE(GetClientRect(top, &rc));
  EXPECT_EQ(rc.right, 196);
  DestroyWindow(top);
}

TEST(WindowTest, DestroyNotifiesParentFirstThenChildrenAndOwnedWindowsBeforeOwner) {
  LogScope scope;
  HWND owner = MakeTopLevel(u"Owner");
  // For a WS_POPUP window the parent argument names the owner, so this one is owned and not a
  // child.
  HWND owned = CreateWindow(TestClassName(), u"Owned", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  HWND child = MakeChild(owner, 1);
  HWND grandchild = MakeChild(child, 2);
  ASSERT_TRUE(owned && child && grandchild);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  EXPECT_EQ(GetParent(owned), owner);  // a pop-up's "parent" is its owner
  // GA_PARENT gives the real parent, which for a pop-up is the desktop and not its owner.
  EXPECT_EQ(GetAncestor(owned, GA_PARENT), GetDesktopWindow());
  MessageLog::Get().Clear();

  ASSERT_TRUE(DestroyWindow(owner));
  std::vector<std::pair<HWND, UINT>> order;
  for (auto& m : MessageLog::Get().All()) {
    if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) order.emplace_back(m.hwnd, m.message);
  }
  // The owned window is finished completely before its owner hears anything. In the tree
  // WM_DESTROY runs from the parent down and WM_NCDESTROY comes back up, so a parent gets its last
  // message when its children are gone.
  std::vector<std::pair<HWND, UINT>> expected = {
      {owned, WM_DESTROY},      {owned, WM_NCDESTROY},      {owner, WM_DESTROY}, {child, WM_DESTROY},
      {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {owner, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  for (HWND h : {owner, owned, child, grandchild}) EXPECT_FALSE(IsWindow(h));
  // The handles are dead now, and destroying one again fails with an error.
  EXPECT_FALSE(DestroyWindow(owner));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(WindowTest, OnlyTheOwningThreadDestroysAWindow) {
  HWND top = MakeTopLevel();
  // Both start with values the test rejects, so a call that reported nothing would show.
  BOOL result = TRUE;
  DWORD error = 0;
  std::thread([&] {
    result = DestroyWindow(top);
    // The last error belongs to the thread, so it must be read here and not after the join.
    error = GetLastError();
  }).join();
  EXPECT_FALSE(result);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  // The refused attempt left the window whole; its own thread can still destroy it.
  EXPECT_TRUE(DestroyWindow(top));
}

namespace {

// A window's state that counts its ends.
class CountedState : public platform::gui::WindowState {
 public:
  // Holds a reference, so the counter must outlive every window that keeps such a state.
  explicit CountedState(int& ends) : ends_(ends) {}
  ~CountedState() override { ++ends_; }

 private:
  int& ends_;
};

}  // namespace

// A window's state goes with the window: when it is destroyed, when it gets
// another, and when its thread ends without destroying it (no WM_NCDESTROY
// tells anyone then). Our controls keep theirs so.
TEST(WindowTest, AWindowsStateGoesWithTheWindowAlsoWhenItsThreadEnds) {
  using platform::gui::GetWindowState;
  using platform::gui::SetWindowState;
  int ends = 0;
  HWND top = MakeTopLevel();
  ASSERT_TRUE(SetWindowState(top, std::make_unique<CountedState>(ends)));
  EXPECT_NE(GetWindowState(top), nullptr);
  // The old state is freed as soon as another takes its place, with the window still alive.
  ASSERT_TRUE(SetWindowState(top, std::make_unique<CountedState>(ends)));
  EXPECT_EQ(ends, 1) << "the state replaced";
  ASSERT_TRUE(DestroyWindow(top));
  EXPECT_EQ(ends, 2) << "the state of the destroyed window";
  // The call owns the state even when it fails: with no window to keep it, the state is freed at
  // once and the count goes to 3.
  EXPECT_FALSE(SetWindowState(top, std::make_unique<CountedState>(ends)));
  EXPECT_EQ(ends, 3) << "a state for no window";

  HWND left = nullptr, button = nullptr;
  bool buttonHasState = false;
  std::thread([&] {
    // The thread ends without destroying its windows. What is to be known of them is read before
    // that, since the handles are dead after the join.
    left = MakeTopLevel();
    SetWindowState(left, std::make_unique<CountedState>(ends));
    platform::controls::RegisterControlClasses();
    button = CreateWindow(u"BUTTON", u"Cancel", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, left, nullptr, nullptr, nullptr);
    buttonHasState = GetWindowState(button) != nullptr;
  }).join();
  // Only one more: the button's state is the control's own and does not count here.
  EXPECT_EQ(ends, 4) << "the state of a window its thread left behind";
  EXPECT_TRUE(buttonHasState) << "a control keeps its state as its window's";
  EXPECT_FALSE(IsWindow(left));
  EXPECT_FALSE(IsWindow(button));
}

// Keepers beside the window's class keep their states under keys of their
// own: each its own, none taking another's or the class's, and all of them
// go with the window as the class's does, also when its thread ends.
TEST(WindowTest, StatesKeptUnderKeysAreEachTheirKeepersAndGoWithTheWindow) {
  using platform::gui::GetWindowState;
  using platform::gui::SetWindowState;
  using platform::gui::TakeWindowState;
  // The keys are the addresses, not the values: both hold 0 and are still two keys.
  static const char first = 0, second = 0;
  int ends = 0;
  HWND top = MakeTopLevel();
  ASSERT_TRUE(SetWindowState(top, std::make_unique<CountedState>(ends)));
  platform::gui::WindowState* own = GetWindowState(top);
  // A key with nothing under it gives null and does not fall back to the class's state.
  EXPECT_EQ(GetWindowState(top, &first), nullptr);
  ASSERT_TRUE(SetWindowState(top, &first, std::make_unique<CountedState>(ends)));
  ASSERT_TRUE(SetWindowState(top, &second, std::make_unique<CountedState>(ends)));
  platform::gui::WindowState* kept = GetWindowState(top, &first);
  EXPECT_NE(kept, nullptr);
  EXPECT_NE(GetWindowState(top, &second), nullptr);
  EXPECT_NE(GetWindowState(top, &second), kept);
  EXPECT_EQ(GetWindowState(top), own) << "the class's state stays its own";
  EXPECT_EQ(GetWindowState(top, nullptr), own) << "under the null key";

  // Frees the state that was under this key and leaves the one under the other key where it is.
  ASSERT_TRUE(SetWindowState(top, &second, std::make_unique<CountedState>(ends)));
  EXPECT_EQ(ends, 1) << "the state replaced under its key";
  EXPECT_EQ(GetWindowState(top, &first), kept);
  // Taking hands the ownership to the caller, so the count rises only at the reset below. A second
  // take finds nothing.
  std::unique_ptr<platform::gui::WindowState> taken = TakeWindowState(top, &first);
  EXPECT_EQ(taken.get(), kept);
  EXPECT_EQ(GetWindowState(top, &first), nullptr);
  EXPECT_EQ(TakeWindowState(top, &first), nullptr);
  taken.reset();
  EXPECT_EQ(ends, 2);
  ASSERT_TRUE(SetWindowState(top, &second, nullptr));
  EXPECT_EQ(ends, 3) << "a null state frees the one kept";
  EXPECT_EQ(GetWindowState(top, &second), nullptr);
  EXPECT_EQ(GetWindowState(top), own);

  // At this point ends is 3 and two states are kept, the class's and this one, so destroying the
  // window brings it to 5.
  ASSERT_TRUE(SetWindowState(top, &first, std::make_unique<CountedState>(ends)));
  ASSERT_TRUE(DestroyWindow(top));
  EXPECT_EQ(ends, 5) << "the class's state and the kept one went with the window";
  EXPECT_FALSE(SetWindowState(top, &first, std::make_unique<CountedState>(ends)));
  EXPECT_EQ(ends, 6) << "a state for no window";
  EXPECT_EQ(GetWindowState(top, &first), nullptr);

  HWND left = nullptr;
  bool keptThere = false;
  std::thread([&] {
    left = MakeTopLevel();
    // Two states under keys and none for the class: the thread's end must free both, 6 + 2 = 8.
    SetWindowState(left, &first, std::make_unique<CountedState>(ends));
    SetWindowState(left, &second, std::make_unique<CountedState>(ends));
    keptThere = GetWindowState(left, &first) != nullptr && GetWindowState(left, &second) != nullptr;
  }).join();
  EXPECT_TRUE(keptThere);
  EXPECT_EQ(ends, 8) << "the states of a window its thread left behind";
  EXPECT_FALSE(IsWindow(left));
}

TEST(WindowTest, ChildrenKeepCreationOrderAndIdsAndMoveBetweenParents) {
  HWND top = MakeTopLevel();
  // New children go to the end of their siblings, unlike top-level windows, where the newest is on
  // top.
  HWND a = MakeChild(top, 1001), b = MakeChild(top, 1002), c = MakeChild(top, 1003);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
  EXPECT_EQ(GetDlgItem(top, 1002), b);
  EXPECT_EQ(GetDlgCtrlID(c), 1003);
  EXPECT_EQ(GetDlgItem(top, 9999), nullptr);
  EXPECT_TRUE(IsChild(top, b));

  HWND other = MakeTopLevel(u"Other");
  // Returns the parent it had before. The siblings left behind close up, so a is followed by c.
  EXPECT_EQ(SetParent(b, other), top);
  EXPECT_EQ(GetParent(b), other);
  EXPECT_FALSE(IsChild(top, b));
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
  // b is a child of other by now, so other cannot go under it.
  EXPECT_EQ(SetParent(other, b), nullptr);  // no cycles

  // The two flags make the zeros for place and size count for nothing; only the order changes,
  // from a, c to c, a.
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), a);

  std::vector<HWND> seen;
  // The callback has no captures, so the list travels in the LPARAM. The order is that of the
  // siblings, and b is absent because it moved away.
  EnumChildWindows(top, [](HWND h, LPARAM lp) {
    ((std::vector<HWND>*)lp)->push_back(h);
    return TRUE;
  }, (LPARAM)&seen);
  EXPECT_EQ(seen, (std::vector<HWND>{c, a}));
  DestroyWindow(top);
  DestroyWindow(other);
}

TEST(WindowTest, StylesChangeAtRunTimeWithNotifications) {
  LogScope scope;
  HWND top = MakeTopLevel();
  HWND child = MakeChild(top, 5, 0, 0, 10, 10, WS_CHILD | WS_TABSTOP);
  EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_CHILD);
  // One call adds WS_VSCROLL and removes WS_TABSTOP. It returns the old style, and the exact
  // comparison below shows that no other bit changed.
  LONG_PTR old = SetWindowLong(child, GWL_STYLE, (GetWindowLong(child, GWL_STYLE) | WS_VSCROLL) & ~WS_TABSTOP);
  EXPECT_EQ((DWORD)old, WS_CHILD | WS_TABSTOP);
  EXPECT_EQ((DWORD)GetWindowLong(child, GWL_STYLE), WS_CHILD | WS_VSCROLL);
  auto changed = MessageLog::Get().Of(WM_STYLECHANGED);
  ASSERT_EQ(changed.size(), 1u);
  // The index is negative, so wParam has to be read back as a signed value.
  EXPECT_EQ((int)(LONG_PTR)changed[0].wParam, GWL_STYLE);

  // The cast through LONG extends a set top bit as a sign; the DWORD cast on reading cuts the
  // value back to its 32 bits.
  SetWindowLong(child, GWL_EXSTYLE, (LONG_PTR)(LONG)(WS_EX_NOACTIVATE | WS_EX_CAPTIONOKBTN));
  EXPECT_EQ((DWORD)GetWindowLong(child, GWL_EXSTYLE), WS_EX_NOACTIVATE | WS_EX_CAPTIONOKBTN);
  DestroyWindow(top);
}

namespace {

// A window procedure has no place for context of its own, so the replaced one is kept here. It
// must be set before SubclassProc gets a message to pass on.
WNDPROC g_previous = nullptr;
int g_subclassCalls = 0;

// Answers its one message itself, so the previous procedure never sees it, and passes on
// everything else.
LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 1) {
    ++g_subclassCalls;
    return 42;
  }
  return CallWindowProc(g_previous, hwnd, msg, wParam, lParam);
}

}  // namespace

TEST(WindowTest, SubclassingChainsToThePreviousProcedure) {
  LogScope scope;
  // The counter outlives the test, so a repeated run must start from 0 again.
  g_subclassCalls = 0;
  HWND top = MakeTopLevel(u"Before");
  g_previous = (WNDPROC)SetWindowLong(top, GWL_WNDPROC, (LONG_PTR)SubclassProc);
  EXPECT_EQ(g_previous, &TestWndProc);
  EXPECT_EQ(SendMessage(top, WM_USER + 1, 0, 0), 42);
  EXPECT_EQ(g_subclassCalls, 1);
  EXPECT_TRUE(SetWindowText(top, u"After"));  // goes through to the original procedure
  TCHAR text[16];
  EXPECT_EQ(GetWindowText(top, text, 16), 5);
  EXPECT_EQ(std::u16string(text), u"After");
  // A buffer of 3 has room for two characters and the terminator.
  EXPECT_EQ(GetWindowText(top, text, 3), 2);  // truncated and terminated
  EXPECT_EQ(std::u16string(text), u"Af");
  EXPECT_EQ(GetWindowTextLength(top), 5);
  // TestWndProc logged the message, so it did pass through SubclassProc to the previous procedure.
  EXPECT_EQ(MessageLog::Get().Of(WM_SETTEXT).size(), 1u);
  // Put back before the window goes, so its last messages reach TestWndProc directly.
  SetWindowLong(top, GWL_WNDPROC, (LONG_PTR)g_previous);
  DestroyWindow(top);
}

TEST(WindowTest, WindowDataAndExtraBytes) {
  HWND top = MakeTopLevel();
  int object = 0;
  EXPECT_EQ(SetWindowLong(top, GWL_USERDATA, (LONG_PTR)&object), 0);
  EXPECT_EQ(GetWindowLong(top, GWL_USERDATA), (LONG_PTR)&object);
  // An offset of 8 leaves room for 8 bytes, 8 to 15, the last that fit. Slots start at 0, which
  // the set returns as the old value.
  EXPECT_EQ(SetWindowLong(top, 8, (LONG_PTR)&object), 0);
  EXPECT_EQ(GetWindowLong(top, 8), (LONG_PTR)&object);
  EXPECT_EQ(GetWindowLong(top, 16), 0);  // beyond the 16 extra bytes
  // 0 could also be a stored value; the last error tells the two apart, and a bad index has
  // another code than a bad handle.
  EXPECT_EQ(GetLastError(), 1413u);
  EXPECT_EQ(GetWindowLong((HWND)0x1234, GWL_STYLE), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  DestroyWindow(top);
}

TEST(WindowTest, GeometryMapsBetweenWindowsAndHitsTheTopmostChild) {
  LogScope scope;
  HWND top = CreateWindow(TestClassName(), u"", WS_CAPTION | WS_VISIBLE, 100, 50, 300, 300, nullptr, nullptr,
                          nullptr, nullptr);
  // On the screen the panel starts at 110, 60 and its client area at 111, 61, so the button covers
  // 116 to 156 by 66 to 86. The points below are chosen from these.
  HWND panel = MakeChild(top, 1, 10, 10, 200, 200, WS_CHILD | WS_VISIBLE | WS_BORDER);
  HWND button = MakeChild(panel, 2, 5, 5, 40, 20);
  POINT pt{0, 0};
  ClientToScreen(button, &pt);
  EXPECT_EQ(pt.x, 100 + 10 + 1 + 5);  // panel border is 1 pixel
  EXPECT_EQ(pt.y, 50 + 10 + 1 + 5);
  ScreenToClient(top, &pt);
  EXPECT_EQ(pt.x, 16);
  POINT mapped[1] = {{0, 0}};
  // Mapping straight from button to top must agree with the way over the screen above: 10 + 1 + 5
  // = 16.
  MapWindowPoints(button, top, mapped, 1);
  EXPECT_EQ(mapped[0].x, 16);
  EXPECT_EQ(mapped[0].y, 16);

  EXPECT_EQ(WindowFromPoint(POINT{120, 70}), button);
  EXPECT_EQ(WindowFromPoint(POINT{112, 62}), panel);  // inside panel, outside the button
  // top reaches to 400, 350, so this point is in it but outside the panel, which ends at 310, 260.
  EXPECT_EQ(WindowFromPoint(POINT{390, 340}), top);
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr);
  // A disabled window is passed over and the hit goes to the one behind it, here its parent.
  EnableWindow(button, FALSE);
  EXPECT_EQ(WindowFromPoint(POINT{120, 70}), panel);
  ShowWindow(panel, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(POINT{120, 70}), top);
  // The point is in top's client coordinates, and only its direct children are looked at, never
  // the button.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{20, 20}), panel);  // hidden ones count here
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{20, 20}, CWP_SKIPINVISIBLE), top);

  MessageLog::Get().Clear();
  MoveWindow(panel, 20, 30, 100, 60, TRUE);
  auto sizes = MessageLog::Get().Of(WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  // The border takes a pixel on each side: 100 - 2 and 60 - 2. The panel is told although it is
  // hidden, and the button gets no message as its own size stays.
  EXPECT_EQ(LOWORD(sizes[0].lParam), 98);
  EXPECT_EQ(HIWORD(sizes[0].lParam), 58);
  EXPECT_EQ(MessageLog::Get().Of(WM_MOVE).size(), 1u);
  MessageLog::Get().Clear();
  MoveWindow(panel, 20, 30, 100, 60, TRUE);  // nothing changed, nothing sent
  EXPECT_TRUE(MessageLog::Get().Of(WM_SIZE).empty());
  DestroyWindow(top);
}

TEST(WindowTest, ShowAndEnableReportThePreviousState) {
  LogScope scope;
  HWND top = MakeTopLevel();
  HWND child = MakeChild(top, 1);
  EXPECT_FALSE(IsWindowVisible(child));  // parent still hidden
  MessageLog::Get().Clear();
  // The result says whether the window was visible before, not whether the call worked. The second
  // show finds it visible and sends no WM_SHOWWINDOW.
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(top, SW_SHOW));
  EXPECT_EQ(MessageLog::Get().Of(WM_SHOWWINDOW).size(), 1u);
  // The result says whether the window was disabled before: false here, true at the next call.
  // Both calls change something, so two WM_ENABLE follow.
  EXPECT_FALSE(EnableWindow(child, FALSE));
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_TRUE(EnableWindow(child, TRUE));
  EXPECT_EQ(MessageLog::Get().Of(WM_ENABLE).size(), 2u);
  DestroyWindow(top);
}

TEST(WindowTest, FocusActivationAndCapture) {
  LogScope scope;
  HWND first = MakeTopLevel(u"First", WS_CAPTION | WS_VISIBLE);
  HWND second = MakeTopLevel(u"Second", WS_CAPTION | WS_VISIBLE);
  EXPECT_EQ(GetActiveWindow(), second);
  EXPECT_EQ(GetFocus(), second);  // activation gives the window the focus
  HWND edit = MakeChild(first, 10);
  MessageLog::Get().Clear();

  SetFocus(edit);  // activates the top-level window first
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(GetActiveWindow(), first);
  auto activates = MessageLog::Get().Of(WM_ACTIVATE);
  ASSERT_GE(activates.size(), 2u);
  // The window losing activation hears of it before the one gaining it.
  EXPECT_EQ(activates[0].hwnd, second);
  EXPECT_EQ(LOWORD(activates[0].wParam), WA_INACTIVE);
  EXPECT_EQ(activates[1].hwnd, first);
  EXPECT_EQ(LOWORD(activates[1].wParam), WA_ACTIVE);
  auto sets = MessageLog::Get().Of(WM_SETFOCUS);
  ASSERT_FALSE(sets.empty());
  // Activating the first window may give it the focus on the way, so only the last WM_SETFOCUS is
  // checked.
  EXPECT_EQ(sets.back().hwnd, edit);

  EXPECT_EQ(SetCapture(edit), nullptr);
  EXPECT_EQ(GetCapture(), edit);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  // Comes from the release alone: there was no earlier holder to tell when the capture was taken.
  EXPECT_EQ(MessageLog::Get().Of(WM_CAPTURECHANGED).size(), 1u);

  // Destroying the active window hands activation on.
  DestroyWindow(first);
  // The focused edit goes with its parent, so both activation and focus must find a new window.
  EXPECT_EQ(GetActiveWindow(), second);
  EXPECT_EQ(GetFocus(), second);
  DestroyWindow(second);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST(WindowTest, ActivationNeverPassesToAWindowThatTakesNone) {
  // The input panel's button stays on screen: when the only other window
  // goes, nothing is active rather than the button (a dialog opened next
  // would otherwise take it as owner).
  HWND button = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, TestClassName(), u"Button", WS_POPUP | WS_VISIBLE,
                               0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The button is the box's owner, which makes it the natural heir when the box goes;
  // WS_EX_NOACTIVATE has to outweigh that.
  HWND box = CreateWindow(TestClassName(), u"Box", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 100, 100, button,
                          nullptr, nullptr, nullptr);
  EXPECT_EQ(GetActiveWindow(), box);
  DestroyWindow(box);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_NE(GetForegroundWindow(), button);
  DestroyWindow(button);
}

TEST(WindowTest, ForegroundWithLowBitBringsOwnedWindowsAlong) {
  HWND main = MakeTopLevel(u"Main", WS_CAPTION | WS_VISIBLE);
  HWND popup = CreateWindow(TestClassName(), u"Popup", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, main, nullptr, nullptr,
                            nullptr);
  HWND other = MakeTopLevel(u"Other", WS_CAPTION | WS_VISIBLE);
  EXPECT_EQ(GetTopWindow(nullptr), other);
  // The low bit is a flag and not part of the handle; EnumWindowsAndThreadIds checks that it is
  // clear in a real one. The pop-up comes up too and stays above its owner: popup, main, other.
  EXPECT_TRUE(SetForegroundWindow((HWND)((UINT_PTR)main | 1)));
  EXPECT_EQ(GetForegroundWindow(), main);
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(GetTopWindow(nullptr), popup);
  EXPECT_EQ(GetWindow(popup, GW_HWNDNEXT), main);
  EXPECT_EQ(GetWindow(main, GW_HWNDNEXT), other);

  // From here the order goes other, popup, main and then main, other, popup: the pop-up stays
  // behind.
  SetForegroundWindow(other);
  EXPECT_EQ(GetTopWindow(nullptr), other);
  SetForegroundWindow(main);  // without the bit only the window itself comes up
  EXPECT_EQ(GetTopWindow(nullptr), main);
  EXPECT_EQ(GetWindow(main, GW_HWNDNEXT), other);
  DestroyWindow(main);
  DestroyWindow(other);
  // No one destroyed the pop-up directly; it went with its owner.
  EXPECT_FALSE(IsWindow(popup));
}

TEST(WindowTest, EnumWindowsAndThreadIds) {
  HWND a = MakeTopLevel(u"A");
  HWND b = MakeTopLevel(u"B");
  std::vector<HWND> seen;
  EnumWindows([](HWND h, LPARAM lp) {
    ((std::vector<HWND>*)lp)->push_back(h);
    return TRUE;
  }, (LPARAM)&seen);
  // Windows from elsewhere may follow, so only the top two are checked.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], b);  // newest on top
  EXPECT_EQ(seen[1], a);
  int visits = 0;
  // A callback that returns FALSE ends the walk after one visit, and EnumWindows passes the FALSE
  // on.
  EXPECT_FALSE(EnumWindows([](HWND, LPARAM lp) {
    ++*(int*)lp;
    return FALSE;
  }, (LPARAM)&visits));
  EXPECT_EQ(visits, 1);

  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(a, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  // SetForegroundWindow takes this bit as a flag, so no handle may have it set.
  EXPECT_EQ(((UINT_PTR)a & 1), 0u);
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(WindowTest, CloseDestroysByDefaultAndContextMenuGoesToTheParent) {
  LogScope scope;
  HWND top = MakeTopLevel();
  HWND child = MakeChild(top, 3);
  // -1, -1 is the place given when the menu is asked for from the keyboard.
  SendMessage(child, WM_CONTEXTMENU, (WPARAM)child, MAKELPARAM(-1, -1));
  auto menus = MessageLog::Get().Of(WM_CONTEXTMENU);
  // The log shows the child first and then top, where the default handling sent it on. wParam
  // still names the child, so the parent can tell whose menu is wanted.
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[1].hwnd, top);
  EXPECT_EQ(menus[1].wParam, (WPARAM)child);
  SendMessage(top, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(top));
}
