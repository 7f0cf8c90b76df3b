/*
 * Turns tables of registry keys into registry writes and deletions. RunRegistrarScript walks a
 * table, expands the variables in each path, and either writes the key through WriteKey or deletes
 * it. RegisterTypeLibrary builds such a table from a type library's description and runs it
 * through the same path, while UnregisterTypeLibrary deletes the top keys directly. Registry
 * errors travel upwards as HRESULTs; text that cannot be expanded becomes ERROR_INVALID_DATA.
 */
#include "platform/com/Registrar.h"

#include "platform/base/Guid.h"

namespace platform {
namespace {

HRESULT FromWin32(LONG error) { return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error); }

// Replaces %NAME% by its variable; false for an unknown name or a lone '%'.
bool Expand(const std::u16string& text, const std::map<std::u16string, std::u16string>& variables,
            std::u16string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') {
      out->push_back(text[i]);
      continue;
    }
    // With MODULE set to "C:\a.dll", "%MODULE%,1" becomes "C:\a.dll,1". In "%%" the closing sign
    // follows at once, the name is empty, and one '%' is written.
    size_t end = text.find(u'%', i + 1);
    if (end == std::u16string::npos) return false;
    std::u16string name = text.substr(i + 1, end - i - 1);
    if (name.empty()) {
      out->push_back(u'%');
    } else {
      auto found = variables.find(name);
      if (found == variables.end()) return false;
      *out += found->second;
    }
    // Continues after the closing '%'; the loop's own increment steps over it.
    i = end;
  }
  return true;
}

bool HasSubKeys(HKEY root, const std::u16string& path) {
  HKEY key = nullptr;
  // A key that is missing or cannot be opened counts as having no subkeys, so the caller goes on
  // to the deletion and judges its error there.
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD subKeys = 0;
  RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr);
  RegCloseKey(key);
  return subKeys > 0;
}

HRESULT WriteKey(HKEY root, const std::u16string& path, const std::vector<RegistrarValue>& values,
                 const std::map<std::u16string, std::u16string>& variables) {
  HKEY key = nullptr;
  LONG error = RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (error != ERROR_SUCCESS) return FromWin32(error);
  HRESULT hr = S_OK;
  for (const RegistrarValue& value : values) {
    // A null name addresses the key's default value.
    LPCTSTR name = value.name.empty() ? nullptr : value.name.c_str();
    if (value.type == REG_DWORD) {
      error = RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value.number), sizeof(DWORD));
    } else {
      std::u16string text;
      if (!Expand(value.text, variables, &text)) {
        // Leaves the loop instead of returning, so that the key is still closed below. Values
        // written before this one stay.
        hr = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        break;
      }
      // The size is in bytes and includes the terminator: "abc" is stored as (3 + 1) * 2 = 8
      // bytes.
      error = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    }
    if (error != ERROR_SUCCESS) {
      hr = FromWin32(error);
      break;
    }
  }
  RegCloseKey(key);
  return hr;
}

std::u16string GuidText(REFGUID guid) {
  // The braced form takes 38 characters and a terminator, so 40 is enough.
  TCHAR text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

std::u16string VersionText(WORD major, WORD minor) {
  std::string text = std::to_string(major) + "." + std::to_string(minor);
  return std::u16string(text.begin(), text.end());
}

}  // namespace

