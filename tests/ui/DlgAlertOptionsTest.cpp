// The alert options of a reminder: what it loads, the wave files of the
// Windows folder offered as sounds, OK writing only what changed, an invalid
// repeat interval refused before anything is written, Cancel changing
// nothing; and its pictures.
#include "ui/dialogs/DlgAlertOptions.h"

#include "model/DateUtils.h"
#include "model/ReminderItem.h"
#include "platform/gui/HookGuards.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/recurrence_dialogs.rh"
#include "resources/include/task_panels.rh"
#include "tests/ui/DialogTestSupport.h"

#include <fstream>
#include <optional>

namespace vorbel::test {
namespace {

// Drives the modal alert options dialog from inside its own loop and then compares the reminder
// with what it held before. A test hands Run a list of steps; they act on the open dialog one
// after another, and a last step added by Run closes what is still open. The fixture must be set
// up before a dialog is made, because it supplies the folder the sounds come from and answers
// message boxes, keeping their texts in messages_. The tests start from the values Fill sets, so
// the numbers they expect are to be read against it.
class CAlertSteps : public ui_test::CSteppedDialog<CAlertSteps, CDlgAlertOptions> {
 public:
  using CSteppedDialog::CSteppedDialog;
  HWND Child(int id) const { return ::GetDlgItem(m_hWnd, id); }
};

class DlgAlertOptionsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    folder_ = std::filesystem::temp_directory_path() / ("vorbel_alert_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // Chime.wav is created before Alarm1.wav, so creation order and name order differ; notes.txt
    // is there to be left out of the sound list.
    for (const char* name : {"Chime.wav", "Alarm1.wav", "notes.txt"}) std::ofstream(folder_ / name) << "RIFF";
    ::setenv("VORBEL_WINDOWS", folder_.c_str(), 1);
    // A message box would otherwise wait for a user inside DoModal. The handler notes the text and
    // returns a default answer, so a test can check afterwards what was asked.
    answers_.emplace([this](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
      messages_.push_back(q.text);
      return platform::DialogAnswer{};
    });
  }
  void TearDown() override {
    // The handler holds this and writes to messages_, so it goes before the rest of the fixture is
    // taken down.
    answers_.reset();
    ::unsetenv("VORBEL_WINDOWS");
    std::filesystem::remove_all(folder_);
    DialogTest::TearDown();
  }
  // The platform path of a file of the sound folder.
  std::u16string SoundPath(const char* name) const {
    std::string path = (folder_ / name).string();
    std::u16string out;
    // Each byte becomes one UTF-16 unit, which holds for ASCII paths. "/tmp/a/Chime.wav" becomes
    // "\tmp\a\Chime.wav".
    for (char c : path) out += c == '/' ? u'\\' : static_cast<char16_t>(c);
    return out;
  }
  INT_PTR Run(CReminderItem* reminder, std::vector<std::function<void(CAlertSteps&)>> steps, BOOL* changed = nullptr) {
    CAlertSteps dlg(reminder, nullptr);
    dlg.m_steps = std::move(steps);
    // Comes after the test's own steps: a test that gives no OK ends with IDCANCEL, and a refused
    // OK cannot leave the modal loop running.
    dlg.m_steps.push_back([](CAlertSteps& d) { d.EndDialog(IDCANCEL); });
    const INT_PTR result = dlg.DoModal();
    // Read after the loop has ended but while the dialog object still exists, so it tells what OK
    // made of the reminder.
    if (changed != nullptr) *changed = dlg.IsChanged();
    return result;
  }
  static void Ok(CAlertSteps& d) { d.SendMessage(WM_COMMAND, IDOK); }
  // Bit 1 stands beside the sound bit so that tests can see it survive a rewrite of the action.
  // The delta is in days: 900 seconds of 86400 are 15 minutes. Index 2 is a value that differs
  // from the 0 a changed repeat leaves behind.
  static void Fill(CReminderItem& reminder) {
    reminder.SetAlertAction(1 | CDlgAlertOptions::kAlertSound);
    reminder.SetIsAutoAlertEnabled(TRUE);
    reminder.SetLimitAutoAlertCount(TRUE);
    reminder.SetMaxAutoAlertCount(3);
    reminder.SetAutoAlertDelta(900.0 / 86400.0);
    reminder.SetAutoAlertIndex(2);
  }

