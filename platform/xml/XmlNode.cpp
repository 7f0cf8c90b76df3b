/*
 * Queries and edits a libxml2 tree through a bare node pointer that the handle does not own. Reads
 * either run a parsed path over the tree or convert node content from UTF-8 to UTF-16. Writes
 * check names, convert text to UTF-8 and link new nodes into the tree, which then owns them.
 * Outputs are cleared before the work starts, so a failure leaves no earlier result behind.
 */
#include "platform/xml/XmlNode.h"

#include "platform/base/Utf.h"
#include "platform/system/Path.h"
#include "platform/xml/XmlNodeList.h"
#include "platform/xml/XmlPath.h"

#include <libxml/tree.h>

#include <memory>
#include <string>

namespace {

using platform::xml::ParseXmlPath;
using platform::xml::SelectXmlPath;
using platform::xml::XmlPath;

// Strings that libxml2 allocates for its caller must go back through xmlFree, so XmlText uses this
// deleter instead of the default delete.
struct XmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlText = std::unique_ptr<xmlChar, XmlFree>;

const xmlChar* Chars(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

CString FromXml(const xmlChar* text) {
  return text != nullptr ? CString(platform::Utf8ToUtf16(reinterpret_cast<const char*>(text))) : CString();
}

bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// UTF-8 for the document. Characters that XML 1.0 cannot carry at all (C0
// controls other than tab, LF and CR, U+FFFE, U+FFFF, lone surrogates) become
// U+FFFD, so that every saved file loads again.
std::string ToXml(LPCTSTR text) {
  // Null counts as the empty text. Bad units are replaced one for one, so the index stays valid:
  // "a", U+0001, "b" becomes "a", U+FFFD, "b".
  std::u16string clean(text != nullptr ? text : u"");
  for (size_t i = 0; i < clean.size(); ++i) {
    char16_t c = clean[i];
    // A pair is stepped over whole, because either half tested alone would fail IsXmlChar.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < clean.size() && clean[i + 1] >= 0xDC00 && clean[i + 1] <= 0xDFFF) {
      ++i;  // a pair; Utf16ToUtf8 checks the rest
    } else if (!(c >= 0xD800 && c <= 0xDFFF) && !IsXmlChar(c)) {
      clean[i] = 0xFFFD;
    }
  }
  return platform::Utf16ToUtf8(clean);
}

// XML itself permits a colon in a name, but a parser would read a:b as prefix a, and elements here
// are created without a namespace.
bool IsXmlName(const std::string& name) {
  return !name.empty() && xmlValidateNameValue(Chars(name)) != 0 && name.find(':') == std::string::npos;
}

}  // namespace

CString CXmlNode::GetNodeName() const {
  if (m_node == nullptr || m_node->type != XML_ELEMENT_NODE) return CString();
  return FromXml(m_node->name);
}

// The output must be a different handle from this one, since it is cleared before m_node is read.
HRESULT CXmlNode::SelectSingleNode(LPCTSTR xpath, CXmlNode* node) const {
  if (node == nullptr) return E_POINTER;
  *node = CXmlNode();
  if (m_node == nullptr) return E_POINTER;
  XmlPath path;
  HRESULT hr = ParseXmlPath(xpath, &path);
  if (FAILED(hr)) return hr;
  std::vector<xmlNode*> found;
  SelectXmlPath(m_node, path, 1, &found);
  // FAILED does not catch S_FALSE, so a caller has to compare with S_OK or test the handle.
  if (found.empty()) return S_FALSE;
  *node = CXmlNode(found.front());
  return S_OK;
}

HRESULT CXmlNode::SelectNodes(LPCTSTR xpath, CXmlNodeList* nodes) const {
  if (nodes == nullptr) return E_POINTER;
  nodes->Clear();
  if (m_node == nullptr) return E_POINTER;
  XmlPath path;
  HRESULT hr = ParseXmlPath(xpath, &path);
  if (FAILED(hr)) return hr;
  std::vector<xmlNode*> found;
  SelectXmlPath(m_node, path, 0, &found);
  for (xmlNode* each : found) nodes->Add(CXmlNode(each));
  return S_OK;
}

