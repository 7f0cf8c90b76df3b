// Pictures from files and resources: bitmaps, icons and cursors; and writing
// a bitmap as PNG.
//
// Files may be BMP (1, 4, 8, 16, 24 and 32 bits a pixel, uncompressed or
// bit fields) or PNG for bitmaps, and ICO/CUR (with BMP or PNG entries), BMP
// or PNG for icons. Corrupt or truncated files answer null with
// ERROR_INVALID_DATA, never a crash. Resources are the module's compiled-in
// bitmaps and icons (platform/rc), or what a test installs with
// SetImageResourceLoader. Any thread.
#pragma once

#include "platform/base/HResult.h"
#include "platform/gui/gdi/Gdi.h"

#include <filesystem>
#include <vector>

#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(i) ((LPTSTR)(ULONG_PTR)((WORD)(i)))
#endif

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
constexpr UINT LR_SHARED = 0x8000;
// Icons are drawn at their own size unless a size is given.
HANDLE LoadImage(HINSTANCE instance, LPCTSTR name, UINT type, int cx, int cy, UINT flags);
#define LoadImageW LoadImage
HBITMAP LoadBitmap(HINSTANCE instance, LPCTSTR name);
#define LoadBitmapW LoadBitmap
// With a null instance: the system icons IDI_APPLICATION and friends.
HICON LoadIcon(HINSTANCE instance, LPCTSTR name);
#define LoadIconW LoadIcon
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
BOOL DestroyIcon(HICON icon);

constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_DEFAULTSIZE = 0x0008;
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH background, UINT flags);
struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;   // white where transparent
  HBITMAP hbmColor;
};
// Makes an icon of a colour bitmap and a mask (white pixels are transparent).
HICON CreateIconIndirect(const ICONINFO* info);
// The caller deletes the two bitmaps it receives.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
HICON CopyIcon(HICON icon);

// Cursors: remembered, not shown by the offscreen screen.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
HCURSOR LoadCursor(HINSTANCE instance, LPCTSTR name);
#define LoadCursorW LoadCursor
HCURSOR SetCursor(HCURSOR cursor);  // answers the previous one
HCURSOR GetCursor();

namespace platform::gdi {

// Finds the bytes of an image resource (type IMAGE_BITMAP, IMAGE_ICON or
// IMAGE_CURSOR) of a module; false when there is none.
using ImageResourceLoader = bool (*)(HINSTANCE instance, LPCTSTR name, UINT type, std::vector<BYTE>* bytes);
void SetImageResourceLoader(ImageResourceLoader loader);

HBITMAP CreateBitmapFromImageData(const void* data, size_t size);
HICON CreateIconFromImageData(const void* data, size_t size, int cx, int cy);
// Writes a bitmap (or what a DC shows) as a PNG file.
HRESULT SaveBitmapAsPng(HBITMAP bitmap, const std::filesystem::path& path);

}  // namespace platform::gdi
