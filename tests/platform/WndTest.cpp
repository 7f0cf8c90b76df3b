/*
 * Checks how CWnd objects and windows are tied together, from creation through message routing to
 * the end of either one. Small CWnd subclasses note what reaches them, mostly by appending to the
 * shared list g_calls, and the tests compare that list with the order they expect. Plain windows
 * from the test support class stand for windows the framework did not make, and their MessageLog
 * shows what got past the message maps. Tests that read g_calls clear it first, since it keeps its
 * entries from one test to the next.
 */
#include "platform/gui/CmdUI.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Wnd.h"
#include "tests/platform/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorbel::test;

namespace {

constexpr UINT WM_APP_PING = WM_USER + 0x70;
constexpr UINT ID_FILE_REFRESH = 32901;
constexpr UINT ID_BUTTON = 1018;
// The first id of a range handled by one function, 300 to 310 with both ends included.
constexpr UINT ID_FIRST_PAGE = 300;
constexpr UINT ID_TREE = 1002;
// Left out of the message maps here, so a command update for it finds no handler.
constexpr UINT ID_UPDATE_NO_HANDLER = 32903;

// Handlers append in the order they run, so a comparison checks the order and the number of calls
// as well as which handlers ran.
std::vector<std::string> g_calls;

class CTestFrame : public CWnd {
 public:
  // Starting at -1 keeps a size message that never came apart from one that reported zero.
  int sizeCx = -1, sizeCy = -1;
  bool attachedInCreate = false;
  UINT lastPage = 0;
  BOOL enableRefresh = TRUE;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    // Must be noted inside the handler: once CreateEx has returned, the object would be attached
    // whether or not that happened before WM_CREATE.
    attachedInCreate = FromHandlePermanent(m_hWnd) == this && cs != nullptr;
    g_calls.push_back("create");
    return CWnd::OnCreate(cs);
  }
  afx_msg void OnSize(UINT, int cx, int cy) {
    sizeCx = cx;
    sizeCy = cy;
  }
  afx_msg LRESULT OnPing(WPARAM w, LPARAM l) { return (LRESULT)(w + l); }
  afx_msg void OnFileRefresh() { g_calls.push_back("refresh"); }
  afx_msg void OnUpdateFileRefresh(CCmdUI* ui) { ui->Enable(enableRefresh); }
  afx_msg void OnButton() { g_calls.push_back("button"); }
  afx_msg void OnPage(UINT id) { lastPage = id; }
  // The value put in *result becomes what the sender of WM_NOTIFY gets back, so a 5 there shows
  // that this handler answered.
  afx_msg void OnTreeClick(NMHDR* nm, LRESULT* result) {
    g_calls.push_back("parent click " + std::to_string(nm->idFrom));
    *result = 5;
  }
  DECLARE_MESSAGE_MAP()
};

