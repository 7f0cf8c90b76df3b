/*
 * Builds and reads data files for the document tests and runs a document with scripted answers in
 * place of a person. The file helpers open a store of their own, so they show what is on disk and
 * not what the program has loaded. DocTest::SetUp makes a main window and installs the report
 * viewer and the recording user interface; OpenFile then loads a file into the application
 * context, and UseTestStore can swap in a store that fails on demand. Context, registry and
 * message queue are shared by the whole process, so TearDown has to undo what a test left there.
 */
#include "tests/vorbel/DocTestSupport.h"

#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItem.h"
#include "model/TodoViewIndexItems.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/Utf.h"
#include "platform/gui/Activation.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/system/Registry.h"
#include "platform/system/Wait.h"
#include "tests/vorbel/AppTestSupport.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace vorbel::test {

// Only the separators change: /tmp/a.vbd becomes \tmp\a.vbd, with no drive letter added.
std::u16string PlatformPath(const std::filesystem::path& host) {
  std::u16string path = platform::Utf8ToUtf16(host.string());
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  return path;
}

namespace {

// Returns an unsaved task that the caller owns. Each call draws a fresh version number from the
// store, which therefore has to be open. The creation date is fixed, so it does not vary between
// runs.
CTodoItem* NewTask(CDataProvider& store, LPCTSTR caption, LONG index) {
  auto* item = new CTodoItem();
  item->SetCaption(caption);
  item->SetParentItemID(-1);
  item->SetItemIndex(index);
  COleDateTime created(2026, 12, 1, 9, 0, 0);
  item->SetCreatedDate(created);
  item->SetLastModified(created);
  item->CreateUID();
  LONGLONG version = 0;
  EXPECT_EQ(store.GetNextVersion(&version), S_OK);
  item->SetVer(version);
  return item;
}

}  // namespace

// Tasks get the indexes 100, 200, 300 and so on, and the first `starred` of them are starred; a
// number above `tasks` stars them all. A failed assertion leaves only this function, before the
// commit, so a caller that builds on the file has to check for a fatal failure itself.
void MakeDataFile(const std::u16string& path, int tasks, int contexts, int starred) {
  CSQLiteDataProvider store;
  ASSERT_EQ(store.CreateDatabase(path.c_str(), u"", u""), S_OK);
  ASSERT_EQ(store.Open(path.c_str(), u"", u"", -1, TRUE), S_OK);
  ASSERT_EQ(store.BeginTransaction(), S_OK);
  for (int i = 0; i < contexts; ++i) {
    CPlaceItem place;
    CString caption;
    caption.Format(u"Context %i", i + 1);
    place.SetCaption(caption);
    place.GenerateUID();
    ASSERT_EQ(store.SavePlace(&place), S_OK);
  }
  for (int i = 0; i < tasks; ++i) {
    CString caption;
    caption.Format(u"Task %i", i + 1);
    std::unique_ptr<CTodoItem> item(NewTask(store, caption, (i + 1) * 100));
    if (i < starred) item->SetStarred(TRUE);
    // Saved before its view entry is built, because the entry refers to the task by ID.
    ASSERT_EQ(store.SaveTodoItem(item.get(), TRUE), S_OK);
    if (i < starred) {
      CTodoViewIndexItem entry;
      entry.SetViewID(1);
      entry.SetTodoItemID(item->GetID());
      entry.SetUID(item->GetUID());
      entry.SetItemIndex((i + 1) * 500);
      entry.SetVer(item->GetVer());
      ASSERT_EQ(store.SaveViewIndex(&entry), S_OK);
    }
  }
  ASSERT_EQ(store.CommitTransaction(), S_OK);
}

// The new task goes behind the last one: after indexes 100 to 300 it gets 400. The ID is read
// after the save and can be handed to DeleteTaskInFile.
LONG AddTaskToFile(const std::u16string& path, LPCTSTR caption) {
  CSQLiteDataProvider store;
  EXPECT_EQ(store.Open(path.c_str(), u"", u"", -1, FALSE), S_OK);
  LONG index = 0;
  store.GetMaxItemIndex(-1, &index);
  std::unique_ptr<CTodoItem> item(NewTask(store, caption, index + 100));
  EXPECT_EQ(store.SaveTodoItem(item.get(), TRUE), S_OK);
  return item->GetID();
}

