/*
 * Drives an options page that pairs the open data file with a file on the sync server and runs the
 * synchronization. The file list and m_entries go together: the list holds raw pointers to entries
 * that m_entries owns, so both are filled by AddEntry and emptied by ClearFileList. A refresh
 * stores the credentials, asks the server for its files and matches them to the stored pairings. A
 * change in one of the three lists goes through SaveSelection, which makes or updates the pairing
 * and stores it. UpdateControls then enables the buttons that the fields and the selected entry
 * allow.
 */
#include "ui/dialogs/PnlOptionsInetSync.h"

#include "app/AppContext.h"
#include "app/AppSettings.h"
#include "app/JobScope.h"
#include "inetsync/FormSubmitter.h"
#include "inetsync/InetSyncPerformer.h"
#include "model/DateUtils.h"
#include "model/InetSyncItem.h"
#include "model/InetSyncItems.h"
#include "platform/base/Locale.h"
#include "platform/base/OleDateTime.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/WinThread.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "resources/include/options_inetsync.rh"
#include "resources/include/outline_page.rh"
#include "storage/DataProvider.h"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/DlgInfo.h"
#include "ui/dialogs/DlgOptions.h"
#include "ui/dialogs/OptionsPageLayout.h"

#include <algorithm>

namespace {

constexpr int kGap = 5;

// A new[] copy for the settings' setters, which take their text over.
LPTSTR NewCopy(const CString& text) {
  // One element more than the length, so that the copy below takes the terminating zero along:
  // "abc" needs 4.
  auto* copy = new TCHAR[static_cast<size_t>(text.GetLength()) + 1];
  std::char_traits<TCHAR>::copy(copy, text.GetString(), static_cast<size_t>(text.GetLength()) + 1);
  return copy;
}

// Joins the date and the time in the user's locale formats. The value is shown as it is, with no
// time zone shift, and a date that cannot be converted gives an empty string.
CString FormatLocalDateTime(DATE date) {
  SYSTEMTIME st{};
  if (!COleDateTime(date).GetAsSystemTime(st)) return CString();
  TCHAR day[128] = {};
  TCHAR time[128] = {};
  GetDateFormat(LOCALE_USER_DEFAULT, 0, &st, nullptr, day, 128);
  GetTimeFormat(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 128);
  return CString(day) + u" " + time;
}

// Gives null while there is no main window, so callers need no check of their own before asking
// for the handle.
HWND MainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPnlOptionsInetSync, CScrollDialog)
  ON_EN_CHANGE(IDC_INETSYNC_LOGIN, &CPnlOptionsInetSync::OnCredentialsChange)
  ON_EN_CHANGE(IDC_INETSYNC_PASSWORD, &CPnlOptionsInetSync::OnCredentialsChange)
  ON_BN_CLICKED(IDC_INETSYNC_REFRESH, &CPnlOptionsInetSync::OnRefreshFileList)
  ON_BN_CLICKED(IDC_INETSYNC_PROPERTIES, &CPnlOptionsInetSync::OnProperties)
  ON_CBN_SELCHANGE(IDC_INETSYNC_FILE, &CPnlOptionsInetSync::OnServerFileChange)
  ON_BN_CLICKED(IDC_INETSYNC_SYNCHRONIZE, &CPnlOptionsInetSync::OnSynchronize)
  ON_BN_CLICKED(IDC_INETSYNC_RESYNC, &CPnlOptionsInetSync::OnReSynchronize)
  ON_CBN_SELCHANGE(IDC_INETSYNC_CONFLICT, &CPnlOptionsInetSync::OnConflictChange)
  ON_CBN_SELCHANGE(IDC_INETSYNC_DIRECTION, &CPnlOptionsInetSync::OnDirectionChange)
END_MESSAGE_MAP()

CPnlOptionsInetSync::CPnlOptionsInetSync(CWnd* pParent) : CScrollDialog(IDD_PNL_OPTIONS_INETSYNC, pParent) {
  for (CMyComboBox* list : {&m_file, &m_direction, &m_conflict}) list->SetNumeric(FALSE);
}

