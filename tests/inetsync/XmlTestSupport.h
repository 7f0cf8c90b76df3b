// Shared by the XML exchange tests: a SQLite data file open in a store (the
// import's version stamps and the export's notes come from it), XML files
// in the test's folder, the lists an import fills, the save step that the
// main view runs after an import, and a recorder of progress messages.
#pragma once

#include "inetsync/ImporterVorbel.h"
#include "model/FlagItems.h"
#include "model/NoteItem.h"
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "storage/ProgressMessages.h"
#include "tests/storage/SqliteTestFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace xml_test {

namespace fs = std::filesystem;

// What a malformed file is answered with.
constexpr HRESULT kInvalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// What an import fills; the notes are deleted with it.
struct ImportedLists {
  CTodoTree tree;
  CNoteItemList notes;
  CPlaceItems places;
  CFlagItems flags;
  ~ImportedLists() {
    for (CNoteItem* note : notes) delete note;
  }
};

inline fs::path FixturePath(const char* name) { return fs::path(XML_FIXTURES_DIR) / name; }

class XmlExchangeTest : public vorbel::test::SqliteFileTest {
 protected:
  void SetUp() override {
    SqliteFileTest::SetUp();
    CreateAndOpen(store_);
  }
  void TearDown() override { store_.Close(); }

  static fs::path TempFile(const char* name) { return vorbel::test::TempDir() / name; }
  static std::u16string PathOf(const fs::path& file) { return vorbel::test::PlatformPathOfHost(file); }

  HRESULT ImportFile(const fs::path& file, ImportedLists* lists) {
    CImporterVorbel importer;
    importer.SetProgressWindow(progressWindow_);
    return importer.ImportFromFile(PathOf(file).c_str(), &lists->tree, &lists->notes, &lists->places, &store_,
                                   &lists->flags);
  }
  HRESULT ImportText(const std::string& xml, ImportedLists* lists) {
    const fs::path file = TempFile("in.xml");
    vorbel::test::WriteBytes(file, xml);
    return ImportFile(file, lists);
  }
  // Exports into out.xml and hands its bytes back.
  HRESULT ExportText(CTodoTree* tree, CTodoItem* branch, CPlaceItems* places, CFlagItems* flags, std::string* xml) {
    const fs::path file = TempFile("out.xml");
    CImporterVorbel importer;
    importer.SetProgressWindow(progressWindow_);
    HRESULT hr = importer.ExportToFile(PathOf(file).c_str(), &store_, tree, branch, places, flags);
    *xml = vorbel::test::ReadBytes(file);
    return hr;
  }

  CSQLiteDataProvider store_;
  HWND progressWindow_ = nullptr;
};

// The save step of the main view's import: notes, contexts (matched by
// caption to the file's), their inclusions, flags (matched by caption) and
// then all tasks under the top level, in one transaction.
inline HRESULT SaveImported(CDataProvider* store, ImportedLists* lists) {
  HRESULT hr = store->BeginTransaction();
  if (SUCCEEDED(hr)) hr = store->InsertNote(&lists->notes);
  LONG number = 0;
  for (CNoteItem* note : lists->notes) {
    ++number;
    lists->places.ReplaceNoteID(number, note->GetID());
    lists->tree.ReplaceNoteID(number, note->GetID());
  }
  CPlaceItems existing;
  if (SUCCEEDED(hr)) hr = store->GetPlaceList(&existing);
  for (int i = 0; SUCCEEDED(hr) && i < lists->places.GetCount(); ++i) {
    CPlaceItem* place = lists->places.GetAt(i);
    const LONG temporary = place->GetID();
    if (const CPlaceItem* match = existing.FindByCaption(place->GetCaption(), 0)) place->SetID(match->GetID());
    hr = store->SavePlace(place);
    lists->places.ReplacePlaceID(temporary, place->GetID());
    lists->tree.ReplacePlaceID(temporary, place->GetID());
  }
  for (int i = 0; SUCCEEDED(hr) && i < lists->places.GetCount(); ++i) {
    CPlaceItem* place = lists->places.GetAt(i);
    for (int k = 0; SUCCEEDED(hr) && k < place->GetRelationCount(); ++k) {
      hr = store->SavePlaceRelation(place->GetRelationAt(k));
    }
  }
  CFlagItems existingFlags;
  if (SUCCEEDED(hr)) hr = store->GetFlagList(&existingFlags, FALSE);
  for (int i = 0; SUCCEEDED(hr) && i < lists->flags.GetCount(); ++i) {
    CFlagItem* flag = lists->flags.GetAt(i);
    const LONG temporary = flag->GetID();
    if (const CFlagItem* match = existingFlags.FindByCaption(flag->GetCaption())) flag->SetID(match->GetID());
    hr = store->SaveFlag(flag);
    lists->tree.ReplaceFlagID(temporary, flag->GetID());
  }
  if (SUCCEEDED(hr)) hr = store->InsertTodoItems(&lists->tree);
  if (SUCCEEDED(hr)) return store->CommitTransaction();
  store->RollbackTransaction();
  return hr;
}

// Records the progress messages posted while it lives.
class ProgressRecorder {
 public:
  struct Message {
    UINT message;
    LONG wParam;
    LONG lParam;
    std::u16string text;  // of WM_PROGRESS_SETTEXT
  };
  ProgressRecorder() { Messages().clear(); }
  ProgressRecorder(const ProgressRecorder&) = delete;
  ProgressRecorder& operator=(const ProgressRecorder&) = delete;

  static std::vector<Message>& Messages() {
    static std::vector<Message> messages;
    return messages;
  }
  static HWND Window() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234)); }
  std::vector<std::u16string> Texts() const {
    std::vector<std::u16string> texts;
    for (const Message& m : Messages()) {
      if (m.message == WM_PROGRESS_SETTEXT) texts.push_back(m.text);
    }
    return texts;
  }

 private:
  static BOOL Record(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    Message m{message, static_cast<LONG>(wParam), static_cast<LONG>(lParam), {}};
    if (message == WM_PROGRESS_SETTEXT) {
      std::unique_ptr<TCHAR[]> text = AcceptProgressText(wParam);
      if (text) m.text = text.get();
      m.wParam = 0;
    }
    Messages().push_back(m);
    return TRUE;
  }

  CScopedProgressPoster m_installed{&Record};
};

}  // namespace xml_test
