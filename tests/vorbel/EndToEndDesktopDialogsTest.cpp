// The real program's first messages and dialogs on a desktop (a private X
// server, the SDL2 host), answered by taps as a person answers them: a bad
// data file's message before the main window exists, File New and About from
// the menus, the keys after a dialog or a cloud sync; and the desktop's close
// button at any moment of a start.
#include "app/AppMessages.h"
#include "platform/gui/Message.h"
#include "platform/system/Path.h"
#include "tests/inetsync/server/SyncServer.h"
#include "tests/inetsync/server/TestHttpServer.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/Picture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/CloudSyncSupport.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"
#include "tests/vorbel/EndToEndSetUpSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

// Where a person taps, on the 480 x 640 device screen the pictures show.
constexpr POINT kTitleOk{442, 25};        // "ok" in the title of a full-screen dialog
constexpr POINT kFileMenu{30, 612};       // the outline's menu bar
constexpr POINT kToolsMenu{165, 612};
constexpr POINT kEditMenu{95, 612};
constexpr POINT kTaskDetailsItem{160, 585};  // Edit: Task Details
constexpr POINT kSecondRow{250, 56};         // the second task of the outline
constexpr POINT kFileNewItem{70, 202};    // File: New...
constexpr POINT kAboutItem{185, 566};     // Tools: About...
constexpr POINT kFileDialogOk{295, 557};  // the save dialog's OK button, above its bar
// How long the program may take to show its answer to a tap or a key.
constexpr int kAnswerTimeoutMs = 15000;

class EndToEndDesktopDialogsTest : public DesktopProgramTest {
 protected:
  // Started on a data file of two tasks in the documents folder.
  DesktopPicture StartOnOwnFile(CVorbelProcess& program) {
    const std::u16string own = PlatformPath(DocumentsDir() / "Vorbel.vbd");
    MakeDataFile(own, 2);
    return StartAndWait(program, own);
  }
  // A key of the desktop's keyboard, then the program's steady answer to it
  // (empty when the picture stays as it was).
  DesktopPicture KeyAndWait(const char* name, const DesktopPicture& shown) {
    EXPECT_TRUE(TypeOnDesktop(display_.name(), "", {name}));
    return WaitForSteadyDesktopOtherThan(display_.name(), shown, kAnswerTimeoutMs);
  }
  // Task Details of the selected task, from the Edit menu.
  DesktopPicture OpenTaskDetails(const DesktopPicture& shown) {
    return TapAndWait(kTaskDetailsItem, TapAndWait(kEditMenu, shown));
  }
};

}  // namespace

// A file that cannot be opened: its message stands on the desktop before
// there is a main window, a tap on OK answers it (and the support report
// that follows a damaged file), the program goes on with its own data file
// and ends in order by the desktop's close button.
TEST_F(EndToEndDesktopDialogsTest, AStartUpMessageIsSeenAnsweredByATapAndTheProgramGoesOn) {
  SKIP_WITHOUT_DISPLAY();
  fs::create_directories(TempDir() / "files");
  const fs::path empty = TempDir() / "files" / "Empty.vbd";
  WriteBytes(empty, "");
  const fs::path truncated = TempDir() / "files" / "Truncated.vbd";
  MakeDataFile(PlatformPath(truncated), 3);
  WriteBytes(truncated, ReadBytes(truncated).substr(0, 3000));

  for (const fs::path& file : {empty, truncated}) {
    SCOPED_TRACE(file.filename().string());
    CVorbelProcess program;
    const DesktopPicture message = StartAndWait(program, PlatformPath(file));
    ASSERT_TRUE(HasCaption(message)) << "no message on the desktop";
    // The empty file's message names no file, so its picture holds in any folder.
    if (file == empty) {
      EXPECT_TRUE(MatchesPicture(message, "vorbel/desktop_bad_file_480x640.png"));
    }
    DesktopPicture next = TapBoxButton(message);
    if (file == truncated) {
      ASSERT_TRUE(HasCaption(next)) << "no support report on the desktop";
      next = TapAndWait(kTitleOk, next);
    }
    EXPECT_TRUE(MatchesPicture(next, "vorbel/desktop_own_file_480x640.png"));
    EXPECT_EQ(CloseByDesktop(program), 0u);
    EXPECT_EQ(FileTaskCaptions(PlatformPath(DocumentsDir() / "Vorbel.vbd")).size(), 1u);
  }
}