CPnlOptionsInetSync::~CPnlOptionsInetSync() = default;

// --- the lists' values ---------------------------------------------------------

LONG CPnlOptionsInetSync::DirectionFromIndex(int index) {
  // Index 0 and -1 (nothing selected) both end in the default, so an empty selection means sending
  // and receiving.
  switch (index) {
    case 1:
      return INETSYNC_SEND_ONLY;
    case 2:
      return INETSYNC_RECEIVE_ONLY;
    default:
      return INETSYNC_SEND_RECEIVE;
  }
}

int CPnlOptionsInetSync::IndexFromDirection(LONG direction) {
  return direction == INETSYNC_SEND_ONLY ? 1 : direction == INETSYNC_RECEIVE_ONLY ? 2 : 0;
}

// The list order is the reverse of the stored values: index 0 stores 1 and index 1 stores 0. No
// selection (-1) also stores 1.
LONG CPnlOptionsInetSync::ConflictRuleFromIndex(int index) { return index != 1 ? 1 : 0; }

// The inverse of ConflictRuleFromIndex for 0 and 1. Another stored value shows as index 1, and is
// written back as 0 at the next save.
int CPnlOptionsInetSync::IndexFromConflictRule(LONG rule) { return rule == 1 ? 0 : 1; }

CString CPnlOptionsInetSync::PropertiesText(const CInetSyncDataFile& file, const CInetSyncItem* item, DATE now) {
  CString text = u"Server file name:\r\n  " + file.Name + u"\r\n\r\n";
  text += u"Description:\r\n  " + (file.Description.IsEmpty() ? CString(u"<none>") : file.Description) + u"\r\n\r\n";
  // An OLE date counts days from 30 December 1899, so values up to 100 lie before mid-April 1900
  // and cannot be a real sync. A missing item gives 0.0 and takes the same "Never" branch.
  DATE last = item != nullptr ? item->GetLastSyncDate().m_dt : 0.0;
  if (last > 100.0) {
    text += u"Last sync'ed on:\r\n  " + FormatLocalDateTime(last) + u"\r\n(" +
            FormatDuration(now - last, TRUE, TRUE, FALSE, FALSE, 0) + u" ago)\r\n\r\n";
  } else {
    text += u"Last sync'ed:\r\n  Never";
  }
  return text;
}

// --- the window ------------------------------------------------------------------

void CPnlOptionsInetSync::DoDataExchange(CDataExchange* pDX) {
  CScrollDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_INETSYNC_LOGIN_LABEL, m_loginLabel);
  DDX_Control(pDX, IDC_INETSYNC_LOGIN, m_login);
  DDX_Control(pDX, IDC_INETSYNC_PASSWORD_LABEL, m_passwordLabel);
  DDX_Control(pDX, IDC_INETSYNC_PASSWORD, m_password);
  DDX_Control(pDX, IDC_INETSYNC_SAVE_CREDENTIALS, m_saveCredentials);
  DDX_Control(pDX, IDC_INETSYNC_FILE_LABEL, m_fileLabel);
  DDX_Control(pDX, IDC_INETSYNC_FILE, m_file);
  DDX_Control(pDX, IDC_INETSYNC_REFRESH, m_refresh);
  DDX_Control(pDX, IDC_INETSYNC_PROPERTIES, m_properties);
  DDX_Control(pDX, IDC_INETSYNC_DIRECTION_LABEL, m_directionLabel);
  DDX_Control(pDX, IDC_INETSYNC_DIRECTION, m_direction);
  DDX_Control(pDX, IDC_INETSYNC_CONFLICT_LABEL, m_conflictLabel);
  DDX_Control(pDX, IDC_INETSYNC_CONFLICT, m_conflict);
  DDX_Control(pDX, IDC_INETSYNC_SYNCHRONIZE, m_synchronize);
  DDX_Control(pDX, IDCANCEL, m_cancel);
  DDX_Control(pDX, IDC_INETSYNC_RESYNC, m_resync);
}

