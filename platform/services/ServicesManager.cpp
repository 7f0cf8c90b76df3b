/*
 * Packs each service call into a fixed-size block, sends it to the host's window and turns the
 * signed answer into a handle or a last error. ActivateService gets the window from
 * FindOrStartHost, which may launch the host and wait for it; the other two calls only look for a
 * running host. Once the arguments are accepted and a host is found, all three go through Request.
 * The registry helpers are public because the host uses them too, so both sides work from the same
 * install folder.
 */
#include "platform/services/ServicesManager.h"

#include "platform/base/HResult.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "platform/system/Process.h"
#include "platform/system/Registry.h"
#include "platform/system/Wait.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

constexpr LPCTSTR kInstallKey = u"SOFTWARE\\Apps\\Quendrix PocketPC Edition";
constexpr LPCTSTR kHostProgram = u"services.exe";
constexpr UINT kSendTimeoutMs = 30000;
constexpr int kStartWaitMs = 10000;

// The host's window; starts the host program from the install folder when
// it does not run.
HWND FindOrStartHost() {
  HWND host = FindWindow(SERVICES_HOST_WINDOW_CLASS, nullptr);
  if (host != nullptr) return host;
  std::u16string folder = ServicesInstallDir();
  if (folder.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  std::u16string program = folder + kHostProgram;
  // CreateProcess takes a pointer to writable text here, which a string constant could not give.
  std::u16string commandLine;
  PROCESS_INFORMATION info = {};
  if (!CreateProcess(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                     &info)) {
    return nullptr;
  }
  // Only the process handle is needed, to notice an early exit while waiting.
  CloseHandle(info.hThread);
  // Up to 1000 rounds of 10 ms; the wait on the process doubles as the pause between two looks.
  for (int waited = 0; waited < kStartWaitMs; waited += 10) {
    host = FindWindow(SERVICES_HOST_WINDOW_CLASS, nullptr);
    if (host != nullptr) break;
    if (WaitForSingleObject(info.hProcess, 10) == WAIT_OBJECT_0) break;  // it gave up (another host won)
  }
  // The other host's window may have appeared after this round's look and before the process
  // ended, so look once more.
  if (host == nullptr) host = FindWindow(SERVICES_HOST_WINDOW_CLASS, nullptr);
  CloseHandle(info.hProcess);
  if (host == nullptr) SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
  return host;
}

// One request to the host; the handle, or 0 with the last error.
LRESULT Request(HWND host, ULONG_PTR code, std::vector<BYTE>& block) {
  // FindOrStartHost has already left the reason in the last error, so it is not overwritten here.
  if (host == nullptr) return 0;
  COPYDATASTRUCT data = {code, static_cast<DWORD>(block.size()), block.data()};
  DWORD_PTR answer = 0;
  if (!SendMessageTimeout(host, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, kSendTimeoutMs,
                          &answer)) {
    return 0;
  }
  // The reply crosses the process border as 32 bits.
  const LONG result = static_cast<LONG>(answer);
  // The sign tells the two kinds of answer apart: 0xFFFFFBE0 is -1056, so the last error becomes
  // 1056. Zero is neither a handle nor an error and is reported as ERROR_INVALID_FUNCTION.
  if (result <= 0) {
    SetLastError(result == 0 ? ERROR_INVALID_FUNCTION : static_cast<DWORD>(-result));
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return result;
}

// A name copied into a zero-filled 260-unit field; false when it does not fit.
bool PutName(std::vector<BYTE>& block, size_t offset, LPCWSTR name) {
  if (name == nullptr) return false;
  const size_t length = std::char_traits<char16_t>::length(name);
  // At least one zero unit must remain, because the host refuses an unterminated field: 259 units
  // fit, 260 do not. The terminator comes from the caller's zero-filled block.
  if (length == 0 || length >= SERVICES_NAME_UNITS) return false;
  std::memcpy(block.data() + offset, name, length * sizeof(char16_t));
  return true;
}

}  // namespace

bool ReadRegistryText(HKEY key, LPCTSTR name, std::u16string& value) {
  // One unit more than the size offered to the query, so the text ends in a zero even if it was
  // stored without one.
  char16_t buffer[MAX_PATH + 1] = {};
  DWORD type = 0;
  DWORD size = MAX_PATH * sizeof(char16_t);
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  value = buffer;
  return !value.empty();
}

std::u16string ServicesInstallDir() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  std::u16string folder;
  // The second name is tried when the first is absent, empty or not text.
  if (!ReadRegistryText(key, u"InstallDir", folder)) ReadRegistryText(key, u"InstlDir", folder);
  RegCloseKey(key);
  // Lets callers append a file name directly; an empty folder stays empty so that they can still
  // detect the failure.
  if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
  return folder;
}

void RegisterServicesManager() {
  RegisterBuiltinLibrary(u"coredll.dll", {{"ActivateService", AsFarProc(&ActivateService)},
                                          {"GetServiceHandle", AsFarProc(&GetServiceHandle)},
                                          {"DeregisterService", AsFarProc(&DeregisterService)}});
}

}  // namespace platform

HANDLE ActivateService(LPCWSTR serviceName, DWORD context) {
  // The context takes bytes 0 to 3 and the name starts at 4, 524 bytes in all; the host refuses
  // any other size.
  std::vector<BYTE> block(platform::SERVICES_ACTIVATE_SIZE, 0);
  std::memcpy(block.data(), &context, sizeof(context));
  // Checked before the host is looked for, so a bad name does not start a process.
  if (!platform::PutName(block, 4, serviceName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HWND host = platform::FindOrStartHost();
  return reinterpret_cast<HANDLE>(platform::Request(host, platform::SERVICES_ACTIVATE, block));
}

HANDLE GetServiceHandle(LPCWSTR deviceName, LPWSTR dllName, DWORD* size) {
  // Done before any check, so the buffer holds "" on failure too; one unit of room is enough.
  if (dllName != nullptr && size != nullptr && *size > 0) dllName[0] = 0;
  std::vector<BYTE> block(platform::SERVICES_GET_HANDLE_SIZE, 0);
  if (!platform::PutName(block, 0, deviceName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HWND host = FindWindow(platform::SERVICES_HOST_WINDOW_CLASS, nullptr);
  if (host == nullptr) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(platform::Request(host, platform::SERVICES_GET_HANDLE, block));
}

BOOL DeregisterService(HANDLE service) {
  const auto value = reinterpret_cast<intptr_t>(service);
  // Request yields positive 32-bit signed numbers only, so null, INVALID_HANDLE_VALUE (-1) and
  // larger values cannot be service handles. This also keeps the cast to DWORD below from cutting
  // off bits.
  if (value <= 0 || value > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::vector<BYTE> block(platform::SERVICES_DEREGISTER_SIZE, 0);
  const DWORD handle = static_cast<DWORD>(value);
  std::memcpy(block.data(), &handle, sizeof(handle));
  HWND host = FindWindow(platform::SERVICES_HOST_WINDOW_CLASS, nullptr);
  if (host == nullptr) {
    // Without a host no instance runs, so the handle cannot be valid.
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return platform::Request(host, platform::SERVICES_DEREGISTER, block) != 0 ? TRUE : FALSE;
}
