// CRapidTaskEntry: the quick entry's COM class RapidTaskEntry. CreateNewItem
// shows the quick entry dialog modally over the caller's window; while such a
// dialog is open anywhere (found by its title), it brings that one forward
// instead and returns at once. The object holds no state; the caller always
// gets S_OK (a failure inside the dialog is logged).
//
// Its interfaces, in this order: INewMenuItemServer (also its IUnknown),
// IRapidTaskEntry, IDispatch. The library counts live objects and server
// locks for DllCanUnloadNow.
//
// Thread rules: used on the caller's thread only.
#pragma once

#include "newmenu/NewMenuItemServer.h"
#include "platform/com/ClassFactory.h"

#include <atomic>

class CRapidTaskEntry final : public INewMenuItemServer, public IRapidTaskEntry {
 public:
  CRapidTaskEntry();
  ~CRapidTaskEntry();

  HRESULT FinalConstruct();
  void FinalRelease();

  // IUnknown (through INewMenuItemServer).
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // INewMenuItemServer.
  HRESULT CreateNewItem(HWND hwndParent) override;
  // IDispatch, answered from the class's (memberless) description.
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

  HRESULT DoCreateNewItem(HWND hwndParent);

  // What DllCanUnloadNow asks.
  static LONG LiveObjects();
  static LONG ServerLocks();
  // The class factory DllGetClassObject hands out.
  static IClassFactory* GetClassFactory();

 private:
  std::atomic<ULONG> m_refs{1};
};

// Registers (or unregisters) the class, its ProgIDs and the New-menu key for
// the library at `modulePath`; the type library is registered with it and
// kept on unregistration.
HRESULT UpdateRapidTaskEntryRegistry(const std::u16string& modulePath, bool bRegister);
