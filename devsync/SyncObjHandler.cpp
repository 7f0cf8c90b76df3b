/*
 * Moves whole data files between device and desktop in packets, by way of temporary files. For a
 * read, Setup allocates the packet buffer, the first GetPacket has PrepareDownload build the
 * complete stream, and further calls read on through it. For a write, SetPacket checks and stores
 * each packet, takes the mappings and the target from the first, and Reset applies the stored file
 * if the check finds it complete. An open file handle marks a transfer as under way. The folder
 * configuration and the session count are global and shared with the store's timer thread.
 */
#include "devsync/SyncObjHandler.h"

#include "devsync/AppHelper.h"
#include "devsync/SyncMark.h"
#include "devsync/ApplyCounts.h"
#include "devsync/FolderConfig.h"
#include "devsync/SyncFileHeader.h"
#include "devsync/SyncFolder.h"
#include "devsync/SyncGlobals.h"
#include "devsync/UsedFileList.h"
#include "exchange/CsvDataset.h"
#include "exchange/DBUpdater.h"
#include "exchange/DiffExtractor.h"
#include "platform/system/File.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Interlocked.h"
#include "platform/system/TempFile.h"
#include "platform/system/Thread.h"
#include "storage/DataFileOpen.h"
#include "storage/MainLog.h"
#include "storage/TextFile.h"
#include "vorbel/NotifyProtocol.h"

#include <memory>
#include <new>
#include <vector>

namespace {

// The name must be longer than the extension, so a bare ".vbd" is refused, while "a.VBD" passes
// because case is ignored.
bool IsDataFileName(const CString& path) {
  int length = path.GetLength();
  return (length > 4 && path.Right(4).CompareNoCase(u".vbd") == 0) ||
         (length > 5 && path.Right(5).CompareNoCase(u".vbdx") == 0);
}

// Opens the file once through a store of its kind after the main program had
// a chance to take it, so that a file changed by an upload is brought up to
// the store's current structure on the device.
DWORD ReopenThreadProc(LPVOID parameter) {
  // Takes over the string that ApplyUpload allocated, so that each way out of the thread frees it.
  std::unique_ptr<CString> path(static_cast<CString*>(parameter));
  Sleep(CVBQSyncObjHandler::kReopenDelay);
  if (CVBQAppHelper::IsFileOpenInApp(*path)) return 0;
  HANDLE lock = nullptr;
  // Without the lock the thread simply ends; the reopening is a convenience and is not tried
  // again.
  if (!CDataProvider::TryAcquireLock(1, *path, &lock)) return 0;
  const STORE_ENGINE engine = EngineOfFile(*path);
  std::unique_ptr<CSyncDataProvider> provider(
      CSyncDataProvider::CreateSyncDataProvider(engine.bADOCE31, engine.bSQLite, engine.bSQLCe));
  if (provider) {
    GetSyncLog()->Write(u"Reopening '%s' after the upload...", path->GetString());
    // The open is all there is to it; one that fails leaves the file as it was.
    provider->OpenWithoutCheck(*path, u"", u"", -1, FALSE);
    provider->Close();
  }
  CDataProvider::ReleaseLock(lock);
  return 0;
}

}  // namespace

CString MakeTempFileName(LPCTSTR prefix) {
  TCHAR folder[MAX_PATH + 1] = {};
  TCHAR name[MAX_PATH + 1] = {};
  // With a unique number of 0, GetTempFileName creates the file to reserve its name. The caller
  // therefore has a file to delete even if it never writes to it.
  if (GetTempPath(MAX_PATH, folder) == 0 || GetTempFileName(folder, prefix, 0, name) == 0) return CString();
  return CString(name);
}

CVBQSyncObjHandler::CVBQSyncObjHandler(CVBQSyncFolder* folder)
    : m_pFolder(folder), m_hReadFile(INVALID_HANDLE_VALUE), m_hWriteFile(INVALID_HANDLE_VALUE) {
  GetSyncLog()->Write(u"CVBQSyncObjHandler('%s')", folder ? folder->GetObjTypeName() : u"");
}

