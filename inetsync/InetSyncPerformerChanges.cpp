// The change-carrying requests of CInetSyncPerformer: getmodifications with
// the applying of what it brings, applymodifications with the extracting of
// what it sends, and the gzip form of both.
#include "exchange/CsvDataset.h"
#include "exchange/DBUpdater.h"
#include "exchange/DiffExtractor.h"
#include "exchange/SyncDataProvider.h"
#include "inetsync/InetSyncPerformer.h"
#include "model/InetSyncItem.h"
#include "platform/base/Utf.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/File.h"
#include "platform/system/FileSystem.h"
#include "resources/include/inetsync_strings.rh"
#include "storage/CommonHelpers.h"
#include "storage/Log.h"
#include "storage/MainLog.h"
#include "storage/TextFile.h"

#include <zlib.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// Read and write buffer size for packing, unpacking and copying. CompressEntry also takes a read
// shorter than this as the end of the file, so the size asked for and the size compared must stay
// the same.
constexpr DWORD kChunk = 16384;

// The eleven kinds of records the sync log counts, in its order, with the
// counter of each side.
struct CountLine {
  // Each format takes exactly one int, because WriteCounts passes the count and nothing else.
  LPCTSTR format;
  CDBUpdater::Counter applied;
  CSyncDataProvider::Counter written;
};
// The order here is the order of the lines in the log. The updater's kReminders and kColorCodings
// have no line, so records of those kinds can set *remoteChanges in DownloadAndApply without
// showing in the log or in its sum.
constexpr CountLine kCountLines[] = {
    {u"\t\t%i contexts", CDBUpdater::kPlacesSaved, CSyncDataProvider::kPlaces},
    {u"\t\t%i deleted contexts", CDBUpdater::kDeletedPlaces, CSyncDataProvider::kDeletedPlaces},
    {u"\t\t%i context relations", CDBUpdater::kPlaceRelations, CSyncDataProvider::kPlaceRelations},
    {u"\t\t%i flags", CDBUpdater::kFlagsSaved, CSyncDataProvider::kFlags},
    {u"\t\t%i deleted flags", CDBUpdater::kDeletedFlags, CSyncDataProvider::kDeletedFlags},
    {u"\t\t%i to-do items", CDBUpdater::kTodoItemsSaved, CSyncDataProvider::kTodoItems},
    {u"\t\t%i deleted to-do items", CDBUpdater::kDeletedTodoItems, CSyncDataProvider::kDeletedTodoItems},
    {u"\t\t%i to-do contexts", CDBUpdater::kTodoItemPlaces, CSyncDataProvider::kTodoItemPlaces},
    {u"\t\t%i to-do deps", CDBUpdater::kTodoDependencies, CSyncDataProvider::kTodoDependencies},
    {u"\t\t%i starred indexes", CDBUpdater::kViewIndexes, CSyncDataProvider::kViewIndexes},
    {u"\t\t%i config items", CDBUpdater::kConfigItems, CSyncDataProvider::kConfig},
};

// "\t%i <what>" with the sum, then one line per kind that has any.
template <typename Count>
void WriteCounts(CLog* syncLog, LPCTSTR total, Count count) {
  // The log is optional. `count` is called up to three times per kind (sum, test, output), so it
  // must be a plain lookup without side effects.
  if (syncLog == nullptr) return;
  LONG sum = 0;
  for (const CountLine& line : kCountLines) sum += count(line);
  syncLog->Write(total, static_cast<int>(sum));
  for (const CountLine& line : kCountLines) {
    if (count(line) > 0) syncLog->Write(line.format, static_cast<int>(count(line)));
  }
}

// True when the dataset's last line ends with CR LF. The writers end every
// line so, the last one included: an answer cut inside a row (even with an
// HTTP length that matches the cut body) reads as a shorter row otherwise.
// The file is left at its start.
bool DatasetEndsWithALineEnd(CTextFile* file) {
  // A dataset of fewer than two bytes leaves `end` zeroed and so counts as cut, an empty one
  // included.
  const DWORD size = file->GetSize();
  char end[2] = {};
  if (size >= 2) {
    file->SeekBytes(size - 2);
    file->ReadBytes(end, 2);
  }
  file->SeekBytes(0);
  return end[0] == '\r' && end[1] == '\n';
}

