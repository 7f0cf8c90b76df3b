/*
 * Keeps command lines in a small SQLite database through which separate processes hand work to the
 * running program. A start adds a line with Add and follows it with Read; the serving program
 * takes the oldest with TakeNext and ends it with Finish, or returns it with PutBack. A line
 * without a file of its own depends on the "served" row: it gets the open file at once or waits
 * until SetServed names one. Decisions that depend on what was just read run inside a write
 * transaction, so processes cannot interleave. Open must succeed before the other calls can work.
 */
#include "vorbel/CommandLineQueue.h"

#include "platform/system/Home.h"
#include "platform/system/Path.h"
#include "resources/include/shell.rh"
#include "storage/MainLog.h"
#include "ui/pages/UiCommon.h"
#include "vorbel/CommandLineArgs.h"
#include "vorbel/NotifyProtocol.h"
#include "vorbel/ProgramMarks.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <time.h>

#include <utility>
#include <vector>

namespace {

// Another process's transaction is a few statements long.
constexpr int kBusyTimeoutMs = 5000;

// AUTOINCREMENT keeps an id from being used again after its line is deleted, so an old id held by
// a start cannot come to mean another line. The CHECK limits "served" to a single row, which the
// writers replace as a whole.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS lines("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  began INTEGER NOT NULL,"
    "  queued INTEGER NOT NULL,"
    "  line TEXT NOT NULL,"
    "  file TEXT,"  // NULL: waits for the program's first file
    "  starter TEXT NOT NULL,"
    "  state INTEGER NOT NULL DEFAULT 0,"
    "  taker TEXT NOT NULL DEFAULT '',"
    "  result INTEGER NOT NULL DEFAULT 0,"
    "  words TEXT NOT NULL DEFAULT '',"
    "  said INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS served("
    "  one INTEGER PRIMARY KEY CHECK (one = 1),"
    "  state INTEGER NOT NULL,"
    "  file TEXT NOT NULL DEFAULT '');";

// ReadLine fetches these columns by position, so the order here and the indexes there must change
// together.
constexpr const char* kLineColumns = "id, began, queued, line, file, starter, state, taker, result, words, said";

// One prepared statement, finalized when it goes.
class CStatement {
 public:
  CStatement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
  // Finalizing a null statement does nothing, so a failed preparation needs no special case.
  ~CStatement() { sqlite3_finalize(m_stmt); }
  CStatement(const CStatement&) = delete;
  CStatement& operator=(const CStatement&) = delete;

  int Prepared() const { return m_rc; }
  void Bind(int index, LONGLONG value) { sqlite3_bind_int64(m_stmt, index, value); }
  void Bind(int index, LPCTSTR text) {
    if (text == nullptr) {
      sqlite3_bind_null(m_stmt, index);
    } else {
      // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text may be a temporary.
      sqlite3_bind_text16(m_stmt, index, text, -1, SQLITE_TRANSIENT);
    }
  }
  int Step() { return sqlite3_step(m_stmt); }
  LONGLONG Int(int column) const { return sqlite3_column_int64(m_stmt, column); }
  bool IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
  CString Text(int column) const {
    // The pointer belongs to the statement and lasts only until the next step or finalize, hence
    // the copy into a CString.
    const void* text = sqlite3_column_text16(m_stmt, column);
    return text != nullptr ? CString(static_cast<LPCTSTR>(text)) : CString();
  }

