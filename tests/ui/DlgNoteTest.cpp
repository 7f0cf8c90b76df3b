// The note dialog: the heading, the text edited and copied into the record on
// OK only when it changed, "Cancel the changes" that writes nothing and is
// enabled once the text changed; and its pictures.
#include "ui/dialogs/DlgNote.h"

#include "model/NoteItem.h"
#include "platform/shell/Toolbar.h"
#include "resources/include/task_panels.rh"
#include "tests/ui/DialogTestSupport.h"

namespace vorbel::test {
namespace {

// Each test queues its steps in m_steps before DoModal, since that call returns only once a step
// has closed the dialog; whatever a step learns goes into locals that are checked afterwards.
class CNoteSteps : public ui_test::CSteppedDialog<CNoteSteps, CDlgNote> {
 public:
  using CSteppedDialog::CSteppedDialog;
  HWND Field() const { return ::GetDlgItem(PanelWindow(), IDC_NOTE_TEXT); }
  // GetDlgItem looks only at direct children, and the note field sits one level deeper, so this
  // walks the dialog's children for the one that holds it. The result is null when none does, and
  // Field() relies on it.
  HWND PanelWindow() const {
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
      if (::GetDlgItem(c, IDC_NOTE_TEXT)) return c;
    return nullptr;
  }
  HWND Bar() const { return ::GetDlgItem(m_hWnd, AFX_IDW_TOOLBAR); }
  BOOL CancelEnabled() const { return static_cast<BOOL>(::SendMessage(Bar(), TB_ISBUTTONENABLED, ID_CANCEL_CHANGES, 0)); }
  // A tap on a button of the command bar.
  void TapButton(UINT command) {
    RECT rc{};
    // TB_GETITEMRECT wants a position, not a command, so the command is turned into its index
    // first. The rectangle is in the bar's own coordinates: a button from 24 to 48 is tapped at x
    // = 36, then mapped to the screen.
    const int index = static_cast<int>(::SendMessage(Bar(), TB_COMMANDTOINDEX, command, 0));
    ::SendMessage(Bar(), TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rc));
    ui_test::Tap(ui_test::ScreenPoint(Bar(), (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
  }
};

class DlgNoteTest : public DialogTest {};

TEST_F(DlgNoteTest, OkCopiesTheEditedTextAndPicturesAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    CNoteItem note;
    note.SetNote(u"Opening hours: 9 to 6");
    CNoteSteps dlg(&note, u"Edit Context Note", nullptr);
    std::u16string heading;
    dlg.m_steps.push_back([&](CNoteSteps& d) {
      // Read while the dialog is open, because the heading control is gone once DoModal has
      // returned.
      heading = TextOf(::GetDlgItem(d.m_hWnd, IDC_NOTE_HEADING));
      TypeInto(d.Field(), u"Closed on Mondays");
    });
    dlg.m_steps.push_back([&](CNoteSteps& d) {
      ExpectTextsFit(d.m_hWnd);
      KeepPicture("note_dialog_" + SizeName(width, height) + ".png", d.m_hWnd);
      d.TapButton(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(heading, u"Edit Context Note");
    EXPECT_TRUE(dlg.IsNoteModified());
    EXPECT_EQ(note.GetNote(), CString(u"Closed on Mondays"));
  }
}

TEST_F(DlgNoteTest, OkWithoutAChangeLeavesTheRecordAlone) {
  CNoteItem note;
  note.SetNote(u"Kept");
  note.SetDirty(FALSE);
  // A null caption makes the heading fall back to "Note", checked below.
  CNoteSteps dlg(&note, nullptr, nullptr);
  std::u16string heading;
  dlg.m_steps.push_back([&](CNoteSteps& d) {
    heading = TextOf(::GetDlgItem(d.m_hWnd, IDC_NOTE_HEADING));
    d.TapButton(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(heading, u"Note");
  EXPECT_FALSE(dlg.IsNoteModified());
  EXPECT_EQ(note.GetNote(), CString(u"Kept"));
}

TEST_F(DlgNoteTest, CancelTheChangesIsEnabledOnceTheTextChangedAndWritesNothing) {
  // With this setting on, the button would be enabled before any typing and the first check would
  // fail.
  GetAppContext().GetSettings().m_bCancelAlwaysEnabled = FALSE;
  CNoteItem note;
  note.SetNote(u"Old");
  CNoteSteps dlg(&note, u"Edit Task Note", nullptr);
  // Both start opposite to what is expected, so a step that never ran fails the test.
  BOOL before = TRUE, after = FALSE;
  dlg.m_steps.push_back([&](CNoteSteps& d) {
    before = d.CancelEnabled();
    TypeInto(d.Field(), u"New");
    // Sent, not posted, so the button's state is refreshed before the next line reads it.
    d.SendMessage(WM_TIMER, CDlgNote::kUpdateTimer);  // the 500 ms refresh
    after = d.CancelEnabled();
    d.TapButton(ID_CANCEL_CHANGES);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
  EXPECT_EQ(note.GetNote(), CString(u"Old"));
}

TEST_F(DlgNoteTest, WithCancelAlwaysEnabledItIsNeverGrey) {
  GetAppContext().GetSettings().m_bCancelAlwaysEnabled = TRUE;
  CNoteItem note;
  CNoteSteps dlg(&note, u"Add Task Note", nullptr);
  BOOL enabled = FALSE;
  dlg.m_steps.push_back([&](CNoteSteps& d) {
    // Nothing has been typed, so only the setting can have enabled the button.
    enabled = d.CancelEnabled();
    // Posted, so this step returns before the dialog handles the cancel.
    d.PostMessage(WM_COMMAND, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(note.GetNote().IsEmpty());
}

}  // namespace
}  // namespace vorbel::test
