/*
 * Lists the matching files of the documents folder in a full-screen popup and reports the one the
 * user activates. Create splits the filter into patterns, makes the window with its bar and Cancel
 * button, and then has Refresh read the folders into m_entries, which painting, hit testing and
 * selection index. GetItemRect maps an index to the screen from m_nTop, so drawing and taps agree
 * on where a row lies. A tap or Enter posts kActivateMessage, and Activate then asks the owner or
 * main window before it falls back to the template.
 */
#include "platform/shell/DocList.h"

#include "platform/base/Clock.h"
#include "platform/base/Locale.h"
#include "platform/base/SystemTime.h"
#include "platform/gui/FileDialogFilter.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/WinThread.h"
#include "platform/gui/controls/Control.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"
#include "platform/gui/gdi/PaintDC.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/rc/Resources.h"
#include "platform/shell/CeCommandBar.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/DocListDocTemplate.h"
#include "platform/system/Path.h"
#include "platform/system/SpecialFolders.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Posted with the row index in wParam, so that activation, which may hide the list and open a
// document, runs after the mouse or key handler has returned.
constexpr UINT kActivateMessage = WM_USER + 0x7F2;

// A path without a backslash is its own name; one that ends in a backslash gives an empty name,
// which Refresh skips.
std::u16string NameOf(const std::u16string& path) {
  size_t slash = path.find_last_of(u'\\');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The date of the file's last change in the user's short date form.
std::u16string DateText(const fs::path& file) {
  std::error_code ec;
  auto written = fs::last_write_time(file, ec);
  if (ec) return u"";
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::file_clock::to_sys(written).time_since_epoch())
                     .count();
  // A FILETIME counts 100-nanosecond ticks from 1601, while the seconds count from 1970, which
  // lies 11644473600 seconds later. Second 0 thus becomes tick 116444736000000000. A time before
  // 1970 wraps in the unsigned cast, and the addition brings it back: -1 gives 11644473599
  // seconds.
  ULONGLONG ticks = (static_cast<ULONGLONG>(seconds) + 11644473600ULL) * 10000000ULL;
  FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}, local{};
  SYSTEMTIME st{};
  // Local time is taken before the date is split off, because a change near midnight can fall on
  // another day in UTC.
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) return u"";
  TCHAR text[64] = {};
  if (!GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, text, 64)) return u"";
  return text;
}

// Room for a date as the locale writes it: the widest of the listed dates and
// of a date with two-digit month and day, so the column keeps its width.
int DateColumnWidth(HDC dc, const std::vector<std::u16string>& dates) {
  SYSTEMTIME sample{};
  GetLocalTime(&sample);
  // The year stays the current one; December 28 gives two digits to both month and day.
  sample.wMonth = 12;
  sample.wDay = 28;
  sample.wDayOfWeek = 0;
  TCHAR text[64] = {};
  int width = 0;
  // Keeps the widest result so far; a text that cannot be measured leaves the width as it was.
  auto measure = [&](const TCHAR* date, size_t length) {
    SIZE size{};
    if (GetTextExtentPoint32(dc, date, static_cast<int>(length), &size)) width = std::max<int>(width, size.cx);
  };
  if (GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &sample, nullptr, text, 64))
    measure(text, std::char_traits<char16_t>::length(text));
  for (const std::u16string& date : dates) measure(date.c_str(), date.size());
  return width;
}

}  // namespace

IMPLEMENT_DYNAMIC(CDocList, CWnd)

