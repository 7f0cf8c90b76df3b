/*
 * Loads XML from a file or a string into a libxml2 tree, with limits on size and nesting, and
 * writes the tree back. Load and LoadXml wrap their source in a Reader and share Parse, where
 * libxml2 pulls bytes through Reader::Read and calls the hooks. Reader and hooks only record why
 * they stopped the parse; Parse turns that into a code, a reason and a line afterwards. Save
 * serialises into memory first and then replaces the target through a temporary file, so a failure
 * while writing leaves the old file in place.
 */
#include "platform/xml/XmlDocument.h"

#include "platform/base/Utf.h"
#include "platform/system/Path.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace {

namespace fs = std::filesystem;

constexpr HRESULT kInvalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

HRESULT FromErrno(int err) { return HRESULT_FROM_WIN32(Win32ErrorFromErrno(err)); }

void InitLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// What the parser hooks below keep per parse (in the context's _private).
struct ParseGuard {
  // Number of elements open at the moment.
  int depth = 0;
  const char* refusal = nullptr;  // why the document was refused
  // libxml2's own handlers, which build the tree; the hooks forward to them.
  startElementNsSAX2Func startElement = nullptr;
  endElementNsSAX2Func endElement = nullptr;
};

// Valid only during Parse, which keeps the guard on its stack and stores its address in the
// context.
ParseGuard* GuardOf(void* ctx) { return static_cast<ParseGuard*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }

void Refuse(void* ctx, const char* why) {
  // Only the pointer is kept, so the text must outlive the parse; the callers pass literals.
  GuardOf(ctx)->refusal = why;
  xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

// Any <!DOCTYPE ...> ends the parse before its subset is read: the exchange
// format has none, and without it no entity can be declared or fetched.
void OnInternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  Refuse(ctx, "the file has a document type declaration");
}

void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                    int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                    const xmlChar** attributes) {
  ParseGuard* guard = GuardOf(ctx);
  // Counted before forwarding: an element at depth kMaxDepth is still accepted, and one level
  // deeper stops the parse without reaching the tree builder.
  if (++guard->depth > CXmlDocument::kMaxDepth) {
    Refuse(ctx, "elements are nested too deeply");
    return;
  }
  guard->startElement(ctx, localname, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount,
                      attributes);
}

void OnEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  ParseGuard* guard = GuardOf(ctx);
  // Balances the increment so that siblings do not add up: <a><b/><c/></a> never gets past depth
  // 2.
  --guard->depth;
  guard->endElement(ctx, localname, prefix, uri);
}

void IgnoreError(void*, xmlErrorPtr) {}

int WriteToString(void* context, const char* buffer, int length) {
  static_cast<std::string*>(context)->append(buffer, static_cast<size_t>(length));
  // Returning the full length tells libxml2 that everything was taken.
  return length;
}

// umask() can report the mask only by changing it for the whole process, which would affect files
// other threads create meanwhile; /proc shows it without that. The digits are octal, and 022 is
// assumed when the line cannot be found.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// Writes the bytes to a new file beside `target` and renames it over the
// target once everything is on disk.
HRESULT ReplaceFile(const fs::path& target, const std::string& bytes) {
  // The temporary file shares the target's directory because rename cannot cross file systems. For
  // "a.xml" the template is ".a.xml.XXXXXX", whose last six characters mkstemp fills in.
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = mkstemp(temp.data());
  if (fd < 0) return FromErrno(errno);
  int err = 0;
  struct stat existing {};
  // mkstemp creates the file readable by its owner alone, so the mode is set explicitly: that of
  // the existing target, or for a new file 0666 without the umask bits, which is 0644 under 022.
  const mode_t mode = stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (fchmod(fd, mode) != 0) err = errno;
  for (size_t done = 0; err == 0 && done < bytes.size();) {
    // write may take only part of the bytes, so the loop goes on from where it stopped.
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    else done += static_cast<size_t>(n);
  }
  // Without the sync before the rename, a crash could leave the target's name on a file whose
  // contents never reached the disk.
  if (err == 0 && fsync(fd) != 0) err = errno;
  // The descriptor is closed even after an earlier error, and that earlier error is the one
  // reported.
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(temp.c_str());
    return FromErrno(err);
  }
  return S_OK;
}

}  // namespace

