// The few platform constants the tool itself applies: the default styles of
// dialogs and of the short control forms, menu and accelerator flags, and the
// messages that fill list boxes. Scripts name these (and many more) through
// resources/include/platform_styles.rh; the values must agree.
#pragma once

#include <cstdint>

namespace vorbelrc::values {

constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_CAPTION = 0x00C00000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_GROUP = 0x00020000;
constexpr std::uint32_t WS_TABSTOP = 0x00010000;
constexpr std::uint32_t DS_SETFONT = 0x40;

constexpr std::uint32_t SS_LEFT = 0x0;
constexpr std::uint32_t SS_CENTER = 0x1;
constexpr std::uint32_t SS_RIGHT = 0x2;
constexpr std::uint32_t SS_ICON = 0x3;
constexpr std::uint32_t BS_PUSHBUTTON = 0x0;
constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x1;
constexpr std::uint32_t BS_CHECKBOX = 0x2;
constexpr std::uint32_t BS_AUTOCHECKBOX = 0x3;
constexpr std::uint32_t BS_RADIOBUTTON = 0x4;
constexpr std::uint32_t BS_3STATE = 0x5;
constexpr std::uint32_t BS_AUTO3STATE = 0x6;
constexpr std::uint32_t BS_GROUPBOX = 0x7;
constexpr std::uint32_t BS_AUTORADIOBUTTON = 0x9;
constexpr std::uint32_t BS_PUSHBOX = 0xA;
constexpr std::uint32_t ES_LEFT = 0x0;
constexpr std::uint32_t CBS_SIMPLE = 0x1;
constexpr std::uint32_t LBS_NOTIFY = 0x1;
constexpr std::uint32_t SBS_HORZ = 0x0;

// Menu item type and state bits (a MENU's options map onto these too).
constexpr std::uint32_t MF_GRAYED = 0x1;
constexpr std::uint32_t MF_DISABLED = 0x2;
constexpr std::uint32_t MF_CHECKED = 0x8;
constexpr std::uint32_t MFT_MENUBARBREAK = 0x20;
constexpr std::uint32_t MFT_MENUBREAK = 0x40;
constexpr std::uint32_t MFT_SEPARATOR = 0x800;
constexpr std::uint32_t MFT_RIGHTJUSTIFY = 0x4000;  // HELP in a MENU

constexpr std::uint8_t FVIRTKEY = 0x01;
constexpr std::uint8_t FNOINVERT = 0x02;
constexpr std::uint8_t FSHIFT = 0x04;
constexpr std::uint8_t FCONTROL = 0x08;
constexpr std::uint8_t FALT = 0x10;

constexpr std::uint16_t CB_ADDSTRING = 0x0143;
constexpr std::uint16_t LB_ADDSTRING = 0x0180;

}  // namespace vorbelrc::values
