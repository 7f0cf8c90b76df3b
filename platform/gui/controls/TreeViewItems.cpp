#include "platform/gui/controls/TreeViewItems.h"

#include <algorithm>

namespace platform::controls {

TreeNode* TreeViewItems::Find(HTREEITEM item, bool rootAllowed) {
  if (!item || item == TVI_ROOT) return rootAllowed ? &root_ : nullptr;
  auto it = nodes_.find(reinterpret_cast<TreeNode*>(item));
  return it == nodes_.end() ? nullptr : it->second.get();
}

TreeNode* TreeViewItems::Insert(TreeNode* parent, TreeNode* after, std::unique_ptr<TreeNode> owned) {
  TreeNode* node = owned.get();
  nodes_.emplace(node, std::move(owned));
  node->parent = parent;
  node->depth = parent == &root_ ? 0 : parent->depth + 1;
  node->prev = after;
  node->next = after ? after->next : parent->first;
  (node->prev ? node->prev->next : parent->first) = node;
  (node->next ? node->next->prev : parent->last) = node;
  RowsChanged();
  return node;
}

void TreeViewItems::Unlink(TreeNode* node) {
  TreeNode* parent = node->parent;
  (node->prev ? node->prev->next : parent->first) = node->next;
  (node->next ? node->next->prev : parent->last) = node->prev;
  node->prev = node->next = nullptr;
}

void TreeViewItems::Delete(TreeNode* node, const std::function<void(TreeNode*)>& goodbye) {
  while (node->first) Delete(node->first, goodbye);
  if (node == &root_) return;
  if (goodbye) goodbye(node);
  Unlink(node);
  nodes_.erase(node);
  RowsChanged();
}

void TreeViewItems::Sort(TreeNode* parent, bool recurse, const std::function<bool(TreeNode*, TreeNode*)>& less) {
  std::vector<TreeNode*> kids;
  for (TreeNode* c = parent->first; c; c = c->next) kids.push_back(c);
  std::stable_sort(kids.begin(), kids.end(), less);
  parent->first = parent->last = nullptr;
  TreeNode* prev = nullptr;
  for (TreeNode* c : kids) {
    c->prev = prev;
    c->next = nullptr;
    (prev ? prev->next : parent->first) = c;
    parent->last = c;
    prev = c;
    if (recurse) Sort(c, true, less);
  }
  RowsChanged();
}

const std::vector<TreeNode*>& TreeViewItems::Rows() {
  if (rowsValid_) return rows_;
  rows_.clear();
  rowIndex_.clear();
  // Pre-order, entering only expanded items.
  TreeNode* n = root_.first;
  while (n) {
    rowIndex_[n] = static_cast<int>(rows_.size());
    rows_.push_back(n);
    if (n->first && n->Expanded()) {
      n = n->first;
      continue;
    }
    while (n && !n->next) n = n->parent == &root_ ? nullptr : n->parent;
    if (n) n = n->next;
  }
  rowsValid_ = true;
  return rows_;
}

int TreeViewItems::RowOf(TreeNode* node) {
  Rows();
  auto it = rowIndex_.find(node);
  return it == rowIndex_.end() ? -1 : it->second;
}

bool TreeViewItems::IsAncestor(const TreeNode* ancestor, const TreeNode* node) {
  for (const TreeNode* p = node ? node->parent : nullptr; p; p = p->parent) {
    if (p == ancestor) return true;
  }
  return false;
}

TreeNode* TreeViewItems::NextInOrder(TreeNode* node) {
  if (node->first) return node->first;
  while (node && !node->next) node = node->parent;
  return node ? node->next : nullptr;
}

}  // namespace platform::controls