// Closes the handles before deleting the files, since Windows does not delete a file that is open
// without delete sharing. The loop gives back the sessions that a Setup counted and no Reset
// ended; otherwise the store's timer would go on seeing an active sync and stay silent.
CVBQSyncObjHandler::~CVBQSyncObjHandler() {
  GetSyncLog()->Write(u"~CVBQSyncObjHandler('%s')", m_pFolder ? m_pFolder->GetObjTypeName() : u"");
  if (m_hReadFile != INVALID_HANDLE_VALUE) CloseHandle(m_hReadFile);
  if (m_hWriteFile != INVALID_HANDLE_VALUE) CloseHandle(m_hWriteFile);
  DeleteTempFile(&m_strReadTempFile);
  DeleteTempFile(&m_strWriteTempFile);
  while (m_nCountedSessions > 0) {
    --m_nCountedSessions;
    InterlockedDecrement(&g_nActiveSessions);
  }
}

BOOL CVBQSyncObjHandler::KeepTempFiles() const {
  return g_pFolderConfig != nullptr && g_pFolderConfig->GetKeepTempFiles();
}

// Forgets the path even when the configuration keeps the file on disk, so a second call does
// nothing and the next transfer starts with a new name.
void CVBQSyncObjHandler::DeleteTempFile(CString* path) {
  if (path->IsEmpty()) return;
  if (!KeepTempFiles()) {
    GetSyncLog()->Write(u"Deleting temp file '%s'...", path->GetString());
    DeleteFile(*path);
  }
  path->Empty();
}

HRESULT CVBQSyncObjHandler::QueryInterface(REFIID, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  *object = static_cast<IReplObjHandler*>(this);
  AddRef();
  return S_OK;
}

ULONG CVBQSyncObjHandler::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRefCount)); }