BEGIN_MESSAGE_MAP(CDocList, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_KEYDOWN()
ON_WM_SIZE()
ON_BN_CLICKED(IDCANCEL, &CDocList::OnCancel)
ON_MESSAGE(kActivateMessage, &CDocList::OnActivateItem)
END_MESSAGE_MAP()

CDocList::CDocList() = default;
CDocList::~CDocList() = default;

BOOL CDocList::Create(CWnd* pOwner, LPCTSTR lpszFilter, LPCTSTR lpszFolder) {
  std::u16string filter = lpszFilter ? lpszFilter : u"";
  for (const auto& pair : platform::gui::ParseFileFilters(filter.c_str(), u'|')) {
    m_patterns.insert(m_patterns.end(), pair.patterns.begin(), pair.patterns.end());
  }
  // An empty filter adds no pattern here, so m_patterns then stays empty.
  if (m_patterns.empty() && !filter.empty()) m_patterns.push_back(filter);  // patterns without a description
  m_folder = lpszFolder ? lpszFolder : u"";
  auto screen = platform::gdi::CurrentScreen();
  if (!CreateEx(0, AfxRegisterWndClass(0), m_folder.c_str(), WS_POPUP, 0, 0, screen.width, screen.height,
                pOwner ? pOwner->GetSafeHwnd() : nullptr, nullptr)) {
    return FALSE;
  }
  // The bar where the device's menu bar is, with the way back a person taps.
  m_hBar = CommandBar_Create(nullptr, m_hWnd, AFX_IDW_TOOLBAR);
  platform::controls::RegisterControlClasses();
  // The button is a child of the bar, not of the list, and starts with no size; OnSize places it.
  HWND cancel = m_hBar ? ::CreateWindow(u"BUTTON", u"Cancel", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0,
                                        m_hBar, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDCANCEL)), nullptr,
                                        nullptr)
                       : nullptr;
  if (cancel == nullptr) {
    DestroyWindow();
    return FALSE;
  }
  ::SetWindowLong(m_hBar, GWL_STYLE, ::GetWindowLong(m_hBar, GWL_STYLE) | CCS_BOTTOM);
  CRect client;
  GetClientRect(&client);
  // OnSize does nothing until the Cancel button exists, so the first layout has to be run here,
  // after both bar and button are made.
  OnSize(SIZE_RESTORED, client.Width(), client.Height());
  Refresh();
  return TRUE;
}

// Rebuilds m_entries from disk. Indexes mean nothing across the rebuild, so the selection is
// carried over by path and looked up again after the sort.
void CDocList::Refresh() {
  std::u16string selected = m_nSelected >= 0 ? m_entries[static_cast<size_t>(m_nSelected)].path : u"";
  m_entries.clear();
  platform::gui::FileFilter filter{u"", m_patterns};
  std::u16string docs = platform::PlatformPath(platform::DocumentsFolder());
  auto addFolder = [&](const std::u16string& folder, const std::u16string& shownFolder) {
    std::error_code ec;
    // A folder that cannot be opened adds nothing, and an error on the way ends the loop with the
    // files found so far.
    for (fs::directory_iterator it(platform::HostPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code kind;
      if (!it->is_regular_file(kind)) continue;
      std::u16string path = platform::PlatformPath(it->path());
      std::u16string name = NameOf(path);
      if (name.empty() || name.front() == u'.' || !platform::gui::MatchesFileFilter(filter, name)) continue;
      // Cuts at the last dot, so "a.b.vbd" shows as "a.b". Names that begin with a dot were
      // skipped above, so the shown name cannot become empty.
      size_t dot = name.find_last_of(u'.');
      m_entries.push_back({path, dot == std::u16string::npos ? name : name.substr(0, dot), shownFolder,
                           DateText(it->path())});
    }
  };
  // An empty folder text means the same as "All Folders", whose letter case does not matter.
  bool all = m_folder.empty() || platform::FoldCase(m_folder) == u"all folders";
  if (all) {
    addFolder(docs, u"");
    std::error_code ec;
    // Goes one level down: addFolder takes the files of each sub-folder and does not descend
    // further.
    for (fs::directory_iterator it(platform::HostPath(docs), ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code kind;
      std::u16string name = NameOf(platform::PlatformPath(it->path()));
      if (it->is_directory(kind) && !name.empty() && name.front() != u'.') addFolder(docs + u"\\" + name, name);
    }
  } else if (m_folder.find_first_of(u"\\/") == std::u16string::npos && m_folder != u"..") {
    // A text with a path separator, or "..", reaches no branch and leaves the list empty.
    addFolder(docs + u"\\" + m_folder, m_folder);  // one named sub-folder of the documents
  }
  // Files of the same name in different sub-folders are ordered by folder, which keeps their order
  // the same from one refresh to the next.
  std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
    auto ka = platform::FoldCase(a.name), kb = platform::FoldCase(b.name);
    return ka != kb ? ka < kb : platform::FoldCase(a.folder) < platform::FoldCase(b.folder);
  });
  // Cleared before the lookup, because SelectItem leaves the selection alone when it fails: a file
  // that is gone must leave -1, not an old index.
  m_nSelected = -1;
  m_nTop = 0;
  if (!selected.empty()) SelectItem(selected.c_str());
  if (m_hWnd) Invalidate();
}

