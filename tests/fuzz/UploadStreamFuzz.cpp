// What the desktop sends the device sync library as a change set: an upload
// stream in packets (CUploadCheck), and a dataset file named for a remote
// apply (CheckDatasetFile).
// Input: one byte (bit 0: 0 upload, 1 dataset file; for an upload the other
// bits choose the packet size, for a file bit 1 chooses UTF-8), then the bytes.
//
// Properties: the check never reads past a packet and counts every byte it
// took; an upload it takes whole has an even length, ends on a line end and
// its first section, as the dataset reader finds it, is "mappings"; a file it
// takes as a dataset has, as the reader finds it, a dataset section first.
// fuzz-link: devsync
#include "devsync/DatasetCheck.h"
#include "devsync/UploadCheck.h"
#include "exchange/CsvDataset.h"
#include "platform/base/Utf.h"
#include "platform/system/File.h"
#include "storage/TextFile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

#define Check(condition) \
  do {                     \
    if (!(condition)) fuzz::Fail(#condition, __FILE__, __LINE__); \
  } while (0)

// The bytes in a scratch file; its platform path.
std::u16string Store(const std::vector<BYTE>& bytes) {
  static const std::string file = (fuzz::UseScratchFolders() / "stream.bin").string();
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::u16string path = platform::Utf8ToUtf16(file);
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  return path;
}

// The name of the first section the dataset reader finds in the file.
CString FirstSection(const std::u16string& path, BOOL utf8) {
  CTextFile file(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  Check(file.IsOpen());
  file.SetUTF8(utf8);
  CCsvDataset dataset(&file);
  return dataset.GetName();
}

void Upload(size_t packetSize, const std::vector<BYTE>& bytes) {
  CUploadCheck check;
  bool taken = true;
  for (size_t at = 0; at < bytes.size() && taken; at += packetSize) {
    // Each packet is an exactly sized heap copy, so a read past it is caught.
    const size_t length = std::min(packetSize, bytes.size() - at);
    std::unique_ptr<BYTE[]> packet(new BYTE[length]);
    std::memcpy(packet.get(), bytes.data() + at, length);
    LPCTSTR reason = nullptr;
    taken = check.AddPacket(packet.get(), static_cast<DWORD>(length), &reason) != FALSE;
    Check(taken || reason != nullptr);
  }
  if (!taken || !check.IsComplete(nullptr)) return;
  Check(check.GetTotalBytes() == bytes.size());
  Check(bytes.size() % 2 == 0);
  const char16_t last = static_cast<char16_t>(bytes[bytes.size() - 2] | (bytes[bytes.size() - 1] << 8));
  Check(last == u'\r' || last == u'\n');
  Check(FirstSection(Store(bytes), FALSE).CompareNoCase(u"mappings") == 0);
}

void DatasetFile(BOOL utf8, const std::vector<BYTE>& bytes) {
  const std::u16string path = Store(bytes);
  HRESULT hr = CheckDatasetFile(path.c_str(), utf8);
  Check(hr == S_OK || hr == E_INVALIDARG);
  if (hr == S_OK) Check(IsDatasetSection(FirstSection(path, utf8).GetString()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<BYTE> bytes(data + 1, data + size);
  if (data[0] & 1) {
    DatasetFile((data[0] & 2) != 0, bytes);
  } else {
    Upload(1 + (data[0] >> 1) * 31, bytes);
  }
  return 0;
}
