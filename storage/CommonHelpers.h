// The helper functions the whole program shares: the main log (GetLog, in
// storage/MainLog.h), the error message box, system error texts, resource
// strings, UTF-16/UTF-8 conversion, protection of stored credentials, COM
// library registration, the screen-size test, storage cards, and the bit
// form of a byte. They keep no state of their own.
//
// Ownership of results, as the callers expect it:
// - LoadResString, WideToUTF8, UTF8ToWide: new[] buffers, freed with delete[];
// - GetSystemErrorText, ProtectString, UnprotectString: LocalAlloc blocks,
//   freed with LocalFree;
// - ByteToBitString: a new BSTR; RegisterComServer frees the BSTR it is given;
// - GetStorageCards: a new list of new find-data records; the caller deletes
//   the records and the list (DeleteStorageCards does both).
//
// Thread rules: any thread; CheckResult shows a modal box on the calling
// thread and belongs to the user-interface thread.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/system/FileFind.h"
#include "storage/MainLog.h"

#include <list>

// The product's name: the caption of CheckResultById's box and of
// CheckResult's when the program carries no version information.
inline constexpr const TCHAR* kProductName = u"Quendrix";

// Nothing for S_OK and S_FALSE. Otherwise logs "CheckResult(): <message>" as
// an error and shows a stop box whose message is the text, then
// "\n\nReason: " and the reason in words (the store's read-only file and full
// disk, else the system's text for the code, when it has one), then
// "\n\nCode: 0x%.8X". A null caption means the product name of the
// program's version information.
void CheckResult(HRESULT hr, LPCTSTR text, LPCTSTR caption);
// The same with the message from the string table; caption ID 0 gives "Quendrix".
void CheckResultById(HRESULT hr, UINT textID, UINT captionID);
// The message CheckResult shows for hr (no box, no log).
CString BuildCheckResultMessage(HRESULT hr, LPCTSTR text);

// The system's text for a Win32 code or HRESULT; null for 0 or when there is none.
LPTSTR GetSystemErrorText(DWORD code);

// The string resource (at most 255 characters) of the current resource
// module; "" when there is none.
LPTSTR LoadResString(UINT id);

// New zero-terminated conversions; null for null.
char* WideToUTF8(LPCTSTR text);
LPTSTR UTF8ToWide(const char* text);

// Seals the text (its terminating zero included) with the platform's data
// protection; the sealed bytes go to *protectedBytes and their number is the
// result; 0 and null on failure.
DWORD ProtectString(LPCTSTR text, BYTE** protectedBytes);
// The text back, or null when the bytes are not a sealed text of this user.
LPTSTR UnprotectString(const BYTE* protectedBytes, DWORD count);

// Loads the COM library at `path` and calls its DllRegisterServer
// (DllUnregisterServer when !bRegister); TRUE when that succeeded. Only a
// library given by full path inside the install folder is loaded. Frees `path`.
BOOL RegisterComServer(BSTR path, BOOL bRegister);

// TRUE when the larger side of the screen is 480 pixels or more.
BOOL IsVGAScreen();

using CStorageCardList = std::list<WIN32_FIND_DATA*>;
// A new list, empty when there is no card; never null.
CStorageCardList* GetStorageCards();
void DeleteStorageCards(CStorageCardList* cards);

// Eight characters '0' or '1', the most significant bit first.
BSTR ByteToBitString(BYTE value);
