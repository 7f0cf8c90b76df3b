// The info dialog: its text shown read-only, Copy to the clipboard and Save
// to a new temporary file, used by taps on the offscreen screen.
#include "ui/dialogs/DlgInfo.h"

#include "platform/base/Utf.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/LocalMemory.h"
#include "resources/include/vorbel_dialogs.rh"
#include "tests/ui/DialogTestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <optional>

namespace {

using ui_test::ScreenPoint;
using ui_test::Tap;

// The line ends are CR LF and the text is compared exactly with the edit field, the clipboard and
// the saved file, so a change of line ends or an added terminator makes a test fail.
constexpr const char16_t* kReport = u"Server file name: tasks.vbq\r\nDescription: Home\r\nLast sync'ed on: 12/12/2026";

class CInfoSteps : public ui_test::CSteppedDialog<CInfoSteps, CDlgInfo> {
 public:
  CInfoSteps() : CSteppedDialog(nullptr) {}
  HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
  void Close() { PostMessage(WM_COMMAND, IDCANCEL); }
};

// A clipboard that records what it is given.
struct FakeClipboard {
  // These two results let a test choose which step of the copy is refused; the defaults let both
  // steps through.
  BOOL openResult = TRUE;
  BOOL emptyResult = TRUE;
  int opened = 0;
  int closed = 0;
  std::vector<std::u16string> texts;
};
// The table of calls holds lambdas that capture nothing, so what they record has to sit in a
// global. SetUp puts a new value here, otherwise texts and counts of an earlier test would leak
// in.
FakeClipboard g_clip;

const InfoClipboardCalls kFakeCalls{
    [](HWND) { return ++g_clip.opened, g_clip.openResult; },
    []() { return g_clip.emptyResult; },
    [](UINT format, HANDLE data) -> HANDLE {
      // The format is checked first because the next line reads the block as zero-terminated
      // UTF-16 text, which holds for this format only.
      EXPECT_EQ(format, 13u);
      g_clip.texts.emplace_back(static_cast<const char16_t*>(data));
      // The real clipboard owns the block once it has been set, so the dialog hands it over for
      // good and the fake frees it. The text has to be copied out before that.
      LocalFree(data);
      return data;
    },
    []() { return ++g_clip.closed, TRUE; },
};

class DlgInfoTest : public ui_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    g_clip = FakeClipboard{};
    // The setter hands back the table that was in use, and TearDown puts it back, so that later
    // tests don't copy through this fixture's fake.
    previous_ = CDlgInfo::SetClipboardCalls(&kFakeCalls);
    // A message box would otherwise wait for a tap. It is answered with OK, and its text is kept
    // because the saved file's name appears only there.
    answers_.emplace([this](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
      messages_.push_back(q.text);
      platform::DialogAnswer answer;
      answer.button = IDOK;
      return answer;
    });
  }
  void TearDown() override {
    // The answering hook captures this fixture, so it is taken down while messages_ still exists.
    answers_.reset();
    CDlgInfo::SetClipboardCalls(previous_);
  }
  // The file a "written to the file" message names.
  static std::filesystem::path NamedFile(const std::u16string& message) {
    // The path is what remains between this lead and the closing full stop. The lead has 34
    // characters, so a message of 50 gives a path of 50 - 34 - 1 = 15.
    const std::u16string lead = u"The data were written to the file ";
    EXPECT_EQ(message.substr(0, lead.size()), lead);
    EXPECT_EQ(message.back(), u'.');
    // The host's own path, as the person finds the file.
    return std::filesystem::path(platform::Utf16ToUtf8(message.substr(lead.size(), message.size() - lead.size() - 1)));
  }
  static std::u16string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    // Pairs of bytes are joined low byte first: 0x53 0x00 becomes 0x0053, an S. The casts to
    // unsigned char matter because a signed byte of 0x80 or more would fill the upper bits with
    // ones.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    // The loop drops a lone last byte without a sign, so an odd length has to be caught here.
    EXPECT_EQ(bytes.size() % 2, 0u);
    return text;
  }
  const InfoClipboardCalls* previous_ = nullptr;
  std::vector<std::u16string> messages_;
  // An optional lets the hook start in SetUp and end in TearDown instead of living as long as the
  // fixture.
  std::optional<platform::ScopedDialogAutoAnswer> answers_;
};