 private:
  sqlite3_stmt* m_stmt = nullptr;
  int m_rc = SQLITE_OK;
};

// A write transaction, rolled back unless committed. Taken at once
// (IMMEDIATE), so that what it reads stays true until it writes.
class CTransaction {
 public:
  explicit CTransaction(sqlite3* db) : m_db(db) {}
  ~CTransaction() {
    // Every return before a successful Commit ends here, so callers can leave on an error without
    // undoing anything themselves.
    if (m_open) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  int Begin() {
    const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    m_open = rc == SQLITE_OK;
    return rc;
  }
  int Commit() {
    const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    // After a failed commit the transaction still counts as open, and the destructor rolls it
    // back.
    if (rc == SQLITE_OK) m_open = false;
    return rc;
  }

 private:
  sqlite3* m_db;
  bool m_open = false;
};

void ReadLine(const CStatement& row, COMMAND_LINE* line) {
  line->nID = row.Int(0);
  line->nBegan = row.Int(1);
  line->nQueued = row.Int(2);
  line->strLine = row.Text(3);
  // A NULL file becomes an empty string, which TakeNext reads as a line still waiting for the
  // first file.
  line->strFile = row.IsNull(4) ? CString() : row.Text(4);
  line->strStarter = row.Text(5);
  line->state = static_cast<LineState>(row.Int(6));
  line->strTaker = row.Text(7);
  line->hrResult = static_cast<HRESULT>(row.Int(8));
  line->strWords = row.Text(9);
  line->bSaidThere = row.Int(10) != 0 ? TRUE : FALSE;
}

std::string SelectLine(const char* where) { return std::string("SELECT ") + kLineColumns + " FROM lines " + where; }

}  // namespace

std::filesystem::path CommandLineQueuePath() {
  std::filesystem::path run = platform::RunDir();
  return run.empty() ? run : run / "command-lines.db";
}

CCommandLineQueue::CCommandLineQueue() = default;

CCommandLineQueue::~CCommandLineQueue() { sqlite3_close(m_db); }

LONGLONG CCommandLineQueue::Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Nanoseconds on a clock that the processes of one machine share and that changes to the wall
  // clock do not move, so values from different starts can be compared. 5 seconds and 20
  // nanoseconds give 5000000020.
  return static_cast<LONGLONG>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

HRESULT CCommandLineQueue::Fail(int rc, const char* what) {
  // The connection's message describes its latest call, so this has to run before a rollback or
  // another statement replaces it.
  const char* text = m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
  GetLog()->Error(u"The command-line queue: %S failed (%i, %S).", what, rc, text);
  // The low byte is the primary SQLite code: the extended code 261 becomes 5, SQLITE_BUSY.
  return HRESULT_FROM_SQLITE(rc & 0xFF);
}

HRESULT CCommandLineQueue::Open() {
  const std::filesystem::path path = CommandLineQueuePath();
  if (path.empty()) return HRESULT_FROM_WIN32(GetLastError() != 0 ? GetLastError() : ERROR_PATH_NOT_FOUND);
  return Open(path);
}

HRESULT CCommandLineQueue::Open(const std::filesystem::path& path) {
  // Opening again drops the earlier connection first; closing a null one does nothing.
  // SQLITE_OPEN_NOMUTEX below means that the new connection must not be used by two threads at
  // once.
  sqlite3_close(m_db);
  m_db = nullptr;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc == SQLITE_OK) {
    ::chmod(path.c_str(), 0600);
    // Set before the schema runs, because creating the tables can already meet another process's
    // lock.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    GetLog()->Error(u"The command-line queue %S cannot be opened (%i, %S).", path.c_str(), rc,
                    db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // SQLite usually hands out a connection even when opening fails, and it must be closed as
    // well. m_db stays null, so later calls return E_UNEXPECTED.
    sqlite3_close(db);
    return HRESULT_FROM_SQLITE(rc & 0xFF);
  }
  m_db = db;
  return S_OK;
}

// Returns S_FALSE for a line that asks nothing and OPEN_FILE_E_NOT_TAKEN when it names no file and
// the program serves none. The id is set only after the commit, so a caller never holds the id of
// a line that was not stored.
HRESULT CCommandLineQueue::Add(LPCTSTR lpszLine, LONGLONG nBegan, LPCTSTR lpszStarter, LONGLONG* pID) {
  if (pID != nullptr) *pID = 0;
  if (m_db == nullptr || lpszLine == nullptr) return E_UNEXPECTED;
  const COMMAND_LINE_ASKS asks = ReadCommandLine(lpszLine);
  if (asks.strFile.IsEmpty() && !HasTaskSwitches(asks.ids)) return S_FALSE;
  CTransaction transaction(m_db);
  // The lock is taken before the served state is read. Otherwise SetServed could bind the waiting
  // lines between that read and the insert, and this line would miss its file.
  if (const int rc = transaction.Begin(); rc != SQLITE_OK) return Fail(rc, "queuing a line");
  CString file =
      asks.strFile.IsEmpty() ? CString() : CString(platform::AbsolutePlatformPath(asks.strFile.GetString()).c_str());
  bool waitsForFile = false;
  if (file.IsEmpty()) {
    ServedState state = ServedState::kNone;
    const HRESULT hr = GetServed(&state, &file);
    if (FAILED(hr)) return hr;
    // No program has served yet: the one that holds the role is starting.
    if (hr == S_FALSE) state = ServedState::kStarting;
    if (state == ServedState::kNone) return OPEN_FILE_E_NOT_TAKEN;
    waitsForFile = state == ServedState::kStarting;
  }
  CStatement insert(m_db, "INSERT INTO lines(began, queued, line, file, starter) VALUES(?, ?, ?, ?, ?)");
  insert.Bind(1, nBegan);
  insert.Bind(2, Now());
  insert.Bind(3, lpszLine);
  // NULL marks the line for SetServed to fill in later; a line with a known file is bound to it
  // now, even if the program changes files afterwards.
  insert.Bind(4, waitsForFile ? nullptr : file.GetString());
  insert.Bind(5, lpszStarter != nullptr ? lpszStarter : u"");
  if (const int rc = insert.Step(); rc != SQLITE_DONE) return Fail(rc, "queuing a line");
  const LONGLONG id = sqlite3_last_insert_rowid(m_db);
  if (const int rc = transaction.Commit(); rc != SQLITE_OK) return Fail(rc, "queuing a line");
  GetLog()->Write(u"Command line %I64d queued for `%s': %s", id, waitsForFile ? u"(the first file)" : file.GetString(),
                  lpszLine);
  if (pID != nullptr) *pID = id;
  return S_OK;
}

