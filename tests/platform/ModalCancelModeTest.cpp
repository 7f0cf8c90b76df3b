// A modal window shown while another window holds the mouse or a menu is
// open takes the taps: the menu ends whoever owns it, and the mouse is
// taken from a dropped list or a list being dragged, for a message box, a
// dialog box and a CDialog alike.
#include "platform/gui/MenuApi.h"
#include "platform/gui/gdi/Screen.h"
#include "tests/platform/ControlTestSupport.h"
#include "tests/platform/ModalTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vorbel::test {
namespace {

using RunWithOwner = std::function<void(HWND owner)>;

class ModalCancelModeTest : public ControlTest {
 protected:
  // A drop-down list of the window, dropped by the program: its list holds
  // the mouse. (One that has the focus closes as the focus leaves it.)
  void WithDroppedCombo(const RunWithOwner& run) {
    HWND combo = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 10, 10, 200, 200, 1);
    for (const char16_t* item : {u"Home", u"Work", u"Errands"})
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(combo, &info);
    ASSERT_EQ(GetCapture(), info.hwndList) << "the dropped list holds the mouse";
    run(parent_);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0) << "the list stayed dropped";
  }

  // A list whose scroll box is held down by the pen: the list holds the mouse.
  void WithListDrag(const RunWithOwner& run) {
    HWND list = Make(u"LISTBOX", u"", WS_VSCROLL | LBS_NOTIFY | WS_TABSTOP, 10, 10, 200, 120, 2);
    for (int i = 0; i < 30; ++i)
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((u"Task " + std::u16string(1, u'A' + i % 26)).c_str()));
    RECT client{};
    GetClientRect(list, &client);
    const POINT thumb{client.right - GetSystemMetrics(SM_CXVSCROLL) / 2, GetSystemMetrics(SM_CYVSCROLL) + 3};
    SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(thumb.x, thumb.y));
    ASSERT_EQ(GetCapture(), list) << "the list being dragged holds the mouse";
    run(parent_);
  }

  // A menu tracked for `menuOwner`; the modal window shows from a message
  // that comes while it is open, owned by `modalOwner` (null: by the menu's
  // window, as a box owned by the foreground window would be).
  void WithMenu(HWND menuOwner, HWND modalOwner, const RunWithOwner& run) {
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 1, u"Open");
    AppendMenu(menu, MF_STRING, 2, u"Dismiss");
    HWND menuWindow = nullptr;
    HWND courier = MakePaintWindow(nullptr, WS_POPUP, 0, 0, 1, 1, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
      if (msg != WM_APP) return false;
      run(modalOwner != nullptr ? modalOwner : menuWindow);
      return true;
    });
    platform::gui::ScopedMenuTrackHook hook([&](HWND window, HMENU, int level) {
      if (level != 0) return;
      menuWindow = window;
      PostMessage(courier, WM_APP, 0, 0);
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 20, 300, 0, menuOwner, nullptr), 0) << "no command was chosen";
    EXPECT_EQ(FindWindow(u"VorbelPopupMenu", nullptr), nullptr);
    DestroyWindow(courier);
    DestroyMenu(menu);
  }

  // Runs the modal window over the mode, answered by a tap on its OK.
  void Expect(ModalKind kind, const std::function<void(const RunWithOwner&)>& withMode) {
    bool menuShown = true;
    HWND capture = reinterpret_cast<HWND>(1);
    INT_PTR answer = 0;
    withMode([&](HWND owner) {
      answer = RunModal(kind, owner, [&](HWND modal) {
        menuShown = FindWindow(u"VorbelPopupMenu", nullptr) != nullptr;
        capture = GetCapture();
        PostTapOnOk(modal);
      });
    });
    EXPECT_FALSE(menuShown) << "the menu stayed over the modal window";
    EXPECT_EQ(capture, nullptr) << "a window under the modal one kept the mouse";
    EXPECT_EQ(answer, IDOK) << "the tap on OK did not reach the modal window";
  }
};

TEST_F(ModalCancelModeTest, AModalWindowOverADroppedListTakesTheTaps) {
  for (ModalKind kind : kModalKinds) {
    SCOPED_TRACE(ModalKindName(kind));
    Expect(kind, [&](const RunWithOwner& run) { WithDroppedCombo(run); });
  }
}

TEST_F(ModalCancelModeTest, AModalWindowOverAListBeingDraggedTakesTheTaps) {
  for (ModalKind kind : kModalKinds) {
    SCOPED_TRACE(ModalKindName(kind));
    Expect(kind, [&](const RunWithOwner& run) { WithListDrag(run); });
  }
}

// The notification window is hidden and never active: its menu is no menu
// of the active window's family, yet it ends. A modal window whose owner was
// the menu's own window takes the active window as its owner.
TEST_F(ModalCancelModeTest, AModalWindowOverAMenuOfAHiddenWindowEndsTheMenu) {
  HWND notify = MakePaintWindow(nullptr, WS_POPUP, 0, 0, 10, 10);
  for (ModalKind kind : kModalKinds) {
    SCOPED_TRACE(ModalKindName(kind));
    Expect(kind, [&](const RunWithOwner& run) { WithMenu(notify, nullptr, run); });
  }
  DestroyWindow(notify);
}

TEST_F(ModalCancelModeTest, AModalWindowOverAMenuWithoutOwnerEndsTheMenu) {
  for (ModalKind kind : kModalKinds) {
    SCOPED_TRACE(ModalKindName(kind));
    Expect(kind, [&](const RunWithOwner& run) { WithMenu(nullptr, parent_, run); });
  }
}

// No window active at all: the menu still ends.
TEST_F(ModalCancelModeTest, AModalWindowOverAMenuWithNoWindowActiveEndsTheMenu) {
  SetActiveWindow(nullptr);
  ASSERT_EQ(GetActiveWindow(), nullptr);
  for (ModalKind kind : kModalKinds) {
    SCOPED_TRACE(ModalKindName(kind));
    SetActiveWindow(nullptr);
    Expect(kind, [&](const RunWithOwner& run) { WithMenu(parent_, parent_, run); });
  }
}

}  // namespace
}  // namespace vorbel::test
