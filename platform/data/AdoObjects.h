// The ADO CE objects: ADOConnection, ADORecordset, ADOFields and ADOField.
//
// They do what the stores of the Windows CE database ask of them:
// - ADOConnection: provider "cedb" (also the default, so a connection opened
//   without setting it works), Open by the volume's path (the login and
//   password are accepted; a volume has no users), State, Close, and the
//   three transaction calls.
// - ADORecordset: Open on a statement (adCmdText) or a table name
//   (adCmdTable) over an open connection. A read-only recordset reads the
//   rows as it moves; any other lock type on a select of one table gives an
//   updatable recordset (platform/data/CeCursor.h), whatever the cursor
//   type. RecordCount is the true number of rows for every cursor type.
//   AddNew saves a pending new row first; moving on saves an edited row;
//   Update without a current record fails with ADO_E_NOCURRENTRECORD;
//   Delete(adAffectCurrent) removes the current row. A statement that
//   returns no rows (DELETE, CREATE, ALTER ...) runs in Open and leaves an
//   open recordset without rows.
// - ADOFields: Count and Item by position (VT_I4, VT_I2, ...) from 0 or by
//   name, without regard to case; ADO_E_ITEMNOTFOUND for neither.
// - ADOField: Name, and Value of the recordset's current row (platform/data/
//   CeColumnType.h says which VARIANT each column type gives and takes).
//   A field object stays tied to its column as the recordset moves.
//
// Reference counts start at 1 for the creator. A recordset holds its
// connection, and fields hold their recordset, while they live. [out]
// VARIANTs and BSTRs are written without looking at what they held before.
//
// Thread rules: see AdoCe.h.
#pragma once

#include "platform/base/Variant.h"
#include "platform/data/AdoCe.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace platform::data {
class CeCursor;
class CeDatabase;
}  // namespace platform::data

class ADOFields;
class ADOField;

// The reference count the four objects share.
class AdoObject {
 public:
  AdoObject(const AdoObject&) = delete;
  AdoObject& operator=(const AdoObject&) = delete;
  ULONG AddRef() { return ++m_refs; }
  ULONG Release();

 protected:
  AdoObject() = default;
  virtual ~AdoObject() = default;

 private:
  std::atomic<ULONG> m_refs{1};
};

class ADOConnection : public AdoObject {
 public:
  explicit ADOConnection(REFCLSID clsid) : m_clsid(clsid) {}

  // "cedb" (any case) is the only provider; ADO_E_OBJECTOPEN while open.
  HRESULT put_Provider(BSTR provider);
  HRESULT get_Provider(BSTR* provider);
  HRESULT Open(BSTR connectionString, BSTR userID, BSTR password, LONG options);
  HRESULT get_State(LONG* state);
  // Closes the volume; recordsets still open on it can do nothing more. An
  // open transaction is rolled back. ADO_E_OBJECTCLOSED when not open.
  HRESULT Close();
  HRESULT BeginTrans(LONG* level);
  HRESULT CommitTrans();
  HRESULT RollbackTrans();

  // Which ADO CE version's class made the object.
  REFCLSID ClassId() const { return m_clsid; }
  // The engine's description of the last failure of a statement, for logs.
  std::u16string ErrorDescription() const;
  // The open volume (null when closed), for the recordsets.
  std::shared_ptr<platform::data::CeDatabase> Database() const { return m_database; }

 private:
  ~ADOConnection() override;

  GUID m_clsid;
  std::shared_ptr<platform::data::CeDatabase> m_database;
};

class ADORecordset : public AdoObject {
 public:
  explicit ADORecordset(REFCLSID clsid);

  HRESULT Open(BSTR source, ADOConnection* activeConnection, CursorTypeEnum cursorType, LockTypeEnum lockType,
               LONG options);
  HRESULT get_State(LONG* state);
  HRESULT Close();
  HRESULT get_RecordCount(LONG* count);
  HRESULT get_EOF(VARIANT_BOOL* eof);
  HRESULT MoveNext();
  HRESULT get_Fields(ADOFields** fields);
  HRESULT AddNew();
  HRESULT Update();
  HRESULT CancelUpdate();
  HRESULT Delete(AffectEnum affect);
  HRESULT Requery(LONG options);

  REFCLSID ClassId() const { return m_clsid; }
  // The rows of the open recordset, or null; for the field objects.
  platform::data::CeCursor* Cursor() const { return m_cursor.get(); }