TEST_F(DlgInfoTest, TheTextIsShownAndCopiedExactly) {
  CInfoSteps dlg;
  dlg.SetText(kReport);
  std::u16string shown;
  dlg.m_steps.push_back([&](CInfoSteps& d) {
    TCHAR text[256] = {};
    ::GetWindowText(d.Item(IDC_INFO_TEXT), text, 256);
    shown = text;
    Tap(ScreenPoint(d.Item(IDC_INFO_COPY)));
  });
  // The dialog closes in a step of its own, after the one that taps Copy.
  dlg.m_steps.push_back([](CInfoSteps& d) { d.Close(); });
  dlg.DoModal();
  EXPECT_EQ(shown, kReport);
  EXPECT_EQ(g_clip.texts, std::vector<std::u16string>{kReport});
  EXPECT_EQ(g_clip.closed, 1);
}

TEST_F(DlgInfoTest, ACopyTheClipboardRefusesSetsNothing) {
  struct Case {
    BOOL open;
    BOOL empty;
    // The clipboard must be closed exactly when it was opened: a refused opening leaves nothing to
    // close, while a failed emptying still needs its close.
    int closed;
  } cases[] = {{FALSE, TRUE, 0}, {TRUE, FALSE, 1}};
  for (const Case& c : cases) {
    // The fake starts afresh for each case, as the expected count of closes is for one dialog
    // alone.
    g_clip = FakeClipboard{};
    g_clip.openResult = c.open;
    g_clip.emptyResult = c.empty;
    CInfoSteps dlg;
    dlg.SetText(kReport);
    dlg.m_steps.push_back([](CInfoSteps& d) { Tap(ScreenPoint(d.Item(IDC_INFO_COPY))); });
    dlg.m_steps.push_back([](CInfoSteps& d) { d.Close(); });
    dlg.DoModal();
    EXPECT_TRUE(g_clip.texts.empty());
    EXPECT_EQ(g_clip.closed, c.closed);
  }
}

TEST_F(DlgInfoTest, EverySaveWritesANewTemporaryFileAndNamesIt) {
  CInfoSteps dlg;
  dlg.SetText(kReport);
  dlg.m_steps.push_back([](CInfoSteps& d) { Tap(ScreenPoint(d.Item(IDC_INFO_SAVE))); });
  dlg.m_steps.push_back([](CInfoSteps& d) { Tap(ScreenPoint(d.Item(IDC_INFO_SAVE))); });
  dlg.m_steps.push_back([](CInfoSteps& d) { d.Close(); });
  dlg.DoModal();
  // This has to stop the test on failure, because the next lines index both messages.
  ASSERT_EQ(messages_.size(), 2u);
  std::filesystem::path first = NamedFile(messages_[0]);
  std::filesystem::path second = NamedFile(messages_[1]);
  EXPECT_NE(first, second);
  for (const auto& file : {first, second}) {
    // TMPDIR has to be set, and without a slash at its end: parent_path yields none, and the two
    // paths would compare as different.
    EXPECT_EQ(file.parent_path(), std::filesystem::path(std::getenv("TMPDIR")));
    EXPECT_EQ(file.filename().string().substr(0, 3), "VBQ");
    EXPECT_EQ(FileText(file), kReport);  // UTF-16LE, no mark, no terminator
    // The report may hold the user's paths: nobody else may read it.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
}

TEST_F(DlgInfoTest, AnEmptyTextSavesAnEmptyFileWithoutAWord) {
  CInfoSteps dlg;
  dlg.m_steps.push_back([](CInfoSteps& d) { Tap(ScreenPoint(d.Item(IDC_INFO_SAVE))); });
  dlg.m_steps.push_back([](CInfoSteps& d) { Tap(ScreenPoint(d.Item(IDC_INFO_COPY))); });
  dlg.m_steps.push_back([](CInfoSteps& d) { d.Close(); });
  dlg.DoModal();
  EXPECT_TRUE(messages_.empty());
  std::vector<std::filesystem::path> files;
  // No message names the file this time, so it is found by its prefix. The count of one below
  // holds only if the directory has no such file beforehand.
  for (const auto& entry : std::filesystem::directory_iterator(std::getenv("TMPDIR")))
    if (entry.path().filename().string().rfind("VBQ", 0) == 0) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(files[0]), 0u);
  // The copy still takes place: one entry that is empty, which differs from no entry at all.
  EXPECT_EQ(g_clip.texts, std::vector<std::u16string>{u""});
}

