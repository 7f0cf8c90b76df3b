/*
 * Remembers a scroll place together with the path of the file open at that moment, and gives it
 * back only while the same path is open, otherwise a default place.
 */
#include "ui/pages/ReleasedPlace.h"

#include "app/AppContext.h"
#include "storage/DataProvider.h"

namespace {

// The open file's path; empty while none is open.
CString OpenFile(const CAppContext& context) {
  const CDataProvider* provider = context.GetProvider();
  const BSTR path = provider != nullptr ? provider->GetFilePath() : nullptr;
  return path != nullptr ? CString(path) : CString();
}

}  // namespace

void CReleasedPlace::Hold(const ShownPlace& place, const CAppContext& context) {
  if (m_bHeld) return;
  m_place = place;
  m_strFile = OpenFile(context);
  m_bHeld = TRUE;
}

void CReleasedPlace::HoldTop(const CAppContext& context) {
  // Hold ignores a call while something is held, so the old place must go first.
  Forget();
  Hold(ShownPlace{}, context);
}

BOOL CReleasedPlace::IsOfOpenFile(const CAppContext& context) const {
  // Letter case is ignored, and two empty paths match: held with no file open still counts while
  // none is open.
  return m_bHeld && OpenFile(context).CompareNoCase(m_strFile) == 0;
}

ShownPlace CReleasedPlace::Place(const CAppContext& context) const {
  return IsOfOpenFile(context) ? m_place : ShownPlace{};
}
