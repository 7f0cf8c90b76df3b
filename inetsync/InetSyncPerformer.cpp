/*
 * Sends form requests to the sync server and interprets its answers. A request method fills an
 * InetSyncRequest, CreateURLEncodedFile writes it to a temporary file, and PostForm submits that
 * file, passes the response to the caller's evaluator and deletes both files. Login and
 * GetFileList let HasServiceSucceeded judge the answer before they use it. IsServerReady works
 * apart from this path, with a GET over a second transport. The sync provider and the list of
 * pairings are created on first use and then kept, and the current pairing is stored as a provider
 * property for a later run to find.
 */
#include "inetsync/InetSyncPerformer.h"

#include "exchange/CsvDataset.h"
#include "exchange/DBUpdater.h"
#include "exchange/SyncDataProvider.h"
#include "inetsync/InetSyncHost.h"
#include "model/InetSyncItems.h"
#include "platform/base/Bstr.h"
#include "platform/base/OleDateTime.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Home.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"
#include "resources/include/inetsync_strings.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"
#include "storage/ProgressMessages.h"
#include "storage/TextFile.h"

#include <atomic>
#include <memory>

namespace {

// Shared by all performers of the process, so a new performer continues the count instead of
// starting again at 0.
std::atomic<int> g_stepCounter{0};

// The logon time when no host keeps it.
std::atomic<DATE> g_lastLogon{0.0};

// Takes over the array LoadResString returns and frees it; a null result becomes an empty string.
CString LoadText(UINT id) {
  std::unique_ptr<TCHAR[]> text(LoadResString(id));
  return CString(text ? text.get() : u"");
}

}  // namespace

// The settings are read only here, so a later change reaches new performers, not this one. Without
// a host the struct's defaults apply: nPort 0 and bUseInsecure FALSE give port 443. A stored port
// such as 8080 wins over both 80 and 443.
CInetSyncPerformer::CInetSyncPerformer(CDataProvider* provider, std::unique_ptr<CIHttpTransport> transport)
    : m_pDataProvider(provider), m_pTransport(std::move(transport)) {
  InetSyncSettings settings;
  if (IInetSyncHost* host = GetInetSyncHost()) settings = host->GetInetSyncSettings();
  CString server = settings.strServer.IsEmpty() ? CString(kDefaultServer) : settings.strServer;
  CString script = settings.strURL.IsEmpty() ? CString(kDefaultScriptPath) : settings.strURL;
  WORD port = settings.nPort != 0 ? settings.nPort : (settings.bUseInsecure ? 80 : 443);
  // Host and script path are joined without a separator, and port and scheme are left out.
  // GetCurrentSyncItem looks pairings up by this key, so its form matters beyond this class.
  m_strServerKey = server + script;
  if (m_pTransport) {
    m_pTransport->SetHost(server);
    m_pTransport->SetScriptName(script);
    m_pTransport->SetSecure(!settings.bUseInsecure);
    m_pTransport->SetPort(port);
    m_pTransport->SetMethod(u"POST");
  }
  m_bKeepTempFiles = ReadKeepTempFiles();
  GetLog()->Write(u"Keep temp files: %i", m_bKeepTempFiles);
}

CInetSyncPerformer::~CInetSyncPerformer() {
  // The transport's reports would reach a performer that is going.
  if (m_pTransport) m_pTransport->SetStatusCallback(nullptr, nullptr);
}

int CInetSyncPerformer::GetStepCounter() { return g_stepCounter.load(); }

void CInetSyncPerformer::RaiseStepCounter() { ++g_stepCounter; }

