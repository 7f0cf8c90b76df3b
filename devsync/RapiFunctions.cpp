/*
 * Answers the desktop's remote calls by parsing the input, doing the work and packing the outcome
 * into an output buffer. The file operations go through RunUtility, which writes a request file,
 * starts a separate process with a verb, waits for it and reads the response from the same file.
 * Each verb has its own response layout, so the result line constants and the indexes that callers
 * pass to TextAt and NumberAt must change together. The change query first asks within this
 * process and starts the utility just when that gives neither an answer nor a refusal.
 */
#include "devsync/RapiFunctions.h"

#include "devsync/AppHelper.h"
#include "devsync/DatasetCheck.h"
#include "devsync/RapiBuffers.h"
#include "devsync/SyncFolder.h"
#include "devsync/SyncGlobals.h"
#include "devsync/SyncObjHandler.h"
#include "devsync/SyncStore.h"
#include "devsync/UtilFiles.h"
#include "devsync/UtilWorkers.h"
#include "platform/com/ComInit.h"
#include "platform/system/DeviceInfo.h"
#include "platform/system/ErrorText.h"
#include "platform/system/File.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Process.h"
#include "platform/system/SpecialFolders.h"
#include "platform/system/Wait.h"
#include "storage/MainLog.h"
#include "vorbel/NotifyProtocol.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// In milliseconds, one hour by default. Atomic because SetUtilityTimeout may run while another
// thread starts a wait.
std::atomic<DWORD> g_utilityTimeout{3600000};

// The message comes from the C heap and is freed here; without a message the text is empty.
CString SystemText(HRESULT hr) {
  std::unique_ptr<TCHAR, decltype(&std::free)> text(HeapErrorText(hr), &std::free);
  return text ? OneLine(text.get()) : CString();
}

CString StampText(LONGLONG stamp) {
  CString text;
  text.Format(u"%I64i", stamp);
  return text;
}

// One run of the utility: the request, the process, the response.
struct CUtilityRun {
  HRESULT hr = S_OK;  // the run's own: the request, the process, the response file
  CString error;
  std::vector<CString> response;
  HRESULT result = S_OK;  // the operation's: the response's HRESULT line, else hr
};

// The line of each verb's response that holds the operation's HRESULT.
constexpr size_t kCreateResultLine = 0;
// The lines of this response are the changed flag, the current stamp, the HRESULT and the error
// text.
constexpr size_t kCheckResultLine = 2;
// The lines here are the new stamp, the HRESULT and the error text.
constexpr size_t kGetResultLine = 1;
// The HRESULT comes first, then the error text.
constexpr size_t kApplyResultLine = 0;