BOOL CPnlOptionsInetSync::OnInitDialog() {
  // The base call comes first because it runs DoDataExchange, which attaches the members to their
  // controls; the SetCurSel and SetWindowText calls below need those windows.
  CScrollDialog::OnInitDialog();
  // The performer works on the data file open when the page is made.
  if (!m_pPerformer) {
    m_pPerformer = std::make_unique<CInetSyncPerformer>(GetAppContext().GetProvider(),
                                                         std::make_unique<CFormSubmitter>());
  }
  // Starting values for a data file without a pairing; SelectRules replaces the first two below
  // when there is one.
  m_conflict.SetCurSel(0);
  m_direction.SetCurSel(0);
  m_file.SetCurSel(0);

  CAppSettings& settings = GetAppContext().GetSettings();
  m_login.SetWindowText(settings.GetUID());
  m_password.SetWindowText(settings.GetPWD());
  m_saveCredentials.SetCheck(settings.m_bSaveCredentials ? BST_CHECKED : BST_UNCHECKED);

  // Shows the stored pairing without asking the server: the entry's file is rebuilt from the item.
  // The entry borrows the item and owns just the file.
  if (CInetSyncItem* current = m_pPerformer->GetCurrentSyncItem()) {
    auto entry = std::make_unique<InetSyncFileEntry>();
    entry->file = std::make_unique<CInetSyncDataFile>();
    entry->file->CopyFromSyncItem(*current);
    entry->item = current;
    AddEntry(std::move(entry), true);
    SelectRules(*current);
  }
  UpdateControls();
  UpdateScrollRange();
  m_bReady = TRUE;
  // LayOutChildren returns at once until this is set, so no control is moved before the page is
  // filled.
  m_bInitialized = TRUE;
  return TRUE;
}

// The entries go while the list window still exists, so it can be emptied before its pointers lose
// their targets.
BOOL CPnlOptionsInetSync::DestroyWindow() {
  ClearFileList();
  return CScrollDialog::DestroyWindow();
}

// A control without a window reads as empty text, so callers must not take an empty result for
// something the person typed.
CString CPnlOptionsInetSync::FieldText(const CWnd& field) const {
  CString text;
  if (field.GetSafeHwnd() != nullptr) field.GetWindowText(text);
  return text;
}

// Refresh needs a login and a password; properties and synchronize also need a selected file.
// Resync works without credentials, since it changes the stored pairing and does not contact the
// server, but it needs an entry that has one. With both fields filled and a file not yet paired,
// everything but resync is enabled.
void CPnlOptionsInetSync::UpdateControls() {
  if (m_login.GetSafeHwnd() == nullptr) return;
  const bool credentials = m_login.GetWindowTextLength() > 0 && m_password.GetWindowTextLength() > 0;
  InetSyncFileEntry* entry = SelectedEntry();
  const bool file = entry != nullptr && entry->file != nullptr;
  m_refresh.EnableWindow(credentials);
  m_properties.EnableWindow(credentials && file);
  m_synchronize.EnableWindow(credentials && file);
  m_resync.EnableWindow(file && entry->item != nullptr);
}

void CPnlOptionsInetSync::OnCredentialsChange() { UpdateControls(); }

// --- the server-file list --------------------------------------------------------

void CPnlOptionsInetSync::AddEntry(std::unique_ptr<InetSyncFileEntry> entry, bool select) {
  // The entry must hold a file. If the list refuses the text, the entry is freed on return and
  // neither side keeps a trace of it.
  int index = m_file.AddString(entry->file->Name);
  if (index < 0) return;
  // The raw pointer is stored before the move empties `entry`. It stays valid when m_entries
  // grows, because the vector then moves the unique_ptrs and not the entries they own.
  m_file.SetItemDataPtr(index, entry.get());
  m_entries.push_back(std::move(entry));
  if (select) m_file.SetCurSel(index);
}

// The result is borrowed from m_entries and dangles after ClearFileList, so it must not be kept
// across a refill. The -1 tested below is the combo box's error value, which would otherwise pass
// for a pointer.
CPnlOptionsInetSync::InetSyncFileEntry* CPnlOptionsInetSync::SelectedEntry() const {
  if (m_file.GetSafeHwnd() == nullptr) return nullptr;
  int index = m_file.GetCurSel();
  if (index < 0) return nullptr;
  void* data = m_file.GetItemDataPtr(index);
  return data == reinterpret_cast<void*>(-1) ? nullptr : static_cast<InetSyncFileEntry*>(data);
}

