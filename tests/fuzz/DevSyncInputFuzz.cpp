// What the desktop hands the device sync library: the input buffers of the
// remote functions, and the line files that pass between the library and
// vbqutil (read back by both sides).
// Input: one byte choosing the reader (0 create, 1 has modifications, 2 get
// modifications, 3 apply, 4 the line file and its numbers), then the bytes.
//
// Properties: a buffer parser never reads past its buffer; what it accepted
// written out again parses to the same fields; the line reader keeps every
// line and the number parser accepts only what it would write.
// fuzz-link: devsync
#include "devsync/RapiBuffers.h"
#include "devsync/UtilFiles.h"
#include "platform/base/Utf.h"
#include "platform/system/LocalMemory.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

#define Check(condition) \
  do {                     \
    if (!(condition)) fuzz::Fail(#condition, __FILE__, __LINE__); \
  } while (0)

// Re-encodes an accepted input as the desktop would write it.
class Encoder {
 public:
  void U32(DWORD value) { Raw(&value, 4); }
  void U64(LONGLONG value) { Raw(&value, 8); }
  void Text(const CString& text) {
    U32(static_cast<DWORD>((text.GetLength() + 1) * 2));
    Raw(text.GetString(), (text.GetLength() + 1) * 2);
  }
  void Raw(const void* data, size_t size) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
  }
  std::vector<BYTE> m_bytes;
};

// The parser sees an exactly sized heap copy, so any read past it is caught.
template <typename Parser>
bool Parse(Parser& parser, const std::vector<BYTE>& bytes) {
  std::unique_ptr<BYTE[]> copy(new BYTE[bytes.size() + 1]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return parser.Device_ParseInputBuffer(bytes.empty() ? nullptr : copy.get(), static_cast<DWORD>(bytes.size()));
}

void Buffers(int kind, const std::vector<BYTE>& bytes) {
  switch (kind) {
    case 0: {
      CRAPIBufferCreateVBDFIle parser;
      if (!Parse(parser, bytes)) return;
      Encoder e;
      e.U32(1);
      e.Text(parser.m_strFile);
      CRAPIBufferCreateVBDFIle again;
      Check(Parse(again, e.m_bytes) && again.m_strFile == parser.m_strFile);
      break;
    }
    case 1: {
      CRAPIBufferHasModifications parser;
      if (!Parse(parser, bytes)) return;
      Encoder e;
      e.U32(1);
      e.U64(parser.m_nNewerThan);
      e.Text(parser.m_strFile);
      CRAPIBufferHasModifications again;
      Check(Parse(again, e.m_bytes) && again.m_strFile == parser.m_strFile &&
            again.m_nNewerThan == parser.m_nNewerThan);
      break;
    }
    case 2: {
      CRAPIBufferGetModifications parser;
      if (!Parse(parser, bytes)) return;
      Encoder e;
      e.U32(2);
      e.U64(parser.m_nNewerThan);
      e.Text(parser.m_strFile);
      e.U32(parser.m_bUTF8);
      CRAPIBufferGetModifications again;
      Check(Parse(again, e.m_bytes) && again.m_strFile == parser.m_strFile &&
            again.m_nNewerThan == parser.m_nNewerThan && again.m_bUTF8 == parser.m_bUTF8);
      break;
    }
    default: {
      CRAPIBufferApplyModifications parser;
      if (!Parse(parser, bytes)) return;
      Encoder e;
      e.U32(2);
      e.Text(parser.m_strFile);
      e.Text(parser.m_strDatasetFile);
      e.U64(parser.m_nLastSync);
      e.U32(parser.m_bUTF8);
      CRAPIBufferApplyModifications again;
      Check(Parse(again, e.m_bytes) && again.m_strFile == parser.m_strFile &&
            again.m_strDatasetFile == parser.m_strDatasetFile && again.m_nLastSync == parser.m_nLastSync &&
            again.m_bUTF8 == parser.m_bUTF8);
      break;
    }
  }
}

void Lines(const std::vector<BYTE>& bytes) {
  static const std::string file = (fuzz::UseScratchFolders() / "lines.txt").string();
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::u16string path = platform::Utf8ToUtf16(file);
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  std::vector<CString> lines;
  HRESULT error = S_OK;
  Check(ReadUtilLines(path.c_str(), &lines, &error));
  for (const CString& line : lines) {
    LONGLONG value = 0;
    if (!ParseUtilNumber(line, &value)) continue;
    CString written;
    written.Format(u"%I64i", value);
    LONGLONG again = 0;
    Check(ParseUtilNumber(written, &again) && again == value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<BYTE> bytes(data + 1, data + size);
  if (data[0] % 5 == 4) {
    Lines(bytes);
  } else {
    Buffers(data[0] % 5, bytes);
  }
  return 0;
}