// Runs vbqutil with `verb` for a request of the data file and the verb's
// further lines, and reads the response when the run succeeded. A response
// that does not reach its HRESULT line, or whose first line or HRESULT line is
// not a number, is a failure: the request left unread by a utility that
// crashed, or a response cut short by the utility's end (it is written line
// by line), which does not tell the outcome.
CUtilityRun RunUtility(LPCTSTR verb, const CString& dataFile, const std::vector<CString>& furtherLines,
                       const CString& datasetToDelete, size_t resultLine) {
  CLog* log = GetSyncLog();
  CUtilityRun run;
  CString request = MakeTempFileName(u"VBQ");
  log->Write(u"Request file: '%s'", request.GetString());
  // The data file, this library's path and the request's own path come first for each verb; the
  // verb's further lines follow from index 3.
  std::vector<CString> lines = {dataFile, GetSyncModulePath(), request};
  lines.insert(lines.end(), furtherLines.begin(), furtherLines.end());
  run.hr = request.IsEmpty() ? HRESULT_FROM_WIN32(GetLastError()) : WriteUtilLines(request, lines);
  if (FAILED(run.hr)) {
    log->Error(u"Unable to create input params file, hr = 0x%.8x.", run.hr);
  } else {
    TCHAR windows[MAX_PATH + 1] = {};
    SHGetSpecialFolderPath(nullptr, windows, CSIDL_WINDOWS, FALSE);
    CString program = CString(windows) + u"\\VBQUtil.exe";
    CString commandLine;
    // The program is passed to CreateProcess on its own, so the command line starts with the verb.
    // The quotes keep a request path with spaces in one piece.
    commandLine.Format(u"%s \"%s\"", verb, request.GetString());
    PROCESS_INFORMATION process{};
    if (!CreateProcess(program, commandLine.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                       &process)) {
      run.hr = HRESULT_FROM_WIN32(GetLastError());
      log->Error(u"Unable to spawn, hr = 0x%.8x.", run.hr);
    } else {
      log->Write(u"Waiting for the process to finish...");
      if (WaitForSingleObject(process.hProcess, g_utilityTimeout.load()) == WAIT_TIMEOUT) {
        // A utility that is still at work is stopped: its files are not read
        // half-written, nor deleted under it.
        TerminateProcess(process.hProcess, static_cast<UINT>(E_FAIL));
        // TerminateProcess can return before the process is gone. Waiting for its end keeps the
        // deletions below from meeting files it still holds open.
        WaitForSingleObject(process.hProcess, INFINITE);
        run.hr = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
      } else {
        DWORD exitCode = 0;
        // The exit code is the utility's HRESULT. After an access violation run.hr stays a
        // success, so the response decides: a complete one still counts, while an unread request
        // starts with the data file's path, which is no number, and becomes E_FAIL.
        if (GetExitCodeProcess(process.hProcess, &exitCode) && exitCode != EXCEPTION_ACCESS_VIOLATION) {
          run.hr = static_cast<HRESULT>(exitCode);
        }
      }
      log->Write(u"The process finished, exit code = 0x%.8x.", run.hr);
      CloseHandle(process.hProcess);
      if (process.hThread != nullptr) CloseHandle(process.hThread);
    }
  }
  // Done on success and failure alike, even when the utility did not start, so a caller cannot try
  // again with the same dataset. It must come after the wait, as the utility reads this file.
  if (!datasetToDelete.IsEmpty()) DeleteFile(datasetToDelete);
  run.result = run.hr;
  if (SUCCEEDED(run.hr)) {
    HRESULT openError = S_OK;
    LONGLONG first = 0;
    LONGLONG result = 0;
    // The size test comes first because the index is used right after it. For the change query the
    // result line is 2, so a response cut off after two lines is refused.
    if (!ReadUtilLines(request, &run.response, &openError)) {
      run.hr = run.result = openError;
      log->Error(u"Unable to open the file with results, hr = 0x%.8x.", run.hr);
    } else if (run.response.size() <= resultLine || !ParseUtilNumber(run.response.front(), &first) ||
               !ParseUtilNumber(run.response[resultLine], &result)) {
      // Emptied so that the callers' TextAt and NumberAt give their defaults instead of pieces of
      // a broken response.
      run.response.clear();
      run.hr = run.result = E_FAIL;
      log->Error(u"The utility left no response.");
    } else {
      // Keeps the low 32 bits: 2147942405 becomes 0x80070005, a failure code.
      run.result = static_cast<HRESULT>(result);
    }
    log->Write(u"Done reading out file.");
  }
  // Deleted last, since the response has been read from this same file.
  if (!request.IsEmpty()) DeleteFile(request);
  return run;
}

// TRUE for a file that exists and holds no byte.
bool IsEmptyFile(const CString& path) {
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that does not open is not called empty, so the caller does not delete it.
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  CloseHandle(file);
  // Both halves count: a file of exactly 4 GB has a low half of 0 and a high half of 1. If the
  // size cannot be read, the low half is 0xFFFFFFFF and the answer is false.
  return low == 0 && high == 0;
}

LONGLONG NumberAt(const std::vector<CString>& lines, size_t index, LONGLONG fallback = 0) {
  LONGLONG value = fallback;
  if (index < lines.size() && ParseUtilNumber(lines[index], &value)) return value;
  // Returns the fallback itself, so it does not matter what a failed parse left in value.
  return fallback;
}

