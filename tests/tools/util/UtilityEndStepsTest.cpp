// vbqutil's file verbs run in this process, held at the steps where an end
// request meets them, with a stand-in library that marks the data file when
// its worker runs and tells when an end reaches it and when it is unloaded:
// an end that comes before the work began leaves the work undone (its
// answer: cancelled, no response); an end that reached the library while
// the work ran keeps the library loaded, so that the end never runs in code
// that was unloaded under it.
#include "platform/system/Module.h"
#include "tests/support/Wait.h"
#include "tests/tools/util/UtilityRun.h"
#include "tools/util/VBQUtil.h"

#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace util_test;
using vorbel::test::TempDir;
using vorbel::test::WaitUntil;
namespace fs = std::filesystem;

// What the stand-in library told, in order. Never freed: an end left inside
// the library by a failed test still waits on it.
struct LibraryEvents {
  std::mutex lock;
  std::condition_variable released;
  std::vector<std::string> events;
  bool inEnd = false;
  bool endReleased = false;

  void Record(const char* event) {
    std::lock_guard<std::mutex> guard(lock);
    events.push_back(event);
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> guard(lock);
    return events;
  }
};

LibraryEvents* g_library = nullptr;

// The end, in the library: it stays there until the test lets it return.
void OnExitRequested() {
  g_library->Record("end begun");
  std::unique_lock<std::mutex> guard(g_library->lock);
  g_library->inEnd = true;
  g_library->released.wait(guard, [] { return g_library->endReleased; });
  g_library->events.push_back("end returned");
}

void OnUnloaded() { g_library->Record("unloaded"); }

using SetObserver = void (*)(void (*)(), void (*)());

// Holds the verb at one step until released.
class StepHold {
 public:
  explicit StepHold(UtilStep step)
      : hook_([this, step](UtilStep reached) {
          if (reached != step) return;
          held_.store(true);
          EXPECT_TRUE(WaitUntil("the verb to be released", [this] { return released_.load(); }));
        }) {}
  bool WaitHeld() {
    return WaitUntil("the verb held", [this] { return held_.load(); });
  }
  void Release() { released_.store(true); }

 private:
  std::atomic<bool> held_{false};
  std::atomic<bool> released_{false};
  CScopedUtilStepHook hook_;
};

class UtilityEndStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (g_library == nullptr) g_library = new LibraryEvents;
    SetInstallDir(fs::path(UTIL_TEST_LIBRARY).parent_path());
  }

  // A fresh data file and request, and nothing heard from the library yet.
  void Prepare() {
    {
      std::lock_guard<std::mutex> guard(g_library->lock);
      g_library->events.clear();
      g_library->inEnd = false;
      g_library->endReleased = false;
    }
    Store(data_, "the data file\n");
    WriteRequest(request_, {platform::PlatformPath(data_), platform::PlatformPath(UTIL_TEST_LIBRARY),
                            platform::PlatformPath(request_), u"0", platform::PlatformPath(TempDir() / "upload.csv"),
                            u"1"});
    requestBytes_ = Bytes(request_);
  }

  // Runs the apply on a thread of its own, as the utility's main thread runs it.
  void StartApply() {
    worker_ = std::thread([this] {
      result_ = VBQUtilMain((u"applyfilemodifications \"" + platform::PlatformPath(request_) + u"\"").c_str());
    });
  }
  int FinishApply() {
    worker_.join();
    return result_;
  }

  const fs::path data_ = TempDir() / "Device.vbd";
  const fs::path request_ = TempDir() / "VBQ1.tmp";
  std::string requestBytes_;
  std::thread worker_;
  int result_ = 0;
};

TEST_F(UtilityEndStepsTest, AnEndBeforeTheWorkBeganLeavesTheFileAsItWasAndAnswersCancelled) {
  for (const bool ending : {false, true}) {
    SCOPED_TRACE(ending ? "asked to end before the work" : "not asked to end");
    Prepare();
    const CScopedUtilEndRequest endRequest(false);
    StepHold hold(UtilStep::kBeforeWork);
    StartApply();
    EXPECT_TRUE(hold.WaitHeld());
    if (ending) VBQUtilEndRequested();
    hold.Release();
    const int result = FinishApply();
    if (ending) {
      EXPECT_EQ(result, HRESULT_FROM_WIN32(ERROR_CANCELLED));
      EXPECT_EQ(Bytes(data_), "the data file\n") << "the work was done";
      EXPECT_TRUE(Bytes(request_) == requestBytes_) << "a response was written";
    } else {
      EXPECT_EQ(result, S_OK);
      EXPECT_EQ(Bytes(data_), "the data file\napplied\n");
      EXPECT_FALSE(Bytes(request_) == requestBytes_) << "no response was written";
    }
  }
}

TEST_F(UtilityEndStepsTest, AnEndRunningInTheLibraryWhenTheWorkIsDoneKeepsTheLibraryLoaded) {
  for (const bool ending : {false, true}) {
    SCOPED_TRACE(ending ? "an end in the library" : "no end");
    Prepare();
    const CScopedUtilEndRequest endRequest(false);
    // The library's observer is set through a handle of the test's own, let
    // go once the verb holds its own, so that the verb's unload is the last.
    void* own = dlopen(UTIL_TEST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(own, nullptr) << dlerror();
    reinterpret_cast<SetObserver>(dlsym(own, "UtilTest_SetObserver"))(OnExitRequested, OnUnloaded);
    StepHold hold(UtilStep::kBeforeUnload);
    StartApply();
    EXPECT_TRUE(hold.WaitHeld());
    dlclose(own);
    std::thread end;
    if (ending) {
      end = std::thread([] { VBQUtilEndRequested(); });
      EXPECT_TRUE(WaitUntil("the end in the library", [] {
        std::lock_guard<std::mutex> guard(g_library->lock);
        return g_library->inEnd;
      }));
    }
    hold.Release();
    EXPECT_EQ(FinishApply(), S_OK);
    EXPECT_EQ(Bytes(data_), "the data file\napplied\n");
    if (!ending) {
      EXPECT_EQ(g_library->Events(), std::vector<std::string>{"unloaded"}) << "the verb unloads its library";
      continue;
    }
    if (g_library->Events() != std::vector<std::string>{"end begun"}) {
      // Its return would land in code that is gone: the end is left where it waits.
      ADD_FAILURE() << "the library was unloaded while an end ran in it";
      end.detach();
      return;
    }
    {
      std::lock_guard<std::mutex> guard(g_library->lock);
      g_library->endReleased = true;
    }
    g_library->released.notify_all();
    end.join();
    void* kept = dlopen(UTIL_TEST_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_NE(kept, nullptr) << "the library was unloaded after the end returned";
    dlclose(kept);
    // The process would end now; here the test unloads what the verb kept.
    HMODULE module = LoadLibrary(platform::PlatformPath(UTIL_TEST_LIBRARY).c_str());
    ASSERT_NE(module, nullptr);
    FreeLibrary(module);
    FreeLibrary(module);
    EXPECT_EQ(g_library->Events(), (std::vector<std::string>{"end begun", "end returned", "unloaded"}));
  }
}

}  // namespace
