// CMyTabCtrl: the tab control of the program's pages. It never lets its two
// gesture notifications (codes -16 and -50) reach further than its parent's
// reflection: it answers them itself. UI thread only.
#pragma once

#include "platform/gui/controls/TabCtrl.h"

class CMyTabCtrl : public CTabCtrl {
  DECLARE_DYNAMIC(CMyTabCtrl)

 protected:
  afx_msg BOOL OnGestureNotify(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()
};
