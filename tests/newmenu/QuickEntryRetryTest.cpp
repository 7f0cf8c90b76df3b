// The quick entry's add-task request that the main program answers too late:
// begun there, it outlasts the quick entry's time, is reported as failed, and
// goes on to store the task. A try after that answer never leaves the task
// twice in the file, whether it is sent to the main program again or written
// into the file once the main program has ended; a task whose values were
// changed before the try is said to be stored as first sent, and its changed
// values stay for a task of their own. A request that the main program
// refuses while it waits for an answer of the person's is said to be so, and
// stored by the try after it.
//
// The main program is the real one, its writes to the data file held at a
// gate (the slow-card shim) while the test wants it held; the quick entry's
// dialog runs in this process with its time shortened.
#include "newmenu/DlgRapidEntry.h"
#include "newmenu/RapidEntrySettings.h"
#include "platform/gui/HookGuards.h"
#include "resources/include/newmenu.rh"
#include "tests/newmenu/QuickEntryTestSupport.h"
#include "tests/support/SlowCard.h"
#include "tests/support/Wait.h"
#include "tests/ui/DialogTestSupport.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorbel::test {
namespace {

namespace fs = std::filesystem;
using quickentry_test::MakeDataFile;
using quickentry_test::Program;
using quickentry_test::Remember;
using CScopedAddTaskTime = platform::ScopedHook<&CDlgRapidEntry::ExchangeAddTaskTimeout>;

// The quick entry's time for a request: the idle main program begins one long
// before it runs out, also on a busy machine, and is then held past it.
constexpr UINT kShortAddTaskTime = 10000;
constexpr UINT kIsDataLoaded = 0x52D;  // WM_IS_DATA_LOADED

constexpr const char16_t* kSendFailedBox = u"Error opening datafile: Error sending the to-do item to VBQ application.";

class CRetrySteps : public ui_test::CSteppedDialog<CRetrySteps, CDlgRapidEntry> {
 public:
  using CSteppedDialog::CSteppedDialog;
  HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
};

class QuickEntryRetryTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ReleaseRapidEntrySettings();  // read afresh from this test's registry
    file_ = TempDir() / "Work.vbd";
    gate_ = TempDir() / "write-gate";
    atGate_ = TempDir() / "write-held";
    MakeDataFile(file_, {u"Garden"});
    Remember(u"LastUsedDataFile", PlatformPathOfHost(file_));
    Remember(u"TaskCaption", u"Held task");
    autoAnswer_.emplace(quickentry_test::AnswerBoxesInto(&boxes_));
  }
  void TearDown() override {
    fs::remove(gate_);
    autoAnswer_.reset();
    ReleaseRapidEntrySettings();
    DialogTest::TearDown();
  }

  // The main program on the file (with `switches` on its line), its writes
  // to it held while the gate exists.
  void StartMainProgram(const std::u16string& switches = u"") {
    {
      const ScopedSlowCard slowCard(
          {{"VORBEL_SLOW_CARD_GATE", gate_.string()}, {"VORBEL_SLOW_CARD_AT_GATE", atGate_.string()}});
      ASSERT_TRUE(main_.Start(VORBEL_PROGRAM, u"\"" + PlatformPathOfHost(file_) + u"\"" + switches));
    }
    const WaitOptions start{.deadline = std::chrono::seconds(60), .every = std::chrono::milliseconds(50)};
    HWND notify = nullptr;
    ASSERT_TRUE(WaitUntil("the main program's notify window",
                          [&] { return (notify = FindWindow(u"VBQ_Notify_Class", nullptr)) != nullptr; }, start));
    ASSERT_TRUE(WaitUntil("the main program's file loaded", [&] {
      DWORD_PTR loading = 1;
      return SendMessageTimeout(notify, kIsDataLoaded, 0, 0, SMTO_NORMAL, 10000, &loading) != 0 && loading == 0;
    }, start));
  }

  void EndMainProgram() {
    HWND frame = FindWindow(nullptr, u"Quendrix");
    ASSERT_NE(frame, nullptr);
    PostMessage(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(main_.Wait(60000), 0);
  }

  // How many tasks of the file have the caption.
  int Count(const std::string& caption) {
    RawDb db(file_);
    const std::vector<std::string> rows = db.Rows("select count(*) from TodoItems where Caption = '" + caption + "'");
    return rows.size() == 1 ? std::stoi(rows[0]) : -1;
  }

  // Adds the typed task while the main program is held in the request's first
  // write, past the quick entry's time: the try fails; let go, the main
  // program stores the task. Answers what the try answered. The main
  // program's window is in front meanwhile (it may well be): the quick
  // entry's word about the failure is shown all the same.
  int AddPastTheTime(CRetrySteps& dialog) {
    EXPECT_TRUE(SetForegroundWindow(FindWindow(nullptr, u"Quendrix")));
    std::ofstream(gate_).put('1');
    const int stored = dialog.OnAddTaskButton();
    EXPECT_TRUE(fs::exists(atGate_)) << "the main program did not begin the request in time";
    fs::remove(gate_);
    EXPECT_TRUE(WaitUntil("the held task stored", [&] { return Count("Held task") == 1; }));
    return stored;
  }

  // The add past the time, then (after `between`) the try: the try is taken
  // for stored, the inputs are cleared for the next task, the file holds the
  // task once, and the failure was said once.
  void ExpectTheTryStoresTheTaskOnce(const std::function<void()>& between) {
    ASSERT_NO_FATAL_FAILURE(StartMainProgram());
    const CScopedAddTaskTime shortTime(kShortAddTaskTime);
    CRetrySteps dlg(nullptr);
    int first = -1, second = -1;
    std::u16string caption;
    dlg.m_steps.push_back([&](CRetrySteps& d) {
      first = AddPastTheTime(d);
      between();
      second = d.OnAddTaskButton();
      caption = TextOf(d.Item(IDC_RTE_CAPTION));
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1) << "the try was not taken for stored";
    EXPECT_EQ(caption, u"") << "not cleared for the next task";
    EXPECT_EQ(Count("Held task"), 1);
    EXPECT_EQ(boxes_, std::vector<std::u16string>{kSendFailedBox});
  }

  Program main_;
  fs::path file_, gate_, atGate_;
  std::vector<std::u16string> boxes_;
  std::optional<platform::ScopedDialogAutoAnswer> autoAnswer_;
};


TEST_F(QuickEntryRetryTest, ATrySentAgainAfterAnAnswerTooLateStoresTheTaskOnce) {
  ExpectTheTryStoresTheTaskOnce([] {});
  EXPECT_TRUE(main_.Running());
}

TEST_F(QuickEntryRetryTest, ATryWrittenIntoTheFileOnceTheMainProgramHasEndedStoresTheTaskOnce) {
  ExpectTheTryStoresTheTaskOnce([this] { EndMainProgram(); });
}

// Closed after the failed try, the dialog remembers the typed task (as it
// does any task not stored), and the request's UID with it: the try from
// its next opening stores the task once too.
TEST_F(QuickEntryRetryTest, ATryFromTheNextOpeningStoresTheTaskOnce) {
  ASSERT_NO_FATAL_FAILURE(StartMainProgram());
  const CScopedAddTaskTime shortTime(kShortAddTaskTime);
  int first = -1, second = -1;
  {
    CRetrySteps dlg(nullptr);
    dlg.m_steps.push_back([&](CRetrySteps& d) {
      first = AddPastTheTime(d);
      d.SaveSettings();  // as Close does after its own failed try
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
  }
  ReleaseRapidEntrySettings();  // the next opening reads them from the registry
  {
    CRetrySteps dlg(nullptr);
    dlg.m_steps.push_back([&](CRetrySteps& d) {
      second = d.OnAddTaskButton();
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
  }
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(Count("Held task"), 1);
  EXPECT_EQ(boxes_, std::vector<std::u16string>{kSendFailedBox});
}

// Changed before its try, the task is not stored a second time under its
// new values unasked: the quick entry says that it was stored as first sent
// and keeps the new values, which the next Add stores as a task of their own.
TEST_F(QuickEntryRetryTest, ATaskChangedBeforeItsTryIsSaidToBeStoredAsFirstSent) {
  ASSERT_NO_FATAL_FAILURE(StartMainProgram());
  const CScopedAddTaskTime shortTime(kShortAddTaskTime);
  CRetrySteps dlg(nullptr);
  int first = -1, second = -1, third = -1;
  std::u16string kept;
  dlg.m_steps.push_back([&](CRetrySteps& d) {
    first = AddPastTheTime(d);
    TypeInto(d.Item(IDC_RTE_CAPTION), u"Held task, renamed");
    second = d.OnAddTaskButton();
    kept = TextOf(d.Item(IDC_RTE_CAPTION));
    third = d.OnAddTaskButton();
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(kept, u"Held task, renamed");
  EXPECT_EQ(third, 1);
  EXPECT_EQ(Count("Held task"), 1);
  EXPECT_EQ(Count("Held task, renamed"), 1);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].rfind(u"Task stored already: ", 0), 0u) << platform::Utf16ToUtf8(boxes_[1]);
}

// The main program waits for the person's answer to its delete question:
// the task it would add under that question is refused, the quick entry
// says why and keeps the typed task, and the try after the answer stores it.
TEST_F(QuickEntryRetryTest, ATaskRefusedWhileTheMainProgramWaitsForAnAnswerIsSaidSoAndStoredByTheNextTry) {
  ASSERT_NO_FATAL_FAILURE(StartMainProgram(u" /gototaskid=1"));
  HWND frame = FindWindow(nullptr, u"Quendrix");
  ASSERT_NE(frame, nullptr);
  constexpr UINT kDeleteTask = 32781;  // ID_OUTLINE_DELETE_TASK
  PostMessage(frame, WM_COMMAND, kDeleteTask, 0);
  HWND question = nullptr;
  ASSERT_TRUE(WaitUntil("the main program's delete question",
                        [&] { return (question = FindWindow(u"VorbelMessageBox", nullptr)) != nullptr; }));
  CRetrySteps dlg(nullptr);
  int refused = -1, stored = -1;
  std::u16string kept;
  dlg.m_steps.push_back([&](CRetrySteps& d) {
    refused = d.OnAddTaskButton();
    kept = TextOf(d.Item(IDC_RTE_CAPTION));
    PostMessage(question, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(WaitUntil("the question answered", [&] { return !IsWindow(question); }));
    stored = d.OnAddTaskButton();
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(kept, u"Held task");
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(Count("Held task"), 1);
  EXPECT_EQ(Count("Garden"), 1);
  EXPECT_EQ(boxes_, std::vector<std::u16string>{u"Error opening datafile: Quendrix is busy with a job, or waits for an "
                                                u"answer in a message or dialog of its own. The task has not been "
                                                u"stored; please finish there and try again."});
}

}  // namespace
}  // namespace vorbel::test
