// CXmlDocument: an XML document in memory, built and saved, or loaded from a
// file. It stands in for the platform's DOM document (DOMDocument) as the
// XML exchange uses it, over libxml2.
//
// Loading refuses what the exchange never needs and a hostile file could
// abuse: any document type declaration (so no DTD, no entity declarations,
// nothing external is ever fetched), files above kMaxFileSize bytes and
// elements nested deeper than kMaxDepth. Like the platform's DOM, a file
// that does not load is no failure of the call: Load answers S_FALSE with
// *loaded VARIANT_FALSE, and GetParseError tells why (the HRESULT a caller
// passes on, and a reason for the log).
//
// Saving writes UTF-8 without a byte-order mark: the declaration
// <?xml version="1.0" encoding="UTF-8"?>, a line feed, the root element with
// no whitespace between elements, and a closing line feed. In texts "<", ">",
// "&" and CR are escaped ("&#13;", so CR LF survives a round trip); in
// attribute values also the quote, tab, LF and CR ("&#9;", "&#10;",
// "&#13;"). The file is written beside the target and renamed over it, so a
// failed save leaves an existing file as it was.
//
// Thread rules: one thread at a time per document; documents on different
// threads are independent.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/xml/XmlNode.h"
#include "platform/xml/XmlNodeList.h"

#include <cstdint>
#include <string>
#include <string_view>

struct _xmlDoc;

// Why the last Load did not load.
struct XmlParseError {
  HRESULT errorCode = S_OK;  // S_OK after a successful load
  CString reason;            // for the log; "" after a successful load
  int line = 0;              // 0 when not known
};

class CXmlDocument {
 public:
  static constexpr std::uintmax_t kMaxFileSize = 256u * 1024 * 1024;
  static constexpr int kMaxDepth = 256;

  CXmlDocument();  // an empty document
  ~CXmlDocument();
  CXmlDocument(const CXmlDocument&) = delete;
  CXmlDocument& operator=(const CXmlDocument&) = delete;

  // The document node: queries from it, and AppendElement on it makes the root.
  CXmlNode GetNode() const { return CXmlNode(reinterpret_cast<_xmlNode*>(m_doc)); }
  CXmlNode GetDocumentElement() const;

  // Replaces the document by the file's (a platform path). S_OK with
  // *loaded VARIANT_TRUE; S_FALSE with VARIANT_FALSE when the file is
  // missing, unreadable, malformed or refused (the document is then empty);
  // E_POINTER / E_OUTOFMEMORY for failures of the call itself.
  HRESULT Load(LPCTSTR path, VARIANT_BOOL* loaded);
  // The same from UTF-8 (or any encoding the text declares) in memory.
  HRESULT LoadXml(std::string_view text, VARIANT_BOOL* loaded);
  const XmlParseError& GetParseError() const { return m_parseError; }

  // Writes the document to the file (a platform path); the HRESULT of the
  // first failing file operation, E_FAIL without a root element.
  HRESULT Save(LPCTSTR path) const;
  // The bytes Save writes.
  HRESULT SaveToString(std::string* text) const;

 private:
  class Reader;
  HRESULT Parse(Reader& reader, VARIANT_BOOL* loaded);

  _xmlDoc* m_doc = nullptr;
  XmlParseError m_parseError;
};