HRESULT CCommandLineQueue::Read(LONGLONG nID, COMMAND_LINE* pLine) {
  if (m_db == nullptr || pLine == nullptr) return E_UNEXPECTED;
  CStatement select(m_db, SelectLine("WHERE id = ?").c_str());
  select.Bind(1, nID);
  const int rc = select.Step();
  if (rc == SQLITE_DONE) return S_FALSE;
  if (rc != SQLITE_ROW) return Fail(rc, "reading a line");
  ReadLine(select, pLine);
  return S_OK;
}

HRESULT CCommandLineQueue::Withdraw(LONGLONG nID) {
  if (m_db == nullptr) return E_UNEXPECTED;
  // The state test is part of the DELETE, so a line cannot be taken between the check and the
  // removal. S_FALSE tells the caller that it was already taken or no longer exists.
  CStatement remove(m_db, "DELETE FROM lines WHERE id = ? AND state = 0");
  remove.Bind(1, nID);
  if (const int rc = remove.Step(); rc != SQLITE_DONE) return Fail(rc, "withdrawing a line");
  return sqlite3_changes(m_db) == 1 ? S_OK : S_FALSE;
}

HRESULT CCommandLineQueue::Forget(LONGLONG nID) {
  if (m_db == nullptr) return E_UNEXPECTED;
  // Unlike Withdraw, this removes a line in any state, and an id that is already gone is no error.
  CStatement remove(m_db, "DELETE FROM lines WHERE id = ?");
  remove.Bind(1, nID);
  if (const int rc = remove.Step(); rc != SQLITE_DONE) return Fail(rc, "forgetting a line");
  return S_OK;
}

// Hands out the oldest waiting line and marks it as carried within one transaction, so two takers
// cannot get the same line. S_FALSE means that nothing can be taken now.
HRESULT CCommandLineQueue::TakeNext(LPCTSTR lpszTaker, COMMAND_LINE* pLine) {
  if (m_db == nullptr || pLine == nullptr) return E_UNEXPECTED;
  CTransaction transaction(m_db);
  if (const int rc = transaction.Begin(); rc != SQLITE_OK) return Fail(rc, "taking a line");
  for (;;) {
    COMMAND_LINE next;
    {
      // Order is by the time the start began, not by the time of queuing; the id settles ties. The
      // inner block ends the query before the row is changed.
      CStatement select(m_db, SelectLine("WHERE state = 0 ORDER BY began, id LIMIT 1").c_str());
      const int rc = select.Step();
      if (rc == SQLITE_DONE) return S_FALSE;
      if (rc != SQLITE_ROW) return Fail(rc, "taking a line");
      ReadLine(select, &next);
    }
    if (!next.strStarter.IsEmpty() && !IsMarkHeld(next.strStarter)) {
      // Nobody waits for it any more: it was for a person who has gone.
      GetLog()->Write(u"Command line %I64d is dropped: its start is gone.", next.nID);
      if (const HRESULT hr = Forget(next.nID); FAILED(hr)) return hr;
      continue;
    }
    // The first of the order waits for the program's first file: nothing
    // after it goes before it.
    if (next.strFile.IsEmpty()) return S_FALSE;
    CStatement take(m_db, "UPDATE lines SET state = 1, taker = ? WHERE id = ?");
    take.Bind(1, lpszTaker != nullptr ? lpszTaker : u"");
    take.Bind(2, next.nID);
    if (const int rc = take.Step(); rc != SQLITE_DONE) return Fail(rc, "taking a line");
    if (const int rc = transaction.Commit(); rc != SQLITE_OK) return Fail(rc, "taking a line");
    // The copy was read before the update, so its state and taker are brought up to date by hand.
    next.state = LineState::kCarrying;
    next.strTaker = lpszTaker != nullptr ? lpszTaker : u"";
    *pLine = next;
    return S_OK;
  }
}