CString TextAt(const std::vector<CString>& lines, size_t index) {
  return index < lines.size() ? lines[index] : CString();
}

// The result's error text: the response's, else the system's message.
CString ErrorText(HRESULT hr, const CString& fromResponse) {
  if (!fromResponse.IsEmpty() || SUCCEEDED(hr)) return fromResponse;
  return SystemText(hr);
}

}  // namespace

// Affects waits that start later; one already running keeps the time it loaded.
void SetUtilityTimeout(DWORD milliseconds) { g_utilityTimeout.store(milliseconds); }

// Asks for the device id twice: first with just the fixed header, to learn the record's size from
// dwSize, then with a buffer of that size. The preset and platform parts are joined into 16 bytes
// and printed in the 8-4-4-4-12 form.
BYTE* RapiGetDeviceID(DWORD* pOutLength) {
  CLog* log = GetSyncLog();
  DEVICE_ID probe{};
  probe.dwSize = sizeof(probe);
  DWORD returned = 0;
  BOOL ok = KernelIoControl(IOCTL_HAL_GET_DEVICEID, nullptr, 0, &probe, sizeof(probe), &returned);
  log->Write(u"First KernelIoControl() = %i, error is 0x%.8x, dwSize: %i, dwBytesReturned: %i", ok, GetLastError(),
             probe.dwSize, returned);
  DWORD size = probe.dwSize;
  if (size < 21) {
    log->Write(u"Wrong buffer size %i", size);
    size = 1024;
  }
  std::vector<BYTE> record(size, 0);
  auto* id = reinterpret_cast<DEVICE_ID*>(record.data());
  id->dwSize = size;
  ok = KernelIoControl(IOCTL_HAL_GET_DEVICEID, nullptr, 0, record.data(), size, &returned);
  log->Write(u"Second KernelIoControl() = %i, error is 0x%.8x", ok, GetLastError());
  BYTE bytes[16] = {};
  DWORD filled = 0;
  // Appends one part of the record, cut to what lies within the record and to the room left in the
  // 16 bytes. A preset part of 10 bytes and a platform part of 12 give 10 and then 6; shorter
  // parts leave zeros at the end.
  auto take = [&](DWORD offset, DWORD count) {
    if (offset >= size) return;
    count = std::min<DWORD>({count, size - offset, 16 - filled});
    std::memcpy(bytes + filled, record.data() + offset, count);
    filled += count;
  };
  // If the second call fails the bytes stay zero, and the desktop gets an id of zeros instead of
  // no output.
  if (ok) {
    take(id->dwPresetIDOffset, id->dwPresetIDBytes);
    take(id->dwPlatformIDOffset, id->dwPlatformIDBytes);
  }
  DWORD first;
  WORD second, third;
  // The first three groups are read as little-endian numbers and the last eight bytes are printed
  // in order, so leading bytes 01 02 03 04 show as 04030201.
  std::memcpy(&first, bytes, 4);
  std::memcpy(&second, bytes + 4, 2);
  std::memcpy(&third, bytes + 6, 2);
  CString text;
  text.Format(u"%.8lX-%.4hX-%.4hX-%.2X%.2X-%.2X%.2X%.2X%.2X%.2X%.2X", first, second, third, bytes[8], bytes[9],
              bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return CRAPIBufferGetDeviceID::Device_GetOutputBuffer(text, pOutLength);
}

BYTE* RapiGetVersions(DWORD* pOutLength) {
  CLog* log = GetSyncLog();
  CString library = GetSyncModulePath();
  if (library.IsEmpty()) return nullptr;
  // Bytes 0 to 3 are for the library, 4 to 7 for the main program and 8 to 11 for the utility. A
  // program that is not found leaves its four bytes 0.
  BYTE versions[12] = {};
  GetModuleVersionBytes(library, versions);
  log->Write(u"Module: %s, version: %i.%i.%i.%i.", library.GetString(), versions[0], versions[1], versions[2],
             versions[3]);
  CString program = GetSiblingModule(library, u"vbq.exe");
  // The second name is tried just when the first is not found beside the library.
  if (program.IsEmpty()) program = GetSiblingModule(library, u"vorbel.exe");
  if (!program.IsEmpty()) {
    log->Write(u"Checking the `%s` version...", program.GetString());
    GetModuleVersionBytes(program, versions + 4);
  }
  TCHAR windows[MAX_PATH + 1] = {};
  if (!SHGetSpecialFolderPath(nullptr, windows, CSIDL_WINDOWS, FALSE)) {
    log->Error(u"Error obtaining Windows folder 0x%.8x", HRESULT_FROM_WIN32(GetLastError()));
  } else {
    GetModuleVersionBytes(CString(windows) + u"\\VBQUtil.exe", versions + 8);
  }
  return CRAPIBufferGetVersions::Device_GetOutputBuffer(versions, pOutLength);
}

BYTE* RapiCreateVBDFile(const BYTE* input, DWORD inLength, DWORD* pOutLength) {
  CRAPIBufferCreateVBDFIle buffer;
  if (!buffer.Device_ParseInputBuffer(input, inLength)) {
    GetSyncLog()->Error(u"Unable to parse input buffer.");
    return nullptr;
  }
  CUtilityRun run = RunUtility(u"createdatabase", buffer.m_strFile, {}, CString(), kCreateResultLine);
  // With a response in hand run.hr is a success, so the utility's error line is passed on as it
  // stands, even if empty.
  CString error = ErrorText(run.hr, TextAt(run.response, 1));
  HRESULT hr = run.result;
  // Without a response the text is the system's message for the failure.
  if (run.response.empty()) error = ErrorText(hr, CString());
  return CRAPIBufferCreateVBDFIle::Device_GetOutputBuffer(hr, error, TextAt(run.response, 2), pOutLength);
}

BYTE* RapiGetHasModifications(const BYTE* input, DWORD inLength, DWORD* pOutLength) {
  CLog* log = GetSyncLog();
  CRAPIBufferHasModifications buffer;
  if (!buffer.Device_ParseInputBuffer(input, inLength)) {
    log->Error(u"Unable to parse input buffer.");
    return nullptr;
  }
  // The in-process query below gets COM initialized on this thread. The result is kept for the
  // matching call at the end.
  HRESULT hrCom = CoInitializeEx(nullptr, 0);
  log->Write(u"CoInitializeEx() = 0x%.8x", hrCom);
  BOOL queried = FALSE;
  HRESULT refusal = S_OK;
  // Starts at the desktop's own stamp and is passed by address to the query, which reports through
  // queried whether it gave an answer.
  LONGLONG current = buffer.m_nNewerThan;
  BOOL changed =
      CVBQSyncFolder::IsFileDirty(buffer.m_strFile, buffer.m_nNewerThan, &current, FALSE, &queried, &refusal);
  BYTE* output;
  if (queried) {
    output = CRAPIBufferHasModifications::Device_GetOutputBuffer(changed, current, S_OK, nullptr, pOutLength);
  } else if (refusal != S_OK) {
    // The program's job has the file, or the program cannot read its
    // counter: not looked at now; the desktop hears why.
    LPCTSTR why = CVBQAppHelper::RefusalText(refusal);
    log->Write(u"%s", why);
    output = CRAPIBufferHasModifications::Device_GetOutputBuffer(FALSE, buffer.m_nNewerThan, refusal, why,
                                                                 pOutLength);
  } else {
    log->Write(u"The data was not queried, use ext process to check for the mods");
    CUtilityRun run = RunUtility(u"checkfilehasmodifications", buffer.m_strFile, {StampText(buffer.m_nNewerThan)},
                                 CString(), kCheckResultLine);
    HRESULT hr = run.result;
    CString error = ErrorText(hr, TextAt(run.response, 3));
    // Just the exact text 1 means changed; with no response the file counts as unchanged and the
    // stamp falls back to the desktop's own.
    changed = !run.response.empty() && run.response[0] == u"1";
    output = CRAPIBufferHasModifications::Device_GetOutputBuffer(
        changed, NumberAt(run.response, 1, buffer.m_nNewerThan), hr, error, pOutLength);
  }
  // S_FALSE is a success too and needs its CoUninitialize. A failed initialization must not be
  // balanced, or it would undo one made by someone else on this thread.
  if (SUCCEEDED(hrCom)) CoUninitialize();
  return output;
}

BYTE* RapiGetModifications(const BYTE* input, DWORD inLength, DWORD* pOutLength) {
  CLog* log = GetSyncLog();
  CRAPIBufferGetModifications buffer;
  if (!buffer.Device_ParseInputBuffer(input, inLength)) {
    log->Error(u"Unable to parse input buffer.");
    return nullptr;
  }
  // The name is chosen here and sent to the utility as a request line; the same path then goes
  // back to the desktop, so a dataset with content is left in place.
  CString dataset = MakeTempFileName(u"VBQ");
  CUtilityRun run = RunUtility(u"getfilemodifications", buffer.m_strFile,
                               {StampText(buffer.m_nNewerThan), dataset, buffer.m_bUTF8 ? u"1" : u"0"}, CString(),
                               kGetResultLine);
  HRESULT hr = run.result;
  CString error = ErrorText(hr, TextAt(run.response, 2));
  // A dataset file that nothing was written into would only be left behind.
  if (!dataset.IsEmpty() && IsEmptyFile(dataset)) {
    log->Write(u"Deleting the empty dataset file '%s'...", dataset.GetString());
    DeleteFile(dataset);
    // An empty path is written as length 0, which tells the desktop that there is no dataset.
    dataset.Empty();
  }
  return CRAPIBufferGetModifications::Device_GetOutputBuffer(dataset, NumberAt(run.response, 0), hr, error,
                                                             pOutLength);
}

BYTE* RapiApplyModifications(const BYTE* input, DWORD inLength, DWORD* pOutLength) {
  CLog* log = GetSyncLog();
  CRAPIBufferApplyModifications buffer;
  if (!buffer.Device_ParseInputBuffer(input, inLength)) {
    log->Error(u"Unable to parse input buffer.");
    return nullptr;
  }
  // The dataset is deleted after its use, wherever it lies: a file that does
  // not read as a dataset (the data file, any other file) is neither applied
  // nor deleted.
  HRESULT check = CheckDatasetFile(buffer.m_strDatasetFile, buffer.m_bUTF8);
  // Must come before RunUtility, which deletes the dataset it is given whatever the outcome.
  if (FAILED(check)) {
    CString error;
    // E_INVALIDARG means the file was opened but its head is no dataset section, so the text names
    // the file. Other codes come from opening it and get the system's message.
    if (check == E_INVALIDARG) {
      error.Format(u"The file '%s' is not a modification dataset.", buffer.m_strDatasetFile.GetString());
    } else {
      error = SystemText(check);
    }
    log->Error(u"The dataset '%s' is refused, hr = 0x%.8x.", buffer.m_strDatasetFile.GetString(), check);
    return CRAPIBufferApplyModifications::Device_GetOutputBuffer(check, error, pOutLength);
  }
  // The dataset path goes in twice: as a request line for the utility to read and as the file to
  // delete after the run.
  CUtilityRun run = RunUtility(u"applyfilemodifications", buffer.m_strFile,
                               {StampText(buffer.m_nLastSync), buffer.m_strDatasetFile, buffer.m_bUTF8 ? u"1" : u"0"},
                               buffer.m_strDatasetFile, kApplyResultLine);
  HRESULT hr = run.result;
  CString error = ErrorText(hr, TextAt(run.response, 1));
  return CRAPIBufferApplyModifications::Device_GetOutputBuffer(hr, error, pOutLength);
}
