/*
 * Implements the Reg* calls as SQL on two tables: a row per key, linked to its parent by id, and a
 * row per value, linked to its key. A call that needs the database hands a body to WithRegistry,
 * which takes the process-wide lock, opens or reuses the connection and runs the body. The body
 * first turns the handle into a key id. Calls that change data then begin a WriteTransaction
 * before they look at the tables, so what they check still holds when they write, and an early
 * return rolls back.
 */
#include "platform/system/Registry.h"

#include "platform/base/HResult.h"
#include "platform/system/Handle.h"
#include "platform/system/Home.h"
#include "platform/system/Path.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using KeyId = sqlite3_int64;

// Root keys have fixed ids; every other key gets a never-reused id, so that a
// handle to a deleted key cannot come to name a newer one.
constexpr KeyId kClassesRoot = 1;
constexpr KeyId kCurrentUser = 2;
constexpr KeyId kLocalMachine = 3;

// Runs on every new connection, so its statements do nothing when the table or row is already
// there. The ids 1 to 3 must match the constants above. No key has id 0, which lets the lookups
// below return 0 for "none". AUTOINCREMENT is what keeps ids from being reused, and RegSetValueEx
// needs UNIQUE(key, fold) as its conflict target.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"   // as created
    "  fold TEXT NOT NULL,"   // case-folded, for lookups
    "  UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals("
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  fold TEXT NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  UNIQUE(key, fold));"
    "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES"
    "  (1, 0, 'HKEY_CLASSES_ROOT', 'hkey_classes_root'),"
    "  (2, 0, 'HKEY_CURRENT_USER', 'hkey_current_user'),"
    "  (3, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine');";

// The low byte of an SQLite result is the primary code and higher bits refine it:
// SQLITE_CANTOPEN_ISDIR is 526, and 526 & 0xFF is 14, SQLITE_CANTOPEN. Pass failures only, because
// SQLITE_OK, SQLITE_ROW and SQLITE_DONE would also come out as an I/O error.
LONG ErrorFromSqlite(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return ERROR_BADDB;
    case SQLITE_CANTOPEN: return ERROR_CANTOPEN;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_REGISTRY_IO_FAILED;
  }
}

