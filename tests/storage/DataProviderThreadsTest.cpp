// The provider state that two threads may touch at once: the last error text
// (a job's worker sets it while the UI thread reads or clears it) and the
// version counter (a sync provider's worker hands out stamps of the store the
// UI thread hands them out from too). Both threads run the whole loop at the
// same time; a text freed twice or read after its free ends the sanitized
// run, a stamp handed out twice or a counter stored behind fails the checks.
#include "platform/base/Bstr.h"
#include "tests/storage/MemoryDataProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRounds = 20000;

// Its property table takes one write at a time, as an engine's does, and
// counts the writes of "NEXTVER" that store a counter no higher than the one
// stored before: a stamp handed out before such a write is handed out again
// after the next open.
class CSerialPropertiesProvider : public CMemoryDataProvider {
 public:
  HRESULT SetSysProperty(LPCTSTR name, BSTR value) override {
    std::lock_guard<std::mutex> lock(m_writes);
    if (std::u16string(name) == u"NEXTVER") {
      const std::u16string text = value != nullptr ? value : u"";
      const long long stored = std::stoll(std::string(text.begin(), text.end()));
      if (stored <= m_lastStored) ++backwards;
      m_lastStored = stored;
    }
    return CMemoryDataProvider::SetSysProperty(name, value);
  }

  int backwards = 0;

 private:
  std::mutex m_writes;
  long long m_lastStored = -1;
};

// Runs `work(thread)` on two threads that start together.
void OnTwoThreads(const std::function<void(int)>& work) {
  std::atomic<int> ready{0};
  auto run = [&](int thread) {
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();
    work(thread);
  };
  std::thread other(run, 1);
  run(0);
  other.join();
}

TEST(DataProviderThreadsTest, TheErrorTextSetClearedAndReadOnTwoThreadsIsAlwaysAWholeText) {
  CMemoryDataProvider provider;
  const std::u16string texts[] = {u"The worker's import failed.", u"The snooze was not saved."};
  std::atomic<int> torn{0};
  OnTwoThreads([&](int thread) {
    for (int i = 0; i < kRounds; ++i) {
      provider.SetLastErrorText(0, texts[thread].c_str());
      const std::u16string read = CBstr(provider.GetLastErrorText()).Text();
      if (!read.empty() && read != texts[0] && read != texts[1]) torn.fetch_add(1);
      provider.ClearLastErrorText();
    }
  });
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(std::u16string(provider.GetLastErrorText().Text()), u"");
}

TEST(DataProviderThreadsTest, StampsHandedOutOnTwoThreadsAreDistinctAndTheStoredCounterFollowsTheLast) {
  CSerialPropertiesProvider provider;
  provider.SetRow(u"NEXTVER", u"100");
  ASSERT_EQ(provider.LoadNextVersion(), 100);
  std::vector<LONGLONG> stamps[2];
  OnTwoThreads([&](int thread) {
    stamps[thread].reserve(kRounds);
    for (int i = 0; i < kRounds; ++i) {
      LONGLONG stamp = -1;
      if (provider.GetNextVersion(&stamp) != S_OK) stamp = -1;
      stamps[thread].push_back(stamp);
    }
  });
  std::vector<LONGLONG> all(stamps[0]);
  all.insert(all.end(), stamps[1].begin(), stamps[1].end());
  std::sort(all.begin(), all.end());
  // Every stamp from 100 on, each once: none lost, none handed out twice.
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], 100 + static_cast<LONGLONG>(i)) << "stamp " << i;
  // The stored counter only ever rose, and ends above every stamp, so that a
  // new open hands none out again.
  EXPECT_EQ(provider.backwards, 0);
  const std::string next = std::to_string(100 + 2 * kRounds);
  EXPECT_EQ(provider.Row(u"NEXTVER"), std::u16string(next.begin(), next.end()));
  EXPECT_EQ(provider.GetCurrentVersion(), 99 + 2 * kRounds);
}

}  // namespace
