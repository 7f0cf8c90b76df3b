// The three context name dialogs: the new context's name (Create only for a
// name that is not blank, trailing blanks dropped, at most 100 characters,
// the input panel), "The context already exists" (the shortened name, the
// answer that must be given with one of two buttons) and "Re-assign Context"
// (the other contexts by caption, the choice handed back); and their pictures.
#include "ui/dialogs/DlgContextExists.h"
#include "ui/dialogs/DlgNewContext.h"
#include "ui/dialogs/DlgReassignContext.h"

#include "platform/gui/VirtualKeys.h"
#include "platform/shell/ShellDialog.h"
#include "resources/include/task_panels.rh"
#include "tests/platform/TapSupport.h"
#include "tests/ui/DialogTestSupport.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vorbel::test {
namespace {

// Runs the three context name dialogs through steps carried out inside their modal loops, then
// checks the answer and what the dialog object hands back. The template gives the three step
// classes a shared way to find, tap and key their controls; Self is the class at the end of the
// chain, so a step receives the dialog with its own helpers. A step copies what it sees into local
// variables of the test, because the windows are gone once DoModal returns. The screen and the
// context list have to be prepared before the dialog is made.
template <class Self, class Dialog>
class CNameSteps : public ui_test::CSteppedDialog<Self, Dialog> {
 public:
  using ui_test::CSteppedDialog<Self, Dialog>::CSteppedDialog;
  // m_hWnd comes from a base that depends on the template parameters, so it is found only through
  // this->.
  HWND Item(int id) const { return ::GetDlgItem(this->m_hWnd, id); }
  void TapItem(int id) const { TapControl(this->m_hWnd, id); }
  // A key as the keyboard delivers it to the focus window, through the modal loop.
  static void PressKey(UINT key) {
    ::PostMessage(::GetFocus(), WM_KEYDOWN, key, 1);
    ::PostMessage(::GetFocus(), WM_KEYUP, key, 1);
  }
};

// The using declaration stands in the private part, yet tests can construct the class: inherited
// constructors keep the access they have in the base.
class CNewContextSteps : public CNameSteps<CNewContextSteps, CDlgNewContext> {
  using CNameSteps::CNameSteps;
};
class CExistsSteps : public CNameSteps<CExistsSteps, CDlgContextExists> {
  using CNameSteps::CNameSteps;
};
class CReassignSteps : public CNameSteps<CReassignSteps, CDlgReassignContext> {
 public:
  using CNameSteps::CNameSteps;
  // Reads the texts back from the combo box itself, in list order, so positions in the result are
  // the ones Choose takes.
  std::vector<std::u16string> Entries() const {
    std::vector<std::u16string> entries;
    HWND box = Item(IDC_REASSIGN_TARGET);
    const int count = static_cast<int>(::SendMessage(box, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // CB_GETLBTEXT is given no buffer size, so an entry has to fit here together with its ending
      // zero.
      TCHAR text[512] = {};
      ::SendMessage(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      entries.emplace_back(text);
    }
    return entries;
  }
  void Choose(int entry) {
    ::SendMessage(Item(IDC_REASSIGN_TARGET), CB_SETCURSEL, entry, 0);
    // CB_SETCURSEL changes the selection without notifying the parent. The notification a user's
    // choice would cause is therefore sent by hand; without it the dialog would not hear of the
    // choice.
    SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REASSIGN_TARGET, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(Item(IDC_REASSIGN_TARGET)));
  }
};

RECT WindowRectOf(HWND window) {
  RECT rc{};
  ::GetWindowRect(window, &rc);
  return rc;
}

class DlgContextNamesTest : public ContextListDialogTest {};

// --- Create New Context

TEST_F(DlgContextNamesTest, NewContextSitsNearTheTopAndPicturesAtBothSizes) {
  // The expected top edge goes with the screen: 100 on the large one and 30 on the small one,
  // while the left edge is 30 on both.
  for (auto [width, height, top] : {std::tuple{480, 640, 100}, std::tuple{240, 320, 30}}) {
    Screen(width, height);
    CNewContextSteps dlg(nullptr);
    RECT placed{};
    // Put together outside the step because C++17 does not let a lambda capture the structured
    // bindings width and height.
    const std::string picture = "new_context_" + SizeName(width, height) + ".png";
    dlg.m_steps.push_back([&](CNewContextSteps& d) {
      // Taken before anything is typed, so it is the place where the dialog opened.
      placed = WindowRectOf(d.m_hWnd);
      TypeInto(d.Item(IDC_NEW_CONTEXT_NAME), u"Garden shed");
      ExpectTextsFit(d.m_hWnd);
      KeepPicture(picture, d.m_hWnd);
      d.TapItem(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetName(), CString(u"Garden shed"));
    EXPECT_EQ(placed.left, 30);
    EXPECT_EQ(placed.top, top);
    EXPECT_LT(placed.right, width);  // its own size, not the screen's
    EXPECT_LT(placed.bottom, height / 2);
  }
}

TEST_F(DlgContextNamesTest, CreateIsOfferedOnlyForANameThatIsNotBlank) {
  struct Case {
    std::u16string typed;
    bool enabled;
    std::u16string name;
  };
  // Blanks and tabs count alike. Only the end is trimmed: " a b " keeps its first blank and the
  // one in the middle and gives " a b".
  const Case cases[] = {
      {u"", false, u""},
      {u"    ", false, u""},
      {u"\t ", false, u""},
      {u"Home", true, u"Home"},
      {u"  Home", true, u"  Home"},    // leading blanks stay
      {u"Home  \t", true, u"Home"},    // trailing ones go
      {u" a b ", true, u" a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    CNewContextSteps dlg(nullptr);
    // Both start opposite to what a name such as "Home" should give, so a step that did not run
    // would show.
    BOOL atStart = TRUE, enabled = FALSE;
    dlg.m_steps.push_back([&](CNewContextSteps& d) {
      atStart = ::IsWindowEnabled(d.Item(IDOK));
      TypeInto(d.Item(IDC_NEW_CONTEXT_NAME), c.typed);
      if (c.typed.empty()) Erase(d.Item(IDC_NEW_CONTEXT_NAME));
      enabled = ::IsWindowEnabled(d.Item(IDOK));
      // The key is posted, so it takes effect after this step has returned. The result therefore
      // has to be read from DoModal and not here.
      d.PressKey(VK_RETURN);  // Create, the default button, whatever its state
    });
    // Ends the dialog when Enter was refused. With a valid name Enter has already given IDOK, and
    // this step does not change that.
    dlg.m_steps.push_back([&](CNewContextSteps& d) { d.PostMessage(WM_COMMAND, IDCANCEL); });
    const INT_PTR result = dlg.DoModal();
    EXPECT_FALSE(atStart);
    EXPECT_EQ(static_cast<bool>(enabled), c.enabled);
    EXPECT_EQ(result, c.enabled ? IDOK : IDCANCEL);  // Enter on a blank name leaves the dialog open
    if (c.enabled) {
      EXPECT_EQ(dlg.GetName(), CString(c.name.c_str()));
    }
  }
}

TEST_F(DlgContextNamesTest, NewContextNameStopsAtOneHundredCharacters) {
  CNewContextSteps dlg(nullptr);
  std::u16string shown;
  dlg.m_steps.push_back([&](CNewContextSteps& d) {
    // The field itself stops at the limit: of 120 characters 100 arrive, so the user sees the same
    // name that is handed back.
    TypeInto(d.Item(IDC_NEW_CONTEXT_NAME), std::u16string(120, u'n'));
    shown = TextOf(d.Item(IDC_NEW_CONTEXT_NAME));
    d.TapItem(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(shown.size(), 100u);
  EXPECT_EQ(dlg.GetName().GetLength(), CDlgNewContext::kMaxNameLength);
}

TEST_F(DlgContextNamesTest, CancelHandsBackNoName) {
  CNewContextSteps dlg(nullptr);
  // The typed name is valid and Create could be chosen, yet the answer is still that of the Cancel
  // button.
  dlg.m_steps.push_back([&](CNewContextSteps& d) {
    TypeInto(d.Item(IDC_NEW_CONTEXT_NAME), u"Office");
    d.TapItem(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// The input panel comes up for typing, stays down when the device setting
// says so, goes down with the dialog, and its coming does not move the dialog.
TEST_F(DlgContextNamesTest, TheInputPanelComesUpForTheNameUnlessDisabled) {
  for (BOOL disabled : {FALSE, TRUE}) {
    SCOPED_TRACE(disabled);
    GetAppContext().GetSettings().m_bDisableSIP = disabled;
    bool shown = !disabled;
    RECT before{}, after{};
    {
      CNewContextSteps dlg(nullptr);
      dlg.m_steps.push_back([&](CNewContextSteps& d) {
        shown = platform::shell::IsSipShown();
        before = WindowRectOf(d.m_hWnd);
        // The panel is raised and lowered again between the two measurements; a dialog that made
        // room for it and did not come back would differ.
        SipShowIM(SIPF_ON);
        SipShowIM(SIPF_OFF);
        after = WindowRectOf(d.m_hWnd);
        d.TapItem(IDCANCEL);
      });
      EXPECT_EQ(dlg.DoModal(), IDCANCEL);
      // DoModal has returned, so it is the end of the dialog object at the closing brace that must
      // lower the panel, and not the end of the modal loop. The check below has to stay outside
      // the block.
      SipShowIM(SIPF_ON);  // up while the dialog still exists
    }
    EXPECT_EQ(shown, !disabled);
    EXPECT_FALSE(platform::shell::IsSipShown());
    EXPECT_TRUE(::EqualRect(&before, &after));
  }
}

// --- The context already exists

TEST_F(DlgContextNamesTest, ContextExistsNamesTheContextShortAndPicturesAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    CPlaceItem existing, renamed;
    // Both have the same caption, as after a rename to a name already taken. It is 26 characters
    // long, so the texts show the first 17, "Errands and shopp", and three dots.
    existing.SetCaption(u"Errands and shopping lists");
    renamed.SetCaption(u"Errands and shopping lists");
    CExistsSteps dlg(&existing, &renamed, nullptr);
    std::u16string message, deleteText, undoText;
    HWND focus = nullptr, undo = nullptr;
    // Starts true, so the step must really have found the window without a Done button.
    bool done = true;
    DWORD style = 0;
    dlg.m_steps.push_back([&](CExistsSteps& d) {
      message = TextOf(d.Item(IDC_CONTEXT_MESSAGE));
      deleteText = TextOf(d.Item(IDC_EXISTS_DELETE_TEXT));
      undoText = TextOf(d.Item(IDC_EXISTS_UNDO_TEXT));
      focus = ::GetFocus();
      undo = d.Item(IDCANCEL);
      done = platform::shell::HasDoneButton(d.m_hWnd);
      style = d.GetStyle();
      ExpectTextsFit(d.m_hWnd);
      KeepPicture("context_exists_" + SizeName(width, height) + ".png", d.m_hWnd);
      // IDOK stands for "Delete Context" and IDCANCEL for "Undo Rename".
      d.TapItem(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(message, u"The context \"Errands and shopp...\" already exists.");
    EXPECT_EQ(deleteText,
              u"Click \"Delete Context\" to delete the context being renamed and move all the tasks assigned to it "
              u"to \"Errands and shopp...\" context.");
    EXPECT_EQ(undoText, u"Click \"Undo Rename\" to undo the context name edit.");
    // The focus starts on "Undo Rename", the answer that keeps both contexts.
    EXPECT_EQ(focus, undo);
    EXPECT_FALSE(done);  // answered with one of the two buttons only
    EXPECT_NE(style & WS_NONAVDONEBUTTON, 0u);
    // The short form is for display; the dialog reports the answer and leaves the context itself
    // as it was.
    EXPECT_EQ(existing.GetCaption(), CString(u"Errands and shopping lists"));  // nothing changed
  }
}

// A name of 20 characters is shown whole, and a caption that reads like a
// format is shown as it stands.
TEST_F(DlgContextNamesTest, ContextExistsShowsTheCaptionAsItStands) {
  struct Case {
    std::u16string caption;
    std::u16string message;
    INT_PTR answer;
  };
  // "Twenty characters ok" has exactly 20 characters, the longest name that is not cut. The empty
  // name leaves the quotes standing with nothing between them.
  const Case cases[] = {
      {u"Twenty characters ok", u"The context \"Twenty characters ok\" already exists.", IDCANCEL},
      {u"%s %d %n 100%", u"The context \"%s %d %n 100%\" already exists.", IDOK},
      {u"", u"The context \"\" already exists.", IDCANCEL},
  };
  for (const Case& c : cases) {
    // The renamed item is left without a caption here, so the name in the message must come from
    // the existing one.
    CPlaceItem existing, renamed;
    existing.SetCaption(c.caption.c_str());
    CExistsSteps dlg(&existing, &renamed, nullptr);
    std::u16string message;
    dlg.m_steps.push_back([&](CExistsSteps& d) {
      message = TextOf(d.Item(IDC_CONTEXT_MESSAGE));
      if (c.answer == IDOK) d.TapItem(IDOK);
      else d.PressKey(VK_ESCAPE);  // Undo Rename
    });
    EXPECT_EQ(dlg.DoModal(), c.answer);
    EXPECT_EQ(message, c.message);
  }
}

// --- Re-assign Context

TEST_F(DlgContextNamesTest, ReassignListsTheOtherContextsAndPicturesAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    // The list belongs to the fixture and still holds the places of the pass before.
    places_.RemoveAll();
    AddPlace(1, u"Office");
    CPlaceItem* deleted = AddPlace(2, u"Errands and shopping lists");
    AddPlace(3, u"Home");
    AddPlace(4, u"garage");
    AddPlace(5, u"home");  // differs only in case: later in the list, so above "Home"
    AddPlace(6, u"");
    CReassignSteps dlg(deleted, nullptr);
    std::vector<std::u16string> entries;
    std::u16string message;
    int selected = -1;
    RECT label{}, box{}, ok{}, cancel{};
    dlg.m_steps.push_back([&](CReassignSteps& d) {
      entries = d.Entries();
      message = TextOf(d.Item(IDC_CONTEXT_MESSAGE));
      selected = static_cast<int>(::SendMessage(d.Item(IDC_REASSIGN_TARGET), CB_GETCURSEL, 0, 0));
      label = WindowRectOf(d.Item(IDC_CONTEXT_MESSAGE));
      box = WindowRectOf(d.Item(IDC_REASSIGN_TARGET));
      ok = WindowRectOf(d.Item(IDOK));
      cancel = WindowRectOf(d.Item(IDCANCEL));
      ExpectTextsFit(d.m_hWnd);
      KeepPicture("reassign_context_" + SizeName(width, height) + ".png", d.m_hWnd);
      // Entry 0 removes the assignments, 1 is the unnamed context, 2 "garage" and 3 "home". Since
      // "home" and "Home" differ only in case, the place with id 5 shows that the choice goes by
      // the entry and not by its text.
      d.Choose(3);
      d.TapItem(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The context being deleted is missing from the entries, and the empty caption gets a text to
    // stand for it.
    EXPECT_EQ(entries, (std::vector<std::u16string>{u"< Just remove context assignments >", u"<unnamed context>",
                                                   u"garage", u"home", u"Home", u"Office"}));
    EXPECT_EQ(message,
              u"There are ToDo items which are assigned to  the \"Errands and shopp...\" context. Would you like to "
              u"re-assign those items to a new context? Please select the context from the list below and click OK "
              u"to proceed or Cancel to cancel the context deletion.");
    // The first entry is chosen at the start, so OK without a choice moves nothing to another
    // context.
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(dlg.GetTargetPlace(), places_.FindByID(5));
    // The sentence above the box, the buttons side by side under it, all inside the screen.
    EXPECT_LE(label.bottom, box.top);
    // The same as ok.top >= box.bottom: the buttons may touch the box but not overlap it.
    EXPECT_GT(ok.top, box.bottom - 1);
    EXPECT_EQ(ok.top, cancel.top);
    EXPECT_LE(ok.right, cancel.left);
    EXPECT_LE(box.right, width);
    EXPECT_LE(cancel.bottom, height);
  }
}

// A tap on the box drops its list, as long as the box is far from the top
// of the screen and inside the screen; a tap on an entry chooses it.
TEST_F(DlgContextNamesTest, ReassignDropsItsListInsideTheScreenAndATapChooses) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    places_.RemoveAll();
    CPlaceItem* deleted = AddPlace(1, u"Errands");
    // One digit is made from the id, which works up to 9. Eight places follow the entry for
    // removing, nine rows in all.
    for (LONG id = 2; id <= 9; ++id) AddPlace(id, (u"Place " + std::u16string(1, static_cast<char16_t>(u'0' + id))).c_str());
    CReassignSteps dlg(deleted, nullptr);
    RECT box{}, dropped{};
    dlg.m_steps.push_back([&](CReassignSteps& d) {
      box = WindowRectOf(d.Item(IDC_REASSIGN_TARGET));
      d.TapItem(IDC_REASSIGN_TARGET);
      COMBOBOXINFO info{};
      info.cbSize = sizeof(COMBOBOXINFO);
      ::SendMessage(d.Item(IDC_REASSIGN_TARGET), CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
      // The dropped list is a window of its own, so its rectangle is in screen coordinates and can
      // be compared with the height of the screen.
      dropped = WindowRectOf(info.hwndList);
      RECT entry{};
      ::SendMessage(info.hwndList, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&entry));  // Place 4
      // Row 0 removes the assignments and row 1 is "Place 2", so row 3 is "Place 4" with id 4.
      TapAt(info.hwndList, entry);
      d.TapItem(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_GE(dropped.top, 0);
    EXPECT_LE(dropped.bottom, height);
    // The list must be at least as high as the space above the box less one box height. A box from
    // 200 to 222 asks for 178 pixels or more.
    EXPECT_GE(dropped.bottom - dropped.top, box.top - (box.bottom - box.top));  // not a few rows
    EXPECT_EQ(dlg.GetTargetPlace(), places_.FindByID(4));
  }
}

TEST_F(DlgContextNamesTest, ReassignHandsBackTheChoiceOrNone) {
  struct Case {
    const char* name;
    int choose;  // -1: leave the first entry
    UINT answer;
    LONG target;  // 0: none
  };
  // In the last case an entry is chosen before Cancel, so the choice must be dropped and not
  // merely absent.
  const Case cases[] = {
      {"just remove", -1, IDOK, 0},
      {"another context", 1, IDOK, 3},  // Home, above Office
      {"cancelled", 1, IDCANCEL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    places_.RemoveAll();
    AddPlace(1, u"Office");
    CPlaceItem* deleted = AddPlace(2, u"Errands");
    AddPlace(3, u"Home");
    CReassignSteps dlg(deleted, nullptr);
    dlg.m_steps.push_back([&](CReassignSteps& d) {
      if (c.choose >= 0) d.Choose(c.choose);
      d.TapItem(c.answer);
    });
    EXPECT_EQ(dlg.DoModal(), static_cast<INT_PTR>(c.answer));
    // The ids here start at 1, which leaves 0 free to mean that no place is expected.
    EXPECT_EQ(dlg.GetTargetPlace(), c.target != 0 ? places_.FindByID(c.target) : nullptr);
  }
}

TEST_F(DlgContextNamesTest, ReassigningTheOnlyContextOffersJustRemoving) {
  for (bool withList : {true, false}) {
    SCOPED_TRACE(withList);
    places_.RemoveAll();
    CPlaceItem* only = AddPlace(1, u"Office");
    // The item is still held by places_ and can be given to the dialog; only the application's
    // access to the list is gone. This pass comes second because nothing in the loop sets the list
    // again.
    if (!withList) GetAppContext().SetPlaceItems(nullptr);
    CReassignSteps dlg(only, nullptr);
    std::vector<std::u16string> entries;
    dlg.m_steps.push_back([&](CReassignSteps& d) {
      entries = d.Entries();
      d.TapItem(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // With no other context, or no list at all, the entry for removing still stands, so the dialog
    // can be answered with OK and gives no target.
    EXPECT_EQ(entries, (std::vector<std::u16string>{u"< Just remove context assignments >"}));
    EXPECT_EQ(dlg.GetTargetPlace(), nullptr);
  }
}

}  // namespace
}  // namespace vorbel::test