// The map ties each message, command or notification to its handler. ID_BUTTON and the page range
// have command handlers but no update handlers, which the command update test relies on.
BEGIN_MESSAGE_MAP(CTestFrame, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_MESSAGE(WM_APP_PING, &CTestFrame::OnPing)
ON_COMMAND(ID_FILE_REFRESH, &CTestFrame::OnFileRefresh)
ON_UPDATE_COMMAND_UI(ID_FILE_REFRESH, &CTestFrame::OnUpdateFileRefresh)
ON_BN_CLICKED(ID_BUTTON, &CTestFrame::OnButton)
ON_COMMAND_RANGE(ID_FIRST_PAGE, ID_FIRST_PAGE + 10, &CTestFrame::OnPage)
ON_NOTIFY(NM_CLICK, ID_TREE, &CTestFrame::OnTreeClick)
END_MESSAGE_MAP()

// A control that handles its own notifications.
class CTestButton : public CWnd {
 protected:
  // A plain reflected handler has no return value to decline with, so the click ends at the
  // control.
  afx_msg void OnClickedReflect() { g_calls.push_back("button reflect"); }
  afx_msg BOOL OnClickReflect(NMHDR*, LRESULT*) {
    g_calls.push_back("tree reflect");
    return FALSE;  // let the parent see it too
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestButton, CWnd)
ON_CONTROL_REFLECT(BN_CLICKED, &CTestButton::OnClickedReflect)
ON_NOTIFY_REFLECT_EX(NM_CLICK, &CTestButton::OnClickReflect)
END_MESSAGE_MAP()

// Deletes itself when its window is gone, as frames and views do.
class CSelfDeleting : public CWnd {
 public:
  // The counter belongs to the test and must outlive the object, because the destructor writes
  // through the pointer.
  explicit CSelfDeleting(int* deleted) : deleted_(deleted) {}
  ~CSelfDeleting() override { ++*deleted_; }

 protected:
  // The object must be made with new, and nobody may use a pointer to it once its window is
  // destroyed.
  void PostNcDestroy() override { delete this; }

 private:
  int* deleted_;
};

// Logs its own name for each ping, so that several receivers in one tree can be told apart in
// g_calls.
class CReceiver : public CWnd {
 public:
  std::string name;

 protected:
  afx_msg LRESULT OnPing(WPARAM, LPARAM) {
    g_calls.push_back(name);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReceiver, CWnd)
ON_MESSAGE(WM_APP_PING, &CReceiver::OnPing)
END_MESSAGE_MAP()

HWND PlainChild(HWND parent, int id) { return MakeChild(parent, id); }

// Counts its WM_DESTROY; destroys the windows it is given from its own.
class CDestroyCounter : public CWnd {
 public:
  int destroyed = 0;
  // Borrowed pointers: the objects must still exist when this window gets its WM_DESTROY.
  std::vector<CWnd*> destroyWith;

 protected:
  afx_msg void OnDestroy() {
    ++destroyed;
    // Runs before the base handler, while this window is still in the middle of its own
    // destruction.
    for (CWnd* other : destroyWith) other->DestroyWindow();
    CWnd::OnDestroy();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDestroyCounter, CWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

}  // namespace

TEST(WndTest, CreateAttachesTheObjectBeforeWmCreateAndRoutesMessagesThroughTheMap) {
  g_calls.clear();
  CTestFrame frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"Frame", WS_CAPTION, 0, 0, 240, 320, nullptr, nullptr));
  EXPECT_TRUE(frame.attachedInCreate);
  EXPECT_EQ(frame.sizeCx, 240);
  EXPECT_EQ(frame.sizeCy, 320);
  EXPECT_EQ(CWnd::FromHandlePermanent(frame.m_hWnd), &frame);
  EXPECT_EQ(frame.SendMessage(WM_APP_PING, 2, 3), 5);
  // Unhandled messages reach the default procedure.
  frame.SetWindowText(u"Renamed");
  CString text;
  frame.GetWindowText(text);
  EXPECT_EQ(std::u16string((LPCTSTR)text), u"Renamed");
  // Kept in a local because DestroyWindow clears m_hWnd, and the checks after it still need the
  // old handle.
  HWND h = frame.m_hWnd;
  EXPECT_TRUE(frame.DestroyWindow());
  EXPECT_EQ(frame.m_hWnd, nullptr);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST(WndTest, CommandsAndNotificationsFindTheirHandlersAndControlsSeeTheirOwnFirst) {
  g_calls.clear();
  CTestFrame frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"Frame", WS_CAPTION, 0, 0, 240, 320, nullptr, nullptr));
  // A menu command (no control window).
  frame.SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_REFRESH, 0), 0);
  // 304 lies within 300 to 310, so OnPage gets it and keeps the id in lastPage; it adds nothing to
  // g_calls.
  frame.SendMessage(WM_COMMAND, MAKEWPARAM(ID_FIRST_PAGE + 4, 0), 0);
  EXPECT_EQ(frame.lastPage, ID_FIRST_PAGE + 4u);

  // A plain control's click goes to the parent's handler.
  HWND plain = PlainChild(frame.m_hWnd, ID_BUTTON);
  // The low word carries the control's id, the high word the notification code, and lParam the
  // control's window, which is null for a menu command.
  frame.SendMessage(WM_COMMAND, MAKEWPARAM(ID_BUTTON, BN_CLICKED), (LPARAM)plain);
  // A control with its own handler keeps the click; the parent's is not called.
  CTestButton button;
  ASSERT_TRUE(button.SubclassWindow(PlainChild(frame.m_hWnd, ID_BUTTON + 1)));
  frame.SendMessage(WM_COMMAND, MAKEWPARAM(ID_BUTTON + 1, BN_CLICKED), (LPARAM)button.m_hWnd);

  // WM_NOTIFY: the control's _EX handler declines, so the parent answers.
  CTestButton tree;
  ASSERT_TRUE(tree.SubclassWindow(PlainChild(frame.m_hWnd, ID_TREE)));
  NMHDR nm{tree.m_hWnd, ID_TREE, NM_CLICK};
  EXPECT_EQ(frame.SendMessage(WM_NOTIFY, ID_TREE, (LPARAM)&nm), 5);
  NMHDR other{tree.m_hWnd, ID_TREE, NM_DBLCLK};
  // Neither the control nor the frame has an entry for NM_DBLCLK, so the result is 0 and g_calls
  // gains nothing.
  EXPECT_EQ(frame.SendMessage(WM_NOTIFY, ID_TREE, (LPARAM)&other), 0);

  std::vector<std::string> expected = {"create", "refresh", "button", "button reflect", "tree reflect",
                                       "parent click 1002"};
  EXPECT_EQ(g_calls, expected);
  frame.DestroyWindow();
  EXPECT_EQ(button.m_hWnd, nullptr);  // children went with the frame
}

