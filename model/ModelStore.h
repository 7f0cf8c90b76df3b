// IModelStore: the few store operations that the model's lists call while
// they renumber or back-fill records (version stamps and single-record
// saves). The data provider of the open file implements it; tests use a fake.
// Thread rules: those of the store behind it.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"

class CPlaceItem;
class CTodoViewIndexItem;

class IModelStore {
 public:
  virtual ~IModelStore() = default;
  // Hands out the next version stamp of the file.
  virtual HRESULT GetNextVersion(LONGLONG* version) = 0;
  // Inserts, updates or deletes one context.
  [[nodiscard]] virtual HRESULT SavePlace(CPlaceItem* place) = 0;
  // Inserts, updates or deletes one view-order row.
  [[nodiscard]] virtual HRESULT SaveViewIndex(CTodoViewIndexItem* entry) = 0;
};
