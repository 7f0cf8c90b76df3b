// CInetSyncPerformer: one data file's side of the internet sync protocol.
// It owns the transport, the sync provider of the open data file and the
// file's pairings, and turns each protocol method into a request:
//
//   login               Login (skipped within a day of the last logon)
//   getuserfilelist     GetFileList
//   getmodifications    DownloadAndApply (applies through CDBUpdater)
//   applymodifications  UploadModifications (extracts through CDiffExtractor)
//   releasesyncsession  ReleaseSyncSession
//
// and fetches the server's status text (IsServerReady). Bodies are written to
// owner-only temporary files and deleted after the request; answers are
// checked before anything is applied: a missing or failed [ServiceResult], a
// dataset with a broken section or without [System], a compressed answer that
// does not inflate completely or inflates past the size limit is refused with
// a message and leaves the data file as it was.
//
// Settings come from the installed IInetSyncHost (inetsync/InetSyncHost.h):
// server, script path, port and whether plain HTTP is allowed (HTTPS unless a
// person turned that on). Messages are shown through the host, over the main
// window.
//
// Once the program's end is asked for (platform/gui/EndRequest.h), the
// transport cancels the request in progress and every later one, and nothing
// more is shown (messages go to the log only): a run fails at its next
// request, keeping the pairing of the steps it completed, sends no release
// and leaves its session set for the next run.
//
// Thread rules: one thread at a time (the sync worker; the options page's
// file list and the status check on the user-interface thread). The step
// counter is process-wide and assumes one run at a time.
#pragma once

#include "inetsync/IHttpTransport.h"
#include "inetsync/InetSyncDataFile.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>
#include <memory>

using HWND = struct HWND__*;

class CDataProvider;
class CInetSyncItem;
class CInetSyncItems;
class CLog;
class CSyncDataProvider;
class CTextFile;

// The fields of a URL-encoded request, in their fixed order; a null text is
// not given (login, password and additionalParams are always written, empty
// when null) and newerThan is written when it is 0 or more.
struct InetSyncRequest {
  LPCTSTR method = nullptr;
  LPCTSTR login = nullptr;
  LPCTSTR password = nullptr;
  LPCTSTR additionalParams = nullptr;
  LPCTSTR fileUID = nullptr;
  LPCTSTR name = nullptr;
  LPCTSTR description = nullptr;
  LPCTSTR granteeLoginName = nullptr;
  LONGLONG newerThan = -1;
  LPCTSTR newLogin = nullptr;
  LPCTSTR newPassword = nullptr;
  LPCTSTR newFirstName = nullptr;
  LPCTSTR newLastName = nullptr;
  LPCTSTR newEmail = nullptr;
  LPCTSTR newResetPwdQuestion = nullptr;
  LPCTSTR newResetPwdAnswer = nullptr;
  LPCTSTR sessionID = nullptr;
};

class CInetSyncPerformer {
 public:
  // Used when the settings leave them empty.
  static constexpr const TCHAR* kDefaultServer = u"localhost";
  static constexpr const TCHAR* kDefaultScriptPath = u"/vbq/VBQInetSyncPost.aspx";
  static constexpr const TCHAR* kStatusPath = u"/products/quendrix/info/syncstatus.txt";
  static constexpr DWORD kStatusTimeout = 5000;
  // Inflated server data beyond this is refused (a compressed answer can
  // claim any size; the largest real data files stay far below it).
  static constexpr ULONGLONG kMaxInflatedSize = 256ull * 1024 * 1024;

  // Reads the "InetSync" settings; the transport is configured from them.
  CInetSyncPerformer(CDataProvider* provider, std::unique_ptr<CIHttpTransport> transport);
  virtual ~CInetSyncPerformer();
  CInetSyncPerformer(const CInetSyncPerformer&) = delete;
  CInetSyncPerformer& operator=(const CInetSyncPerformer&) = delete;

