// Small helpers of the model's tests: a date and time as the records keep it
// (an OLE date, days since 30 December 1899), and a string's text for
// comparisons that print readably.
#pragma once

#include "platform/base/OleDateTime.h"
#include "platform/base/String.h"

#include <string>

inline DATE D(int y, int m, int d, int h = 0, int mi = 0, int s = 0) { return COleDateTime(y, m, d, h, mi, s).m_dt; }

inline std::u16string Text(const CString& text) { return static_cast<LPCTSTR>(text); }