// File New from the outline's File menu: the save dialog shows every control
// at once, and its OK makes the new file and opens it.
TEST_F(EndToEndDesktopDialogsTest, FileNewShowsItsWholeDialogAndOpensTheNewFile) {
  SKIP_WITHOUT_DISPLAY();
  CVorbelProcess program;
  const DesktopPicture start = StartOnOwnFile(program);
  ASSERT_FALSE(start.empty());
  const DesktopPicture menu = TapAndWait(kFileMenu, start);
  DesktopPicture dialog = TapAndWait(kFileNewItem, menu);
  ASSERT_FALSE(dialog.empty());
  // The line under the file type names this test's own documents folder.
  std::fill(dialog.pixels.begin() + 150 * dialog.width, dialog.pixels.begin() + 186 * dialog.width, 0u);
  EXPECT_TRUE(MatchesPicture(dialog, "vorbel/desktop_file_new_480x640.png"));

  ASSERT_TRUE(ClickDesktop(display_.name(), kFileDialogOk));
  const fs::path made = DocumentsDir() / "VBQ.vbd";
  ASSERT_TRUE(WaitUntil("the new file", [&] { return fs::exists(made) || !program.IsRunning(); }, kProgramPace));
  ASSERT_TRUE(fs::exists(made)) << "the program ended without making the new file";
  ASSERT_FALSE(WaitForSteadyDesktopOtherThan(display_.name(), dialog, kStartTimeoutMs).empty());
  EXPECT_EQ(CloseByDesktop(program), 0u);
  EXPECT_EQ(FileTaskCaptions(PlatformPath(made)), std::vector<std::u16string>{u"New Task"});
  EXPECT_EQ(LastUsedDataFile(), PlatformPath(made)) << "the program worked on the new file";
}

// About from the Tools menu: the whole box at once, closed by its ok, and the
// screen behind it as it was.
TEST_F(EndToEndDesktopDialogsTest, AboutClosesByItsOkAndLeavesTheScreenAsItWas) {
  SKIP_WITHOUT_DISPLAY();
  CVorbelProcess program;
  const DesktopPicture start = StartOnOwnFile(program);
  ASSERT_FALSE(start.empty());
  const DesktopPicture menu = TapAndWait(kToolsMenu, start);
  const DesktopPicture about = TapAndWait(kAboutItem, menu);
  EXPECT_TRUE(MatchesPicture(about, "vorbel/desktop_about_480x640.png"));
  EXPECT_TRUE(TapAndWait(kTitleOk, about) == start);
  EXPECT_EQ(CloseByDesktop(program), 0u);
}

// Escape closes a dialog (About; Options, whose many pages take a while to
// go, with its own command bar where the menu bar lies), and the click that
// follows at once on File, before the program has handled the key, opens the
// File menu: the first tap after a dialog closes goes where it lands, once,
// not to the closing dialog (three times over for each; in the later rounds
// the program is held stopped while key and click are made, so it takes the
// click in while the dialog still stands).
TEST_F(EndToEndDesktopDialogsTest, TheFirstTapAfterEscapeClosesADialogGoesWhereItLands) {
  SKIP_WITHOUT_DISPLAY();
  constexpr POINT kOptionsItem{200, 338};  // Tools: Options...
  CVorbelProcess program;
  const DesktopPicture start = StartOnOwnFile(program);
  ASSERT_FALSE(start.empty());
  const DesktopPicture fileMenu = TapAndWait(kFileMenu, start);
  ASSERT_FALSE(fileMenu.empty());
  ASSERT_TRUE(ClickDesktop(display_.name(), {470, 300}));  // outside the menu: it closes
  ASSERT_TRUE(WaitForSteadyDesktopOtherThan(display_.name(), fileMenu, kStartTimeoutMs) == start);
  for (const POINT item : {kAboutItem, kOptionsItem}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(::testing::Message() << "item at " << item.y << ", round " << round);
      const DesktopPicture menu = TapAndWait(kToolsMenu, start);
      const DesktopPicture dialog = TapAndWait(item, menu);
      ASSERT_TRUE(HasCaption(dialog)) << "the dialog is not shown";
      ASSERT_TRUE(KeyThenClickDesktop(display_.name(), "Escape", kFileMenu, round == 0 ? 0 : program.Id()));
      EXPECT_TRUE(WaitForSteadyDesktopOtherThan(display_.name(), dialog, kStartTimeoutMs) == fileMenu)
          << "the tap did not open the File menu";
      ASSERT_TRUE(ClickDesktop(display_.name(), {470, 300}));
      ASSERT_TRUE(WaitForSteadyDesktopOtherThan(display_.name(), fileMenu, kStartTimeoutMs) == start);
    }
  }
  EXPECT_EQ(CloseByDesktop(program), 0u);
  EXPECT_EQ(FileTaskCaptions(PlatformPath(DocumentsDir() / "Vorbel.vbd")).size(), 2u) << "nothing was changed";
}

