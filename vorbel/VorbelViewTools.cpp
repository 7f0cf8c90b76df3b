// The main view's other whole-file commands: backup and restore, CSV export
// and import of a modification dataset, the dump, the cloud sync, the data
// file's information; the task
// commands it hands to the outline page, paging on the to-do page, and the
// rules that enable them.
#include "vorbel/VorbelView.h"
#include "vorbel/VorbelDoc.h"
#include "vorbel/VorbelViewSupport.h"

#include "app/AppContext.h"
#include "app/JobScope.h"
#include "exchange/CsvDataset.h"
#include "exchange/DBUpdater.h"
#include "exchange/DiffExtractor.h"
#include "exchange/SyncDataProvider.h"
#include "inetsync/FormSubmitter.h"
#include "inetsync/InetSyncDataFile.h"
#include "inetsync/InetSyncPerformer.h"
#include "model/InetSyncItem.h"
#include "model/PlaceItems.h"
#include "model/TodoTree.h"
#include "model/UndoManager.h"
#include "platform/base/Bstr.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinThread.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Path.h"
#include "resources/include/file_commands.rh"
#include "resources/include/options.rh"
#include "resources/include/outline_page.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"
#include "storage/TextFile.h"
#include "ui/dialogs/DlgDataFileInfo.h"
#include "ui/dialogs/DlgOptions.h"
#include "ui/pages/DlgPageOutline.h"
#include "ui/pages/DlgPageTodo.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace {

// Shared by the save dialog of the CSV export and the dump and by the open dialog of the CSV
// import; the first entry, text files, is the one shown at the start.
constexpr const TCHAR* kTextFilter = u"Text Files (*.txt)|*.txt|CSV Files (*.csv)|*.csv|All Files (*.*)|*.*||";

