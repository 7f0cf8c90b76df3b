/*
 * Turns a path text into a starting point and a list of UTF-8 step names, then evaluates it as a
 * set of nodes that each step replaces with matching children. A path must have parsed
 * successfully before it is selected with, since a failed parse can leave the first steps in
 * place. Nothing is kept between calls.
 */
#include "platform/xml/XmlPath.h"

#include "platform/base/Utf.h"
#include "platform/system/Path.h"

#include <libxml/tree.h>

namespace platform::xml {

namespace {

// Every unit from 0x80 up passes, including the surrogate halves of characters beyond the BMP.
// ASCII is checked strictly, which keeps out "*", "@", "[" and ":".
bool IsNameStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 0x80;
}

bool IsNameChar(char16_t c) {
  return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

bool IsElementNamed(const xmlNode* node, const std::string& name) {
  return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name.c_str()));
}

// Works for the document node too, whose doc field points to itself.
xmlNode* DocumentNodeOf(xmlNode* node) { return reinterpret_cast<xmlNode*>(node->doc); }

// Every element named `name` below `node`, in document order, without
// recursion (documents may nest as deep as the parser allows).
void CollectDescendants(xmlNode* node, const std::string& name, size_t limit, std::vector<xmlNode*>* out) {
  // For a document holding <a><b><c/></b><d/></a> the walk visits a, b, c, climbs to b, takes d,
  // then climbs through a to the start node and ends. A match is also descended into, so nested
  // elements of the same name are found.
  xmlNode* current = node->children;
  while (current != nullptr) {
    if (IsElementNamed(current, name)) {
      out->push_back(current);
      if (limit != 0 && out->size() >= limit) return;
    }
    if (current->type == XML_ELEMENT_NODE && current->children != nullptr) {
      current = current->children;
      continue;
    }
    // Climbs to the nearest ancestor with a next sibling. Reaching the start node ends the walk,
    // which keeps it from leaving the subtree.
    while (current != nullptr && current->next == nullptr) {
      current = current->parent;
      if (current == node) return;
    }
    if (current != nullptr) current = current->next;
  }
}

// The elements of `step` below each node of `from`, in order; the last step
// stops at `limit`.
void ChildStep(const std::vector<xmlNode*>& from, const std::string& step, size_t limit, std::vector<xmlNode*>* out) {
  for (xmlNode* parent : from) {
    for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
      if (!IsElementNamed(child, step)) continue;
      out->push_back(child);
      if (limit != 0 && out->size() >= limit) return;
    }
  }
}

}  // namespace

HRESULT ParseXmlPath(LPCTSTR text, XmlPath* path) {
  if (text == nullptr || path == nullptr) return E_POINTER;
  *path = XmlPath();
  std::u16string_view rest(text, platform::TextLength(text));
  // The double slash must be tested first; otherwise "//A" would count as a root path with an
  // empty first step and be refused.
  if (rest.substr(0, 2) == u"//") {
    path->start = XmlPath::Start::kAnywhere;
    rest.remove_prefix(2);
  } else if (rest.substr(0, 1) == u"/") {
    path->start = XmlPath::Start::kRoot;
    rest.remove_prefix(1);
  }
  while (true) {
    size_t end = rest.find(u'/');
    std::u16string_view step = rest.substr(0, end);
    // The empty-step test refuses "", "/", "A/" and "A//B" alike.
    if (step.empty() || !IsNameStart(step.front())) return E_INVALIDARG;
    for (char16_t c : step) {
      if (!IsNameChar(c)) return E_INVALIDARG;
    }
    path->steps.push_back(platform::Utf16ToUtf8(step));
    if (end == std::u16string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return S_OK;
}

void SelectXmlPath(xmlNode* context, const XmlPath& path, size_t limit, std::vector<xmlNode*>* out) {
  if (context == nullptr || path.steps.empty()) return;
  std::vector<xmlNode*> current;
  size_t first = 0;
  switch (path.start) {
    case XmlPath::Start::kContext:
      current.push_back(context);
      break;
    case XmlPath::Start::kRoot:
      current.push_back(DocumentNodeOf(context));
      break;
    case XmlPath::Start::kAnywhere:
      // Only the final step may be cut at the limit: with A/B and limit 1, the first A may have no
      // B while the second has one. The search uses up step 0, so the loop starts at 1.
      CollectDescendants(DocumentNodeOf(context), path.steps[0], path.steps.size() == 1 ? limit : 0, &current);
      first = 1;
      break;
  }
  // From the document node, step 0 can match only the root element, so "/A/B" finds nothing when
  // the root is not named A.
  for (size_t i = first; i < path.steps.size(); ++i) {
    std::vector<xmlNode*> next;
    ChildStep(current, path.steps[i], i + 1 == path.steps.size() ? limit : 0, &next);
    current.swap(next);
  }
  out->insert(out->end(), current.begin(), current.end());
}

}  // namespace platform::xml
