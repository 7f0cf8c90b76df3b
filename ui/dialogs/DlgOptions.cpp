/*
 * Keeps one set of settings edited in place by several child pages, with snapshots as the way
 * back. Opening takes the snapshots, builds the command bar with its chooser, creates the pages
 * and shows one of them; each chooser entry carries its page's pointer, so switching goes from
 * list index to window. OK and a sync run both store through StoreChanges, which renews the
 * snapshots on success, while Cancel writes the snapshots back over memory. Snapshots must
 * therefore be taken before a page can change anything, and renewed only after a complete store.
 */
#include "ui/dialogs/DlgOptions.h"

#include "app/AppContext.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/ComboBox.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/PaintDC.h"
#include "platform/shell/Toolbar.h"
#include "resources/include/options.rh"
#include "resources/include/options_inetsync.rh"
#include "resources/include/outline_page.rh"
#include "storage/CommonHelpers.h"
#include "storage/DatabaseConfig.h"
#include "storage/MainLog.h"
#include "ui/dialogs/DialogLayout.h"

#include <exception>

namespace {

using dialog_layout::kActiveCaptionColor;
// Only the width at insertion: OnSize stretches the chooser to the room that is really there.
constexpr int kChooserWidth = 100;
// Room kept free at the right of the chooser when no input panel button window is found to
// measure.
constexpr int kNoSipButtonWidth = 45;

// Shown once a run: the menu style changes at the next start only.
bool g_restartNoticeShown = false;

// Takes ownership of the BSTR: `owned` frees it on return, after the characters were copied into
// the CString. Pass only strings the caller would otherwise have to free.
CString BstrText(BSTR text) {
  CBstr owned(text);
  return CString(owned.Text());
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgOptions, CMyDialog)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_WM_PAINT()
  ON_WM_DESTROY()
  ON_CBN_SELCHANGE(IDC_OPTIONS_CHOOSER, &CDlgOptions::OnChooserChange)
END_MESSAGE_MAP()

CDlgOptions::CDlgOptions(BSTR firstPageCaption, CWnd* pParent)
    : CMyDialog(IDD_OPTIONS, pParent),
      m_appearance(this),
      m_general(this),
      m_todoList(this),
      m_projectItems(this),
      m_inetSync(this),
      m_caption(firstPageCaption) {
  // In the order the chooser receives them; it sorts them by name.
  m_pages = {
      {&m_appearance, IDD_PNL_OPTIONS_APPEARANCE, IDS_OPTIONS_APPEARANCE},
      {&m_general, IDD_PNL_OPTIONS_GENERAL, IDS_OPTIONS_GENERAL},
      {&m_todoList, IDD_PNL_OPTIONS_TODO_LIST, IDS_OPTIONS_TODO_LIST},
      {&m_projectItems, IDD_PNL_OPTIONS_PROJECT_ITEMS, IDS_OPTIONS_PROJECT_ITEMS},
      {&m_inetSync, IDD_PNL_OPTIONS_INETSYNC, IDS_OPTIONS_INETSYNC},
  };
}

CDlgOptions::~CDlgOptions() = default;

void CDlgOptions::ResetRestartNotice() { g_restartNoticeShown = false; }

// --- the open file's settings --------------------------------------------------

CDlgOptions::FileOptions CDlgOptions::FileOptions::Read(CDatabaseConfig& config) {
  FileOptions o;
  o.sortType = config.GetSortType();
  o.method = config.GetComputedSortPriority();
  o.dueWeight = config.GetDueDateWeight();
  o.startWeight = config.GetStartDateWeight();
  o.goalWeight = config.GetWeeklyGoalWeight();
  o.encode = config.GetEncodeProjectName();
  o.topLevel = config.GetEncodeTopLevelProject();
  o.start = BstrText(config.GetProjectPrefix());
  o.end = BstrText(config.GetProjectSuffix());
  o.prefix = config.GetPrefixNotation();
  o.overdueBoost = config.GetOverdueBoost();
  o.ignoreDependencies = config.GetIgnoreDependencies();
  o.fixedLabels = config.GetShowFixedLabels();
  o.fixedDueLabels = config.GetShowFixedDueLabels();
  return o;
}

// Counterpart of Read: a setting added to one must be added to the other, or Cancel would leave
// the edited value in place.
void CDlgOptions::FileOptions::WriteTo(CDatabaseConfig& config) const {
  config.SetSortType(sortType);
  config.SetComputedSortPriority(method);
  config.SetDueDateWeight(dueWeight);
  config.SetStartDateWeight(startWeight);
  config.SetWeeklyGoalWeight(goalWeight);
  config.SetEncodeProjectName(encode);
  config.SetEncodeTopLevelProject(topLevel);
  // The setters get newly allocated BSTRs, not pointers into this snapshot's own strings, and
  // nothing here frees them afterwards.
  config.SetProjectPrefix(SysAllocString(start));
  config.SetProjectSuffix(SysAllocString(end));
  config.SetPrefixNotation(prefix);
  config.SetOverdueBoost(overdueBoost);
  config.SetIgnoreDependencies(ignoreDependencies);
  config.SetShowFixedLabels(fixedLabels);
  config.SetShowFixedDueLabels(fixedDueLabels);
}

// Leaves out the overdue boost, the dependency switch and both label switches. If only fixedLabels
// changed, this returns FALSE, and StoreSettings still saves the file but passes FALSE for
// renewing the stamp.
BOOL CDlgOptions::FileOptions::SyncedDiffer(const FileOptions& o) const {
  const bool sortChanged = sortType != o.sortType || method != o.method || dueWeight != o.dueWeight ||
                           startWeight != o.startWeight || goalWeight != o.goalWeight;
  const bool projectChanged =
      encode != o.encode || topLevel != o.topLevel || start != o.start || end != o.end || prefix != o.prefix;
  return sortChanged || projectChanged;
}

// --- opening -------------------------------------------------------------------

void CDlgOptions::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_OPTIONS_TITLE, m_title);
}