// True for a folder as well as a file. A null path counts as absent, which OnFileRestore relies
// on, and so does a path whose attributes cannot be read.
BOOL PathExists(LPCTSTR path) { return path != nullptr && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

// A save dialog for a dataset text file; empty when cancelled.
CString ChooseTextFileToSave(CWnd* parent) {
  // A name typed without an extension gets .txt. The overwrite question is asked by the dialog, so
  // ExtractToFile can delete an old file without asking again.
  CFileDialog dialog(FALSE, u"txt", nullptr, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, kTextFilter, parent);
  return dialog.DoModal() == IDOK ? dialog.GetPathName() : CString();
}

// Runs an extraction into `path`, which the user chose to replace: the
// extractor appends, so an old file would otherwise keep its content first.
void ExtractToFile(CDataProvider* provider, LPCTSTR path, const std::function<BOOL(CDiffExtractor&)>& run) {
  // The frame common to the CSV export and the dump, which differ only in the extractor call they
  // pass as `run`. It is called before this function returns, so it may use the caller's locals.
  CJobScope job;
  CWaitCursorScope wait;
  std::unique_ptr<CSyncDataProvider> sync(CSyncDataProvider::CreateFromDataProvider(provider, FALSE));
  if (sync == nullptr) {
    GetLog()->Error(u"No sync data provider for the open file; nothing written to %s.", path);
    return;
  }
  // Done only after the sync provider exists: if that cannot be had, the old file is still there
  // untouched.
  if (PathExists(path) && !DeleteFile(path)) {
    GetLog()->Error(u"%s cannot be replaced (error %u).", path, GetLastError());
    return;
  }
  CDiffExtractor extractor(sync.get(), path, nullptr);
  if (!run(extractor)) GetLog()->Error(u"Writing %s failed: %s", path, static_cast<LPCTSTR>(extractor.GetLastErrorText()));
}

// Why the file cannot be imported in the chosen encoding; empty when it can.
// Read in the other encoding, its section lines come out as nothing or as
// characters no section name has; a line that is not text in the encoding
// would be stored with U+FFFD in place of what it held.
CString WhyNotImportable(LPCTSTR path, BOOL utf8) {
  // Looks for a first section with a plausible name, which shows that the encoding fits, and then
  // for a line that is not valid text. Example: the UTF8 letters `Ab` are the bytes 0x41 0x62,
  // which read as little-endian UTF-16 make the single character U+6241, so no plausible name
  // turns up.
  const std::u16string shown = platform::ShownPath(path);
  LPCTSTR encoding = utf8 ? u"UTF8" : u"UNICODE";
  CString why;
  CTextFile file(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  file.SetUTF8(utf8);
  for (bool named = false; !named;) {
    CCsvDataset section(&file);
    const std::u16string_view name(section.GetName().GetString(), static_cast<size_t>(section.GetName().GetLength()));
    // This test must come before the one below: all_of is true for an empty range, so an empty
    // name would pass as a plausible one. It is also what ends the loop when no section is left.
    if (name.empty()) {
      why.Format(u"Nothing was read from `%s`: it holds no data as %s text. Nothing was imported.\n\nPlease check "
                 u"that it is an exported file and try the other encoding.",
                 shown.c_str(), encoding);
      return why;
    }
    // Only ASCII letters, digits and dots count. A name with any other character, a space for
    // instance, sends the loop on to the next section.
    named = std::all_of(name.begin(), name.end(), [](char16_t c) {
      return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.';
    });
  }
  // Zero means that no line is invalid; the text then stays empty, which the caller takes as leave
  // to import.
  if (const DWORD line = file.FindInvalidLine()) {
    why.Format(u"Nothing was read from `%s`: line %u is not valid %s text. Nothing was imported.\n\nPlease save "
               u"the file as UTF8 or UNICODE text and import it in that encoding.",
               shown.c_str(), line, encoding);
  }
  return why;
}

// The file holds what a job wrote, the lists what was there before: the job
// lasts until the reload it posts has taken that in.
void PostReload(CVorbelView* view, CJobScope job) {
  // The job is taken by value, so callers move theirs in. Their own scope then no longer ends the
  // job when the command returns, and it lasts until the reload.
  CJobScope::PostReload(CommandOwnerWindow(view), ID_FILE_REFRESH, std::move(job));
}

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

}  // namespace

// --- backup and restore ---------------------------------------------------------

void CVorbelView::OnFileBackup() {
  CDataProvider* provider = GetAppContext().GetProvider();
  if (provider == nullptr) return;
  CBstr path(provider->GetBackupFileName());
  // Without a name there is nothing to ask about or to show, so the command fails before anything
  // is touched.
  if (path.Get() == nullptr) {
    CheckResultById(E_FAIL, IDS_BACKUP_FAILED, 0);
    return;
  }
  // Asked only when a backup is already there. No and Cancel both leave it as it is.
  if (PathExists(path.Get()) &&
      CommandMessageBox(this, FormatWithPath(IDS_BACKUP_OVERWRITE, path.Get()), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
    return;
  HRESULT hr;
  {
    // The inner block ends the job and the wait cursor before any of the boxes below comes up.
    CJobScope job;
    CWaitCursorScope wait;
    hr = provider->Backup();
  }
  if (FAILED(hr)) {
    ReportCommandFailure(hr, IDS_BACKUP_FAILED, provider->GetFilePath());
    return;
  }
  CommandMessageBox(this, FormatWithPath(IDS_BACKUP_DONE, path.Get()), MB_OK | MB_ICONINFORMATION);
  CommandMessageBox(this, LoadText(IDS_BACKUP_RESTORE_HINT), MB_OK | MB_ICONINFORMATION);
}

void CVorbelView::OnFileRestore() {
  CDataProvider* provider = GetAppContext().GetProvider();
  if (provider == nullptr) return;
  CBstr path(provider->GetBackupFileName());
  // Also reached with a null path, for which PathExists is false; the message then gets an empty
  // path in its place.
  if (!PathExists(path.Get())) {
    CommandMessageBox(this, FormatWithPath(IDS_RESTORE_NO_BACKUP, path.Get() != nullptr ? path.Get() : u""),
                  MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (CommandMessageBox(this, LoadText(IDS_RESTORE_CONFIRM), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return;
  // Outside the inner block, unlike in OnFileBackup: after a successful restore the job has to
  // last past the message box and go with the reload. On failure it ends at the return.
  CJobScope job;
  HRESULT hr;
  {
    CWaitCursorScope wait;
    hr = provider->Restore();
  }
  if (FAILED(hr)) {
    ReportCommandFailure(hr, IDS_RESTORE_FAILED, provider->GetFilePath());
    return;
  }
  CommandMessageBox(this, FormatWithPath(IDS_RESTORE_DONE, path.Get()), MB_OK | MB_ICONINFORMATION);
  // The lists in memory still show the file as it was before the restore; the reload brings in the
  // restored content.
  PostReload(this, std::move(job));
}

// --- CSV datasets and the dump ---------------------------------------------------

void CVorbelView::OnExportCsv() {
  CDataProvider* provider = GetAppContext().GetProvider();
  if (provider == nullptr) return;
  const CString path = ChooseTextFileToSave(this);
  if (path.IsEmpty()) return;
  // Asked after the file has been chosen, and with no Cancel: either answer goes on to write.
  const int answer = CommandMessageBox(this, u"Save as UNICODE? Please tap 'Yes' for UNICODE or 'No' for UTF8.",
                                       MB_YESNO | MB_ICONQUESTION, u"Select output encoding");
  // The question is about UNICODE and the flag about UTF8, so Yes gives FALSE. OnImportCsv turns
  // its answer round in the same way.
  const BOOL utf8 = answer == IDYES ? FALSE : TRUE;
  ExtractToFile(provider, path, [utf8](CDiffExtractor& extractor) {
    return extractor.GetModified(0, nullptr, nullptr, utf8, 0);
  });
}

void CVorbelView::OnImportCsv() {
  CAppContext& context = GetAppContext();
  CDataProvider* provider = context.GetProvider();
  if (provider == nullptr) return;
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, kTextFilter,
                     this);
  if (dialog.DoModal() != IDOK) return;
  const int answer =
      CommandMessageBox(this,
                        u"Is the input file UNICODE? Please tap 'Yes' for UNICODE, 'No' for UTF8 or 'Cancel' to "
                        u"abort the operation.",
                        MB_YESNOCANCEL | MB_ICONQUESTION, u"Select input encoding");
  // Cancel ends the command here, before the file is read or anything is changed.
  if (answer != IDYES && answer != IDNO) return;
  const BOOL utf8 = answer == IDNO ? TRUE : FALSE;
  // Checked ahead of the job and the undo history, so a file that is refused costs the user
  // nothing.
  const CString why = WhyNotImportable(dialog.GetPathName(), utf8);
  if (!why.IsEmpty()) {
    CommandMessageBox(this, why, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  CJobScope job;
  // The history goes before the first change is applied, and it stays gone if the import stops
  // early.
  if (CUndoManager* undo = context.GetUndoManager()) undo->Clear();
  {
    CWaitCursorScope wait;
    std::unique_ptr<CSyncDataProvider> sync(CSyncDataProvider::CreateFromDataProvider(provider, FALSE));
    if (sync == nullptr) {
      GetLog()->Error(u"No sync data provider for the open file; %s not applied.", static_cast<LPCTSTR>(dialog.GetPathName()));
      // Nothing has been applied at this point, so no reload is posted and the job simply ends.
      return;
    }
    CDBUpdater updater(sync.get(), dialog.GetPathName(), CDBUpdater::kBidirectional, 0, 0, utf8, nullptr);
    // A failure is logged but does not return: what was applied before the stop may be in the
    // file, so the reload below is needed in both cases. The inner block also ends the updater and
    // the sync provider before it is posted.
    if (!updater.ApplyModifications(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, 0, nullptr, nullptr, nullptr, nullptr)) {
      GetLog()->Error(u"Applying %s stopped part-way.", static_cast<LPCTSTR>(dialog.GetPathName()));
    }
  }
  PostReload(this, std::move(job));
}

void CVorbelView::OnDumpData() {
  CDataProvider* provider = GetAppContext().GetProvider();
  if (provider == nullptr) return;
  const CString path = ChooseTextFileToSave(this);
  if (path.IsEmpty()) return;
  // No encoding is asked for, as DumpDatabase takes none; otherwise the path is that of
  // OnExportCsv.
  ExtractToFile(provider, path, [](CDiffExtractor& extractor) { return extractor.DumpDatabase(); });
}

// --- cloud sync --------------------------------------------------------------------

void CVorbelView::OnFileInetSync() {
  CLog* log = GetLog();
  // Enter and Leave must stay paired, which is why the early return below writes its own Leave.
  log->Enter(u"OnFileInetSync()");
  CAppContext& context = GetAppContext();
  CAppSettings& settings = context.GetSettings();
  CDataProvider* provider = context.GetProvider();
  if (provider == nullptr) {
    log->Leave(u"OnFileInetSync()");
    return;
  }
  std::unique_ptr<CIHttpTransport> transport(new (std::nothrow) CFormSubmitter());
  CInetSyncPerformer performer(provider, std::move(transport));
  // With no user ID set the performer is not even asked for an item; both cases lead to the offer
  // to open the options.
  CInetSyncItem* item = settings.m_strUID.IsEmpty() ? nullptr : performer.GetCurrentSyncItem();
  if (item == nullptr) {
    if (CommandMessageBox(this, LoadText(IDS_INETSYNC_NOT_CONFIGURED), MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES) {
      CString page;
      // The options dialog is given the page to open by its caption, so the caption comes from the
      // resources rather than being spelled out here.
      page.LoadString(IDS_OPTIONS_INETSYNC);
      CDlgOptions dialog(SysAllocString(page), AfxGetMainWnd());
      dialog.DoModal();
    }
  } else if (performer.IsServerReady()) {
    CInetSyncDataFile serverFile;
    serverFile.CopyFromSyncItem(*item);
    performer.SetDataFormat(settings.m_strDataFormat);
    // Begun only once the server is ready, so the question and the options dialog above run
    // without a job.
    CJobScope job;
    BOOL remoteChanges = FALSE;
    const BOOL result = performer.SynchronizeAsync(settings.m_strUID, settings.m_strPWD, settings.m_strProxyUID,
                                                   settings.m_strProxyPWD, serverFile, item,
                                                   item->GetLastConflRes(), item->GetLastDirection(), &remoteChanges);
    log->Write(u"SynchronizeAsync() = %i, bRemoteModsApplied: %i", result, remoteChanges);
    // Decided by the applied changes alone, not by the result: a sync that failed after changing
    // the file still needs the reload. Without changes the job ends with this block.
    if (remoteChanges) PostReload(this, std::move(job));
  }
  log->Leave(u"OnFileInetSync()");
}

void CVorbelView::OnDatabaseInfo() {
  CDlgDataFileInfo dialog(this);
  dialog.DoModal();
}

// --- commands for the pages -----------------------------------------------------------

void CVorbelView::OnNewTask() {
  // Does nothing when the first page is of another type or has no window. Whether the page is the
  // shown one is not tested here.
  if (auto* outline = dynamic_cast<CDlgPageOutline*>(GetOutlinePage()); outline && outline->m_hWnd)
    outline->NewTask();
}

void CVorbelView::OnNewSubtask() {
  if (auto* outline = dynamic_cast<CDlgPageOutline*>(GetOutlinePage()); outline && outline->m_hWnd)
    outline->NewSubtask();
}

void CVorbelView::OnDeleteTask() {
  CWnd* outline = GetOutlinePage();
  // Sent as a command, so the page needs no particular type, unlike in OnNewTask. SendMessage
  // returns once the page has handled it.
  if (outline != nullptr && outline->m_hWnd != nullptr) outline->SendMessage(WM_COMMAND, ID_OUTLINE_DELETE_TASK, 0);
}

void CVorbelView::OnTodoPaging(UINT nID) {
  CWnd* todo = GetTodoPage();
  // The command ID is passed on unchanged, but only while the to-do page is the active one.
  if (todo != nullptr && todo->m_hWnd != nullptr && m_pActivePage == todo) todo->SendMessage(WM_COMMAND, nID, 0);
}

void CVorbelView::OnUpdateProviderOpen(CCmdUI* pCmdUI) { pCmdUI->Enable(GetAppContext().GetProvider() != nullptr); }

void CVorbelView::OnUpdateFileExport(CCmdUI* pCmdUI) {
  CAppContext& context = GetAppContext();
  CTodoTree* tree = context.GetTodoTree();
  CPlaceItems* places = context.GetPlaces();
  // A file with a single context and no tasks can be exported; one with neither cannot. The null
  // tests come first because the counts are read through the same pointers.
  pCmdUI->Enable(context.GetProvider() != nullptr && tree != nullptr && places != nullptr &&
                 (places->GetCount() > 0 || tree->GetCount() > 0));
}

void CVorbelView::OnUpdateOutlineShown(CCmdUI* pCmdUI) {
  // The null test is needed: with no outline page and no active page both pointers are null and
  // would compare equal, enabling the command with nothing shown.
  pCmdUI->Enable(m_pActivePage != nullptr && m_pActivePage == GetOutlinePage());
}

void CVorbelView::OnUpdateOutlineTaskChosen(CCmdUI* pCmdUI) {
  // Goes by the item ID the application remembers, not by asking the page for its selection; zero
  // or less means that no task is chosen.
  pCmdUI->Enable(m_pActivePage != nullptr && m_pActivePage == GetOutlinePage() &&
                 GetAppContext().GetRememberedOutlineItemID() > 0);
}