  std::filesystem::path folder_;
  std::vector<std::u16string> messages_;
  std::optional<platform::ScopedDialogAutoAnswer> answers_;
};

TEST_F(DlgAlertOptionsTest, ShowsTheReminderAndOkWithoutAChangeChangesNothing) {
  CReminderItem reminder;
    Fill(reminder);
  // The case differs from Chime.wav on disk. The entry must still be found, and OK must not count
  // the other spelling as a change.
  reminder.SetPPCAudioFile(SoundPath("CHIME.wav").c_str());
  std::u16string sound, interval, count;
  // Starts as the opposite of the expected value, so the check at the end fails if Run does not
  // fill it in.
  BOOL changed = TRUE;
  EXPECT_EQ(Run(&reminder,
                {[&](CAlertSteps& d) {
                   sound = TextOf(d.Child(IDC_ALERT_SOUND));
                   interval = TextOf(d.Child(IDC_ALERT_INTERVAL));
                   count = TextOf(d.Child(IDC_ALERT_COUNT));
                   EXPECT_EQ(::SendMessage(d.Child(IDC_ALERT_SOUND), CB_GETCOUNT, 0, 0), 2);  // wave files only
                 },
                 Ok},
                &changed),
            IDOK);
  EXPECT_EQ(sound, u"Chime");
  // The expected text comes from the formatter itself with these flags, so the test fixes the
  // value and the form asked for, not the wording.
  EXPECT_EQ(interval, std::u16string(FormatDuration(900.0 / 86400.0, TRUE, TRUE, FALSE, FALSE, 0)));
  EXPECT_EQ(count, u"3");
  EXPECT_FALSE(changed);
  EXPECT_EQ(reminder.GetAutoAlertIndex(), 2);
}

TEST_F(DlgAlertOptionsTest, ASoundOutsideTheFolderGivesWayToTheFirstWaveFile) {
  CReminderItem reminder;
    Fill(reminder);
  reminder.SetPPCAudioFile(u"\\Storage Card\\bell.wav");
  BOOL changed = FALSE;
  EXPECT_EQ(Run(&reminder, {Ok}, &changed), IDOK);
  EXPECT_TRUE(changed);
  // Alarm1 goes before Chime by name. OK alone stores it, without a tap on the sound list, because
  // the old path matched no entry.
  EXPECT_EQ(std::u16string(reminder.GetPPCAudioFile()), SoundPath("Alarm1.wav"));
}

TEST_F(DlgAlertOptionsTest, TheChecksWriteTheirBitsAndARepeatOffKeepsItsValues) {
  CReminderItem reminder;
    Fill(reminder);
  BOOL changed = FALSE;
  EXPECT_EQ(Run(&reminder,
                {[](CAlertSteps& d) {
                   Tap(d.Child(IDC_ALERT_PLAY_SOUND));  // off
                   Tap(d.Child(IDC_ALERT_VIBRATE));     // on
                   Tap(d.Child(IDC_ALERT_REPEAT));      // off
                   // Turning a check off disables the fields that depend on it: the repeat check
                   // governs the interval and its spin control, the sound check the sound list.
                   EXPECT_FALSE(::IsWindowEnabled(d.Child(IDC_ALERT_INTERVAL)));
                   EXPECT_FALSE(::IsWindowEnabled(d.Child(IDC_ALERT_SPIN)));
                   EXPECT_FALSE(::IsWindowEnabled(d.Child(IDC_ALERT_SOUND)));
                   TypeInto(::GetWindow(d.Child(IDC_ALERT_INTERVAL), GW_CHILD), u"");
                 },
                 Ok},
                &changed),
            IDOK);
  EXPECT_TRUE(changed);
  // From 1 and sound to 1 and vibrate: each check changes its own bit and bit 1 is carried over.
  EXPECT_EQ(reminder.GetAlertAction(), 1u | CDlgAlertOptions::kAlertVibrate);
  EXPECT_FALSE(reminder.GetIsAutoAlertEnabled());
  EXPECT_TRUE(reminder.GetLimitAutoAlertCount());
  EXPECT_EQ(reminder.GetMaxAutoAlertCount(), 3);
  EXPECT_DOUBLE_EQ(reminder.GetAutoAlertDelta(), 900.0 / 86400.0);
  // Turning the repeat off sets the index back from 2 to 0, while the limit, the count of 3 and
  // the 15 minutes stay for the next time it is turned on.
  EXPECT_EQ(reminder.GetAutoAlertIndex(), 0);
}

TEST_F(DlgAlertOptionsTest, AnIntervalThatIsNoSpanIsRefusedAndCancelKeepsTheReminder) {
  // Nothing typed, a word without a number, and a well-formed span of length zero are all refused
  // alike.
  for (const char16_t* typed : {u"", u"soon", u"0 min"}) {
    CReminderItem reminder;
    Fill(reminder);
    // Cleared in each pass, so that the single message expected below belongs to this text.
    messages_.clear();
    BOOL open = FALSE;
    EXPECT_EQ(Run(&reminder,
                  {[&](CAlertSteps& d) {
                     // A pending change that is valid in itself. If OK wrote the checks before
                     // testing the interval, the vibrate bit would show up in the reminder.
                     Tap(d.Child(IDC_ALERT_VIBRATE));
                     COMBOBOXINFO info{};
                     // The size has to be filled in before GetComboBoxInfo is called; hwndItem is
                     // then the edit window inside the combo box.
                     info.cbSize = sizeof(info);
                     ::GetComboBoxInfo(d.Child(IDC_ALERT_INTERVAL), &info);
                     ::SetWindowText(info.hwndItem, typed);
                   },
                   Ok, [&](CAlertSteps& d) { open = ::IsWindowVisible(d.m_hWnd); },
                   [](CAlertSteps& d) { d.SendMessage(WM_COMMAND, ID_CANCEL_CHANGES); }}),
              IDCANCEL);
    EXPECT_TRUE(open);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], u"Please specify a valid repeat interval for the alert.");
    EXPECT_EQ(reminder.GetAlertAction(), 1u | CDlgAlertOptions::kAlertSound);  // vibrate not written
    EXPECT_EQ(reminder.GetAutoAlertIndex(), 2);
  }
}

