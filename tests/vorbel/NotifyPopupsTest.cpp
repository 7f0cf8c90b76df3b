// The popup list, the open-file request of a second start, the plain
// messages and the answer files that another process names.
#include "tests/vorbel/client/NotifyTestSupport.h"
#include "ui/pages/MyDialog.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace notify_test;

namespace {

// Drives the running notify window with the messages other programs send it, partly from a client
// process through RunClient and partly in-process through Send. It then checks the replies, the
// popup list, the queued lines, the messages the main window received and the answer files. An
// open-file request replies 0 at once and only queues a line in m_lines; the main window hears of
// it when CarryOut runs, so each test calls that before looking at m_main.
class NotifyPopupsTest : public NotifyTest {
 protected:
  // Each call registers the same class name again and ignores the result, since CreateWindow only
  // needs the name to exist. Without WS_CHILD in the style, the parent becomes the owner of a
  // top-level window.
  HWND MakeWindow(LPCTSTR title, HWND parent = nullptr, DWORD style = WS_CAPTION) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = u"NotifyTestPopup";
    RegisterClass(&wc);
    return CreateWindow(u"NotifyTestPopup", title, style, 0, 0, 100, 100, parent, nullptr, nullptr, nullptr);
  }
  int Popups() { return CNotifyWIndow::Get()->GetPopupCount(); }
  // SendMessage returns only after the window has handled the message, so the local block outlives
  // the use of its pointer.
  LRESULT Send(ULONG_PTR code, Bytes block) {
    COPYDATASTRUCT cds{code, (DWORD)block.size(), block.data()};
    return SendMessage(CNotifyWIndow::Get()->GetWindowHandle(), WM_COPYDATA, 0, (LPARAM)&cds);
  }
};

// With own set, the step stands for a window of the client process itself, so h is passed as null.
Step PopupOpened(HWND h, bool own = false) {
  Step s = Sent(WM_POPUP_OPENED, (WPARAM)h);
  s.ownWindow = own;
  return s;
}

}  // namespace

TEST_F(NotifyPopupsTest, OnlyTopLevelWindowsOfThisProcessAreTakenAndAnOpenDialogHoldsTheOpenFileBack) {
  HWND popup = MakeWindow(u"Task properties");
  HWND child = MakeWindow(u"Child", m_main.m_hWnd, WS_CHILD);
  std::u16string other = u"\\tmp\\Other.vbd";
  // The open-file request is queued: carried out once the dialog is gone.
  EXPECT_EQ(RunClient({PopupOpened(nullptr, true), PopupOpened(child), PopupOpened(m_main.m_hWnd),
                       PopupOpened(popup), Request(MSG_OPEN_FILE, TextBlock(other))}),
            (std::vector<std::string>{"0", "0", "0", "0", "0"}));
  // Not the client's own window, a child or the main window: only the popup.
  EXPECT_EQ(Popups(), 1);
  EXPECT_TRUE(CNotifyWIndow::Get()->IsPopup(popup));
  EXPECT_FALSE(CNotifyWIndow::Get()->IsPopup(child));
  EXPECT_FALSE(CNotifyWIndow::Get()->IsPopup(m_main.m_hWnd));
  EXPECT_TRUE(m_lines->StillWait()) << "the line was carried out beside the dialog";
  // Lines are numbered from 1 in the order they were queued.
  EXPECT_EQ(m_lines->Line(1).state, LineState::kWaiting);
  EXPECT_TRUE(m_main.Take(WM_OPEN_FILE).empty());
  EXPECT_TRUE(m_main.Take(WM_POST_FILE_OPEN).empty());

  // Closing the popups closes them, last registered first; closed ones drop out.
  HWND owned = MakeWindow(u"Owned by the main window", m_main.m_hWnd);
  // The owned window was never announced with WM_POPUP_OPENED, yet it must close as well. The
  // second step names a popup that the first has already destroyed, and still gets 0.
  EXPECT_EQ(RunClient({Sent(WM_CLOSE_POPUPS), Sent(WM_POPUP_CLOSED, (WPARAM)popup)}),
            (std::vector<std::string>{"0", "0"}));
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_FALSE(IsWindow(owned));
  DestroyWindow(child);
  // The dialog gone, the line is carried out: the main window is asked to
  // open the file (the stand-in opens nothing, so the line failed).
  EXPECT_TRUE(m_lines->CarryOut());
  auto opened = m_main.Take(WM_OPEN_FILE);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].text, other);
  EXPECT_EQ(m_lines->Line(1).hrResult, HRESULT_FROM_WIN32(ERROR_OPEN_FAILED));
}

