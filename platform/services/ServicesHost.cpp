/*
 * Keeps the list of running service libraries and turns each request block into an operation on
 * it. HandleRequest checks the block's size, copies its fields out and passes them to Activate,
 * GetHandle or Deregister, which answer a positive number or a negated error. Activate adds to
 * m_instances only after the library's _Init has succeeded; Deregister takes the entry out and
 * puts its module into m_retired. The modules stay loaded until the owner calls
 * FreeRetiredLibraries or destroys the object.
 */
#include "platform/services/ServicesHost.h"

#include "platform/base/HResult.h"
#include "platform/base/Utf.h"
#include "platform/services/ServicesManager.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"

#include <cstring>

namespace {

constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;
constexpr DWORD ERROR_SERVICE_ALREADY_RUNNING = 1056;
constexpr DWORD ERROR_SERVICE_DISABLED = 1058;

using ServiceEntry = DWORD (*)(DWORD);

// A zero-terminated name from a fixed field; "" when the field has no zero.
std::u16string NameField(const BYTE* field, size_t units) {
  // Copied as bytes because the field may not be aligned for char16_t. With 260 units the longest
  // name is 259; an unterminated field becomes "", which Activate refuses and GetHandle never
  // matches.
  std::u16string name(units, 0);
  std::memcpy(name.data(), field, units * sizeof(char16_t));
  const size_t end = name.find(u'\0');
  if (end == std::u16string::npos) return {};
  name.resize(end);
  return name;
}

bool ReadDword(HKEY key, LPCTSTR name, DWORD& value) {
  DWORD type = 0;
  DWORD size = sizeof(value);
  return RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
         type == REG_DWORD;
}

// A library name that can only name a file inside the install folder.
bool IsPlainFileName(const std::u16string& name) {
  // The colon is refused as well as the separators, so "c:a.dll" fails just as "sub\a.dll" does.
  return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"\\/:") == std::u16string::npos;
}

// A prefix is three letters or digits (it becomes part of the entry names).
bool IsValidPrefix(const std::u16string& prefix) {
  if (prefix.size() != 3) return false;
  // Only ASCII passes, so the prefix stays three bytes long when FindEntry converts it to UTF-8.
  for (char16_t c : prefix) {
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) return false;
  }
  return true;
}

// "VBQ" with "_Init" looks up "VBQ_Init"; null when the library does not export it. The cast
// relies on the export taking and returning one DWORD.
ServiceEntry FindEntry(HMODULE module, const std::u16string& prefix, const char* suffix) {
  std::string name = platform::Utf16ToUtf8(prefix) + suffix;
  return reinterpret_cast<ServiceEntry>(GetProcAddress(module, name.c_str()));
}

}  // namespace

CServicesHost::~CServicesHost() {
  // Must come first: it fills m_retired, which the next call empties.
  DeregisterAll();
  FreeRetiredLibraries();
}

LRESULT CServicesHost::HandleRequest(const COPYDATASTRUCT* data) {
  // A null pointer passes only with a size of 0, and the size checks below then refuse it before
  // the bytes are touched.
  if (data == nullptr || (data->cbData > 0 && data->lpData == nullptr)) {
    return platform::ServicesFailure(ERROR_INVALID_PARAMETER);
  }
  const auto* bytes = static_cast<const BYTE*>(data->lpData);
  switch (data->dwData) {
    case platform::SERVICES_ACTIVATE: {
      if (data->cbData != platform::SERVICES_ACTIVATE_SIZE) return platform::ServicesFailure(ERROR_INVALID_DATA);
      DWORD context = 0;
      std::memcpy(&context, bytes, sizeof(context));
      return Activate(NameField(bytes + 4, platform::SERVICES_NAME_UNITS), context);
    }
    case platform::SERVICES_GET_HANDLE:
      if (data->cbData != platform::SERVICES_GET_HANDLE_SIZE) return platform::ServicesFailure(ERROR_INVALID_DATA);
      return GetHandle(NameField(bytes, platform::SERVICES_NAME_UNITS));
    case platform::SERVICES_DEREGISTER: {
      if (data->cbData != platform::SERVICES_DEREGISTER_SIZE) return platform::ServicesFailure(ERROR_INVALID_DATA);
      DWORD handle = 0;
      std::memcpy(&handle, bytes, sizeof(handle));
      return Deregister(handle);
    }
    default:
      return platform::ServicesFailure(ERROR_INVALID_FUNCTION);
  }
}

