// The notes field of the quick entry with notes taller than itself, on every
// screen, with the input panel down and up: its bar shows, scrolls by its
// arrows, track and thumb, and follows the caret; a tap on the bar leaves a
// panel that was put down down.
#include "newmenu/DlgRapidEntry.h"
#include "newmenu/RapidEntrySettings.h"
#include "platform/gui/Input.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/newmenu.rh"
#include "tests/newmenu/QuickEntryTestSupport.h"
#include "tests/platform/EditBarChecks.h"
#include "tests/ui/DialogTestSupport.h"

namespace vorbel::test {
namespace {

using quickentry_test::MakeDataFile;
using quickentry_test::Remember;

class CNotesSteps : public ui_test::CSteppedDialog<CNotesSteps, CDlgRapidEntry> {
 public:
  using CSteppedDialog::CSteppedDialog;
  using CDlgRapidEntry::ShowDataFile;
  HWND Notes() const { return ::GetDlgItem(m_hWnd, IDC_RTE_NOTES); }
};

class QuickEntryNotesTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ReleaseRapidEntrySettings();
  }
  void TearDown() override {
    ReleaseRapidEntrySettings();
    DialogTest::TearDown();
  }
  // The dialog on a screen of that size, its notes the remembered ones.
  void Open(const ScreenSize& screen) {
    Screen(screen.width, screen.height);
    ReleaseRapidEntrySettings();
    const std::filesystem::path file = TempDir() / "Work.vbd";
    std::filesystem::remove(file);
    MakeDataFile(file, {u"Garden"});
    Remember(u"LastUsedDataFile", PlatformPathOfHost(file));
    Remember(u"TaskCaption", u"Buy paint");
    Remember(u"Notes", NumberedLines(12));
  }
  // Tab round the dialog until the notes have the focus: the dialog brings them into view.
  static void TabToNotes(CNotesSteps& d) {
    for (int i = 0; i < 20 && ::GetFocus() != d.Notes(); ++i) {
      platform::gui::PostKeyInput(VK_TAB, true);
      platform::gui::PostKeyInput(VK_TAB, false);
      ui_test::PumpDialogLoop(d.m_hWnd);
    }
    ASSERT_EQ(::GetFocus(), d.Notes());
  }
  // Taps the panel button of the dialog's menu bar.
  static void TapPanelButton(CNotesSteps& d) {
    HWND button = platform::shell::BarSipButton(d.GetMenuBar());
    ASSERT_NE(button, nullptr);
    TapOn(button);
    ui_test::PumpDialogLoop(d.m_hWnd, 1200);  // the dialog's input panel timer has its turns
  }
};

TEST_F(QuickEntryNotesTest, LongNotesScrollByTheirBarWithThePanelDownAndUp) {
  for (const ScreenSize& screen : {ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}}) {
    const std::string size = SizeName(screen.width, screen.height);
    SCOPED_TRACE(size);
    Open(screen);
    CNotesSteps dlg(nullptr);
    dlg.m_steps.push_back([&](CNotesSteps& d) {
      const auto settle = [&] { ui_test::PumpDialogLoop(d.m_hWnd, 20); };
      ui_test::PumpDialogLoop(d.m_hWnd);
      ASSERT_TRUE(platform::shell::IsSipShown()) << "the dialog opens with the panel up";
      TabToNotes(d);
      ExpectBarScrollsTheField(d.Notes(), settle, size + ", panel up");

      TapPanelButton(d);
      ASSERT_FALSE(platform::shell::IsSipShown());
      ::SendMessage(d.Notes(), WM_VSCROLL, SB_TOP, 0);
      ::SendMessage(d.Notes(), EM_SETSEL, 0, 0);
      RECT client{};
      ::GetClientRect(d.Notes(), &client);
      TapOn(d.Notes(), client.right - 2, client.bottom - 2);  // the down arrow
      ui_test::PumpDialogLoop(d.m_hWnd, 1200);
      EXPECT_EQ(FirstVisibleLine(d.Notes()), 1);
      EXPECT_FALSE(platform::shell::IsSipShown()) << "a tap on the bar raised the input panel";
      ::SendMessage(d.Notes(), WM_VSCROLL, SB_TOP, 0);
      if (screen.width != 320) {
        d.ShowDataFile(u"\\My Documents\\Work.vbd");  // the test's folder changes from run to run
        KeepPicture("quick_entry_long_notes_" + size + ".png", d.m_hWnd);
      }
      ExpectBarScrollsTheField(d.Notes(), settle, size + ", panel down");
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
  }
}

}  // namespace
}  // namespace vorbel::test
