// The main view's XML import and export: the worker procedures, the
// progress window they run behind, and the save of an import into the open
// file in one transaction.
#include "vorbel/VorbelView.h"
#include "vorbel/VorbelViewSupport.h"

#include "app/AppContext.h"
#include "app/JobScope.h"
#include "inetsync/ImporterVorbel.h"
#include "model/FlagItem.h"
#include "model/FlagItems.h"
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/UndoManager.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/Message.h"
#include "platform/gui/controls/MessageBox.h"
#include "resources/include/file_commands.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"
#include "ui/pages/DlgPageOutline.h"
#include "ui/pages/DlgPagePlaces.h"
#include "ui/pages/DlgPageTodo.h"

#include <memory>

namespace {

// Each entry is a description and its pattern split by '|', and '||' closes the list, the form
// CFileDialog expects. The import and the export dialog share it.
constexpr const TCHAR* kXmlFilter = u"XML Files (*.xml)|*.xml|All Files (*.*)|*.*||";

// The imported records name a note by its 1-based place in the note list.
// They are moved to the stored IDs through numbers no record uses, so that a
// stored ID that equals a later note number is not moved twice.
constexpr LONG kNoteNumberShift = 0x40000000;

// What OnFileImport hands to ImportDataProc. The pointers are borrowed: the lists and the importer
// belong to OnFileImport's locals, which outlive the worker because RunWorkerBehindProgress
// returns only once the worker is done with the block. The result starts as a failure, so only a
// finished ImportFromFile can turn it into success.
struct XmlImportBlock {
  CString path;
  CTodoTree* tree = nullptr;
  CPlaceItems* places = nullptr;
  CNoteItemList* notes = nullptr;
  CImporterVorbel* importer = nullptr;
  HRESULT result = E_FAIL;
  PROGRESS_THREAD_INFO info;
  CDataProvider* provider = nullptr;
  CFlagItems* flags = nullptr;
};

// What OnFileImport hands to SaveImportedProc, with the lists the first worker filled. The parent
// comes back as the item the tasks were put under, or null when they went to the top of the
// application's tree.
struct SaveImportedBlock {
  CVorbelView* view = nullptr;
  CTodoTree* tree = nullptr;
  CPlaceItems* places = nullptr;
  CNoteItemList* notes = nullptr;
  CTodoItem* parent = nullptr;  // out
  HRESULT result = E_FAIL;
  PROGRESS_THREAD_INFO info;
  CFlagItems* flags = nullptr;
};

// What OnFileExport hands to ExportDataProc. The root stays null unless the user asked for the
// selected item only.
struct XmlExportBlock {
  CString path;
  CDataProvider* provider = nullptr;
  CTodoTree* tree = nullptr;
  CTodoItem* root = nullptr;
  CPlaceItems* places = nullptr;
  CImporterVorbel* importer = nullptr;
  HRESULT result = E_FAIL;
  PROGRESS_THREAD_INFO info;
  CFlagItems* flags = nullptr;
};

// Runs the load on the worker, or on the calling thread when no worker could be had; the window
// handle is null in that case, hence the test before the bar is asked for.
UINT ImportDataProc(void* param) {
  auto* block = static_cast<XmlImportBlock*>(param);
  if (block->info.hWnd != nullptr) PostProgressMessage(block->info.hWnd, WM_PROGRESS_SHOWBAR, 1, 0);
  block->importer->SetProgressWindow(block->info.hWnd);
  try {
    block->result = block->importer->ImportFromFile(block->path, block->tree, block->notes, block->places,
                                                    block->provider, block->flags);
  } catch (...) {
    // An exception that left a thread procedure would end the program. Turned into a code here, it
    // reaches OnFileImport as a plain failure, and the lines below still run, without which the
    // progress window would stay open.
    block->result = E_UNEXPECTED;
  }
  // The importer outlives the window, since OnFileImport still asks it for the load error, so it
  // must let go of the handle before the window is told to close.
  block->importer->SetProgressWindow(nullptr);
  EndProgressWindow(block->info);
  return static_cast<UINT>(block->result);
}

// Carries the member call onto the worker. No progress window is attached here as in the other two
// procedures, because SaveImportedData attaches it to the provider and detaches it itself.
UINT SaveImportedProc(void* param) {
  auto* block = static_cast<SaveImportedBlock*>(param);
  try {
    block->result = block->view->SaveImportedData(block->tree, block->places, block->notes, &block->parent,
                                                  block->info.hWnd, block->flags);
  } catch (...) {
    block->result = E_UNEXPECTED;
  }
  EndProgressWindow(block->info);
  return static_cast<UINT>(block->result);
}

// Built like ImportDataProc: attach the window, run, turn an exception into a code, detach, close
// the window. The order of the last two steps matters for the same reason.
UINT ExportDataProc(void* param) {
  auto* block = static_cast<XmlExportBlock*>(param);
  block->importer->SetProgressWindow(block->info.hWnd);
  try {
    block->result = block->importer->ExportToFile(block->path, block->provider, block->tree, block->root,
                                                  block->places, block->flags);
  } catch (...) {
    block->result = E_UNEXPECTED;
  }
  block->importer->SetProgressWindow(nullptr);
  EndProgressWindow(block->info);
  return static_cast<UINT>(block->result);
}

// The list holds raw pointers that it owns. Clearing it afterwards makes a second call harmless,
// which the import relies on: SaveImportedData empties the list and OnFileImport calls this again
// at its end.
void DeleteNotes(CNoteItemList* notes) {
  for (CNoteItem* note : *notes) delete note;
  notes->clear();
}

// Gives the imported notes their stored IDs in the imported records.
void ReplaceNoteNumbers(const CNoteItemList& notes, CPlaceItems* places, CTodoTree* tree) {
  // Example: notes 1 and 2 were stored under the IDs 2 and 7. Replaced directly, 1 becomes 2 and
  // the next step moves that 2 on to 7, so both records name the second note. With the shift, 1
  // and 2 first become 0x40000001 and 0x40000002, and only then 2 and 7.
  LONG number = 1;
  for (auto it = notes.begin(); it != notes.end(); ++it, ++number) {
    places->ReplaceNoteID(number, number + kNoteNumberShift);
    tree->ReplaceNoteID(number, number + kNoteNumberShift);
  }
  // The numbers must be counted again in the same list order, as the place in the list is the only
  // link between a shifted number and its note. GetID must already give the stored ID, so this
  // runs after InsertNote.
  number = 1;
  for (auto it = notes.begin(); it != notes.end(); ++it, ++number) {
    places->ReplaceNoteID(number + kNoteNumberShift, (*it)->GetID());
    tree->ReplaceNoteID(number + kNoteNumberShift, (*it)->GetID());
  }
}

}  // namespace

