// CPlaceItem: a context (in the data: a place; a row of Places, ID =
// PlaceID): where or with what a task can be done, with weekly open hours
// and the contexts it includes (its relation links, which it owns while
// AutoDelete is set).
//
// Open hours: 84 bytes = 7 days x 96 quarter-hours. Bit n = day x 96 +
// hour x 4 + quarter (day 0 = Sunday, quarter 0 = minutes 0-14), numbered from
// the most significant bit of byte 0 on; a set bit means open. No bitmap
// means open at all times.
//
// PlaceRecord (version 2), 2 x (c + u + 28) + h + 12r bytes (c caption units,
// u UID units, h 84 with open hours else 0, r relations):
//   0               u32     version = 2
//   4               string  Caption
//   8 + 2c          u32     HideFromTodo
//  12 + 2c          u32     HideFromItemProps
//  16 + 2c          u32     has open hours (1/0)
//  20 + 2c          84 bytes OpenHours, only with the flag
//  20 + 2c + h      string  UID
//  24 + 2c + h + 2u i64     Ver
//  32 + 2c + h + 2u u32     relation count r, then r TodoLinkRecords
//  then f64 Latitude, f64 Longitude, i32 Radius (not in version 1)
// NoteID is not part of the record.
// Thread rules: as CDataItem.
#pragma once

#include "model/DataItem.h"
#include "model/PlaceRelationItem.h"

#include <array>
#include <memory>
#include <vector>

constexpr int OPEN_HOURS_BYTES = 84;
constexpr int OPEN_HOURS_SLOTS = 672;
constexpr double NO_LOCATION = -999.0;

class CPlaceItem : public CDataItem {
 public:
  CPlaceItem() { CPlaceItem::Reset(); }
  ~CPlaceItem() override;
  using CDataItem::FromByteArray;

  void Reset() override;  // also empties the relation list (deleting the links when owning)
  CDataItem* Clone() const override;
  void CopyTo(CDataItem* target) const override;
  DWORD GetByteSize() const override;
  BYTE* ToByteArray(BYTE* buffer) const override;
  const BYTE* FromByteArray(const BYTE* buffer, const BYTE* end) override;

  CString GetCaption() const { return m_strCaption; }
  void SetCaption(LPCTSTR caption) { m_strCaption = caption; }
  BOOL IsCaptionEmpty() const { return m_strCaption.IsEmpty(); }
  LONG GetNoteID() const { return m_nNoteID; }
  void SetNoteID(LONG id) { m_nNoteID = id; }
  BOOL HasNote() const { return m_nNoteID > 0; }
  BOOL GetHideFromTodo() const { return m_bHideFromTodo; }
  void SetHideFromTodo(BOOL hide) { m_bHideFromTodo = hide; }
  BOOL GetHideFromItemProps() const { return m_bHideFromItemProps; }
  void SetHideFromItemProps(BOOL hide) { m_bHideFromItemProps = hide; }
  CString GetUID() const { return m_strUID; }
  void SetUID(LPCTSTR uid) { m_strUID = uid; }
  BOOL IsUIDEmpty() const { return m_strUID.IsEmpty(); }
  HRESULT GenerateUID();
  LONGLONG GetVer() const { return m_nVer; }
  void SetVer(LONGLONG ver) { m_nVer = ver; }
  double GetLatitude() const { return m_dLatitude; }
  void SetLatitude(double value) { m_dLatitude = value; }
  double GetLongitude() const { return m_dLongitude; }
  void SetLongitude(double value) { m_dLongitude = value; }
  LONG GetRadius() const { return m_nRadius; }
  void SetRadius(LONG value) { m_nRadius = value; }
  BOOL GetAutoDelete() const { return m_bAutoDelete; }
  void SetAutoDelete(BOOL owns) { m_bAutoDelete = owns; }

  // Open hours.
  void SetOpenHours(const BYTE* bitmap);  // a copy of 84 bytes; null: open at all times
  const BYTE* GetOpenHours() const { return m_pOpenHours ? m_pOpenHours->data() : nullptr; }
  BOOL HasOpenHours() const { return m_pOpenHours != nullptr; }
  void SetNoOpenHours();   // never open
  void SetAllOpenHours();  // open at all times, as a bitmap
  // One value per slot in bit order: 1 closed, 0 open; all 0 without a bitmap.
  void GetOpenHoursArray(int values[OPEN_HOURS_SLOTS]) const;
  void SetOpenHoursArray(const int values[OPEN_HOURS_SLOTS]);  // open where 0
  // 1: no bitmap or all open; -1: all bytes equal otherwise; 0: mixed.
  int GetOpenHoursState() const;
  BOOL IsOpenAt(DATE date) const;
  BOOL IsOpenNow() const;
  BOOL IsOpenOnDay(int day) const;  // 0 = Sunday .. 6

  // Relations (the contexts this one includes).
  int GetRelationCount() const { return static_cast<int>(m_relations.size()); }
  CPlaceRelationItem* GetRelationAt(int index) const;
  void AddRelation(CPlaceRelationItem* relation) { m_relations.push_back(relation); }
  void RemoveRelation(CPlaceRelationItem* relation);  // unlinks, does not delete
  CPlaceRelationItem* FindRelation(LONG placeId, LONG parentPlaceId) const;
  int FindRelationIndex(LONG placeId) const;
  // Unlinks and deletes the link at index.
  void DeleteRelationAt(int index);

 private:
  void DeleteRelations();

  CString m_strCaption;
  LONG m_nNoteID = -1;
  BOOL m_bHideFromTodo = FALSE;
  BOOL m_bHideFromItemProps = FALSE;
  std::unique_ptr<std::array<BYTE, OPEN_HOURS_BYTES>> m_pOpenHours;
  CString m_strUID;
  LONGLONG m_nVer = 0;
  double m_dLatitude = NO_LOCATION;
  double m_dLongitude = NO_LOCATION;
  LONG m_nRadius = -1;
  BOOL m_bAutoDelete = TRUE;
  std::vector<CPlaceRelationItem*> m_relations;
};
