// The file open and save dialogs on the offscreen screen: answered by the
// answering hook, and driven by taps on the folder list and the buttons.
#include "platform/base/HResult.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/CeCommandBar.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/FullScreenDialogs.h"
#include "platform/shell/InputPanel.h"
#include "platform/system/Path.h"
#include "tests/platform/FileTestSupport.h"
#include "tests/platform/TapSupport.h"
#include "tests/support/ControlText.h"
#include "tests/support/Picture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vorbel::test;
using platform::DialogAnswer;
using platform::DialogKind;
using platform::DialogQuestion;

// Ids for GetDlgItem on the open dialog. The list takes LB_ messages and the type control CB_
// messages, so these values have to agree with the ids the dialog gives its controls.
constexpr int kListId = 0x460, kNameId = 0x480, kTypeId = 0x470, kFolderId = 0x440;

std::u16string Docs() { return platform::PlatformPath(DocumentsDir()); }

// Reads the rows by message in the order the list shows them, so a caller's comparison checks
// sorting as well as content. LB_GETTEXT is told no buffer size; the MAX_PATH buffer has to be
// large enough for an entry.
std::vector<std::u16string> ListEntries(HWND dialog) {
  std::vector<std::u16string> out;
  HWND list = GetDlgItem(dialog, kListId);
  int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    TCHAR text[MAX_PATH] = {};
    SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

// Finds the row by its exact text, so a folder needs its trailing backslash, as in "Archive\". The
// position in the copied entries is also the row's index in the list. A missing entry leaves this
// helper alone, not the test that called it.
void TapEntry(HWND dialog, const std::u16string& entry) {
  auto entries = ListEntries(dialog);
  auto it = std::find(entries.begin(), entries.end(), entry);
  ASSERT_NE(it, entries.end()) << "no entry";
  HWND list = GetDlgItem(dialog, kListId);
  RECT rc{};
  // The rectangle comes back in the list's client coordinates, which is why the tap goes to the
  // list and not to the dialog.
  SendMessage(list, LB_GETITEMRECT, it - entries.begin(), reinterpret_cast<LPARAM>(&rc));
  TapAt(list, rc);
}

// Gives the tests a documents folder with known files, an OPENFILENAME whose buffers live as long
// as the test, and a slot for the answering hook. Tests either call Answer, which records the
// questions, or put a hook of their own into answers_ and work on the live window.
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gdi::OffscreenScreen::Start();
    // Two files match the *.vbd;*.vbdx filter, one does not, and one lies in a sub-folder, so
    // filtering and folder walking each have something to show.
    Touch(DocumentsDir() / "Work.vbd");
    Touch(DocumentsDir() / "Home.vbdx");
    Touch(DocumentsDir() / "notes.txt");
    Touch(DocumentsDir() / "Archive" / "Old.vbd");
  }
  void TearDown() override {
    // Hooks may hold references to locals of a test body that has ended, so the guard goes before
    // any other clean-up.
    answers_.reset();
    platform::shell::ResetInputPanel();  // a test that raised it leaves no panel window to the next
  }

  // Answers file questions with `file` (nullopt: cancel) and message boxes with `box`.
  void Answer(std::optional<std::u16string> file, int box = IDOK) {
    // Starts the record afresh, so questions_[0] is the file question of the next dialog even when
    // a test calls Answer several times.
    questions_.clear();
    // emplace destroys the old guard before it builds the new one, so two hooks from this fixture
    // do not overlap. The answer is captured by value because the hook runs after this function
    // has returned.
    answers_.emplace([this, file, box](const DialogQuestion& q) -> std::optional<DialogAnswer> {
      questions_.push_back(q);
      DialogAnswer a;
      // One hook serves both kinds of question: a save over an existing file first asks for the
      // file and then, through a message box, whether to replace it.
      if (q.kind == DialogKind::kMessageBox) {
        a.button = box;
      } else if (file) {
        a.file = *file;
      } else {
        a.button = IDCANCEL;
      }
      return a;
    });
  }

  // The returned struct points into file_ and title_, so it can be copied but must not outlive the
  // fixture. file_ is not cleared here: what it holds is offered to the dialog as the first name.
  OPENFILENAME Ofn(DWORD flags, LPCTSTR defExt = nullptr) {
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFile = file_;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrFileTitle = title_;
    ofn.nMaxFileTitle = MAX_PATH;
    // Pairs of description and patterns, each string ended by a zero. The written last zero and
    // the literal's own one together form the empty string that ends the list.
    ofn.lpstrFilter = u"Quendrix Datafiles\0*.vbd;*.vbdx\0All Files (*.*)\0*.*\0";
    ofn.lpstrDefExt = defExt;
    ofn.Flags = flags;
    return ofn;
  }

  // In the order asked: the file question first, then the message boxes that followed it.
  std::vector<DialogQuestion> questions_;
  std::optional<platform::ScopedDialogAutoAnswer> answers_;
  // Carries the offered name in and the chosen path out.
  TCHAR file_[MAX_PATH] = {};
  TCHAR title_[MAX_PATH] = {};
};

