// IUnknown, the COM task allocator and an owning interface pointer.
//
// IUnknown is the root of every COM-shaped interface the platform offers
// (the OLE DB provider of platform/data, the error objects): QueryInterface
// hands out another interface of the same object with a reference added,
// AddRef and Release count references, and the object frees itself when the
// count reaches 0. Interfaces have no virtual destructor: nothing deletes an
// object through one.
//
// CoTaskMemAlloc/CoTaskMemRealloc/CoTaskMemFree: the allocator through which
// memory crosses an interface (column and parameter descriptions, row-handle
// arrays); CoTaskMemFree(null) does nothing.
//
// ComPtr<T>: holds one reference and releases it when it goes; Out() hands
// its address to a call that returns an interface (after releasing what it
// held).
//
// Thread rules: the functions may be called from any thread; an object's
// thread rules are its own.
#pragma once

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"
#include "platform/base/Types.h"

#include <utility>

DEFINE_GUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

void* CoTaskMemAlloc(SIZE_T cb);
void* CoTaskMemRealloc(void* pv, SIZE_T cb);
void CoTaskMemFree(void* pv);

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller holds.
  explicit ComPtr(T* pointer) : m_p(pointer) {}
  ComPtr(const ComPtr& other) : m_p(other.m_p) {
    if (m_p != nullptr) m_p->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(m_p, other.m_p);
    return *this;
  }
  ~ComPtr() { Reset(); }

  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  void Reset() {
    if (m_p != nullptr) std::exchange(m_p, nullptr)->Release();
  }
  T** Out() {
    Reset();
    return &m_p;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  // Gives up the reference without releasing it.
  T* Detach() { return std::exchange(m_p, nullptr); }
  // Another interface of the same object.
  template <class U>
  HRESULT As(REFIID iid, ComPtr<U>* other) const {
    if (m_p == nullptr) return E_POINTER;
    return m_p->QueryInterface(iid, other->OutVoid());
  }

 private:
  T* m_p = nullptr;
};