// The bytes of one load, handed to the parser in pieces; it stops the parse
// when more than kMaxFileSize bytes arrive.
class CXmlDocument::Reader {
 public:
  // The text is not copied; it must stay alive until the parse is over.
  explicit Reader(std::string_view text) : m_text(text) {}
  explicit Reader(const fs::path& file) : m_file(std::fopen(file.c_str(), "rb")) {
    struct stat info {};
    if (m_file == nullptr) {
      // Kept for Parse, which checks it before any reading starts.
      m_openError = errno;
    } else if (fstat(fileno(m_file), &info) == 0 && S_ISREG(info.st_mode) &&
               static_cast<std::uintmax_t>(info.st_size) > kMaxFileSize) {
      m_tooLarge = true;  // refused before reading a byte
    }
  }
  ~Reader() {
    if (m_file != nullptr) std::fclose(m_file);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  int OpenError() const { return m_openError; }
  bool TooLarge() const { return m_tooLarge; }
  bool ReadFailed() const { return m_readError != 0; }
  int ReadError() const { return m_readError; }

  static int Read(void* context, char* buffer, int length) {
    return static_cast<Reader*>(context)->ReadSome(buffer, static_cast<size_t>(length));
  }

 private:
  int ReadSome(char* buffer, size_t length) {
    size_t n = 0;
    if (m_file != nullptr) {
      n = std::fread(buffer, 1, length, m_file);
      // A short read without an error is just the end of the file. EIO stands in when errno is 0,
      // since ReadFailed takes zero to mean no error.
      if (n < length && std::ferror(m_file)) {
        m_readError = errno != 0 ? errno : EIO;
        return -1;
      }
    } else {
      // Once the text is used up n is 0, which the parser takes as the end of input.
      n = std::min(length, m_text.size());
      std::memcpy(buffer, m_text.data(), n);
      m_text.remove_prefix(n);
    }
    // Counts what really arrives, because the size check in the constructor covers regular files
    // only and a file may grow afterwards.
    m_total += n;
    if (m_total > kMaxFileSize) {
      m_tooLarge = true;
      return -1;
    }
    return static_cast<int>(n);
  }

  // Null makes ReadSome take its bytes from m_text.
  std::FILE* m_file = nullptr;
  std::string_view m_text;
  std::uintmax_t m_total = 0;
  int m_openError = 0;
  int m_readError = 0;
  bool m_tooLarge = false;
};

CXmlDocument::CXmlDocument() {
  InitLibxml();
  // A new document has no root element, so SaveToString answers E_FAIL until something gives it
  // one.
  m_doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
}

CXmlDocument::~CXmlDocument() { xmlFreeDoc(m_doc); }

CXmlNode CXmlDocument::GetDocumentElement() const {
  return CXmlNode(m_doc != nullptr ? xmlDocGetRootElement(m_doc) : nullptr);
}

HRESULT CXmlDocument::Load(LPCTSTR path, VARIANT_BOOL* loaded) {
  if (path == nullptr || loaded == nullptr) return E_POINTER;
  Reader reader(platform::HostPath(path));
  return Parse(reader, loaded);
}

HRESULT CXmlDocument::LoadXml(std::string_view text, VARIANT_BOOL* loaded) {
  if (loaded == nullptr) return E_POINTER;
  Reader reader(text);
  return Parse(reader, loaded);
}

HRESULT CXmlDocument::Parse(Reader& reader, VARIANT_BOOL* loaded) {
  *loaded = VARIANT_FALSE;
  m_parseError = XmlParseError();
  // The old tree is freed before the new input is looked at, so a failed load does not bring it
  // back, and pointers to its nodes are invalid from here on.
  xmlFreeDoc(m_doc);
  m_doc = nullptr;
  // Records the reason and puts an empty document in place. The result is S_FALSE, which FAILED()
  // does not catch, so callers must look at *loaded.
  auto fail = [&](HRESULT code, CString reason, int line) {
    m_parseError = {code, std::move(reason), line};
    m_doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    return m_doc != nullptr ? S_FALSE : E_OUTOFMEMORY;
  };
  if (reader.OpenError() != 0) {
    return fail(FromErrno(reader.OpenError()), CString(std::strerror(reader.OpenError())), 0);
  }
  if (reader.TooLarge()) return fail(kInvalidData, CString("the file is larger than the limit"), 0);

  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) return fail(E_OUTOFMEMORY, CString("out of memory"), 0);
  ParseGuard guard;
  // The original handlers must be saved before the hooks replace them below.
  guard.startElement = ctxt->sax->startElementNs;
  guard.endElement = ctxt->sax->endElementNs;
  ctxt->_private = &guard;
  ctxt->sax->internalSubset = OnInternalSubset;
  ctxt->sax->startElementNs = OnStartElement;
  ctxt->sax->endElementNs = OnEndElement;
  ctxt->sax->serror = IgnoreError;  // the reason is read from the context below