// Tools > Options > the cloud sync page, "Refresh file list" with a server
// that cannot be reached: after OK on the error box the Options dialog is
// on the screen again, active, and takes the taps: a tap into its login
// field and a key type there (the box's host called the main window forward,
// which the dialog holds: the taps fell on the held window and were lost), its
// "ok" closes it, and the outline is back as it was.
TEST_F(EndToEndDesktopDialogsTest, AfterACloudSyncErrorTheOptionsDialogIsBackAndTakesTheTaps) {
  SKIP_WITHOUT_DISPLAY();
  constexpr POINT kOptionsItem{200, 338};    // Tools: Options...
  constexpr POINT kPageChooser{370, 605};    // the options' page list in their command bar
  constexpr POINT kCloudSyncPage{150, 572};  // "VBQ Cloud Sync" in the dropped list
  constexpr POINT kLogin{300, 128};
  constexpr POINT kPassword{300, 176};
  constexpr POINT kRefresh{150, 295};
  CVorbelProcess program;
  const DesktopPicture start = StartOnOwnFile(program);
  ASSERT_FALSE(start.empty());
  const DesktopPicture menu = TapAndWait(kToolsMenu, start);
  const DesktopPicture options = TapAndWait(kOptionsItem, menu);
  const DesktopPicture pages = TapAndWait(kPageChooser, options);
  TapAndWait(kCloudSyncPage, pages);
  ASSERT_TRUE(ClickDesktop(display_.name(), kLogin));
  ASSERT_TRUE(TypeOnDesktop(display_.name(), "ann"));
  ASSERT_TRUE(ClickDesktop(display_.name(), kPassword));
  ASSERT_TRUE(TypeOnDesktop(display_.name(), "secret"));
  const DesktopPicture filled = WaitForSteadyDesktop(display_.name(), kStartTimeoutMs);
  const DesktopPicture error = TapAndWait(kRefresh, filled);
  ASSERT_NE(error.pixels, filled.pixels) << "no error box";
  const DesktopPicture after = TapBoxButton(error);
  EXPECT_NE(after.pixels, start.pixels) << "the Options dialog is gone from the screen";
  EXPECT_TRUE(HasCaption(after)) << "the Options dialog is not shown";
  ASSERT_TRUE(ClickDesktop(display_.name(), kLogin));
  ASSERT_TRUE(TypeOnDesktop(display_.name(), "x"));
  const DesktopPicture typed = WaitForSteadyDesktopOtherThan(display_.name(), after, kAnswerTimeoutMs);
  EXPECT_FALSE(typed.empty()) << "the tap and the key into the login field did not reach the Options dialog";
  EXPECT_TRUE(TapAndWait(kTitleOk, typed.empty() ? after : typed) == start) << "the dialog's ok did not close it";
  EXPECT_EQ(CloseByDesktop(program), 0u);
}

