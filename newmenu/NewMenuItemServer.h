// The shell's New-menu item server interface, and the identity of the quick
// entry's COM class RapidTaskEntry that implements it.
//
// The shell (or the launcher) creates the class in process and calls
// CreateNewItem with its window; the call returns when the new item is done.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/gui/WinTypes.h"

DEFINE_GUID(IID_INewMenuItemServer, 0x42650BC0, 0x41C1, 0x11D2, 0x88, 0xE3, 0x00, 0x00, 0xF8, 0x7A, 0x49, 0xDB);
DEFINE_GUID(CLSID_RapidTaskEntry, 0xF23DA517, 0x87BA, 0x4805, 0x91, 0xF7, 0xB1, 0x1F, 0x70, 0xA6, 0xB8, 0xBB);
DEFINE_GUID(IID_IRapidTaskEntry, 0x15485069, 0x6079, 0x4998, 0x8F, 0x20, 0x93, 0xA8, 0xFB, 0xFC, 0xEB, 0x30);
DEFINE_GUID(LIBID_VBQNEWMENULib, 0xBDA8A82C, 0xC748, 0x47C9, 0x81, 0xDD, 0x4B, 0x54, 0x42, 0x2D, 0x1D, 0xBE);

struct INewMenuItemServer : IUnknown {
  virtual HRESULT CreateNewItem(HWND hwndParent) = 0;

 protected:
  ~INewMenuItemServer() = default;
};

// The class's default interface: a dual interface without members of its own.
struct IRapidTaskEntry : IDispatch {
 protected:
  ~IRapidTaskEntry() = default;
};

// The shell's New-menu registration key of the class (under HKEY_LOCAL_MACHINE).
inline constexpr const char16_t* kNewMenuKey =
    u"SOFTWARE\\Microsoft\\Shell\\Extensions\\NewMenu\\{F23DA517-87BA-4805-91F7-B11F70A6B8BB}";
