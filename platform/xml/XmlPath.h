// The XPath subset of the XML exchange: location paths of element names.
//
//   Quendrix-xml/TaskTree   child steps from the context node
//   /Quendrix-xml/Flags     the same from the document node
//   //TaskNode              every element of that name in the document
//
// A step is an XML name; there are no predicates, axes, wildcards or
// namespaces, and "//" may only open a path. Results are elements in
// document order.
//
// Thread rules: pure functions over a document that nobody changes meanwhile.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"

#include <string>
#include <vector>

struct _xmlNode;

namespace platform::xml {

struct XmlPath {
  enum class Start { kContext, kRoot, kAnywhere };
  Start start = Start::kContext;
  std::vector<std::string> steps;  // UTF-8 names
};

// S_OK with the parsed path, E_INVALIDARG for text outside the subset.
HRESULT ParseXmlPath(LPCTSTR text, XmlPath* path);

// Appends the elements the path selects from the context node (an element
// or the document node) in document order, at most `limit` of them (0: no
// limit).
void SelectXmlPath(_xmlNode* context, const XmlPath& path, size_t limit, std::vector<_xmlNode*>* out);

}  // namespace platform::xml
