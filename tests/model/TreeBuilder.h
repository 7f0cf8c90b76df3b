// Small helpers that grow a to-do tree for tests: tasks named by caption,
// with IDs given in order of creation.
#pragma once

#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoTree.h"

#include <string>
#include <vector>

class CTreeBuilder {
 public:
  explicit CTreeBuilder(CTodoTree& tree) : m_tree(tree) {}

  // A new task under `parent`, or at the top level.
  CTodoItem* Add(const char16_t* caption, CTodoItem* parent = nullptr) {
    auto* item = new CTodoItem(parent);
    item->SetID(++m_lastId);
    item->SetCaption(caption);
    if (parent) {
      item->SetParentItemID(parent->GetID());
      parent->AddChild(std::unique_ptr<CTodoItem>(item));
    } else {
      m_tree.Add(item);
    }
    return item;
  }
  static void Link(CTodoItem* item, LONG placeId) {
    auto* place = new CTodoItemPlace;
    place->SetTodoItemID(item->GetID());
    place->SetPlaceID(placeId);
    item->AddPlace(place);
  }
  static void Depend(CTodoItem* item, LONG predecessorId) {
    auto* link = new CTodoLink;
    link->SetTodoItemID(item->GetID());
    link->SetLinkedItemID(predecessorId);
    item->AddPredecessor(link);
  }

 private:
  CTodoTree& m_tree;
  LONG m_lastId = 0;
};

// Captions of the tasks, joined with commas.
inline std::u16string Captions(const std::vector<CTodoItem*>& items) {
  std::u16string text;
  for (const CTodoItem* item : items) {
    if (!text.empty()) text += u",";
    text += static_cast<LPCTSTR>(item->GetCaption());
  }
  return text;
}
