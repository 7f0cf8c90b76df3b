// CTreeTestProvider: the in-memory provider of the storage tests, with the
// saves of to-do items and context links recorded, and a switch that makes
// the n-th save fail, and one that makes the commit fail.
#pragma once

#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "tests/storage/MemoryDataProvider.h"

#include <vector>

class CTreeTestProvider : public CMemoryDataProvider {
 public:
  struct SavedItem {
    LONG id;
    LONGLONG ver;
  };
  struct SavedPlace {
    LONG todoItemId;
    LONG placeId;
    bool deleted;
  };
  std::vector<SavedItem> savedItems;
  std::vector<SavedPlace> savedPlaces;
  int failItemSave = -1;   // index of the SaveTodoItem call that fails
  int failPlaceSave = -1;  // index of the SaveTodoItemPlace call that fails
  bool failCommit = false;

  HRESULT CommitTransaction() override { return failCommit ? E_FAIL : S_OK; }

  HRESULT SaveTodoItem(CTodoItem* item, BOOL) override {
    if (static_cast<int>(m_itemCalls++) == failItemSave) return E_FAIL;
    savedItems.push_back({item->GetID(), item->GetVer()});
    return S_OK;
  }
  HRESULT SaveTodoItemPlace(CTodoItemPlace* place) override {
    if (static_cast<int>(m_placeCalls++) == failPlaceSave) return E_FAIL;
    if (place->GetID() == 0) place->SetID(++m_nextPlaceLinkId);
    savedPlaces.push_back({place->GetTodoItemID(), place->GetPlaceID(), place->IsDeleted() != FALSE});
    return S_OK;
  }
  std::vector<LONG> SavedIds() const {
    std::vector<LONG> ids;
    for (const SavedItem& saved : savedItems) ids.push_back(saved.id);
    return ids;
  }

 private:
  unsigned m_itemCalls = 0;
  unsigned m_placeCalls = 0;
  LONG m_nextPlaceLinkId = 1000;
};
