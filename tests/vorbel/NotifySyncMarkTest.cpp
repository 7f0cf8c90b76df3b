// The device sync's wait follows the process that started the sync, not the
// library's mutex, which every process that loads the library holds (the
// device's sync service and its RAPI server): a real client process takes
// the sync's mark, sends the start naming it and dies while another process
// (here this one) keeps the library loaded.
#include "tests/support/Wait.h"
#include "tests/vorbel/client/NotifyTestSupport.h"

using namespace notify_test;
using vorbel::test::PumpUntil;

namespace {

class NotifySyncMarkTest : public NotifyTest {
 protected:
  bool WaitShown() { return CNotifyWIndow::Get()->GetWaitWindow() != nullptr || CDlgProgress::IsAnyActive(); }
};

}  // namespace

TEST_F(NotifySyncMarkTest, TheWaitEndsWhenTheSyncsProcessDiesThoughTheLibraryStaysLoaded) {
  SyncLibraryLoaded library;  // as the RAPI server would keep it
  constexpr DWORD kAliveMs = 2500;
  StartedClient client = StartClient({{Step::HoldSyncMutex, 0, {}}, MarkedStart(m_path, SYNC_GET, 1),
                                      Pause(kAliveMs), {Step::Die, 0, {}}});
  ASSERT_TRUE(PumpUntil("the start taken", [&] { return ReadReplies(client.dir).size() >= 2; }));
  EXPECT_EQ(ReadReplies(client.dir)[1], "1");
  ASSERT_TRUE(PumpUntil("the wait window shown", [&] { return CNotifyWIndow::Get()->GetWaitWindow() != nullptr; }));
  // While the sync's process lives, the wait stays, every watch included.
  int status = 0;
  bool stayed = true;
  while (!ClientEnded(client, &status)) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    // Its death may have come since it was last looked for.
    const bool shown = WaitShown();
    if (!shown && kill(client.pid, 0) == 0 && ReadReplies(client.dir).size() < 4) stayed = false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  EXPECT_TRUE(stayed) << "the wait ended while the sync's process lived";
  EXPECT_EQ(ReadReplies(client.dir).size(), 4u);
  EXPECT_TRUE(IsSyncLibraryLoaded()) << "the library stays loaded in this process";
  // Gone: the wait ends by the next watch, and the file is read again, as
  // after a sync that changed it.
  EXPECT_TRUE(PumpUntil("the wait gone and the file read again", [&] {
    return !WaitShown() && m_main.Count(WM_COMMAND, ID_FILE_REFRESH) == 1;
  }));
  EXPECT_TRUE(PumpUntil("the main window told of the end", [&] { return m_main.Count(WM_SYNC_IN_PROGRESS, 0) == 1; }));
  EXPECT_FALSE(CNotifyWIndow::IsSyncInProgress());
  EXPECT_TRUE(IsWindowEnabled(m_main.m_hWnd));
}