void DeleteTaskInFile(const std::u16string& path, LONG id) {
  CSQLiteDataProvider store;
  ASSERT_EQ(store.Open(path.c_str(), u"", u"", -1, FALSE), S_OK);
  CTodoItem item;
  ASSERT_EQ(store.GetTodoItem(id, &item, TRUE, TRUE, TRUE, TRUE), S_OK);
  // The task is marked and saved again, not erased; FileTaskCaptions leaves out tasks marked this
  // way.
  item.SetDeleted(TRUE);
  ASSERT_EQ(store.SaveTodoItem(&item, TRUE), S_OK);
}

// Saves one task through the store as a pattern and clones it with a single SQL statement, which
// avoids a save per task. `tasks` must be at least 2, because the numbering of the clones starts
// at 2.
void MakeLargeDataFile(const std::filesystem::path& host, int tasks) {
  MakeDataFile(PlatformPath(host), 1);
  // A fatal assertion in MakeDataFile returns only from there, so it has to be checked before the
  // file is opened.
  if (::testing::Test::HasFatalFailure()) return;
  sqlite3* opened = nullptr;
  const int rc = sqlite3_open_v2(host.c_str(), &opened, SQLITE_OPEN_READWRITE, nullptr);
  // Takes the handle before the result is checked, since SQLite usually hands one out even when
  // opening fails, and it must be closed.
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(opened, sqlite3_close);
  ASSERT_EQ(rc, SQLITE_OK);
  // Every column of the first task, but its own id and what differs from task to task.
  std::string columns, values;
  sqlite3_stmt* info = nullptr;
  // The columns come from the table itself, so a column added to the schema later is copied
  // without a change here.
  ASSERT_EQ(sqlite3_prepare_v2(db.get(), "pragma table_info(TodoItems)", -1, &info, nullptr), SQLITE_OK);
  while (sqlite3_step(info) == SQLITE_ROW) {
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
    if (name == "TodoItemID") continue;
    std::string value = "t." + name;
    if (name == "Caption") value = "'Task ' || n.i";
    if (name == "ItemIndex") value = "n.i * 100";
    // Keeps versions distinct: if the pattern has version 5, task 2 gets 6 and task 3 gets 7.
    if (name == "Ver") value = "t.Ver + n.i - 1";
    // A random UID as the text of CoCreateGuid's gives it: {8-4-4-4-12}
    // upper-case hex digits, of version 4 and variant 8 to B.
    if (name == "UID") {
      // The masks cut each random number to the width of its group: 4294967295 is 2^32 - 1 for 8
      // digits, 281474976710655 is 2^48 - 1 for 12. 8 + (0 to 3) gives the digits 8 to B.
      value = "printf('{%08X-%04X-4%03X-%X%03X-%012X}', random() & 4294967295, random() & 65535, random() & 4095, "
              "8 + (random() & 3), random() & 4095, random() & 281474976710655)";
    }
    columns += (columns.empty() ? "" : ", ") + name;
    values += (values.empty() ? "" : ", ") + value;
  }
  // An open statement would keep sqlite3_close from closing the database.
  sqlite3_finalize(info);
  // For tasks = 4, n yields 2, 3 and 4, which makes four tasks with the pattern. NEXTVER is then
  // set above the highest version used, so that versions drawn later do not collide. If a
  // statement fails, sqlite3_exec stops before the commit and closing the database rolls
  // everything back.
  const std::string sql =
      "begin; with recursive n(i) as (select 2 union all select i + 1 from n where i < " + std::to_string(tasks) +
      ") insert into TodoItems (" + columns + ") select " + values +
      " from n, TodoItems t where t.TodoItemID = (select min(TodoItemID) from TodoItems);"
      " update VorbelSys set PropValue = cast((select max(Ver) + 1 from TodoItems) as text)"
      " where PropName = 'NEXTVER'; commit;";
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error != nullptr ? error : "");
  sqlite3_free(error);
}

