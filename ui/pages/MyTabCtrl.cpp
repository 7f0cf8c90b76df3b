/*
 * Answers both gesture notifications with the result 1 and returns TRUE, which keeps them from
 * going on to the parent.
 */
#include "ui/pages/MyTabCtrl.h"

#include "platform/gui/MessageMap.h"
#include "ui/pages/ControlGestures.h"

IMPLEMENT_DYNAMIC(CMyTabCtrl, CWnd)

BEGIN_MESSAGE_MAP(CMyTabCtrl, CTabCtrl)
  ON_NOTIFY_REFLECT_EX(ui::kGestureRecognize, &CMyTabCtrl::OnGestureNotify)
  ON_NOTIFY_REFLECT_EX(ui::kGestureQuery, &CMyTabCtrl::OnGestureNotify)
END_MESSAGE_MAP()

BOOL CMyTabCtrl::OnGestureNotify(NMHDR*, LRESULT* result) {
  *result = 1;
  return TRUE;
}
