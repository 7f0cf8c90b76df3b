// The counters read again from the file while another thread hands out
// their values, on every store: a job's worker takes stamps and new IDs
// inside its transaction while a request from another program has the
// store run InitCounters on the user-interface thread. Whatever the order,
// no stamp or ID is handed out twice or below one handed out before it, and
// the stored counter only rises.
#include "model/PlaceItem.h"
#include "platform/base/Bstr.h"
#include "storage/SQLiteDataProvider.h"
#include "stores/ADOCE31DataProvider.h"
#include "stores/CDBDataProvider.h"
#include "stores/MSSQLDataProvider.h"
#include "tests/stores/StoreFileTest.h"
#include "tests/stores/StoreKinds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using vorbel::test::kStores;
using vorbel::test::Text;

// Where the reloading thread stands: set once it has read the stored
// counter, the point after which a reload done in steps would have a stamp
// taken from a counter half reloaded. The thread named `held` runs `atRead`
// where the store has read its version counter and not yet set it; it is
// given a probe that another thread may call to learn whether asking for
// the lock that hands out stamps would wait.
struct ReloadWatch {
  using LockProbe = std::function<bool()>;
  std::atomic<std::thread::id> reloader{};
  std::atomic<bool> counterRead{false};
  std::atomic<std::thread::id> held{};
  std::function<void(const LockProbe& counterLockHeld)> atRead;
};

// The store, telling the watch when the reloading thread has read "NEXTVER"
// and holding the thread the watch names where the counter was read.
template <class Store>
class CWatchedStore : public Store {
 public:
  explicit CWatchedStore(ReloadWatch* watch) : m_watch(watch) {}
  HRESULT ReadPropertyInt64(LPCTSTR name, LONGLONG defaultValue, LONGLONG* value) override {
    const HRESULT hr = Store::ReadPropertyInt64(name, defaultValue, value);
    if (std::this_thread::get_id() == m_watch->reloader.load() && std::u16string_view(name) == u"NEXTVER") {
      m_watch->counterRead.store(true);
    }
    return hr;
  }

 protected:
  void OnVersionCounterRead(LONGLONG next) override {
    Store::OnVersionCounterRead(next);
    if (std::this_thread::get_id() != m_watch->held.load() || !m_watch->atRead) return;
    m_watch->atRead([this] {
      if (!this->m_counterLock.try_lock()) return true;
      this->m_counterLock.unlock();
      return false;
    });
  }

 private:
  ReloadWatch* m_watch;
};

CDataProvider* MakeWatchedStore(const char* kind, ReloadWatch* watch) {
  if (std::strcmp(kind, "AdoCe31") == 0) return new CWatchedStore<CADOCE31DataProvider>(watch);
  if (std::strcmp(kind, "AdoCe30") == 0) return new CWatchedStore<CCDBDataProvider>(watch);
  if (std::strcmp(kind, "SqlCe") == 0) return new CWatchedStore<CMSSQLDataProvider>(watch);
  return new CWatchedStore<CSQLiteDataProvider>(watch);
}

class StoreCountersTest : public vorbel::test::StoreFileTest {
 protected:
  // The file the fixture made, open in a watched store.
  void SetUp() override {
    StoreFileTest::SetUp();
    m_store.reset(MakeWatchedStore(GetParam().name, &m_watch));
    Open();
  }
  void TearDown() override { m_store.reset(); }  // before the watch it tells