// The keys go where they went before a dialog: Down and Up move the outline's
// selection after Task Details closes by its ok and after the purge dialog
// closes by its Cancel, and Escape closes a menu opened after it (the
// focus went nowhere when a dialog closed: the keys were lost and the menu
// stayed open).
TEST_F(EndToEndDesktopDialogsTest, AfterADialogClosesTheKeysGoWhereTheyWentBefore) {
  SKIP_WITHOUT_DISPLAY();
  constexpr POINT kPurgeItem{280, 513};        // Tools: Purge Completed Tasks...
  constexpr POINT kPurgeCancel{393, 334};
  CVorbelProcess program;
  const DesktopPicture start = StartOnOwnFile(program);
  ASSERT_FALSE(start.empty());
  const DesktopPicture second = TapAndWait(kSecondRow, start);
  const DesktopPicture first = KeyAndWait("Up", second);
  ASSERT_FALSE(first.empty()) << "Up did not move the selection before any dialog";
  ASSERT_TRUE(KeyAndWait("Down", first) == second);

  const DesktopPicture details = OpenTaskDetails(second);
  ASSERT_TRUE(HasCaption(details)) << "Task Details is not shown";
  ASSERT_TRUE(TapAndWait(kTitleOk, details) == second);
  EXPECT_TRUE(KeyAndWait("Up", second) == first) << "Up after Task Details did not move the selection";

  const DesktopPicture purge = TapAndWait(kPurgeItem, TapAndWait(kToolsMenu, first));
  ASSERT_TRUE(HasCaption(purge)) << "the purge dialog is not shown";
  ASSERT_TRUE(TapAndWait(kPurgeCancel, purge) == first);
  EXPECT_TRUE(KeyAndWait("Down", first) == second) << "Down after the purge dialog did not move the selection";
  const DesktopPicture menu = TapAndWait(kEditMenu, second);
  EXPECT_TRUE(KeyAndWait("Escape", menu) == second) << "Escape did not close the Edit menu";
  EXPECT_EQ(CloseByDesktop(program), 0u);
}

// The first cloud sync of a file, from the File menu, which sends the whole
// file to an empty file of the server and receives nothing: the server holds
// the upload while the progress window stands over the outline; once the
// run has ended, the selected row is drawn selected as before the run and
// Down moves the selection (disabling the main window under the progress
// window took the focus, which nothing gave back: the row turned grey and
// the keys did nothing until the next tap).
TEST_F(EndToEndDesktopDialogsTest, AfterAFirstCloudSyncTheSelectionIsDrawnSelectedAndTheKeysMoveIt) {
  SKIP_WITHOUT_DISPLAY();
  constexpr POINT kCloudSyncItem{120, 349};  // File: VBQ Cloud Sync
  net_test::NoProxyFromEnvironment noProxy;
  syncserver::SyncServer sync;
  sync.AddAccount(kSyncLogin, kSyncPassword);
  sync.AddDataFile(kSyncLogin, kServerFileUid, "Work");
  syncserver::TestHttpServer http;
  auto hold = std::make_shared<ServerHold>();
  ReleaseAtEnd releaseAtEnd{hold};
  http.SetHandler([hold, serve = sync.Handler()](const syncserver::RecordedRequest& request,
                                                  httplib::Response& response) {
    if (request.body.find("applymodifications") != std::string::npos) hold->HoldIfArmed();  // a multipart form
    serve(request, response);
  });
  hold->armed = true;
  const std::u16string own = PlatformPath(DocumentsDir() / "Vorbel.vbd");
  MakeDataFile(own, 2);
  PairNeverSynced(own, http.Port());
  StoreSyncSettings(http.Port());

  CVorbelProcess program;
  const DesktopPicture start = StartAndWait(program, own);
  ASSERT_FALSE(start.empty());
  const DesktopPicture second = TapAndWait(kSecondRow, start);
  const DesktopPicture first = KeyAndWait("Up", second);
  ASSERT_FALSE(first.empty()) << "Up did not move the selection before the sync";
  const DesktopPicture menu = TapAndWait(kFileMenu, first);
  ASSERT_TRUE(ClickDesktop(display_.name(), kCloudSyncItem));
  ASSERT_TRUE(WaitUntil("the server to hold the upload", [&] { return hold->reached.load() || !program.IsRunning(); },
                        kProgramPace));
  ASSERT_TRUE(hold->reached.load()) << "the program ended before it sent the file";
  const DesktopPicture progress = WaitForSteadyDesktopOtherThan(display_.name(), menu, kAnswerTimeoutMs);
  ASSERT_FALSE(progress.empty() || progress == first) << "no progress window over the outline";
  hold->Release();
  const DesktopPicture after = WaitForSteadyDesktopOtherThan(display_.name(), progress, kAnswerTimeoutMs);
  EXPECT_TRUE(after == first) << "the selected row is not drawn selected after the sync";
  EXPECT_TRUE(KeyAndWait("Down", after) == second) << "Down after the sync did not move the selection";
  EXPECT_GT(sync.CurrentStamp(kServerFileUid), 0) << "the run sent nothing";
  EXPECT_EQ(CloseByDesktop(program), 0u);
}