// True when every section of the dataset reads to its end without a broken
// line, from the file's start on; the file is left at its start.
bool DatasetReadsWhole(CTextFile* file) {
  file->SeekBytes(0);
  bool whole = true;
  // Each pass reads one section from where the previous one left the file; a section without a
  // name marks the end of the data. The first broken section ends the loop with `whole` false.
  while (whole) {
    CCsvDataset section(file);
    if (section.GetName().IsEmpty()) break;
    while (section.ReadRecord()) {
    }
    // The rows themselves are thrown away. ReadRecord stops for a broken line as well as for the
    // end of the section, and only the error asked for afterwards tells the two apart.
    whole = SUCCEEDED(section.GetError());
  }
  file->SeekBytes(0);
  return whole;
}

// A file written at its end; closes on destruction.
class AppendFile {
 public:
  // `create`: a new file replacing the path's; else the existing file at its end.
  AppendFile(LPCTSTR path, bool create) {
    m_file = CreateFile(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, create ? CREATE_ALWAYS : OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
      m_error = GetLastError();
    } else if (!create && SetFilePointer(m_file, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) {
      // The handle stays open after a failed seek, but the stored error makes IsOpen false, so
      // nothing can be written over the start of the file. The destructor still closes the handle.
      m_error = GetLastError();
    }
  }
  ~AppendFile() {
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
  }
  // The destructor closes the handle, so a copy would close it a second time.
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE && m_error == 0; }
  DWORD Error() const { return m_error; }
  bool Write(const void* bytes, DWORD count) {
    // The first error sticks: once m_error is set every later Write is refused, so a caller may
    // write several pieces and look at the last result only.
    if (!IsOpen()) return false;
    DWORD written = 0;
    if (!WriteFile(m_file, bytes, count, &written, nullptr) || written != count) {
      // A write that stores fewer bytes than asked may leave no error code. ERROR_WRITE_FAULT
      // stands in then; with 0 in m_error the file would still count as open and good.
      m_error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
      return false;
    }
    return true;
  }
  // Text goes out as UTF-8 without a terminator. KeepUploadCopy repeats the same conversion to
  // find where the head ends in the request file, so the two must not drift apart.
  bool Write(const CString& text) {
    std::string bytes = text.ToUtf8();
    return Write(bytes.data(), static_cast<DWORD>(bytes.size()));
  }

 private:
  HANDLE m_file = INVALID_HANDLE_VALUE;
  DWORD m_error = 0;
};

}  // namespace

BOOL CInetSyncPerformer::CompressEntry(LPCTSTR inputPath, LPCTSTR outputPath) {
  CLog* log = GetLog();
  z_stream stream{};
  // 15 is zlib's largest window, and the added 16 asks for a gzip header and trailer instead of
  // the zlib ones. DecompressEntry uses the same sum and accepts only that wrapper.
  int rc = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) {
    log->Error(u"deflateInit2() failed: %i", rc);
    return 0;
  }
  BOOL result = 1;
  HANDLE input = CreateFile(inputPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  // Opened at its end, not replaced: UploadModifications has already written the multipart head
  // into this file, and the compressed data must follow it.
  AppendFile output(outputPath, false);
  if (input == INVALID_HANDLE_VALUE) {
    log->Error(u"Error opening inFile: %i", static_cast<int>(GetLastError()));
    result = 0;
  } else if (!output.IsOpen()) {
    log->Error(u"Error opening outFile: %i", static_cast<int>(output.Error()));
    result = 0;
  } else {
    std::vector<BYTE> in(kChunk);
    std::vector<BYTE> out(kChunk);
    int flush = Z_NO_FLUSH;
    // The pass that sees the short read also finishes the stream. A file of 20000 bytes is read as
    // 16384 (Z_NO_FLUSH) and 3616 (Z_FINISH). One of exactly 16384 bytes needs a second read,
    // which returns 0 and finishes with no input; an empty file does that in its first pass.
    while (result && flush != Z_FINISH) {
      DWORD read = 0;
      if (!ReadFile(input, in.data(), kChunk, &read, nullptr)) {
        log->Error(u"Error reading inFile: %i", static_cast<int>(GetLastError()));
        result = 0;
        break;
      }
      // A short read is the end of the file.
      flush = read < kChunk ? Z_FINISH : Z_NO_FLUSH;
      stream.next_in = in.data();
      stream.avail_in = read;
      // A full output buffer means deflate may hold more for the same input, so it is called again
      // until it leaves room. Going on to the next read earlier would lose data, or the gzip
      // trailer in the last pass.
      do {
        stream.next_out = out.data();
        stream.avail_out = kChunk;
        deflate(&stream, flush);
        DWORD produced = kChunk - stream.avail_out;
        if (produced > 0 && !output.Write(out.data(), produced)) {
          log->Error(u"Error writting outFile: %i", static_cast<int>(output.Error()));
          result = 0;
          break;
        }
      } while (stream.avail_out == 0);
    }
  }
  deflateEnd(&stream);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  return result;
}

