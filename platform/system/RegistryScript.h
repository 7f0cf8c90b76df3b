// A registry script: the keys and values an installer writes, kept as text
// and applied to the registry (by the utility, or by the main program at its
// first start). Parsing checks the whole script before anything is applied.
//
// Format (UTF-8, one item a line; a UTF-8 byte-order mark is skipped):
//
//   ; a comment (also '#'); blank lines are ignored
//   [HKEY_LOCAL_MACHINE\Services\VBQRem]   open the key, creating it as needed
//   [-HKEY_CLASSES_ROOT\CLSID\{...}]        delete the key and all below it
//   "Dll"="VBQRemindSvc.dll"                REG_SZ
//   @="default value"                       the key's default (unnamed) value
//   "Order"=dword:00000009                  REG_DWORD, 1 to 8 hexadecimal digits
//   "Blob"=hex:01,ff,2a                     REG_BINARY, hexadecimal bytes (may be empty)
//   "List"=multi:"one","two"                REG_MULTI_SZ
//   "Path"=expand:"%TEMP%\\x"               REG_EXPAND_SZ
//   "Old"=-                                 delete the value
//
// Roots may be written in full or short (HKCR, HKCU, HKLM). In quoted text a
// backslash is written `\\` and a quote `\"`; `$(Name)` is replaced by the
// variable Name given to Apply (`$$` is a single `$`). Value lines belong to
// the last key line above them, which must not be a delete line. A comment
// may follow a key or value after a ';'.
//
// Errors name the line: "line 7: expected '=' after the value name".
// Not thread-safe itself; the registry calls it makes are.
#pragma once

#include "platform/base/HResult.h"
#include "platform/system/Registry.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class RegistryScript {
 public:
  using Variables = std::map<std::u16string, std::u16string>;

  // S_OK, or HRESULT_FROM_WIN32(ERROR_INVALID_DATA) with error() and error_line() set.
  HRESULT Parse(std::string_view text);
  // Reads the file and parses it; a file that cannot be read fails with its Win32 error.
  HRESULT ParseFile(const std::filesystem::path& host_path);
  // What Apply does with a value the registry already holds.
  enum class Existing { kReplace, kKeep };

  // Writes the parsed script into the registry, item by item in order; with
  // Existing::kKeep a value already there keeps its data (defaults fill in
  // only what is missing). A missing key or value to delete is not an error.
  // On failure the items before the failing one stay applied; the result is
  // HRESULT_FROM_WIN32 of the registry's error (or ERROR_INVALID_DATA for an
  // unknown variable).
  HRESULT Apply(const Variables& variables = {}, Existing existing = Existing::kReplace);

  // The last error as "line N: what went wrong" (empty when none), and its line (0 when none).
  const std::string& error() const { return error_; }
  int error_line() const { return error_line_; }

 private:
  enum class Kind { kOpenKey, kDeleteKey, kSetValue, kDeleteValue };
  struct Item {
    int line = 0;
    Kind kind = Kind::kOpenKey;
    HKEY root = nullptr;
    std::u16string path;                 // keys
    std::u16string name;                 // values
    DWORD type = REG_NONE;
    std::vector<std::u16string> texts;   // REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ (before substitution)
    std::vector<BYTE> bytes;             // REG_DWORD, REG_BINARY
  };

  HRESULT Fail(int line, const std::string& message);
  bool ParseLine(int line_number, std::u16string_view line, bool& in_writable_key);
  bool Substitute(int line, const std::u16string& text, const Variables& variables, std::u16string& out);

  std::vector<Item> items_;
  std::string error_;
  int error_line_ = 0;
};

}  // namespace platform