// Setting a selection from code sends no CBN_SELCHANGE, so showing a pairing's rules does not lead
// back into SaveSelection.
void CPnlOptionsInetSync::SelectRules(const CInetSyncItem& item) {
  m_conflict.SetCurSel(IndexFromConflictRule(item.GetLastConflRes()));
  m_direction.SetCurSel(IndexFromDirection(item.GetLastDirection()));
}

void CPnlOptionsInetSync::ClearFileList() {
  // The list is emptied before the entries are freed; the other way round it would hold dangling
  // pointers for a moment.
  if (m_file.GetSafeHwnd() != nullptr) m_file.ResetContent();
  m_entries.clear();
}

void CPnlOptionsInetSync::FillFileList() {
  // The server is asked on this thread: the person sees it is busy.
  CAppContext& context = GetAppContext();
  CWaitCursorScope wait(context);
  // Emptied before the server is asked, so a server that is not ready, or missing credentials,
  // leaves an empty list rather than an outdated one.
  ClearFileList();
  if (m_pPerformer && m_pPerformer->IsServerReady()) {
    CInetSyncItems* items = m_pPerformer->GetSyncItems();
    CInetSyncItem* current = m_pPerformer->GetCurrentSyncItem();
    CString login = FieldText(m_login);
    CString password = FieldText(m_password);
    if (!login.IsEmpty() && !password.IsEmpty()) {
      CAppSettings& settings = context.GetSettings();
      std::unique_ptr<CInetSyncDataFiles> files =
          m_pPerformer->GetFileList(login, password, settings.m_strProxyUID, settings.m_strProxyPWD);
      // Stands in for a null result, so a failed request runs the loop zero times.
      CInetSyncDataFiles none;
      for (auto& file : files ? *files : none) {
        auto entry = std::make_unique<InetSyncFileEntry>();
        // Finds the stored pairing for this server and file. A null item means the file is not
        // paired yet. The Uid has to be read here, before the next line moves the file into the
        // entry.
        entry->item = items != nullptr ? items->FindItem(m_pPerformer->GetServerKey(), file->Uid) : nullptr;
        entry->file = std::move(file);
        AddEntry(std::move(entry), false);
      }
    }
    // Selects the current pairing again and shows its rules. File UID and server must both match,
    // ignoring case, since one UID alone does not tell two servers apart. Without a match nothing
    // is selected, and UpdateControls disables the buttons that need a file.
    if (current != nullptr) {
      for (int i = 0; i < m_file.GetCount(); ++i) {
        auto* entry = static_cast<InetSyncFileEntry*>(m_file.GetItemDataPtr(i));
        if (entry->item != nullptr && entry->item->FileUID().CompareNoCase(current->FileUID()) == 0 &&
            entry->item->Server().CompareNoCase(current->Server()) == 0) {
          m_file.SetCurSel(i);
          SelectRules(*current);
          break;
        }
      }
    }
  }
  UpdateControls();
}

void CPnlOptionsInetSync::OnRefreshFileList() {
  // The check box goes into the settings first because StoreCredentials decides by that setting
  // whether the login and password are kept.
  GetAppContext().GetSettings().SetSaveCredentials(m_saveCredentials.GetCheck() == BST_CHECKED);
  StoreCredentials();
  FillFileList();
}

// --- the pairing -----------------------------------------------------------------

void CPnlOptionsInetSync::StoreCredentials() {
  CAppSettings& settings = GetAppContext().GetSettings();
  const CString login = FieldText(m_login);
  const CString password = FieldText(m_password);
  if (!settings.m_bSaveCredentials) {
    // Nothing of them stays in the registry: what an earlier choice stored
    // is cleared, and the fields serve this run of the program only.
    settings.SetUID(NewCopy(CString()));
    settings.SetPWD(NewCopy(CString()));
    settings.SaveInetSyncCredentials();
    // Set after the save, so these values live in memory only; before it, they would be written
    // out.
    settings.SetUID(NewCopy(login));
    settings.SetPWD(NewCopy(password));
    return;
  }
  settings.SetUID(NewCopy(login));
  settings.SetPWD(NewCopy(password));
  settings.SaveInetSyncCredentials();
}