BOOL CInetSyncPerformer::DecompressEntry(CTextFile* input, LPCTSTR outputPath) {
  CLog* log = GetLog();
  z_stream stream{};
  int rc = inflateInit2(&stream, 15 + 16);
  if (rc != Z_OK) {
    log->Error(u"inflateInit2() failed: %i", rc);
    return 0;
  }
  AppendFile output(outputPath, true);
  if (!output.IsOpen()) {
    log->Error(u"Unable to open out file: %i", static_cast<int>(output.Error()));
    inflateEnd(&stream);
    return 0;
  }
  std::vector<BYTE> in(kChunk);
  std::vector<BYTE> out(kChunk);
  ULONGLONG total = 0;
  // Success is set in one place only, when zlib reports the end of the stream, whose trailer with
  // checksum and length has then been verified. Every other way out of the loop returns 0 and may
  // leave a partial output file, which the caller has to delete.
  BOOL result = 0;
  bool done = false;
  while (!done) {
    // Reading goes on from the file's present position, which HasServiceSucceeded has left behind
    // the ServiceResult record. Rewinding the file before this call would feed plain text to
    // inflate.
    DWORD read = input->ReadBytes(in.data(), kChunk);
    if (read == 0) {
      // The data ended before the stream did: what came is not all there is.
      log->Error(u"inflate() failed: the compressed data ends early");
      break;
    }
    stream.next_in = in.data();
    stream.avail_in = read;
    do {
      stream.next_out = out.data();
      stream.avail_out = kChunk;
      rc = inflate(&stream, Z_NO_FLUSH);
      // A stream that asks for a preset dictionary cannot be continued here, so it is treated as
      // damaged data.
      if (rc == Z_NEED_DICT) rc = Z_DATA_ERROR;
      // Z_BUF_ERROR is no failure: it comes when the previous call filled the output exactly and
      // used up the input. Nothing is produced then, avail_out stays at kChunk, and the outer loop
      // reads more.
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
        log->Error(u"inflate() failed: %i", rc);
        done = true;
        break;
      }
      DWORD produced = kChunk - stream.avail_out;
      total += produced;
      // The size is checked before the write, so the output file never grows past the limit. With
      // a limit of 20000, a first full buffer of 16384 bytes is written, and a second full one
      // raises the total to 32768 and is refused.
      if (total > m_nMaxInflatedSize) {
        log->Error(u"inflate() failed: the data inflates past %I64u bytes", m_nMaxInflatedSize);
        done = true;
        break;
      }
      if (produced > 0 && !output.Write(out.data(), produced)) {
        log->Error(u"inflate() failed: cannot write the output: %i", static_cast<int>(output.Error()));
        done = true;
        break;
      }
      // Whatever follows the end of the gzip stream in the input is ignored.
      if (rc == Z_STREAM_END) {
        result = 1;
        done = true;
        break;
      }
    } while (stream.avail_out == 0);
  }
  inflateEnd(&stream);
  return result;
}

