// Helpers of the ADO CE engine tests: a volume in the test's temporary
// folder, an open connection to it, statements run through recordsets, and
// the rows of a query as text.
#pragma once

#include "platform/base/Bstr.h"
#include "platform/base/SafeArray.h"
#include "platform/base/Utf.h"
#include "platform/data/AdoObjects.h"
#include "platform/data/CeVolume.h"
#include "platform/system/File.h"
#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorbel::test {

// A BSTR for the length of a call.
class Text {
 public:
  // SysAllocString copies the text, so the argument need not outlive the constructor. A null
  // pointer gives a null BSTR, which SysFreeString accepts.
  explicit Text(const char16_t* text) : m_text(SysAllocString(text)) {}
  ~Text() { SysFreeString(m_text); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  // The BSTR is only lent. A temporary Text in an argument list lives until the whole call
  // expression ends, so the result must not be stored past that point.
  operator BSTR() const { return m_text; }

 private:
  BSTR m_text;
};

// A VARIANT that frees itself.
struct Var {
  VARIANT v;
  Var() { VariantInit(&v); }
  ~Var() { VariantClear(&v); }
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
  static Var I4(LONG value) {
    Var var;
    var.v.vt = VT_I4;
    var.v.lVal = value;
    return var;
  }
  // The bits are taken over and the source is left VT_EMPTY, so only one of the two destructors
  // frees a BSTR. The helpers that return a local Var need this move, since copying is deleted.
  Var(Var&& other) noexcept : v(other.v) { VariantInit(&other.v); }
};

inline Var TextValue(const char16_t* text) {
  Var var;
  var.v.vt = VT_BSTR;
  var.v.bstrVal = SysAllocString(text);
  return var;
}
inline Var DoubleValue(double value) {
  Var var;
  var.v.vt = VT_R8;
  var.v.dblVal = value;
  return var;
}
inline Var NameValue(const char16_t* name) { return TextValue(name); }

// What a value reads as: its type, then its contents.
inline std::string Describe(const VARIANT& v) {
  switch (v.vt) {
    case VT_NULL: return "NULL";
    case VT_EMPTY: return "EMPTY";
    case VT_I4: return "I4:" + std::to_string(v.lVal);
    case VT_I2: return "I2:" + std::to_string(v.iVal);
    case VT_I8: return "I8:" + std::to_string(v.llVal);
    // VARIANT_TRUE is -1, so a true value reads "BOOL:-1", not "BOOL:1".
    case VT_BOOL: return "BOOL:" + std::to_string(v.boolVal);
    // std::to_string writes six decimals, so 2.5 reads "R8:2.500000". Expected texts must be
    // written that way, for dates as well.
    case VT_R8: return "R8:" + std::to_string(v.dblVal);
    case VT_DATE: return "DATE:" + std::to_string(v.date);
    // A null BSTR stands for the empty string, so both read "BSTR:".
    case VT_BSTR: return "BSTR:" + platform::Utf16ToUtf8(v.bstrVal != nullptr ? v.bstrVal : u"");
    case VT_ARRAY | VT_UI1: {
      std::string bytes = "BYTES:";
      const auto* data = static_cast<const unsigned char*>(v.parray->pvData);
      // Only the first dimension is counted, so the array must be one-dimensional. The bytes 1 and
      // 2 read "BYTES:1.2.", with a point after the last one too.
      for (ULONG i = 0; i < v.parray->rgsabound[0].cElements; ++i) bytes += std::to_string(data[i]) + ".";
      return bytes;
    }
    default: return "VT:" + std::to_string(v.vt);
  }
}

class VolumeTest : public ::testing::Test {
 protected:
  // CREATE_NEW needs a folder that holds no Work.vbd yet. The volume is created and unmounted
  // first, so the connection opens a finished file. A failed ASSERT here keeps the test body from
  // running.
  void SetUp() override {
    m_path = platform::PlatformPath(TempDir() / "Work.vbd");
    CEGUID guid;
    ASSERT_TRUE(CeMountDBVol(&guid, Path(), CREATE_NEW));
    ASSERT_TRUE(CeUnmountDBVol(&guid));
    m_connection = Connect();
    ASSERT_TRUE(m_connection);
  }

  LPCTSTR Path() const { return m_path.c_str(); }
  std::filesystem::path HostFile() const { return platform::HostPath(m_path); }

