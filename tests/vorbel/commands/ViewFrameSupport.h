// The program's main frame and view with the real pages over a document the
// test opened, for the tests of the view's commands and layout.
#pragma once

#include "tests/vorbel/AppTestSupport.h"
#include "tests/vorbel/DocTestSupport.h"
#include "vorbel/MainFrame.h"
#include "vorbel/VorbelView.h"

#include <gtest/gtest.h>

namespace vorbel::test {

class ViewFrameTest : public DocTest {
 protected:
  // The frame and its view as the document template makes them for the open file.
  void MakeFrame() {
    m_frame = MakeMainFrame();
    ASSERT_NE(m_frame, nullptr);
    m_view = ViewOf(m_frame);
    ASSERT_NE(m_view, nullptr);
    m_frame->InitialUpdateFrame(nullptr, TRUE);
  }
  void DestroyFrame() {
    if (m_frame != nullptr && IsWindow(m_frame->m_hWnd)) m_frame->DestroyWindow();
    m_frame = nullptr;
    m_view = nullptr;
  }

  CMainFrame* m_frame = nullptr;
  CVorbelView* m_view = nullptr;
};

}  // namespace vorbel::test