  // `take` runs `count` times on one thread, inside a transaction, while
  // another thread runs InitCounters again as soon as a value was taken
  // since its last one (so neither thread starves the other of the lock).
  // The first value is taken once the first reload has read the stored
  // counter (or is over). The transaction then commits, or rolls back.
  // Every InitCounters must succeed.
  void TakeBesideReloads(int count, const std::function<void(int)>& take, bool commit = true) {
    ASSERT_EQ(m_store->BeginTransaction(), S_OK);
    m_watch.counterRead.store(false);
    std::atomic<int> reloads{0};
    std::atomic<int> taken{0};
    std::atomic<bool> done{false};
    std::atomic<int> failedReloads{0};
    std::thread reloader([&] {
      m_watch.reloader.store(std::this_thread::get_id());
      while (!done.load()) {
        const int seen = taken.load();
        if (m_store->InitCounters() != S_OK) failedReloads.fetch_add(1);
        reloads.fetch_add(1);
        while (taken.load() == seen && !done.load()) std::this_thread::yield();
      }
    });
    while (!m_watch.counterRead.load() && reloads.load() == 0) std::this_thread::yield();
    for (int i = 0; i < count; ++i) {
      take(i);
      taken.fetch_add(1);
    }
    done.store(true);
    reloader.join();
    m_watch.reloader.store(std::thread::id());
    if (commit) {
      EXPECT_EQ(m_store->CommitTransaction(), S_OK) << Text(m_store->GetLastErrorText());
    } else {
      EXPECT_TRUE(SUCCEEDED(m_store->RollbackTransaction())) << Text(m_store->GetLastErrorText());
    }
    EXPECT_EQ(failedReloads.load(), 0);
  }

  // Stamps taken beside reloads, each with the stored counter read just
  // after it; the stamps must rise one by one from `first`.
  void ExpectStampsRiseBesideReloads(int count, LONGLONG first, const char* round, bool commit = true) {
    std::vector<LONGLONG> stamps(count, -1);
    std::vector<LONGLONG> stored(count, -1);
    TakeBesideReloads(
        count,
        [&](int i) {
          EXPECT_EQ(m_store->GetNextVersion(&stamps[i]), S_OK);
          stored[i] = m_store->GetPropertyInt64(u"NEXTVER", 0);
        },
        commit);
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(stamps[i], first + i) << round << ", stamp " << i;
      // The stored counter is above every stamp handed out and never falls.
      ASSERT_GT(stored[i], stamps[i]) << round << ", stamp " << i;
      if (i > 0) ASSERT_GE(stored[i], stored[i - 1]) << round << ", stamp " << i;
    }
    if (commit) EXPECT_EQ(m_store->GetCurrentVersion(), first + count - 1) << round;
  }

  ReloadWatch m_watch;
};

TEST_P(StoreCountersTest, StampsTakenBesideReloadsOfAStoredCounterRiseOneByOne) {
  ASSERT_EQ(m_store->SetSysProperty(u"NEXTVER", SysAllocString(u"500")), S_OK);
  ASSERT_EQ(m_store->InitCounters(), S_OK);
  ExpectStampsRiseBesideReloads(30, 500, "stored counter");
  // What the file holds is what was handed out.
  Reopen();
  EXPECT_EQ(m_store->GetCurrentVersion(), 529);
}

// Without a stored counter a reload falls back on the newest stamp in the
// rows, until the first stamp taken stores one. Each round's job rolls
// back, the stored counter with it, so every round starts there again.
TEST_P(StoreCountersTest, StampsTakenBesideReloadsWithoutAStoredCounterRiseOneByOne) {
  auto task = vorbel::test::FullTask(u"Newest", 41);
  SaveTask(task.get());
  ASSERT_EQ(m_store->SetSysProperty(u"NEXTVER", SysAllocString(u"")), S_OK);
  for (int round = 0; round < 8; ++round) {
    const std::string name = "round " + std::to_string(round);
    ASSERT_EQ(m_store->InitCounters(), S_OK);
    ASSERT_EQ(m_store->GetCurrentVersion(), 41) << name;
    ExpectStampsRiseBesideReloads(2, 42, name.c_str(), false);
    if (HasFailure()) return;
  }
  EXPECT_EQ(m_store->GetPropertyInt64(u"NEXTVER", 0), 0);
}