// Together with Refresh this keeps m_nSelected at -1 or a valid index, which the code that indexes
// m_entries with it relies on. A bad index changes nothing.
HRESULT CDocList::SelectItem(int nIndex) {
  if (nIndex < 0 || nIndex >= GetItemCount()) return E_INVALIDARG;
  m_nSelected = nIndex;
  EnsureVisible(nIndex);
  if (m_hWnd) Invalidate();
  return S_OK;
}

// Paths are compared without regard to case, and the match goes through the index form, which also
// scrolls to it.
HRESULT CDocList::SelectItem(LPCTSTR lpszPath) {
  if (!lpszPath) return E_INVALIDARG;
  std::u16string key = platform::FoldCase(lpszPath);
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (platform::FoldCase(m_entries[i].path) == key) return SelectItem(static_cast<int>(i));
  }
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

BOOL CDocList::GetSelectedPathname(LPTSTR lpszPath, int nMax) const {
  if (m_nSelected < 0 || !lpszPath || nMax <= 0) return FALSE;
  return platform::CopyToBuffer(m_entries[static_cast<size_t>(m_nSelected)].path, lpszPath, static_cast<size_t>(nMax));
}

CString CDocList::GetItemPath(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetItemCount()) return CString();
  return CString(m_entries[static_cast<size_t>(nIndex)].path.c_str());
}

int CDocList::RowHeight() const { return platform::gdi::ScalePixels(22); }

// The bar's height is taken off the client area: 320 high with a bar of 26 gives 294. The result
// is never less than the heading's row; without a bar the rows may use the whole client area.
int CDocList::RowsBottom() const {
  CRect client;
  GetClientRect(&client);
  RECT bar{};
  if (m_hBar == nullptr || !::GetWindowRect(m_hBar, &bar)) return client.bottom;
  return std::max(RowHeight(), static_cast<int>(client.bottom) - static_cast<int>(bar.bottom - bar.top));
}

BOOL CDocList::GiveMenuBar(HWND hwndList, UINT nIDMenu) {
  HWND bar = nullptr;
  for (HWND child = ::GetWindow(hwndList, GW_CHILD); child != nullptr && bar == nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (platform::controls::HasClass(child, kCommandBarClass)) bar = child;
  }
  if (bar == nullptr) return FALSE;
  // A menu that is already there stays, even if nIDMenu names another one, so repeated calls do
  // not add a second.
  if (CommandBar_GetMenu(bar, 0) != nullptr) return TRUE;
  return CommandBar_InsertMenubar(bar, AfxGetResourceHandle(), static_cast<WORD>(nIDMenu), 0);
}

CWnd* CDocList::GetCancelButton() const {
  HWND cancel = m_hBar ? ::GetDlgItem(m_hBar, IDCANCEL) : nullptr;
  return cancel ? CWnd::FromHandle(cancel) : nullptr;
}

