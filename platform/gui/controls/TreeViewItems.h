// The items of one tree view: a forest of nodes with their texts, images,
// states and data, the order of siblings, and the rows a person sees (the
// items whose ancestors are all expanded, in display order).
//
// A node's address is its HTREEITEM; Find refuses handles that are not (or
// no longer) items of this tree, so a stale handle from a program never
// reaches freed memory. Used on the thread that owns the tree's window.
#pragma once

#include "platform/gui/controls/TreeViewMessages.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::controls {

struct TreeNode {
  TreeNode* parent = nullptr;  // the hidden root for top-level items
  TreeNode* first = nullptr;   // first child
  TreeNode* last = nullptr;
  TreeNode* next = nullptr;
  TreeNode* prev = nullptr;
  std::u16string text;
  bool textCallback = false;
  int image = 0;
  int selectedImage = 0;
  int children = 0;  // as the program gave it (TVIF_CHILDREN)
  bool childrenGiven = false;
  UINT state = 0;
  LPARAM param = 0;
  int depth = 0;  // 0 for top-level items

  HTREEITEM Handle() { return reinterpret_cast<HTREEITEM>(this); }
  bool Expanded() const { return (state & TVIS_EXPANDED) != 0; }
  int StateImage() const { return static_cast<int>((state & TVIS_STATEIMAGEMASK) >> 12); }
};

class TreeViewItems {
 public:
  TreeViewItems() = default;
  TreeViewItems(const TreeViewItems&) = delete;
  TreeViewItems& operator=(const TreeViewItems&) = delete;

  // The hidden root: its children are the top-level items.
  TreeNode* Root() { return &root_; }
  // The node of a handle; TVI_ROOT and null give the hidden root when
  // rootAllowed, anything unknown gives null.
  TreeNode* Find(HTREEITEM item, bool rootAllowed = false);
  size_t Count() const { return nodes_.size(); }

  // Links a new node under parent after the sibling `after` (null: first).
  TreeNode* Insert(TreeNode* parent, TreeNode* after, std::unique_ptr<TreeNode> node);
  // Unlinks and frees a node with its subtree; `goodbye` sees every node
  // (children before their parent) while it still exists.
  void Delete(TreeNode* node, const std::function<void(TreeNode*)>& goodbye);
  // Orders the children of parent (and their children when recurse) by
  // `less`, keeping equal ones in their order.
  void Sort(TreeNode* parent, bool recurse, const std::function<bool(TreeNode*, TreeNode*)>& less);

  // The rows a person sees, top to bottom (expanded ancestors only).
  const std::vector<TreeNode*>& Rows();
  // The row of a node, or -1 when a collapsed ancestor hides it.
  int RowOf(TreeNode* node);
  // Call after anything that changes which rows show or their order.
  void RowsChanged() { rowsValid_ = false; }

  static bool IsAncestor(const TreeNode* ancestor, const TreeNode* node);
  // Pre-order successor within the whole tree, or null.
  static TreeNode* NextInOrder(TreeNode* node);

 private:
  void Unlink(TreeNode* node);

  TreeNode root_;
  std::unordered_map<TreeNode*, std::unique_ptr<TreeNode>> nodes_;
  std::vector<TreeNode*> rows_;
  std::unordered_map<TreeNode*, int> rowIndex_;
  bool rowsValid_ = false;
};

}  // namespace platform::controls
