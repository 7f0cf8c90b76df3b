// Creating objects of registered in-process classes: CoGetClassObject and
// CoCreateInstance over our registry and shared libraries.
//
// A class is registered under HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32,
// whose default value names the server library by its full platform path
// (a "X.dll" name finds "libX.so" beside it, as LoadLibrary does). A class
// without that key answers REGDB_E_CLASSNOTREG ("Class not registered"). A
// registration that is not a full path, or whose file does not exist, is
// never loaded (no search path can put another library in its place):
// CO_E_DLLNOTFOUND. A library without DllGetClassObject: CO_E_ERRORINDLL.
//
// Built-in classes. The platform's own classes (the media player control)
// are not libraries here: RegisterBuiltinClass gives such a class the
// function that hands out its class objects, and it is created without any
// registration. A registered library of the same class is not consulted.
//
// Each server library is loaded once per process and kept in a table;
// CoFreeUnusedLibraries asks every loaded server's DllCanUnloadNow and
// unloads those that answer S_OK. COM must be initialised on the calling
// thread (CO_E_NOTINITIALIZED otherwise).
//
// Thread-safe.
#pragma once

#include "platform/com/ClassFactory.h"

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;

constexpr HRESULT CO_E_DLLNOTFOUND = (HRESULT)0x800401F8;
constexpr HRESULT CO_E_ERRORINDLL = (HRESULT)0x800401F9;

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);

namespace platform {

// Unloads the servers whose DllCanUnloadNow answers S_OK; the number unloaded.
int FreeUnusedComLibraries();
// How many server libraries this process holds loaded.
int LoadedComLibraryCount();
// Makes a platform class creatable in this process (null removes it).
void RegisterBuiltinClass(REFCLSID clsid, DllGetClassObjectFunction getClassObject);

}  // namespace platform