TEST_F(DlgAlertOptionsTest, ATypedIntervalIsRewrittenWhenLeftAndStored) {
  CReminderItem reminder;
    Fill(reminder);
  std::u16string shown;
  EXPECT_EQ(Run(&reminder,
                {[&](CAlertSteps& d) {
                   COMBOBOXINFO info{};
                   info.cbSize = sizeof(info);
                   ::GetComboBoxInfo(d.Child(IDC_ALERT_INTERVAL), &info);
                   // 90 minutes are 1.5 hours, or 1.5 / 24 = 0.0625 of a day. The field shows the
                   // standard form of that span once the focus has moved on.
                   TypeInto(info.hwndItem, u"90m");
                   ::SetFocus(d.Child(IDC_ALERT_VIBRATE));
                   PumpMessages();
                   shown = TextOf(d.Child(IDC_ALERT_INTERVAL));
                 },
                 Ok}),
            IDOK);
  EXPECT_EQ(shown, std::u16string(FormatDuration(1.5 / 24.0, TRUE, TRUE, FALSE, FALSE, 0)));
  // The value has gone through text, so it is compared with a tolerance; 1e-9 of a day is less
  // than a tenth of a millisecond.
  EXPECT_NEAR(reminder.GetAutoAlertDelta(), 1.5 / 24.0, 1e-9);
}

// The repeat interval takes typed text: a tap into it raises the input
// panel, leaving it puts the panel down; with DisableSIP on it stays down.
TEST_F(DlgAlertOptionsTest, TheIntervalFieldRaisesTheInputPanelWhileItHasTheFocus) {
  for (const BOOL disabled : {FALSE, TRUE}) {
    SCOPED_TRACE(disabled ? "DisableSIP" : "input panel wanted");
    // Set before the dialog is made, and in both passes, since the settings belong to the
    // application and outlive a dialog.
    GetAppContext().GetSettings().m_bDisableSIP = disabled;
    CReminderItem reminder;
    Fill(reminder);
    bool raised = false, loweredAfter = true;
    EXPECT_EQ(Run(&reminder,
                  {[&](CAlertSteps& d) {
                     COMBOBOXINFO info{};
                     info.cbSize = sizeof(info);
                     ::GetComboBoxInfo(d.Child(IDC_ALERT_INTERVAL), &info);
                     ui_test::Tap(ui_test::ScreenPoint(info.hwndItem));
                     PumpMessages();
                     raised = platform::shell::IsSipShown();
                     ui_test::Tap(ui_test::ScreenPoint(d.Child(IDC_ALERT_VIBRATE), 5));
                     // Messages still waiting after the tap are handled before the state of the
                     // panel is read.
                     PumpMessages();
                     loweredAfter = !platform::shell::IsSipShown();
                   },
                   Ok}),
              IDOK);
    EXPECT_EQ(raised, !disabled);
    EXPECT_TRUE(loweredAfter);
  }
}

// On the landscape screen every control of the dialog can be reached.
TEST_F(DlgAlertOptionsTest, OnALandscapeScreenEveryControlCanBeReached) {
  Screen(320, 240);
  CReminderItem reminder;
  Fill(reminder);
  // No step answers the dialog, so the closing step of Run gives the IDCANCEL.
  EXPECT_EQ(Run(&reminder, {[](CAlertSteps& d) { ExpectEveryControlReachable(d.m_hWnd, "alert options"); }}),
            IDCANCEL);
}

TEST_F(DlgAlertOptionsTest, PicturesAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    CReminderItem reminder;
    Fill(reminder);
    EXPECT_EQ(Run(&reminder, {[&](CAlertSteps& d) {
                               ExpectTextsFit(d.m_hWnd);
                               KeepPicture("alert_options_" + SizeName(width, height) + ".png", d.m_hWnd);
                             }}),
              IDCANCEL);
  }
}

}  // namespace
}  // namespace vorbel::test