// On failure the result is a single marker text instead of an empty list, so a comparison of
// captions shows the reason. A caller that checks only the size sees 1 then.
std::vector<std::u16string> FileTaskCaptions(const std::u16string& path) {
  std::vector<std::u16string> captions;
  CSQLiteDataProvider store;
  if (store.Open(path.c_str(), u"", u"", -1, FALSE) != S_OK) return {u"<cannot open>"};
  CTodoTree tree;
  if (store.GetTodoItemList(&tree) != S_OK) return {u"<cannot load>"};
  for (int i = 0; i < tree.GetCount(); ++i) {
    if (!tree.GetAt(i)->IsDeleted()) captions.emplace_back(static_cast<LPCTSTR>(tree.GetAt(i)->GetCaption()));
  }
  return captions;
}

void WriteBytes(const std::filesystem::path& host, const std::string& bytes) {
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Gives an empty string for a file that does not exist, the same as for an empty one.
std::string ReadBytes(const std::filesystem::path& host) {
  std::ifstream in(host, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SetEngineSwitch(LPCTSTR name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Not fatal, so that the key is closed even if the value cannot be written.
  EXPECT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// --- the test store ---

HRESULT CTestStore::GetPlaceList(CPlaceItems* places) {
  if (failPlaces) return kInjected;
  return CSQLiteDataProvider::GetPlaceList(places);
}

HRESULT CTestStore::GetTodoItemList(CTodoTree* tree) {
  // Counted before the gate, so a test can see that a read has begun while it is still held.
  ++todoReads;
  // Waits for at most 60 seconds and then goes on whatever the outcome, so a forgotten gate cannot
  // hang the run. The failure is checked afterwards and can thus be timed with the gate.
  if (todoGate != nullptr) WaitForSingleObject(todoGate, 60000);
  if (failTodos) return kInjected;
  return CSQLiteDataProvider::GetTodoItemList(tree);
}

HRESULT CTestStore::CopyDatabase(LPCTSTR targetPath, LPCTSTR login, LPCTSTR password) {
  if (!junkCopy) return CSQLiteDataProvider::CopyDatabase(targetPath, login, password);
  // Turns the separators back, the reverse of PlatformPath, because WriteBytes works on host
  // paths.
  std::u16string host(targetPath);
  for (char16_t& c : host) {
    if (c == u'\\') c = u'/';
  }
  WriteBytes(platform::Utf16ToUtf8(host), "SQLite format 3 but not really a database, only junk bytes.");
  return S_OK;
}

// --- answers ---

DialogAnswers::DialogAnswers() {
  // Records every question before answering it. The function holds `this`, so the object must stay
  // at its address while the hook is installed.
  m_autoAnswer.emplace([this](const platform::DialogQuestion& question) {
    asked.push_back(question);
    platform::DialogAnswer answer;
    if (question.kind == platform::DialogKind::kMessageBox) {
      UINT buttons = question.type & MB_TYPEMASK;
      answer.button = buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
      // Queued buttons are used up one per message box, in order; once the queue is empty, the
      // default is Yes for a question with Yes and OK otherwise. `this->` is needed because the
      // local variable hides the member.
      if (!this->buttons.empty()) {
        answer.button = this->buttons.front();
        this->buttons.pop_front();
      }
    } else if (saveFile.empty()) {
      answer.button = IDCANCEL;
    } else {
      answer.button = IDOK;
      answer.file = saveFile;
    }
    return std::optional<platform::DialogAnswer>(answer);
  });
  m_boxHost.emplace(this);
}

DialogAnswers::~DialogAnswers() = default;

int DialogAnswers::ShowMessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
  return MessageBox(nullptr, text, caption, type);
}

int DialogAnswers::CountBoxes() const {
  int count = 0;
  for (const auto& question : asked) count += question.kind == platform::DialogKind::kMessageBox ? 1 : 0;
  return count;
}

std::u16string DialogAnswers::LastBoxText() const {
  // Searched from the end and by kind, since a file dialog may have come after the last box. With
  // no box at all the result is empty.
  for (auto it = asked.rbegin(); it != asked.rend(); ++it) {
    if (it->kind == platform::DialogKind::kMessageBox) return it->text;
  }
  return std::u16string();
}

std::u16string DialogAnswers::LastBoxCaption() const {
  for (auto it = asked.rbegin(); it != asked.rend(); ++it) {
    if (it->kind == platform::DialogKind::kMessageBox) return it->caption;
  }
  return std::u16string();
}

// --- the user interface of the context ---

void CDocUi::SendToDescendants(UINT message, WPARAM, LPARAM) {
  // Notes which lists the context held at the moment of sending, so a test can tell whether a
  // message came before or after they were replaced.
  sent.push_back({message, GetAppContext().GetTodoTree(), GetAppContext().GetPlaces()});
}

std::vector<UINT> CDocUi::Messages() const {
  std::vector<UINT> messages;
  for (const Sent& s : sent) messages.push_back(s.message);
  return messages;
}

// --- the fixture ---

void DocTest::SetUp() {
  platform::gdi::OffscreenScreen::Start();
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = u"DocTestMain";
  // The class may still be registered from an earlier test, so the result is ignored; the check of
  // m_main below catches a class that cannot be used.
  RegisterClass(&wc);
  m_main = CreateWindow(u"DocTestMain", u"Main", WS_CAPTION | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr,
                        nullptr);
  ASSERT_NE(m_main, nullptr);
  SetForegroundWindow(m_main);
  SetActiveWindow(m_main);
  m_flags.emplace(CVorbelDoc::ProcessFlags{});
  m_lockTries.emplace(CVorbelDoc::kDefaultLockTries);
  m_reportViewer.emplace([this](LPCTSTR text) { m_reports.emplace_back(text); });
  CDataProvider::SetUseADOCE31(1);
  Context().SetUi(&m_ui);
}

void DocTest::TearDown() {
  // The data is released while the user interface and the report viewer are still in place; they
  // are taken away afterwards.
  Context().ReleaseData(TRUE);
  Context().SetDataBeingLoaded(FALSE);
  Context().SetUi(nullptr);
  m_reportViewer.reset();
  m_lockTries.reset();
  m_flags.reset();
  ForgetProgramSettings();
  CDataProvider::SetUseADOCE31(1);
  // A WM_QUIT left in the queue would otherwise be found by the next test.
  TakeQuitMessage();
  DestroyWindow(m_main);
}

void DocTest::OpenFile(const std::u16string& path) {
  ASSERT_TRUE(m_doc.OnOpenDocument(path.c_str()));
  ASSERT_NE(Context().GetProvider(), nullptr);
  ASSERT_TRUE(Context().IsCurrentFile(path.c_str()));
}

// Puts a CTestStore on the same file in place of the context's store; returns null if none is
// open. The context owns the result, so the pointer is valid only until the store is replaced or
// released.
CTestStore* DocTest::UseTestStore() {
  CDataProvider* old = Context().GetProvider();
  if (old == nullptr) return nullptr;
  auto* store = new CTestStore();
  // Opened before the swap, as the path is read from the old store, which the swap destroys.
  EXPECT_EQ(store->Open(old->GetFilePath(), u"", u"", -1, TRUE), S_OK);
  Context().SetDataProvider(std::unique_ptr<CDataProvider>(store));  // the old one goes
  return store;
}

bool DocTest::TakeQuitMessage() {
  // Removes what it finds, so a second call returns false unless another quit was posted. The
  // filter leaves other messages in the queue.
  MSG msg{};
  bool found = false;
  while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) found = true;
  return found;
}

std::u16string DocTest::OpenPath() {
  CDataProvider* store = Context().GetProvider();
  if (store == nullptr || store->GetFilePath() == nullptr) return std::u16string();
  return store->GetFilePath();
}

}  // namespace vorbel::test
