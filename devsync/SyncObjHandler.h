// CVBQSyncObjHandler: the ActiveSync object handler of the "VBQSync" type.
// An object is a whole data file. A read (device to desktop) streams a
// CSyncFileHeader and the modification dataset of everything newer than the
// mapping's device stamp, in packets of at most 4000 bytes. A write (desktop
// to device) receives a dataset whose first section, "mappings", names the
// mappings and the target file; the upload is kept in a temporary file and
// applied to the target when the write ends.
//
// The upload is outside input: it is checked packet by packet as it arrives
// (CUploadCheck: text, the mappings whole in the first packet, dataset
// sections, a bounded size) and applied only when it ended on a whole record;
// a refused upload changes no data file. The target must be an existing
// ".vbd" or ".vbdx" file; the dataset is parsed by the exchange code, which
// binds every value.
//
// Thread rules: one transfer at a time per handler, on the service manager's
// threads; the reference count is interlocked.
#pragma once

#include "devsync/UploadCheck.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/sync/ActiveSync.h"
#include "platform/system/Handle.h"

#include <memory>

class CVBQSyncFolder;

class CVBQSyncObjHandler : public IReplObjHandler {
 public:
  static constexpr DWORD kPacketSize = 4000;
  static constexpr DWORD kReopenDelay = 5000;

  explicit CVBQSyncObjHandler(CVBQSyncFolder* folder);
  virtual ~CVBQSyncObjHandler();
  CVBQSyncObjHandler(const CVBQSyncObjHandler&) = delete;
  CVBQSyncObjHandler& operator=(const CVBQSyncObjHandler&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Setup(REPLSETUP* setup) override;
  HRESULT Reset(REPLSETUP* setup) override;
  HRESULT GetPacket(LPSTR* data, DWORD* length, DWORD recommended) override;
  HRESULT SetPacket(LPSTR data, DWORD length) override;
  HRESULT DeleteObj(REPLSETUP* setup) override;

  BOOL ReadFileMappings(const BYTE* packet, DWORD length);
  static void ReadFileMappingsFromRegistry(UINT partnerBit);

  const CString& GetTargetFile() const { return m_strTargetFile; }

 private:
  HRESULT PrepareDownload();
  HRESULT ApplyUpload();
  // Ends the upload in progress without applying it; later packets of it are refused too.
  void RefuseUpload(LPCTSTR reason);
  BOOL KeepTempFiles() const;
  void DeleteTempFile(CString* path);

  LONG volatile m_nRefCount = 1;
  CVBQSyncFolder* m_pFolder;
  REPLSETUP* m_pWriteSetup = nullptr;
  REPLSETUP* m_pReadSetup = nullptr;
  std::unique_ptr<BYTE[]> m_pPacket;
  HANDLE m_hReadFile;
  HANDLE m_hWriteFile;
  CString m_strReadTempFile;
  CString m_strWriteTempFile;
  CString m_strTargetFile;
  int m_nTargetDirection = 0;
  int m_nTargetConflict = 0;
  LONGLONG m_nTargetStamp = 0;
  CUploadCheck m_uploadCheck;
  // The upload in progress was refused; cleared by the next write setup or reset.
  bool m_bUploadRefused = false;
  // Sessions this handler counted in g_nActiveSessions and has not yet ended.
  LONG m_nCountedSessions = 0;
};

// A temporary file name in the temporary folder with the given prefix; the
// (empty, private) file exists afterwards. Empty on failure.
CString MakeTempFileName(LPCTSTR prefix);
