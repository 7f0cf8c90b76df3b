// The options dialog: its pages and the chooser that shows them, the first
// page chosen by its caption, OK storing the device-wide settings in the
// registry and the file's settings in the data file (with a new CFGVER only
// when a synchronised setting changed), Cancel putting everything back, a
// failed store reported with the dialog kept open, the restart notice once a
// run; and a picture of every page.
#include "tests/ui/OptionsTestSupport.h"

namespace vorbel::test {
namespace {

class DlgOptionsTest : public OptionsTest {};

struct PageCase {
  LPCTSTR caption;
  const char* name;
};
constexpr PageCase kPages[] = {{u"Appearance", "options_appearance"},
                               {u"General Options", "options_general"},
                               {u"To-Do List Options", "options_todo_list"},
                               {u"Project Items in To-Do", "options_project_items"}};

TEST_F(DlgOptionsTest, PicturesOfEveryPageAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    Config().SetSortType(1);
    Config().SetEncodeProjectName(TRUE);
    Run(nullptr, [&](COptionsSteps& d) {
      for (const PageCase& page : kPages) {
        d.Choose(page.caption);
        PumpMessages();
        EXPECT_EQ(std::u16string(d.ChooserText()), page.caption);
        ExpectTextsFit(d.PageWindow());
        KeepPicture(std::string(page.name) + "_" + SizeName(width, height) + ".png", d.m_hWnd);
      }
      d.PressEscape();
    });
  }
}

// Pages taller than the screen scroll: their controls are laid out beside
// the bar, which comes while the page is being sized.
TEST_F(DlgOptionsTest, OnSmallAndLandscapeScreensNoControlReachesUnderAPagesScrollBar) {
  int scrolled = 0;
  for (const ScreenSize& screen : {ScreenSize{640, 480}, ScreenSize{240, 320}}) {
    Screen(screen.width, screen.height);
    Run(nullptr, [&](COptionsSteps& d) {
      for (const PageCase& page : kPages) {
        d.Choose(page.caption);
        PumpMessages();
        scrolled += ExpectChildrenBesideScrollBar(d.PageWindow(), std::string(page.name) + " on " +
                                                                      SizeName(screen.width, screen.height));
      }
      d.PressEscape();
    });
  }
  EXPECT_GE(scrolled, 2) << "some pages are expected to scroll";
}

// The appearance page lays out its column from the top: laid out again while
// scrolled down (a narrower page, then the old width), its column stays
// where it was and scrolls back to the same place.
TEST_F(DlgOptionsTest, TheAppearancePageLaidOutAgainWhileScrolledKeepsItsColumn) {
  Screen(240, 320);
  Run(nullptr, [&](COptionsSteps& d) {
    d.Choose(u"Appearance");
    PumpMessages();
    const HWND page = d.PageWindow();
    auto headingTop = [&] {
      RECT rc{};
      ::GetWindowRect(d.Item(IDC_APPEARANCE_OVERDUE), &rc);
      ::MapWindowPoints(nullptr, page, reinterpret_cast<LPPOINT>(&rc), 2);
      return rc.top;
    };
    const LONG top = headingTop();
    ::SendMessage(page, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    ASSERT_LT(headingTop(), top) << "the page is expected to scroll on this screen";
    RECT rc{};
    ::GetWindowRect(page, &rc);
    for (const LONG width : {rc.right - rc.left - 20, rc.right - rc.left})
      ::SetWindowPos(page, nullptr, 0, 0, width, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessage(page, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(headingTop(), top);
    d.PressEscape();
  });
}

TEST_F(DlgOptionsTest, TheFirstPageIsTheEntryThatBeginsWithTheCaptionInAnyCase) {
  struct Case {
    LPCTSTR caption;
    LPCTSTR shown;
  };
  const Case cases[] = {{nullptr, u"Appearance"}, {u"project", u"Project Items in To-Do"}, {u"Cloud", u"Appearance"}};
  for (const Case& c : cases) {
    std::u16string shown;
    HWND page = nullptr;
    Run(c.caption, [&](COptionsSteps& d) {
      shown = d.ChooserText().GetString();
      page = d.PageWindow();
      EXPECT_TRUE(::IsWindowVisible(page));
      // The other pages stay hidden.
      for (int i = 0; i < d.GetChooser()->GetCount(); ++i) {
        if (i != d.GetCurrentPage()) {
          EXPECT_FALSE(::IsWindowVisible(d.GetPage(i)->GetSafeHwnd()));
        }
      }
      EXPECT_EQ(d.GetPage(d.GetChooser()->GetCount()), nullptr);
      d.PressEscape();
    });
    EXPECT_EQ(shown, c.shown) << "caption " << (c.caption ? std::string(c.caption, c.caption + 3) : "null");
  }
}

TEST_F(DlgOptionsTest, OkStoresTheSettingsInTheRegistryAndTheDataFile) {
  UseRegistry();
  UseDataFile();
  CAppSettings& settings = GetAppContext().GetSettings();
  const INT_PTR result = Run(u"General", [&](COptionsSteps& d) {
    TapControl(d.Item(IDC_GENERAL_SHOW_CAPTION));
    Choose(d.Item(IDC_GENERAL_TODO_NOTE_TAP), 2);
    d.Choose(u"To-Do List Options");
    TapControl(d.Item(IDC_TODOLIST_COMPUTED));
    Drag(d.Item(IDC_TODOLIST_DUE_WEIGHT), 4500);
    d.Choose(u"Project Items in To-Do");
    TapControl(d.Item(IDC_PROJECT_ENCODE));
    TypeInto(d.Item(IDC_PROJECT_START), u"<");
    d.Choose(u"Appearance");
    TapControl(::GetDlgItem(static_cast<CPnlOptionsAppearance*>(d.GetPage(d.GetCurrentPage()))->GetPanel(0).m_hWnd,
                            IDC_FORMAT_UNDERLINE));
    d.TapOk();
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(RegistryInt(u"MainForm", u"ShowAppTitle"), 1);
  EXPECT_EQ(RegistryInt(u"MainForm", u"TodoNoteClickAction"), 2);
  EXPECT_EQ(RegistryInt(u"Appearance", u"UnderlineOverDueTasks"), 0);
  EXPECT_EQ(FileProperty(u"SORT_TYPE"), u"1");
  EXPECT_EQ(FileProperty(u"DDW"), u"4500");
  EXPECT_EQ(FileProperty(u"ENCPROJ"), u"1");
  EXPECT_EQ(FileProperty(u"EPPREFIX"), u"<");
  EXPECT_NE(FileProperty(u"CFGVER"), u"<none>");
  EXPECT_TRUE(settings.m_bShowAppTitle);
}

TEST_F(DlgOptionsTest, CancelPutsEverySettingBackAsItWasAtOpening) {
  UseRegistry();
  UseDataFile();
  CAppSettings& settings = GetAppContext().GetSettings();
  settings.m_strUID = u"ann";
  settings.m_nUseInsecureInetSync = 0;
  const CAppSettings::Snapshot before = settings.TakeSnapshot();
  const INT_PTR result = Run(u"General", [&](COptionsSteps& d) {
    TapControl(d.Item(IDC_GENERAL_SHOW_CAPTION));
    TapControl(d.Item(IDC_GENERAL_RESET));
    d.Choose(u"To-Do List Options");
    TapControl(d.Item(IDC_TODOLIST_COMPUTED));
    TapControl(d.Item(IDC_TODOLIST_IGNORE_DEPS));
    d.Choose(u"Project Items in To-Do");
    TypeInto(d.Item(IDC_PROJECT_END), u"!");
    d.Choose(u"Appearance");
    TapControl(d.Item(IDC_APPEARANCE_RESET));
    TapControl(d.Item(IDC_APPEARANCE_ICONS_RIGHT));
    d.PressEscape();
  });
  EXPECT_EQ(result, IDCANCEL);
  const CAppSettings::Snapshot after = settings.TakeSnapshot();
  EXPECT_TRUE(after.values == before.values);
  EXPECT_EQ(std::u16string(settings.m_strUID), u"ann");
  EXPECT_EQ(Config().GetSortType(), 0);
  EXPECT_FALSE(Config().GetIgnoreDependencies());
  EXPECT_EQ(std::u16string(CBstr(Config().GetProjectSuffix()).Text()), u"] - ");
  EXPECT_FALSE(Config().GetShowFixedLabels());
  // Nothing reached the stores.
  EXPECT_EQ(RegistryInt(u"MainForm", u"ShowAppTitle"), -12345);
  EXPECT_EQ(FileProperty(u"SORT_TYPE"), u"<none>");
  EXPECT_EQ(FileProperty(u"CFGVER"), u"<none>");
}

// Which changes renew the file's configuration stamp: the sort and project
// settings that travel in its change sets, compared exactly.
TEST_F(DlgOptionsTest, OkRenewsCfgverOnlyWhenASynchronisedSettingChanged) {
  struct Case {
    const char* what;
    std::function<void(COptionsSteps&)> change;
    bool renewed;
  };
  const Case cases[] = {
      {"a weight moved and back",
       [](COptionsSteps& d) {
         d.Choose(u"To-Do List Options");
         TapControl(d.Item(IDC_TODOLIST_COMPUTED));
         TapControl(d.Item(IDC_TODOLIST_HIERARCHICAL));
         Drag(d.Item(IDC_TODOLIST_START_WEIGHT), 2500);
         Drag(d.Item(IDC_TODOLIST_START_WEIGHT), 2000);
       },
       false},
      {"the case of one letter of the start string",
       [](COptionsSteps& d) {
         d.Choose(u"Project Items in To-Do");
         TapControl(d.Item(IDC_PROJECT_ENCODE));
         TypeInto(d.Item(IDC_PROJECT_START), u"[PRJ:");
       },
       true},
  };
  int file = 0;
  for (const Case& c : cases) {
    UseDataFile("Work" + std::to_string(++file) + ".vbd");
    Run(nullptr, [&](COptionsSteps& d) {
      c.change(d);
      d.TapOk();
    });
    EXPECT_EQ(FileProperty(u"CFGVER") != u"<none>", c.renewed) << c.what;
  }
  EXPECT_EQ(FileProperty(u"EPPREFIX"), u"[PRJ:");
}

TEST_F(DlgOptionsTest, OnlyTheOverdueBoostIsStoredWithoutANewStamp) {
  UseDataFile();
  Run(u"To-Do", [&](COptionsSteps& d) {
    TapControl(d.Item(IDC_TODOLIST_COMPUTED));
    TapControl(d.Item(IDC_TODOLIST_OVERDUE_BOOST));
    TapControl(d.Item(IDC_TODOLIST_HIERARCHICAL));
    d.TapOk();
  });
  EXPECT_EQ(FileProperty(u"OVERDUEBOOST"), u"1");
  EXPECT_EQ(FileProperty(u"CFGVER"), u"<none>");
}

TEST_F(DlgOptionsTest, TheRestartNoticeShowsOnceARunWhenTheMenuStyleChanged) {
  UseDataFile();
  AnswerMessages(IDOK);
  auto toggleMenus = [&](int taps) {
    Run(u"General", [&](COptionsSteps& d) {
      for (int i = 0; i < taps; ++i) TapControl(d.Item(IDC_GENERAL_WM2005_MENUS));
      d.TapOk();
    });
  };
  toggleMenus(2);  // on and off again: no change
  EXPECT_TRUE(messages_.empty());
  toggleMenus(1);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find(u"restarted"), std::u16string::npos);
  toggleMenus(1);  // a later change in the same run shows nothing
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(DlgOptionsTest, AFailedStoreIsReportedAndTheDialogStaysOpenWithTheChanges) {
  CFailingStore& store = UseDataFile();
  AnswerMessages(IDOK);
  store.failing = true;
  BOOL openAfterOk = FALSE;
  const INT_PTR result = Run(u"To-Do", [&](COptionsSteps& d) {
    TapControl(d.Item(IDC_TODOLIST_COMPUTED));
    d.TapOk();
    openAfterOk = ::IsWindowVisible(d.m_hWnd);
    EXPECT_EQ(Config().GetSortType(), 1);  // the change is still there to store again
    store.failing = false;
    d.PressEscape();
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(openAfterOk);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find(u"could not be saved"), std::u16string::npos);
  // Cancel put the old value back in memory and over what the failed OK wrote.
  EXPECT_EQ(Config().GetSortType(), 0);
  EXPECT_EQ(FileProperty(u"SORT_TYPE"), u"0");
}

TEST_F(DlgOptionsTest, WithoutADataFileOkStoresTheDeviceSettingsAlone) {
  UseRegistry();
  GetAppContext().SetDataProvider(nullptr);
  AnswerMessages(IDOK);
  const INT_PTR result = Run(u"General", [&](COptionsSteps& d) {
    TapControl(d.Item(IDC_GENERAL_WM2005_MENUS));
    d.Choose(u"To-Do List Options");
    TapControl(d.Item(IDC_TODOLIST_COMPUTED));  // nothing to change: no file
    d.TapOk();
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(RegistryInt(u"MainForm", u"WM2005Menus"), 1);
  EXPECT_TRUE(messages_.empty());  // the notice needs an open file
}

}  // namespace
}  // namespace vorbel::test