  AdoPtr<ADOConnection> Connect(REFCLSID clsid = CLSID_ADOCE31Connection) {
    AdoPtr<ADOConnection> connection;
    EXPECT_EQ(CreateADOConnection(clsid, 5, IID_ADOCEConnection, connection.Out()), S_OK);
    Text path(Path());
    HRESULT hr = connection->Open(path, nullptr, nullptr, -1);
    EXPECT_EQ(hr, S_OK);
    // A connection that failed to open is given back as null, so callers can test the pointer
    // alone.
    if (FAILED(hr)) connection.Reset();
    return connection;
  }

  // With a result pointer the caller judges the HRESULT and a failure is not reported here;
  // without one, anything but S_OK fails the test. The recordset is returned either way, so a
  // non-null pointer does not prove that the statement ran.
  AdoPtr<ADORecordset> Open(const char16_t* sql, LockTypeEnum lock = adLockOptimistic,
                            CursorTypeEnum cursor = adOpenDynamic, LONG options = adCmdText,
                            ADOConnection* connection = nullptr, HRESULT* result = nullptr) {
    AdoPtr<ADORecordset> recordset;
    EXPECT_EQ(CreateADORecordset(CLSID_ADOCE31Recordset, 5, IID_ADOCERecordset, recordset.Out()), S_OK);
    Text source(sql);
    HRESULT hr = recordset->Open(source, connection != nullptr ? connection : m_connection.get(), cursor, lock, options);
    if (result != nullptr) {
      *result = hr;
    } else {
      EXPECT_EQ(hr, S_OK) << platform::Utf16ToUtf8(sql) << " "
                          << platform::Utf16ToUtf8(m_connection->ErrorDescription());
    }
    return recordset;
  }

  // Passing &hr lets a test expect a failing statement. The recordset is released on return.
  HRESULT Run(const char16_t* sql) {
    HRESULT hr = S_OK;
    AdoPtr<ADORecordset> recordset = Open(sql, adLockOptimistic, adOpenForwardOnly, adCmdText, nullptr, &hr);
    return hr;
  }

  // The current row's field.
  static AdoPtr<ADOField> Field(ADORecordset* recordset, VARIANT index) {
    AdoPtr<ADOFields> fields;
    EXPECT_EQ(recordset->get_Fields(fields.Out()), S_OK);
    AdoPtr<ADOField> field;
    if (fields) {
      EXPECT_EQ(fields->get_Item(index, field.Out()), S_OK);
    }
    return field;
  }
  // Failures come back as text, so a comparison with the expected value fails and shows which step
  // went wrong.
  static std::string Value(ADORecordset* recordset, const char16_t* name) {
    Var index = NameValue(name);
    AdoPtr<ADOField> field = Field(recordset, index.v);
    if (!field) return "<no field>";
    Var value;
    HRESULT hr = field->get_Value(&value.v);
    return SUCCEEDED(hr) ? Describe(value.v) : "<error>";
  }
  static HRESULT Set(ADORecordset* recordset, const char16_t* name, const VARIANT& value) {
    Var index = NameValue(name);
    AdoPtr<ADOField> field = Field(recordset, index.v);
    // This only puts the value into the field; calling Update on the recordset is left to the
    // caller.
    return field ? field->put_Value(value) : E_FAIL;
  }

  // Every row of a read-only query, the values joined by '|'.
  std::vector<std::string> Rows(const char16_t* sql) {
    std::vector<std::string> rows;
    AdoPtr<ADORecordset> recordset = Open(sql, adLockReadOnly, adOpenForwardOnly);
    if (!recordset) return rows;
    AdoPtr<ADOFields> fields;
    EXPECT_EQ(recordset->get_Fields(fields.Out()), S_OK);
    LONG count = 0;
    fields->get_Count(&count);
    VARIANT_BOOL eof = VARIANT_FALSE;
    while (recordset->get_EOF(&eof) == S_OK && eof == VARIANT_FALSE) {
      std::string row;
      for (LONG i = 0; i < count; ++i) {
        AdoPtr<ADOField> field;
        // Columns are addressed by position from 0, so unnamed or equally named ones can be read
        // too.
        Var index = Var::I4(i);
        fields->get_Item(index.v, field.Out());
        Var value;
        field->get_Value(&value.v);
        // The bar goes before every value but the first: a row of 1 and "a" reads "I4:1|BSTR:a".
        row += (i > 0 ? "|" : "") + Describe(value.v);
      }
      rows.push_back(row);
      EXPECT_EQ(recordset->MoveNext(), S_OK);
    }
    return rows;
  }

  std::u16string m_path;
  AdoPtr<ADOConnection> m_connection;
};

}  // namespace vorbel::test