TEST_F(DlgInfoTest, TheButtonsSitInTheLowerRightCornerAndTheTextFillsTheRest) {
  CInfoSteps dlg;
  RECT client{}, save{}, copy{}, text{};
  // The size is set in a step before the measuring, so the positions read later come from the
  // layout after a resize and not from the template.
  dlg.m_steps.push_back([](CInfoSteps& d) { d.SetWindowPos(nullptr, 0, 0, 300, 260, SWP_NOMOVE | SWP_NOZORDER); });
  dlg.m_steps.push_back([&](CInfoSteps& d) {
    d.GetClientRect(&client);
    for (auto [id, rc] : {std::pair{IDC_INFO_SAVE, &save}, {IDC_INFO_COPY, &copy}, {IDC_INFO_TEXT, &text}}) {
      ::GetWindowRect(d.Item(id), rc);
      ::ScreenToClient(d.m_hWnd, reinterpret_cast<POINT*>(&rc->left));
      ::ScreenToClient(d.m_hWnd, reinterpret_cast<POINT*>(&rc->right));
    }
    d.Close();
  });
  dlg.DoModal();
  // The expectations are built from the measured size of Save, so they hold for whatever size the
  // template gives the buttons.
  const int bw = save.right - save.left;
  const int bh = save.bottom - save.top;
  EXPECT_EQ(save.right, client.right - 5);
  EXPECT_EQ(save.bottom, client.bottom - 5);
  // Two buttons of equal width, each with a gap of 5 to its right. With a client width of 290 and
  // buttons of 60, Copy starts at 160, ends at 220, and Save runs from 225 to 285.
  EXPECT_EQ(copy.left, client.right - 2 * (bw + 5));
  EXPECT_EQ(text.left, 5);
  EXPECT_EQ(text.top, 5);
  EXPECT_EQ(text.right, client.right - 5);
  // The 10 is the gap of 5 under the buttons plus one of 5 between them and the text.
  EXPECT_EQ(text.bottom, client.bottom - bh - 10);
}

// The dialog as it first shows, painted by its opening alone (no forced
// repaint): the whole text and both buttons, on both screens.
class DlgInfoPictureTest : public vorbel::test::DialogTest {};

TEST_F(DlgInfoPictureTest, TheTextShowsAtOnce) {
  for (const vorbel::test::ScreenSize& screen : vorbel::test::kPictureScreens) {
    Screen(screen.width, screen.height);
    CInfoSteps dlg;
    dlg.SetText(kReport);
    dlg.m_steps.push_back([&](CInfoSteps& d) {
      ExpectTextsFit(d.m_hWnd);
      // Pending paint messages are let through before the screen is compared with the stored
      // picture.
      vorbel::test::PumpMessages();
      EXPECT_TRUE(vorbel::test::ScreenMatchesPicture("ui/info_" + vorbel::test::SizeName(screen.width, screen.height) + ".png"));
      d.Close();
    });
    dlg.DoModal();
  }
}

}  // namespace
