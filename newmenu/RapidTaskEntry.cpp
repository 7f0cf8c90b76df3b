/*
 * Serves the quick entry to COM clients, from the class factory to the modal dialog, and writes
 * the class's registration. The factory makes an object, asks it for the wanted interface and
 * drops its own reference. The client's CreateNewItem then sets up the library state, and
 * DoCreateNewItem runs the dialog or brings an open one forward. Two atomic counters, one for live
 * objects and one for locks, tell the library whether it may be unloaded. IDispatch calls go to
 * one shared, empty table.
 */
#include "newmenu/RapidTaskEntry.h"

#include "devsync/library/LibraryState.h"

#include "newmenu/DlgRapidEntry.h"
#include "newmenu/QuickEntryHosts.h"
#include "platform/com/Registrar.h"
#include "platform/gui/Window.h"
#include "platform/gui/Wnd.h"
#include "storage/MainLog.h"

#include <vector>

namespace {

std::atomic<LONG> g_objects{0};
// Factory references and LockServer calls share this counter, so either kind keeps the library
// loaded.
std::atomic<LONG> g_locks{0};

const platform::DispatchTable& DispatchDescription() {
  static const platform::DispatchTable table({});  // IRapidTaskEntry has no members
  return table;
}

class CRapidTaskEntryFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      // The reference handed out also counts as a server lock, so a client that holds only the
      // factory still prevents unloading.
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is a static object; its references lock the server.
  ULONG AddRef() override { return static_cast<ULONG>(++g_locks); }
  ULONG Release() override { return static_cast<ULONG>(--g_locks); }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // The object has no support for an outer unknown, so aggregation is refused; the result
    // pointer is already null by then.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* object = new CRapidTaskEntry;
    // The object starts with a count of 1, and that reference keeps it alive through
    // FinalConstruct and QueryInterface.
    HRESULT hr = object->FinalConstruct();
    if (SUCCEEDED(hr)) hr = object->QueryInterface(riid, ppv);
    // Drops the creation reference. After a successful query the count goes from 2 to 1 and the
    // client owns the object; after a failure it goes from 1 to 0 and the object deletes itself.
    object->Release();
    return hr;
  }
  HRESULT LockServer(BOOL lock) override {
    g_locks += lock ? 1 : -1;
    return S_OK;
  }
};

CRapidTaskEntryFactory g_factory;

std::u16string Text(REFGUID guid) {
  // A GUID in braces takes 38 characters and a NUL, so 40 units are enough.
  TCHAR text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

}  // namespace

CRapidTaskEntry::CRapidTaskEntry() {
  // Paired with the decrement in the destructor; DllCanUnloadNow relies on the two staying
  // balanced.
  ++g_objects;
  GetLog()->Write(u"CRapidTaskEntry::CRapidTaskEntry()");
}

CRapidTaskEntry::~CRapidTaskEntry() {
  GetLog()->Write(u"CRapidTaskEntry::~CRapidTaskEntry()");
  --g_objects;
}

HRESULT CRapidTaskEntry::FinalConstruct() {
  GetLog()->Write(u"CRapidTaskEntry::FinalConstruct()");
  return S_OK;
}

void CRapidTaskEntry::FinalRelease() { GetLog()->Write(u"CRapidTaskEntry::FinalRelease()"); }

HRESULT CRapidTaskEntry::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  // IUnknown is reachable through both bases, so one of them has to be picked. Answering with the
  // same base each time keeps the pointer identical, which COM clients compare to tell objects
  // apart.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_INewMenuItemServer)) {
    *ppv = static_cast<INewMenuItemServer*>(this);
  } else if (IsEqualIID(riid, IID_IRapidTaskEntry) || IsEqualIID(riid, IID_IDispatch)) {
    *ppv = static_cast<IRapidTaskEntry*>(this);
  } else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CRapidTaskEntry::AddRef() { return ++m_refs; }