TEST_F(NotifyPopupsTest, DialogsRegisterThroughTheHookWhileTheWindowExists) {
  // Setting a hook returns the previous one, so swapping in null is how the test reads it; it must
  // be put back for the dialogs that follow.
  IPopupRegistry* hook = CMyDialog::SetPopupHook(nullptr);
  EXPECT_EQ(hook, CNotifyWIndow::Get());
  CMyDialog::SetPopupHook(hook);
  HWND popup = MakeWindow(u"Dialog");
  hook->RegisterPopup(popup);
  EXPECT_EQ(Popups(), 1);
  DestroyWindow(popup);
  hook->UnregisterPopup(nullptr);  // drops the windows that are gone
  EXPECT_EQ(Popups(), 0);
  CNotifyWIndow::DestroyNotifyWindow();
  // The hook has to go with the window, or a later dialog would register with an object that no
  // longer exists.
  EXPECT_EQ(CMyDialog::SetPopupHook(nullptr), nullptr);
  EXPECT_EQ(FindWindow(CNotifyWIndow::kClassName, nullptr), nullptr);
}

TEST_F(NotifyPopupsTest, OpeningTheOpenFileCompletesTheTaskWithoutReopening) {
  std::u16string upper = m_path;
  // Only a to z change, 'a' (97) becoming 'A' (65). The request below must still be recognised as
  // naming the open file, whatever the case of its letters.
  for (auto& c : upper) c = (c >= u'a' && c <= u'z') ? (char16_t)(c - 32) : c;
  const LONG errand = AddTask(u"Errand")->GetID();
  const LONG call = AddTask(u"Call")->GetID();
  const std::u16string number = platform::Utf8ToUtf16(std::to_string(errand));
  EXPECT_EQ(Send(MSG_OPEN_FILE, TextBlock(u"\"" + upper + u"\" -compltaskid=" + number)), 0);
  EXPECT_TRUE(m_lines->CarryOut());
  EXPECT_TRUE(m_main.Take(WM_OPEN_FILE).empty());
  auto post = m_main.Take(WM_POST_FILE_OPEN);
  ASSERT_EQ(post.size(), 1u);
  EXPECT_EQ(post[0].ids.nCompleteTaskID, errand);
  EXPECT_EQ(post[0].ids.nGotoTaskID, 0);
  EXPECT_EQ(m_lines->Line(1).state, LineState::kDone);
  // Switches alone act on the open file.
  EXPECT_EQ(Send(MSG_OPEN_FILE, TextBlock(u"/gototaskid=" + platform::Utf8ToUtf16(std::to_string(call)))), 0);
  EXPECT_TRUE(m_lines->CarryOut());
  EXPECT_TRUE(m_main.Take(WM_OPEN_FILE).empty());
  post = m_main.Take(WM_POST_FILE_OPEN);  // all of them so far
  ASSERT_EQ(post.size(), 2u);
  EXPECT_EQ(post[1].ids.nGotoTaskID, call);
  // A task the file does not hold: not carried out, and said why.
  EXPECT_EQ(Send(MSG_OPEN_FILE, TextBlock(u"/gototaskid=9999")), 0);
  EXPECT_TRUE(m_lines->CarryOut());
  // Take keeps the earlier messages, so a count still at 2 means that the unknown task posted
  // nothing.
  EXPECT_EQ(m_main.Take(WM_POST_FILE_OPEN).size(), 2u);
  EXPECT_EQ(m_lines->Line(3).hrResult, HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_NE(std::u16string(m_lines->Line(3).strWords.GetString()).find(u"holds no task 9999"), std::u16string::npos);
}

TEST_F(NotifyPopupsTest, PlainMessagesAnswerAsTheProgramStands) {
  GetAppContext().SetDataBeingLoaded(TRUE);
  std::u16string places = AnswerPath("places.txt");
  std::vector<std::string> loading =
      RunClient({Sent(WM_IS_DATA_LOADED), Request(LP_GETPLACES_MESSAGE_DATA, PlacesBlock(m_path, places, 0))});
  // The flag belongs to the whole program, so it is cleared before the results are checked. The
  // expected replies show that WM_IS_DATA_LOADED answers 1 while loading runs and 0 afterwards.
  GetAppContext().SetDataBeingLoaded(FALSE);
  EXPECT_EQ(loading, (std::vector<std::string>{"1", "0"}));
  EXPECT_EQ(ReadAnswer(platform::HostPath(places)), u"<missing>");

  HWND other = MakeWindow(u"Other", nullptr, WS_CAPTION | WS_VISIBLE);
  SetForegroundWindow(other);
  EXPECT_EQ(RunClient({Sent(WM_IS_DATA_LOADED), Sent(WM_SETFOCUS), Posted(WM_BRING_TO_FRONT)}),
            (std::vector<std::string>{"0", "1", "0"}));
  HWND foreground = GetForegroundWindow();
  DWORD pid = 0;
  GetWindowThreadProcessId(foreground, &pid);
  EXPECT_EQ(pid, GetCurrentProcessId());
  DestroyWindow(other);
}

TEST_F(NotifyPopupsTest, AnswerFilesAreNeverWrittenThroughLinksOrIntoSpecialFiles) {
  AddTask(u"Listed");
  auto dir = vorbel::test::TempDir();
  { std::ofstream(dir / "victim.txt") << "keep"; }
  std::filesystem::create_symlink(dir / "victim.txt", dir / "link.txt");
  std::filesystem::create_directory(dir / "folder");
  // Opening a fifo for writing blocks until a reader comes, so a writer that simply opened the
  // path would hang here.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  { std::ofstream(dir / "old.txt") << std::string(4000, 'x'); }
  std::vector<Step> steps;
  for (const char* name : {"link.txt", "folder", "fifo", "missing/answer.txt", "old.txt", "new.txt"})
    steps.push_back(Request(LP_GETROOTITEMS_MESSAGE_DATA, RootItemsBlock(m_path, AnswerPath(name))));
  // The link, the folder, the fifo and the path in a missing directory are refused with 0; the
  // regular file and the new name are written and answer 1.
  EXPECT_EQ(RunClient(steps), (std::vector<std::string>{"0", "0", "0", "0", "1", "1"}));
  std::ifstream victim(dir / "victim.txt");
  std::string kept;
  victim >> kept;
  EXPECT_EQ(kept, "keep");
  // The ID is built as a single character, which holds only for IDs up to 9.
  std::u16string expected = u"[TodoItems]\r\nTodoItemID,Caption\r\n" +
                            std::u16string(1, (char16_t)(u'0' + Tree()->GetAt(0)->GetID())) + u",Listed\r\n";
  EXPECT_EQ(ReadAnswer(dir / "old.txt"), expected);  // replaced, not overwritten in part
  EXPECT_EQ(ReadAnswer(dir / "new.txt"), expected);
  // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the new
  // file must have 0666 & ~022 = 0644.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(std::filesystem::status(dir / "new.txt").permissions(),
            std::filesystem::perms(0666 & ~mask));
}

TEST_F(NotifyPopupsTest, AFailedWriteIsTheWritersAnswer) {
  CTodoItem* task = AddTask(u"Too long for the disk");
  std::u16string answer = AnswerPath("todo.txt");
  Bytes block = TodoBlock(m_path, task->GetID(), answer);
  // A file-size limit of a few bytes makes the write fail (EFBIG) as a full disk would.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Passing the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
  // write return an error instead.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit tiny = old;
  tiny.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  // The direct call shows the error code itself; the same block sent through the window gives only
  // the reply 0.
  HRESULT hr = CNotifyWIndow::WriteTodoItem(CNotifyBlock(block.data(), (DWORD)block.size()));
  LRESULT reply = Send(REM_GET_TODO_ITEM, block);
  // The limit covers every file the process writes, so it is lifted before any check can report a
  // failure.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(HRESULT_FACILITY(hr), FACILITY_WIN32);
  EXPECT_EQ(reply, 0);
}
