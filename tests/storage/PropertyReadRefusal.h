// Property reads that the engine refuses, for the failure paths of reading
// the data file's properties (the version counter among them). While an
// object lives, every SQLite connection opened in the process (a SQLite
// store's own, or the one behind an emulated engine) gets an authorizer;
// while the refusal is on, it refuses every statement that reads a value of
// the property table (VorbelSys.PropValue), or only the next one
// (RefuseOnce): such a statement fails to
// prepare, as a read of an unreadable page fails. Every other table reads
// as before, and a property is still written where the write reads no
// value. Connections opened before the object are not reached: open the
// store after it.
#pragma once

#include <sqlite3.h>
#include <strings.h>

#include <atomic>

namespace vorbel::test {

class PropertyReadRefusal {
 public:
  PropertyReadRefusal() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Install)); }
  ~PropertyReadRefusal() {
    Refuse(false);
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Install));
  }
  PropertyReadRefusal(const PropertyReadRefusal&) = delete;
  PropertyReadRefusal& operator=(const PropertyReadRefusal&) = delete;

  void Refuse(bool on) {
    Refusing().store(on);
    if (!on) RefusingOnce().store(false);
  }
  // Refuses only the next statement that reads a property's value: the
  // reads after it (a fallback's among them) go through.
  void RefuseOnce() { RefusingOnce().store(true); }
  // The one refusal is still to come.
  bool RefusalPending() const { return RefusingOnce().load(); }

 private:
  static int Install(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_set_authorizer(db, &Authorize, nullptr);
    return SQLITE_OK;
  }
  static int Authorize(void*, int action, const char* table, const char* column, const char*, const char*) {
    const bool propertyValue = action == SQLITE_READ && table != nullptr && column != nullptr &&
                               strcasecmp(table, "VorbelSys") == 0 && strcasecmp(column, "PropValue") == 0;
    if (!propertyValue) return SQLITE_OK;
    if (Refusing().load() || RefusingOnce().exchange(false)) return SQLITE_DENY;
    return SQLITE_OK;
  }
  static std::atomic<bool>& RefusingOnce() {
    static std::atomic<bool> on{false};
    return on;
  }
  static std::atomic<bool>& Refusing() {
    static std::atomic<bool> on{false};
    return on;
  }
};

}  // namespace vorbel::test