// The input panel goes with the dialog that raised it: Task Details > Notes,
// a tap into the note raises it (the dialog's bar stays at the screen's foot,
// below the panel), the panel button on the dialog's bar lowers
// and raises it again, and ok leaves the outline as it was with no panel over
// it; the Note dialog opened from the task's note icon raises it and its ok
// puts it down again (the panel stayed over the main window, covering its
// tabs, and nothing on the screen lowered it).
TEST_F(EndToEndDesktopDialogsTest, TheInputPanelGoesDownWithTheDialogThatRaisedIt) {
  SKIP_WITHOUT_DISPLAY();
  constexpr POINT kNotesTab{306, 563};
  constexpr POINT kNoteField{240, 200};
  constexpr POINT kPanelButton{433, 612};  // on the dialog's bar, below the panel while it is up
  constexpr POINT kNoteIcon{426, 56};          // the second task's note icon
  CVorbelProcess program;
  const DesktopPicture start = StartOnOwnFile(program);
  ASSERT_FALSE(start.empty());
  const DesktopPicture second = TapAndWait(kSecondRow, start);
  const DesktopPicture details = OpenTaskDetails(second);
  ASSERT_TRUE(HasCaption(details)) << "Task Details is not shown";
  const DesktopPicture notes = TapAndWait(kNotesTab, details);
  // Rows from `top` down to `bottom` (the picture's foot for 0). The bar at
  // the screen's foot is the dialog's, the panel up or down; the panel's
  // place shows the note's lower lines while it is down (the note's blinking
  // caret and the tab strip's focus lie outside both).
  const auto rowsFrom = [](const DesktopPicture& shown, int top, int bottom = 0) {
    const size_t from = std::min(static_cast<size_t>(shown.width) * top, shown.pixels.size());
    const size_t to = bottom > 0 ? std::min(static_cast<size_t>(shown.width) * bottom, shown.pixels.size())
                                 : shown.pixels.size();
    return std::vector<std::uint32_t>(shown.pixels.begin() + from, shown.pixels.begin() + std::max(from, to));
  };
  constexpr int kPanelTop = 440, kPanelBottom = 520;  // within the panel, within the note below it
  const DesktopPicture panelUp = TapAndWait(kNoteField, notes);
  ASSERT_NE(rowsFrom(panelUp, kPanelTop, kPanelBottom), rowsFrom(notes, kPanelTop, kPanelBottom))
      << "a tap into the note did not raise the panel";
  EXPECT_EQ(rowsFrom(panelUp, 590), rowsFrom(notes, 590)) << "the dialog's bar is not below the panel";
  const DesktopPicture panelDown = TapAndWait(kPanelButton, panelUp);
  EXPECT_EQ(rowsFrom(panelDown, kPanelTop, kPanelBottom), rowsFrom(notes, kPanelTop, kPanelBottom))
      << "the bar's panel button did not lower the panel";
  const DesktopPicture raised = TapAndWait(kPanelButton, panelDown);
  EXPECT_EQ(rowsFrom(raised, kPanelTop, kPanelBottom), rowsFrom(panelUp, kPanelTop, kPanelBottom))
      << "the bar's panel button did not raise the panel";
  ASSERT_TRUE(TypeOnDesktop(display_.name(), "milk"));
  const DesktopPicture typed = WaitForSteadyDesktopOtherThan(display_.name(), raised, kAnswerTimeoutMs);
  ASSERT_FALSE(typed.empty()) << "the typing did not reach the note";
  const DesktopPicture withNote = TapAndWait(kTitleOk, typed);
  // The tabs, More and the menu bar show as before (the task itself has its note icon now).
  EXPECT_NE(withNote.pixels, second.pixels) << "the note icon is missing";
  EXPECT_EQ(rowsFrom(withNote, 400), rowsFrom(second, 400)) << "the panel stayed up over the main window";

  const DesktopPicture noteDialog = TapAndWait(kNoteIcon, withNote);
  ASSERT_TRUE(HasCaption(noteDialog)) << "the Note dialog is not shown";
  EXPECT_TRUE(TapAndWait(kTitleOk, noteDialog) == withNote) << "the panel stayed up after the Note dialog";
  EXPECT_EQ(CloseByDesktop(program), 0u);
}