// Runs the same checks over a table of answers. A failed row is one where the call returns FALSE,
// whether by a cancel or by a refusal that shows a message box.
TEST_F(FileDialogTest, TheHookAnswersOpenAndSave) {
  std::u16string docs = Docs();
  struct Case {
    const char* what;
    bool open;
    DWORD flags;
    std::optional<std::u16string> answer;
    int box;
    BOOL ok;
    std::u16string path;  // expected, relative to the documents folder
    size_t boxes;         // message boxes shown
  };
  // The flags decide which boxes appear: OFN_FILEMUSTEXIST refuses "Gone.vbd" on opening, while
  // OFN_OVERWRITEPROMPT asks before saving over "Work.vbd".
  const DWORD openFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  const DWORD saveFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
  // A bare name is completed from the current folder and the default extension: "Work" becomes the
  // documents folder plus "\Work.vbd". The default is passed as ".vbd", and its dot must not be
  // doubled.
  const Case cases[] = {
      {"open a full path", true, openFlags, docs + u"\\Work.vbd", IDOK, TRUE, u"\\Work.vbd", 0},
      {"open a name: folder and extension added", true, openFlags, u"Work", IDOK, TRUE, u"\\Work.vbd", 0},
      {"open a missing file", true, openFlags, u"Gone.vbd", IDOK, FALSE, u"", 1},
      {"cancel", true, openFlags, std::nullopt, IDOK, FALSE, u"", 0},
      {"save a new file", false, saveFlags, u"New", IDOK, TRUE, u"\\New.vbd", 0},
      {"save over a file, yes", false, saveFlags, u"Work.vbd", IDYES, TRUE, u"\\Work.vbd", 1},
      {"save over a file, no", false, saveFlags, u"Work.vbd", IDNO, FALSE, u"", 1},
      {"save into a missing folder", false, saveFlags, docs + u"\\Nowhere\\A.vbd", IDOK, FALSE, u"", 1},
      {"save a name with a wildcard", false, saveFlags, u"a*b", IDOK, FALSE, u"", 1},
      {"sub-folder name", true, openFlags, u"Archive\\Old.vbd", IDOK, TRUE, u"\\Archive\\Old.vbd", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row before may have left its path here, and it would be offered as the first name of
    // this one.
    file_[0] = 0;
    Answer(c.answer, c.box);
    OPENFILENAME ofn = Ofn(c.flags, u".vbd");
    BOOL ok = c.open ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn);
    EXPECT_EQ(ok, c.ok);
    // A cancel and a refused name both count as no error, so the code is zero even when the call
    // returned FALSE.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // Stops before the next lines index the record and subtract one from its unsigned size.
    ASSERT_FALSE(questions_.empty());
    EXPECT_EQ(questions_[0].kind, c.open ? DialogKind::kOpenFile : DialogKind::kSaveFile);
    // The file question itself is taken off: saving over a file records two questions, which makes
    // one message box.
    EXPECT_EQ(questions_.size() - 1, c.boxes);
    if (!ok) continue;
    std::u16string path = file_;
    EXPECT_EQ(path, docs + c.path);
    // Both offsets index into the full path. For "\Archive\Old.vbd" after a folder of n
    // characters, the name starts at n + 9 and the extension, past its dot, at n + 13.
    EXPECT_EQ(path.substr(ofn.nFileOffset), std::u16string(title_));
    EXPECT_EQ(path.substr(ofn.nFileExtension), u"vbd");
  }
}

