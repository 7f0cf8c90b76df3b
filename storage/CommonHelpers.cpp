// Texts, conversions, protected data, screen size, storage cards and bits.
#include "storage/CommonHelpers.h"

#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "platform/rc/Resources.h"
#include "platform/system/ErrorText.h"
#include "platform/system/LocalMemory.h"
#include "platform/system/ProtectedData.h"
#include "platform/system/StorageCards.h"
#include "storage/ScreenMetrics.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

// The caller releases the result with LocalFree. Null means code 0, no system message or an
// exception, so callers must be ready to go without a reason.
LPTSTR GetSystemErrorText(DWORD code) {
  if (code == 0) return nullptr;
  try {
    LPTSTR text = nullptr;
    // With ALLOCATE_BUFFER the function stores a new pointer in text, hence the cast of its
    // address. IGNORE_INSERTS leaves placeholders such as %1 as they are, since no arguments are
    // supplied.
    DWORD length = FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                 reinterpret_cast<LPTSTR>(&text), 0, nullptr);
    if (length == 0) {
      LocalFree(text);
      return nullptr;
    }
    return text;
  } catch (...) {
    return nullptr;
  }
}

// The result is never null and is released with delete[]. A missing string gives "", and a longer
// one is cut to the 255 units that fit beside the terminator.
LPTSTR LoadResString(UINT id) {
  TCHAR text[256] = {};
  int length = LoadString(AfxGetResourceHandle(), id, text, 256);
  if (length < 0) length = 0;
  LPTSTR result = new TCHAR[length + 1];
  std::copy(text, text + length, result);
  result[length] = 0;
  return result;
}

char* WideToUTF8(LPCTSTR text) {
  if (text == nullptr) return nullptr;
  std::string utf8 = platform::Utf16ToUtf8(text);
  // Sized from the converted text, because the lengths differ: "é" is one UTF-16 unit but two
  // bytes. The extra byte holds the terminator, and the caller uses delete[].
  char* result = new char[utf8.size() + 1];
  std::memcpy(result, utf8.c_str(), utf8.size() + 1);
  return result;
}

LPTSTR UTF8ToWide(const char* text) {
  if (text == nullptr) return nullptr;
  std::u16string wide = platform::Utf8ToUtf16(text);
  LPTSTR result = new TCHAR[wide.size() + 1];
  std::copy(wide.begin(), wide.end(), result);
  result[wide.size()] = 0;
  return result;
}

// Returns the byte count of the blob, which the caller frees with LocalFree; 0 with a null pointer
// means failure.
DWORD ProtectString(LPCTSTR text, BYTE** protectedBytes) {
  if (protectedBytes == nullptr) return 0;
  *protectedBytes = nullptr;
  if (text == nullptr) return 0;
  // The terminator is protected along with the text, because UnprotectString insists on finding
  // it: "abc" is 4 units, 8 bytes.
  size_t units = std::char_traits<char16_t>::length(text) + 1;
  DATA_BLOB in{static_cast<DWORD>(units * sizeof(TCHAR)), reinterpret_cast<BYTE*>(const_cast<LPTSTR>(text))};
  DATA_BLOB out{0, nullptr};
  // The local-machine flag ties the blob to this computer rather than to one user account, and
  // UI_FORBIDDEN makes the call fail instead of prompting.
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr,
                        CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, &out)) {
    LocalFree(out.pbData);
    return 0;
  }
  *protectedBytes = out.pbData;
  return out.cbData;
}

LPTSTR UnprotectString(const BYTE* protectedBytes, DWORD count) {
  if (protectedBytes == nullptr || count == 0) return nullptr;
  DATA_BLOB in{count, const_cast<BYTE*>(protectedBytes)};
  DATA_BLOB out{0, nullptr};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, &out)) {
    LocalFree(out.pbData);
    return nullptr;
  }
  // Only a whole UTF-16 text with its terminator is a protected string.
  LPTSTR text = reinterpret_cast<LPTSTR>(out.pbData);
  // The size tests must precede the index: 8 bytes look at unit 3, while 0 or 7 bytes are refused
  // before anything is read.
  if (out.cbData < sizeof(TCHAR) || out.cbData % sizeof(TCHAR) != 0 ||
      text[out.cbData / sizeof(TCHAR) - 1] != 0) {
    LocalFree(out.pbData);
    return nullptr;
  }
  // Ownership passes to the caller, who releases this with LocalFree, unlike the delete[] texts
  // above.
  return text;
}

BOOL IsVGAScreen() {
  int width = kDefaultScreenWidth;
  int height = kDefaultScreenHeight;
  if (IScreenMetrics* metrics = GetScreenMetrics()) {
    width = metrics->GetScreenWidth();
    height = metrics->GetScreenHeight();
  }
  // Comparing the longer side makes the answer independent of rotation: 240x320 fails and 480x640
  // passes either way round.
  return std::max(width, height) >= 480;
}

// Returns a list even when no card is found. It holds raw pointers, so it must be released through
// DeleteStorageCards.
CStorageCardList* GetStorageCards() {
  CStorageCardList* cards = new CStorageCardList;
  WIN32_FIND_DATA* record = new WIN32_FIND_DATA();
  HANDLE find = FindFirstFlashCard(record);
  if (find != INVALID_HANDLE_VALUE) {
    // A fresh record is always ready for the next search: two cards take three allocations, two
    // kept in the list and one deleted at the end.
    do {
      cards->push_back(record);
      record = new WIN32_FIND_DATA();
    } while (FindNextFlashCard(find, record));
    FindClose(find);
  }
  delete record;  // the one the last search did not fill
  return cards;
}

void DeleteStorageCards(CStorageCardList* cards) {
  if (cards == nullptr) return;
  for (WIN32_FIND_DATA* record : *cards) delete record;
  delete cards;
}

BSTR ByteToBitString(BYTE value) {
  TCHAR bits[9] = {};
  // Highest bit first, so 5 gives "00000101". The ninth unit stays zero as the terminator.
  for (int i = 0; i < 8; ++i) bits[i] = (value & (0x80 >> i)) ? u'1' : u'0';
  return SysAllocString(bits);
}
