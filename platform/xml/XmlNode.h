// CXmlNode: a reference to one node of a CXmlDocument, with the DOM
// operations the XML exchange uses: XPath queries for one node or a node
// list, the node's text, its attributes, and appending elements, text and
// attributes. It stands in for the platform DOM's node and element
// interfaces.
//
// A CXmlNode is a plain handle: copying it copies the reference, and it is
// valid while its document lives. A null handle stands for "no node" (what a
// query that finds nothing answers).
//
// Queries take the XPath subset of XmlPath.h. Texts are UTF-16; the document
// holds them as UTF-8.
//
// Thread rules: as its document (one thread at a time).
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

struct _xmlNode;
class CXmlNodeList;

class CXmlNode {
 public:
  CXmlNode() = default;
  explicit CXmlNode(_xmlNode* node) : m_node(node) {}

  bool IsNull() const { return m_node == nullptr; }
  explicit operator bool() const { return m_node != nullptr; }
  _xmlNode* Get() const { return m_node; }
  friend bool operator==(const CXmlNode& a, const CXmlNode& b) { return a.m_node == b.m_node; }

  // The element's name; "" for the document node or a null handle.
  CString GetNodeName() const;

  // --- reading ---

  // The first element the path selects from this node: S_OK with it, or
  // S_FALSE with a null handle when there is none. E_INVALIDARG for a path
  // outside the subset, E_POINTER on a null handle.
  HRESULT SelectSingleNode(LPCTSTR xpath, CXmlNode* node) const;
  // Every element the path selects, in document order (S_OK, also when the
  // list is empty); errors as SelectSingleNode.
  HRESULT SelectNodes(LPCTSTR xpath, CXmlNodeList* nodes) const;
  // The text of the node and all its descendants joined, exactly as the file
  // holds it: nothing is trimmed or collapsed (line ends are those the
  // parser delivers: CR LF and lone CR read as LF unless written as "&#13;").
  HRESULT GetText(CString* text) const;
  // S_OK with the value when the element has the attribute, S_FALSE with an
  // empty text when it has not.
  HRESULT GetAttribute(LPCTSTR name, CString* value) const;

  // --- writing ---

  // Appends a new element (no namespace) as the last child; on the document
  // node it becomes the root element, and a second root fails with E_FAIL.
  // E_INVALIDARG for a name that is not an XML name.
  HRESULT AppendElement(LPCTSTR name, CXmlNode* element);
  // Replaces the element's children by one text node holding the text as it
  // stands (markup characters are escaped when the document is saved).
  HRESULT SetText(LPCTSTR text);
  // Sets the attribute, adding it after the others when it is new.
  HRESULT SetAttribute(LPCTSTR name, LPCTSTR value);

 private:
  _xmlNode* m_node = nullptr;
};