// Failures that are the caller's doing give an error code, unlike a cancel, which leaves it at
// zero.
TEST_F(FileDialogTest, ErrorsAreReported) {
  Answer(Docs() + u"\\Work.vbd");
  OPENFILENAME ofn = Ofn(OFN_FILEMUSTEXIST);
  ofn.nMaxFile = 4;  // too small for the answer
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  // nMaxFile is still 4 here, so the expected code also shows that the struct size is judged
  // before the buffer size.
  ofn.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  EXPECT_FALSE(GetOpenFileName(nullptr));
  // A name buffer without its zero is read only as far as nMaxFile says.
  std::fill(std::begin(file_), std::end(file_), u'x');
  Answer(std::nullopt);
  OPENFILENAME unterminated = Ofn(0);
  EXPECT_FALSE(GetOpenFileName(&unterminated));
  // Answer emptied the record, so the single entry belongs to this dialog, and the cancel brought
  // no message box.
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0].text, std::u16string(MAX_PATH, u'x'));
}

// The hook receives the live dialog window, taps in it and reads the list after each step.
// Returning nullopt gives no answer, so the dialog's own outcome stands, here from the tap on OK.
TEST_F(FileDialogTest, TapsWalkTheFoldersAndChooseAFile) {
  std::vector<std::u16string> top, archive, all;
  CString caption;
  answers_.emplace([&](const DialogQuestion& q) -> std::optional<DialogAnswer> {
    HWND dialog = q.window;
    caption = q.caption.c_str();
    top = ListEntries(dialog);
    TapEntry(dialog, u"Archive\\");
    archive = ListEntries(dialog);
    TapEntry(dialog, u"..");
    // The other file type lists every file.
    HWND type = GetDlgItem(dialog, kTypeId);
    // CB_SETCURSEL sends no notification to the parent, so the CBN_SELCHANGE that a user's choice
    // would cause is sent by hand. Without it the dialog would not refill the list.
    SendMessage(type, CB_SETCURSEL, 1, 0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kTypeId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(type));
    all = ListEntries(dialog);
    TapEntry(dialog, u"Home.vbdx");
    TapControl(dialog, IDOK);
    return std::nullopt;
  });
  CFileDialog dialog(TRUE, u".vbd", nullptr, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                     u"Quendrix Datafiles|*.vbd;*.vbdx|All Files (*.*)|*.*||");
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(caption, CString(u"Open"));
  // Parent folder first, then folders, then files without regard to case. In the full list
  // "notes.txt" stands before "Work.vbd", where a plain comparison of character codes would put it
  // last.
  EXPECT_EQ(top, (std::vector<std::u16string>{u"..", u"Archive\\", u"Home.vbdx", u"Work.vbd"}));
  EXPECT_EQ(archive, (std::vector<std::u16string>{u"..", u"Old.vbd"}));
  EXPECT_EQ(all, (std::vector<std::u16string>{u"..", u"Archive\\", u"Home.vbdx", u"notes.txt", u"Work.vbd"}));
  EXPECT_EQ(dialog.GetPathName(), CString((Docs() + u"\\Home.vbdx").c_str()));
  EXPECT_EQ(dialog.GetFileName(), CString(u"Home.vbdx"));
  EXPECT_EQ(dialog.GetFileExt(), CString(u"vbdx"));
  // The title comes without its extension here, whereas the lpstrFileTitle buffer in the hook test
  // holds it with the extension.
  EXPECT_EQ(dialog.GetFileTitle(), CString(u"Home"));
  // The chosen "vbdx" is not the default "vbd", which is what sets this flag.
  EXPECT_TRUE(dialog.m_ofn.Flags & OFN_EXTENSIONDIFFERENT);
}

