/*
 * Fills a read-only view of the open data file: its path, the storage that holds it, its size and
 * a two-column table of to-do counts. OnInitDialog does all the reading once, from the provider
 * and the tree of the application context; later only OnSize runs, to fit the controls to the
 * window. The location comes from matching the path against the folders of the storage cards, with
 * main memory as the answer when none matches. Without a provider or a tree, the part that depends
 * on it is left unfilled.
 */
#include "ui/dialogs/DlgDataFileInfo.h"

#include "app/AppContext.h"
#include "model/TodoTree.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/system/Path.h"
#include "resources/include/data_file_info.rh"
#include "storage/DataProvider.h"
#include "ui/dialogs/DialogLayout.h"
#include "ui/pages/UiCommon.h"

#include <memory>

namespace {

constexpr int kItemColumnWidth = 140;
constexpr int kCountColumnWidth = 70;
using dialog_layout::kMargin;

using ui_common::LoadText;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDataFileInfo, CMyDialog)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CDlgDataFileInfo::CDlgDataFileInfo(CWnd* pParent, CAppContext& context) : CMyDialog(IDD, pParent), m_context(context) {}

CDlgDataFileInfo::~CDlgDataFileInfo() = default;

void CDlgDataFileInfo::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DATA_FILE_STATISTICS, m_statistics);
  DDX_Control(pDX, IDC_DATA_FILE_LOCATION, m_location);
  DDX_Control(pDX, IDC_DATA_FILE_SIZE, m_size);
  DDX_Control(pDX, IDC_DATA_FILE_NAME, m_name);
}

BOOL CDlgDataFileInfo::OnInitDialog() {
  CMyDialog::OnInitDialog();
  dialog_layout::FillScreen(*this);
  if (CDataProvider* provider = m_context.GetProvider(); provider != nullptr) {
    const BSTR path = provider->GetFilePath();
    if (path != nullptr && *path != 0) ShowFile(path);
  }
  if (CTodoTree* tree = m_context.GetTodoTree(); tree != nullptr) ShowStatistics(*tree);
  RECT client{};
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  // The list, not a field with its caret, takes the keys: it is what scrolls.
  m_statistics.SetFocus();
  // FALSE tells the dialog manager that the focus has been set here; TRUE would move it to the
  // first control.
  return FALSE;
}

// Returns the card with the longest folder name that contains the path, or null for none. The
// comparison is case-sensitive. The result points into the list's own entries, so it is valid only
// as long as the list is.
const WIN32_FIND_DATA* CDlgDataFileInfo::FindHoldingCard(LPCTSTR path, const CStorageCardList& cards) {
  if (path == nullptr) return nullptr;
  const std::u16string_view file(path);
  const WIN32_FIND_DATA* holder = nullptr;
  size_t holderLength = 0;
  for (const WIN32_FIND_DATA* card : cards) {
    // A card's name is its folder; a device names it without the root's backslash.
    std::u16string_view folder(card->cFileName);
    while (!folder.empty() && folder.back() == u'\\') folder.remove_suffix(1);
    // A name that is empty or only backslashes would otherwise match paths by their separators
    // alone.
    if (folder.empty()) continue;
    // Position in the path where the name must begin. "Storage Card" has 12 characters and no
    // leading backslash, so for "\Storage Card\a.dat" it is compared from index 1, and index 13
    // must be a backslash.
    const size_t start = folder.front() == u'\\' ? 0 : 1;
    if (start == 1 && (file.empty() || file.front() != u'\\')) continue;
    // "\Storage Card2\x" does not lie on "Storage Card": the name must end at a separator.
    if (file.size() <= start + folder.size() || file.compare(start, folder.size(), folder) != 0 ||
        file[start + folder.size()] != u'\\')
      continue;
    // With nested folders the deeper one wins, whatever the list order; between equal lengths the
    // first found stays.
    if (holder == nullptr || folder.size() > holderLength) {
      holder = card;
      holderLength = folder.size();
    }
  }
  return holder;
}

// Reads the size from the directory entry, without opening the file. A missing file or a folder
// gives FALSE and leaves *size untouched; a null size only asks whether the file exists.
BOOL CDlgDataFileInfo::GetDataFileSize(LPCTSTR path, ULONGLONG* size) {
  WIN32_FIND_DATA found{};
  HANDLE find = FindFirstFile(path, &found);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  FindClose(find);
  if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FALSE;
  // The high half is widened before the shift, or its bits would be lost. High 1 and low 5 give
  // 4294967301.
  if (size != nullptr) *size = static_cast<ULONGLONG>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
  return TRUE;
}

