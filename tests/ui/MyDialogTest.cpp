// The dialog base: popup registration while a top-level dialog exists, the
// input-panel request under "DisableSIP", driven by taps on the offscreen screen.
#include "ui/pages/MyDialog.h"

#include "app/AppContext.h"
#include "platform/base/ProcessHook.h"
#include "tests/fixtures/ui/ui_test_dialogs.h"
#include "tests/ui/UiTestSupport.h"

#include <functional>
#include <optional>
#include <vector>

namespace {

using ui_test::ScreenPoint;
using ui_test::Tap;

// Runs real modal dialogs derived from CMyDialog and records what they report through two hooks:
// popup registrations, kept in order with their windows, and requests to keep the input panel
// down. The fixture sets both hooks before each test and takes them off afterwards. A test queues
// steps on the dialog before DoModal, the steps run while it is open, and a tap on OK makes
// DoModal return, after which the records are compared.
struct PopupEvent {
  bool registered;
  HWND hWnd;
  bool operator==(const PopupEvent&) const = default;
};

class RecordingRegistry : public IPopupRegistry {
 public:
  void RegisterPopup(HWND hWnd) override { events.push_back({true, hWnd}); }
  void UnregisterPopup(HWND hWnd) override { events.push_back({false, hWnd}); }
  std::vector<PopupEvent> events;
};

// The hook takes a plain function, which cannot reach the fixture, so the record is global and
// SetUp has to empty it.
std::vector<HWND> g_sipDown;
void RecordSipDown(HWND hWnd) { g_sipDown.push_back(hWnd); }

// A dialog base that runs the test's steps, noting the window it initialised.
class CStepDialog : public ui_test::CSteppedDialog<CStepDialog, CMyDialog> {
 public:
  explicit CStepDialog(UINT id, CWnd* parent = nullptr) : CSteppedDialog(id, parent) {}
  HWND m_initialised = nullptr;

 protected:
  BOOL OnInitDialog() override {
    // Kept because m_hWnd no longer names the window once DoModal has returned, which is when the
    // tests compare handles.
    m_initialised = m_hWnd;
    return CSteppedDialog::OnInitDialog();
  }
};

class MyDialogTest : public ui_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    popups_.emplace(&registry_);
    sip_.emplace(&RecordSipDown);
    g_sipDown.clear();
  }
  void TearDown() override {
    // The nested hook lies over popups_, so it comes off first; both go before registry_, which
    // the outer one points to.
    nestedPopups_.reset();
    popups_.reset();
    sip_.reset();
    // The settings outlive the test, and the input-panel test ends with this one TRUE.
    GetAppContext().GetSettings().m_bDisableSIP = FALSE;
  }
  RecordingRegistry registry_;
  std::optional<platform::ScopedHook<&CMyDialog::SetPopupHook>> popups_, nestedPopups_;
  std::optional<platform::ScopedHook<&CMyDialog::SetInputPanelHook>> sip_;
};

TEST_F(MyDialogTest, APopupIsListedFromItsInitialisationUntilItIsDestroyed) {
  CStepDialog dlg(IDD_UT_POPUP);
  std::vector<PopupEvent> whileOpen;
  dlg.m_steps.push_back([&](CStepDialog& d) {
    // A copy made while the dialog is open, since the list read after DoModal also holds the
    // unregistration and could not show when each came.
    whileOpen = registry_.events;
    Tap(ScreenPoint(d.m_hWnd, 10, 40));  // the background: the dialog stays
  });
  dlg.m_steps.push_back([&](CStepDialog& d) {
    EXPECT_TRUE(::IsWindow(d.m_hWnd));
    Tap(ScreenPoint(::GetDlgItem(d.m_hWnd, IDOK)));
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);

  HWND hWnd = dlg.m_initialised;
  ASSERT_NE(hWnd, nullptr);
  EXPECT_EQ(whileOpen, (std::vector<PopupEvent>{{true, hWnd}}));
  EXPECT_EQ(registry_.events, (std::vector<PopupEvent>{{true, hWnd}, {false, hWnd}}));
}

TEST_F(MyDialogTest, APanelInsideAnotherWindowIsNoPopup) {
  CStepDialog parent(IDD_UT_POPUP);
  parent.m_steps.push_back([&](CStepDialog& p) {
    CStepDialog panel(IDD_UT_CHILD, &p);
    ASSERT_TRUE(panel.Create(IDD_UT_CHILD, &p));
    EXPECT_EQ(registry_.events, (std::vector<PopupEvent>{{true, p.m_hWnd}}));  // only the parent
    panel.DestroyWindow();
    Tap(ScreenPoint(::GetDlgItem(p.m_hWnd, IDOK)));
  });
  EXPECT_EQ(parent.DoModal(), IDOK);
  // Looks again once both windows are gone: a registration made late for the panel would fail
  // here.
  for (const PopupEvent& e : registry_.events) {
    if (e.registered) {
      EXPECT_EQ(e.hWnd, parent.m_initialised);
    }
  }
}

TEST_F(MyDialogTest, WithoutARegistryDialogsStillWork) {
  // Covers the fixture's registry with none until TearDown; registry_ staying empty shows that
  // nothing reached the covered one.
  nestedPopups_.emplace(nullptr);
  CStepDialog dlg(IDD_UT_POPUP);
  dlg.m_steps.push_back([](CStepDialog& d) { Tap(ScreenPoint(::GetDlgItem(d.m_hWnd, IDOK))); });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(registry_.events.empty());
}

TEST_F(MyDialogTest, TheInputPanelIsKeptDownOnlyWhenTheSettingAsks) {
  for (BOOL disableSip : {FALSE, TRUE}) {
    SCOPED_TRACE(disableSip);
    // SetUp empties the record once per test, so each pass has to do it again to count its own
    // dialog.
    g_sipDown.clear();
    GetAppContext().GetSettings().m_bDisableSIP = disableSip;
    CStepDialog dlg(IDD_UT_POPUP);
    dlg.m_steps.push_back([](CStepDialog& d) { Tap(ScreenPoint(::GetDlgItem(d.m_hWnd, IDOK))); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(g_sipDown, disableSip ? std::vector<HWND>{dlg.m_initialised} : std::vector<HWND>{});
  }
}

}  // namespace