HRESULT RunRegistrarScript(std::span<const RegistrarKey> script, bool bRegister,
                           const std::map<std::u16string, std::u16string>& variables) {
  if (bRegister) {
    for (const RegistrarKey& entry : script) {
      std::u16string path;
      if (!Expand(entry.path, variables, &path)) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
      // The result is ignored because the key may not exist yet. As the whole subtree goes, a
      // replaced key must stand before its children in the table, or it would wipe what they had
      // just written.
      if (entry.handling == RegistrarHandling::kReplaced) RegDeleteKey(entry.root, path.c_str());
      HRESULT hr = WriteKey(entry.root, path, entry.values, variables);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  HRESULT result = S_OK;
  // Going backwards removes the script's own children first, so subkeys that HasSubKeys still
  // finds under a normal key were kept, added by others or could not be deleted.
  for (auto it = script.rbegin(); it != script.rend(); ++it) {
    std::u16string path;
    if (!Expand(it->path, variables, &path)) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    if (it->handling == RegistrarHandling::kKept) continue;
    if (it->handling == RegistrarHandling::kNormal && HasSubKeys(it->root, path)) continue;
    LONG error = RegDeleteKey(it->root, path.c_str());
    // A failed deletion does not stop the loop: the remaining keys are still tried and the first
    // error is the one reported.
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND && SUCCEEDED(result)) result = FromWin32(error);
  }
  return result;
}

HRESULT RegisterTypeLibrary(const TypeLibraryDescription& library, const std::u16string& modulePath) {
  std::u16string base = u"TypeLib\\" + GuidText(library.libid) + u"\\" + VersionText(library.major, library.minor);
  std::string lcid = std::to_string(library.lcid);
  // Keeps the trailing backslash: "C:\app\x.dll" gives "C:\app\". Without a backslash npos + 1
  // wraps to 0 and the folder is empty.
  std::u16string folder = modulePath.substr(0, modulePath.rfind(u'\\') + 1);
  std::vector<RegistrarKey> script = {
      {HKEY_CLASSES_ROOT, base, RegistrarHandling::kNormal, {DefaultText(library.helpString)}},
      {HKEY_CLASSES_ROOT, base + u"\\FLAGS", RegistrarHandling::kNormal, {DefaultText(u"0")}},
      {HKEY_CLASSES_ROOT, base + u"\\HELPDIR", RegistrarHandling::kNormal, {DefaultText(folder)}},
      {HKEY_CLASSES_ROOT, base + u"\\" + std::u16string(lcid.begin(), lcid.end()) + u"\\win32",
       RegistrarHandling::kNormal, {DefaultText(modulePath)}},
  };
  for (const TypeLibraryInterface& face : library.interfaces) {
    std::u16string key = u"Interface\\" + GuidText(face.iid);
    script.push_back({HKEY_CLASSES_ROOT, key, RegistrarHandling::kReplaced, {DefaultText(face.name)}});
    // The automation marshaller, as for every dual interface of a type library.
    script.push_back({HKEY_CLASSES_ROOT, key + u"\\ProxyStubClsid32", RegistrarHandling::kNormal,
                      {DefaultText(u"{00020424-0000-0000-C000-000000000046}")}});
    script.push_back({HKEY_CLASSES_ROOT, key + u"\\TypeLib", RegistrarHandling::kNormal,
                      {DefaultText(GuidText(library.libid)),
                       RegistrarValue{u"Version", REG_SZ, VersionText(library.major, library.minor), 0}}});
  }
  // Paths hold no variables; the texts are taken as they stand.
  for (RegistrarKey& key : script) {
    for (RegistrarValue& value : key.values) {
      std::u16string escaped;
      for (char16_t c : value.text) {
        // Doubling each '%' cancels out in Expand: a help string "50% off" becomes "50%% off" here
        // and is written as "50% off". Without it a lone '%' would fail the registration.
        escaped.push_back(c);
        if (c == u'%') escaped.push_back(u'%');
      }
      value.text = escaped;
    }
  }
  return RunRegistrarScript(script, true, {});
}

HRESULT UnregisterTypeLibrary(const TypeLibraryDescription& library) {
  // The path stops at the library id, so every version registered below it goes too.
  LONG error = RegDeleteKey(HKEY_CLASSES_ROOT, (u"TypeLib\\" + GuidText(library.libid)).c_str());
  for (const TypeLibraryInterface& face : library.interfaces) {
    // Results are not collected here; only the TypeLib deletion decides the answer.
    RegDeleteKey(HKEY_CLASSES_ROOT, (u"Interface\\" + GuidText(face.iid)).c_str());
  }
  return error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND ? S_OK : FromWin32(error);
}

}  // namespace platform
