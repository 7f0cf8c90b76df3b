// The multi-line fields with a scroll bar in their dialogs, on every screen:
// a long note on the Notes page of Task Properties (also with the input
// panel up, which shortens the field) and the database problem report of the
// Info dialog, which opens at its first line. Each field's bar shows,
// scrolls by its arrows, track and thumb, and follows the caret; the
// pictures show the bar beside the text.
#include "model/NoteItem.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/task_panels.rh"
#include "resources/include/vorbel_dialogs.rh"
#include "tests/platform/EditBarChecks.h"
#include "tests/ui/TaskFileTestSupport.h"
#include "ui/dialogs/DlgInfo.h"
#include "ui/dialogs/DlgItemProps.h"

#include <string>

namespace vorbel::test {
namespace {

constexpr ScreenSize kScreens[] = {{480, 640}, {240, 320}, {320, 240}};

class CNotesSteps : public ui_test::CSteppedDialog<CNotesSteps, CDlgItemProps> {
 public:
  using CSteppedDialog::CSteppedDialog;
  HWND NoteField() { return ::GetDlgItem(GetPanel(kNotes)->m_hWnd, IDC_NOTE_TEXT); }
};

class CInfoSteps : public ui_test::CSteppedDialog<CInfoSteps, CDlgInfo> {
 public:
  using CSteppedDialog::CSteppedDialog;
  HWND Field() { return ::GetDlgItem(m_hWnd, IDC_INFO_TEXT); }
};

// A report as the document shows it for a database failure.
std::u16string Report() {
  std::u16string report =
      u"Please include the following information when reporting the problems with the database functionality to "
      u"the support.\r\n\r\nHRESULT: 0x80004005\r\nWINDOWS\r\n5.2.0 \r\n\r\nsqlite\r\nError connecting to the "
      u"database.\r\nBINARIES\r\nSQLite 3\r\n\r\nREGION\r\nSystem: ENU\r\nUser: ENU\r\n\r\nMain Memory:\r\n";
  for (int i = 0; i < 3; ++i) {
    report += u"\"My Documents\" found: YES\r\nIs writable: YES\r\n\"Ignore_my_docs\" exists: NO\r\n"
              u"Free Bytes For Caller: 1000000\r\nTotal Bytes: 2000000\r\nTotal Free Bytes: 1000000\r\n\r\n";
  }
  return report + u"Storage cards:\r\nNone.\r\n";
}

class FieldScrollBarTest : public TaskFileTest {};

// Task Properties > Notes with a note of forty lines: it opens at its first
// line with the bar beside it; with the input panel up (a tap into the note
// raises it) the shorter field scrolls and follows the caret as well.
TEST_F(FieldScrollBarTest, ALongNoteOfTaskPropertiesScrollsByItsBar) {
  for (const ScreenSize& screen : kScreens) {
    for (const bool panel : {false, true}) {
      const std::string where = SizeName(screen.width, screen.height) + (panel ? ", panel up" : "");
      SCOPED_TRACE(where);
      Screen(screen.width, screen.height);
      UseFile();
      GetAppContext().GetSettings().m_bDisableSIP = FALSE;
      CTodoItem* task = AddTask(u"Paint the fence");
      AddNote(task, NumberedLines(40).c_str());
      ADJACENT_ITEM_DATA record;
      record.pItem = task;
      CNotesSteps dlg(&record, &m_store, m_tree.get(), m_places.get(), nullptr);
      dlg.m_steps.push_back([&](CNotesSteps& d) {
        d.SelectPage(CDlgItemProps::kNotes);
        ui_test::PumpDialogLoop(d.m_hWnd);
        HWND field = d.NoteField();
        EXPECT_EQ(FirstVisibleLine(field), 0) << "the note opens at its first line";
        if (panel) {
          ui_test::Tap(ui_test::ScreenPoint(field, 4, 4));
          ui_test::PumpDialogLoop(d.m_hWnd);
          EXPECT_TRUE(platform::shell::IsSipShown());
        } else {
          // A tap on the bar scrolls the note and leaves the input panel down.
          RECT client{};
          ::GetClientRect(field, &client);
          ui_test::Tap(ui_test::ScreenPoint(field, client.right - 2, client.bottom - 2));
          ui_test::PumpDialogLoop(d.m_hWnd);
          EXPECT_EQ(FirstVisibleLine(field), 1);
          EXPECT_FALSE(platform::shell::IsSipShown()) << "a tap on the bar raised the input panel";
          ::SendMessage(field, WM_VSCROLL, SB_TOP, 0);
          if (screen.width != 320)
            KeepPicture("task_properties_long_note_" + SizeName(screen.width, screen.height) + ".png", d.m_hWnd);
        }
        ExpectBarScrollsTheField(field, [&] { ui_test::PumpDialogLoop(d.m_hWnd, 20); }, where);
        if (panel && screen.width != 320)
          KeepPicture("task_properties_long_note_panel_up_" + SizeName(screen.width, screen.height) + ".png",
                      d.m_hWnd);
        d.EndDialog(IDCANCEL);
      });
      EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
  }
}

// The Info dialog shows the report from its first line, which tells the
// person what to do with it, with the bar beside it to reach the rest.
TEST_F(FieldScrollBarTest, TheReportOfTheInfoDialogOpensAtItsStartAndScrollsByItsBar) {
  for (const ScreenSize& screen : kScreens) {
    const std::string where = SizeName(screen.width, screen.height);
    SCOPED_TRACE(where);
    Screen(screen.width, screen.height);
    CInfoSteps dlg(nullptr);
    dlg.SetText(Report().c_str());
    dlg.m_steps.push_back([&](CInfoSteps& d) {
      ui_test::PumpDialogLoop(d.m_hWnd);
      HWND field = d.Field();
      EXPECT_EQ(::GetFocus(), field);
      EXPECT_EQ(FirstVisibleLine(field), 0) << "the report opens at its first line";
      if (screen.width != 320) KeepPicture("info_report_" + where + ".png", d.m_hWnd);
      ExpectBarScrollsTheField(field, [&] { ui_test::PumpDialogLoop(d.m_hWnd, 20); }, where);
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
  }
}

}  // namespace
}  // namespace vorbel::test
