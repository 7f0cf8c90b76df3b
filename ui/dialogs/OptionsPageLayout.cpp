#include "ui/dialogs/OptionsPageLayout.h"

#include "platform/gui/Window.h"
#include "ui/dialogs/DialogLayout.h"

namespace options_layout {

void AlignLeftMargin(const CWnd& page, int marginId) {
  const int shift = kMargin - dialog_layout::ChildRect(page, marginId).left;
  if (shift == 0) return;
  for (HWND child = ::GetWindow(page.GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT rc{};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, page.GetSafeHwnd(), reinterpret_cast<LPPOINT>(&rc), 2);
    ::SetWindowPos(child, nullptr, rc.left + shift, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace options_layout
