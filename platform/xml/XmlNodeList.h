// CXmlNodeList: the result of CXmlNode::SelectNodes, the elements in document
// order. Its entries are handles valid while their document lives.
// Thread rules: as its document.
#pragma once

#include "platform/xml/XmlNode.h"

#include <vector>

class CXmlNodeList {
 public:
  LONG GetLength() const { return static_cast<LONG>(m_nodes.size()); }
  // The node at the index; a null handle outside 0..length-1.
  CXmlNode GetItem(LONG index) const {
    return index >= 0 && index < GetLength() ? m_nodes[static_cast<size_t>(index)] : CXmlNode();
  }
  void Clear() { m_nodes.clear(); }
  void Add(CXmlNode node) { m_nodes.push_back(node); }

 private:
  std::vector<CXmlNode> m_nodes;
};