// The quick entry on the small screen of a desktop, set up as the README
// says: it opens with the input panel up over its lower controls, the panel
// button on its own bar lowers the panel, and then its Close is there to tap
// (the panel covered Goal, Reminder, Contexts, Add task and Close, with no
// way to lower it).
TEST_F(EndToEndDesktopDialogsTest, TheQuickEntryOnTheSmallScreenLowersItsPanelAndClosesByATap) {
  SKIP_WITHOUT_DISPLAY();
  constexpr POINT kPanelButton{217, 308};  // on the dialog's own bar at the screen's foot
  constexpr POINT kClose{200, 238};
  ASSERT_EQ(RunSetUp(), 0);
  const char* size = getenv("VORBEL_SCREEN_SIZE");
  const std::optional<std::string> savedSize = size != nullptr ? std::optional<std::string>(size) : std::nullopt;
  setenv("VORBEL_SCREEN_SIZE", "240x320", 1);
  CVorbelProcess entry;
  const bool started = entry.Start(u"", PlatformPath(InstallFolder() / "vbqrapidtaskentry"), {}, display_.name());
  if (savedSize) {
    setenv("VORBEL_SCREEN_SIZE", savedSize->c_str(), 1);
  } else {
    unsetenv("VORBEL_SCREEN_SIZE");
  }
  ASSERT_TRUE(started);
  const DesktopPicture shown = WaitForSteadyDesktop(display_.name(), kStartTimeoutMs);
  ASSERT_EQ(shown.width, 240) << "the quick entry is not shown on the small screen";
  const DesktopPicture lowered = TapAndWait(kPanelButton, shown);
  ASSERT_FALSE(lowered.empty()) << "the panel button did not lower the panel";
  ASSERT_TRUE(ClickDesktop(display_.name(), kClose));
  EXPECT_EQ(entry.WaitForExit(kStartTimeoutMs), 0u) << "Close did not end the quick entry";
  EXPECT_TRUE(EndServicesHost());
}

// The desktop's close button ends the program in order at any moment of its
// start: as soon as its window shows, while the file loads behind the
// progress window, and once it is loaded. Each moment twice: the fault this
// guards against came only now and then.
TEST_F(EndToEndDesktopDialogsTest, TheDesktopsCloseEndsTheProgramAtAnyMomentOfItsStart) {
  SKIP_WITHOUT_DISPLAY();
  fs::create_directories(TempDir() / "files");
  const std::u16string file = PlatformPath(TempDir() / "files" / "Tasks.vbd");
  MakeLargeDataFile(TempDir() / "files" / "Tasks.vbd", 20000);
  ASSERT_FALSE(HasFatalFailure());
  enum Moment { kWindowShown, kLoading, kLoaded };
  for (int round = 0; round < 2; ++round) {
    for (const Moment moment : {kWindowShown, kLoading, kLoaded}) {
      SCOPED_TRACE(::testing::Message() << "round " << round << ", moment " << moment);
      CVorbelProcess program;
      ASSERT_TRUE(StartShownOnDesktop(program, display_.name(), Quoted(file)));
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
      if (moment == kLoading) {
        // The notify window tells while the file loads behind the progress window.
        ASSERT_NE(program.WaitForNotifyWindow(kStartTimeoutMs), nullptr);
        DWORD_PTR loading = 0;
        while (loading == 0 && program.IsRunning() && std::chrono::steady_clock::now() < end) {
          if (!SendMessageTimeout(program.NotifyWindow(), WM_IS_DATA_LOADED, 0, 0, SMTO_NORMAL, 10000, &loading))
            break;
        }
        EXPECT_NE(loading, 0u) << "closed after the load instead";
      } else if (moment == kLoaded) {
        ASSERT_FALSE(WaitForSteadyDesktop(display_.name(), kStartTimeoutMs).empty());
      }
      EXPECT_EQ(CloseByDesktop(program), 0u) << "still running: " << program.IsRunning();
    }
  }
}