BOOL CInetSyncPerformer::ReadKeepTempFiles() {
  HKEY key = nullptr;
  DWORD value = 0;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\Sync\\Mappings\\", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = 0;
    DWORD size = sizeof value;
    // The type is checked as well because a short string or binary value also fits the four-byte
    // buffer and would read as a nonzero number. A missing key or value gives FALSE.
    if (RegQueryValueEx(key, u"KeepTempFiles", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
      value = 0;
    RegCloseKey(key);
  }
  return value != 0 ? TRUE : FALSE;
}

// The format must consume exactly one int: "Request%i.txt" with step 3 gives Request3.txt in the
// home directory. Without a home directory the result is empty, which callers have to check.
CString CInetSyncPerformer::KeptFilePath(LPCTSTR format, int step) {
  CString name;
  name.Format(format, step);
  std::filesystem::path home = platform::VorbelHome();
  if (home.empty()) return CString();
  return CString(platform::PlatformPath(home)) + u"\\" + name;
}

// --- messages and progress ---

bool CInetSyncPerformer::IsProgramEnding() { return platform::gui::IsEndRequested(); }

// Answers 0 when no box could be shown, because the program is ending or no host is installed. No
// message box button has that value, so a caller can tell it from a reply.
int CInetSyncPerformer::ShowMessage(LPCTSTR text, UINT type, LPCTSTR caption) {
  // No one answers a box while the program ends, and the end waits for the run.
  if (IsProgramEnding()) {
    GetLog()->Write(u"Not shown, the program is ending: %s", text != nullptr ? text : u"");
    return 0;
  }
  IInetSyncHost* host = GetInetSyncHost();
  return host != nullptr ? host->ShowMessage(text, caption != nullptr ? caption : kProductName, type) : 0;
}

int CInetSyncPerformer::ShowMessageById(UINT stringId, UINT type, LPCTSTR appended) {
  CString text = LoadText(stringId);
  if (appended != nullptr) text += appended;
  return ShowMessage(text, type);
}

void CInetSyncPerformer::ShowTransportError() {
  CString text = m_pTransport->GetLastErrorText();
  GetLog()->Error(u"%s", text.GetString());
  ShowMessage(text, MB_OK | MB_ICONSTOP);
}

// The window is stored before the callback is set, so the first report already finds it. A null
// window removes the callback again.
void CInetSyncPerformer::SetProgressWindow(HWND window) {
  m_hProgressWnd = window;
  m_pTransport->SetStatusCallback(window != nullptr ? &CInetSyncPerformer::OnTransportProgress : nullptr, this);
}

void CInetSyncPerformer::SetProgressText(UINT stringId) {
  if (m_hProgressWnd == nullptr) return;
  CString text = LoadText(stringId);
  if (text.IsEmpty()) return;
  LPTSTR buffer = AllocProgressText();
  if (buffer == nullptr) return;
  // One character is kept back for the terminator: if kProgressTextSize were 256, a text of 300
  // characters would be cut to 255.
  int length = std::min(text.GetLength(), kProgressTextSize - 1);
  std::char_traits<TCHAR>::copy(buffer, text.GetString(), static_cast<size_t>(length));
  buffer[length] = 0;
  // A posted buffer belongs to the receiver of the message and must not be touched afterwards.
  // Only when posting fails is it still ours to free.
  if (!PostProgressMessage(m_hProgressWnd, WM_PROGRESS_SETTEXT, reinterpret_cast<WPARAM>(buffer), 0))
    FreeProgressText(buffer);
}

// The context is the performer that SetProgressWindow registered, which is how a static function
// reaches the instance.
void CInetSyncPerformer::OnTransportProgress(UINT stringId, void* context, CIHttpTransport*) {
  if (context != nullptr) static_cast<CInetSyncPerformer*>(context)->SetProgressText(stringId);
}

// --- the data file's side ---

CSyncDataProvider* CInetSyncPerformer::GetSyncDataProvider() {
  // A provider can be created and still carry an error text; it is then dropped, so callers get
  // either a usable provider or null. The failure is not remembered, and the next call tries
  // again. The returned pointer stays owned by the performer.
  if (!m_pSyncProvider && m_pDataProvider != nullptr) {
    m_pSyncProvider.reset(CSyncDataProvider::CreateFromDataProvider(m_pDataProvider, TRUE));
    if (m_pSyncProvider) {
      CBstr error = m_pSyncProvider->GetLastErrorText();
      if (!error.IsEmpty()) {
        GetLog()->Error(u"The sync provider cannot be used: %s", error.Get());
        m_pSyncProvider.reset();
      }
    }
  }
  return m_pSyncProvider.get();
}

// After one successful load the same list is returned each time. A failed load discards the partly
// filled list, so the next call starts afresh; with no provider the log shows E_FAIL.
CInetSyncItems* CInetSyncPerformer::GetSyncItems() {
  if (!m_pSyncItems) {
    HRESULT hr = E_FAIL;
    if (CSyncDataProvider* provider = GetSyncDataProvider()) {
      m_pSyncItems = std::make_unique<CInetSyncItems>();
      hr = provider->GetInetSyncList(m_pSyncItems.get());
      if (FAILED(hr)) m_pSyncItems.reset();
    }
    GetLog()->Write(u"CInetSyncPerformer::GetSyncItems() = 0x%.8x", static_cast<unsigned>(hr));
  }
  return m_pSyncItems.get();
}

void CInetSyncPerformer::SetCurrentSyncItem(CInetSyncItem* item) {
  CSyncDataProvider* provider = GetSyncDataProvider();
  if (provider == nullptr || item == nullptr) return;
  // For the key "host/sync.php" and the file UID "A1" the entry is "host/sync.php|A1".
  CString entry = m_strServerKey + u"|" + item->FileUID();
  // Without it the next run starts from the first item: nothing is lost.
  const HRESULT hr = provider->SetPropertyString(u"INETENTRY", entry.AllocSysString());
  if (FAILED(hr)) GetLog()->Error(u"Unable to remember the current sync item, hr = 0x%.8x", static_cast<unsigned>(hr));
}

CInetSyncItem* CInetSyncPerformer::GetCurrentSyncItem() {
  CInetSyncItems* items = GetSyncItems();
  if (items == nullptr) return nullptr;
  // GetSyncItems creates a list only once it has a provider, so m_pSyncProvider needs no check of
  // its own here.
  BSTR stored = m_pSyncProvider->GetPropertyString(u"INETENTRY", u"");
  CString entry(stored);
  SysFreeString(stored);
  // The first bar ends the server part: in "host/sync.php|A1" it is at index 13, and Mid(14)
  // yields "A1". The empty default has no bar and so gives no item.
  int bar = entry.Find(u'|');
  if (bar < 0) return nullptr;
  // The server part stored before the bar is not compared: the current server counts.
  return items->FindItem(m_strServerKey, entry.Mid(bar + 1));
}

// --- request bodies ---

CString CInetSyncPerformer::CreateURLEncodedFile(const InetSyncRequest& request) {
  CString body;
  body.Format(u"method=%s", request.method != nullptr ? request.method : u"");
  // Null and empty differ for the optional fields: null leaves the field out, while an empty
  // string sends "&name=" with no value. The three fields passed with `always` are sent even when
  // null. Values are URL-encoded, names are not.
  auto field = [&body](LPCTSTR name, LPCTSTR value, bool always) {
    if (value == nullptr && !always) return;
    body += u"&";
    body += name;
    body += u"=";
    body += CIHttpTransport::UrlEncode(value);
  };
  field(u"login", request.login, true);
  field(u"password", request.password, true);
  field(u"additionalParams", request.additionalParams, true);
  field(u"fileUID", request.fileUID, false);
  field(u"name", request.name, false);
  field(u"description", request.description, false);
  field(u"granteeLoginName", request.granteeLoginName, false);
  // Zero is a real value and is sent; a negative number leaves the field out.
  if (request.newerThan >= 0) body.AppendFormat(u"&newerThan=%I64i", request.newerThan);
  field(u"newLogin", request.newLogin, false);
  field(u"newPassword", request.newPassword, false);
  field(u"newFirstName", request.newFirstName, false);
  field(u"newLastName", request.newLastName, false);
  field(u"newEmail", request.newEmail, false);
  field(u"newResetPwdQuestion", request.newResetPwdQuestion, false);
  field(u"newResetPwdAnswer", request.newResetPwdAnswer, false);
  field(u"sessionID", request.sessionID, false);

  CString path = CIHttpTransport::CreateTempFileName();
  DWORD error = ERROR_PATH_NOT_FOUND;
  if (!path.IsEmpty()) {
    CTextFile file(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    file.SetUTF8(TRUE);
    // A write that fails without an error code is reported as ERROR_WRITE_FAULT, since a zero code
    // would let an incomplete request pass as good. The file closes at the end of this block,
    // before it is deleted below or submitted by PostForm.
    error = !file.IsOpen() ? file.GetErrorCode()
            : (body.IsEmpty() || file.WriteString(body) > 0) ? ERROR_SUCCESS
            : (file.GetErrorCode() != 0 ? file.GetErrorCode() : ERROR_WRITE_FAULT);
  }
  if (error != ERROR_SUCCESS) {
    CheckResultById(HRESULT_FROM_WIN32(error), IDS_INET_REQUEST_FILE_ERROR, 0);
    if (!path.IsEmpty()) DeleteFile(path);
    // The empty path tells PostForm that there is nothing to send; the error has been handled by
    // then.
    path.Empty();
  }
  GetLog()->Write(u"CInetSyncPerformer::CreateURLEncodedFile() = `%s'", path.GetString());
  return path;
}

// Builds name=value lines parted by CR LF: session "S1" with format "gzip" gives "SessionID=S1", a
// line break and "format=gzip". The field is URL-encoded later as one value.
CString CInetSyncPerformer::AdditionalParams(LPCTSTR sessionId) const {
  CString params;
  params.Format(u"SessionID=%s", sessionId != nullptr ? sessionId : u"");
  if (IsGzipFormat()) params.AppendFormat(u"\r\nformat=%s", m_strDataFormat.GetString());
  return params;
}

// --- answers ---

BOOL CInetSyncPerformer::HasServiceSucceeded(CTextFile* response, CString* userMessage) {
  CLog* log = GetLog();
  userMessage->Empty();
  if (response == nullptr || !response->IsOpen()) {
    CheckResultById(HRESULT_FROM_WIN32(response != nullptr ? response->GetErrorCode() : ERROR_INVALID_HANDLE),
                    IDS_INET_RESPONSE_FILE_ERROR, 0);
    return 0;
  }
  response->SetUTF8(TRUE);
  std::unique_ptr<CCsvDataset> result(CDBUpdater::GetDataset(response, u"ServiceResult"));
  if (!result) {
    log->Error(u"No result table in response.");
    ShowMessageById(IDS_INET_BAD_RESPONSE, MB_OK | MB_ICONSTOP);
    return 0;
  }
  // ReadRecord comes last because it moves to the first record, which the reads below rely on.
  // ErrorMessage must exist even in a successful answer, whereas UserMessage is optional.
  if (result->GetColumnIndex(u"Result") < 0 || result->GetColumnIndex(u"ErrorMessage") < 0 ||
      !result->ReadRecord()) {
    log->Error(u"No required columns in result table or it is empty.");
    ShowMessageById(IDS_INET_BAD_RESPONSE, MB_OK | MB_ICONSTOP);
    return 0;
  }
  LPCTSTR value = result->GetString(u"Result");
  if (value != nullptr && CString(value).CompareNoCase(u"true") == 0) {
    if (result->GetColumnIndex(u"UserMessage") >= 0) {
      *userMessage = result->GetString(u"UserMessage");
      if (!userMessage->IsEmpty()) log->Write(u"User message: `%s'", userMessage->GetString());
    }
    return 1;
  }
  LPCTSTR error = result->GetString(u"ErrorMessage");
  log->Error(u"Server error: `%s'", error != nullptr ? error : u"");
  ShowMessageById(IDS_INET_SERVICE_FAILED, MB_OK | MB_ICONSTOP, error);
  return 0;
}

// Takes over the request file and deletes it whether or not the submit succeeds. The result is the
// evaluator's, or 0 if it was not reached.
BOOL CInetSyncPerformer::PostForm(const CString& requestPath, LPCTSTR proxyUser, LPCTSTR proxyPassword,
                                  bool showTransportError, const std::function<BOOL(CTextFile*)>& evaluate) {
  if (requestPath.IsEmpty()) return 0;
  m_pTransport->SetMultipart(FALSE);
  // With a null user the transport keeps whatever proxy credentials it already has.
  if (proxyUser != nullptr) m_pTransport->SetProxyCredentials(proxyUser, proxyPassword);
  BOOL result = 0;
  if (!m_pTransport->Submit(requestPath)) {
    if (showTransportError) ShowTransportError();
  } else {
    // This scope closes the response before DeleteResponseFile runs; Windows would refuse to
    // delete it while it is open without delete sharing.
    CTextFile response(m_pTransport->GetResponseFileName(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL);
    result = evaluate(&response);
  }
  m_pTransport->DeleteResponseFile();
  DeleteFile(requestPath);
  return result;
}

// --- the requests ---

BOOL CInetSyncPerformer::Login(LPCTSTR login, LPCTSTR password, LPCTSTR proxyUser, LPCTSTR proxyPassword,
                               BOOL force, BOOL quiet) {
  CLog* log = GetLog();
  log->Enter(u"CInetSyncPerformer::Login()");
  IInetSyncHost* host = GetInetSyncHost();
  DATE now = COleDateTime::GetCurrentTime().m_dt;
  if (!force) {
    DATE last = host != nullptr ? host->GetLastLogonTime() : g_lastLogon.load();
    double age = now - last;
    // DATE counts days, so a logon less than 24 hours old is not repeated: 45000.25 against
    // 45000.75 gives 0.5 and skips the request. No stored logon (0.0) gives a huge age, and a
    // clock set back gives a negative one; both ask the server.
    if (age > 0.0 && age < 1.0) {
      log->Write(u"Not checking, ttl is still not expired");
      log->Leave(u"CInetSyncPerformer::Login() = %i", 1);
      return 1;
    }
  }
  InetSyncRequest request;
  request.method = u"login";
  request.login = login;
  request.password = password;
  request.additionalParams = u"";
  CString message;
  BOOL result = PostForm(CreateURLEncodedFile(request), proxyUser, proxyPassword, true,
                         [&](CTextFile* response) { return HasServiceSucceeded(response, &message); });
  if (result) {
    if (host != nullptr) {
      // The time stored was taken before the request, so the wait for the server counts towards
      // the day.
      host->SetLastLogonTime(now);
    } else {
      g_lastLogon.store(now);
    }
    // `quiet` holds back only the server's message; errors are still shown.
    if (!message.IsEmpty() && !quiet) {
      ShowMessage(message, MB_OK | MB_ICONINFORMATION, LoadText(IDS_INET_SERVER_MESSAGE_CAPTION));
    }
  }
  log->Leave(u"CInetSyncPerformer::Login() = %i", result);
  return result;
}

// Null stands both for a failed request and for an answer without a usable file, and the log shows
// E_FAIL for either.
std::unique_ptr<CInetSyncDataFiles> CInetSyncPerformer::GetFileList(LPCTSTR login, LPCTSTR password,
                                                                    LPCTSTR proxyUser, LPCTSTR proxyPassword) {
  CLog* log = GetLog();
  log->Enter(u"CInetSyncPerformer::GetFileList()");
  InetSyncRequest request;
  request.method = u"getuserfilelist";
  request.login = login;
  request.password = password;
  request.additionalParams = u"";
  std::unique_ptr<CInetSyncDataFiles> files;
  BOOL result = PostForm(CreateURLEncodedFile(request), proxyUser, proxyPassword, true, [&](CTextFile* response) {
    CString message;
    if (!HasServiceSucceeded(response, &message)) return 0;
    // The list has to be read inside the evaluator, because PostForm deletes the response as soon
    // as this returns.
    files = ReadDataFiles(response);
    return 1;
  });
  log->Leave(u"CInetSyncPerformer::GetFileList() = 0x%.8x", static_cast<unsigned>(result && files ? S_OK : E_FAIL));
  return files;
}

std::unique_ptr<CInetSyncDataFiles> CInetSyncPerformer::ReadDataFiles(CTextFile* response) {
  std::unique_ptr<CInetSyncDataFiles> files;
  std::unique_ptr<CCsvDataset> list(CDBUpdater::GetDataset(response, u"DataFiles"));
  while (list && list->ReadRecord()) {
    auto file = std::make_unique<CInetSyncDataFile>();
    // A record without Uid or Name is skipped and reading goes on. As the vector is created for
    // the first good record, a list that is not null has at least one file.
    if (!file->FromRow(*list)) continue;
    if (!files) files = std::make_unique<CInetSyncDataFiles>();
    files->push_back(std::move(file));
  }
  return files;
}

void CInetSyncPerformer::ReleaseSyncSession(LPCTSTR login, LPCTSTR password, const CInetSyncDataFile& serverFile,
                                            CInetSyncItem*, LPCTSTR sessionId) {
  CLog* log = GetLog();
  log->Enter(u"CInetSyncPerformer::ReleaseSyncSession()");
  InetSyncRequest request;
  request.method = u"releasesyncsession";
  request.login = login;
  request.password = password;
  request.additionalParams = u"";
  request.fileUID = serverFile.Uid;
  request.newerThan = 0;
  request.sessionID = sessionId;
  // The outcome is not judged: the evaluator accepts any answer unread, and a transport error is
  // not shown.
  PostForm(CreateURLEncodedFile(request), nullptr, nullptr, false, [](CTextFile*) { return 1; });
  log->Leave(u"CInetSyncPerformer::ReleaseSyncSession()");
}

BOOL CInetSyncPerformer::IsServerReady() {
  CLog* log = GetLog();
  log->Enter(u"CInetSyncPerformer::IsServerReady()");
  // The status text comes from the sync server itself, over the same kind of
  // connection as the sync (HTTPS with its checks unless plain HTTP was chosen).
  std::unique_ptr<CIHttpTransport> transport = m_pTransport->CreateTransport(m_pTransport->GetHost(), kStatusPath);
  // Scheme and port are copied to a separate transport, which leaves the script path, method and
  // timeout of the main one as they are.
  transport->SetSecure(m_pTransport->IsSecure());
  transport->SetPort(m_pTransport->GetPort());
  transport->SetMethod(u"GET");
  transport->SetMultipart(FALSE);
  transport->SetTimeout(kStatusTimeout);
  CString status;
  if (transport->Submit(nullptr)) {
    CTextFile file(transport->GetResponseFileName(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                   FILE_ATTRIBUTE_NORMAL);
    if (file.IsOpen() && file.GetSize() > 0) {
      file.SetUTF8(TRUE);
      LPTSTR line = nullptr;
      while (file.ReadLine(&line) > 0) {
        status += line;
        delete[] line;
        // ReadLine hands over a new array for each line. Resetting the pointer keeps the delete
        // after the loop from freeing the same line twice.
        line = nullptr;
      }
      delete[] line;
    }
  }
  transport->DeleteResponseFile();
  // Any text means the server is not ready and is shown to the user. An empty page, an unreadable
  // response or a failed request counts as ready, so a missing status page does not hold up the
  // sync.
  BOOL ready = status.IsEmpty();
  if (!ready) {
    log->Error(u"%s", status.GetString());
    ShowMessage(status, MB_OK | MB_ICONSTOP);
  }
  log->Leave(u"CInetSyncPerformer::IsServerReady() = %i", ready);
  return ready;
}