// A prepared statement for one run. The first failure in preparing or binding stays in rc_, later
// binds do nothing and Step reports it, so callers can chain the calls and check once. Binding has
// no effect after the first Step, because rc_ is then no longer SQLITE_OK.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  // After a failed prepare stmt_ is null, and finalizing null is a no-op in SQLite.
  ~Statement() { sqlite3_finalize(stmt_); }
  // A copy would finalize the same statement a second time.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameter indexes start at 1, while the column numbers of Int, Text and Blob start at 0.
  Statement& Bind(int index, sqlite3_int64 value) {
    if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  Statement& Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so callers may pass a temporary such as
    // Fold8(name).
    if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int index, const void* data, DWORD size) {
    // SQLite binds a null pointer as NULL, which the NOT NULL data column would refuse. Passing ""
    // stores a value of no bytes as an empty blob.
    if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_blob(stmt_, index, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code (also a preparation or bind error).
  int Step() {
    // SQLITE_ROW must pass, since loops step again for the next row. A recorded error is returned
    // without touching the statement, which may be null.
    if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW && rc_ != SQLITE_DONE) return rc_;
    return rc_ = sqlite3_step(stmt_);
  }
  sqlite3_int64 Int(int column) { return sqlite3_column_int64(stmt_, column); }
  std::u16string Text(int column) {
    // Fetch the text before its size, so that the size counts the UTF-8 bytes of that same text.
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    return platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(text ? text : (const unsigned char*)""), size));
  }
  std::vector<BYTE> Blob(int column) {
    // SQLite returns a null pointer for a blob of no bytes; it becomes an empty vector.
    const BYTE* data = static_cast<const BYTE*>(sqlite3_column_blob(stmt_, column));
    int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

// One connection per process, reopened when $VORBEL_HOME changes. After a
// fork the child leaves the parent's connection alone (closing it there would
// disturb the parent's locks) and opens its own.
struct Connection {
  // Held by WithRegistry for the whole call. It guards the fields below and the connection itself,
  // which is opened with SQLITE_OPEN_NOMUTEX and so does no locking of its own.
  std::mutex lock;
  sqlite3* db = nullptr;
  // The file that db was opened on; ResolveKey compares it with the path kept in a handle.
  std::string path;
  // The process that opened db; a different getpid() marks a connection inherited through fork.
  pid_t pid = 0;
};

Connection& TheConnection() {
  static Connection* connection = new Connection;  // outlives static destructors
  return *connection;
}

// Runs one or more statements separated by semicolons and stops at the first that fails.
LONG Exec(sqlite3* db, const char* sql) {
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? ERROR_SUCCESS : ErrorFromSqlite(rc);
}

// Like Exec, but also retries the few lock conflicts that SQLite reports
// without consulting the busy handler (switching a new file to WAL while
// another process opens it, WAL recovery), for up to the busy time-out.
LONG ExecRetryingBusy(sqlite3* db, const char* sql) {
  // The counter adds up the 10 ms sleeps only, so 3000 of them pass before the error is returned.
  for (int waited_ms = 0;; waited_ms += 10) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return ERROR_SUCCESS;
    if ((rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_LOCKED) return ErrorFromSqlite(rc);
    if (waited_ms >= 30000) return ErrorFromSqlite(rc);
    // A failed script can leave a transaction open, and the BEGIN of the next try would then fail.
    // Autocommit is 0 while one is open.
    if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    ::usleep(10000);
  }
}

// Makes c.db the database for the current home folder and process; the caller must hold c.lock.
// When nothing has changed, the call ends at the comparison of path and process id.
LONG Open(Connection& c) {
  std::filesystem::path home = platform::VorbelHome();
  if (home.empty()) return ERROR_CANTOPEN;
  std::string path = (home / "registry.db").string();
  if (c.db != nullptr && c.pid == ::getpid() && c.path == path) return ERROR_SUCCESS;
  if (c.db != nullptr && c.pid == ::getpid()) sqlite3_close(c.db);
  // Cleared before the new open, so that a failure below cannot leave a closed or inherited
  // connection in use; the next call then tries again.
  c.db = nullptr;

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 can hand out a connection even when it fails, and that one must be closed
    // too.
    sqlite3_close(db);
    return ErrorFromSqlite(rc);
  }
  ::chmod(path.c_str(), 0600);
  // Set before the first statement, so that the WAL switch and the schema already wait for other
  // processes.
  sqlite3_busy_timeout(db, 30000);
  LONG error = ExecRetryingBusy(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  // Taking the write lock first makes processes that open a new file together run the schema one
  // after another.
  if (error == ERROR_SUCCESS) error = ExecRetryingBusy(db, "BEGIN IMMEDIATE");
  if (error == ERROR_SUCCESS) {
    error = Exec(db, kSchema);
    // The comma expression rolls back but still yields the schema's error, not the result of the
    // rollback.
    error = error == ERROR_SUCCESS ? Exec(db, "COMMIT") : (Exec(db, "ROLLBACK"), error);
  }
  if (error != ERROR_SUCCESS) {
    sqlite3_close(db);
    return error;
  }
  // Stored only once the schema is in place. The three fields belong together, as the reuse test
  // above reads them all.
  c.db = db;
  c.path = path;
  c.pid = ::getpid();
  return ERROR_SUCCESS;
}

// An immediate write transaction, rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db) : db_(db) {}
  // Runs on every early return of a body, while WithRegistry still holds the connection lock.
  ~WriteTransaction() {
    if (open_) Exec(db_, "ROLLBACK");
  }
  LONG Begin() {
    // IMMEDIATE takes the write lock now. A plain BEGIN would start as a reader, and turning into
    // a writer later could fail if another process had written in between.
    LONG error = ExecRetryingBusy(db_, "BEGIN IMMEDIATE");
    open_ = error == ERROR_SUCCESS;
    return error;
  }
  LONG Commit() {
    LONG error = Exec(db_, "COMMIT");
    // After a failed COMMIT open_ stays true, so the destructor still rolls back.
    if (error == ERROR_SUCCESS) open_ = false;
    return error;
  }

 private:
  sqlite3* db_;
  bool open_ = false;
};