ULONG CRapidTaskEntry::Release() {
  // The count is kept in a local because the object, and m_refs with it, is gone after the delete.
  ULONG left = --m_refs;
  if (left == 0) {
    // Runs while the object is still whole, before its destructor.
    FinalRelease();
    delete this;
  }
  return left;
}

HRESULT CRapidTaskEntry::GetTypeInfoCount(UINT* pctinfo) { return DispatchDescription().GetTypeInfoCount(pctinfo); }

HRESULT CRapidTaskEntry::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) {
  return DispatchDescription().GetTypeInfo(iTInfo, ppTInfo);
}

HRESULT CRapidTaskEntry::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) {
  return DispatchDescription().GetIDsOfNames(rgszNames, cNames, rgDispId);
}

HRESULT CRapidTaskEntry::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                                VARIANT* pVarResult, EXCEPINFO*, UINT*) {
  // The exception record and the argument index are not filled in, so a caller has only the
  // HRESULT to go by.
  return DispatchDescription().Invoke(dispIdMember, wFlags, pDispParams, pVarResult);
}

HRESULT CRapidTaskEntry::CreateNewItem(HWND hwndParent) {
  CLibraryState state;  // the library's own resources for the call
  // Cut to 32 bits for the log text only; the call below gets the whole handle.
  const unsigned parent = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwndParent));
  GetLog()->Write(u"CRapidTaskEntry::CreateNewItem(hwndParent: 0x%.8x)", parent);
  HRESULT hr = DoCreateNewItem(hwndParent);
  GetLog()->Write(u"CRapidTaskEntry::CreateNewItem() = 0x%.8x", static_cast<unsigned>(hr));
  return hr;
}

HRESULT CRapidTaskEntry::DoCreateNewItem(HWND hwndParent) {
  GetLog()->Enter(u"CRapidTaskEntry::DoCreateNewItem(hwndParent: 0x%.8x)",
                  static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwndParent)));
  GetLog()->Write(u"Invoking FindWindow()...");
  // The null class name means the caption alone decides, in whatever process the window lives. The
  // dialog's real caption must therefore stay equal to kTitle, or a second dialog would open.
  HWND open = FindWindow(nullptr, CDlgRapidEntry::kTitle);
  GetLog()->Write(u"FindWindow() = 0x%.8x", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(open)));
  if (open != nullptr) {
    GetLog()->Write(u"Another copy of the Rapid Task Entry is running, exiting...");
    // The low bit brings the window forward with the windows it owns.
    SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(open) | 1));
    // Closes the log's Enter from above; each way out of this method needs its own Leave.
    GetLog()->Leave(u"CRapidTaskEntry::DoCreateNewItem() = 0x%.8x", 0u);
    return S_OK;
  }
  // Declared outside the try block so that the hosts stay installed while the dialog runs and
  // during the cleanup; they are removed on return.
  CQuickEntryHosts hosts;
  // Declared before the try block so that the cleanup below can reach it after an exception.
  CWnd* parent = nullptr;
  try {
    parent = new CWnd;
    GetLog()->Write(u"Attaching to the parent window...");
    // Without a caller's window the wrapper stays unattached, and the cleanup then has nothing to
    // detach.
    if (hwndParent != nullptr) parent->Attach(hwndParent);
    GetLog()->Write(u"Parent window attached");
    GetLog()->Write(u"Creating dialog...");
    auto* dialog = new CDlgRapidEntry(parent);
    GetLog()->Write(u"Going modal...");
    INT_PTR result = dialog->DoModal();
    GetLog()->Write(u"Modal result is %i.", static_cast<int>(result));
    delete dialog;
  } catch (...) {
    // The exception ends here because none may cross a COM call; the cleanup below still runs.
    GetLog()->Error(u"Unknown error has occured!");
  }
  if (parent != nullptr) {
    if (parent->GetSafeHwnd() != nullptr) parent->Detach();  // the caller's window is never destroyed
    delete parent;
  }
  GetLog()->Leave(u"CRapidTaskEntry::DoCreateNewItem() = 0x%.8x", 0u);
  return S_OK;
}