 private:
  ~ADORecordset() override;
  HRESULT CheckOpen() const;

  GUID m_clsid;
  ADOConnection* m_connection = nullptr;  // held while open
  std::unique_ptr<platform::data::CeCursor> m_cursor;
};

class ADOFields : public AdoObject {
 public:
  explicit ADOFields(ADORecordset* recordset);

  HRESULT get_Count(LONG* count);
  HRESULT get_Item(VARIANT index, ADOField** field);

 private:
  ~ADOFields() override;
  ADORecordset* m_recordset;
};

class ADOField : public AdoObject {
 public:
  ADOField(ADORecordset* recordset, int column);

  HRESULT get_Name(BSTR* name);
  HRESULT get_Value(VARIANT* value);
  HRESULT put_Value(VARIANT value);

 private:
  ~ADOField() override;
  ADORecordset* m_recordset;
  int m_column;
};

// A VARIANT that frees what it holds: the values that go in and out of
// fields. Out() clears it and gives it to a call that writes a value.
class AdoVariant {
 public:
  AdoVariant() { VariantInit(&m_value); }
  ~AdoVariant() { VariantClear(&m_value); }
  AdoVariant(const AdoVariant& other) : AdoVariant() { VariantCopy(&m_value, &other.m_value); }
  AdoVariant& operator=(const AdoVariant& other) {
    if (this != &other) VariantCopy(&m_value, &other.m_value);
    return *this;
  }
  AdoVariant(AdoVariant&& other) noexcept : m_value(other.m_value) { VariantInit(&other.m_value); }
  AdoVariant& operator=(AdoVariant&& other) noexcept {
    if (this != &other) {
      VariantClear(&m_value);
      m_value = other.m_value;
      VariantInit(&other.m_value);
    }
    return *this;
  }

  static AdoVariant Null();
  static AdoVariant I2(SHORT value);
  static AdoVariant I4(LONG value);
  static AdoVariant R8(double value);
  static AdoVariant Bool(bool value);
  static AdoVariant Text(const char16_t* text, size_t length);
  static AdoVariant Text(std::u16string_view text) { return Text(text.data(), text.size()); }
  static AdoVariant Bytes(const void* bytes, size_t size);

  const VARIANT& get() const { return m_value; }
  VARIANT* Out() {
    VariantClear(&m_value);
    return &m_value;
  }
  VARTYPE vt() const { return m_value.vt; }
  bool IsNull() const { return m_value.vt == VT_NULL; }
  bool IsEmpty() const { return m_value.vt == VT_EMPTY; }
  void Clear() { VariantClear(&m_value); }

 private:
  VARIANT m_value;
};

// Holds one reference to an ADO object and gives it back when it goes.
template <class T>
class AdoPtr {
 public:
  AdoPtr() = default;
  explicit AdoPtr(T* object) : m_object(object) {}  // takes over a reference
  ~AdoPtr() { Reset(); }
  AdoPtr(const AdoPtr&) = delete;
  AdoPtr& operator=(const AdoPtr&) = delete;
  AdoPtr(AdoPtr&& other) noexcept : m_object(other.Detach()) {}
  AdoPtr& operator=(AdoPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      m_object = other.Detach();
    }
    return *this;
  }

  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  // For a creating call: lets go of the object held and gives the slot.
  T** Out() {
    Reset();
    return &m_object;
  }
  T* Detach() {
    T* object = m_object;
    m_object = nullptr;
    return object;
  }
  void Reset() {
    if (m_object != nullptr) m_object->Release();
    m_object = nullptr;
  }

 private:
  T* m_object = nullptr;
};

namespace platform::data {

// For tests of the callers' error paths: while it lives, the next `count`
// ADOConnection::Open calls fail with `result` without touching the file.
class ScopedConnectionOpenFailure {
 public:
  ScopedConnectionOpenFailure(HRESULT result, int count);
  ~ScopedConnectionOpenFailure();
  ScopedConnectionOpenFailure(const ScopedConnectionOpenFailure&) = delete;
  ScopedConnectionOpenFailure& operator=(const ScopedConnectionOpenFailure&) = delete;
  // How many failures are still to come.
  int Remaining() const;

 private:
  HRESULT m_savedResult;
  int m_savedCount;
};

}  // namespace platform::data