TEST_F(FileDialogTest, CancelButtonAndACancelPostedToTheDialogDeliverNothing) {
  for (bool posted : {false, true}) {
    SCOPED_TRACE(posted ? "posted" : "tapped");
    answers_.emplace([&](const DialogQuestion& q) -> std::optional<DialogAnswer> {
      // Puts another valid name in the field first, so the last check can tell a dropped edit from
      // an untouched one.
      SetWindowText(GetDlgItem(q.window, kNameId), u"Work.vbd");
      if (posted) {
        // The posted message waits in the queue until the dialog's loop takes it, after the hook
        // has returned; the tap goes through the button instead.
        PostMessage(q.window, WM_COMMAND, IDCANCEL, 0);
      } else {
        TapControl(q.window, IDCANCEL);
      }
      return std::nullopt;
    });
    CFileDialog dialog(FALSE, u"vbd", u"VBQ", OFN_OVERWRITEPROMPT, u"Quendrix Datafiles|*.vbd||");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // After a cancel the path is still the name given to the constructor, not the text in the
    // field.
    EXPECT_EQ(dialog.GetPathName(), CString(u"VBQ"));
  }
}

// Keys as the desktop's keyboard types them, through the dialog's own loop:
// the offered name is selected when the dialog opens, so a typed name
// replaces it and Backspace erases it; Enter takes the name.
TEST_F(FileDialogTest, ATypedNameReplacesTheOfferedOneAndBackspaceErasesIt) {
  struct Case {
    const char* what;
    BOOL open;
    const char16_t* offered;
    bool erase;  // Backspace before typing
    std::u16string typed;
    std::u16string chosen;
  } cases[] = {
      {"save, typed over", FALSE, u"VBQ", false, u"Work", u"Work.vbd"},
      {"save, erased and typed", FALSE, u"VBQ", true, u"Home", u"Home.vbd"},
      {"open, typed", TRUE, nullptr, false, u"Work.vbd", u"Work.vbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The keys are queued while the hook runs and are handled once it has returned and the
    // dialog's loop reads them.
    answers_.emplace([&](const DialogQuestion&) -> std::optional<DialogAnswer> {
      if (c.erase) {
        platform::gui::PostKeyInput(VK_BACK, true);
        platform::gui::PostKeyInput(VK_BACK, false);
      }
      for (char16_t ch : c.typed) platform::gui::PostCharInput(ch);
      platform::gui::PostKeyInput(VK_RETURN, true);
      platform::gui::PostKeyInput(VK_RETURN, false);
      return std::nullopt;
    });
    // Without OFN_OVERWRITEPROMPT, saving as the existing "Work.vbd" raises no question. A message
    // box would come back to this hook and queue the keys a second time.
    CFileDialog dialog(c.open, u".vbd", c.offered, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (c.open ? OFN_FILEMUSTEXIST : 0),
                       u"Quendrix Datafiles|*.vbd||");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), CString((Docs() + u"\\" + c.chosen).c_str()));
  }
}

// Converts the control's screen rectangle to the dialog's client coordinates, so it can be
// compared with GetClientRect. The count of 2 treats the RECT as its two corner points.
RECT RectIn(HWND dialog, HWND control) {
  RECT rc{};
  GetWindowRect(control, &rc);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// Whether the dialog fills the screen down to `bottom` with its bar along its
// bottom (in the strip below the input panel while that is up), the name,
// its type and the buttons shown, and every shown control whole and clear of
// the others.
::testing::AssertionResult FillsDownTo(HWND dialog, int bottom) {
  RECT window{}, client{};
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  if (window.top != 0 || window.bottom != bottom)
    return ::testing::AssertionFailure() << "the dialog lies from " << window.top << " to " << window.bottom;
  HWND bar = platform::shell::DialogBar(dialog);
  RECT barRect{};
  GetWindowRect(bar, &barRect);
  const RECT strip = platform::shell::MenuBarStrip();
  // With the panel up, the bar is compared in screen coordinates with the strip; otherwise its
  // lower edge has to meet the dialog's client area.
  if (platform::shell::IsSipShown() ? !EqualRect(&barRect, &strip) : RectIn(dialog, bar).bottom != client.bottom)
    return ::testing::AssertionFailure() << "the bar is not along the bottom";
  for (int id : {kNameId, kTypeId, IDOK, IDCANCEL}) {
    if (!IsWindowVisible(GetDlgItem(dialog, id))) return ::testing::AssertionFailure() << "control " << id << " is hidden";
  }
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    const RECT rc = RectIn(dialog, c);
    if (rc.top < 0 || rc.bottom > client.bottom) return ::testing::AssertionFailure() << "control " << GetDlgCtrlID(c) << " is cut off";
    // Starting at the next sibling tests each pair once. Edges that just touch are no overlap:
    // rows 10 to 20 and 20 to 30 share no area, as the bottom is exclusive.
    for (HWND o = GetWindow(c, GW_HWNDNEXT); o; o = GetWindow(o, GW_HWNDNEXT)) {
      RECT other = RectIn(dialog, o), overlap{};
      if (IsWindowVisible(o) && IntersectRect(&overlap, &rc, &other))
        return ::testing::AssertionFailure() << "controls " << GetDlgCtrlID(c) << " and " << GetDlgCtrlID(o) << " overlap";
    }
  }
  return ::testing::AssertionSuccess();
}