BOOL CInetSyncPerformer::ReadChanges(CTextFile* response, CString* inflatedPath, LONGLONG* serverStamp,
                                     BOOL* inflated, BOOL* cut) {
  *inflated = 1;
  *cut = 0;
  CTextFile* dataset = response;
  std::unique_ptr<CTextFile> expanded;
  if (IsGzipFormat()) {
    // The stream starts right after the ServiceResult record.
    *inflatedPath = CIHttpTransport::CreateTempFileName();
    *inflated = !inflatedPath->IsEmpty() && DecompressEntry(response, *inflatedPath);
    // The path is handed out even when inflating failed, so that DownloadAndApply can delete the
    // partial file.
    if (!*inflated) return 0;
    // This reader lives only until ReadChanges returns. By then the inflated file is closed again,
    // and the caller can pass its path to CDBUpdater and delete it later.
    expanded = std::make_unique<CTextFile>(*inflatedPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL);
    expanded->SetUTF8(TRUE);
    dataset = expanded.get();
  }
  // Nothing is applied from an answer that does not read whole.
  if (!dataset->IsOpen()) return 0;
  // A gzip stream that was cut short has already failed in DecompressEntry. For a compressed
  // answer this test therefore catches a dataset that was incomplete before it was packed.
  if (!DatasetEndsWithALineEnd(dataset)) {
    *cut = 1;
    return 0;
  }
  if (!DatasetReadsWhole(dataset)) return 0;
  std::unique_ptr<CCsvDataset> system(CDBUpdater::GetDataset(dataset, u"System"));
  // A [System] section without the column or without a row is refused as well. *serverStamp is
  // written only after all checks have passed, so a refused answer leaves the caller's value as it
  // was.
  if (!system || system->GetColumnIndex(u"CurTimeStamp") < 0 || !system->ReadRecord()) return 0;
  *serverStamp = system->GetInt64(u"CurTimeStamp", 0);
  return 1;
}

