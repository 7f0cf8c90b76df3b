// CImageList: owns an image list (ImageListApi.h). Use from one thread at a time.
#pragma once

#include "platform/gui/gdi/Bitmap.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/ImageListApi.h"
#include "platform/gui/gdi/TempObjects.h"
#include "platform/rc/Resources.h"

// Member calls forward to the ImageList_ functions with the handle in m_hImageList, so results and
// failures are those of these functions. The destructor destroys the list still held, which is why
// copying is deleted: two wrappers of one handle would both try to destroy it.
class CImageList {
 public:
  CImageList() = default;
  virtual ~CImageList() { DeleteImageList(); }
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  HIMAGELIST m_hImageList = nullptr;

  static CImageList* FromHandle(HIMAGELIST list) { return platform::gdi::TempWrapper<CImageList>(list); }
  // Null is refused and leaves the member as it was, which is how the Create overloads turn a
  // failed creation into FALSE. A handle already held is overwritten, not destroyed, so call
  // DeleteImageList or Detach before filling a wrapper again.
  BOOL Attach(HIMAGELIST list) {
    if (!list) return FALSE;
    m_hImageList = list;
    return TRUE;
  }
  // The member is cleared, so the destructor finds nothing to destroy and the caller must destroy
  // the list.
  HIMAGELIST Detach() {
    HIMAGELIST h = m_hImageList;
    m_hImageList = nullptr;
    return h;
  }
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  operator HIMAGELIST() const { return m_hImageList; }

  BOOL Create(int cx, int cy, UINT flags, int initial, int grow) {
    return Attach(ImageList_Create(cx, cy, flags, initial, grow));
  }
  // From a bitmap resource of the current resource module, cx wide per picture.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
    // The height comes from the bitmap: one of 64x16 with cx 16 gives four pictures of 16x16.
    return Attach(ImageList_LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(bitmapId), cx, grow, mask));
  }
  BOOL Create(LPCTSTR bitmapName, int cx, int grow, COLORREF mask) {
    return Attach(ImageList_LoadBitmap(AfxGetResourceHandle(), bitmapName, cx, grow, mask));
  }
  // A copy of another list.
  BOOL Create(CImageList* other) { return other && Attach(ImageList_Duplicate(other->m_hImageList)); }
  BOOL DeleteImageList() {
    if (!m_hImageList) return FALSE;
    // Detach runs first, so the member is null even if the destruction fails, and a second call
    // just returns FALSE.
    return ImageList_Destroy(Detach());
  }

  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  BOOL SetImageCount(UINT count) { return ImageList_SetImageCount(m_hImageList, count); }
  COLORREF SetBkColor(COLORREF c) { return ImageList_SetBkColor(m_hImageList, c); }
  COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
  int Add(CBitmap* image, CBitmap* mask) {
    return ImageList_Add(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr,
                         mask ? static_cast<HBITMAP>(*mask) : nullptr);
  }
  int Add(CBitmap* image, COLORREF mask) {
    return ImageList_AddMasked(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr, mask);
  }
  // Index -1 makes ImageList_ReplaceIcon append; the result is the new picture's index, or -1 on
  // failure.
  int Add(HICON icon) { return ImageList_ReplaceIcon(m_hImageList, -1, icon); }
  BOOL Replace(int index, CBitmap* image, CBitmap* mask) {
    return ImageList_Replace(m_hImageList, index, image ? static_cast<HBITMAP>(*image) : nullptr,
                             mask ? static_cast<HBITMAP>(*mask) : nullptr);
  }
  int Replace(int index, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, index, icon); }
  BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
  // The icon holds its own copy of the picture, so later changes to the list don't reach it.
  HICON ExtractIcon(int index) { return ImageList_GetIcon(m_hImageList, index, ILD_NORMAL); }
  BOOL Draw(CDC* dc, int index, POINT pt, UINT style) {
    return ImageList_Draw(m_hImageList, index, dc ? dc->m_hDC : nullptr, pt.x, pt.y, style);
  }
  BOOL DrawEx(CDC* dc, int index, POINT pt, SIZE size, COLORREF bk, COLORREF fg, UINT style) {
    return ImageList_DrawEx(m_hImageList, index, dc ? dc->m_hDC : nullptr, pt.x, pt.y, size.cx, size.cy, bk, fg,
                            style);
  }

  // Shows nothing yet: the image becomes visible with DragEnter or DragShowNolock. The other drag
  // calls are static because the drag state belongs to the process, not to a list.
  BOOL BeginDrag(int index, POINT hotspot) { return ImageList_BeginDrag(m_hImageList, index, hotspot.x, hotspot.y); }
  static void EndDrag() { ImageList_EndDrag(); }
  // The lock window is any window wrapper with GetSafeHwnd (null: the screen).
  template <typename Wnd>
  static BOOL DragEnter(Wnd* lock, POINT pt) {
    return ImageList_DragEnter(lock ? lock->GetSafeHwnd() : nullptr, pt.x, pt.y);
  }
  template <typename Wnd>
  static BOOL DragLeave(Wnd* lock) {
    return ImageList_DragLeave(lock ? lock->GetSafeHwnd() : nullptr);
  }
  static BOOL DragMove(POINT pt) { return ImageList_DragMove(pt.x, pt.y); }
  static BOOL DragShowNolock(BOOL show) { return ImageList_DragShowNolock(show); }
  // The list still belongs to the drag, and EndDrag or the next BeginDrag destroys it, so don't
  // delete it through this wrapper.
  static CImageList* GetDragImage(LPPOINT position, LPPOINT hotspot) {
    return FromHandle(ImageList_GetDragImage(position, hotspot));
  }
};
