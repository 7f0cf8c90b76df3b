// CSQLiteDataProvider: the property table VorbelSys, the tombstones of
// deleted records (DeletedItems) and the internet-sync rows (InetSync).
//
// Every write reports the outcome of executing its statement, so a full or
// locked file is never reported as saved.
#include "model/DeletedItem.h"
#include "model/InetSyncItems.h"
#include "platform/base/Bstr.h"
#include "storage/SQLiteDataProvider.h"
#include "storage/SQLiteStatement.h"
#include "storage/StoreStrings.h"

#include <sqlite3.h>

namespace {

// Both getters share this query and differ only in how they read the column: GetSysProperty takes
// it as text, ReadPropertyInt64 as an integer. A number saved through SetPropertyInt64 can
// therefore also be read back as a string.
const char kSelectProperty[] = "select PropValue from VorbelSys where PropName = ?";
// A replace overwrites the old row only where a unique key covers PropName. Without such a key, a
// second save of the same name would add a second row.
const char kReplaceProperty[] = "replace into VorbelSys (PropName, PropValue) values (?, ?)";

}  // namespace

HRESULT CSQLiteDataProvider::GetSysProperty(LPCTSTR name, BSTR* value) {
  // The output is set before anything can fail, so the caller holds an empty string on each error
  // path. SysReAllocString frees the string it replaces, so *value must be null or a valid BSTR on
  // entry.
  SysReAllocString(value, u"");
  CSQLiteStatement statement;
  int rc = statement.Prepare(m_db, kSelectProperty);
  if (rc != SQLITE_OK) return SQLiteResultToHResult(rc);  // callers then fall back to their default
  statement.BeginBind();
  statement.BindText(name);
  // The bind calls are chained and give no code of their own at this point. BindResult is where a
  // failed bind shows, and it has to be checked before the statement is stepped.
  if ((rc = statement.BindResult()) != SQLITE_OK) return SQLiteResultToHResult(rc);
  rc = statement.Step();
  if (rc == SQLITE_ROW) {
    // A stored null and a missing row both leave the empty string, but the return value tells them
    // apart: S_OK for the row with null, S_FALSE for no row.
    if (!statement.IsNull(0)) {
      SysReAllocString(value, statement.ColumnText(0).GetString());
    }
    return S_OK;
  }
  return rc == SQLITE_DONE ? S_FALSE : SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::SetSysProperty(LPCTSTR name, BSTR value) {
  CBstr given(value);  // the call takes the text over
  HRESULT hr = S_FALSE;  // closed: nothing written
  if (IsOpen()) {
    CSQLiteStatement statement;
    int rc = statement.Prepare(m_db, kReplaceProperty);
    if (rc == SQLITE_OK) {
      statement.BeginBind();
      statement.BindText(name).BindTextOrNull(given.Get());
      rc = statement.BindResult();
      // SQLite reports a completed write as SQLITE_DONE, not SQLITE_OK. Finished turns the step's
      // code into one that can be tested against SQLITE_OK, which is why the writes in these
      // methods pass through it.
      if (rc == SQLITE_OK) rc = Finished(statement.Step());
    }
    hr = SQLiteResultToHResult(rc);
  }
  return hr;
}

LONG CSQLiteDataProvider::GetPropertyInt(LPCTSTR name, LONG defaultValue) {
  LONGLONG value = defaultValue;
  // The result code is dropped on purpose of the signature: ReadPropertyInt64 stores the default
  // first, so a missing row or a failed read ends in defaultValue here. A stored 4294967297 comes
  // back as 1 after the cast below.
  ReadPropertyInt64(name, defaultValue, &value);
  return static_cast<LONG>(value);  // the low 32 bits, as the engine gives an int
}

HRESULT CSQLiteDataProvider::ReadPropertyInt64(LPCTSTR name, LONGLONG defaultValue, LONGLONG* value) {
  *value = defaultValue;
  // The default survives only when no row is read. A row that exists wins even if its value is
  // null or text without leading digits, both of which the engine converts to 0; "12abc" gives 12.
  CSQLiteStatement statement;
  int rc = statement.Prepare(m_db, kSelectProperty);
  if (rc == SQLITE_OK) {
    statement.BeginBind();
    statement.BindText(name);
    rc = statement.BindResult();
  }
  if (rc == SQLITE_OK) rc = statement.Step();
  if (rc == SQLITE_ROW) {
    *value = statement.ColumnInt64(0);  // the engine's conversion: leading digits count
    return S_OK;
  }
  return rc == SQLITE_DONE ? S_FALSE : SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::SetPropertyInt(LPCTSTR name, LONG value, BOOL bAllowNegative) {
  // Widening to LONGLONG keeps the sign, so the check for negative values works the same for both
  // widths: -1 without bAllowNegative is refused there.
  return SetPropertyInt64(name, value, bAllowNegative);
}

HRESULT CSQLiteDataProvider::SetPropertyInt64(LPCTSTR name, LONGLONG value, BOOL bAllowNegative) {
  // S_FALSE passes a SUCCEEDED test although nothing was written. A caller that must know the
  // value is stored has to compare with S_OK.
  if (!IsOpen() || (value < 0 && !bAllowNegative)) return S_FALSE;
  CSQLiteStatement statement;
  int rc = statement.Prepare(m_db, kReplaceProperty);
  if (rc == SQLITE_OK) {
    statement.BeginBind();
    statement.BindText(name).BindInt64(value);  // the column keeps it as decimal text
    rc = statement.BindResult();
    if (rc == SQLITE_OK) rc = Finished(statement.Step());
  }
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::GetDeletedItem(LPCTSTR uid, CDeletedItem* item) {
  ClearLastErrorText();
  CSQLiteStatement statement;
  // The columns are read by position, so the table must keep the order UID, ObjectType,
  // DeleteDate, Ver. A column added anywhere but at the end would shift the reads below.
  int rc = statement.Prepare(m_db, "select * from DeletedItems where UID = ?");
  if (rc == SQLITE_OK) {
    statement.BeginBind();
    statement.BindText(uid);
    rc = statement.BindResult();
  }
  if (rc == SQLITE_OK) {
    rc = statement.Step();
    if (rc == SQLITE_ROW) {
      if (!statement.IsNull(0)) item->SetUID(statement.ColumnText(0));
      item->SetObjectType(static_cast<SHORT>(statement.ColumnInt(1)));
      double date = statement.ColumnDouble(2);
      // A null date reads as 0.0 and falls under this limit, as does any day number up to 100 (9
      // April 1900 as a DATE). The item then keeps the delete date it came with.
      if (date > 100.0) item->SetDeleteDate(date);
      item->SetVer(statement.ColumnInt64(3));
      return S_OK;
    }
    // No tombstone for the UID is an answer, not an error: it returns before the error text is set
    // and leaves the item untouched.
    if (rc == SQLITE_DONE) return S_FALSE;
  }
  SetErrorText(IDS_STORE_READ_DELETED_ITEM_ERROR, u"Error reading deleted item, error = %i", rc);
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::SaveDeletedItem(BSTR uid, SHORT objectType, DATE deleteDate, LONGLONG version) {
  ClearLastErrorText();
  CBstr given(uid);  // the call takes the text over
  // The check comes after the text has been taken over, so ownership passes to this call even when
  // there is nothing to save. An empty UID counts as success and writes no row.
  if (given.IsEmpty()) return S_OK;
  CSQLiteStatement statement;
  // With UID as the unique key, saving a tombstone again replaces the earlier one, and the last
  // date and version win.
  int rc = statement.Prepare(m_db,
                             "replace into DeletedItems (UID, ObjectType, DeleteDate, Ver) values (?,?,?,?)");
  if (rc == SQLITE_OK) {
    statement.BeginBind();
    statement.BindText(given.Get()).BindInt(objectType).BindDouble(deleteDate).BindInt64(version);
    rc = statement.BindResult();
    if (rc == SQLITE_OK) rc = Finished(statement.Step());
  }
  if (rc != SQLITE_OK) {
    SetErrorText(IDS_STORE_SAVE_DELETED_ITEM_ERROR, u"Error saving the deleted item, error = %i", rc);
  }
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::RemoveDeletedItem(BSTR uid) {
  ClearLastErrorText();
  CBstr given(uid);  // the call takes the text over
  // The UID comes from outside (incoming change sets): bound, never pasted.
  CSQLiteStatement statement;
  // Deleting a UID that has no row still completes normally, so the caller gets S_OK whether or
  // not a tombstone was there.
  int rc = statement.Prepare(m_db, "delete from DeletedItems where UID = ?");
  if (rc == SQLITE_OK) {
    statement.BeginBind();
    statement.BindText(given.Get());
    rc = statement.BindResult();
    if (rc == SQLITE_OK) rc = Finished(statement.Step());
  }
  if (rc != SQLITE_OK) SetErrorTextFromEngine(m_db);
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::PurgeDeletedItems(DATE date) {
  CSQLiteStatement statement;
  // The limit itself stays: purging with 45000.0 removes a row dated 44999.5 and keeps one dated
  // 45000.0. Rows with a null DeleteDate never satisfy the comparison and stay as well.
  int rc = statement.Prepare(m_db, "delete from DeletedItems where DeleteDate < ?");
  if (rc == SQLITE_OK) {
    statement.BeginBind();
    statement.BindDouble(date);
    rc = statement.BindResult();
    if (rc == SQLITE_OK) rc = Finished(statement.Step());
  }
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::GetInetSyncList(CInetSyncItems* items) {
  ClearLastErrorText();
  // The list is emptied before the query runs, so after a failure it holds the rows read up to
  // that point, not its former content.
  items->RemoveAll();
  CSQLiteStatement statement;
  int rc = statement.Prepare(m_db, "select * from InetSync");
  if (rc == SQLITE_OK) {
    // The loop ends on the first code other than SQLITE_ROW. Only SQLITE_DONE means the whole
    // table was read; anything else falls through to the error text.
    while ((rc = statement.Step()) == SQLITE_ROW) {
      auto* item = new CInetSyncItem();
      // Each text is passed on as a BSTR of its own that nothing here frees, so the setter has to
      // take ownership of it.
      if (!statement.IsNull(0)) item->SetServer(SysAllocString(statement.ColumnText(0).GetString()));
      if (!statement.IsNull(1)) item->SetFileUID(SysAllocString(statement.ColumnText(1).GetString()));
      if (!statement.IsNull(2)) item->SetFileName(SysAllocString(statement.ColumnText(2).GetString()));
      if (!statement.IsNull(3)) item->SetFileDescription(SysAllocString(statement.ColumnText(3).GetString()));
      item->SetLastSentTS(statement.ColumnInt64(4));
      item->SetLastRecvTS(statement.ColumnInt64(5));
      item->SetLastSyncDate(statement.ColumnDouble(6), COleDateTime::valid);
      item->SetLastDirection(statement.ColumnInt(7));
      item->SetLastConflRes(statement.ColumnInt(8));
      items->Add(item);
    }
    if (rc == SQLITE_DONE) return S_OK;
  }
  SetErrorText(IDS_STORE_READ_INET_SYNC_ERROR, u"Error while loading internet sync data, error = %i", rc);
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::SaveInetSyncItem(CInetSyncItem* item) {
  ClearLastErrorText();
  // A deleted item is passed over with S_OK; this method removes no row.
  if (item->IsDeleted()) return S_OK;
  int rc = SQLITE_OK;
  bool exists = false;
  {
    // The inner block ends the life of the counting statement before the write is prepared, so no
    // read of InetSync is still open when the row is changed.
    CSQLiteStatement count;
    rc = count.Prepare(m_db, "select count(*) from InetSync where Server=? and FileUID=?");
    if (rc == SQLITE_OK) {
      count.BeginBind();
      count.BindText(item->Server()).BindText(item->FileUID());
      rc = count.BindResult();
    }
    if (rc == SQLITE_OK) {
      rc = count.Step();
      if (rc == SQLITE_ROW) {
        exists = count.ColumnInt64(0) > 0;
        // The query with count(*) yields exactly one row, so the code is set back to SQLITE_OK to
        // let the write go ahead. Any other code stays in rc and stops the save.
        rc = SQLITE_OK;
      }
    }
  }
  if (rc == SQLITE_OK) {
    CSQLiteStatement statement;
    // Both statements list their nine parameters in the same order, with the key pair Server and
    // FileUID last, so that one bind chain serves either. A column added to one must go into the
    // other and into the chain at the same place.
    rc = statement.Prepare(m_db,
                           exists ? "update InetSync set FileName=?, FileDescription=?, LastSentTS=?, LastRecvTS=?, "
                                    "LastSyncDate=?, LastDirection=?, LastConflRes=? where Server=? and FileUID=?"
                                  : "insert into InetSync ( FileName, FileDescription, LastSentTS, LastRecvTS, "
                                    "LastSyncDate, LastDirection, LastConflRes, Server, FileUID) "
                                    "values (?,?,?,?,?,?,?,?,?)");
    if (rc == SQLITE_OK) {
      statement.BeginBind();
      statement.BindText(item->FileName())
          .BindText(item->FileDescription())
          .BindInt64(item->GetLastSentTS())
          .BindInt64(item->GetLastRecvTS())
          .BindDouble(item->GetLastSyncDate())
          .BindInt(item->GetLastDirection())
          .BindInt(item->GetLastConflRes())
          .BindText(item->Server())
          .BindText(item->FileUID());
      rc = statement.BindResult();
      if (rc == SQLITE_OK) rc = Finished(statement.Step());
    }
  }
  if (rc != SQLITE_OK) {
    SetErrorText(IDS_STORE_SAVE_INET_SYNC_ERROR, u"Error saving the internet sync information, error = %i", rc);
  }
  return SQLiteResultToHResult(rc);
}