void CDlgDataFileInfo::ShowFile(LPCTSTR path) {
  m_name.SetWindowText(platform::ShownPath(path).c_str());

  // The list is freed by its own function when this method ends, after the last use of the card
  // found in it.
  std::unique_ptr<CStorageCardList, void (*)(CStorageCardList*)> cards(GetStorageCards(), DeleteStorageCards);
  // A card name that starts with a backslash is treated as a path and goes through ShownPath; a
  // bare name is shown as it is.
  if (const WIN32_FIND_DATA* card = FindHoldingCard(path, *cards); card != nullptr)
    m_location.SetWindowText(card->cFileName[0] == u'\\' ? CString(platform::ShownPath(card->cFileName).c_str()) : CString(card->cFileName));
  else
    m_location.SetWindowText(LoadText(IDS_DATA_FILE_MAIN_MEMORY));

  ULONGLONG size = 0;
  // When the size cannot be read, the field is simply not written.
  if (GetDataFileSize(path, &size)) {
    CString text;
    text.Format(u"%I64d", static_cast<LONGLONG>(size));
    m_size.SetWindowText(text);
  }
}

void CDlgDataFileInfo::ShowStatistics(CTodoTree& tree) {
  TodoStatistics stats{};
  tree.GetStatistics(&stats);
  m_statistics.InsertColumn(0, LoadText(IDS_STATISTICS_ITEM), LVCFMT_LEFT, platform::gdi::ScalePixels(kItemColumnWidth));
  m_statistics.InsertColumn(1, LoadText(IDS_STATISTICS_COUNT), LVCFMT_LEFT,
                            platform::gdi::ScalePixels(kCountColumnWidth));
  // Projects in none of the three counted states. With 10 projects and state counts 3, 1 and 4,
  // the result is 2. The subtraction is unsigned, so it relies on the three counts together not
  // exceeding the number of projects.
  const DWORD notStarted =
      stats.projects - stats.projectStatus[0] - stats.projectStatus[1] - stats.projectStatus[2];
  // The order here is the order on screen, because each row is appended at the end of the list.
  const struct {
    UINT text;
    DWORD count;
  } rows[] = {
      {IDS_STATISTICS_TOTAL, stats.total},
      {IDS_STATISTICS_COMPLETED, stats.completed},
      {IDS_STATISTICS_TODAY, stats.completedToday},
      {IDS_STATISTICS_YESTERDAY, stats.completedYesterday},
      {IDS_STATISTICS_THIS_WEEK, stats.completedThisWeek},
      {IDS_STATISTICS_LAST_WEEK, stats.completedLastWeek},
      {IDS_STATISTICS_THIS_MONTH, stats.completedThisMonth},
      {IDS_STATISTICS_LAST_MONTH, stats.completedLastMonth},
      {IDS_STATISTICS_OVERDUE, stats.overdue},
      {IDS_STATISTICS_NEAR_DUE, stats.nearDue},
      {IDS_STATISTICS_PROJECTS, stats.projects},
      {IDS_STATISTICS_NOT_STARTED, notStarted},
      {IDS_STATISTICS_IN_PROGRESS, stats.projectStatus[0]},
      {IDS_STATISTICS_SUSPENDED, stats.projectStatus[1]},
      {IDS_STATISTICS_PROJECTS_DONE, stats.projectStatus[2]},
      {IDS_STATISTICS_RECURRENT, stats.recurring},
      {IDS_STATISTICS_REMINDERS, stats.activeReminders},
  };
  for (const auto& row : rows) {
    const int item = m_statistics.InsertItem(m_statistics.GetItemCount(), LoadText(row.text));
    // A row that could not be inserted has no index to put a count on, so it is skipped and the
    // rest still appear.
    if (item < 0) continue;
    CString count;
    count.Format(u"%u", static_cast<unsigned>(row.count));
    m_statistics.SetItemText(item, 1, count);
  }
}

void CDlgDataFileInfo::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  // Size messages may arrive before DoDataExchange has attached the controls.
  if (m_name.GetSafeHwnd() == nullptr) return;
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  RECT rc = dialog_layout::ChildRect(*this, IDC_DATA_FILE_NAME);
  m_name.SetWindowPos(nullptr, kMargin, rc.top, cx - 2 * kMargin, rc.bottom - rc.top, flags);
  // These two fields keep their template left edge and only stretch to the right margin, unlike
  // the name field, which spans the full width.
  for (CWnd* field : {static_cast<CWnd*>(&m_location), static_cast<CWnd*>(&m_size)}) {
    rc = dialog_layout::ChildRect(*this, field->GetDlgCtrlID());
    field->SetWindowPos(nullptr, rc.left, rc.top, cx - rc.left - kMargin, rc.bottom - rc.top, flags);
  }
  // The list lines up with the name field: kept at its template place with
  // that width, it would reach past the right edge.
  rc = dialog_layout::ChildRect(*this, IDC_DATA_FILE_STATISTICS);
  // The list also takes the remaining height, from its template top down to the bottom margin.
  m_statistics.SetWindowPos(nullptr, kMargin, rc.top, cx - 2 * kMargin, cy - rc.top - kMargin, flags);
}