TEST(WndTest, CommandUiUpdatesEnableAndDisableTheControl) {
  CTestFrame frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"Frame", WS_CAPTION, 0, 0, 240, 320, nullptr, nullptr));
  // The child has no object of its own, so this is a temporary one, valid until DeleteTempMap at
  // the end of the test.
  CWnd* button = CWnd::FromHandle(PlainChild(frame.m_hWnd, 5000));
  CCmdUI ui;
  ui.m_pOther = button;
  ui.m_nID = ID_FILE_REFRESH;
  frame.enableRefresh = FALSE;
  // The second argument asks for the control to be disabled when the command has no handler. Here
  // the update handler is found and decides by enableRefresh.
  EXPECT_TRUE(ui.DoUpdate(&frame, TRUE));
  EXPECT_FALSE(button->IsWindowEnabled());
  frame.enableRefresh = TRUE;
  ui.DoUpdate(&frame, TRUE);
  EXPECT_TRUE(button->IsWindowEnabled());
  // A command nobody handles is disabled when asked to.
  ui.m_nID = ID_UPDATE_NO_HANDLER;
  EXPECT_FALSE(ui.DoUpdate(&frame, TRUE));
  EXPECT_FALSE(button->IsWindowEnabled());
  // A command with a handler but no update handler is enabled.
  ui.m_nID = ID_BUTTON;
  ui.DoUpdate(&frame, FALSE);
  // The control is still disabled from the step before, so an update that wrongly enabled it would
  // show here.
  EXPECT_FALSE(button->IsWindowEnabled());  // not touched without the flag
  ui.m_nID = ID_FIRST_PAGE;
  ui.DoUpdate(&frame, TRUE);
  // The id 300 is found through the range entry, which counts as a handler just as a single
  // command entry does.
  EXPECT_TRUE(button->IsWindowEnabled());
  frame.DestroyWindow();
  CWnd::DeleteTempMap();
}

