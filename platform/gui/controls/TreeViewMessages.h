// Messages, notifications and records of the tree view ("SysTreeView32").
//
// The numbers are the platform's: programs send them by number. Item handles
// (HTREEITEM) are valid until the item is deleted; the control refuses a
// handle it does not know instead of following it.
#pragma once

#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/ImageListApi.h"

using HTREEITEM = struct _TREEITEM*;

// These constants and records are the vocabulary shared by a program and a tree view. TVM_
// messages go to the control, often with a pointer to a record such as TVITEM or TVHITTESTINFO.
// TVN_ notifications travel back to the parent in records that begin with NMHDR. In a TVITEM, the
// TVIF_ bits in mask say which other fields count. The values are part of the binary interface, so
// neither a number nor the order of a record's fields can change without breaking callers.
constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_EXPAND = TV_FIRST + 2;
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETINDENT = TV_FIRST + 6;
constexpr UINT TVM_SETINDENT = TV_FIRST + 7;
constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;
constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
constexpr UINT TVM_GETEDITCONTROL = TV_FIRST + 15;
constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
constexpr UINT TVM_HITTEST = TV_FIRST + 17;
constexpr UINT TVM_CREATEDRAGIMAGE = TV_FIRST + 18;
constexpr UINT TVM_SORTCHILDREN = TV_FIRST + 19;
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_SORTCHILDRENCB = TV_FIRST + 21;
constexpr UINT TVM_ENDEDITLABELNOW = TV_FIRST + 22;
constexpr UINT TVM_SETITEMHEIGHT = TV_FIRST + 27;
constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;
constexpr UINT TVM_SETBKCOLOR = TV_FIRST + 29;
constexpr UINT TVM_SETTEXTCOLOR = TV_FIRST + 30;
constexpr UINT TVM_GETBKCOLOR = TV_FIRST + 31;
constexpr UINT TVM_GETTEXTCOLOR = TV_FIRST + 32;
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;
constexpr UINT TVM_INSERTITEM = TV_FIRST + 50;
constexpr UINT TVM_GETITEM = TV_FIRST + 62;
constexpr UINT TVM_SETITEM = TV_FIRST + 63;
constexpr UINT TVM_EDITLABEL = TV_FIRST + 65;

// The subtraction wraps on purpose: as unsigned values, 0 - 400 is 0xFFFFFE70, and TVN_KEYDOWN, 12
// lower, is 0xFFFFFE64. Counting down from the top of the range keeps these codes far away from
// the TVM_ numbers.
constexpr UINT TVN_FIRST = 0U - 400U;
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;
constexpr UINT TVN_SELCHANGING = TVN_FIRST - 50;
constexpr UINT TVN_SELCHANGED = TVN_FIRST - 51;
constexpr UINT TVN_GETDISPINFO = TVN_FIRST - 52;
constexpr UINT TVN_SETDISPINFO = TVN_FIRST - 53;
constexpr UINT TVN_ITEMEXPANDING = TVN_FIRST - 54;
constexpr UINT TVN_ITEMEXPANDED = TVN_FIRST - 55;
constexpr UINT TVN_BEGINDRAG = TVN_FIRST - 56;
constexpr UINT TVN_BEGINRDRAG = TVN_FIRST - 57;
constexpr UINT TVN_DELETEITEM = TVN_FIRST - 58;
constexpr UINT TVN_BEGINLABELEDIT = TVN_FIRST - 59;
constexpr UINT TVN_ENDLABELEDIT = TVN_FIRST - 60;

// TVM_GETNEXTITEM relations.
constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_DROPHILITE = 0x0008;
constexpr UINT TVGN_CARET = 0x0009;
constexpr UINT TVGN_LASTVISIBLE = 0x000A;

// TVM_EXPAND actions.
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
// Equals TVE_COLLAPSE | TVE_EXPAND, so the low actions must be compared as values; testing the
// TVE_EXPAND bit alone would also match a toggle.
constexpr UINT TVE_TOGGLE = 0x0003;
// A flag added to TVE_COLLAPSE (0x8001 together), which also removes the children.
constexpr UINT TVE_COLLAPSERESET = 0x8000;

// TVITEM fields.
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;
// Set by the program in its answer to TVN_GETDISPINFO, so that the control stores the answer and
// need not ask again.
constexpr UINT TVIF_DI_SETITEM = 0x1000;

