// Helpers for the tests of the options dialog and its pages: the dialog run
// step by step on the offscreen screen, what a person does on its pages
// (taps, list choices, typing, the OK button), and a real data file and the
// registry behind the settings when a test reads what OK stored.
#pragma once

#include "app/AppContext.h"
#include "platform/base/Bstr.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/shell/Toolbar.h"
#include "platform/system/Profile.h"
#include "resources/include/options.rh"
#include "storage/DatabaseConfig.h"
#include "storage/MessageBoxHost.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/DialogTestSupport.h"
#include "ui/dialogs/DlgOptions.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorbel::test {

class COptionsSteps : public ui_test::CSteppedDialog<COptionsSteps, CDlgOptions> {
 public:
  using CSteppedDialog::CSteppedDialog;

  HWND PageWindow() const {
    CScrollDialog* page = GetPage(GetCurrentPage());
    return page != nullptr ? page->GetSafeHwnd() : nullptr;
  }
  // A control of the page shown.
  HWND Item(int id) const { return ::GetDlgItem(PageWindow(), id); }
  // Shows the page whose chooser text is `text`, as a choice in the chooser does.
  void Choose(LPCTSTR text) {
    CComboBox* chooser = GetChooser();
    chooser->SetCurSel(chooser->FindStringExact(-1, text));
    SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OPTIONS_CHOOSER, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(chooser->GetSafeHwnd()));
  }
  CString ChooserText() const {
    CString text;
    GetChooser()->GetWindowText(text);
    return text;
  }
  void TapOk() {
    HWND bar = ::GetDlgItem(m_hWnd, AFX_IDW_TOOLBAR);
    RECT rc{};
    const int index = static_cast<int>(::SendMessage(bar, TB_COMMANDTOINDEX, IDOK, 0));
    ::SendMessage(bar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rc));
    ui_test::Tap(ui_test::ScreenPoint(bar, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
    PumpMessages();
  }
  void PressEscape() {
    SendMessage(WM_COMMAND, IDCANCEL, 0);
    PumpMessages();
  }
};

// A data file whose property writes fail while `failing` is set.
class CFailingStore : public CSQLiteDataProvider {
 public:
  bool failing = false;
  HRESULT SetPropertyInt(LPCTSTR name, LONG value, BOOL bAllowNegative) override {
    return failing ? E_FAIL : CSQLiteDataProvider::SetPropertyInt(name, value, bAllowNegative);
  }
};

// A page of the options dialog on its own, as the dialog shows it: a window
// filling the screen below a caption band, the page in it.
class CPageHost : public CWnd {
 public:
  ~CPageHost() override { DestroyWindow(); }
  BOOL Make(CScrollDialog& page, UINT templateId, int width, int height) {
    if (!CreateEx(0, AfxRegisterWndClass(0), u"Options", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                  nullptr))
      return FALSE;
    if (!page.Create(templateId, this)) return FALSE;
    page.SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    page.ShowWindow(SW_SHOW);
    SetForegroundWindow();
    PumpMessages();
    return TRUE;
  }
};