void CPnlOptionsInetSync::SaveSelection() {
  // Without its window the page's fields read as empty, and StoreCredentials below would replace
  // the stored login and password with nothing.
  if (m_file.GetSafeHwnd() == nullptr) return;
  InetSyncFileEntry* entry = SelectedEntry();
  CDataProvider* provider = GetAppContext().GetProvider();
  if (m_pPerformer && entry != nullptr && entry->file != nullptr && provider != nullptr) {
    // Read before SetCurrentSyncItem replaces it; the warning below compares the old pairing with
    // the new one.
    CInetSyncItem* previous = m_pPerformer->GetCurrentSyncItem();
    CInetSyncItems* items = m_pPerformer->GetSyncItems();
    if (entry->item == nullptr && items != nullptr) {
      // First choice of this server file: a pairing is made from the server's data. The collection
      // takes it over, and the entry keeps a borrowed pointer.
      auto* item = new CInetSyncItem();
      item->SetServer(m_pPerformer->GetServerKey().AllocSysString());
      item->SetFileUID(entry->file->Uid.AllocSysString());
      item->SetFileName(entry->file->Name.AllocSysString());
      item->SetFileDescription(entry->file->Description.AllocSysString());
      items->Add(item);
      entry->item = item;
    }
    if (CInetSyncItem* item = entry->item) {
      // Both rules come from the lists as they stand now, whichever of the three lists was
      // changed.
      item->SetLastDirection(DirectionFromIndex(m_direction.GetCurSel()));
      item->SetLastConflRes(ConflictRuleFromIndex(m_conflict.GetCurSel()));
      // The ID is set only after a successful save. The item becomes the current one in either
      // case.
      if (SUCCEEDED(provider->SaveInetSyncItem(item))) item->SetID(1);
      m_pPerformer->SetCurrentSyncItem(item);
      // The message appears when the data file leaves a pairing that has already received data. A
      // pairing whose last receive stamp is 0 is left silently. The box only informs: the switch
      // is made by then.
      if (previous != nullptr && previous != item && previous->GetLastRecvTS() > 0) {
        CString text;
        text.LoadString(IDS_INETSYNC_OTHER_FILE);
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
      }
    }
  }
  StoreCredentials();
}

void CPnlOptionsInetSync::OnServerFileChange() {
  SaveSelection();
  // Needed after the save, which may have given the entry its first pairing and so made resync
  // possible.
  UpdateControls();
}

void CPnlOptionsInetSync::OnConflictChange() {
  SaveSelection();
  UpdateControls();
}

void CPnlOptionsInetSync::OnDirectionChange() {
  SaveSelection();
  UpdateControls();
}

void CPnlOptionsInetSync::OnProperties() {
  InetSyncFileEntry* entry = SelectedEntry();
  if (entry == nullptr || entry->file == nullptr) return;
  // Over the options dialog itself: a modal box belongs to a top-level window.
  CDlgInfo info(GetTopLevelParent());
  // The present time is passed in, so PropertiesText reads no clock itself and its "ago" part
  // depends on its arguments alone.
  info.SetText(PropertiesText(*entry->file, entry->item, COleDateTime::GetCurrentTime().m_dt));
  info.DoModal();
}

