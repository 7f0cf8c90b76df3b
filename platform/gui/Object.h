// CObject: the root of the framework's classes, so that objects of any of
// them can be deleted through a base pointer.
#pragma once

class CObject {
 public:
  virtual ~CObject() = default;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};
