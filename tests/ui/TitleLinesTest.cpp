// The title and subtitle lines of the dialogs show their text whole on every
// screen: the full height of each line (the font's ascent and descent) fits
// where the control draws it, so that descenders are not cut ('"Eggs" task
// properties' read "Eqqs"). Task Properties and Context Properties with a
// one-line and a two-line subtitle, and the title lines of Options, Note,
// the predecessors and the context filter.
#include "platform/gui/controls/Edit.h"
#include "resources/include/contexts_page.rh"
#include "resources/include/options.rh"
#include "resources/include/task_panels.rh"
#include "resources/include/task_properties.rh"
#include "tests/ui/TaskFileTestSupport.h"
#include "ui/dialogs/DlgContextFilter.h"
#include "ui/dialogs/DlgContextProps.h"
#include "ui/dialogs/DlgDependencies.h"
#include "ui/dialogs/DlgItemProps.h"
#include "ui/dialogs/DlgNote.h"
#include "ui/dialogs/DlgOptions.h"

#include <functional>
#include <string>

namespace vorbel::test {
namespace {

constexpr ScreenSize kTitleScreens[] = {{480, 640}, {240, 320}, {320, 240}};

// Every line of the control's text shows whole: as many lines as the text
// takes, each as high as the font's ascent and descent, fit inside the area
// the control draws its text in (an edit's formatting rectangle, a label's
// client area), which lies inside the control.
void ExpectLinesWhole(HWND control, const std::string& where) {
  ASSERT_NE(control, nullptr) << where;
  ASSERT_TRUE(::IsWindowVisible(control)) << where;
  TCHAR cls[32] = {};
  ::GetClassName(control, cls, 32);
  const bool edit = CString(cls).CompareNoCase(u"Edit") == 0;
  RECT client{};
  ::GetClientRect(control, &client);
  TCHAR text[512] = {};
  ::GetWindowText(control, text, 512);
  HDC dc = ::GetDC(control);
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessage(control, WM_GETFONT, 0, 0)));
  TEXTMETRIC metrics{};
  ::GetTextMetrics(dc, &metrics);
  RECT area = client;
  int lines = 1;
  if (edit) {
    ::SendMessage(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    lines = static_cast<int>(::SendMessage(control, EM_GETLINECOUNT, 0, 0));
  } else {
    const DWORD style = static_cast<DWORD>(::GetWindowLong(control, GWL_STYLE));
    const bool single = (style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP || (style & SS_TYPEMASK) == SS_SIMPLE;
    RECT need{0, 0, client.right, 0};
    ::DrawText(dc, text, -1, &need, DT_CALCRECT | (single ? DT_SINGLELINE : DT_WORDBREAK));
    lines = std::max<int>(1, need.bottom / std::max<int>(1, metrics.tmHeight));
  }
  ::SelectObject(dc, old);
  ::ReleaseDC(control, dc);
  const int full = lines * (metrics.tmAscent + metrics.tmDescent);
  const std::string what = where + ": \"" + platform::Utf16ToUtf8(text) + "\", " + std::to_string(lines) + " line" +
                           (lines > 1 ? "s" : "");
  EXPECT_GE(area.top, client.top) << what;
  EXPECT_LE(area.bottom, client.bottom) << what;
  EXPECT_GE(area.bottom - area.top, full) << what << ": the text is " << full << " pixels high";
}

class CTaskTitleSteps : public ui_test::CSteppedDialog<CTaskTitleSteps, CDlgItemProps> {
 public:
  using CSteppedDialog::CSteppedDialog;
};
class CContextTitleSteps : public ui_test::CSteppedDialog<CContextTitleSteps, CDlgContextProps> {
 public:
  using CSteppedDialog::CSteppedDialog;
};
class CDependenciesTitleSteps : public ui_test::CSteppedDialog<CDependenciesTitleSteps, CDlgDependencies> {
 public:
  using CSteppedDialog::CSteppedDialog;
};
class CNoteTitleSteps : public ui_test::CSteppedDialog<CNoteTitleSteps, CDlgNote> {
 public:
  using CSteppedDialog::CSteppedDialog;
};
class CFilterTitleSteps : public ui_test::CSteppedDialog<CFilterTitleSteps, CDlgContextFilter> {
 public:
  using CSteppedDialog::CSteppedDialog;
};
class COptionsTitleSteps : public ui_test::CSteppedDialog<COptionsTitleSteps, CDlgOptions> {
 public:
  using CSteppedDialog::CSteppedDialog;
};

// Runs the dialog with one step that checks it and ends it.
template <class Dialog>
void CheckTitle(Dialog& dialog, const std::function<void(Dialog&)>& check) {
  dialog.m_steps.push_back([&](Dialog& d) {
    check(d);
    d.EndDialog(IDCANCEL);
  });
  dialog.DoModal();
}

class TitleLinesTest : public TaskFileTest {
 protected:
  // The screen of that size with the data file behind it again.
  void Use(const ScreenSize& screen) {
    Screen(screen.width, screen.height);
    UseFile();
  }
  // A caption with descenders, on one line and wrapped onto two on every screen.
  static std::vector<std::u16string> Captions() { return {u"Eggs", u"Buy eggs, apples, yoghurt and jam for the party"}; }
  // A property dialog (Steps) of each record on every screen: its subtitle
  // (control `caption`) shows its lines whole.
  template <class Steps, class Record>
  void ExpectSubtitlesWhole(const std::vector<Record*>& records, int caption) {
    for (const ScreenSize& screen : kTitleScreens) {
      Use(screen);
      for (Record* shown : records) {
        ADJACENT_ITEM_DATA record;
        record.pItem = shown;
        Steps dialog(&record, &m_store, m_tree.get(), m_places.get(), nullptr);
        CheckTitle<Steps>(dialog, [&](Steps& d) {
          ExpectLinesWhole(::GetDlgItem(d.m_hWnd, caption), SizeName(screen.width, screen.height));
        });
      }
    }
  }
};

TEST_F(TitleLinesTest, TheSubtitleOfTaskPropertiesShowsItsLinesWhole) {
  std::vector<CTodoItem*> tasks;
  for (const std::u16string& caption : Captions()) tasks.push_back(AddTask(caption.c_str()));
  ExpectSubtitlesWhole<CTaskTitleSteps>(tasks, IDC_ITEM_PROPS_CAPTION);
}

TEST_F(TitleLinesTest, TheSubtitleOfContextPropertiesShowsItsLinesWhole) {
  std::vector<CPlaceItem*> places;
  for (const std::u16string& caption : Captions()) places.push_back(AddContext(caption.c_str()));
  ExpectSubtitlesWhole<CContextTitleSteps>(places, IDC_CONTEXT_PROPS_CAPTION);
}

TEST_F(TitleLinesTest, TheTitleLinesOfTheOtherDialogsShowWhole) {
  CTodoItem* task = AddTask(u"Eggs");
  DependOn(task, AddTask(u"Buy paint"));
  AddContext(u"Shop");
  for (const ScreenSize& screen : kTitleScreens) {
    Use(screen);
    const std::string size = SizeName(screen.width, screen.height);
    {
      COptionsTitleSteps dialog(nullptr, nullptr);
      CheckTitle<COptionsTitleSteps>(dialog, [&](COptionsTitleSteps& d) {
        ExpectLinesWhole(::GetDlgItem(d.m_hWnd, IDC_OPTIONS_TITLE), size + ", Options");
      });
    }
    {
      CNoteItem note;
      note.SetNote(u"Eggs");
      CNoteTitleSteps dialog(&note, u"Edit Task Note", nullptr);
      CheckTitle<CNoteTitleSteps>(dialog, [&](CNoteTitleSteps& d) {
        ExpectLinesWhole(::GetDlgItem(d.m_hWnd, IDC_NOTE_HEADING), size + ", Note");
      });
    }
    {
      CDependenciesTitleSteps dialog(task, nullptr);
      CheckTitle<CDependenciesTitleSteps>(dialog, [&](CDependenciesTitleSteps& d) {
        ExpectLinesWhole(::GetDlgItem(d.m_hWnd, IDC_DEPENDENCIES_LABEL), size + ", predecessors");
      });
    }
    {
      CPlaceCountMap counts;
      CFilterTitleSteps dialog(&counts, nullptr);
      CheckTitle<CFilterTitleSteps>(dialog, [&](CFilterTitleSteps& d) {
        ExpectLinesWhole(::GetDlgItem(d.m_hWnd, IDC_FILTER_TITLE), size + ", context filter");
      });
    }
  }
}

}  // namespace
}  // namespace vorbel::test