void CDlgOptions::OnSetFont(CFont* pFont) {
  CMyDialog::OnSetFont(pFont);
  dialog_layout::CreateFontVariant(m_boldFont, pFont, FW_BOLD, FALSE);
  // The old font object must go before the member can hold a new one. With no font given,
  // m_plainFont stays empty and CreateCommandBar leaves the chooser's font alone.
  m_plainFont.DeleteObject();
  LOGFONT font{};
  if (pFont != nullptr && pFont->GetLogFont(&font) != 0) m_plainFont.CreateFontIndirect(&font);
}

BOOL CDlgOptions::CreateCommandBar() {
  // A toolbar that already has this control ID is removed first, so the dialog does not end up
  // with two bars under one ID.
  if (HWND old = ::GetDlgItem(m_hWnd, AFX_IDW_TOOLBAR)) ::DestroyWindow(old);
  if (!m_commandBar.CreateEx(this)) return FALSE;
  const BOOL vga = IsVGAScreen();
  if (vga) m_commandBar.SetSizes(CSize(46, 44), CSize(32, 30));
  if (!m_commandBar.LoadToolBar(vga ? IDR_OPTIONS_BAR_VGA : IDR_OPTIONS_BAR)) return FALSE;
  m_commandBar.ModifyStyle(0, CCS_BOTTOM);
  m_commandBar.SendMessage(TB_AUTOSIZE);
  // Read after the buttons are loaded, because the count is also the position just past the last
  // one: with buttons 0 and 1 it is 2, and the chooser goes there.
  const WORD end = static_cast<WORD>(m_commandBar.SendMessage(TB_BUTTONCOUNT));
  m_pChooser = m_commandBar.InsertComboBox(kChooserWidth, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL,
                                           IDC_OPTIONS_CHOOSER, end);
  if (m_pChooser != nullptr && m_plainFont.GetSafeHandle() != nullptr)
    dialog_layout::SetControlFont(*m_pChooser, m_plainFont);
  // On any failure up to here m_pChooser stays null. OnInitDialog only logs that and goes on, so
  // every use of the chooser has to test the pointer.
  return m_pChooser != nullptr;
}

