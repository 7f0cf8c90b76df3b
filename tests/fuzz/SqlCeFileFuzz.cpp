// A .vbdx data file with damaged bytes through the SQL Server Compact store:
// a small file with every kind of record is made once; each input patches
// bytes of a copy (its header, its password record, its database pages)
// before the store opens it, loads everything and saves a task.
// Input: patches, each a 32-bit offset (taken modulo the file's size), a
// length byte and that many bytes; a first byte of 1 gives the file a
// password (and the open the right one).
//
// Properties: a damaged file is refused or read, never a crash or a read
// outside a buffer; the store stays usable for a close after any failure.
// fuzz-link: stores
// fuzz-resources: resources/vorbel/strings.rc
#include "model/FlagItems.h"
#include "model/NoteItem.h"
#include "model/PlaceItems.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/data/SqlCeFile.h"
#include "platform/system/Path.h"
#include "stores/MSSQLDataProvider.h"
#include "tests/fuzz/FuzzSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// The bytes of a fresh file, with or without a password.
std::vector<std::uint8_t> g_files[2];
const char16_t* const kPasswords[2] = {u"", u"fuzz pass"};

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> MakeFile(const std::filesystem::path& host, const char16_t* password) {
  std::u16string path = platform::PlatformPath(host);
  CMSSQLDataProvider store;
  if (store.CreateDatabase(path.c_str(), u"", password) != S_OK) return {};
  if (store.Open(path.c_str(), u"", password, -1, TRUE) != S_OK) return {};
  auto place = std::make_unique<CPlaceItem>();
  place->SetCaption(u"Desk");
  BYTE hours[OPEN_HOURS_BYTES] = {1, 2, 3};
  place->SetOpenHours(hours);
  if (FAILED(store.SavePlace(place.get()))) return {};
  auto note = std::make_unique<CNoteItem>();
  note->SetNote(std::u16string(700, u'n').c_str());
  if (FAILED(store.SaveNote(note.get()))) return {};
  auto task = std::make_unique<CTodoItem>();
  task->SetCaption(u"Task");
  task->SetNoteID(note->GetID());
  task->SetDueDateTime(COleDateTime(40600.5));
  if (FAILED(store.SaveTodoItem(task.get(), FALSE))) return {};
  auto reminder = std::make_unique<CReminderItem>();
  reminder->SetTodoItemID(task->GetID());
  if (FAILED(store.SaveReminder(reminder.get()))) return {};
  auto flag = std::make_unique<CFlagItem>();
  BYTE icon[40] = {9};
  flag->SetIcon(icon, sizeof(icon));
  if (FAILED(store.SaveFlag(flag.get()))) return {};
  store.Close();
  return ReadAll(host);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::filesystem::path& scratch = fuzz::UseScratchFolders();
  static platform::data::ScopedPasswordCost cost(1);
  for (int i = 0; i < 2; ++i) g_files[i] = MakeFile(scratch / (i == 0 ? "Plain.vbdx" : "Locked.vbdx"), kPasswords[i]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  int locked = input.Byte() == 1 ? 1 : 0;
  std::vector<std::uint8_t> bytes = g_files[locked];
  FUZZ_CHECK(!bytes.empty());
  while (!input.Empty()) {
    std::size_t offset = input.U32() % bytes.size();
    std::vector<std::uint8_t> patch = input.Bytes(input.Byte());
    for (std::size_t i = 0; i < patch.size() && offset + i < bytes.size(); ++i) bytes[offset + i] = patch[i];
  }
  std::filesystem::path host = fuzz::UseScratchFolders() / "Work.vbdx";
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(host.string() + suffix);
  {
    std::ofstream out(host, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::u16string path = platform::PlatformPath(host);
  CMSSQLDataProvider store;
  if (SUCCEEDED(store.Open(path.c_str(), u"", kPasswords[locked], -1, TRUE))) {
    CTodoTree tree;
    store.GetTodoItemList(&tree);
    CPlaceItems places;
    store.GetPlaceList(&places);
    CFlagItems flags;
    store.GetFlagList(&flags, TRUE);
    CNoteItem note;
    store.GetNote(1, &note);
    auto task = std::make_unique<CTodoItem>();
    task->SetCaption(u"Added");
    (void)store.SaveTodoItem(task.get(), FALSE);  // a damaged file may refuse it; it must not crash
  }
  store.Close();
  FUZZ_CHECK(!store.IsOpen());
  return 0;
}
