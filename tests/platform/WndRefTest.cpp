// A reference to a window's object held by another window: it answers the
// object while the window lives and null once the window is gone, whichever
// way it went, and never reaches a freed object (the sanitizers watch).
#include "platform/gui/Wnd.h"
#include "platform/gui/WndRef.h"
#include "tests/platform/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Deletes itself when its window is gone, as modeless dialogs, frames and views do.
class CSelfDeletingWnd : public CWnd {
 public:
  explicit CSelfDeletingWnd(int* deleted) : deleted_(deleted) {}
  ~CSelfDeletingWnd() override { ++*deleted_; }

 protected:
  void PostNcDestroy() override { delete this; }

 private:
  int* deleted_;
};

BOOL MakeOwnedPopup(CWnd& wnd, CWnd& owner) {
  return wnd.CreateEx(0, nullptr, u"Popup", WS_POPUP, 0, 0, 10, 10, owner.m_hWnd, nullptr);
}

}  // namespace

TEST(WndRefTest, AnswersTheObjectWhileItsWindowLivesAndNullOnceItIsGoneHoweverItWent) {
  // Each way makes a window (its object in `kept` when the test keeps it),
  // holds it in the reference and ends the window; `deleted` counts the
  // self-deleting objects that went.
  struct Way {
    const char* name;
    int deletes;
    std::function<void(CWnd& owner, int* deleted, CWndRef<CWnd>& ref, std::unique_ptr<CWnd>& kept)> run;
  };
  const Way ways[] = {
      {"a self-deleting pop-up closes itself", 1,
       [](CWnd& owner, int* deleted, CWndRef<CWnd>& ref, std::unique_ptr<CWnd>&) {
         auto* popup = new CSelfDeletingWnd(deleted);
         ASSERT_TRUE(MakeOwnedPopup(*popup, owner));
         ref = popup;
         EXPECT_EQ(ref.Get(), popup);
         popup->SendMessage(WM_CLOSE);
       }},
      {"a self-deleting pop-up goes first when its owner is destroyed", 1,
       [](CWnd& owner, int* deleted, CWndRef<CWnd>& ref, std::unique_ptr<CWnd>&) {
         auto* popup = new CSelfDeletingWnd(deleted);
         ASSERT_TRUE(MakeOwnedPopup(*popup, owner));
         ref = popup;
         EXPECT_EQ(ref.Get(), popup);
         owner.DestroyWindow();
       }},
      {"a self-deleting child goes with its parent", 1,
       [](CWnd& owner, int* deleted, CWndRef<CWnd>& ref, std::unique_ptr<CWnd>&) {
         auto* child = new CSelfDeletingWnd(deleted);
         ASSERT_TRUE(child->Create(nullptr, u"Child", WS_CHILD, CRect(0, 0, 5, 5), &owner, 7));
         ref = child;
         EXPECT_EQ(ref.Get(), child);
         owner.DestroyWindow();
       }},
      {"the object is deleted while its window lives", 0,
       [](CWnd& owner, int*, CWndRef<CWnd>& ref, std::unique_ptr<CWnd>& kept) {
         kept = std::make_unique<CWnd>();
         ASSERT_TRUE(MakeOwnedPopup(*kept, owner));
         ref = kept.get();
         EXPECT_EQ(ref.Get(), kept.get());
         kept.reset();
       }},
      {"the object stays, its window went with the owner", 0,
       [](CWnd& owner, int*, CWndRef<CWnd>& ref, std::unique_ptr<CWnd>& kept) {
         kept = std::make_unique<CWnd>();
         ASSERT_TRUE(MakeOwnedPopup(*kept, owner));
         ref = kept.get();
         owner.DestroyWindow();
       }},
      {"an object attached to a window it does not handle, the window destroyed", 0,
       [](CWnd& owner, int*, CWndRef<CWnd>& ref, std::unique_ptr<CWnd>& kept) {
         HWND plain = vorbel::test::MakeChild(owner.m_hWnd, 7);
         kept = std::make_unique<CWnd>();
         ASSERT_TRUE(kept->Attach(plain));
         ref = kept.get();
         EXPECT_EQ(ref.Get(), kept.get());
         DestroyWindow(plain);  // the object never hears of it
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    CWndRef<CWnd> ref;
    std::unique_ptr<CWnd> kept;
    int deleted = 0;
    way.run(owner, &deleted, ref, kept);
    EXPECT_EQ(deleted, way.deletes);
    EXPECT_EQ(ref.Get(), nullptr);
  }
}

TEST(WndRefTest, AnswersNullForNoObjectAndForAnObjectWithoutAWindow) {
  CWndRef<CWnd> none;
  EXPECT_EQ(none.Get(), nullptr);
  CWnd never;  // no window made
  CWndRef<CWnd> windowless(&never);
  EXPECT_EQ(windowless.Get(), nullptr);
}