HRESULT CCommandLineQueue::Finish(LONGLONG nID, HRESULT hr, LPCTSTR lpszWords, BOOL bSaidThere) {
  if (m_db == nullptr) return E_UNEXPECTED;
  // Only a line that is being carried can be finished. One forgotten in the meantime matches no
  // row, and the call still returns S_OK.
  CStatement finish(m_db,
                    "UPDATE lines SET state = ?, result = ?, words = ?, said = ? WHERE id = ? AND state = 1");
  finish.Bind(1, static_cast<LONGLONG>(SUCCEEDED(hr) ? LineState::kDone : LineState::kFailed));
  finish.Bind(2, static_cast<LONGLONG>(hr));
  finish.Bind(3, lpszWords != nullptr ? lpszWords : u"");
  // The mark that the user has already been told is stored for failures only; a success records 0
  // whatever the caller passed.
  finish.Bind(4, static_cast<LONGLONG>(bSaidThere != FALSE && FAILED(hr) ? 1 : 0));
  finish.Bind(5, nID);
  if (const int rc = finish.Step(); rc != SQLITE_DONE) return Fail(rc, "ending a line");
  return S_OK;
}

HRESULT CCommandLineQueue::PutBack(LONGLONG nID) {
  if (m_db == nullptr) return E_UNEXPECTED;
  // The line keeps its id and start time, so it returns to its old place in the order and not to
  // the end.
  CStatement back(m_db, "UPDATE lines SET state = 0, taker = '' WHERE id = ? AND state = 1");
  back.Bind(1, nID);
  if (const int rc = back.Step(); rc != SQLITE_DONE) return Fail(rc, "giving a line back");
  return S_OK;
}

HRESULT CCommandLineQueue::HasWaiting(BOOL* pbWaiting) {
  *pbWaiting = FALSE;
  if (m_db == nullptr) return E_UNEXPECTED;
  CStatement select(m_db, "SELECT EXISTS(SELECT 1 FROM lines WHERE state = 0)");
  const int rc = select.Step();
  if (rc != SQLITE_ROW) return Fail(rc, "looking for lines");
  *pbWaiting = select.Int(0) != 0 ? TRUE : FALSE;
  return S_OK;
}

HRESULT CCommandLineQueue::FailWaiting(LONGLONG nQueuedBefore, HRESULT hr, LPCTSTR lpszWords) {
  if (m_db == nullptr) return E_UNEXPECTED;
  // The limit is strict and is compared with the time of queuing from Now(), so a line queued at
  // that very moment or later keeps waiting.
  CStatement fail(m_db, "UPDATE lines SET state = 3, result = ?, words = ? WHERE state = 0 AND queued < ?");
  fail.Bind(1, static_cast<LONGLONG>(hr));
  fail.Bind(2, lpszWords != nullptr ? lpszWords : u"");
  fail.Bind(3, nQueuedBefore);
  if (const int rc = fail.Step(); rc != SQLITE_DONE) return Fail(rc, "failing lines");
  return S_OK;
}

// Records what the program serves and settles the lines waiting for a file in the same
// transaction, so no reader sees the new state with lines still unbound. A file name is kept only
// for kFile; other states store an empty one.
HRESULT CCommandLineQueue::SetServed(ServedState state, LPCTSTR lpszFile) {
  if (m_db == nullptr) return E_UNEXPECTED;
  CTransaction transaction(m_db);
  if (const int rc = transaction.Begin(); rc != SQLITE_OK) return Fail(rc, "setting the served file");
  const LPCTSTR file = state == ServedState::kFile && lpszFile != nullptr ? lpszFile : u"";
  CStatement served(m_db, "INSERT OR REPLACE INTO served(one, state, file) VALUES(1, ?, ?)");
  served.Bind(1, static_cast<LONGLONG>(state));
  served.Bind(2, file);
  if (const int rc = served.Step(); rc != SQLITE_DONE) return Fail(rc, "setting the served file");
  if (state == ServedState::kFile) {
    // Only lines without a file are bound; those that name their own keep it.
    CStatement bind(m_db, "UPDATE lines SET file = ? WHERE file IS NULL AND state = 0");
    bind.Bind(1, file);
    if (const int rc = bind.Step(); rc != SQLITE_DONE) return Fail(rc, "binding lines");
  } else if (state == ServedState::kNone) {
    // With no file to come these lines would wait for ever, so they fail with a text their starts
    // can show. For kStarting neither branch runs and they go on waiting.
    CStatement fail(m_db, "UPDATE lines SET state = 3, result = ?, words = ? WHERE file IS NULL AND state = 0");
    fail.Bind(1, static_cast<LONGLONG>(OPEN_FILE_E_NOT_TAKEN));
    fail.Bind(2, ui_common::LoadText(IDS_LINE_NO_FILE_OPEN));
    if (const int rc = fail.Step(); rc != SQLITE_DONE) return Fail(rc, "failing lines");
  }
  if (const int rc = transaction.Commit(); rc != SQLITE_OK) return Fail(rc, "setting the served file");
  return S_OK;
}

