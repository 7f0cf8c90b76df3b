// XML files from anywhere: the import of the exchange format (and under it
// the DOM's loader with its refusals).
// Input: the file's bytes.
//
// Properties: an import ends with S_OK or a failure, never a crash; what a
// successful import hands over is well formed (temporary IDs -3, -6, ...,
// links and inclusions only to those IDs, each note named by exactly one
// record, sibling order numbers 100, 200, ..., a UID on every record); and
// exporting what was imported and importing that again gives as many
// tasks, contexts and flags.
// fuzz-link: inetsync
#include "inetsync/ImporterVorbel.h"
#include "model/FlagItems.h"
#include "model/NoteItem.h"
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/system/Path.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/fuzz/FuzzSupport.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

// The store that hands out the imports' version stamps.
CSQLiteDataProvider& Store() {
  static CSQLiteDataProvider* store = [] {
    auto* opened = new CSQLiteDataProvider();
    const std::u16string path = platform::PlatformPath(fuzz::UseScratchFolders() / "tmp" / "Fuzz.vbd");
    FUZZ_CHECK(opened->CreateDatabase(path.c_str(), nullptr, nullptr) == S_OK);
    FUZZ_CHECK(opened->Open(path.c_str(), nullptr, nullptr, 0, TRUE) == S_OK);
    return opened;
  }();
  return *store;
}

struct Lists {
  CTodoTree tree;
  CNoteItemList notes;
  CPlaceItems places;
  CFlagItems flags;
  ~Lists() {
    for (CNoteItem* note : notes) delete note;
  }
};

HRESULT Import(const std::u16string& path, Lists* lists) {
  CImporterVorbel importer;
  return importer.ImportFromFile(path.c_str(), &lists->tree, &lists->notes, &lists->places, &Store(),
                                 &lists->flags);
}

bool IsTemporaryID(LONG id, int count) { return id < 0 && id % 3 == 0 && -id / 3 <= count; }

// How many records name each note number (index 0 unused).
using NoteNames = std::vector<int>;

void CountNote(LONG noteID, const Lists& lists, NoteNames* names) {
  FUZZ_CHECK(noteID == -1 || (noteID >= 1 && noteID <= static_cast<LONG>(lists.notes.size())));
  if (noteID >= 1) ++(*names)[static_cast<size_t>(noteID)];
}

void CheckTask(const CTodoItem* task, int position, const Lists& lists, NoteNames* names) {
  FUZZ_CHECK(!task->IsUIDEmpty());
  FUZZ_CHECK(task->GetItemIndex() == 100 * (position + 1));
  CountNote(task->GetNoteID(), lists, names);
  FUZZ_CHECK(task->GetFlagID() == -1 || IsTemporaryID(task->GetFlagID(), lists.flags.GetCount()));
  for (int i = 0; i < task->GetPlaceCount(); ++i) {
    FUZZ_CHECK(lists.places.FindByID(task->GetPlace(i)->GetPlaceID()) != nullptr);
  }
  for (int i = 0; i < task->GetChildCount(); ++i) {
    FUZZ_CHECK(task->GetChild(i)->GetParent() == task);
    CheckTask(task->GetChild(i), i, lists, names);
  }
}

void CheckLists(const Lists& lists) {
  NoteNames names(lists.notes.size() + 1, 0);
  for (int i = 0; i < lists.places.GetCount(); ++i) {
    const CPlaceItem* place = lists.places.GetAt(i);
    FUZZ_CHECK(place->GetID() == -3 * (i + 1) && !place->IsUIDEmpty());
    CountNote(place->GetNoteID(), lists, &names);
    for (int k = 0; k < place->GetRelationCount(); ++k) {
      FUZZ_CHECK(place->GetRelationAt(k)->GetParentPlaceID() == place->GetID());
      FUZZ_CHECK(lists.places.FindByID(place->GetRelationAt(k)->GetPlaceID()) != nullptr);
    }
  }
  for (int i = 0; i < lists.flags.GetCount(); ++i) {
    FUZZ_CHECK(lists.flags.GetAt(i)->GetID() == -3 * (i + 1) && !lists.flags.GetAt(i)->IsUIDEmpty());
  }
  for (CNoteItem* note : lists.notes) FUZZ_CHECK(note != nullptr && !note->IsEmpty());
  for (int i = 0; i < lists.tree.GetCount(); ++i) {
    FUZZ_CHECK(lists.tree.GetAt(i)->GetParent() == nullptr);
    CheckTask(lists.tree.GetAt(i), i, lists, &names);
  }
  for (size_t number = 1; number < names.size(); ++number) FUZZ_CHECK(names[number] == 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Store();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path folder = fuzz::UseScratchFolders() / "tmp";
  {
    std::ofstream out(folder / "in.xml", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  Lists lists;
  if (FAILED(Import(platform::PlatformPath(folder / "in.xml"), &lists))) return 0;
  CheckLists(lists);

  const std::u16string again = platform::PlatformPath(folder / "again.xml");
  CImporterVorbel exporter;
  if (FAILED(exporter.ExportToFile(again.c_str(), &Store(), &lists.tree, nullptr, &lists.places, &lists.flags))) {
    return 0;
  }
  Lists back;
  FUZZ_CHECK(SUCCEEDED(Import(again, &back)));
  FUZZ_CHECK(back.tree.GetItemCount(nullptr) == lists.tree.GetItemCount(nullptr));
  FUZZ_CHECK(back.places.GetCount() == lists.places.GetCount());
  FUZZ_CHECK(back.flags.GetCount() == lists.flags.GetCount());
  return 0;
}