HRESULT CXmlNode::GetText(CString* text) const {
  if (text == nullptr) return E_POINTER;
  text->Empty();
  if (m_node == nullptr) return E_POINTER;
  XmlText content(xmlNodeGetContent(m_node));
  // Null content counts as a failed allocation only when there are children to read; a childless
  // node yields the empty text with S_OK.
  if (content == nullptr && m_node->children != nullptr) return E_OUTOFMEMORY;
  *text = FromXml(content.get());
  return S_OK;
}

HRESULT CXmlNode::GetAttribute(LPCTSTR name, CString* value) const {
  if (value == nullptr) return E_POINTER;
  value->Empty();
  if (m_node == nullptr || name == nullptr) return E_POINTER;
  if (m_node->type != XML_ELEMENT_NODE) return S_FALSE;
  const std::string key = platform::Utf16ToUtf8(name);
  xmlAttr* attribute = xmlHasProp(m_node, Chars(key));
  if (attribute == nullptr) return S_FALSE;
  // xmlAttr begins with the same fields as xmlNode, and xmlNodeGetContent goes by the type field,
  // so the cast is valid.
  XmlText content(xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute)));
  *value = FromXml(content.get());
  return S_OK;
}

HRESULT CXmlNode::AppendElement(LPCTSTR name, CXmlNode* element) {
  if (element != nullptr) *element = CXmlNode();
  if (m_node == nullptr || name == nullptr) return E_POINTER;
  const std::string tag = platform::Utf16ToUtf8(name);
  if (!IsXmlName(tag)) return E_INVALIDARG;
  if (m_node->type == XML_DOCUMENT_NODE) {
    // The doc field of a document node points to itself, so this works without casting m_node.
    if (xmlDocGetRootElement(m_node->doc) != nullptr) return E_FAIL;  // one root only
  } else if (m_node->type != XML_ELEMENT_NODE) {
    return E_FAIL;
  }
  xmlNode* child = xmlNewDocNode(m_node->doc, nullptr, Chars(tag), nullptr);
  if (child == nullptr) return E_OUTOFMEMORY;
  if (xmlAddChild(m_node, child) == nullptr) {
    // The tree did not take the child, so it still has to be freed here.
    xmlFreeNode(child);
    return E_OUTOFMEMORY;
  }
  if (element != nullptr) *element = CXmlNode(child);
  return S_OK;
}

HRESULT CXmlNode::SetText(LPCTSTR text) {
  if (m_node == nullptr) return E_POINTER;
  if (m_node->type != XML_ELEMENT_NODE) return E_FAIL;
  const std::string content = ToXml(text);
  // A raw text node: entity references in the text are not interpreted.
  xmlNode* textNode = xmlNewDocTextLen(m_node->doc, Chars(content), static_cast<int>(content.size()));
  // The new node is made before the old children go, so a failure here leaves the element
  // unchanged.
  if (textNode == nullptr) return E_OUTOFMEMORY;
  while (m_node->children != nullptr) {
    xmlNode* old = m_node->children;
    // xmlFreeNode does not detach a node from its parent; without the unlink, children would keep
    // pointing at freed memory. Handles to the old children are invalid afterwards.
    xmlUnlinkNode(old);
    xmlFreeNode(old);
  }
  if (xmlAddChild(m_node, textNode) == nullptr) {
    xmlFreeNode(textNode);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// An existing attribute gets the new value, and a null value is stored as empty text. The value is
// repaired by ToXml, but a bad name is refused, because changing it would address another
// attribute.
HRESULT CXmlNode::SetAttribute(LPCTSTR name, LPCTSTR value) {
  if (m_node == nullptr || name == nullptr) return E_POINTER;
  if (m_node->type != XML_ELEMENT_NODE) return E_FAIL;
  const std::string key = platform::Utf16ToUtf8(name);
  if (!IsXmlName(key)) return E_INVALIDARG;
  // xmlSetProp stores the value as raw text (no entity interpretation).
  return xmlSetProp(m_node, Chars(key), Chars(ToXml(value))) != nullptr ? S_OK : E_OUTOFMEMORY;
}