// Lets the program stop serving only when no line is waiting. S_FALSE means that work has arrived
// and it should go on.
HRESULT CCommandLineQueue::EndServing() {
  if (m_db == nullptr) return E_UNEXPECTED;
  CTransaction transaction(m_db);
  if (const int rc = transaction.Begin(); rc != SQLITE_OK) return Fail(rc, "ending the service");
  BOOL waiting = FALSE;
  // The write lock is already held, so no start can queue a line between this check and the change
  // below.
  if (const HRESULT hr = HasWaiting(&waiting); FAILED(hr)) return hr;
  if (waiting) return S_FALSE;
  // State 0 is the starting state, so a line queued after this without a file waits for the next
  // program's first file instead of being refused.
  CStatement served(m_db, "INSERT OR REPLACE INTO served(one, state, file) VALUES(1, 0, '')");
  if (const int rc = served.Step(); rc != SQLITE_DONE) return Fail(rc, "ending the service");
  if (const int rc = transaction.Commit(); rc != SQLITE_OK) return Fail(rc, "ending the service");
  return S_OK;
}

// The outputs are reset first, so a failed call leaves kNone and an empty name. S_FALSE for a
// missing row differs from a stored state of none, and Add treats the two differently.
HRESULT CCommandLineQueue::GetServed(ServedState* pState, CString* pFile) {
  *pState = ServedState::kNone;
  pFile->Empty();
  if (m_db == nullptr) return E_UNEXPECTED;
  CStatement select(m_db, "SELECT state, file FROM served WHERE one = 1");
  const int rc = select.Step();
  if (rc == SQLITE_DONE) return S_FALSE;  // no program has served yet
  if (rc != SQLITE_ROW) return Fail(rc, "reading the served file");
  const LONGLONG state = select.Int(0);
  *pState = state == 0 ? ServedState::kStarting : state == 1 ? ServedState::kFile : ServedState::kNone;
  *pFile = select.Text(1);
  return S_OK;
}

// Removes lines whose start no longer holds its mark, in whatever state they are, and counts the
// waiting ones that remain.
HRESULT CCommandLineQueue::DropOrphans(int* pnWaiting) {
  if (pnWaiting != nullptr) *pnWaiting = 0;
  if (m_db == nullptr) return E_UNEXPECTED;
  CTransaction transaction(m_db);
  if (const int rc = transaction.Begin(); rc != SQLITE_OK) return Fail(rc, "looking at the lines");
  // The ids are collected first and deleted after the query has ended, so the table does not
  // change under a running SELECT. A waiting line that stays is entered with id 0, since it is
  // only counted.
  std::vector<std::pair<LONGLONG, bool>> lines;  // id, waiting
  {
    CStatement select(m_db, "SELECT id, starter, state FROM lines");
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) {
      const CString starter = select.Text(1);
      if (!IsMarkHeld(starter)) {
        lines.emplace_back(select.Int(0), false);
      } else if (select.Int(2) == static_cast<LONGLONG>(LineState::kWaiting)) {
        lines.emplace_back(0, true);
      }
    }
    if (rc != SQLITE_DONE) return Fail(rc, "looking at the lines");
  }
  int waiting = 0;
  for (const auto& [id, stays] : lines) {
    if (stays) {
      ++waiting;
      continue;
    }
    if (const HRESULT hr = Forget(id); FAILED(hr)) return hr;
  }
  if (const int rc = transaction.Commit(); rc != SQLITE_OK) return Fail(rc, "dropping lines");
  // Reported only after the commit, so on a failure the caller sees the 0 set at the top.
  if (pnWaiting != nullptr) *pnWaiting = waiting;
  return S_OK;
}
