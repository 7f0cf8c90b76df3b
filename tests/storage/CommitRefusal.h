// Commits that the engine refuses, for the failure paths of committing and
// closing. While an object lives, every SQLite connection opened in the
// process (a SQLite store's own, or the one behind an emulated engine) gets
// a commit hook; while the refusal is on, the hook turns each commit into a
// rollback, which the engine reports as a failed constraint. Connections
// opened before the object are not reached: open the store after it.
#pragma once

#include <sqlite3.h>

#include <atomic>

namespace vorbel::test {

class CommitRefusal {
 public:
  CommitRefusal() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Install)); }
  ~CommitRefusal() {
    Refuse(false);
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Install));
  }
  CommitRefusal(const CommitRefusal&) = delete;
  CommitRefusal& operator=(const CommitRefusal&) = delete;

  void Refuse(bool on) { Refusing().store(on); }

 private:
  static int Install(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_commit_hook(db, [](void*) { return Refusing().load() ? 1 : 0; }, nullptr);
    return SQLITE_OK;
  }
  static std::atomic<bool>& Refusing() {
    static std::atomic<bool> on{false};
    return on;
  }
};

}  // namespace vorbel::test