// The counter read again (by InitCounters, or by LoadNextVersion as the
// exchange's callers do) while another thread asks for a stamp at the point
// where the reading thread has read the counter and not yet set it. The
// reader keeps the lock that hands out stamps from its read to its write,
// so that stamp waits for the reload: none is handed out twice and none
// after it lies below it, whatever the reload read.
TEST_P(StoreCountersTest, AStampAskedForBetweenAReloadsReadAndItsWriteIsNotHandedOutAgain) {
  auto task = vorbel::test::FullTask(u"Newest", 41);
  SaveTask(task.get());
  const struct {
    const char* name;
    bool initCounters;  // else LoadNextVersion
    const char16_t* stored;
    LONGLONG first;
  } cases[] = {
      {"InitCounters, a stored counter", true, u"500", 500},
      {"InitCounters, no stored counter", true, u"", 42},
      {"LoadNextVersion, a stored counter", false, u"500", 500},
      {"LoadNextVersion, no stored counter", false, u"", 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(m_store->SetSysProperty(u"NEXTVER", SysAllocString(c.stored)), S_OK);
    ASSERT_EQ(m_store->InitCounters(), S_OK);
    ASSERT_EQ(m_store->GetCurrentVersion(), c.first - 1);

    std::thread taker;
    std::atomic<bool> asked{false};
    std::atomic<bool> taken{false};
    bool lockHeld = false;
    LONGLONG atRead = -1;
    HRESULT takenAtRead = E_FAIL;
    m_watch.atRead = [&](const ReloadWatch::LockProbe& counterLockHeld) {
      taker = std::thread([&] {
        lockHeld = counterLockHeld();
        asked.store(true);
        takenAtRead = m_store->GetNextVersion(&atRead);
        taken.store(true);
      });
      // The reader stays here until the stamp is taken, or until taking it
      // waits for the reader.
      while (!asked.load()) std::this_thread::yield();
      while (!lockHeld && !taken.load()) std::this_thread::yield();
    };
    std::thread reader([&] {
      m_watch.held.store(std::this_thread::get_id());
      if (c.initCounters) {
        EXPECT_EQ(m_store->InitCounters(), S_OK);
      } else {
        m_store->LoadNextVersion();
      }
      m_watch.held.store(std::thread::id());
    });
    reader.join();
    m_watch.atRead = nullptr;
    ASSERT_TRUE(taker.joinable()) << "the counter was not read";
    taker.join();

    LONGLONG after[2] = {-1, -1};
    for (LONGLONG& stamp : after) EXPECT_EQ(m_store->GetNextVersion(&stamp), S_OK);
    EXPECT_EQ(takenAtRead, S_OK);
    EXPECT_EQ(atRead, c.first);
    EXPECT_EQ(after[0], c.first + 1) << "the stamp after the one asked for during the reload";
    EXPECT_EQ(after[1], c.first + 2);
    EXPECT_EQ(m_store->GetPropertyInt64(u"NEXTVER", 0), c.first + 3);
    if (HasFailure()) return;
  }
}

// New records beside reloads: each takes an ID of its own, above the last.
TEST_P(StoreCountersTest, RecordsSavedBesideReloadsTakeIDsOfTheirOwn) {
  constexpr int kPlaces = 40;
  std::vector<std::unique_ptr<CPlaceItem>> places;
  for (int i = 0; i < kPlaces; ++i) {
    places.push_back(std::make_unique<CPlaceItem>());
    const std::string caption = "Place " + std::to_string(i);
    places.back()->SetCaption(std::u16string(caption.begin(), caption.end()).c_str());
  }
  std::vector<HRESULT> results(kPlaces, E_FAIL);
  TakeBesideReloads(kPlaces, [&](int i) { results[i] = m_store->SavePlace(places[i].get()); });
  for (int i = 0; i < kPlaces; ++i) {
    ASSERT_EQ(results[i], S_OK) << "place " << i;
    if (i > 0) ASSERT_GT(places[i]->GetID(), places[i - 1]->GetID()) << "place " << i;
  }
  // The file numbers on after them.
  Reopen();
  CPlaceItem next;
  next.SetCaption(u"After");
  ASSERT_EQ(m_store->SavePlace(&next), S_OK);
  EXPECT_GT(next.GetID(), places.back()->GetID());
}

INSTANTIATE_TEST_SUITE_P(EveryStore, StoreCountersTest, ::testing::ValuesIn(kStores),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