BOOL CDlgOptions::OnInitDialog() {
  CMyDialog::OnInitDialog();
  m_inPlaceEdit.Hold();
  if (m_boldFont.GetSafeHandle() != nullptr) dialog_layout::SetControlFont(m_title, m_boldFont);
  // Must come before the pages are created: they edit the live settings, and Cancel can only
  // restore what was captured before that.
  TakeSnapshots();
  if (!CreateCommandBar()) GetLog()->Error(u"CDlgOptions::OnInitDialog(): the command bar could not be made");
  for (const Page& page : m_pages) {
    CString text;
    text.LoadString(page.captionId);
    // The index holds only until the next AddString, since the list sorts: an entry added at 0
    // moves to 1 when a name sorting before it arrives. The item data set below moves with its
    // entry, so the pointer stays with the right name. Without a chooser the index is -1 and the
    // page is created but not listed.
    const int index = m_pChooser != nullptr ? m_pChooser->AddString(text) : -1;
    if (!page.page->Create(page.templateId, this)) continue;
    if (index >= 0) m_pChooser->SetItemDataPtr(index, page.page);
  }
  int first = 0;
  if (m_pChooser != nullptr && !m_caption.IsEmpty()) {
    // Starting at -1 searches from the top of the list. No match leaves `first` at 0, the first
    // name in sorted order, not the first element of m_pages.
    const int found = m_pChooser->FindString(-1, m_caption.Text());
    if (found >= 0) first = found;
  }
  if (m_pChooser != nullptr) m_pChooser->SetCurSel(first);
  RECT client{};
  GetClientRect(&client);
  // Laid out by hand because a WM_SIZE that arrived before the title control was attached returned
  // early, and the bar and pages did not exist then.
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  // Needed explicitly: setting the selection from code sends no CBN_SELCHANGE, so OnChooserChange
  // does not run.
  ShowPage(first);
  return TRUE;
}

// --- pages ---------------------------------------------------------------------

CScrollDialog* CDlgOptions::GetPage(int index) const {
  if (m_pChooser == nullptr || m_pChooser->GetSafeHwnd() == nullptr) return nullptr;
  // Also turns away -1, which is both "no page shown" in m_nCurrentPage and "no selection" from
  // the combo box.
  if (index < 0 || index >= m_pChooser->GetCount()) return nullptr;
  return static_cast<CScrollDialog*>(m_pChooser->GetItemDataPtr(index));
}

void CDlgOptions::ShowPage(int index) {
  if (CScrollDialog* shown = GetPage(m_nCurrentPage); shown != nullptr && shown->GetSafeHwnd() != nullptr) {
    // Lets the page drop a mouse capture or similar mode before it is hidden.
    shown->SendMessage(WM_CANCELMODE);
    shown->ShowWindow(SW_HIDE);
  }
  // Cleared before the lookup, so that when the new page has no window the hidden one no longer
  // counts as current.
  m_nCurrentPage = -1;
  CScrollDialog* page = GetPage(index);
  if (page == nullptr || page->GetSafeHwnd() == nullptr) return;
  m_nCurrentPage = index;
  page->ShowWindow(SW_SHOW);
  page->SendMessage(WM_SETFOCUS);
}

void CDlgOptions::OnChooserChange() {
  if (m_pChooser != nullptr) ShowPage(m_pChooser->GetCurSel());
}

// --- closing -------------------------------------------------------------------

HRESULT CDlgOptions::StoreSettings() {
  CAppContext& context = GetAppContext();
  CAppSettings& settings = context.GetSettings();
  HRESULT hr = settings.Save() ? S_OK : E_FAIL;
  if (CDatabaseConfig* config = context.GetDatabaseConfig(); config != nullptr && m_bFileOpen) {
    // Compares memory with the last stored state, so it must run before the snapshots are renewed.
    // In OnCancel the snapshot has just been written back, so the comparison finds no difference
    // and the stamp is not renewed.
    const BOOL renewStamp = FileOptions::Read(*config).SyncedDiffer(m_fileSnapshot);
    const HRESULT fileResult = config->SaveSettings(renewStamp);
    // The file is saved even when the device-wide settings failed; the earlier failure is the one
    // returned.
    if (SUCCEEDED(hr)) hr = fileResult;
  }
  return hr;
}

