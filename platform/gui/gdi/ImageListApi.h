// Image lists: rows of same-sized pictures with transparency, drawn by
// index; and the drag image that follows the pen while something is dragged.
//
// An image list keeps each picture as 32-bit ARGB. With ILC_MASK, pixels of
// the mask colour (or white in a mask bitmap) become transparent; without it
// pictures are opaque. ILD_SELECTED / ILD_BLEND50 blend the picture half way
// to the highlight colour, ILD_FOCUS / ILD_BLEND25 a quarter. Any thread;
// one drag at a time per process.
#pragma once

#include "platform/gui/gdi/Gdi.h"

using HIMAGELIST = struct _IMAGELIST*;

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_BLEND25 = 0x0002;
constexpr UINT ILD_FOCUS = ILD_BLEND25;
constexpr UINT ILD_BLEND50 = 0x0004;
constexpr UINT ILD_SELECTED = ILD_BLEND50;
constexpr UINT ILD_BLEND = ILD_BLEND50;
constexpr UINT ILD_MASK = 0x0010;
constexpr UINT ILD_IMAGE = 0x0020;

constexpr UINT LR_LOADTRANSPARENT = 0x0020;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
HIMAGELIST ImageList_Duplicate(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy);  // removes every picture
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
COLORREF ImageList_GetBkColor(HIMAGELIST list);

// Adding cuts the bitmap into pictures of the list's width; answer the index
// of the first one added, or -1.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// CLR_DEFAULT as the mask colour takes the bitmap's top-left pixel.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);  // index -1 appends
#define ImageList_AddIcon(list, icon) ImageList_ReplaceIcon(list, -1, icon)
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
BOOL ImageList_Remove(HIMAGELIST list, int index);  // -1 removes all
#define ImageList_RemoveAll(list) ImageList_Remove(list, -1)
BOOL ImageList_Copy(HIMAGELIST dest, int destIndex, HIMAGELIST src, int srcIndex, UINT flags);
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);

// rgbBk: CLR_NONE draws transparently, CLR_DEFAULT uses the list's
// background colour; rgbFg: the blend colour (CLR_DEFAULT: highlight).
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style);
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC hdc, int x, int y, int dx, int dy, COLORREF rgbBk,
                      COLORREF rgbFg, UINT style);

// A list from a bitmap resource (or file with LR_LOADFROMFILE), cx wide per picture.
HIMAGELIST ImageList_LoadImage(HINSTANCE instance, LPCTSTR name, int cx, int grow, COLORREF mask, UINT type,
                               UINT flags);
#define ImageList_LoadBitmap(instance, name, cx, grow, mask) \
  ImageList_LoadImage(instance, name, cx, grow, mask, 0 /* IMAGE_BITMAP */, 0)
#define ImageList_LoadImageW ImageList_LoadImage

// Dragging. Positions are relative to the lock window's rectangle (the
// screen when it is null). The image is a copy taken at BeginDrag.
BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int hotspotX, int hotspotY);
void ImageList_EndDrag();
BOOL ImageList_DragEnter(HWND lock, int x, int y);
BOOL ImageList_DragLeave(HWND lock);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragShowNolock(BOOL show);
// The drag image list (owned by the system) and where it is drawn.
HIMAGELIST ImageList_GetDragImage(POINT* position, POINT* hotspot);

namespace platform::gdi {

// A picture as a toolbar draws it on a disabled button: its shape, grey and
// engraved (the shadow colour over the highlight colour, one pixel down and
// right); light parts of the picture stay out of the shape. Covers one pixel
// more than the picture each way right and down.
BOOL DrawDisabledImage(HIMAGELIST list, int index, HDC hdc, int x, int y);

struct DragImageState {
  bool dragging = false;
  bool visible = false;
  HWND lock = nullptr;
  POINT position{0, 0};  // relative to the lock window's rectangle
  POINT hotspot{0, 0};
  HIMAGELIST image = nullptr;
};
DragImageState CurrentDragImage();

}  // namespace platform::gdi
