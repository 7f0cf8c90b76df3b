/*
 * Resolves a column to its ADO field object through two caches, one by position and one by name,
 * and reads or writes the value through that object. Attach has to succeed before the first
 * lookup, which goes through m_fields. The caches own the field objects; the pointers they hand
 * out are borrowed.
 */
#include "stores/CeRow.h"

HRESULT CeRow::Attach(ADORecordset* recordset) {
  // Cached fields belong to the earlier collection, so they are dropped before the new one is
  // taken.
  m_byPosition.clear();
  m_byName.clear();
  return recordset->get_Fields(m_fields.Out());
}

HRESULT CeRow::FieldAt(LONG position, ADOField** field) {
  if (position < 0) return ADO_E_ITEMNOTFOUND;
  auto index = static_cast<size_t>(position);
  // Position 4 on an empty cache makes five slots; 0 to 3 stay empty until asked for.
  if (index >= m_byPosition.size()) m_byPosition.resize(index + 1);
  if (!m_byPosition[index]) {
    AdoVariant item = AdoVariant::I4(position);
    HRESULT hr = m_fields->get_Item(item.get(), m_byPosition[index].Out());
    if (FAILED(hr)) return hr;
  }
  *field = m_byPosition[index].get();
  return S_OK;
}

HRESULT CeRow::FieldNamed(LPCTSTR name, ADOField** field) {
  auto known = m_byName.find(name);
  if (known != m_byName.end()) {
    *field = known->second.get();
    return S_OK;
  }
  AdoPtr<ADOField> found;
  AdoVariant item = AdoVariant::Text(name);
  HRESULT hr = m_fields->get_Item(item.get(), found.Out());
  if (FAILED(hr)) return hr;
  *field = found.get();
  // The raw pointer is taken before this move empties `found`. The key keeps the caller's
  // spelling, so the same name in another case gets its own entry.
  m_byName.emplace(name, std::move(found));
  return S_OK;
}

HRESULT CeRow::Get(LONG position, VARIANT* value) {
  ADOField* field = nullptr;
  HRESULT hr = FieldAt(position, &field);
  if (FAILED(hr)) return hr;
  // Releases what the VARIANT held, so the caller must have initialised it; a failed lookup
  // returns before this and leaves it untouched.
  VariantClear(value);
  return field->get_Value(value);
}

HRESULT CeRow::Get(LPCTSTR name, VARIANT* value) {
  ADOField* field = nullptr;
  HRESULT hr = FieldNamed(name, &field);
  if (FAILED(hr)) return hr;
  VariantClear(value);
  return field->get_Value(value);
}

HRESULT CeRow::Set(LPCTSTR name, const VARIANT& value) {
  ADOField* field = nullptr;
  HRESULT hr = FieldNamed(name, &field);
  return SUCCEEDED(hr) ? field->put_Value(value) : hr;
}