BOOL CInetSyncPerformer::DownloadAndApply(LPCTSTR login, LPCTSTR password, const CInetSyncDataFile& serverFile,
                                          CInetSyncItem* item, int conflictRule, int direction, LONGLONG* serverStamp,
                                          BOOL* remoteChanges, LPCTSTR sessionId, CLog* syncLog,
                                          LONGLONG* localVersion) {
  CLog* log = GetLog();
  log->Enter(u"CInetSyncPerformer::DownloadAndApply()");
  CString additional = AdditionalParams(sessionId);
  InetSyncRequest request;
  request.method = u"getmodifications";
  request.login = login;
  request.password = password;
  request.additionalParams = additional;
  request.fileUID = serverFile.Uid;
  // The server is asked only for what is newer than the last stamp received, the same mark the
  // answer's stamp is compared with below.
  request.newerThan = item->GetLastRecvTS();
  request.sessionID = sessionId;
  CString requestPath = CreateURLEncodedFile(request);
  if (requestPath.IsEmpty()) {
    log->Leave(u"CInetSyncPerformer::DownloadAndApply() = %i", 0);
    return 0;
  }
  // Both directions share one transport and UploadModifications switches it to multipart, so the
  // form is set anew before each submit.
  m_pTransport->SetMultipart(FALSE);
  BOOL result = 0;
  CString inflatedPath;
  if (!m_pTransport->Submit(requestPath)) {
    ShowTransportError();
  } else {
    CString responsePath = m_pTransport->GetResponseFileName();
    auto response = std::make_unique<CTextFile>(responsePath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                                FILE_ATTRIBUTE_NORMAL);
    CString message;
    if (HasServiceSucceeded(response.get(), &message)) {
      BOOL inflated = 1;
      BOOL cut = 0;
      if (!ReadChanges(response.get(), &inflatedPath, serverStamp, &inflated, &cut)) {
        log->Error(u"Invalid server response received (res: %i, decompress: %i).", 0, inflated);
        if (cut) {
          log->Error(u"The server response ends inside a line.");
          if (syncLog != nullptr) syncLog->Error(u"\tThe server response was cut off; nothing of it was applied.");
        }
        // The most specific cause wins: failed inflating, then a cut dataset, then any other
        // fault. When inflating failed, ReadChanges returned before it could look for a cut, so
        // the two never compete.
        ShowMessageById(!inflated ? IDS_INET_DECOMPRESS_FAILED : cut ? IDS_INET_CUT_RESPONSE : IDS_INET_BAD_RESPONSE,
                        MB_OK | MB_ICONSTOP);
      } else {
        result = 1;
        CString datasetPath = IsGzipFormat() ? inflatedPath : responsePath;
        // Closes the response file before the updater opens it by path; in the plain format it is
        // the dataset itself.
        response.reset();
        // A stamp equal to the last one received means there is nothing new: with LastRecvTS 500
        // and a stamp of 500 the step succeeds without applying anything, and *localVersion is not
        // touched.
        if (*serverStamp > item->GetLastRecvTS()) {
          SetProgressText(IDS_INET_APPLYING);
          CSyncDataProvider* provider = GetSyncDataProvider();
          BOOL applied = FALSE;
          // Indexed by CDBUpdater::Counter, which lets the log table pick its numbers by kind. It
          // starts at zero, so without a provider nothing counts as applied.
          std::array<LONG, CDBUpdater::kCounterCount> counts{};
          if (provider != nullptr) {
            CDBUpdater updater(provider, datasetPath, direction, conflictRule, item->GetLastSentTS(), TRUE, syncLog);
            applied = updater.ApplyModifications(
                &counts[CDBUpdater::kTodoItemsSaved], &counts[CDBUpdater::kPlacesSaved],
                &counts[CDBUpdater::kTodoItemPlaces], &counts[CDBUpdater::kPlaceRelations],
                &counts[CDBUpdater::kConfigItems], &counts[CDBUpdater::kReminders],
                &counts[CDBUpdater::kTodoDependencies], &counts[CDBUpdater::kFlagsSaved],
                &counts[CDBUpdater::kColorCodings], &counts[CDBUpdater::kViewIndexes], 0, localVersion,
                &counts[CDBUpdater::kDeletedPlaces], &counts[CDBUpdater::kDeletedFlags],
                &counts[CDBUpdater::kDeletedTodoItems]);
          }
          // Looked at before `applied`, so an updater that fails after counting some records still
          // reports that the data file may have changed. The flag is only ever raised here, which
          // keeps what an earlier round has set.
          for (LONG count : counts) {
            if (count > 0) *remoteChanges = TRUE;
          }
          if (!applied) {
            log->Error(u"Error applying the data.");
            ShowMessageById(IDS_INET_APPLY_FAILED, MB_OK | MB_ICONSTOP);
            result = 0;
          } else {
            WriteCounts(syncLog, u"\t%i entities updated", [&](const CountLine& line) { return counts[line.applied]; });
          }
        }
      }
    }
  }
  if (result && m_bKeepTempFiles) {
    CString kept = KeptFilePath(u"downloaded_%i.txt", GetStepCounter());
    // An existing file with this step number is left alone. The response has to be moved before
    // DeleteResponseFile below; with gzip the kept file is the compressed answer, not the inflated
    // dataset.
    if (!kept.IsEmpty() && GetFileAttributes(kept) == INVALID_FILE_ATTRIBUTES)
      MoveFile(m_pTransport->GetResponseFileName(), kept);
  }
  m_pTransport->DeleteResponseFile();
  DeleteFile(requestPath);
  if (!inflatedPath.IsEmpty()) DeleteFile(inflatedPath);
  log->Leave(u"CInetSyncPerformer::DownloadAndApply() = %i", result);
  return result;
}

