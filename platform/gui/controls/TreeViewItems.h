// The items of one tree view: a forest of nodes with their texts, images,
// states and data, the order of siblings, and the rows a person sees (the
// items whose ancestors are all expanded, in display order).
//
// A node's address is its HTREEITEM; Find refuses handles that are not (or
// no longer) items of this tree, so a stale handle from a program never
// reaches freed memory. Nodes live in blocks of the tree's own, which a
// handle is looked up in, and go back to the operating system when the tree
// is emptied: filling a tree of many thousand items costs no allocation and
// no hash entry per item. Used on the thread that owns the tree's window.
#pragma once

#include "platform/gui/controls/TreeViewMessages.h"

#include <functional>
#include <memory>
#include <string>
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
  bool live = false;     // an item of the tree (else free, or not yet linked)
  int row = -1;          // its row when rowStamp is the tree's current one
  unsigned rowStamp = 0;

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
  size_t Count() const { return count_; }

  // A fresh node that is no item yet: Insert links it, Discard takes it back.
  TreeNode* Allocate();
  void Discard(TreeNode* node);
  // Links an allocated node under parent after the sibling `after` (null: first).
  TreeNode* Insert(TreeNode* parent, TreeNode* after, TreeNode* node);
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
  struct Block {
    std::unique_ptr<TreeNode[]> nodes;
    size_t size;
  };

  void Unlink(TreeNode* node);
  void DeleteSubtree(TreeNode* node, const std::function<void(TreeNode*)>& goodbye);
  // Clears the node and puts it on the free list.
  void Recycle(TreeNode* node);
  // With no node live or handed out, the blocks go.
  void ReleaseWhenEmpty();
  // The block that holds address p as one of its nodes, or null.
  const Block* BlockOf(const TreeNode* p) const;

  TreeNode root_;
  std::vector<Block> blocks_;  // ordered by address
  mutable size_t lastBlock_ = 0;  // the block of the last handle looked up
  TreeNode* free_ = nullptr;   // chained through `next`
  size_t count_ = 0;           // live nodes
  size_t allocated_ = 0;       // live and not yet linked nodes
  std::vector<TreeNode*> rows_;
  unsigned rowStamp_ = 0;
  bool rowsValid_ = false;
};

}  // namespace platform::controls
