// The stores every store test runs over, and what both store suites share.
//
// Where a store differs on purpose, kStores says so, in one place:
//   bookmarks       the Windows CE database keeps none (its schema has no table)
//   captionsByCase  the SQLite store's captions compare with their case; the CE
//                   engine's text columns compare without regard to case
//   syncTable       the CE stores' InetSync table comes with the sync
//                   providers' structure check, not with a new file
//   emptyTombstone  saving a tombstone without a UID: S_OK (SQLite), S_FALSE (CE,
//                   SQL Server Compact)
//   relationAgain   saving a context relation that exists: S_OK, or S_FALSE
//                   (SQL Server Compact: nothing written)
//   lost            task fields the store's schema has no column for: SQL
//                   Server Compact files keep no Satisfaction
//   extension       the data file's name: SQL Server Compact files are .vbdx
//   container       the engine's container, for raw access to the database
//                   inside it
#pragma once

#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "platform/data/CeVolume.h"
#include "platform/data/SqlCeFile.h"
#include "storage/SQLiteDataProvider.h"
#include "stores/ADOCE31DataProvider.h"
#include "stores/CDBDataProvider.h"
#include "stores/MSSQLDataProvider.h"

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vorbel::test {

struct StoreKind {
  const char* name;
  CDataProvider* (*make)();
  bool bookmarks;
  bool captionsByCase;
  bool syncTable;
  HRESULT emptyTombstone;
  HRESULT relationAgain = S_OK;
  std::vector<std::string> lost = {};
  const char* extension = ".vbd";
  // The container the engine keeps its SQLite database in (none: a plain file).
  const platform::data::ContainerFormat& (*container)() = nullptr;
};

inline void PrintTo(const StoreKind& store, std::ostream* out) { *out << store.name; }

inline const StoreKind kStores[] = {
    {"SQLite", [] { return static_cast<CDataProvider*>(new CSQLiteDataProvider()); }, true, true, true, S_OK},
    {"AdoCe31", [] { return static_cast<CDataProvider*>(new CADOCE31DataProvider()); }, false, false, false, S_FALSE,
     S_OK, {}, ".vbd", platform::data::CeVolumeFormat},
    {"AdoCe30", [] { return static_cast<CDataProvider*>(new CCDBDataProvider()); }, false, false, false, S_FALSE,
     S_OK, {}, ".vbd", platform::data::CeVolumeFormat},
    {"SqlCe", [] { return static_cast<CDataProvider*>(new CMSSQLDataProvider()); }, false, false, true, S_FALSE,
     S_FALSE, {"Satisfaction"}, ".vbdx", platform::data::SqlCeFileFormat},
};

inline std::string Text(const CBstr& text) { return platform::Utf16ToUtf8(text.Text()); }
inline std::string Text(BSTR text) { return Text(CBstr(text)); }

inline std::string Caption(const CTodoItem* task) {
  return task ? platform::Utf16ToUtf8(static_cast<LPCTSTR>(task->GetCaption())) : "<no task>";
}

// The first task of the tree, in pre-order, with that caption; null if none has it.
inline CTodoItem* FindTask(CTodoTree& tree, const std::string& caption) {
  std::pair<const std::string*, CTodoItem*> search{&caption, nullptr};
  tree.TraversePreOrder(
      [](CTodoTree*, CTodoItem* task, int, void* context) -> DWORD {
        auto* wanted = static_cast<std::pair<const std::string*, CTodoItem*>*>(context);
        if (Caption(task) != *wanted->first) return 0;
        wanted->second = task;
        return 1;
      },
      nullptr, &search);
  return search.second;
}

// A task whose every stored field differs from its default.
inline std::unique_ptr<CTodoItem> FullTask(const char16_t* caption, LONGLONG version) {
  auto task = std::make_unique<CTodoItem>();
  task->SetCaption(caption);
  task->SetIsComplete(TRUE);
  task->SetImportance(150);
  task->SetUrgency(30);
  task->SetHideInToDo(TRUE);
  task->SetGoalFor(2);
  task->SetScheduleType(1);
  task->SetCompletionDateTime(COleDateTime(40600.5));
  task->SetDueDateTime(COleDateTime(40620.75));
  task->SetStartDateTime(COleDateTime(40618.25));
  task->SetEstimateMin(1.5);
  task->SetEstimateMax(3.25);
  task->SetRecType(1);
  task->SetScheduleType(1);
  task->SetRecStartDate(COleDateTime(40601.0));
  task->SetRecEndDate(COleDateTime(40900.0));
  task->SetRecOccurrences(5);
  task->SetRecInterval(2);
  task->SetRecInstance(1);
  task->SetRecDOWMask(62);
  task->SetRecDayOfMonth(3);
  task->SetRecMonthOfYear(4);
  task->SetRecUseCompletionDate(TRUE);
  task->SetRecUncompleteSubtasks(1);
  task->SetRecGeneratedCount(7);
  task->SetCompleteInOrder(TRUE);
  task->SetEffort(70);
  task->SetSatisfaction(3);
  task->SetIsProject(TRUE);
  task->SetProjectStatus(2);
  task->SetCreatedDate(COleDateTime(40500.125));
  task->SetLastModified(COleDateTime(40610.5));
  task->SetIsExpanded(TRUE);
  task->SetRecUncomplIfCompl(1);
  task->SetRecHourDelta(COleDateTimeSpan(0.25));
  task->SetRecDNCCCopy(1);
  task->SetRecRecurWSC(1);
  task->SetUID((std::u16string(u"{UID-") + caption + u"}").c_str());
  task->SetVer(version);
  task->SetDependOper(1);
  task->SetStarred(TRUE);
  task->SetStarToggleDateTime(COleDateTime(40611.0));
  task->SetFlagID(3);
  // What the dates and the recurrence make of it, as a load sets them again.
  task->SetScheduleType(2);
  return task;
}

}  // namespace vorbel::test