  // --- the run ---
  // One sync of the data file with `serverFile`: logon, then up to five
  // rounds of download and upload until nothing is left to move, the pairing
  // saved after every step, and the session released. `direction` is 0 (send
  // and receive), 1 (receive only) or 2 (send only); `conflictRule` 1 keeps
  // the local version, 0 applies the server's. *remoteChanges is set when a
  // download applied anything. Nonzero on success.
  BOOL Synchronize(LPCTSTR login, LPCTSTR password, LPCTSTR proxyUser, LPCTSTR proxyPassword,
                   const CInetSyncDataFile& serverFile, CInetSyncItem* item, int conflictRule, int direction,
                   BOOL* remoteChanges);
  // Synchronize on a worker thread behind the progress window; returns when
  // the run has ended. The proxy credentials come from the settings.
  BOOL SynchronizeAsync(LPCTSTR login, LPCTSTR password, LPCTSTR proxyUser, LPCTSTR proxyPassword,
                        const CInetSyncDataFile& serverFile, CInetSyncItem* item, int conflictRule, int direction,
                        BOOL* remoteChanges);
  // What the worker of SynchronizeAsync runs; lives on the caller's stack
  // until the worker has posted its window the cancel command.
  struct SyncThreadBlock {
    CInetSyncPerformer* performer = nullptr;
    CString login;
    CString password;
    const CInetSyncDataFile* serverFile = nullptr;
    CInetSyncItem* item = nullptr;
    int direction = 0;
    int conflictRule = 0;
    HWND window = nullptr;
    BOOL result = 0;
    BOOL remoteChanges = 0;
  };
  static unsigned DoInetSyncProc(void* block);
  // The number of rounds a run may take.
  static constexpr int kMaxIterations = 5;
  // The caption of the progress window of a run.
  static constexpr const TCHAR* kProgressCaption = u"VBQ Cloud Sync";

  // --- the requests ---
  BOOL Login(LPCTSTR login, LPCTSTR password, LPCTSTR proxyUser, LPCTSTR proxyPassword, BOOL force, BOOL quiet);
  // The account's files (the caller owns them), or null when the request
  // failed or the list named no usable file.
  std::unique_ptr<CInetSyncDataFiles> GetFileList(LPCTSTR login, LPCTSTR password, LPCTSTR proxyUser,
                                                  LPCTSTR proxyPassword);
  // Downloads the server's changes newer than the pairing's LastRecvTS and
  // applies them when the server's stamp is newer. *serverStamp receives
  // [System] CurTimeStamp; *remoteChanges is set when anything was applied;
  // *localVersion receives the file's version after applying.
  BOOL DownloadAndApply(LPCTSTR login, LPCTSTR password, const CInetSyncDataFile& serverFile, CInetSyncItem* item,
                        int conflictRule, int direction, LONGLONG* serverStamp, BOOL* remoteChanges,
                        LPCTSTR sessionId, CLog* syncLog, LONGLONG* localVersion);
  // Sends the local changes newer than the pairing's LastSentTS (nothing is
  // sent when there are none). *maxSentVersion receives the highest version
  // sent, *count the number of records.
  BOOL UploadModifications(LPCTSTR login, LPCTSTR password, const CInetSyncDataFile& serverFile,
                           CInetSyncItem* item, LONGLONG* maxSentVersion, LPCTSTR sessionId, CLog* syncLog,
                           LONG* count);
  // Tells the server the run is over; the answer is not looked at.
  void ReleaseSyncSession(LPCTSTR login, LPCTSTR password, const CInetSyncDataFile& serverFile,
                          CInetSyncItem* item, LPCTSTR sessionId);
  // False when the server's status text says the service is held back (the
  // text is shown); true when it is empty or cannot be fetched.
  BOOL IsServerReady();

  // --- the pieces ---
  // Reads [ServiceResult] of an answer: nonzero when its first Result is
  // "true" (any case); shows the server's ErrorMessage otherwise.
  BOOL HasServiceSucceeded(CTextFile* response, CString* userMessage);
  // The path of a new request file holding the URL-encoded body; empty on failure.
  CString CreateURLEncodedFile(const InetSyncRequest& request);
  // Appends the gzip stream of the input file's bytes to the output file.
  static BOOL CompressEntry(LPCTSTR inputPath, LPCTSTR outputPath);
  // Reads a getmodifications answer past its ServiceResult: with gzip,
  // inflates the rest into a new temporary file (*inflatedPath, which the
  // caller deletes; *inflated 0 when that failed); then checks that the
  // dataset's last line ends with CR LF as every line of a whole answer does
  // (*cut 1 when it does not: the answer was cut short), that
  // every section reads whole, and takes [System] CurTimeStamp. Nonzero when
  // the answer can be applied.
  BOOL ReadChanges(CTextFile* response, CString* inflatedPath, LONGLONG* serverStamp, BOOL* inflated,
                   BOOL* cut);
  // The usable [DataFiles] rows of a getuserfilelist answer; null when none.
  static std::unique_ptr<CInetSyncDataFiles> ReadDataFiles(CTextFile* response);
  // Inflates the gzip stream that starts at the input's position into the
  // output file (replaced); fails on damaged or incomplete data and past the
  // size limit.
  BOOL DecompressEntry(CTextFile* input, LPCTSTR outputPath);

