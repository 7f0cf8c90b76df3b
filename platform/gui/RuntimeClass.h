// Run-time classes: a class that declares itself DYNAMIC can be asked what it
// is (IsKindOf, RUNTIME_CLASS); one that declares itself DYNCREATE can also be
// built from its class object (CreateObject, by the object or by its name,
// as a template builds documents, frames and views).
//
// The class objects are constant after static initialisation; the lookup by
// name is thread-safe.
#pragma once

#include "platform/base/Types.h"
#include "platform/gui/Object.h"

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  CObject* (*m_pfnCreateObject)();  // null: not dynamically creatable
  CRuntimeClass* m_pBaseClass;

  CObject* CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

  // The registered DYNCREATE class of that name (narrow or wide), or null.
  static CRuntimeClass* FromName(const char* lpszClassName);
  static CRuntimeClass* FromName(LPCTSTR lpszClassName);
  static CObject* CreateObject(LPCTSTR lpszClassName);
};

// Puts a creatable class into the by-name table (done by IMPLEMENT_DYNCREATE).
struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)              \
 public:                                         \
  static CRuntimeClass class##class_name;        \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfnNew)                              \
  CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class_name), pfnNew,       \
                                                 RUNTIME_CLASS(base_class_name)};                    \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                        \
  CObject* class_name::CreateObject() { return new class_name; }                \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, class_name::CreateObject) \
  static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

#define DYNAMIC_DOWNCAST(class_name, object) \
  ((object) && (object)->IsKindOf(RUNTIME_CLASS(class_name)) ? static_cast<class_name*>(object) : nullptr)
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
