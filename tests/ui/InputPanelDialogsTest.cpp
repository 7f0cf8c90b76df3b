// The input panel with the dialogs that raise it: the note field of Task
// Properties and the Note dialog (as a note icon opens it). The panel goes
// down with the dialog's ok, so nothing of it is left over the main window,
// and the panel button at the right of a dialog's command bar lowers and
// raises it while the dialog covers the shell's own button.
#include "model/NoteItem.h"
#include "platform/gui/TitleStrip.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/FullScreenDialogs.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/task_panels.rh"
#include "resources/include/task_properties.rh"
#include "tests/ui/TaskFileTestSupport.h"
#include "ui/dialogs/DlgItemProps.h"
#include "ui/dialogs/DlgNote.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vorbel::test {
namespace {

// Where a person taps "ok" in a dialog's title strip.
POINT TitleOkPoint(HWND dialog) {
  RECT rc{};
  ::GetWindowRect(dialog, &rc);
  return POINT{rc.right - platform::gdi::ScalePixels(16), rc.top + platform::gui::TitleStripHeight() / 2};
}

// The panel button on the dialog's command bar.
HWND BarPanelButton(HWND dialog) { return platform::shell::BarSipButton(platform::shell::DialogBar(dialog)); }

class CPanelPropsSteps : public ui_test::CSteppedDialog<CPanelPropsSteps, CDlgItemProps> {
 public:
  using CSteppedDialog::CSteppedDialog;
  HWND NoteField() { return ::GetDlgItem(GetPanel(kNotes)->m_hWnd, IDC_NOTE_TEXT); }
};

class CPanelNoteSteps : public ui_test::CSteppedDialog<CPanelNoteSteps, CDlgNote> {
 public:
  using CSteppedDialog::CSteppedDialog;
};

class InputPanelDialogsTest : public TaskFileTest {
 protected:
  void SetUp() override {
    TaskFileTest::SetUp();
    GetAppContext().SetUi(&ui_);
  }
  void TearDown() override {
    GetAppContext().SetUi(nullptr);
    TaskFileTest::TearDown();
  }

  // The Notes tab of Task Properties on a new task, the note field tapped.
  INT_PTR RunNotes(std::vector<std::function<void(CPanelPropsSteps&)>> steps) {
    GetAppContext().GetSettings().m_bDisableSIP = FALSE;
    CTodoItem* task = AddTask(u"Paint the fence");
    ADJACENT_ITEM_DATA record;
    record.pItem = task;
    CPanelPropsSteps dlg(&record, &m_store, m_tree.get(), m_places.get(), nullptr);
    dlg.m_steps.push_back([](CPanelPropsSteps& d) {
      d.SelectPage(CDlgItemProps::kNotes);
      PumpMessages();
      EXPECT_FALSE(platform::shell::IsSipShown());
      ui_test::Tap(ui_test::ScreenPoint(d.NoteField()));
      ui_test::PumpDialogLoop(d.m_hWnd);
      EXPECT_TRUE(platform::shell::IsSipShown()) << "a tap into the note raises the input panel";
    });
    for (auto& step : steps) dlg.m_steps.push_back(std::move(step));
    return dlg.DoModal();
  }

  // Taps the panel button of the dialog's bar; the panel is then `up`.
  static void TapPanelButton(HWND dialog, bool up) {
    HWND button = BarPanelButton(dialog);
    ASSERT_NE(button, nullptr) << "the command bar carries the panel button";
    RECT rc{};
    ::GetWindowRect(button, &rc);
    const int screenHeight = platform::gdi::CurrentScreen().height;
    EXPECT_GE(rc.top, 0);
    EXPECT_LE(rc.bottom, screenHeight);
    // It is on the screen, not under the panel: below it, with the bar.
    SIPINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(SipGetInfo(&info));
    if (platform::shell::IsSipShown()) EXPECT_GE(rc.top, info.rcSipRect.bottom);
    ui_test::Tap(ui_test::ScreenPoint(button));
    ui_test::PumpDialogLoop(dialog);
    EXPECT_EQ(platform::shell::IsSipShown(), up);
  }

  CTestUi ui_;
};

// Task Properties > Notes: a tap into the note raises the panel, ok ends
// the dialog and the panel with it.
TEST_F(InputPanelDialogsTest, OkOfTaskPropertiesPutsThePanelOfTheNoteDown) {
  for (const ScreenSize& screen : kPictureScreens) {
    SCOPED_TRACE(SizeName(screen.width, screen.height));
    Screen(screen.width, screen.height);
    EXPECT_EQ(RunNotes({[](CPanelPropsSteps& d) {
                ui_test::Tap(TitleOkPoint(d.m_hWnd));
                ui_test::PumpDialogLoop(d.m_hWnd);
              }}),
              IDOK);
    EXPECT_FALSE(platform::shell::IsSipShown()) << "the panel stayed after the dialog";
    SIPINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(SipGetInfo(&info));
    EXPECT_EQ(info.rcVisibleDesktop.bottom, screen.height) << "the work area is whole again";
  }
}

// While the note's panel is up, the button on the dialog's bar puts it down
// and raises it again; what the dialog shows then is kept as pictures.
TEST_F(InputPanelDialogsTest, ThePanelButtonOfTaskPropertiesLowersAndRaisesThePanel) {
  for (const ScreenSize& screen : kPictureScreens) {
    SCOPED_TRACE(SizeName(screen.width, screen.height));
    Screen(screen.width, screen.height);
    const std::string size = SizeName(screen.width, screen.height);
    EXPECT_EQ(RunNotes({[&](CPanelPropsSteps& d) {
                          KeepPicture("task_properties_notes_panel_up_" + size + ".png", d.m_hWnd);
                          TapPanelButton(d.m_hWnd, false);
                          KeepPicture("task_properties_notes_panel_down_" + size + ".png", d.m_hWnd);
                          TapPanelButton(d.m_hWnd, true);
                          EXPECT_EQ(::GetFocus(), d.NoteField()) << "the button takes no focus";
                        },
                        [](CPanelPropsSteps& d) { d.EndDialog(IDCANCEL); }}),
              IDCANCEL);
    EXPECT_FALSE(platform::shell::IsSipShown());
  }
}

// The lowest edge of the dialog's shown children, on the screen.
LONG LowestChildBottom(HWND dialog) {
  LONG bottom = 0;
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT rc{};
    if (::IsWindowVisible(child) && ::GetWindowRect(child, &rc)) bottom = std::max(bottom, rc.bottom);
  }
  return bottom;
}

