// RegisterWindowMessage: the number is derived from the name, so that every
// process of the user agrees on it without talking to the others.
#include "platform/base/HResult.h"
#include "platform/gui/Message.h"

#include <map>
#include <mutex>
#include <string>

namespace {

std::u16string Folded(LPCTSTR name) {
  std::u16string s(name);
  for (auto& c : s) {
    if (c >= u'A' && c <= u'Z') c = c + 32;
  }
  return s;
}

}  // namespace

UINT RegisterWindowMessage(LPCTSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  static std::mutex mutex;
  static std::map<std::u16string, UINT> byName;
  static std::map<UINT, std::u16string> byNumber;
  std::u16string key = Folded(name);
  std::lock_guard lock(mutex);
  if (auto it = byName.find(key); it != byName.end()) return it->second;
  // FNV-1a over the folded name, into the 16K registered numbers.
  std::uint32_t h = 2166136261u;
  for (char16_t c : key) {
    h ^= (std::uint32_t)c;
    h *= 16777619u;
  }
  UINT msg = 0xC000 + (h % 0x4000);
  while (byNumber.count(msg)) msg = 0xC000 + ((msg - 0xC000 + 1) % 0x4000);
  byName[key] = msg;
  byNumber[msg] = key;
  return msg;
}