ULONG CVBQSyncObjHandler::Release() {
  LONG count = InterlockedDecrement(&m_nRefCount);
  // The result comes from the local copy of the count, because no member may be read after the
  // delete.
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

// Clears what an earlier transfer in the same direction left behind, then counts a session. The
// setup structure stays the caller's, but its pointer is kept: PrepareDownload and Reset read it
// later, so it must stay valid for the whole transfer.
HRESULT CVBQSyncObjHandler::Setup(REPLSETUP* setup) {
  CLog* log = GetSyncLog();
  if (setup == nullptr) return E_INVALIDARG;
  log->Enter(u"CVBQSyncObjHandler::Setup(oid: 0x%.8x, oidNew: 0x%.8x, volume id: %i bytes)", setup->oid,
             setup->oidNew, setup->cbVolumeID);
  HRESULT hr = S_OK;
  if (setup->fRead) {
    log->Write(u"READ setup");
    m_pReadSetup = setup;
    g_bDesktopFailed = FALSE;
    if (m_hReadFile != INVALID_HANDLE_VALUE) {
      CloseHandle(m_hReadFile);
      m_hReadFile = INVALID_HANDLE_VALUE;
    }
    DeleteTempFile(&m_strReadTempFile);
    // Allocated without throwing, so that a lack of memory is returned as E_OUTOFMEMORY. GetPacket
    // also takes a missing buffer as the sign that no read was set up.
    m_pPacket.reset(new (std::nothrow) BYTE[kPacketSize]);
    if (!m_pPacket) hr = E_OUTOFMEMORY;
  } else {
    log->Write(u"WRITE setup");
    m_pWriteSetup = setup;
    if (m_hWriteFile != INVALID_HANDLE_VALUE) {
      CloseHandle(m_hWriteFile);
      m_hWriteFile = INVALID_HANDLE_VALUE;
    }
    DeleteTempFile(&m_strWriteTempFile);
    m_bUploadRefused = false;
  }
  // Only a successful setup counts. The global count holds off the store's timer; the member
  // records this handler's share, so that Reset and the destructor give back no more than was
  // taken.
  if (SUCCEEDED(hr)) {
    InterlockedIncrement(&g_nActiveSessions);
    ++m_nCountedSessions;
  }
  log->Leave(u"CVBQSyncObjHandler::Setup() = 0x%.8X", hr);
  return hr;
}

// Builds the whole stream before the first packet leaves: a provisional header, the extracted
// changes, then the header again, because the data size and the highest stamp are known only after
// the extraction. On success the file is left open for reading at its start.
HRESULT CVBQSyncObjHandler::PrepareDownload() {
  CLog* log = GetSyncLog();
  CEOIDINFO info{};
  if (m_pReadSetup == nullptr || !CeOidGetInfo(m_pReadSetup->oid, &info)) {
    log->Error(u"GetPacket() = RERR_BAD_OBJECT, CeOidGetInfo() returned 0x%.8x", GetLastError());
    return RERR_BAD_OBJECT;
  }
  CString dataFile(info.infFile.szFileName);
  log->Write(u"The VBQ file is '%s'.", dataFile.GetString());
  m_strReadTempFile = MakeTempFileName(u"VBQ");
  log->Write(u"A temp file '%s' will be used for the data.", m_strReadTempFile.GetString());
  CSyncFileHeader header(dataFile);
  std::vector<BYTE> headerBytes(header.GetHeaderSize());

  // Serves both passes over the header. CREATE_ALWAYS starts the file with it; OPEN_EXISTING later
  // overwrites the same bytes at offset 0 and keeps the data behind them. The handle is closed
  // each time, so that the extractor can work on the file by its name.
  auto writeHeader = [&](DWORD disposition, DWORD access) -> HRESULT {
    HANDLE file = CreateFile(m_strReadTempFile, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      log->Error(u"GetPacket() = RERR_BAD_OBJECT, CreateFile() failed, error: %i", GetLastError());
      return RERR_BAD_OBJECT;
    }
    header.Write(headerBytes.data());
    DWORD written = 0;
    BOOL ok = WriteFile(file, headerBytes.data(), static_cast<DWORD>(headerBytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != headerBytes.size()) {
      log->Error(u"GetPacket() = RERR_BAD_OBJECT, WriteFile() failed, error: %i", GetLastError());
      return RERR_BAD_OBJECT;
    }
    return S_OK;
  };
  if (m_strReadTempFile.IsEmpty()) return RERR_BAD_OBJECT;
  HRESULT hr = writeHeader(CREATE_ALWAYS, GENERIC_WRITE);
  if (FAILED(hr)) return hr;

  log->Write(u"Obtaining the min timestamp for the device file...");
  CFolderConfig* config = g_pFolderConfig;
  CFolderConfigItem* item = config != nullptr ? config->FindByDeviceFile(dataFile) : nullptr;
  // A file without a mapping is read from stamp 0. It is still sent, but its highest stamp is then
  // only logged as not recorded, since there is no item to hold it.
  LONGLONG start = item != nullptr ? item->m_nMinTimeStampDevice : 0;
  if (config != nullptr) config->SetCurrentStamp(start);

  log->Write(u"Obtaining the mods newer than %I64i from the device file (oid: 0x%.8X)...", start, m_pReadSetup->oid);
  CDiffExtractor extractor(dataFile, m_strReadTempFile, &g_UsedFiles);
  WaitWhileAppLoads();
  CVBQSyncMark mark;  // held while the program waits for the sync
  if (CVBQAppHelper::IsRefused(CVBQAppHelper::NotifySyncStart(SYNC_GET, dataFile, TRUE, mark))) {
    // Not read beside the program's job: the object stays changed, and the
    // next sync asks for it again.
    log->Error(u"GetPacket() = RERR_BAD_OBJECT, %s", CVBQAppHelper::kJobRunningText);
    return RERR_BAD_OBJECT;
  }
  // Begins at the start stamp, so the stamp does not move if the extractor finds nothing newer and
  // leaves the value alone.
  LONGLONG highest = start;
  BOOL reload = FALSE;
  BOOL extracted = extractor.GetModified(start, &highest, &reload, FALSE, 0);
  // Sent before the result is looked at, so the program hears of the end after a failed extraction
  // too.
  CVBQAppHelper::NotifySyncEnd(reload ? SYNC_GET_FORCE_RELOAD : SYNC_GET, dataFile, TRUE, mark);
  if (!extracted) {
    log->Error(u"GetPacket() = RERR_BAD_OBJECT, diff.GetModified() failed.");
    return RERR_BAD_OBJECT;
  }
  if (config != nullptr) config->SetCurrentStamp(highest);
  log->Write(u"The max device timestamp value is %I64i (pConfigItem: 0x%p).", highest, item);
  if (item != nullptr) {
    item->m_nMinTimeStampDesktop = highest;
  } else {
    log->Error(u"GetPacket() - unable to set the max timestamp, pConfigItem == NULL.");
  }

  DWORD fileSize = 0;
  {
    HANDLE file = CreateFile(m_strReadTempFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      log->Error(u"GetPacket() = RERR_BAD_OBJECT, CreateFile() failed, error: %i", GetLastError());
      return RERR_BAD_OBJECT;
    }
    fileSize = GetFileSize(file, nullptr);
    CloseHandle(file);
  }
  // The header stands at the front of the same file and is not part of the data. If it took 100
  // bytes, a file of 1100 bytes would hold 1000 bytes of data.
  DWORD dataSize = fileSize - header.GetHeaderSize();
  log->Write(u"The CSV file size is %i, data size is %i.", fileSize, dataSize);
  header.SetDataSize(dataSize);
  header.SetStamp(highest);
  hr = writeHeader(OPEN_EXISTING, GENERIC_READ | GENERIC_WRITE);
  if (FAILED(hr)) return hr;

  log->Write(u"Opening the temp file...");
  m_hReadFile = CreateFile(m_strReadTempFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (m_hReadFile == INVALID_HANDLE_VALUE) {
    log->Error(u"GetPacket() = RERR_BAD_OBJECT, CreateFile() failed, error: %i", GetLastError());
    return RERR_BAD_OBJECT;
  }
  return S_OK;
}

// Lends out the handler's own buffer: the data is good only until the next GetPacket or the read
// reset, and the caller must not free it. The outputs are cleared first, so a failure leaves a
// null pointer and a length of 0.
HRESULT CVBQSyncObjHandler::GetPacket(LPSTR* data, DWORD* length, DWORD) {
  CLog* log = GetSyncLog();
  if (data == nullptr || length == nullptr) {
    log->Error(u"GetPacket() = E_INVALIDARG");
    return E_INVALIDARG;
  }
  *data = nullptr;
  *length = 0;
  if (!m_pPacket) return RERR_BAD_OBJECT;  // no read setup
  // No read handle is open between Setup and the first packet, and that state is what triggers the
  // building of the stream.
  const bool first = m_hReadFile == INVALID_HANDLE_VALUE;
  log->Write(u"Is first packet: %i", first ? 1 : 0);
  if (first) {
    HRESULT hr = PrepareDownload();
    if (FAILED(hr)) return hr;
  }
  log->Write(u"Reading at most %i bytes of data...", kPacketSize);
  DWORD read = 0;
  if (!ReadFile(m_hReadFile, m_pPacket.get(), kPacketSize, &read, nullptr)) {
    log->Error(u"GetPacket() = RERR_BAD_OBJECT, ReadFile() failed, error: %i", GetLastError());
    CloseHandle(m_hReadFile);
    m_hReadFile = INVALID_HANDLE_VALUE;
    return RERR_BAD_OBJECT;
  }
  *data = reinterpret_cast<LPSTR>(m_pPacket.get());
  *length = read;
  log->Write(u"%i bytes read.", read);
  // Comparing the position with the size lets the last data travel together with RWRN_LAST_PACKET,
  // with no empty packet after it. A stream of 9000 bytes goes out as 4000, 4000 and 1000, the
  // third with that code; one of exactly 8000 bytes ends with the second packet.
  DWORD position = SetFilePointer(m_hReadFile, 0, nullptr, FILE_CURRENT);
  DWORD size = GetFileSize(m_hReadFile, nullptr);
  log->Write(u"File pos: %i, file size: %i, Has more data: %i", position, size, position < size ? 1 : 0);
  if (position >= size) {
    CloseHandle(m_hReadFile);
    m_hReadFile = INVALID_HANDLE_VALUE;
    log->Write(u"GetPacket() = LAST_PACKET");
    return RWRN_LAST_PACKET;
  }
  log->Write(u"GetPacket() = OK");
  return S_OK;
}

// Null data is an argument error and leaves the upload as it was. A failed check, mapping or write
// instead refuses the upload as a whole, and its later packets get RERR_SKIP_ALL until Reset or a
// new write setup clears the flag.
HRESULT CVBQSyncObjHandler::SetPacket(LPSTR data, DWORD length) {
  CLog* log = GetSyncLog();
  if (data == nullptr) {
    log->Error(u"SetPacket() = E_INVALIDARG");
    return E_INVALIDARG;
  }
  if (m_bUploadRefused) {
    log->Write(u"SetPacket() = RERR_SKIP_ALL");
    return RERR_SKIP_ALL;
  }
  // A refused upload has no open handle either, so the flag has to be tested before this line;
  // otherwise its next packet would pass for the first of a new upload.
  const bool first = m_hWriteFile == INVALID_HANDLE_VALUE;
  log->Write(u"First packet: %i", first ? 1 : 0);
  // The check gathers state over all packets of one upload, and Reset asks it for the final
  // verdict, so each upload needs a new one.
  if (first) m_uploadCheck = CUploadCheck();
  // Before the mappings are read from it: junk replaces no mappings.
  LPCTSTR reason = nullptr;
  if (!m_uploadCheck.AddPacket(reinterpret_cast<const BYTE*>(data), length, &reason)) {
    RefuseUpload(reason);
    log->Write(u"SetPacket() = RERR_SKIP_ALL");
    return RERR_SKIP_ALL;
  }
  if (first) {
    DeleteTempFile(&m_strWriteTempFile);
    m_strWriteTempFile = MakeTempFileName(u"VBI");
    log->Write(u"Creating temp file '%s'...", m_strWriteTempFile.GetString());
    // Share mode 0 keeps others from opening the file while packets still arrive. ApplyUpload has
    // to close the handle before the updater can use it.
    m_hWriteFile = m_strWriteTempFile.IsEmpty()
                       ? INVALID_HANDLE_VALUE
                       : CreateFile(m_strWriteTempFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hWriteFile == INVALID_HANDLE_VALUE) {
      log->Error(u"Error creating temp file for data (%i).", GetLastError());
      RefuseUpload(u"The upload could not be stored.");
      log->Write(u"SetPacket() = RERR_SKIP_ALL");
      return RERR_SKIP_ALL;
    }
    // Emptied first, so that the target of an earlier upload is not used again when the new
    // mappings mark no current file.
    m_strTargetFile.Empty();
    if (!ReadFileMappings(reinterpret_cast<const BYTE*>(data), length) || m_strTargetFile.IsEmpty()) {
      RefuseUpload(!m_strTargetFile.IsEmpty() ? u"Unable to read the file mapping from the current file."
                                              : u"Unable to determine the device file name of the currently "
                                                u"uploaded CSV.");
      log->Write(u"SetPacket() = RERR_SKIP_ALL");
      return RERR_SKIP_ALL;
    }
  }
  log->Write(u"Writing %i bytes of data...", length);
  DWORD written = 0;
  // A short write counts as a failure too, since the stored stream would lack bytes that the check
  // has already accepted.
  if (!WriteFile(m_hWriteFile, data, length, &written, nullptr) || written != length) {
    log->Error(u"Error writing data to file (err: %i, bytes written: %i)", GetLastError(), written);
    RefuseUpload(u"The upload could not be stored.");
    log->Write(u"SetPacket() = RERR_SKIP_ALL");
    return RERR_SKIP_ALL;
  }
  log->Write(u"%i bytes written.", written);
  log->Write(u"SetPacket() = OK");
  return S_OK;
}

// Saves the first packet to a file of its own, because the dataset reader works on a text file,
// and replaces the global configuration with the records found there. TRUE means that the mappings
// were read, not that they gave a target: the caller has to test m_strTargetFile as well. Without
// a global configuration the result is FALSE.
BOOL CVBQSyncObjHandler::ReadFileMappings(const BYTE* packet, DWORD length) {
  CLog* log = GetSyncLog();
  CString check = MakeTempFileName(u"VB_");
  if (check.IsEmpty()) return FALSE;
  HANDLE file = CreateFile(check, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // MakeTempFileName has already created the file, so it is removed even though it could not be
    // opened.
    DeleteFile(check);
    return FALSE;
  }
  DWORD written = 0;
  BOOL saved = WriteFile(file, packet, length, &written, nullptr) && written == length;
  if (!saved) log->Error(u"Error saving the buffer to a file (%i)", GetLastError());
  CloseHandle(file);

  BOOL result = FALSE;
  if (saved) {
    log->Write(u"Opening the text file...");
    CTextFile text(check, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (!text.IsOpen()) {
      log->Error(u"Unable to open the file for reading (%i)", text.GetErrorCode());
    } else {
      text.SkipByteOrderMark();
      log->Write(u"Reading the header...");
      CCsvDataset dataset(&text);
      static const LPCTSTR kColumns[] = {u"Desktop", u"Device", u"Direction", u"Conflict", u"DesktopMinTimestamp",
                                         u"DeviceMinTimestamp", u"IsCurrent"};
      int columns[7];
      bool complete = true;
      // The lookup stands to the left of the &&, so the index of each column is fetched and stored
      // even after one was found missing.
      for (int i = 0; i < 7; ++i) complete = (columns[i] = dataset.GetColumnIndex(kColumns[i])) >= 0 && complete;
      if (CString(dataset.GetName()).CompareNoCase(u"mappings") != 0) {
        log->Error(u"The first section is not the mappings table.");
      } else if (!complete) {
        log->Error(u"Required mappings table fields are missing.");
      } else if (CFolderConfig* config = g_pFolderConfig) {
        // Held from Clear to the last record, so that code taking the same lock does not meet a
        // half-filled list.
        CFolderConfigLock guard(config);
        // The old mappings go only now, after the section name and the columns have been verified;
        // a packet that fails there leaves them in place.
        config->Clear();
        while (dataset.ReadRecord()) {
          CString desktop = dataset.GetStringAt(columns[0]);
          CString device = dataset.GetStringAt(columns[1]);
          int direction = dataset.GetIntAt(columns[2], 0);
          int conflict = dataset.GetIntAt(columns[3], 0);
          LONGLONG desktopStamp = dataset.GetInt64At(columns[4], 0);
          LONGLONG deviceStamp = dataset.GetInt64At(columns[5], 0);
          log->Write(u"Adding '%s' to '%s', dir: %i, conf: %i, deskTS: %I64i, devTS: %I64i", desktop.GetString(),
                     device.GetString(), direction, conflict, desktopStamp, deviceStamp);
          config->AddItem(new CFolderConfigItem(desktop, device, direction, conflict, desktopStamp, deviceStamp));
          // IsCurrent marks the mapping this upload belongs to. If several records are marked, the
          // last one decides: a valid one sets the target, and one that names no existing data
          // file empties it, which makes SetPacket refuse the upload.
          if (dataset.GetIntAt(columns[6], 0) != 0) {
            if (!IsDataFileName(device) || GetFileAttributes(device) == INVALID_FILE_ATTRIBUTES) {
              log->Error(u"The device file '%s' is not an existing data file.", device.GetString());
              m_strTargetFile.Empty();
              continue;
            }
            m_strTargetFile = device;
            m_nTargetDirection = direction;
            m_nTargetConflict = conflict;
            m_nTargetStamp = deviceStamp;
            log->Write(u"Currently uploaded file refers to the %ls device file.", device.GetString());
          }
        }
        // The store's timer sends nothing while this is FALSE.
        g_bMappingsRead = TRUE;
        result = TRUE;
      }
    }
  }
  // Deleted directly and not through DeleteTempFile, so this copy goes even when the configuration
  // keeps temporary files.
  DeleteFile(check);
  return result;
}

// Closing the handle also tells Reset that there is nothing to apply. The flag is still needed,
// because without it SetPacket would take the next packet for the start of a new upload.
void CVBQSyncObjHandler::RefuseUpload(LPCTSTR reason) {
  GetSyncLog()->Error(u"%s", reason != nullptr ? reason : u"The upload is refused.");
  if (m_hWriteFile != INVALID_HANDLE_VALUE) {
    CloseHandle(m_hWriteFile);
    m_hWriteFile = INVALID_HANDLE_VALUE;
  }
  DeleteTempFile(&m_strWriteTempFile);
  m_bUploadRefused = true;
}

// Reset calls this with the write handle open and the stream found complete. The handle is closed
// first, as its share mode would keep the updater from opening the file.
HRESULT CVBQSyncObjHandler::ApplyUpload() {
  CLog* log = GetSyncLog();
  log->Write(u"Closing temp file...");
  CloseHandle(m_hWriteFile);
  m_hWriteFile = INVALID_HANDLE_VALUE;
  WaitWhileAppLoads();
  CVBQSyncMark mark;  // held while the program waits for the sync
  if (CVBQAppHelper::IsRefused(CVBQAppHelper::NotifySyncStart(SYNC_APPLY, m_strTargetFile, TRUE, mark))) {
    // Not applied beside the program's job: the upload fails as a whole and
    // the desktop sends it again.
    log->Error(u"%s", CVBQAppHelper::kJobRunningText);
    // A refused start gets no end notice; leaving the function closes the mark. Reset passes this
    // code on as its own result.
    return NOTIFY_E_JOB_RUNNING;
  }
  CDBUpdater updater(m_strTargetFile, m_strWriteTempFile, m_nTargetDirection, m_nTargetConflict, m_nTargetStamp,
                     FALSE, &g_UsedFiles);
  // The updater fills the array by position, 0 to 12, and ApplyCountsShowChanges reads the same
  // array. The order of the arguments must stay in step with what that function expects.
  LONG counts[kApplyCountCount] = {};
  BOOL applied = updater.ApplyModifications(&counts[0], &counts[1], &counts[2], &counts[3], &counts[4], &counts[5],
                                            &counts[6], &counts[7], &counts[8], &counts[9], 0, nullptr, &counts[10],
                                            &counts[11], &counts[12]);
  HRESULT hr = S_OK;
  // Stays TRUE when the updater fails, so the program is then told SYNC_APPLY and not that a
  // reload is needless.
  BOOL changed = TRUE;
  if (applied) {
    changed = ApplyCountsShowChanges(counts) ? TRUE : FALSE;
    if (!CVBQAppHelper::IsFileOpenInApp(m_strTargetFile)) {
      // The thread gets its own copy of the path, because it sleeps for 5000 ms first and this
      // handler may be gone by then. Once started it owns the string; if it cannot be started, the
      // string is freed here. Closing the handle does not stop the thread, and no one waits for
      // it.
      auto* path = new CString(m_strTargetFile);
      HANDLE thread = CreateThread(nullptr, 0, ReopenThreadProc, path, 0, nullptr);
      if (thread != nullptr) {
        CloseHandle(thread);
      } else {
        delete path;
      }
    }
  } else {
    hr = E_FAIL;
  }
  CVBQAppHelper::NotifySyncEnd(changed ? SYNC_APPLY : SYNC_APPLY_NO_RELOAD, m_strTargetFile, TRUE, mark);
  return hr;
}

// Ends the transfer that Setup began. For a write this is the moment the target file changes, so
// the result is that of the update; for a read it only frees the buffer and the temporary file.
HRESULT CVBQSyncObjHandler::Reset(REPLSETUP* setup) {
  CLog* log = GetSyncLog();
  // Given back before the argument is checked, so that even a call without a setup ends the
  // session. The test keeps an extra Reset from taking away a session that another handler
  // counted.
  if (m_nCountedSessions > 0) {
    --m_nCountedSessions;
    InterlockedDecrement(&g_nActiveSessions);
  }
  if (setup == nullptr) {
    log->Error(u"CVBQSyncObjHandler::Reset() = E_INVALIDARG");
    return E_INVALIDARG;
  }
  log->Enter(u"CVBQSyncObjHandler::Reset(oid: 0x%.8x, oidNew: 0x%.8x, flags: 0x%.8x, hr: 0x%.8x)", setup->oid,
             setup->oidNew, setup->dwFlags, setup->hr);
  HRESULT hr = S_OK;
  if (setup->fRead) {
    log->Write(u"READ reset");
    log->Write(u"Freeing packet memory...");
    m_pPacket.reset();
    if (m_hReadFile != INVALID_HANDLE_VALUE) {
      log->Write(u"Closing temp file...");
      CloseHandle(m_hReadFile);
      m_hReadFile = INVALID_HANDLE_VALUE;
    }
    DeleteTempFile(&m_strReadTempFile);
  } else {
    log->Write(u"WRITE reset");
    LPCTSTR reason = nullptr;
    // An open handle means that packets were stored and none was refused. For a refused upload
    // SetPacket has already answered RERR_SKIP_ALL, and only the clean-up below remains.
    if (m_hWriteFile != INVALID_HANDLE_VALUE) {
      if (m_uploadCheck.IsComplete(&reason)) {
        hr = ApplyUpload();
      } else {
        // A stream cut inside a record is refused as a whole: applying its
        // whole records would let the desktop take the cut ones as delivered.
        RefuseUpload(reason);
        hr = RERR_SKIP_ALL;
      }
    }
    // Cleared whatever the outcome, so that a refusal does not carry over to the next upload.
    m_bUploadRefused = false;
    DeleteTempFile(&m_strWriteTempFile);
    // Only an id of 0 is filled in, with the object's present id; a new id that is already there
    // is left alone.
    if (m_pWriteSetup != nullptr && (m_pWriteSetup->dwFlags & 2) && m_pWriteSetup->oidNew == 0) {
      log->Write(u"Setting oidNew = 0x%.8x.", m_pWriteSetup->oid);
      m_pWriteSetup->oidNew = m_pWriteSetup->oid;
    }
  }
  log->Leave(u"CVBQSyncObjHandler::Reset() = 0x%.8X", hr);
  return hr;
}

// Only logs the request and reports success; the data file stays where it is.
HRESULT CVBQSyncObjHandler::DeleteObj(REPLSETUP*) {
  GetSyncLog()->Write(u"CVBQSyncObjHandler::DeleteObj()");
  return S_OK;
}