// --- XML import ----------------------------------------------------------------

void CVorbelView::OnFileImport() {
  // Two worker runs follow each other: the first fills the lists from the XML file, the second
  // stores them through SaveImportedData. The locals below own all of it, so a return or a failure
  // at any stage frees whatever was not handed over.
  CAppContext& context = GetAppContext();
  CDataProvider* provider = context.GetProvider();
  if (provider == nullptr) return;
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, kXmlFilter,
                     this);
  if (dialog.DoModal() != IDOK) return;
  // From the read of the file until the pages show what was imported.
  CJobScope job;

  auto tree = std::make_unique<CTodoTree>();
  auto places = std::make_unique<CPlaceItems>();
  auto flags = std::make_unique<CFlagItems>();
  CNoteItemList notes;
  auto importer = std::make_unique<CImporterVorbel>();

  XmlImportBlock load;
  load.path = dialog.GetPathName();
  load.tree = tree.get();
  load.places = places.get();
  load.notes = &notes;
  load.importer = importer.get();
  load.provider = provider;
  load.flags = flags.get();
  RunWorkerBehindProgress(&ImportDataProc, &load, &load.info, u"Import data", this);
  // The importer's own reason goes to the log only; the box below gets the command's general text.
  if (FAILED(load.result)) {
    GetLog()->Error(u"XML import of %s failed: %s", static_cast<LPCTSTR>(load.path),
                    static_cast<LPCTSTR>(importer->GetLoadErrorReason()));
  }
  ReportCommandFailure(load.result, IDS_IMPORT_LOAD_FAILED, provider->GetFilePath());

  if (SUCCEEDED(load.result)) {
    SaveImportedBlock save;
    save.view = this;
    save.tree = tree.get();
    save.places = places.get();
    save.notes = &notes;
    save.flags = flags.get();
    RunWorkerBehindProgress(&SaveImportedProc, &save, &save.info, u"Save imported", this);
    // Shown here rather than on the worker: the box belongs to this thread.
    ReportCommandFailure(save.result, IDS_IMPORT_SAVE_FAILED, provider->GetFilePath());
    if (SUCCEEDED(save.result)) {
      CJobScope::Reached(JobPoint::kHandOver);
      // SetPage can put any window in a page's place, so the type is tested, and a page whose
      // window does not exist yet is passed over. This holds for all three pages.
      if (auto* outline = dynamic_cast<CDlgPageOutline*>(GetOutlinePage()); outline && outline->m_hWnd)
        outline->InsertImportedItems(nullptr, save.parent, tree.get());
      if (auto* contexts = dynamic_cast<CDlgPagePlaces*>(GetPlacesPage()); contexts && contexts->m_hWnd)
        contexts->FillContextList();
      if (auto* todo = dynamic_cast<CDlgPageTodo*>(GetTodoPage()); todo && todo->m_hWnd) {
        todo->RebindPlaces();
        if (todo->IsWindowVisible()) todo->RebindTodoList();
      }
    }
  }
  // After a save that got as far as the notes the list is already empty. The call is needed when
  // the load failed or the save returned before its transaction began.
  DeleteNotes(&notes);
}