int Bottom(HWND window) {
  RECT rc{};
  GetWindowRect(window, &rc);
  return rc.bottom;
}

// In screen coordinates, like Bottom. cbSize must be set before the call, and callers ask for the
// value once the panel is shown.
int PanelTop() {
  SIPINFO info{};
  info.cbSize = sizeof(info);
  SipGetInfo(&info);
  return info.rcSipRect.top;
}

// A tap into the name field raises the input panel and the dialog ends above
// it, its name field, type and buttons whole, its bar in the strip below the
// panel (where the main window's bar showed before); the panel button on the
// dialog's bar lowers the panel (the dialog fills the screen again) and
// raises it, the name keeping the focus. The panel goes with the dialog.
TEST_F(FileDialogTest, ATapIntoTheNameRaisesThePanelAndTheBarsButtonLowersAndRaisesIt) {
  for (const ScreenSize screen : {ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}}) {
    const int height = screen.height;
    // Names both the trace and the pictures, so each screen size has pictures of its own.
    const std::string size = SizeName(screen.width, height);
    SCOPED_TRACE(size);
    platform::gdi::SetScreenMode(screen.width, height);
    answers_.emplace([&](const DialogQuestion& q) -> std::optional<DialogAnswer> {
      HWND dialog = q.window;
      SetWindowText(GetDlgItem(dialog, kFolderId), u"/home/ann/Documents");  // the same folder on every machine
      HWND button = platform::shell::BarSipButton(platform::shell::DialogBar(dialog));
      EXPECT_NE(button, nullptr) << "the dialog's bar carries the panel button";
      EXPECT_FALSE(platform::shell::IsSipShown()) << "the dialog opens without the panel";
      EXPECT_TRUE(FillsDownTo(dialog, height));
      EXPECT_TRUE(ScreenMatchesPicture("platform/save_dialog_" + size + ".png"));
      TapControl(dialog, kNameId);
      // Waits for the panel and for the dialog's new height together, so the layout is not checked
      // while only one of them has changed.
      EXPECT_TRUE(PumpUntil("the dialog above the raised panel",
                            [&] { return platform::shell::IsSipShown() && Bottom(dialog) == PanelTop(); }));
      EXPECT_TRUE(FillsDownTo(dialog, PanelTop()));
      EXPECT_TRUE(ScreenMatchesPicture("platform/save_dialog_panel_up_" + size + ".png"));
      // The check for the button above does not stop the hook, so a null button must skip these
      // steps.
      if (button != nullptr) {
        TapAt(button, RECT{0, 0, 4, 4});
        EXPECT_TRUE(PumpUntil("the dialog over the screen again",
                              [&] { return !platform::shell::IsSipShown() && Bottom(dialog) == height; }));
        EXPECT_TRUE(FillsDownTo(dialog, height));
        TapAt(button, RECT{0, 0, 4, 4});
        EXPECT_TRUE(PumpUntil("the panel up again",
                              [&] { return platform::shell::IsSipShown() && Bottom(dialog) == PanelTop(); }));
      }
      EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kNameId)) << "the button takes no focus";
      // An answer with IDCANCEL ends the dialog from the hook, with no tap needed.
      DialogAnswer cancel;
      cancel.button = IDCANCEL;
      return cancel;
    });
    CFileDialog dialog(FALSE, u".vbd", u"VBQ", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, u"Quendrix Datafiles|*.vbd||");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(platform::shell::IsSipShown()) << "the panel went with the dialog";
  }
  // The screen mode outlives the dialog, so it is put back for the tests that follow.
  platform::gdi::ResetScreen();
}