void CPnlOptionsInetSync::OnReSynchronize() {
  InetSyncFileEntry* entry = SelectedEntry();
  if (entry == nullptr || entry->file == nullptr || entry->item == nullptr) return;
  CString question;
  question.LoadString(IDS_INETSYNC_RESYNC_QUESTION);
  // No, Cancel and closing the box all leave the pairing untouched.
  if (AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return;
  // With both stamps at 0 the pairing counts as one that has never exchanged data; SaveSelection's
  // warning about leaving it stays away too.
  entry->item->SetLastSentTS(0);
  entry->item->SetLastRecvTS(0);
  if (CDataProvider* provider = GetAppContext().GetProvider()) {
    if (SUCCEEDED(provider->SaveInetSyncItem(entry->item))) entry->item->SetID(1);
  }
  CString done;
  done.LoadString(IDS_INETSYNC_RESYNC_DONE);
  AfxMessageBox(done, MB_OK);
}

void CPnlOptionsInetSync::OnSynchronize() {
  if (!m_pPerformer || !m_pPerformer->IsServerReady()) return;
  const CString login = FieldText(m_login);
  const CString password = FieldText(m_password);
  InetSyncFileEntry* entry = SelectedEntry();
  if (entry == nullptr || entry->file == nullptr) return;
  // In the Options dialog, what the person changed on its pages is stored
  // first, as OK stores it: the run carries it, and whatever the run does,
  // no change is dropped without a word.
  CDlgOptions* options = OptionsDialog();
  if (options != nullptr && !options->StoreChanges()) return;
  // Owns a pairing made for this run until it is known to be stored; on an early return or a
  // failed run it is freed by itself.
  std::unique_ptr<CInetSyncItem> made;
  // Read after StoreChanges, so a pairing attached to the entry by then is used instead of a
  // second one being made.
  CInetSyncItem* item = entry->item;
  if (item == nullptr) {
    made = std::make_unique<CInetSyncItem>();
    made->SetFileUID(entry->file->Uid.AllocSysString());
    made->SetFileName(entry->file->Name.AllocSysString());
    made->SetFileDescription(entry->file->Description.AllocSysString());
    item = made.get();
  }
  // Lives from before the run and is moved on to whoever does the reload, so the job does not end
  // between the two.
  CJobScope job;
  BOOL remote = FALSE;
  BOOL ok = m_pPerformer->SynchronizeAsync(login, password, u"", u"", *entry->file, item,
                                           ConflictRuleFromIndex(m_conflict.GetCurSel()),
                                           DirectionFromIndex(m_direction.GetCurSel()), &remote);
  // A pairing the run stored joins the performer's; one it did not is dropped.
  if (made && !made->IsNew()) {
    if (CInetSyncItems* items = m_pPerformer->GetSyncItems()) {
      // The entry takes its pointer before release() empties `made`. Without a collection neither
      // happens: the item is freed on return and the entry stays unpaired.
      entry->item = made.get();
      items->Add(made.release());
    }
  }
  UpdateControls();
  // A run that succeeded ends the Options dialog as its OK does (no empty
  // page stays behind); a page on its own ends as by its Cancel. The
  // server's changes, also those of a run that failed after applying them,
  // are read in again: the Options dialog does it when it ends.
  if (options != nullptr) {
    options->OnSyncRunEnded(ok, remote, std::move(job));
    return;
  }
  // Closes the page only when it is a window of its own. As a child of some other parent it stays
  // open, yet the reload below is still posted.
  if (ok && (GetStyle() & WS_CHILD) == 0) CScrollDialog::OnCancel();
  if (remote) CJobScope::PostReload(MainWindow(), ID_OUTLINE_REFRESH_DOCUMENT, std::move(job));
}

// Gives null for a page on its own and for one inside another kind of parent. FromHandlePermanent
// makes no temporary wrapper, so the cast sees the real dialog object or null.
CDlgOptions* CPnlOptionsInetSync::OptionsDialog() const {
  if (m_hWnd == nullptr || (GetStyle() & WS_CHILD) == 0) return nullptr;
  return dynamic_cast<CDlgOptions*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
}

// --- layout ----------------------------------------------------------------------

void CPnlOptionsInetSync::LayOutChildren(int width) {
  if (!m_bInitialized) return;
  const int labelWidth = m_loginLabel.GetSafeHwnd() != nullptr
                             ? dialog_layout::ChildRect(*this, IDC_INETSYNC_LOGIN_LABEL).right -
                                   dialog_layout::ChildRect(*this, IDC_INETSYNC_LOGIN_LABEL).left
                             : 0;
  const RECT refresh = dialog_layout::ChildRect(*this, IDC_INETSYNC_REFRESH);
  const int buttonWidth = refresh.right - refresh.left;
  // The first row keeps its present top and the others are stacked below it, so repeated layouts
  // do not drift.
  int top = dialog_layout::ChildRect(*this, IDC_INETSYNC_LOGIN_LABEL).top;

  struct Place {
    int id;
    int left;
    int width;
    int height = -1;  // -1: its own
  };
  // Lays out one row at `top` and moves `top` below it.
  auto row = [&](std::initializer_list<Place> places) {
    int rowHeight = 0;
    for (const Place& place : places) {
      HWND control = ::GetDlgItem(m_hWnd, place.id);
      if (control == nullptr) continue;
      const RECT rc = dialog_layout::ChildRect(*this, place.id);
      const int own = rc.bottom - rc.top;
      // The tallest control sets the step to the next row: heights of 20 and 24 move `top` by 24 +
      // 5 = 29. Controls that do not exist are skipped.
      rowHeight = std::max(rowHeight, own);
      ::SetWindowPos(control, nullptr, place.left, top, place.width, place.height >= 0 ? place.height : own,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    top += rowHeight + kGap;
  };
  // A drop-down list's own height is its closed part; its window also holds the list.
  auto listRow = [&](int id) {
    HWND control = ::GetDlgItem(m_hWnd, id);
    if (control == nullptr) return;
    // Item -1 asks for the height of the closed field. With 18, the next row starts 18 + 2 + 5 =
    // 25 lower, although the window itself is made DropHeight() tall.
    const int closed = static_cast<int>(::SendMessage(control, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + 2;
    ::SetWindowPos(control, nullptr, kGap, top, width - 2 * kGap, dialog_layout::DropHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
    top += closed + kGap;
  };

  // The 10 is the gap at both sides. With a width of 240 and a label of 60, the label covers 5 to
  // 65 and the field 65 to 235.
  row({{IDC_INETSYNC_LOGIN_LABEL, kGap, labelWidth}, {IDC_INETSYNC_LOGIN, labelWidth + kGap, width - labelWidth - 10}});
  row({{IDC_INETSYNC_PASSWORD_LABEL, kGap, labelWidth},
       {IDC_INETSYNC_PASSWORD, labelWidth + kGap, width - labelWidth - 10}});
  // A hidden check box gets no row, so the file list moves up and leaves no hole.
  if (m_saveCredentials.GetSafeHwnd() != nullptr && m_saveCredentials.IsWindowVisible())
    row({{IDC_INETSYNC_SAVE_CREDENTIALS, labelWidth + kGap, width - labelWidth - kGap}});
  row({{IDC_INETSYNC_FILE_LABEL, kGap, width - 10}});
  listRow(IDC_INETSYNC_FILE);
  // Placed from the right edge: with a width of 240 and buttons of 60, refresh covers 110 to 170
  // and properties 175 to 235.
  row({{IDC_INETSYNC_REFRESH, width - 2 * (buttonWidth + kGap), buttonWidth},
       {IDC_INETSYNC_PROPERTIES, width - buttonWidth - kGap, buttonWidth}});
  row({{IDC_INETSYNC_DIRECTION_LABEL, kGap, width - 10}});
  listRow(IDC_INETSYNC_DIRECTION);
  row({{IDC_INETSYNC_CONFLICT_LABEL, kGap, width - 10}});
  listRow(IDC_INETSYNC_CONFLICT);
  // Resync keeps its own width, while the other buttons take that of the refresh button.
  const RECT resync = dialog_layout::ChildRect(*this, IDC_INETSYNC_RESYNC);
  const int resyncWidth = resync.right - resync.left;
  row({{IDC_INETSYNC_SYNCHRONIZE, width - 2 * (buttonWidth + kGap), buttonWidth},
       {IDCANCEL, width - buttonWidth - kGap, buttonWidth},
       {IDC_INETSYNC_RESYNC, width - resyncWidth - kGap, resyncWidth}});
  UpdateScrollRange();
}