BOOL CDocList::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// A row shows only when the whole of it fits above the bar.
CRect CDocList::GetItemRect(int nIndex) const {
  CRect client;
  GetClientRect(&client);
  // The first row height belongs to the heading. With rows of 22 and m_nTop 5, row 7 starts at 22
  // + 2 * 22 = 66.
  int top = RowHeight() + (nIndex - m_nTop) * RowHeight();
  if (nIndex < m_nTop || nIndex >= GetItemCount() || top + RowHeight() > RowsBottom()) return CRect();
  return CRect(0, top, client.right, top + RowHeight());
}

int CDocList::HitTest(CPoint point) const {
  for (int i = m_nTop; i < GetItemCount(); ++i) {
    CRect rc = GetItemRect(i);
    // An empty rectangle means that no later row is shown either; a point on the heading, the bar
    // or blank space ends as -1.
    if (rc.IsRectEmpty()) break;
    if (rc.PtInRect(point)) return i;
  }
  return -1;
}

// Scrolls by the least that shows the row. With rows of 22 and RowsBottom 294, (294 - 22) / 22 =
// 12 rows fit; from m_nTop 0, row 15 moves the top to 15 - 12 + 1 = 4. At least one row is
// assumed, so that the top never passes the wanted row.
void CDocList::EnsureVisible(int nIndex) {
  if (!m_hWnd) return;
  int rows = std::max(1, (RowsBottom() - RowHeight()) / RowHeight());
  if (nIndex < m_nTop) m_nTop = nIndex;
  if (nIndex >= m_nTop + rows) m_nTop = nIndex - rows + 1;
}

// Reports the background as done, since OnPaint fills the whole client area itself; erasing first
// would flicker.
BOOL CDocList::OnEraseBkgnd(CDC*) { return TRUE; }