CString CInetSyncPerformer::MultipartHead(LPCTSTR login, LPCTSTR password, LPCTSTR additionalParams,
                                          LPCTSTR sessionId, LPCTSTR fileUID, LONGLONG lastSyncTimestamp) const {
  // Only a line end is added to the boundary here, and "--" after it in the closing line, so
  // GetBoundary has to supply the leading dashes of a multipart delimiter itself.
  const CString boundary = m_pTransport->GetBoundary();
  CString head;
  auto part = [&](LPCTSTR name, LPCTSTR value) {
    head += boundary + u"\r\n" + CIHttpTransport::FormFieldHeader(name) + (value != nullptr ? value : u"") + u"\r\n";
  };
  CString stamp;
  stamp.Format(u"%I64i", lastSyncTimestamp);
  part(u"method", u"applymodifications");
  part(u"login", login);
  part(u"password", password);
  part(u"additionalParams", additionalParams);
  part(u"sessionID", sessionId);
  part(u"fileUID", fileUID);
  part(u"lastSyncTimestamp", stamp);
  bool gzip = IsGzipFormat();
  // The data part comes last and its value is left open: the caller appends the dataset and then
  // the closing boundary.
  head += boundary + u"\r\n" +
          CIHttpTransport::FormFileHeader(u"data", gzip ? u"modifications.compressed" : u"modifications.csv") +
          CIHttpTransport::PartContentTypeHeader(gzip ? u"binary/octet-stream" : u"text/plain");
  return head;
}