// The steps build on each other: each one settles the stored IDs of its records and rewrites the
// references to them in the lists saved later, so the tasks go last. The first failure stays in
// hr, and each later step is skipped until EndTransaction receives it.
HRESULT CVorbelView::SaveImportedData(CTodoTree* todoTree, CPlaceItems* places, CNoteItemList* notes,
                                      CTodoItem** pParent, HWND progressWnd, CFlagItems* flags) {
  CAppContext& context = GetAppContext();
  CDataProvider* provider = context.GetProvider();
  if (provider == nullptr || todoTree == nullptr || places == nullptr || notes == nullptr || flags == nullptr)
    return E_POINTER;
  // The undo history is gone from here on, even if the import then fails and the file stays as it
  // was.
  if (CUndoManager* undo = context.GetUndoManager()) undo->Clear();
  HRESULT hr = provider->BeginTransaction();
  if (FAILED(hr)) return hr;
  // Set only once the transaction is open, so that every path from here passes the one place below
  // that detaches the window again.
  provider->SetProgressWindow(progressWnd);

  // Notes first: the contexts and tasks refer to them.
  provider->PostProgressText(IDS_IMPORT_SAVING_NOTES);
  provider->PostProgressRange(0, static_cast<LONG>(notes->size()));
  if (!notes->empty()) {
    hr = provider->InsertNote(notes);
    if (SUCCEEDED(hr)) ReplaceNoteNumbers(*notes, places, todoTree);
  }
  // The notes go whether or not they were stored: by now their IDs have been copied into the
  // contexts and tasks, and nothing below reads the notes.
  DeleteNotes(notes);

  // Contexts, merged by caption into the file's.
  int savedPlaces = 0;
  CPlaceItems* filePlaces = context.GetPlaces();
  if (SUCCEEDED(hr)) {
    provider->PostProgressText(IDS_IMPORT_SAVING_CONTEXTS);
    provider->PostProgressRange(0, places->GetCount());
  }
  for (int i = 0; SUCCEEDED(hr) && i < places->GetCount(); ++i) {
    provider->PostProgressPos(i);
    CPlaceItem* place = places->GetAt(i);
    const CPlaceItem* existing = filePlaces != nullptr ? filePlaces->FindByCaption(place->GetCaption(), 0) : nullptr;
    if (existing != nullptr) {
      // Example: the import's context 3 has the caption of the file's context 12. It takes ID 12
      // and the file's UID, and references to 3 in the imported contexts and tasks become 12. The
      // old ID must be read before SetID overwrites it.
      const LONG importedId = place->GetID();
      place->SetID(existing->GetID());
      // It stays the same context for the file's sync peers.
      place->SetUID(existing->GetUID());
      places->ReplacePlaceID(importedId, existing->GetID());
      todoTree->ReplacePlaceID(importedId, existing->GetID());
    }
    // Taken after the merge above, so it is the ID the records refer to now. If SavePlace gives
    // the context another one, the references follow; if the ID is unchanged, there is nothing to
    // rewrite.
    const LONG before = place->GetID();
    hr = provider->SavePlace(place);
    if (SUCCEEDED(hr) && place->GetID() != before) {
      places->ReplacePlaceID(before, place->GetID());
      todoTree->ReplacePlaceID(before, place->GetID());
    }
    if (SUCCEEDED(hr)) ++savedPlaces;
  }

  if (SUCCEEDED(hr)) {
    provider->PostProgressText(IDS_IMPORT_SAVING_RELATIONS);
    provider->PostProgressRange(0, places->GetCount());
  }
  // A pass of its own, because a relation may name a context further down the list, whose ID is
  // settled only when that context has been saved.
  for (int i = 0; SUCCEEDED(hr) && i < places->GetCount(); ++i) {
    provider->PostProgressPos(i);
    CPlaceItem* place = places->GetAt(i);
    for (int k = 0; SUCCEEDED(hr) && k < place->GetRelationCount(); ++k) {
      CPlaceRelationItem* relation = place->GetRelationAt(k);
      // A relation that names no parent context is passed over without failing the import. One
      // that lacks its own context's ID gets that of the context holding it.
      if (relation->GetParentPlaceID() <= 0) continue;
      if (relation->GetPlaceID() < 1) relation->SetPlaceID(place->GetID());
      hr = provider->SavePlaceRelation(relation);
    }
  }

  // Flags, merged by caption into the file's.
  if (SUCCEEDED(hr)) {
    provider->PostProgressText(IDS_IMPORT_SAVING_FLAGS);
    provider->PostProgressRange(0, flags->GetCount());
  }
  if (SUCCEEDED(hr) && flags->GetCount() > 0) {
    // Unlike the contexts, which are matched against the application's list, flags are matched
    // against a list read from the provider here.
    CFlagItems fileFlags;
    hr = provider->GetFlagList(&fileFlags, FALSE);
    for (int i = 0; SUCCEEDED(hr) && i < flags->GetCount(); ++i) {
      provider->PostProgressPos(i);
      CFlagItem* flag = flags->GetAt(i);
      if (const CFlagItem* existing = fileFlags.FindByCaption(flag->GetCaption())) {
        // The tasks are moved first, while the flag still has its imported ID; after SetID that ID
        // could no longer be looked up.
        todoTree->ReplaceFlagID(flag->GetID(), existing->GetID());
        flag->SetID(existing->GetID());
        flag->SetUID(existing->GetUID());
      }
      const LONG before = flag->GetID();
      hr = provider->SaveFlag(flag);
      if (SUCCEEDED(hr) && flag->GetID() != before) todoTree->ReplaceFlagID(before, flag->GetID());
    }
  }

  // Null after both lines means the tasks go to the top level.
  CTodoItem* parent = context.GetImportExportItem();
  if (parent == nullptr) parent = context.GetZoomItem();
  if (pParent != nullptr) *pParent = parent;

  if (SUCCEEDED(hr)) {
    if (parent != nullptr) {
      // The parent is set before the insert, so that the tasks are stored with its ID.
      for (int i = 0; i < todoTree->GetCount(); ++i) {
        todoTree->GetAt(i)->SetParent(parent);
        todoTree->GetAt(i)->SetParentItemID(parent->GetID());
      }
    }
    provider->PostProgressText(IDS_IMPORT_SAVING_TASKS);
    hr = provider->InsertTodoItems(todoTree);
  }
  // The provider gets the outcome so far, and its answer replaces hr, so a transaction that cannot
  // be closed also takes the failure path below.
  hr = provider->EndTransaction(hr);
  provider->SetProgressWindow(nullptr);

  if (FAILED(hr)) {
    GetLog()->Error(u"Saving the imported data failed (0x%.8x); nothing of it is kept.", static_cast<DWORD>(hr));
    // The tasks stay with the imported tree, which deletes them.
    for (int i = 0; i < todoTree->GetCount(); ++i) todoTree->GetAt(i)->SetParent(nullptr);
    return hr;
  }

  // Only now does the application see what the file holds: a failure above
  // leaves its lists as they were.
  if (savedPlaces > 0 && filePlaces != nullptr) {
    provider->PostProgressText(IDS_IMPORT_REFRESHING_CONTEXTS);
    // The list is emptied and read again from the file, which now holds the earlier and the
    // imported contexts under their stored IDs.
    filePlaces->RemoveAll();
    provider->GetPlaceList(filePlaces);
  }
  // The tasks move to their new owner; the imported tree lets go of them.
  // With no owner to take them, the imported tree keeps and deletes them.
  CTodoTree* appTree = context.GetTodoTree();
  if (parent == nullptr && appTree == nullptr) return hr;
  for (int i = 0; i < todoTree->GetCount(); ++i) {
    CTodoItem* task = todoTree->GetAt(i);
    if (parent != nullptr) {
      parent->AddChild(std::unique_ptr<CTodoItem>(task));
    } else {
      appTree->Add(task);
    }
  }
  // Put no return between the loop and this line: the imported tree still lists the tasks and
  // would delete them under their new owner. It goes on listing them because OnFileImport passes
  // it to InsertImportedItems.
  todoTree->SetAutoDelete(FALSE);
  return hr;
}

