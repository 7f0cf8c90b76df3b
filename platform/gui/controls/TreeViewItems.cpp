/*
 * Stores the tree's nodes in blocks sorted by address, so that a handle can be checked against
 * them before it is dereferenced. A node from Allocate goes either to Insert, which links it under
 * a parent, or back through Discard; deleted nodes return to the same free list. Insert, Delete
 * and Sort report the change through RowsChanged, and Rows rebuilds the flat list of shown items
 * when it is no longer valid. Memory goes back only when neither items nor uninserted nodes are
 * left.
 */
#include "platform/gui/controls/TreeViewItems.h"

#include <algorithm>
#include <cstdint>

namespace platform::controls {

namespace {

// Blocks grow with the tree, from a small one for a short list up to this.
constexpr size_t kFirstBlock = 64;
constexpr size_t kLargestBlock = 8192;

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

const TreeViewItems::Block* TreeViewItems::BlockOf(const TreeNode* p) const {
  const uintptr_t at = Address(p);
  auto holds = [at](const Block& b) {
    // The subtraction is unsigned: an address below the block wraps to a huge offset and fails the
    // size test. The remainder rejects addresses inside a node.
    const uintptr_t offset = at - Address(b.nodes.get());
    return offset < b.size * sizeof(TreeNode) && offset % sizeof(TreeNode) == 0;
  };
  // Handles come in runs from one block (a fill, a walk): try the last one first.
  if (lastBlock_ < blocks_.size() && holds(blocks_[lastBlock_])) return &blocks_[lastBlock_];
  // Finds the first block starting beyond the address; only the block before it can hold the node.
  auto it = std::upper_bound(blocks_.begin(), blocks_.end(), at,
                             [](uintptr_t a, const Block& b) { return a < Address(b.nodes.get()); });
  if (it == blocks_.begin()) return nullptr;
  --it;
  if (!holds(*it)) return nullptr;
  // Only a hint: blocks may be inserted or cleared later, so the next call checks both the index
  // and the block again.
  lastBlock_ = static_cast<size_t>(it - blocks_.begin());
  return &*it;
}

TreeNode* TreeViewItems::Find(HTREEITEM item, bool rootAllowed) {
  if (!item || item == TVI_ROOT) return rootAllowed ? &root_ : nullptr;
  auto* node = reinterpret_cast<TreeNode*>(item);
  // The block test must come first, as reading live from an unknown address could fault. Free and
  // uninserted nodes are not live and give null.
  return BlockOf(node) && node->live ? node : nullptr;
}

TreeNode* TreeViewItems::Allocate() {
  if (!free_) {
    size_t capacity = 0;
    for (const Block& b : blocks_) capacity += b.size;
    // Each new block equals all earlier ones together, within the limits: 64, 64, 128, 256 and so
    // on up to 8192 nodes.
    const size_t size = std::clamp(capacity, kFirstBlock, kLargestBlock);
    Block block{std::make_unique<TreeNode[]>(size), size};
    // Handed out in address order.
    for (size_t i = size; i-- > 0;) {
      block.nodes[i].next = free_;
      free_ = &block.nodes[i];
    }
    auto at = std::upper_bound(blocks_.begin(), blocks_.end(), Address(block.nodes.get()),
                               [](uintptr_t a, const Block& b) { return a < Address(b.nodes.get()); });
    // BlockOf's binary search needs this order. Moving a Block does not move its nodes, so handles
    // and links stay valid.
    blocks_.insert(at, std::move(block));
  }
  TreeNode* node = free_;
  free_ = node->next;
  node->next = nullptr;
  ++allocated_;
  return node;
}

void TreeViewItems::Discard(TreeNode* node) {
  --allocated_;
  Recycle(node);
  ReleaseWhenEmpty();
}

void TreeViewItems::Recycle(TreeNode* node) {
  *node = TreeNode{};
  node->next = free_;
  free_ = node;
}

void TreeViewItems::ReleaseWhenEmpty() {
  // A node allocated but not yet inserted also lives in a block, so both counts must be zero.
  if (count_ != 0 || allocated_ != 0) return;
  blocks_.clear();
  free_ = nullptr;
  rows_ = {};
  RowsChanged();
}

TreeNode* TreeViewItems::Insert(TreeNode* parent, TreeNode* after, TreeNode* node) {
  --allocated_;
  ++count_;
  node->live = true;
  node->parent = parent;
  node->depth = parent == &root_ ? 0 : parent->depth + 1;
  node->prev = after;
  // A null after puts the node first. With children A and B, inserting after A gives A, node, B.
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
  DeleteSubtree(node, goodbye);
  // Released only after the whole recursion, whose outer calls still use nodes in the blocks.
  ReleaseWhenEmpty();
}

void TreeViewItems::DeleteSubtree(TreeNode* node, const std::function<void(TreeNode*)>& goodbye) {
  while (node->first) DeleteSubtree(node->first, goodbye);
  RowsChanged();
  if (node == &root_) return;
  // Children are already gone here, but the node is still linked and keeps its data for the
  // callback.
  if (goodbye) goodbye(node);
  Unlink(node);
  --count_;
  Recycle(node);
}

void TreeViewItems::Sort(TreeNode* parent, bool recurse, const std::function<bool(TreeNode*, TreeNode*)>& less) {
  // A single child needs no ordering, but a recursive sort must still descend into it.
  if (!recurse && parent->first == parent->last) return;  // nothing to order
  std::vector<TreeNode*> kids;
  for (TreeNode* c = parent->first; c; c = c->next) kids.push_back(c);
  // Stable, so items that compare equal keep their present order.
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
  // A new stamp leaves every node's old row behind at once.
  if (++rowStamp_ == 0) ++rowStamp_;
  // Pre-order, entering only expanded items.
  TreeNode* n = root_.first;
  while (n) {
    n->row = static_cast<int>(rows_.size());
    n->rowStamp = rowStamp_;
    rows_.push_back(n);
    if (n->first && n->Expanded()) {
      n = n->first;
      continue;
    }
    while (n && !n->next) n = n->parent == &root_ ? nullptr : n->parent;
    // With A expanded over A1 and followed by B, the walk climbs from A1 to A and steps to B: rows
    // 0, 1 and 2.
    if (n) n = n->next;
  }
  rowsValid_ = true;
  return rows_;
}

int TreeViewItems::RowOf(TreeNode* node) {
  Rows();
  // An item under a collapsed parent was not reached by the last walk, so its stamp is old and the
  // answer is -1.
  return node->rowStamp == rowStamp_ ? node->row : -1;
}

bool TreeViewItems::IsAncestor(const TreeNode* ancestor, const TreeNode* node) {
  for (const TreeNode* p = node ? node->parent : nullptr; p; p = p->parent) {
    if (p == ancestor) return true;
  }
  return false;
}

TreeNode* TreeViewItems::NextInOrder(TreeNode* node) {
  // Unlike Rows, this also enters collapsed items.
  if (node->first) return node->first;
  while (node && !node->next) node = node->parent;
  return node ? node->next : nullptr;
}

}  // namespace platform::controls
