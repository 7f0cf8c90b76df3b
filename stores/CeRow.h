// The fields of the current row of an open recordset, for the row readers
// and writers of the Windows CE database stores: a value by column position
// or by name (any case), and a value set by name. The field objects are
// asked for once per recordset and follow it from row to row, so a walk over
// many rows costs one lookup per column, not one per value.
//
// Thread rules: as the recordset's.
#pragma once

#include "platform/data/AdoObjects.h"

#include <string>
#include <unordered_map>
#include <vector>

class CeRow {
 public:
  // Takes the recordset's field collection (again after a Requery).
  HRESULT Attach(ADORecordset* recordset);
  ADOFields* Fields() const { return m_fields.get(); }

  // ADO_E_ITEMNOTFOUND for a column the recordset does not have.
  HRESULT Get(LONG position, VARIANT* value);
  HRESULT Get(LPCTSTR name, VARIANT* value);
  HRESULT Set(LPCTSTR name, const VARIANT& value);

 private:
  HRESULT FieldAt(LONG position, ADOField** field);
  HRESULT FieldNamed(LPCTSTR name, ADOField** field);

  AdoPtr<ADOFields> m_fields;
  std::vector<AdoPtr<ADOField>> m_byPosition;
  std::unordered_map<std::u16string, AdoPtr<ADOField>> m_byName;
};
