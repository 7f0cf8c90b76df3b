// The names resource scripts use (resources/include/*.rh) against the window
// manager's C++ constants: dialog IDD_NAMES of test_templates.rc holds one
// control per name, its text the name and its extended style the value the
// script header gave it.
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinStyles.h"
#include "platform/rc/DialogTemplate.h"
#include "tests/fixtures/platform/test_templates.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

#define NAME(n) {u## #n, static_cast<DWORD>(n)}

const std::map<std::u16string, DWORD>& CppValues() {
  static const std::map<std::u16string, DWORD> values = {
      NAME(WS_POPUP), NAME(WS_CHILD), NAME(WS_VISIBLE), NAME(WS_DISABLED), NAME(WS_CAPTION), NAME(WS_BORDER),
      NAME(WS_VSCROLL), NAME(WS_HSCROLL), NAME(WS_SYSMENU), NAME(WS_GROUP), NAME(WS_TABSTOP),
      NAME(WS_NONAVDONEBUTTON), NAME(WS_OVERLAPPEDWINDOW), NAME(WS_EX_CLIENTEDGE), NAME(WS_EX_STATICEDGE),
      NAME(WS_EX_TOPMOST), NAME(WS_EX_CAPTIONOKBTN), NAME(WS_EX_NODRAG),
      NAME(VK_RETURN), NAME(VK_ESCAPE), NAME(VK_DELETE), NAME(VK_F1), NAME(VK_TACTION),
      // Add the control styles (DS_, SS_, BS_, ES_, CBS_, LBS_, TBS_, UDS_,
      // LVS_, TVS_, DTS_, PBS_, TCS_, SBS_, CCS_, MFS_, MFT_) here as their
      // C++ headers arrive.
  };
  return values;
}

#undef NAME

}  // namespace

TEST(StyleNames, ScriptHeadersAgreeWithTheCppConstants) {
  const platform::rc::DialogTemplate* names = platform::rc::FindDialogTemplate(nullptr, IDD_NAMES);
  ASSERT_NE(names, nullptr);
  ASSERT_GT(names->item_count, 50u);
  const auto& cpp = CppValues();
  size_t checked = 0;
  for (size_t i = 0; i < names->item_count; ++i) {
    auto it = cpp.find(names->items[i].text);
    if (it == cpp.end()) continue;
    EXPECT_EQ(names->items[i].ex_style, it->second)
        << std::string(it->first.begin(), it->first.end());  // names are ASCII
    ++checked;
  }
  EXPECT_EQ(checked, cpp.size());  // every C++ name listed is also in the script
}
