// A SQLite store (or a test's store built on one) whose next commit can be
// refused, as a full disk refuses it. The refused commit ends the
// transaction, as it does in every store, and the store counts the
// rollbacks asked for with no transaction open: a caller that rolls back
// again after a refused commit shows up there.
#pragma once

#include "storage/SQLiteDataProvider.h"

#include <sqlite3.h>

namespace vorbel::test {

template <class Store>
class CCommitRefusingStore : public Store {
 public:
  bool failCommit = false;  // the next commit is refused
  HRESULT refusal = CSQLiteDataProvider::SQLiteResultToHResult(SQLITE_FULL);
  int strayRollbacks = 0;

  HRESULT CommitTransaction() override {
    if (!failCommit) return Store::CommitTransaction();
    failCommit = false;
    if (this->IsInTransaction()) Store::RollbackTransaction();
    return refusal;
  }
  HRESULT RollbackTransaction() override {
    if (!this->IsInTransaction()) ++strayRollbacks;
    return Store::RollbackTransaction();
  }
};

}  // namespace vorbel::test
