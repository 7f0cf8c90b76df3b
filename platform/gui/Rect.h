// Rectangle and point helpers. A RECT includes its left/top edge and
// excludes its right/bottom edge; an empty rectangle has no width or height.
// Pure functions; any thread. A null pointer argument answers FALSE.
#pragma once

#include "platform/gui/WinTypes.h"

BOOL SetRect(LPRECT rc, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rc);
BOOL CopyRect(LPRECT dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rc);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rc, POINT pt);
BOOL OffsetRect(LPRECT rc, int dx, int dy);
BOOL InflateRect(LPRECT rc, int dx, int dy);
// Both answer an empty result (and FALSE) when nothing is covered.
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
// The part of a not covered by b when that part is a rectangle; else a.
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b);
