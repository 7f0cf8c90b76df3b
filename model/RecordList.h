// CRecordList: a task's list of record pointers (its subtasks, its context
// links). Two words and a room of pointers from the record arena, so that
// a loaded tree's lists lie in its blocks beside the tasks instead of in
// as many heap pieces (RecordArena.h); an empty list holds no room. The
// list does not own what it points to.
//
// Thread rules: as the task that holds it.
#pragma once

#include "model/RecordArena.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

template <class T>
class CRecordList {
 public:
  using iterator = T**;
  using const_iterator = T* const*;

  CRecordList() = default;
  CRecordList(const CRecordList&) = delete;
  CRecordList& operator=(const CRecordList&) = delete;
  ~CRecordList() { CRecordArena::Free(m_pItems); }

  size_t size() const { return m_nSize; }
  bool empty() const { return m_nSize == 0; }
  T* operator[](size_t index) const { return m_pItems[index]; }
  T*& operator[](size_t index) { return m_pItems[index]; }

  iterator begin() { return m_pItems; }
  iterator end() { return m_pItems + m_nSize; }
  const_iterator begin() const { return m_pItems; }
  const_iterator end() const { return m_pItems + m_nSize; }
  auto rbegin() { return std::make_reverse_iterator(end()); }
  auto rend() { return std::make_reverse_iterator(begin()); }
  auto rbegin() const { return std::make_reverse_iterator(end()); }
  auto rend() const { return std::make_reverse_iterator(begin()); }

  // Room for `count` pointers in all, so that adding up to them moves nothing.
  void reserve(size_t count) {
    if (count <= m_nCapacity) return;
    auto* items = static_cast<T**>(CRecordArena::Allocate(count * sizeof(T*)));
    if (items == nullptr) throw std::bad_alloc();
    if (m_nSize > 0) std::memcpy(items, m_pItems, m_nSize * sizeof(T*));
    CRecordArena::Free(m_pItems);
    m_pItems = items;
    m_nCapacity = static_cast<unsigned>(count);
  }
  void push_back(T* item) {
    if (m_nSize == m_nCapacity) reserve(m_nCapacity < 2 ? 2 : m_nCapacity * 2);
    m_pItems[m_nSize++] = item;
  }
  void insert(iterator at, T* item) {
    const auto index = static_cast<size_t>(at - m_pItems);
    push_back(item);
    std::rotate(m_pItems + index, m_pItems + m_nSize - 1, m_pItems + m_nSize);
  }
  void erase(iterator at) {
    std::move(at + 1, end(), at);
    --m_nSize;
  }
  // Empties the list and hands its room back.
  void clear() {
    CRecordArena::Free(m_pItems);
    m_pItems = nullptr;
    m_nSize = m_nCapacity = 0;
  }
  void swap(CRecordList& other) noexcept {
    std::swap(m_pItems, other.m_pItems);
    std::swap(m_nSize, other.m_nSize);
    std::swap(m_nCapacity, other.m_nCapacity);
  }

 private:
  T** m_pItems = nullptr;
  unsigned m_nSize = 0;
  unsigned m_nCapacity = 0;
};
