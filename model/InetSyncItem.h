// CInetSyncItem: one row of InetSync, the pairing of this data file with a
// file on an internet-sync server: which server and remote file, the highest
// local version stamp already sent, the highest server stamp already
// received, when the last sync ended and the direction and conflict rule
// last used. Server and FileUID together identify the row.
//
// The text getters return a new BSTR the caller frees; the text setters take
// over the BSTR they are given (and free it). It has no byte record: size 0,
// both conversions return the buffer as given.
//
// Thread rules: as CDataItem.
#pragma once

#include "model/DataItem.h"
#include "platform/base/OleDateTime.h"

// LastDirection values.
constexpr LONG INETSYNC_SEND_RECEIVE = 0;
constexpr LONG INETSYNC_RECEIVE_ONLY = 1;
constexpr LONG INETSYNC_SEND_ONLY = 2;

class CInetSyncItem : public CDataItem {
 public:
  CInetSyncItem() { CInetSyncItem::Reset(); }
  ~CInetSyncItem() override = default;
  using CDataItem::FromByteArray;

  void Reset() override;
  CDataItem* Clone() const override;
  void CopyTo(CDataItem* target) const override;
  DWORD GetByteSize() const override { return 0; }
  BYTE* ToByteArray(BYTE* buffer) const override { return buffer; }
  const BYTE* FromByteArray(const BYTE* buffer, const BYTE*) override { return buffer; }

  // New copies ("" when empty).
  BSTR GetServer() const;
  BSTR GetFileUID() const;
  BSTR GetFileName() const;
  BSTR GetFileDescription() const;
  // Take over `text` (null clears).
  void SetServer(BSTR text) { Take(m_strServer, text); }
  void SetFileUID(BSTR text) { Take(m_strFileUID, text); }
  void SetFileName(BSTR text) { Take(m_strFileName, text); }
  void SetFileDescription(BSTR text) { Take(m_strFileDescription, text); }

  // The stored texts themselves, for the store and the lookups.
  const CString& Server() const { return m_strServer; }
  const CString& FileUID() const { return m_strFileUID; }
  const CString& FileName() const { return m_strFileName; }
  const CString& FileDescription() const { return m_strFileDescription; }

  LONGLONG GetLastSentTS() const { return m_nLastSentTS; }
  void SetLastSentTS(LONGLONG stamp) { m_nLastSentTS = stamp; }
  LONGLONG GetLastRecvTS() const { return m_nLastRecvTS; }
  void SetLastRecvTS(LONGLONG stamp) { m_nLastRecvTS = stamp; }
  // A value of 100.0 or less means never synchronised.
  COleDateTime GetLastSyncDate() const { return m_dtLastSyncDate; }
  void SetLastSyncDate(const COleDateTime& date) { m_dtLastSyncDate = date; }
  void SetLastSyncDate(DATE value, COleDateTime::DateTimeStatus status);
  LONG GetLastDirection() const { return m_nLastDirection; }
  void SetLastDirection(LONG direction) { m_nLastDirection = direction; }
  LONG GetLastConflRes() const { return m_nLastConflRes; }
  void SetLastConflRes(LONG rule) { m_nLastConflRes = rule; }

 private:
  static void Take(CString& field, BSTR text);

  CString m_strServer;
  CString m_strFileUID;
  CString m_strFileName;
  CString m_strFileDescription;
  LONGLONG m_nLastSentTS = 0;
  LONGLONG m_nLastRecvTS = 0;
  COleDateTime m_dtLastSyncDate;
  LONG m_nLastDirection = 0;
  LONG m_nLastConflRes = 0;
};