void CDlgOptions::TakeSnapshots() {
  CAppContext& context = GetAppContext();
  m_settingsSnapshot = context.GetSettings().TakeSnapshot();
  CDatabaseConfig* config = context.GetDatabaseConfig();
  // Remembers whether m_fileSnapshot is valid. Without an open file the snapshot is not refreshed,
  // and StoreSettings and OnCancel must not use it.
  m_bFileOpen = config != nullptr;
  if (config != nullptr) m_fileSnapshot = FileOptions::Read(*config);
}

void CDlgOptions::LoadPages() {
  if (m_appearance.GetSafeHwnd() != nullptr) m_appearance.LoadSettings();
  if (m_general.GetSafeHwnd() != nullptr) m_general.LoadSettings();
  if (m_todoList.GetSafeHwnd() != nullptr) m_todoList.LoadSettings();
  if (m_projectItems.GetSafeHwnd() != nullptr) m_projectItems.LoadSettings();
}

BOOL CDlgOptions::StoreChanges() {
  HRESULT hr = E_FAIL;
  try {
    // Set before the attempt, so a failure or an exception leaves it TRUE and Cancel knows that
    // the stores may need the old values again. Only a complete store clears it.
    m_bStoreTried = TRUE;
    hr = StoreSettings();
  } catch (const std::exception&) {
    GetLog()->Error(u"Unhandled exception in CDlgOptions::StoreChanges()");
    hr = E_UNEXPECTED;
  }
  if (FAILED(hr)) {
    CString text;
    text.LoadString(IDS_OPTIONS_SAVE_FAILED);
    CheckResult(hr, text, kProductName);
    return FALSE;
  }
  // Stored: a later Cancel keeps them, and a later OK compares with them.
  TakeSnapshots();
  m_bStoreTried = FALSE;
  return TRUE;
}

void CDlgOptions::EndAsOk() {
  const CAppSettings& settings = GetAppContext().GetSettings();
  if (m_bFileOpen && !g_restartNoticeShown && settings.m_bWM2005MenusPending != settings.m_bWM2005Menus) {
    // Set before the message box, whose own message loop runs until the person answers.
    g_restartNoticeShown = true;
    CString text;
    text.LoadString(IDS_RESTART_NOTICE);
    MessageBox(m_hWnd, text, AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
  }
  EndDialog(IDOK);
}

void CDlgOptions::OnOK() {
  if (CScrollDialog* shown = GetPage(m_nCurrentPage)) shown->SendMessage(WM_CANCELMODE);
  // A failed store has already been reported by StoreChanges; the dialog just stays open.
  if (StoreChanges()) EndAsOk();
}

void CDlgOptions::OnSyncRunEnded(BOOL succeeded, BOOL applied, CJobScope job) {
  // The pages changed nothing during the run (it works behind a modal
  // window) and their changes were stored before it: what differs from the
  // snapshot now is what the run stored itself, which Cancel must not take
  // back. Device-wide, that is the logon time, kept in memory and the
  // registry alike. In the data file, a download may have written the
  // server's file settings, also in a run that failed later: they are read
  // again, so that a later OK or run stores them, not what memory held,
  // and the pages show them, so that a tap or an edit starts from them.
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig(); config != nullptr && m_bFileOpen)
    config->ClearSyncedCache();
  // The order matters: the cache is cleared first, so the pages load what the file holds now, and
  // the snapshots then record that same state.
  LoadPages();
  TakeSnapshots();
  // Only the first applied run's job is kept. A second applied run before the dialog closes adds
  // none, as one reload at the end covers both.
  if (applied && !m_reloadAtEnd) m_reloadAtEnd.emplace(std::move(job));
  if (succeeded) EndAsOk();
}

void CDlgOptions::OnDestroy() {
  m_inPlaceEdit.Release();
  // The tasks in memory are those from before the run: an edit of one would
  // store it over what the server sent.
  if (m_reloadAtEnd) {
    CWnd* main = AfxGetMainWnd();
    CJobScope::PostReload(main != nullptr ? main->GetSafeHwnd() : nullptr, ID_OUTLINE_REFRESH_DOCUMENT,
                          std::move(*m_reloadAtEnd));
    // Moving the job out leaves the optional engaged, so it is emptied explicitly and the reload
    // cannot be posted twice.
    m_reloadAtEnd.reset();
  }
  CMyDialog::OnDestroy();
}