// The labels keep their text whole on every screen.
TEST_F(FileDialogTest, TheLabelsShowTheirWholeText) {
  for (auto [width, height] : {std::pair{480, 640}, std::pair{240, 320}, std::pair{320, 240}}) {
    SCOPED_TRACE(width);
    platform::gdi::SetScreenMode(width, height);
    answers_.emplace([&](const DialogQuestion& q) -> std::optional<DialogAnswer> {
      for (int id : {0x441, 0x442}) {
        HWND label = GetDlgItem(q.window, id);
        TCHAR text[32] = {};
        GetWindowText(label, text, 32);
        RECT rc{};
        GetClientRect(label, &rc);
        // Compares the label's client width with the width of its text; the text read above serves
        // just to name the label by its first letter on failure.
        EXPECT_GE(rc.right, ControlTextWidth(label)) << static_cast<char>(text[0]);
      }
      DialogAnswer cancel;
      cancel.button = IDCANCEL;
      return cancel;
    });
    CFileDialog dialog(FALSE, u".vbd", u"VBQ", OFN_HIDEREADONLY, u"Quendrix Datafiles|*.vbd||");
    dialog.DoModal();
  }
  platform::gdi::ResetScreen();
}

// Escape while the file type list is open closes the list and leaves the
// dialog open; the next Escape cancels the dialog.
TEST_F(FileDialogTest, EscapeClosesAnOpenListBeforeTheDialog) {
  // Each flag starts at the opposite of what is expected, so a hook or a step that did not run
  // fails the test.
  bool droppedBefore = false, droppedAfterEscape = true, openAfterEscape = false;
  HWND dialog = nullptr;
  // A helper window whose WM_APP handler looks at the dialog from inside the dialog's own loop,
  // between the two Escapes. It then posts the second Escape, which lets DoModal return.
  HWND step = MakePaintWindow(nullptr, WS_POPUP, 0, 0, 1, 1, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg != WM_APP) return false;
    HWND type = GetDlgItem(dialog, kTypeId);
    droppedAfterEscape = SendMessage(type, CB_GETDROPPEDSTATE, 0, 0) != 0;
    openAfterEscape = !platform::gui::IsDialogEnded(dialog, nullptr);
    platform::gui::PostKeyInput(VK_ESCAPE, true);
    platform::gui::PostKeyInput(VK_ESCAPE, false);
    return true;
  });
  answers_.emplace([&](const DialogQuestion& q) -> std::optional<DialogAnswer> {
    dialog = q.window;
    HWND type = GetDlgItem(dialog, kTypeId);
    RECT rc{};
    GetClientRect(type, &rc);
    TapAt(type, {rc.right - 10, 0, rc.right - 4, rc.bottom});  // its button
    droppedBefore = SendMessage(type, CB_GETDROPPEDSTATE, 0, 0) != 0;
    platform::gui::PostKeyInput(VK_ESCAPE, true);  // through the dialog's own loop
    platform::gui::PostKeyInput(VK_ESCAPE, false);
    // Posted after the first Escape, so the helper looks once that key has been dealt with.
    // Sending it instead would run the handler at once, with the list still open.
    PostMessage(step, WM_APP, 0, 0);
    return std::nullopt;
  });
  CFileDialog box(TRUE, u".vbd", nullptr, OFN_HIDEREADONLY, u"Quendrix Datafiles|*.vbd||All Files (*.*)|*.*||");
  EXPECT_EQ(box.DoModal(), IDCANCEL);
  EXPECT_TRUE(droppedBefore);
  EXPECT_FALSE(droppedAfterEscape);
  EXPECT_TRUE(openAfterEscape);
  // The window's handler refers to locals of this test, so it goes before they do.
  DestroyWindow(step);
}

}  // namespace
