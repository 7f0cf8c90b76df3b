/*
 * Routes two messages to the host window's handlers, which record or reflect them.
 */
#include "tests/ui/MyCtrlTestSupport.h"

namespace vorbel::test {

BEGIN_MESSAGE_MAP(CHostWnd, CWnd)
  ON_MESSAGE(WM_SHOW_ITEM_DETAILS, &CHostWnd::OnShowItemDetails)
  ON_MESSAGE(WM_DRAWITEM, &CHostWnd::OnDrawItemMessage)
END_MESSAGE_MAP()

}  // namespace vorbel::test