  // No entity substitution, no DTD loading or defaults, no network, no
  // XInclude: none of those options is given.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
  // No close callback is given because the Reader closes its file itself.
  xmlDocPtr doc = xmlCtxtReadIO(ctxt, Reader::Read, nullptr, &reader, nullptr, nullptr, options);
  const bool wellFormed = ctxt->wellFormed != 0;
  // Copied now, since the message belongs to the context freed below.
  const CString message(ctxt->lastError.message != nullptr ? ctxt->lastError.message : "not well-formed");
  const int line = ctxt->lastError.line;
  xmlFreeParserCtxt(ctxt);

  if (doc != nullptr && wellFormed && guard.refusal == nullptr && !reader.TooLarge() && !reader.ReadFailed() &&
      xmlDocGetRootElement(doc) != nullptr) {
    m_doc = doc;
    *loaded = VARIANT_TRUE;
    return S_OK;
  }
  xmlFreeDoc(doc);
  // Our own reasons come before libxml2's message, because stopping the parse from outside can
  // leave an error there that hides the real cause.
  if (reader.ReadFailed()) return fail(FromErrno(reader.ReadError()), CString(std::strerror(reader.ReadError())), 0);
  if (reader.TooLarge()) return fail(kInvalidData, CString("the file is larger than the limit"), 0);
  if (guard.refusal != nullptr) return fail(kInvalidData, CString(guard.refusal), line);
  CString reason = message;
  // libxml2 ends its messages with a newline.
  reason.TrimRight();
  return fail(kInvalidData, reason, line);
}

HRESULT CXmlDocument::SaveToString(std::string* text) const {
  if (text == nullptr) return E_POINTER;
  text->clear();
  if (m_doc == nullptr || xmlDocGetRootElement(m_doc) == nullptr) return E_FAIL;
  xmlSaveCtxtPtr save = xmlSaveToIO(WriteToString, nullptr, text, "UTF-8", XML_SAVE_AS_XML);
  if (save == nullptr) return E_OUTOFMEMORY;
  const long written = xmlSaveDoc(save, m_doc);
  // xmlSaveClose comes first in the condition so that it runs even after a failed xmlSaveDoc: it
  // flushes the remaining output and frees the save context.
  if (xmlSaveClose(save) < 0 || written < 0) return E_FAIL;
  return S_OK;
}

HRESULT CXmlDocument::Save(LPCTSTR path) const {
  if (path == nullptr) return E_POINTER;
  std::string bytes;
  HRESULT hr = SaveToString(&bytes);
  // A document that cannot be serialised is reported before the target is touched.
  if (FAILED(hr)) return hr;
  return ReplaceFile(platform::HostPath(path), bytes);
}