void CDocList::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, ::GetSysColor(COLOR_WINDOW));
  platform::gui::ScopedSelect font(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  ::SetBkMode(dc, TRANSPARENT);
  int pad = platform::gdi::ScalePixels(4);
  // The heading: the folder the list shows.
  CRect head(0, 0, client.right, RowHeight());
  dc.FillSolidRect(&head, ::GetSysColor(COLOR_BTNFACE));
  ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
  CRect headText(pad, 0, client.right - pad, head.bottom);
  ::DrawText(dc, m_folder.c_str(), static_cast<int>(m_folder.size()), &headText, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  std::vector<std::u16string> dates;
  for (const Entry& e : m_entries) dates.push_back(e.date);
  // Capped at half the width, so that long dates leave room for the names.
  const int dateWidth = std::min<int>(DateColumnWidth(dc, dates), client.right / 2);
  // The name and the folder share what the date leaves, 11 to 4.
  const int dateLeft = client.right - pad - dateWidth;
  // With a width of 240, pad 4 and dates 60 wide, dateLeft is 176 and nameRight is 4 + 164 * 11 /
  // 15 = 124; the folder then runs from 128 to 172.
  const int nameRight = pad + std::max(0, dateLeft - 3 * pad) * 11 / 15;
  for (int i = m_nTop; i < GetItemCount(); ++i) {
    CRect row = GetItemRect(i);
    if (row.IsRectEmpty()) break;
    const Entry& e = m_entries[static_cast<size_t>(i)];
    bool selected = i == m_nSelected;
    if (selected) dc.FillSolidRect(&row, ::GetSysColor(COLOR_HIGHLIGHT));
    ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    CRect name(pad, row.top, nameRight, row.bottom);
    CRect folder(name.right + pad, row.top, dateLeft - pad, row.bottom);
    CRect date(dateLeft, row.top, client.right - pad, row.bottom);
    // DT_NOPREFIX draws an ampersand in a file name as it is instead of underlining the next
    // letter.
    const UINT flags = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    ::DrawText(dc, e.name.c_str(), static_cast<int>(e.name.size()), &name, DT_LEFT | flags);
    ::DrawText(dc, e.folder.c_str(), static_cast<int>(e.folder.size()), &folder, DT_LEFT | flags);
    ::DrawText(dc, e.date.c_str(), static_cast<int>(e.date.size()), &date, DT_RIGHT | flags);
  }
}

// A hit row is wholly visible, so selecting it does not scroll the list between press and release.
void CDocList::OnLButtonDown(UINT, CPoint point) {
  m_nPressed = HitTest(point);
  if (m_nPressed >= 0) SelectItem(m_nPressed);
}

void CDocList::OnLButtonUp(UINT, CPoint point) {
  int index = HitTest(point);
  // Sliding to another row before the release cancels the activation; the pressed row stays
  // selected.
  if (index >= 0 && index == m_nPressed) PostMessage(kActivateMessage, static_cast<WPARAM>(index));
  m_nPressed = -1;
}

void CDocList::OnKeyDown(UINT nChar, UINT, UINT) {
  if (nChar == VK_UP && m_nSelected > 0) SelectItem(m_nSelected - 1);
  // With nothing selected, -1 + 1 makes Down pick the first row, while Up does nothing.
  if (nChar == VK_DOWN && m_nSelected + 1 < GetItemCount()) SelectItem(m_nSelected + 1);
  if (nChar == VK_RETURN && m_nSelected >= 0) PostMessage(kActivateMessage, static_cast<WPARAM>(m_nSelected));
  if (nChar == VK_ESCAPE) Leave();
}

// The bar along the bottom again, its menus at the left and Cancel at the
// right end, as the device's bar has its two keys.
void CDocList::OnSize(UINT, int, int) {
  CWnd* cancel = GetCancelButton();
  if (cancel == nullptr) return;
  ::SendMessage(m_hBar, TB_AUTOSIZE, 0, 0);
  RECT bar{};
  ::GetClientRect(m_hBar, &bar);
  const int width = platform::gdi::ScalePixels(56), height = platform::gdi::ScalePixels(22);
  // Centres the button and uses the same gap at the right: a bar 240 by 26 with a button 56 by 22
  // gives margin 2 and left edge 182.
  const int margin = (bar.bottom - height) / 2;
  cancel->MoveWindow(bar.right - margin - width, margin, width, height);
  // A smaller window may have pushed the selected row out of view; without a selection the scroll
  // position stands.
  EnsureVisible(m_nSelected >= 0 ? m_nSelected : m_nTop);
}

void CDocList::OnCancel() { Leave(); }

void CDocList::Leave() {
  if (m_pDocTemplate) m_pDocTemplate->LeaveDocList();
  else ShowWindow(SW_HIDE);
}

LRESULT CDocList::OnActivateItem(WPARAM wParam, LPARAM) {
  Activate(static_cast<int>(wParam));
  return 0;
}

void CDocList::Activate(int nIndex) {
  // The index came through the message queue, and a Refresh in between may have shortened the
  // list.
  if (nIndex < 0 || nIndex >= GetItemCount()) return;
  // Copied, because a receiver that refreshes the list during the notification would free the
  // entry's string while pszPath still points to it.
  std::u16string path = m_entries[static_cast<size_t>(nIndex)].path;
  NMDOCLIST nm{{m_hWnd, AFX_IDW_DOCLIST, DLN_ITEMACTIVATED}, path.c_str(), nIndex};
  HWND target = ::GetParent(m_hWnd);
  if (!target) {
    CWnd* main = AfxGetMainWnd();
    target = main ? main->m_hWnd : nullptr;
  }
  // Sent, not posted: nm and the path live on this stack frame, so a receiver must copy what it
  // keeps. Without a target the answer counts as 0.
  LRESULT handled = target ? ::SendMessage(target, WM_NOTIFY, AFX_IDW_DOCLIST, reinterpret_cast<LPARAM>(&nm)) : 0;
  if (handled || !m_pDocTemplate) return;
  // The default handling: the list goes and its template opens the file.
  m_pDocTemplate->OpenPickedFile(path.c_str());
}