// With the panel up over Task Properties, the strip below the panel shows
// the dialog's own bar, not the bar of the main window behind the dialog;
// the dialog's tabs reach down to the panel. With the panel down the bar is
// back along the dialog's bottom, and the dialog over the whole screen.
TEST_F(InputPanelDialogsTest, TheStripBelowThePanelShowsTheDialogsOwnBar) {
  for (const ScreenSize& screen : {ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}}) {
    SCOPED_TRACE(SizeName(screen.width, screen.height));
    Screen(screen.width, screen.height);
    // The main window: over the screen, its menu bar along the bottom.
    HWND main = ::CreateWindow(u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, screen.width, screen.height, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    HWND mainBar = CommandBar_Create(nullptr, main, AFX_IDW_TOOLBAR);
    ASSERT_NE(mainBar, nullptr);
    ::SetWindowLong(mainBar, GWL_STYLE, ::GetWindowLong(mainBar, GWL_STYLE) | CCS_BOTTOM);
    ::SendMessage(mainBar, TB_AUTOSIZE, 0, 0);
    const RECT strip = platform::shell::MenuBarStrip();
    const POINT inStrip{strip.left + 4, (strip.top + strip.bottom) / 2};
    EXPECT_EQ(::GetAncestor(::WindowFromPoint(inStrip), GA_ROOT), main);
    EXPECT_EQ(RunNotes({[&](CPanelPropsSteps& d) {
                          HWND bar = platform::shell::DialogBar(d.m_hWnd);
                          ASSERT_NE(bar, nullptr);
                          EXPECT_EQ(::WindowFromPoint(inStrip), bar) << "the strip shows the dialog's bar";
                          SIPINFO info{};
                          info.cbSize = sizeof(info);
                          ASSERT_TRUE(SipGetInfo(&info));
                          EXPECT_EQ(LowestChildBottom(d.m_hWnd), info.rcSipRect.top) << "no gap above the panel";
                          TapPanelButton(d.m_hWnd, false);
                          EXPECT_EQ(::GetDlgItem(d.m_hWnd, AFX_IDW_TOOLBAR), bar) << "back along the dialog's bottom";
                          EXPECT_EQ(::WindowFromPoint(inStrip), bar);
                          EXPECT_EQ(LowestChildBottom(d.m_hWnd), screen.height);
                          TapPanelButton(d.m_hWnd, true);
                          EXPECT_EQ(::WindowFromPoint(inStrip), bar) << "in the strip again";
                        },
                        [](CPanelPropsSteps& d) { d.EndDialog(IDCANCEL); }}),
              IDCANCEL);
    EXPECT_FALSE(platform::shell::IsSipShown());
    EXPECT_EQ(::GetAncestor(::WindowFromPoint(inStrip), GA_ROOT), main) << "the main window's bar again";
    ::DestroyWindow(main);
  }
}

// The Note dialog, as a note icon opens it: it raises the panel, its button
// lowers and raises it, and its ok puts it down.
TEST_F(InputPanelDialogsTest, TheNoteDialogRaisesThePanelAndItsOkPutsItDown) {
  for (const ScreenSize& screen : kPictureScreens) {
    SCOPED_TRACE(SizeName(screen.width, screen.height));
    Screen(screen.width, screen.height);
    GetAppContext().GetSettings().m_bDisableSIP = FALSE;
    const std::string size = SizeName(screen.width, screen.height);
    CNoteItem note;
    note.SetNote(u"Two coats, white.");
    CPanelNoteSteps dlg(&note, u"Edit Task Note", nullptr);
    dlg.m_steps.push_back([&](CPanelNoteSteps& d) {
      ui_test::PumpDialogLoop(d.m_hWnd);
      EXPECT_TRUE(platform::shell::IsSipShown()) << "the dialog asks for the panel";
      KeepPicture("note_dialog_panel_up_" + size + ".png", d.m_hWnd);
      TapPanelButton(d.m_hWnd, false);
      TapPanelButton(d.m_hWnd, true);
      ui_test::Tap(TitleOkPoint(d.m_hWnd));
      ui_test::PumpDialogLoop(d.m_hWnd);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(platform::shell::IsSipShown()) << "the panel stayed after the dialog";
  }
}

}  // namespace
}  // namespace vorbel::test