TEST(WndTest, ObjectsAndWindowsEndTogether) {
  int deleted = 0;
  auto* self = new CSelfDeleting(&deleted);
  ASSERT_TRUE(self->CreateEx(0, nullptr, u"Self", WS_CAPTION, 0, 0, 10, 10, nullptr, nullptr));
  // Read before the window goes, since self is freed during DestroyWindow and must not be touched
  // after it.
  HWND h = self->m_hWnd;
  ::DestroyWindow(h);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);

  // Deleting the object destroys its window.
  auto* owned = new CWnd;
  ASSERT_TRUE(owned->CreateEx(0, nullptr, u"Owned", WS_CAPTION, 0, 0, 10, 10, nullptr, nullptr));
  h = owned->m_hWnd;
  delete owned;
  EXPECT_FALSE(IsWindow(h));

  // A temporary object is the same for the same window until idle time.
  HWND plain = MakeTopLevel(u"Plain");
  CWnd* temp = CWnd::FromHandle(plain);
  EXPECT_EQ(CWnd::FromHandle(plain), temp);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  // Frees the temporary objects, so temp must not be used from here on.
  CWnd::DeleteTempMap();
  EXPECT_TRUE(IsWindow(plain));  // the window outlives its temporary object
  DestroyWindow(plain);
}

// A parent that destroys a child from its own WM_DESTROY, while the child is
// already on its way out with it: the child's object still hears its
// WM_DESTROY and lets go of the window once it is gone.
TEST(WndTest, AChildDestroyedFromItsParentsDestroyStillHearsIt) {
  CDestroyCounter parent, child;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"Parent", WS_CAPTION, 0, 0, 50, 50, nullptr, nullptr));
  ASSERT_TRUE(child.CreateEx(0, nullptr, u"", WS_CHILD, 0, 0, 10, 10, parent.m_hWnd, nullptr));
  const HWND childWindow = child.m_hWnd;
  parent.destroyWith.push_back(&child);
  // The parent's OnDestroy calls DestroyWindow on the child, whose own OnDestroy runs inside that
  // call. The counts of 1 also show that the parent's destruction does not send the child a second
  // WM_DESTROY.
  parent.DestroyWindow();
  EXPECT_EQ(parent.destroyed, 1);
  EXPECT_EQ(child.destroyed, 1) << "the child's object let go of its window too early";
  EXPECT_FALSE(IsWindow(childWindow));
  EXPECT_EQ(child.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(childWindow), nullptr);
}

TEST(WndTest, SubclassingPassesUnhandledMessagesToTheOriginalProcedure) {
  LogScope scope;
  g_calls.clear();
  HWND plain = MakeTopLevel(u"Plain");
  {
    CReceiver receiver;
    receiver.name = "receiver";
    ASSERT_TRUE(receiver.SubclassWindow(plain));
    // Drops what the window logged while it was made and taken over, so the counts below cover
    // only the two sends.
    MessageLog::Get().Clear();
    SendMessage(plain, WM_APP_PING, 0, 0);
    SendMessage(plain, WM_USER + 99, 0, 0);
    EXPECT_EQ(g_calls, std::vector<std::string>{"receiver"});
    // The ping has a map entry and stops at the receiver, while WM_USER + 99 has none and goes on
    // to TestWndProc, which logs it.
    EXPECT_TRUE(MessageLog::Get().Of(WM_APP_PING).empty());
    EXPECT_EQ(MessageLog::Get().Of(WM_USER + 99).size(), 1u);
    // Puts the window's own procedure back and lets go of it; otherwise the receiver's end at the
    // closing brace would take the window along.
    EXPECT_EQ(receiver.UnsubclassWindow(), plain);
  }
  SendMessage(plain, WM_APP_PING, 0, 0);
  // The one entry is this second ping; the first was kept by the receiver and never reached the
  // log.
  EXPECT_EQ(MessageLog::Get().Of(WM_APP_PING).size(), 1u);
  EXPECT_TRUE(DestroyWindow(plain));
}

