// CObject: the root of the framework's classes, so that objects of any of
// them can be deleted through a base pointer, and asked for their run-time
// class (RuntimeClass.h).
#pragma once

struct CRuntimeClass;

class CObject {
 public:
  virtual ~CObject() = default;

  virtual CRuntimeClass* GetRuntimeClass() const;
  bool IsKindOf(const CRuntimeClass* pClass) const;

  static CRuntimeClass classCObject;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};