LRESULT CServicesHost::Activate(const std::u16string& serviceName, DWORD context) {
  // A separator would make the joined path reach a key deeper than one level below "Services".
  if (serviceName.empty() || serviceName.find_first_of(u"\\/") != std::u16string::npos) {
    return platform::ServicesFailure(ERROR_INVALID_NAME);
  }
  HKEY key = nullptr;
  const std::u16string keyPath = u"Services\\" + serviceName;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return platform::ServicesFailure(ERROR_SERVICE_DOES_NOT_EXIST);
  }
  std::u16string dll;
  std::u16string prefix;
  // These defaults stand when the key has no such value: index 0, and a service without "Keep"
  // counts as enabled.
  DWORD index = 0;
  DWORD keep = 1;
  const bool complete = platform::ReadRegistryText(key, u"Dll", dll) && platform::ReadRegistryText(key, u"Prefix", prefix);
  ReadDword(key, u"Index", index);
  ReadDword(key, u"Keep", keep);
  // Closed before the results are judged, so none of the returns below has to do it.
  RegCloseKey(key);
  if (!complete) return platform::ServicesFailure(ERROR_SERVICE_DOES_NOT_EXIST);
  if (keep == 0) return platform::ServicesFailure(ERROR_SERVICE_DISABLED);
  if (!IsPlainFileName(dll) || !IsValidPrefix(prefix) || index > 9) {
    return platform::ServicesFailure(ERROR_INVALID_NAME);
  }
  // The check above holds index to one digit, so '0' + index is a digit too: "VBQ" and 3 give
  // "VBQ3:".
  const std::u16string deviceName = prefix + char16_t(u'0' + index) + u":";
  // Looked up before the library is loaded, so a second request for a running name does not call
  // _Init again. Case is ignored: "vbq0:" and "VBQ0:" are the same instance.
  for (const Instance& running : m_instances) {
    if (platform::CompareNoCase(running.deviceName, deviceName) == 0) {
      return platform::ServicesFailure(ERROR_SERVICE_ALREADY_RUNNING);
    }
  }
  const std::u16string folder = platform::ServicesInstallDir();
  if (folder.empty()) return platform::ServicesFailure(ERROR_PATH_NOT_FOUND);
  const std::u16string path = folder + dll;
  HMODULE module = LoadLibrary(path.c_str());
  if (module == nullptr) return platform::ServicesFailure(GetLastError());
  ServiceEntry init = FindEntry(module, prefix, "_Init");
  if (init == nullptr) {
    // Until the instance is stored, each failing path must release the module itself, since
    // nothing else remembers it.
    FreeLibrary(module);
    return platform::ServicesFailure(ERROR_PROC_NOT_FOUND);
  }
  // Zero means failure; any other value belongs to the service and is kept to be handed back to
  // _Deinit.
  const DWORD initResult = init(context);
  if (initResult == 0) {
    FreeLibrary(module);
    return platform::ServicesFailure(ERROR_DLL_INIT_FAILED);
  }
  Instance instance;
  // Counts up from 1 and is not set back when a service stops, so an old handle does not come to
  // mean a newer instance.
  instance.handle = m_nextHandle++;
  instance.deviceName = deviceName;
  instance.prefix = prefix;
  instance.module = module;
  instance.initResult = initResult;
  m_instances.push_back(instance);
  return static_cast<LRESULT>(instance.handle);
}

LRESULT CServicesHost::GetHandle(const std::u16string& deviceName) const {
  for (const Instance& running : m_instances) {
    if (platform::CompareNoCase(running.deviceName, deviceName) == 0) return static_cast<LRESULT>(running.handle);
  }
  return platform::ServicesFailure(ERROR_SERVICE_DOES_NOT_EXIST);
}

LRESULT CServicesHost::Deregister(DWORD handle) {
  for (auto it = m_instances.begin(); it != m_instances.end(); ++it) {
    if (it->handle != handle) continue;
    // Copied and erased before _Deinit runs: that code may cause another request to this object,
    // which could change m_instances and invalidate the iterator. The instance can also no longer
    // be found or stopped twice.
    Instance instance = *it;
    m_instances.erase(it);
    // A library without _Deinit is still retired.
    if (ServiceEntry deinit = FindEntry(instance.module, instance.prefix, "_Deinit")) deinit(instance.initResult);
    m_retired.push_back(instance.module);
    return 1;
  }
  return platform::ServicesFailure(ERROR_INVALID_HANDLE);
}

// Stops the services in reverse order of activation.
void CServicesHost::DeregisterAll() {
  while (!m_instances.empty()) Deregister(m_instances.back().handle);
}

void CServicesHost::FreeRetiredLibraries() {
  std::vector<HMODULE> retired;
  // Swapped out first, so modules retired while a library unloads go into the emptied member and
  // do not disturb this loop. A library loaded for two instances is listed twice, and each entry
  // releases one load.
  retired.swap(m_retired);
  for (HMODULE module : retired) FreeLibrary(module);
}