TEST(WndTest, SendToDescendantsReachesAllOrOnlyFrameworkWindows) {
  CReceiver top, a, b;
  top.name = "top";
  a.name = "a";
  b.name = "b";
  ASSERT_TRUE(top.CreateEx(0, nullptr, u"Top", WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr));
  ASSERT_TRUE(a.CreateEx(0, nullptr, u"", WS_CHILD, 0, 0, 10, 10, top.m_hWnd, (HMENU)1));
  // b is a child of a, not of top, so only a deep walk reaches it.
  ASSERT_TRUE(b.CreateEx(0, nullptr, u"", WS_CHILD, 0, 0, 10, 10, a.m_hWnd, (HMENU)2));
  LogScope scope;
  HWND plain = PlainChild(top.m_hWnd, 3);
  HWND plainGrandchild = PlainChild(plain, 4);
  (void)plainGrandchild;

  g_calls.clear();
  top.SendMessageToDescendants(WM_APP_PING, 0, 0, TRUE, TRUE);
  // top is not in the list: the walk covers the windows below it and not the window it starts
  // from.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(MessageLog::Get().Of(WM_APP_PING).empty());

  g_calls.clear();
  top.SendMessageToDescendants(WM_APP_PING, 0, 0, TRUE, FALSE);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(MessageLog::Get().Of(WM_APP_PING).size(), 2u);  // the plain child and its child

  g_calls.clear();
  MessageLog::Get().Clear();
  top.SendMessageToDescendants(WM_APP_PING, 0, 0, FALSE, FALSE);
  // Without the deep flag only direct children are reached, which leaves out b and the plain
  // grandchild.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a"}));
  EXPECT_EQ(MessageLog::Get().Of(WM_APP_PING).size(), 1u);
  top.DestroyWindow();
}

TEST(WndTest, DialogItemHelpers) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"Dialog", WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr));
  PlainChild(parent.m_hWnd, 1030);
  struct Case {
    const char16_t* text;
    BOOL isSigned;
    BOOL translated;
    // Holds signed results as their unsigned bit pattern, so -7 is stored as (UINT)-7. The large
    // inputs test the limits: 4294967295 is the highest unsigned value, and 2147483648 is one more
    // than a signed int can hold.
    UINT value;
  } cases[] = {{u"42", TRUE, TRUE, 42},       {u" -7 ", TRUE, TRUE, (UINT)-7}, {u"-7", FALSE, FALSE, 0},
               {u"12x", TRUE, FALSE, 0},      {u"", TRUE, FALSE, 0},         {u"4294967295", FALSE, TRUE, 4294967295u},
               {u"2147483648", TRUE, FALSE, 0}};
  for (auto& c : cases) {
    parent.SetDlgItemText(1030, c.text);
    // Neither TRUE nor FALSE, so the check below fails if the call leaves the flag unwritten.
    BOOL translated = 2;
    EXPECT_EQ(parent.GetDlgItemInt(1030, &translated, c.isSigned), c.value) << std::string(c.text, c.text + 3);
    EXPECT_EQ(translated, c.translated);
  }
  parent.SetDlgItemInt(1030, (UINT)-15, TRUE);
  CString text;
  // The result is the length of the text without its terminator, 3 for "-15".
  EXPECT_EQ(parent.GetDlgItemText(1030, text), 3);
  EXPECT_EQ(std::u16string((LPCTSTR)text), u"-15");
  EXPECT_EQ(parent.GetDescendantWindow(1030)->GetDlgCtrlID(), 1030);
  // With the second argument TRUE only permanent objects count, and the plain child has none.
  EXPECT_EQ(parent.GetDescendantWindow(1030, TRUE), nullptr);
  EXPECT_TRUE(parent.ModifyStyle(0, WS_VSCROLL));
  // The style bit is already set by the call before, and ModifyStyle answers TRUE only when
  // something changes.
  EXPECT_FALSE(parent.ModifyStyle(0, WS_VSCROLL));
  EXPECT_TRUE(parent.GetStyle() & WS_VSCROLL);
  parent.DestroyWindow();
  CWnd::DeleteTempMap();
}