// What a registry handle refers to: an id and a database path, with no SQLite resource. It
// therefore outlives a reconnect, but it does not keep its key alive, which is why the calls check
// KeyExists.
class RegistryKeyObject : public platform::KernelObject {
 public:
  RegistryKeyObject(KeyId id, std::string database) : id(id), database(std::move(database)) {}
  const KeyId id;
  const std::string database;  // a handle from an earlier $VORBEL_HOME names nothing now
};

// Gives the form stored in the fold columns. Writes and lookups must both use it, or stored names
// would no longer be found.
std::string Fold8(std::u16string_view name) { return platform::Utf16ToUtf8(platform::FoldCase(name)); }

// Empty parts are dropped, so leading, trailing and doubled backslashes make no difference. A null
// or empty path gives no parts, which RegCreateKeyEx and RegOpenKeyEx take as the key itself.
std::vector<std::u16string> SplitPath(LPCTSTR path) {
  std::vector<std::u16string> parts;
  std::u16string_view text = path ? std::u16string_view(path) : std::u16string_view();
  size_t start = 0;
  // Each round moves start past the separator: for "A\B", of size 3, start goes 0, 2, 4 and the
  // loop ends.
  while (start <= text.size()) {
    size_t end = text.find(u'\\', start);
    if (end == std::u16string_view::npos) end = text.size();
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The key a handle names in the open database; 0 with the error when none.
KeyId ResolveKey(const Connection& c, HKEY key, LONG& error) {
  // Set on success too, because callers test error rather than the id, and Walk and FindChild rely
  // on it being ERROR_SUCCESS when they start.
  error = ERROR_SUCCESS;
  // The root handles are fixed constants, so they are matched before the handle lookup.
  if (key == HKEY_CLASSES_ROOT) return kClassesRoot;
  if (key == HKEY_CURRENT_USER) return kCurrentUser;
  if (key == HKEY_LOCAL_MACHINE) return kLocalMachine;
  auto object = platform::LookupHandleAs<RegistryKeyObject>(key);
  if (!object) {
    error = ERROR_INVALID_HANDLE;
    return 0;
  }
  // The id belongs to another file; in this one the same number may name a different key.
  if (object->database != c.path) {
    error = ERROR_KEY_DELETED;
    return 0;
  }
  return object->id;
}

bool KeyExists(sqlite3* db, KeyId id) {
  Statement s(db, "SELECT 1 FROM keys WHERE id = ?");
  return s.Bind(1, id).Step() == SQLITE_ROW;
}

// The child of `parent` named `name`: its id, 0 when missing (error stays success).
KeyId FindChild(sqlite3* db, KeyId parent, const std::u16string& name, LONG& error) {
  // UNIQUE(parent, fold) allows at most one match, so a single Step is enough.
  Statement s(db, "SELECT id FROM keys WHERE parent = ? AND fold = ?");
  int rc = s.Bind(1, parent).Bind(2, Fold8(name)).Step();
  if (rc == SQLITE_ROW) return s.Int(0);
  if (rc != SQLITE_DONE) error = ErrorFromSqlite(rc);
  return 0;
}

// Walks a path of subkeys; 0 with ERROR_FILE_NOT_FOUND when a part is missing.
KeyId Walk(sqlite3* db, KeyId base, LPCTSTR sub_key, LONG& error) {
  // Tells a deleted base from a missing subkey, and keeps an empty path from succeeding on a
  // deleted key.
  if (!KeyExists(db, base)) {
    error = ERROR_KEY_DELETED;
    return 0;
  }
  KeyId id = base;
  for (const std::u16string& part : SplitPath(sub_key)) {
    // FindChild leaves error alone unless SQLite fails, so 0 with success means that this part
    // does not exist.
    id = FindChild(db, id, part, error);
    if (error != ERROR_SUCCESS) return 0;
    if (id == 0) {
      error = ERROR_FILE_NOT_FOUND;
      return 0;
    }
  }
  return id;
}

HKEY NewKeyHandle(const Connection& c, KeyId id) {
  return static_cast<HKEY>(platform::AllocHandle(std::make_shared<RegistryKeyObject>(id, c.path)));
}

// Copies a value out with the size negotiation of the query calls.
LONG CopyValue(DWORD stored_type, const std::vector<BYTE>& bytes, LPDWORD type, LPBYTE data, LPDWORD data_size) {
  // The type is reported even when the data turns out not to fit.
  if (type) *type = stored_type;
  DWORD size = static_cast<DWORD>(bytes.size());
  // With 10 bytes stored, a null buffer gives size 10 and success, a 4-byte buffer gives size 10
  // and ERROR_MORE_DATA with the buffer untouched, and a 16-byte buffer receives the data and size
  // 10.
  if (data == nullptr) {
    if (data_size) *data_size = size;
    return ERROR_SUCCESS;
  }
  if (data_size == nullptr) return ERROR_INVALID_PARAMETER;
  if (*data_size < size) {
    *data_size = size;
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data(), which memcpy must not be given.
  if (size) std::memcpy(data, bytes.data(), size);
  *data_size = size;
  return ERROR_SUCCESS;
}

// Runs `body` under the connection lock with the database open.
template <typename Body>
LONG WithRegistry(Body body) {
  Connection& c = TheConnection();
  // The mutex is not recursive, so a body must not call a Reg* function that comes through here
  // again.
  std::lock_guard<std::mutex> guard(c.lock);
  LONG error = Open(c);
  if (error != ERROR_SUCCESS) return error;
  return body(c);
}

// A null name means the same as an empty one, the key's unnamed value. RegSetValueEx treats null
// the same way.
std::string ValueName(LPCTSTR name) { return name ? Fold8(name) : std::string(); }

}  // namespace

// Creates the missing parts of the path in one transaction, so a failure part-way leaves none of
// them behind.
LONG RegCreateKeyEx(HKEY key, LPCTSTR sub_key, DWORD, LPTSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                    LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  return WithRegistry([&](Connection& c) -> LONG {
    LONG error;
    KeyId id = ResolveKey(c, key, error);
    if (error != ERROR_SUCCESS) return error;
    WriteTransaction transaction(c.db);
    if ((error = transaction.Begin()) != ERROR_SUCCESS) return error;
    // Checked inside the transaction, so no other process can delete the key before the inserts.
    if (!KeyExists(c.db, id)) return ERROR_KEY_DELETED;
    bool created = false;
    for (const std::u16string& part : SplitPath(sub_key)) {
      KeyId child = FindChild(c.db, id, part, error);
      if (error != ERROR_SUCCESS) return error;
      // Overwritten for each part, so at the end it describes the last one: for "A\B" with A
      // present and B new it is true. With an empty path it stays false.
      created = child == 0;
      if (created) {
        Statement insert(c.db, "INSERT INTO keys(parent, name, fold) VALUES(?, ?, ?)");
        int rc = insert.Bind(1, id).Bind(2, platform::Utf16ToUtf8(part)).Bind(3, Fold8(part)).Step();
        if (rc != SQLITE_DONE) return ErrorFromSqlite(rc);
        // The connection lock keeps other threads from inserting here, so the last rowid is the
        // key just added.
        child = sqlite3_last_insert_rowid(c.db);
      }
      id = child;
    }
    // Commit comes before the handle is made, so a handle cannot name a key that was rolled back.
    if ((error = transaction.Commit()) != ERROR_SUCCESS) return error;
    *result = NewKeyHandle(c, id);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
}

LONG RegOpenKeyEx(HKEY key, LPCTSTR sub_key, DWORD, REGSAM, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  return WithRegistry([&](Connection& c) -> LONG {
    LONG error;
    KeyId id = ResolveKey(c, key, error);
    if (error != ERROR_SUCCESS) return error;
    id = Walk(c.db, id, sub_key, error);
    if (error != ERROR_SUCCESS) return error;
    *result = NewKeyHandle(c, id);
    return ERROR_SUCCESS;
  });
}

// Works on the handle alone, not the database, so a handle to a deleted key or from an earlier
// home folder can still be closed.
LONG RegCloseKey(HKEY key) {
  if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  if (!platform::LookupHandleAs<RegistryKeyObject>(key)) return ERROR_INVALID_HANDLE;
  CloseHandle(key);
  return ERROR_SUCCESS;
}

// Writes nothing itself, as the calls that change data commit before they report success. It opens
// the database and resolves the handle.
LONG RegFlushKey(HKEY key) {
  return WithRegistry([&](Connection& c) -> LONG {
    LONG error;
    ResolveKey(c, key, error);
    return error;
  });
}

LONG RegQueryValueEx(HKEY key, LPCTSTR value_name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD data_size) {
  // With both pointers null the call just tells whether the value exists; RegistryScript::Apply
  // uses it that way.
  if (data != nullptr && data_size == nullptr) return ERROR_INVALID_PARAMETER;
  return WithRegistry([&](Connection& c) -> LONG {
    LONG error;
    KeyId id = ResolveKey(c, key, error);
    if (error != ERROR_SUCCESS) return error;
    Statement s(c.db, "SELECT type, data FROM vals WHERE key = ? AND fold = ?");
    int rc = s.Bind(1, id).Bind(2, ValueName(value_name)).Step();
    // A found row needs no check of the key, since RegDeleteKey removes values together with their
    // key. A miss needs the second query to tell the two errors apart.
    if (rc == SQLITE_ROW) return CopyValue(static_cast<DWORD>(s.Int(0)), s.Blob(1), type, data, data_size);
    if (rc != SQLITE_DONE) return ErrorFromSqlite(rc);
    return KeyExists(c.db, id) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  });
}

LONG RegSetValueEx(HKEY key, LPCTSTR value_name, DWORD, DWORD type, const BYTE* data, DWORD data_size) {
  if (data == nullptr && data_size != 0) return ERROR_INVALID_PARAMETER;
  return WithRegistry([&](Connection& c) -> LONG {
    LONG error;
    KeyId id = ResolveKey(c, key, error);
    if (error != ERROR_SUCCESS) return error;
    // Declared before the statement, so that the statement is finalized before a rollback runs.
    WriteTransaction transaction(c.db);
    if ((error = transaction.Begin()) != ERROR_SUCCESS) return error;
    if (!KeyExists(c.db, id)) return ERROR_KEY_DELETED;
    // An update keeps the value's place in the enumeration order.
    Statement upsert(c.db,
                     "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?) "
                     "ON CONFLICT(key, fold) DO UPDATE SET name = excluded.name, type = excluded.type, "
                     "data = excluded.data");
    std::u16string name = value_name ? std::u16string(value_name) : std::u16string();
    int rc = upsert.Bind(1, id)
                 .Bind(2, platform::Utf16ToUtf8(name))
                 .Bind(3, Fold8(name))
                 .Bind(4, static_cast<sqlite3_int64>(type))
                 .BindBlob(5, data, data_size)
                 .Step();
    if (rc != SQLITE_DONE) return ErrorFromSqlite(rc);
    return transaction.Commit();
  });
}

LONG RegDeleteValue(HKEY key, LPCTSTR value_name) {
  return WithRegistry([&](Connection& c) -> LONG {
    LONG error;
    KeyId id = ResolveKey(c, key, error);
    if (error != ERROR_SUCCESS) return error;
    WriteTransaction transaction(c.db);
    if ((error = transaction.Begin()) != ERROR_SUCCESS) return error;
    if (!KeyExists(c.db, id)) return ERROR_KEY_DELETED;
    Statement remove(c.db, "DELETE FROM vals WHERE key = ? AND fold = ?");
    int rc = remove.Bind(1, id).Bind(2, ValueName(value_name)).Step();
    if (rc != SQLITE_DONE) return ErrorFromSqlite(rc);
    // Counts the rows of the DELETE just run; 0 means there was no such value.
    if (sqlite3_changes(c.db) == 0) return ERROR_FILE_NOT_FOUND;
    return transaction.Commit();
  });
}

LONG RegDeleteKey(HKEY key, LPCTSTR sub_key) {
  if (SplitPath(sub_key).empty()) return ERROR_INVALID_PARAMETER;  // never a root, never the handle's own key
  return WithRegistry([&](Connection& c) -> LONG {
    LONG error;
    KeyId id = ResolveKey(c, key, error);
    if (error != ERROR_SUCCESS) return error;
    WriteTransaction transaction(c.db);
    if ((error = transaction.Begin()) != ERROR_SUCCESS) return error;
    id = Walk(c.db, id, sub_key, error);
    if (error != ERROR_SUCCESS) return error;
    // The recursive query starts at the key and adds children until there are no more. Values must
    // go first, because the subtree is found through the keys table, from which the second
    // statement removes it.
    static constexpr const char* kDeleteValues =
        "WITH RECURSIVE tree(id) AS (SELECT ? UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
        "DELETE FROM vals WHERE key IN tree";
    static constexpr const char* kDeleteKeys =
        "WITH RECURSIVE tree(id) AS (SELECT ? UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
        "DELETE FROM keys WHERE id IN tree";
    for (const char* sql : {kDeleteValues, kDeleteKeys}) {
      Statement remove(c.db, sql);
      int rc = remove.Bind(1, id).Step();
      if (rc != SQLITE_DONE) return ErrorFromSqlite(rc);
    }
    return transaction.Commit();
  });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, LPDWORD name_size, LPDWORD, LPTSTR key_class,
                  LPDWORD class_size, PFILETIME last_write_time) {
  if (name == nullptr || name_size == nullptr) return ERROR_INVALID_PARAMETER;
  return WithRegistry([&](Connection& c) -> LONG {
    LONG error;
    KeyId id = ResolveKey(c, key, error);
    if (error != ERROR_SUCCESS) return error;
    // The index is an offset into the current rows, so adding or deleting a subkey between calls
    // can shift the ones after it.
    Statement s(c.db, "SELECT name FROM keys WHERE parent = ? ORDER BY fold, id LIMIT 1 OFFSET ?");
    int rc = s.Bind(1, id).Bind(2, static_cast<sqlite3_int64>(index)).Step();
    if (rc == SQLITE_DONE) return KeyExists(c.db, id) ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
    if (rc != SQLITE_ROW) return ErrorFromSqlite(rc);
    std::u16string text = s.Text(0);
    if (!platform::CopyToBuffer(text, name, *name_size)) return ERROR_MORE_DATA;
    *name_size = static_cast<DWORD>(text.size());
    // No class or write time is stored, so callers get an empty class and a zero time.
    if (key_class && class_size && *class_size > 0) key_class[0] = 0;
    if (class_size) *class_size = 0;
    if (last_write_time) *last_write_time = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}

LONG RegEnumValue(HKEY key, DWORD index, LPTSTR value_name, LPDWORD value_name_size, LPDWORD, LPDWORD type,
                  LPBYTE data, LPDWORD data_size) {
  if (value_name == nullptr || value_name_size == nullptr) return ERROR_INVALID_PARAMETER;
  if (data != nullptr && data_size == nullptr) return ERROR_INVALID_PARAMETER;
  return WithRegistry([&](Connection& c) -> LONG {
    LONG error;
    KeyId id = ResolveKey(c, key, error);
    if (error != ERROR_SUCCESS) return error;
    // The order comes from SQLite's implicit rowid, as vals has no id column of its own.
    Statement s(c.db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY rowid LIMIT 1 OFFSET ?");
    int rc = s.Bind(1, id).Bind(2, static_cast<sqlite3_int64>(index)).Step();
    if (rc == SQLITE_DONE) return KeyExists(c.db, id) ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
    if (rc != SQLITE_ROW) return ErrorFromSqlite(rc);
    std::u16string text = s.Text(0);
    if (!platform::CopyToBuffer(text, value_name, *value_name_size)) return ERROR_MORE_DATA;
    *value_name_size = static_cast<DWORD>(text.size());
    // The name is already copied, so when the data does not fit the caller still gets the name,
    // the type and the size needed.
    return CopyValue(static_cast<DWORD>(s.Int(1)), s.Blob(2), type, data, data_size);
  });
}

LONG RegQueryInfoKey(HKEY key, LPTSTR key_class, LPDWORD class_size, LPDWORD, LPDWORD sub_keys,
                     LPDWORD max_sub_key_length, LPDWORD max_class_length, LPDWORD values,
                     LPDWORD max_value_name_length, LPDWORD max_value_length, LPDWORD security_descriptor_size,
                     PFILETIME last_write_time) {
  return WithRegistry([&](Connection& c) -> LONG {
    LONG error;
    KeyId id = ResolveKey(c, key, error);
    if (error != ERROR_SUCCESS) return error;
    if (!KeyExists(c.db, id)) return ERROR_KEY_DELETED;
    DWORD key_count = 0, key_length = 0, value_count = 0, name_length = 0, data_length = 0;
    // Lengths are measured on the UTF-16 text, because SQL length() counts a character outside the
    // BMP as one while it takes two UTF-16 units.
    Statement keys(c.db, "SELECT name FROM keys WHERE parent = ?");
    keys.Bind(1, id);
    int rc;
    while ((rc = keys.Step()) == SQLITE_ROW) {
      ++key_count;
      key_length = std::max<DWORD>(key_length, static_cast<DWORD>(keys.Text(0).size()));
    }
    if (rc != SQLITE_DONE) return ErrorFromSqlite(rc);
    // For a blob length() is the size in bytes, so the data need not be copied out.
    Statement vals(c.db, "SELECT name, length(data) FROM vals WHERE key = ?");
    vals.Bind(1, id);
    while ((rc = vals.Step()) == SQLITE_ROW) {
      ++value_count;
      name_length = std::max<DWORD>(name_length, static_cast<DWORD>(vals.Text(0).size()));
      data_length = std::max<DWORD>(data_length, static_cast<DWORD>(vals.Int(1)));
    }
    if (rc != SQLITE_DONE) return ErrorFromSqlite(rc);
    // Results are written after both queries have succeeded, so a database error leaves the
    // caller's variables unchanged.
    if (key_class && class_size && *class_size > 0) key_class[0] = 0;
    if (class_size) *class_size = 0;
    if (sub_keys) *sub_keys = key_count;
    if (max_sub_key_length) *max_sub_key_length = key_length;
    if (max_class_length) *max_class_length = 0;
    if (values) *values = value_count;
    if (max_value_name_length) *max_value_name_length = name_length;
    if (max_value_length) *max_value_length = data_length;
    if (security_descriptor_size) *security_descriptor_size = 0;
    if (last_write_time) *last_write_time = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}