  // The pairing the data file syncs with: INETENTRY holds server key, "|" and file UID.
  void SetCurrentSyncItem(CInetSyncItem* item);
  CInetSyncItem* GetCurrentSyncItem();
  // Made on first use; null when they cannot be had (tried again next time).
  CSyncDataProvider* GetSyncDataProvider();
  CInetSyncItems* GetSyncItems();

  void SetDataFormat(LPCTSTR format) { m_strDataFormat = format; }
  const CString& GetDataFormat() const { return m_strDataFormat; }
  BOOL IsGzipFormat() const { return m_strDataFormat.CompareNoCase(u"gzip") == 0; }
  // Where progress texts go; null: nowhere (the transport's reports stop too).
  void SetProgressWindow(HWND window);
  void SetProgressText(UINT stringId);
  static void OnTransportProgress(UINT stringId, void* context, CIHttpTransport* transport);
  void ShowTransportError();

  // Host name immediately followed by the script path.
  const CString& GetServerKey() const { return m_strServerKey; }
  CIHttpTransport* GetTransport() const { return m_pTransport.get(); }
  CDataProvider* GetDataProvider() const { return m_pDataProvider; }
  // The limit for inflated answers (tests lower it).
  void SetMaxInflatedSize(ULONGLONG bytes) { m_nMaxInflatedSize = bytes; }

  // The process-wide step counter that numbers kept files.
  static int GetStepCounter();
  static void RaiseStepCounter();
  // HKCU "Software\VBQ\Sync\Mappings" DWORD "KeepTempFiles" (nonzero: the
  // request and response files of successful steps are kept, without credentials).
  static BOOL ReadKeepTempFiles();
  // Where kept request and response files go: the per-user state folder.
  static CString KeptFilePath(LPCTSTR format, int step);

 protected:
  // Shows a message over the main window (through the installed host); while
  // the program ends it only logs it, answering 0.
  int ShowMessage(LPCTSTR text, UINT type, LPCTSTR caption = nullptr);
  int ShowMessageById(UINT stringId, UINT type, LPCTSTR appended = nullptr);
  // True once the program's end was asked for.
  static bool IsProgramEnding();

 private:
  // The common request: submits the request file URL-encoded, lets
  // `evaluate` read the answer, and deletes both files afterwards.
  BOOL PostForm(const CString& requestPath, LPCTSTR proxyUser, LPCTSTR proxyPassword, bool showTransportError,
                const std::function<BOOL(CTextFile*)>& evaluate);
  CString AdditionalParams(LPCTSTR sessionId) const;
  // The head of the applymodifications body (parts up to the data part's headers).
  CString MultipartHead(LPCTSTR login, LPCTSTR password, LPCTSTR additionalParams, LPCTSTR sessionId,
                        LPCTSTR fileUID, LONGLONG lastSyncTimestamp) const;
  // Saves the pairing after a step: nonzero on success (the item is then
  // stored, ID 1); a failure is logged and shown.
  BOOL SaveSyncItem(CInetSyncItem* item);
  // The session of this run: the unfinished one's, or a new GUID text.
  CString TakeSessionId();
  void KeepUploadCopy(const CString& requestPath, const CString& head, const CString& keptHead);

  CDataProvider* m_pDataProvider;
  std::unique_ptr<CIHttpTransport> m_pTransport;
  std::unique_ptr<CSyncDataProvider> m_pSyncProvider;
  std::unique_ptr<CInetSyncItems> m_pSyncItems;
  CString m_strServerKey;
  HWND m_hProgressWnd = nullptr;
  CString m_strDataFormat;
  ULONGLONG m_nMaxInflatedSize = kMaxInflatedSize;
  BOOL m_bKeepTempFiles = FALSE;  // read when the performer is made
};