BOOL CInetSyncPerformer::UploadModifications(LPCTSTR login, LPCTSTR password, const CInetSyncDataFile& serverFile,
                                             CInetSyncItem* item, LONGLONG* maxSentVersion, LPCTSTR sessionId,
                                             CLog* syncLog, LONG* count) {
  CLog* log = GetLog();
  log->Enter(u"CInetSyncPerformer::UploadModifications()");
  auto leave = [log](BOOL result) {
    log->Leave(u"CInetSyncPerformer::UploadModifications() = %i", result);
    return result;
  };
  *count = 0;
  m_pTransport->SetMultipart(TRUE);
  CString additional = AdditionalParams(sessionId);
  // Two different marks are in use: the server is told the last stamp received from it, while the
  // extractor below selects local changes by LastSentTS.
  CString head = MultipartHead(login, password, additional, sessionId, serverFile.Uid, item->GetLastRecvTS());
  CString requestPath = CIHttpTransport::CreateTempFileName();
  DWORD writeError = requestPath.IsEmpty() ? ERROR_PATH_NOT_FOUND : 0;
  if (writeError == 0) {
    // The inner scope closes the file before the extractor or CompressEntry opens it again by
    // path.
    AppendFile file(requestPath, true);
    if (!file.Write(head)) writeError = file.Error();
  }
  auto fail = [&](DWORD error) {
    CheckResultById(HRESULT_FROM_WIN32(error), IDS_INET_REQUEST_FILE_ERROR, 0);
    if (!requestPath.IsEmpty()) DeleteFile(requestPath);
    return leave(0);
  };
  if (writeError != 0) return fail(writeError);

  SetProgressText(IDS_INET_PREPARING_UPLOAD);
  bool gzip = IsGzipFormat();
  // Without gzip the extractor works on the request file itself and has to add its rows behind the
  // head. With gzip it gets a file of its own, because the head must stay uncompressed.
  CString extractPath = gzip ? CIHttpTransport::CreateTempFileName() : requestPath;
  CSyncDataProvider* provider = GetSyncDataProvider();
  *maxSentVersion = item->GetLastSentTS();
  BOOL extracted = FALSE;
  BOOL compressed = 1;
  LONG written[CSyncDataProvider::kCounterCount] = {};
  if (provider != nullptr && !extractPath.IsEmpty()) {
    CDiffExtractor extractor(provider, extractPath, syncLog);
    BOOL uidsAssigned = FALSE;
    extracted = extractor.GetModified(item->GetLastSentTS(), maxSentVersion, &uidsAssigned, TRUE, 0);
    *count = extractor.GetTotalItemCount();
    // The counters are copied because the extractor is gone by the time they are logged.
    for (int c = 0; c < CSyncDataProvider::kCounterCount; ++c)
      written[c] = extractor.GetCounter(static_cast<CSyncDataProvider::Counter>(c));
  }
  if (gzip && !extractPath.IsEmpty()) {
    if (extracted) {
      compressed = CompressEntry(extractPath, requestPath);
      // From here on `extracted` stands for both steps, and `compressed` only tells the log which
      // of them failed.
      extracted = compressed;
    }
    // The plain extract is no longer needed, whether or not packing it succeeded.
    DeleteFile(extractPath);
  }
  WriteCounts(syncLog, u"\t%i items written", [&](const CountLine& line) { return written[line.written]; });
  if (!extracted) {
    log->Error(u"Error getting the diff (res: %i, compress: %i)", 0, compressed);
    ShowMessageById(IDS_INET_DIFF_FAILED, MB_OK | MB_ICONSTOP);
    DeleteFile(requestPath);
    return leave(0);
  }
  {
    // The line end before the boundary belongs to the delimiter, not to the data. It is added
    // after extraction has succeeded, since the extractor or CompressEntry writes at the end of
    // the same file.
    AppendFile file(requestPath, false);
    if (!file.Write(u"\r\n" + m_pTransport->GetBoundary() + u"--\r\n\r\n")) return fail(file.Error());
  }
  // Having nothing to send is a success: the prepared request is deleted and the server is not
  // contacted.
  if (*count < 1) {
    log->Write(u"The diff contains no items, no need to be sending to the cloud");
    DeleteFile(requestPath);
    return leave(1);
  }

  BOOL result = 0;
  if (!m_pTransport->Submit(requestPath)) {
    ShowTransportError();
  } else {
    CTextFile response(m_pTransport->GetResponseFileName(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL);
    CString message;
    result = HasServiceSucceeded(&response, &message);
    if (result) {
      // `provider` cannot be null here, because without it `extracted` would have stayed FALSE and
      // the method would have returned.
      LONGLONG local = provider->GetCurrentVersion();
      // The mark must not lie above the data file's own version. If the extractor reports 120 and
      // the file stands at 100, then 100 is handed back; with 120 kept as LastSentTS, a later
      // change with version 110 would not be newer and would not be sent.
      if (local < *maxSentVersion) {
        log->Write(u"Local (ts) after getting mods (%I64i) is less than that indicated by the extractor (%I64i)", local,
                   *maxSentVersion);
        *maxSentVersion = local;
      }
    }
  }
  m_pTransport->DeleteResponseFile();
  if (result && m_bKeepTempFiles) {
    // `head` must be the very text that was written to the request file, since its length decides
    // where the copy begins. Only login and password differ in the new head.
    KeepUploadCopy(requestPath, head,
                   MultipartHead(u"(removed)", u"(removed)", additional, sessionId, serverFile.Uid, item->GetLastRecvTS()));
  }
  DeleteFile(requestPath);
  return leave(result);
}

void CInetSyncPerformer::KeepUploadCopy(const CString& requestPath, const CString& head, const CString& keptHead) {
  // The kept copy holds no credentials: its head is written again without them.
  CString kept = KeptFilePath(u"uploaded_%i.txt", GetStepCounter());
  // A file already kept under this step number is not overwritten, and a missing path just means
  // that no copy is made. The upload's result does not depend on the copy.
  if (kept.IsEmpty() || GetFileAttributes(kept) != INVALID_FILE_ATTRIBUTES) return;
  HANDLE input = CreateFile(requestPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (input == INVALID_HANDLE_VALUE) return;
  AppendFile output(kept, true);
  // Skips the original head by its length in UTF-8 bytes, not in characters: an "é" in the login
  // is one character but two bytes, and counting characters would leave the tail of the old head
  // in the copy.
  SetFilePointer(input, static_cast<LONG>(head.ToUtf8().size()), nullptr, FILE_BEGIN);
  // If the copy could not be opened, this write returns false, the loop below does not run, and
  // the input is still closed.
  bool ok = output.Write(keptHead);
  std::vector<BYTE> buffer(kChunk);
  DWORD read = 0;
  while (ok && ReadFile(input, buffer.data(), kChunk, &read, nullptr) && read > 0) ok = output.Write(buffer.data(), read);
  CloseHandle(input);
}