// Item state bits; bits 12..15 hold the state image index.
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_CUT = 0x0004;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
constexpr UINT TVIS_OVERLAYMASK = 0x0F00;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
// The same four bits as TVIS_STATEIMAGEMASK: a program that keeps its own data here also changes
// the state image.
constexpr UINT TVIS_USERMASK = 0xF000;
// Index 2 becomes 0x2000, and TreeNode::StateImage shifts it back to 2. Only 0 to 15 fit: 16 gives
// 0x10000, which lies outside TVIS_STATEIMAGEMASK.
#define INDEXTOSTATEIMAGEMASK(i) ((UINT)(i) << 12)

constexpr int I_CHILDRENCALLBACK = -1;

// The four special handles are consecutive values at the very top of the address space (the
// negative number is sign-extended on 64-bit), where no node can live. They must be recognised
// before a handle is treated as a node's address.
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)

// TVM_SETIMAGELIST / TVM_GETIMAGELIST kinds.
constexpr int TVSIL_NORMAL = 0;
constexpr int TVSIL_STATE = 2;

// TVM_HITTEST answers.
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
// A mask of 0x46 to test with &, not an answer of its own. The button, the indent and the space
// right of the label do not count as being on the item.
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
// These four can be combined, unlike the answers for a point on a row: a point above and to the
// right of the client area gives 0x0500.
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;
constexpr UINT TVHT_TORIGHT = 0x0400;
constexpr UINT TVHT_TOLEFT = 0x0800;

// How a selection changed (NMTREEVIEW::action of TVN_SELCHANGING/ED).
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

struct TVITEM {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  // Limits which bits of state are meant. To clear bold alone, state is 0 and stateMask is
  // TVIS_BOLD.
  UINT stateMask;
  LPTSTR pszText;  // LPSTR_TEXTCALLBACK: asked for with TVN_GETDISPINFO
  // Room in pszText, in characters, when text is to be copied out.
  int cchTextMax;
  int iImage;          // I_IMAGECALLBACK: asked for
  int iSelectedImage;  // the same
  int cChildren;       // I_CHILDRENCALLBACK: asked for
  LPARAM lParam;
};
using LPTVITEM = TVITEM*;
using TVITEMW = TVITEM;
using TV_ITEM = TVITEM;

struct TVINSERTSTRUCT {
  HTREEITEM hParent;       // TVI_ROOT or null: a top-level item
  HTREEITEM hInsertAfter;  // TVI_FIRST, TVI_LAST, TVI_SORT or a sibling
  TVITEM item;
};
using LPTVINSERTSTRUCT = TVINSERTSTRUCT*;
using TV_INSERTSTRUCT = TVINSERTSTRUCT;

struct NMTREEVIEW {
  // Must stay the first field: the parent receives a pointer to the NMHDR and casts it to the full
  // record once it knows the code.
  NMHDR hdr;
  UINT action;  // TVC_ for selections, TVE_ for expansions
  TVITEM itemOld;
  TVITEM itemNew;
  POINT ptDrag;  // client coordinates (TVN_BEGINDRAG)
};
using LPNMTREEVIEW = NMTREEVIEW*;
using NM_TREEVIEW = NMTREEVIEW;

struct NMTVDISPINFO {
  NMHDR hdr;
  TVITEM item;
};
using LPNMTVDISPINFO = NMTVDISPINFO*;
using TV_DISPINFO = NMTVDISPINFO;

struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
using LPNMTVKEYDOWN = NMTVKEYDOWN*;
using TV_KEYDOWN = NMTVKEYDOWN;

struct TVHITTESTINFO {
  POINT pt;  // client coordinates
  UINT flags;
  HTREEITEM hItem;
};
using LPTVHITTESTINFO = TVHITTESTINFO*;

using PFNTVCOMPARE = int (*)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
struct TVSORTCB {
  HTREEITEM hParent;
  // Receives the lParam values of two items, not their handles, with TVSORTCB::lParam as the third
  // argument.
  PFNTVCOMPARE lpfnCompare;
  LPARAM lParam;
};
using LPTVSORTCB = TVSORTCB*;

// NM_CUSTOMDRAW of a tree: dwItemSpec is the HTREEITEM.
struct NMTVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  // Both colours go in and out: the control fills them before notifying and reads them back
  // afterwards.
  COLORREF clrText;
  COLORREF clrTextBk;
  int iLevel;  // 0 for top-level items
};
using LPNMTVCUSTOMDRAW = NMTVCUSTOMDRAW*;

constexpr LPCTSTR WC_TREEVIEW = u"SysTreeView32";