class OptionsTest : public DialogTest, private IMessageBoxHost {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    CDlgOptions::ResetRestartNotice();
  }
  // The storage core's error boxes (CheckResult) are kept with the others.
  int ShowMessageBox(LPCTSTR text, LPCTSTR, UINT) override {
    messages_.push_back(text);
    return IDOK;
  }
  void TearDown() override {
    autoAnswer_.reset();
    GetAppContext().GetSettings().SetProfileKey(u"");
    pageHost_.reset();
    DialogTest::TearDown();
    store_.reset();
  }

  // Shows the page alone on the whole screen.
  template <class Page>
  Page& ShowPage(std::unique_ptr<Page>& page, UINT templateId) {
    pageHost_.reset();
    page = std::make_unique<Page>(nullptr);
    pageHost_ = std::make_unique<CPageHost>();
    EXPECT_TRUE(pageHost_->Make(*page, templateId, width_, height_));
    return *page;
  }

  // --- what is behind the settings ---
  static const std::u16string& Key() {
    static const std::u16string key = platform::ProfileSettingsKey(u"VBQ", u"VBQ");
    return key;
  }
  // The device-wide settings are stored in the registry from now on.
  void UseRegistry() { GetAppContext().GetSettings().SetProfileKey(Key()); }
  static int RegistryInt(LPCTSTR section, LPCTSTR entry) {
    return static_cast<int>(platform::GetProfileInt(Key(), section, entry, -12345));
  }
  static std::u16string RegistryString(LPCTSTR section, LPCTSTR entry) {
    return platform::GetProfileString(Key(), section, entry, u"<none>");
  }
  // A new SQLite data file is the open file.
  CFailingStore& UseDataFile(const std::string& name = "Work.vbd") {
    path_ = u"";
    for (char c : (TempDir() / name).string()) path_ += static_cast<char16_t>(c == '/' ? '\\' : c);
    {
      CSQLiteDataProvider creator;
      EXPECT_EQ(creator.CreateDatabase(path_.c_str(), nullptr, nullptr), S_OK);
    }
    GetAppContext().SetDataProvider(nullptr);
    store_ = std::make_unique<CFailingStore>();
    EXPECT_EQ(store_->Open(path_.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
    GetAppContext().LendDataProvider(store_.get());
    return *store_;
  }
  // A property as the file holds it; "<none>" when it has no such row.
  std::u16string FileProperty(LPCTSTR name) {
    CBstr value(store_->GetPropertyString(name, u"<none>"));
    return value.Text();
  }

  // Runs the dialog with `first` as the first page's caption and the steps;
  // the dialog's result.
  INT_PTR Run(LPCTSTR first, std::function<void(COptionsSteps&)> steps) {
    COptionsSteps dialog(first != nullptr ? SysAllocString(first) : nullptr, nullptr);
    dialog.m_steps.push_back(std::move(steps));
    return dialog.DoModal();
  }

  // Message boxes are answered with `button` and their texts kept.
  void AnswerMessages(int button) {
    autoAnswer_.emplace([this, button](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
      if (q.kind != platform::DialogKind::kMessageBox) return std::nullopt;
      messages_.push_back(q.text);
      platform::DialogAnswer answer;
      answer.button = button;
      return answer;
    });
  }

  // --- what a person does on a page ---
  static void Choose(HWND list, int index) {
    ::SendMessage(list, CB_SETCURSEL, index, 0);
    ::SendMessage(::GetParent(list), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(list), CBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(list));
    PumpMessages();
  }
  static int Selected(HWND list) { return static_cast<int>(::SendMessage(list, CB_GETCURSEL, 0, 0)); }
  static BOOL Checked(HWND button) { return ::SendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // Scrolls the control into the view of the page that scrolls it, and taps it.
  static void TapControl(HWND control) {
    HWND page = ::GetParent(control);
    while (page != nullptr && (::GetWindowLong(page, GWL_STYLE) & WS_VSCROLL) == 0) page = ::GetParent(page);
    if (page != nullptr) {
      RECT rc{};
      ::GetWindowRect(control, &rc);
      ::MapWindowPoints(nullptr, page, reinterpret_cast<LPPOINT>(&rc), 2);
      RECT client{};
      ::GetClientRect(page, &client);
      if (rc.bottom > client.bottom || rc.top < 0) {
        const int pos = ::GetScrollPos(page, SB_VERT) + rc.top - client.bottom / 3;
        ::SendMessage(page, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(pos < 0 ? 0 : pos)), 0);
        PumpMessages();
      }
    }
    // Left part of a check box: its box and the start of its text.
    TapOn(control, 8, -1);
  }
  // Moves a slider as a drag of its thumb does, to `pos`.
  static void Drag(HWND slider, int pos) {
    ::SendMessage(slider, TBM_SETPOS, TRUE, pos);
    ::SendMessage(::GetParent(slider), WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, pos), reinterpret_cast<LPARAM>(slider));
    PumpMessages();
  }

  std::unique_ptr<CFailingStore> store_;
  std::unique_ptr<CPageHost> pageHost_;
  std::u16string path_;
  std::vector<std::u16string> messages_;
  CScopedMessageBoxHost boxHostInstalled_{this};
  std::optional<platform::ScopedDialogAutoAnswer> autoAnswer_;
};

}  // namespace vorbel::test
