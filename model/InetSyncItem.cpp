/*
 * Stores the state of one sync pairing and handles the ownership of its BSTR texts. Getters
 * allocate a fresh copy on each call, while the setters go through Take, which copies the text
 * into the field and frees the argument.
 */
#include "model/InetSyncItem.h"

#include "platform/base/Bstr.h"

#include <new>

void CInetSyncItem::Reset() {
  CDataItem::Reset();
  m_strServer.Empty();
  m_strFileUID.Empty();
  m_strFileName.Empty();
  m_strFileDescription.Empty();
  m_nLastSentTS = 0;
  m_nLastRecvTS = 0;
  m_dtLastSyncDate = COleDateTime();
  m_nLastDirection = 0;
  m_nLastConflRes = 0;
}

CDataItem* CInetSyncItem::Clone() const {
  auto* copy = new (std::nothrow) CInetSyncItem();
  if (copy) CopyTo(copy);
  return copy;
}

void CInetSyncItem::CopyTo(CDataItem* target) const {
  CDataItem::CopyTo(target);
  auto* other = static_cast<CInetSyncItem*>(target);
  other->m_strServer = m_strServer;
  other->m_strFileUID = m_strFileUID;
  other->m_nLastSentTS = m_nLastSentTS;
  other->m_nLastRecvTS = m_nLastRecvTS;
  other->m_dtLastSyncDate = m_dtLastSyncDate;
  other->m_nLastDirection = m_nLastDirection;
  other->m_nLastConflRes = m_nLastConflRes;
  other->m_strFileName = m_strFileName;
  other->m_strFileDescription = m_strFileDescription;
}

BSTR CInetSyncItem::GetServer() const { return SysAllocString(m_strServer.GetString()); }
BSTR CInetSyncItem::GetFileUID() const { return SysAllocString(m_strFileUID.GetString()); }
BSTR CInetSyncItem::GetFileName() const { return SysAllocString(m_strFileName.GetString()); }
BSTR CInetSyncItem::GetFileDescription() const { return SysAllocString(m_strFileDescription.GetString()); }

// The status is set last, so the caller's value replaces the one the constructor gave the date.
void CInetSyncItem::SetLastSyncDate(DATE value, COleDateTime::DateTimeStatus status) {
  m_dtLastSyncDate = COleDateTime(value);
  m_dtLastSyncDate.SetStatus(status);
}

// The caller must not use or free `text` after this call, except when it is the field's own
// buffer. The copy has to come before the free, since it reads from `text`; freeing null does
// nothing.
void CInetSyncItem::Take(CString& field, BSTR text) {
  // The very string already stored is neither copied nor freed.
  if (text != nullptr && text == field.GetString()) return;
  field = text;  // null clears
  SysFreeString(text);
}