LONG CRapidTaskEntry::LiveObjects() { return g_objects; }
LONG CRapidTaskEntry::ServerLocks() { return g_locks; }
// Adds no reference itself; DllGetClassObject gets one through QueryInterface.
IClassFactory* CRapidTaskEntry::GetClassFactory() { return &g_factory; }

HRESULT UpdateRapidTaskEntryRegistry(const std::u16string& modulePath, bool bRegister) {
  using platform::DefaultText;
  using platform::RegistrarHandling;
  const std::u16string clsid = Text(CLSID_RapidTaskEntry);
  const std::u16string key = u"CLSID\\" + clsid;
  // One list serves both directions. The CLSID root is marked kKept because other COM classes are
  // registered under it too, while this class's own key below it is kReplaced. The %MODULE% text
  // stands for the library's path, given as MODULE when the script runs.
  const std::vector<platform::RegistrarKey> script = {
      {HKEY_CLASSES_ROOT, u"VBQNewMenu.RapidTaskEntry.1", RegistrarHandling::kNormal,
       {DefaultText(u"RapidTaskEntry Class")}},
      {HKEY_CLASSES_ROOT, u"VBQNewMenu.RapidTaskEntry.1\\CLSID", RegistrarHandling::kNormal, {DefaultText(clsid)}},
      {HKEY_CLASSES_ROOT, u"VBQNewMenu.RapidTaskEntry", RegistrarHandling::kNormal,
       {DefaultText(u"RapidTaskEntry Class")}},
      {HKEY_CLASSES_ROOT, u"VBQNewMenu.RapidTaskEntry\\CLSID", RegistrarHandling::kNormal, {DefaultText(clsid)}},
      {HKEY_CLASSES_ROOT, u"VBQNewMenu.RapidTaskEntry\\CurVer", RegistrarHandling::kNormal,
       {DefaultText(u"VBQNewMenu.RapidTaskEntry.1")}},
      {HKEY_CLASSES_ROOT, u"CLSID", RegistrarHandling::kKept, {}},
      {HKEY_CLASSES_ROOT, key, RegistrarHandling::kReplaced, {DefaultText(u"RapidTaskEntry Class")}},
      {HKEY_CLASSES_ROOT, key + u"\\ProgID", RegistrarHandling::kNormal,
       {DefaultText(u"VBQNewMenu.RapidTaskEntry.1")}},
      {HKEY_CLASSES_ROOT, key + u"\\VersionIndependentProgID", RegistrarHandling::kNormal,
       {DefaultText(u"VBQNewMenu.RapidTaskEntry")}},
      {HKEY_CLASSES_ROOT, key + u"\\Programmable", RegistrarHandling::kReplaced, {}},
      {HKEY_CLASSES_ROOT, key + u"\\InprocServer32", RegistrarHandling::kNormal, {DefaultText(u"%MODULE%")}},
      {HKEY_CLASSES_ROOT, key + u"\\TypeLib", RegistrarHandling::kNormal, {DefaultText(Text(LIBID_VBQNEWMENULib))}},
      {HKEY_LOCAL_MACHINE, kNewMenuKey, RegistrarHandling::kReplaced,
       {DefaultText(u"VBQ To-Do Item"), platform::RegistrarValue{u"Enabled", REG_DWORD, u"", 1}}},
  };
  HRESULT hr = platform::RunRegistrarScript(script, bRegister, {{u"MODULE", modulePath}});
  // Unregistration ends here, so the type library is left alone; a failed script also stops before
  // it is registered.
  if (!bRegister || FAILED(hr)) return hr;
  const platform::TypeLibraryDescription library{
      LIBID_VBQNEWMENULib, 1, 0, 1033, u"VBQNewMenu 1.0 Type Library", {{IID_IRapidTaskEntry, u"IRapidTaskEntry"}}};
  return platform::RegisterTypeLibrary(library, modulePath);
}