// Memory is restored first, because StoreSettings writes whatever memory holds. If that store
// fails it is only logged, and the dialog closes all the same.
void CDlgOptions::OnCancel() {
  CAppContext& context = GetAppContext();
  context.GetSettings().RestoreSnapshot(m_settingsSnapshot);
  CDatabaseConfig* config = context.GetDatabaseConfig();
  if (config != nullptr && m_bFileOpen) m_fileSnapshot.WriteTo(*config);
  // A failed store may have written part of the changes: store the old values over them.
  if (m_bStoreTried && FAILED(StoreSettings()))
    GetLog()->Error(u"CDlgOptions::OnCancel(): the settings could not be put back in the stores");
  EndDialog(IDCANCEL);
}

// --- layout and painting -------------------------------------------------------

void CDlgOptions::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  if (m_title.GetSafeHwnd() == nullptr) return;
  const RECT title = dialog_layout::ChildRect(*this, IDC_OPTIONS_TITLE);
  m_title.SetWindowPos(nullptr, 0, 0, cx - title.left - 5, title.bottom - title.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Measured once, at the first layout that has a title; 0 means not yet measured. Pages and the
  // painted line keep using this height afterwards.
  if (m_nHeaderHeight == 0) m_nHeaderHeight = title.bottom;
  int barHeight = 0;
  if (m_commandBar.GetSafeHwnd() != nullptr) {
    m_commandBar.SendMessage(TB_AUTOSIZE);
    if (::IsChild(m_hWnd, m_commandBar.GetSafeHwnd())) barHeight = m_commandBar.GetHeight();  // not below the panel
  }
  if (m_pChooser != nullptr && ::GetParent(m_pChooser->GetSafeHwnd()) == m_commandBar.GetSafeHwnd()) {
    const int x = IsVGAScreen() ? 50 : 25;
    RECT sip{};
    HWND sipButton = ::FindWindow(u"MS_SIPBUTTON", u"MS_SIPBUTTON");
    // With a button 40 wide, 45 is reserved; in a dialog 240 wide with x at 25 the chooser becomes
    // 240 - 25 - 45 = 170 wide.
    const int reserved = sipButton != nullptr && ::GetWindowRect(sipButton, &sip) ? sip.right - sip.left + 5
                                                                                   : kNoSipButtonWidth;
    // The height it is moved with is the field's and its dropped list's
    // together: room for every page.
    RECT chooser{};
    m_pChooser->GetWindowRect(&chooser);
    const int field = chooser.bottom - chooser.top;
    // One field height for the closed box plus one for each page: with five pages and a field of
    // 22 this gives 132.
    m_pChooser->SetWindowPos(nullptr, x, 0, cx - x - reserved, field * (static_cast<int>(m_pages.size()) + 1),
                             SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The pages fill the dialog between the heading and the command bar along the bottom.
  for (const Page& page : m_pages) {
    if (page.page->GetSafeHwnd() == nullptr) continue;
    // With a heading of 24, a bar of 26 and cy at 268, a page starts at 26 and is 216 high, ending
    // at 242 where the bar begins. A bar that is not inside this dialog counts as 0.
    page.page->SetWindowPos(nullptr, 0, m_nHeaderHeight + 2, cx, cy - m_nHeaderHeight - 2 - barHeight,
                            SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CDlgOptions::OnPaint() {
  CPaintDC dc(m_hWnd);
  // Falls in the two-pixel gap that OnSize leaves above the pages, so no page covers the line.
  // Only the part within the invalid rectangle is drawn.
  dc.MoveTo(dc.m_ps.rcPaint.left, m_nHeaderHeight + 1);
  dc.LineTo(dc.m_ps.rcPaint.right, m_nHeaderHeight + 1);
}

HBRUSH CDlgOptions::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  // Only the title's text colour changes; the background brush stays the one the base class chose.
  if (pWnd != nullptr && pWnd->GetSafeHwnd() == m_title.GetSafeHwnd()) pDC->SetTextColor(kActiveCaptionColor);
  return brush;
}
