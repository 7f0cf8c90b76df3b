// Answers of the internet sync server, as the sync reads them before it
// applies anything: [ServiceResult], the [DataFiles] list, and the answer to
// getmodifications, plain or with its dataset as a gzip stream.
// Input: one byte of settings (bit 0: gzip), then the answer's bytes.
//
// Properties: reading ends and never fails loudly; the file list keeps only
// files with a name and a UID; inflating never writes past the limit; an
// answer that is accepted has its [System] stamp readable again and its
// dataset's last line ends with CR LF; one said to be cut is not accepted.
// fuzz-link: inetsync
// fuzz-resources: resources/vorbel/inetsync_strings.rc
#include "exchange/CsvDataset.h"
#include "exchange/DBUpdater.h"
#include "inetsync/FormSubmitter.h"
#include "inetsync/InetSyncPerformer.h"
#include "platform/system/File.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Path.h"
#include "storage/TextFile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <fstream>
#include <memory>

namespace {

constexpr ULONGLONG kLimit = 1024 * 1024;

// The last two bytes of a UTF-8 file are CR LF.
bool EndsWithALineEnd(CTextFile* file) {
  const DWORD size = file->GetSize();
  char end[2] = {};
  if (size >= 2) {
    file->SeekBytes(size - 2);
    file->ReadBytes(end, 2);
  }
  file->SeekBytes(0);
  return end[0] == '\r' && end[1] == '\n';
}

CInetSyncPerformer& Performer() {
  static CInetSyncPerformer performer(nullptr, std::make_unique<CFormSubmitter>());
  return performer;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseScratchFolders();
  Performer().SetMaxInflatedSize(kLimit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool gzip = (data[0] & 1) != 0;
  const std::filesystem::path host = fuzz::UseScratchFolders() / "tmp" / "answer.txt";
  {
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const std::u16string path = platform::PlatformPath(host);
  CInetSyncPerformer& performer = Performer();
  CString message;
  {
    CTextFile file(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    FUZZ_CHECK(file.IsOpen());
    if (performer.HasServiceSucceeded(&file, &message)) {
      if (std::unique_ptr<CInetSyncDataFiles> files = CInetSyncPerformer::ReadDataFiles(&file)) {
        FUZZ_CHECK(!files->empty());
        for (const auto& entry : *files) FUZZ_CHECK(!entry->Name.IsEmpty() && !entry->Uid.IsEmpty());
      }
    }
  }
  CTextFile file(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  performer.HasServiceSucceeded(&file, &message);
  performer.SetDataFormat(gzip ? u"gzip" : u"");
  CString inflated;
  LONGLONG stamp = -1;
  BOOL expanded = 1;
  BOOL cut = 0;
  const BOOL accepted = performer.ReadChanges(&file, &inflated, &stamp, &expanded, &cut);
  FUZZ_CHECK(!(accepted && cut));
  if (accepted && !gzip) {
    file.SetUTF8(TRUE);
    FUZZ_CHECK(EndsWithALineEnd(&file));
  }
  if (!inflated.IsEmpty()) {
    CTextFile output(inflated, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    FUZZ_CHECK(!output.IsOpen() || output.GetSize() <= kLimit);
    if (accepted) {
      output.SetUTF8(TRUE);
      FUZZ_CHECK(EndsWithALineEnd(&output));
      std::unique_ptr<CCsvDataset> system(CDBUpdater::GetDataset(&output, u"System"));
      FUZZ_CHECK(system && system->ReadRecord() && system->GetInt64(u"CurTimeStamp", 0) == stamp);
    }
    output.Close();
    DeleteFile(inflated);
  }
  FUZZ_CHECK(accepted || stamp == -1);
  return 0;
}