// --- XML export ----------------------------------------------------------------

void CVorbelView::OnFileExport() {
  CAppContext& context = GetAppContext();
  CDataProvider* provider = context.GetProvider();
  if (provider == nullptr || context.GetTodoTree() == nullptr || context.GetPlaces() == nullptr) return;
  CFileDialog dialog(FALSE, u"xml", nullptr, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, kXmlFilter, this);
  if (dialog.DoModal() != IDOK) return;

  CTodoItem* root = nullptr;
  if (CTodoItem* selected = context.GetImportExportItem()) {
    CString question;
    question.LoadString(IDS_EXPORT_SELECTED_ONLY);
    if (CommandMessageBox(this, question, MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES) root = selected;
  }

  auto importer = std::make_unique<CImporterVorbel>();
  XmlExportBlock block;
  block.path = dialog.GetPathName();
  block.provider = provider;
  // The tree and the contexts are the application's own, not copies. The worker can read them
  // because this thread waits until it has left the block.
  block.tree = context.GetTodoTree();
  block.root = root;
  block.places = context.GetPlaces();
  block.importer = importer.get();
  auto flags = std::make_unique<CFlagItems>();
  // Without them the file would name flags it does not hold.
  if (const HRESULT read = provider->GetFlagList(flags.get(), TRUE); FAILED(read)) {
    ReportCommandFailure(read, IDS_EXPORT_FAILED, provider->GetFilePath());
    return;
  }
  block.flags = flags.get();
  RunWorkerBehindProgress(&ExportDataProc, &block, &block.info, u"Export XML", this);
  // Must stay after the run, since the block points at this list while the worker writes.
  flags.reset();
  ReportCommandFailure(block.result, IDS_EXPORT_FAILED, provider->GetFilePath());
}
