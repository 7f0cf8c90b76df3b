// The purge dialog answered as a person who purges the whole outline
// answers it, for tests that run the purge through the outline's command.
#pragma once

#include "platform/gui/Window.h"
#include "resources/include/purge.rh"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace vorbel::test {

// Steps for once the dialog is up: "Entire outline" picked, OK, then OK on
// the list of the tasks it deletes.
inline void AnswerPurgeOfTheWholeOutline(ui_test::CStepWindow& steps) {
  steps.Post([&steps] {
    HWND dialog = ::FindWindow(nullptr, u"Purge Completed To-do Items");
    ASSERT_NE(dialog, nullptr);
    ::SendMessage(::GetDlgItem(dialog, IDC_PURGE_BRANCH), BM_SETCHECK, BST_UNCHECKED, 0);
    ::SendMessage(::GetDlgItem(dialog, IDC_PURGE_ENTIRE), BM_SETCHECK, BST_CHECKED, 0);
    steps.Post([] {
      HWND list = ::FindWindow(nullptr, u"To-do Items to delete");
      ASSERT_NE(list, nullptr);
      ::SendMessage(list, WM_COMMAND, IDOK, 0);
    });
    ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
}

}  // namespace vorbel::test
