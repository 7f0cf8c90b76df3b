/*
 * Serves late-bound calls from a fixed member list: GetIDsOfNames turns a name into an id, and
 * Invoke searches the same list for that id and calls its handler.
 */
#include "platform/com/Dispatch.h"

#include <cwctype>

namespace platform {
namespace {

bool SameName(const std::u16string& a, LPCOLESTR b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    // Testing b for its end first keeps a shorter b from being read past its terminator.
    if (b[i] == 0 || std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  // All of a matched; b must end here too, so "Play" does not match "Player".
  return b[i] == 0;
}

}  // namespace

HRESULT DispatchTable::GetTypeInfoCount(UINT* pctinfo) const {
  if (pctinfo == nullptr) return E_POINTER;
  *pctinfo = 0;
  return S_OK;
}

HRESULT DispatchTable::GetTypeInfo(UINT, ITypeInfo** ppTInfo) const {
  if (ppTInfo == nullptr) return E_POINTER;
  *ppTInfo = nullptr;
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT DispatchTable::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, DISPID* rgDispId) const {
  if (cNames > 0 && (rgszNames == nullptr || rgDispId == nullptr)) return E_POINTER;
  HRESULT hr = S_OK;
  for (UINT i = 0; i < cNames; ++i) {
    // Every requested slot gets a value: a known member plus one parameter name gives the member's
    // id, then -1, and DISP_E_UNKNOWNNAME overall.
    rgDispId[i] = DISPID_UNKNOWN;
    // Only the first name is a member; the others name its parameters, which we do not describe.
    if (i == 0 && rgszNames[0] != nullptr) {
      for (const DispatchMember& member : m_members) {
        if (SameName(member.name, rgszNames[0])) rgDispId[0] = member.id;
      }
    }
    if (rgDispId[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT DispatchTable::Invoke(DISPID dispIdMember, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult) const {
  for (const DispatchMember& member : m_members) {
    if (member.id == dispIdMember && member.handler) return member.handler(wFlags, pDispParams, pVarResult);
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace platform
