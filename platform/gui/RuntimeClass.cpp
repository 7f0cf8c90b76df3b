/*
 * Answers what class an object is and builds objects by class name. Constructing an AFX_CLASSINIT
 * adds a class to one mutex-guarded table, which FromName searches and the static CreateObject
 * builds from. Kinship needs no table: it follows the base pointers from class to class.
 */
#include "platform/gui/RuntimeClass.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct ClassTable {
  std::mutex mutex;
  std::vector<CRuntimeClass*> classes;
};

// Built on first use, so classes may register during static initialisation in whatever order their
// files run.
ClassTable& Table() {
  // An object, not a leaked pointer: a library loaded and unloaded again
  // (dlclose) takes the classes it registered with it.
  static ClassTable table;
  return table;
}

}  // namespace

CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

bool CObject::IsKindOf(const CRuntimeClass* pClass) const {
  return pClass && GetRuntimeClass()->IsDerivedFrom(pClass);
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

// A class counts as derived from itself. A null base gives false, because the loop ends before
// null is compared.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
    if (c == pBaseClass) return true;
  }
  return false;
}

// The search is linear and case-sensitive; of two classes with the same name, the one registered
// first is found.
CRuntimeClass* CRuntimeClass::FromName(const char* lpszClassName) {
  if (!lpszClassName) return nullptr;
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  for (CRuntimeClass* c : t.classes) {
    if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
  }
  return nullptr;
}

CRuntimeClass* CRuntimeClass::FromName(LPCTSTR lpszClassName) {
  if (!lpszClassName) return nullptr;
  std::string narrow;
  for (LPCTSTR p = lpszClassName; *p; ++p) {
    if (*p > 0x7F) return nullptr;  // class names are plain identifiers
    narrow.push_back((char)*p);
  }
  return FromName(narrow.c_str());
}

CObject* CRuntimeClass::CreateObject(LPCTSTR lpszClassName) {
  CRuntimeClass* c = FromName(lpszClassName);
  return c ? c->CreateObject() : nullptr;
}

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  t.classes.push_back(pNewClass);
}
