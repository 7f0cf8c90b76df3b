// IDispatch: late-bound calls by member name, as OLE Automation makes them.
//
// DispatchTable answers the four operations from a type description we
// write by hand (the members' names and ids), standing in for a type
// library: GetTypeInfoCount reports that no type information object is
// offered, GetIDsOfNames looks names up without regard to case
// (DISP_E_UNKNOWNNAME and DISPID_UNKNOWN for the ones it lacks), and Invoke
// runs a member's handler or answers DISP_E_MEMBERNOTFOUND.
//
// Thread rules: a table is immutable once built; any thread.
#pragma once

#include "platform/base/Variant.h"
#include "platform/com/Unknown.h"

#include <functional>
#include <string>
#include <vector>

using DISPID = LONG;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr HRESULT DISP_E_UNKNOWNNAME = (HRESULT)0x80020006;
constexpr HRESULT DISP_E_MEMBERNOTFOUND = (HRESULT)0x80020003;
constexpr HRESULT DISP_E_BADPARAMCOUNT = (HRESULT)0x8002000E;
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = (HRESULT)0x8002802B;

DEFINE_GUID(IID_IDispatch, 0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

struct ITypeInfo;

struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO;

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) = 0;
  virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                         VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;

 protected:
  ~IDispatch() = default;
};

namespace platform {

struct DispatchMember {
  std::u16string name;
  DISPID id = 0;
  // Runs the member (flags, parameters, result); null: DISP_E_MEMBERNOTFOUND.
  std::function<HRESULT(WORD, DISPPARAMS*, VARIANT*)> handler;
};

class DispatchTable {
 public:
  explicit DispatchTable(std::vector<DispatchMember> members) : m_members(std::move(members)) {}

  HRESULT GetTypeInfoCount(UINT* pctinfo) const;
  HRESULT GetTypeInfo(UINT iTInfo, ITypeInfo** ppTInfo) const;
  HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, DISPID* rgDispId) const;
  HRESULT Invoke(DISPID dispIdMember, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult) const;

 private:
  std::vector<DispatchMember> m_members;
};

}  // namespace platform
