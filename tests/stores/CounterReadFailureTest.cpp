// The version counter a file stores, when the engine fails to read it, on
// every store. A failed read is an error that InitCounters, LoadNextVersion
// (ReloadNextVersion) and the opens that read the counters pass up; it is
// never taken for "no counter", which falls back on the newest stamp the
// rows carry and would hand out stamps below those already handed out. The
// counter stays where it stood, and is read again before the next stamp is
// handed out: no stamp goes out below one the file holds. A file that keeps
// no counter still falls back on its rows.
//
// The engine refuses the one read of a property's value that is asked for
// (PropertyReadRefusal::RefuseOnce), or every one for the opens, while the
// rest of the file reads as before.
#include "exchange/SyncDataProvider.h"
#include "platform/base/Bstr.h"
#include "tests/storage/PropertyReadRefusal.h"
#include "tests/stores/CeStoreTest.h"
#include "tests/stores/StoreFileTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace counter_read_failure {

using vorbel::test::kStores;
using vorbel::test::Text;

constexpr LONGLONG kNewestRow = 41;  // the newest stamp a row carries
constexpr LONGLONG kStored = 500;    // the counter the file keeps

class CounterReadFailureTest : public vorbel::test::StoreFileTest {
 protected:
  // A task stamped kNewestRow and the stored counter kStored, in a store
  // opened after the refusal was put in place.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StoreFileTest::SetUp());
    auto task = vorbel::test::FullTask(u"Newest", kNewestRow);
    ASSERT_EQ(task->CreateUID(), S_OK);
    SaveTask(task.get());
    ASSERT_EQ(m_store->SetSysProperty(u"NEXTVER", SysAllocString(u"500")), S_OK);
    ASSERT_EQ(m_store->InitCounters(), S_OK);
    ASSERT_EQ(m_store->GetCurrentVersion(), kStored - 1);
  }
  void TearDown() override {
    m_refusal.Refuse(false);
    m_store.reset();
  }

  // The next stamp, when one is handed out (a store whose write of the
  // counter reads the property fails to hand one out: -1).
  LONGLONG TakeStamp() {
    LONGLONG stamp = -1;
    return SUCCEEDED(m_store->GetNextVersion(&stamp)) ? stamp : -1;
  }

  // "NEXTVER" as the file holds it; the refusal is off.
  std::string StoredCounter() {
    m_refusal.Refuse(false);
    return Raw()->Value("select PropValue from VorbelSys where PropName = 'NEXTVER'");
  }

  vorbel::test::PropertyReadRefusal m_refusal;
  vorbel::test::ScopedStoreEngines m_engines;
};

// Each way the counter is read again, with that one read failing after
// another connection moved the counter on: the call fails, the counter
// stands where it stood, no stamp is handed out while it cannot be read,
// and the next one is read from the file, not one handed out before. Only
// the one read is refused, so a fallback on the rows after it would read.
TEST_P(CounterReadFailureTest, ACounterThatCannotBeReadIsAnErrorAndNoStampGoesBack) {
  const struct {
    const char* name;
    HRESULT (*read)(CDataProvider& store);
  } reads[] = {
      {"InitCounters", [](CDataProvider& store) { return store.InitCounters(); }},
      {"LoadNextVersion", [](CDataProvider& store) { return store.ReloadNextVersion(nullptr); }},
      {"LoadNextVersion of a sync provider on the store",
       [](CDataProvider& store) {
         std::unique_ptr<CSyncDataProvider> member(CSyncDataProvider::CreateFromDataProvider(&store, FALSE));
         return member != nullptr ? member->ReloadNextVersion(nullptr) : E_POINTER;
       }},
  };
  LONGLONG handedOut = TakeStamp();
  ASSERT_EQ(handedOut, kStored);
  LONGLONG elsewhere = 1000;  // what another connection stores
  for (const auto& r : reads) {
    SCOPED_TRACE(r.name);
    Raw()->Exec("update VorbelSys set PropValue = '" + std::to_string(elsewhere) + "' where PropName = 'NEXTVER'");
    m_refusal.RefuseOnce();
    const HRESULT hr = r.read(*m_store);
    EXPECT_FALSE(m_refusal.RefusalPending()) << "no property was read";
    EXPECT_TRUE(FAILED(hr)) << "answered 0x" << std::hex << hr;
    EXPECT_EQ(m_store->GetCurrentVersion(), handedOut) << "the counter as it stood";
    m_refusal.RefuseOnce();
    LONGLONG refused = -1;
    EXPECT_TRUE(FAILED(m_store->GetNextVersion(&refused))) << "a stamp from a counter not read: " << refused;
    m_refusal.Refuse(false);
    EXPECT_EQ(TakeStamp(), elsewhere) << "not read again before the stamp";
    handedOut = elsewhere;
    // Read again once it can be: what the file holds.
    ASSERT_EQ(m_store->InitCounters(), S_OK);
    EXPECT_EQ(m_store->GetCurrentVersion(), handedOut);
    elsewhere += 1000;
  }
}

// The two calls that set the counter from the one in memory, when the
// file's cannot be read after another connection moved it on: the call
// fails and says why, the file keeps what the other connection stored and
// memory what it held. Once it can be read, neither lowers it either.
TEST_P(CounterReadFailureTest, RaisingOrGivingBackAStampNeverLowersTheFilesCounter) {
  const struct {
    const char* name;
    HRESULT (*call)(CDataProvider& store);
  } calls[] = {
      {"RaiseNextVersion to 600", [](CDataProvider& store) { return store.RaiseNextVersion(600); }},
      {"DecrementNextVersion", [](CDataProvider& store) { return store.DecrementNextVersion(); }},
  };
  constexpr LONGLONG kElsewhere = 1000;  // what another connection stores
  for (const auto& c : calls) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(m_store->SetSysProperty(u"NEXTVER", SysAllocString(u"500")), S_OK);
    ASSERT_EQ(m_store->InitCounters(), S_OK);
    m_store->ClearLastErrorText();
    Raw()->Exec("update VorbelSys set PropValue = '" + std::to_string(kElsewhere) + "' where PropName = 'NEXTVER'");
    m_refusal.RefuseOnce();
    const HRESULT hr = c.call(*m_store);
    EXPECT_FALSE(m_refusal.RefusalPending()) << "set without reading the file's counter";
    EXPECT_TRUE(FAILED(hr)) << "answered 0x" << std::hex << hr;
    EXPECT_EQ(Text(m_store->GetLastErrorText()), platform::Utf16ToUtf8(CDataProvider::kCounterUnreadText));
    EXPECT_EQ(StoredCounter(), std::to_string(kElsewhere));
    EXPECT_EQ(m_store->GetCurrentVersion(), kStored - 1) << "the counter as it stood";

    EXPECT_EQ(c.call(*m_store), S_OK);
    EXPECT_EQ(StoredCounter(), std::to_string(kElsewhere));
    EXPECT_EQ(TakeStamp(), kElsewhere);
  }
}

// A sync member made to check its structure and load its counters, when
// they cannot be read: it says so in its own words (not the engine's), and
// is not used.
TEST_P(CounterReadFailureTest, ASyncMemberWhoseCountersCannotBeReadSaysSo) {
  m_refusal.Refuse(true);
  std::unique_ptr<CSyncDataProvider> member(CSyncDataProvider::CreateFromDataProvider(m_store.get(), TRUE));
  m_refusal.Refuse(false);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(Text(member->GetLastErrorText()), platform::Utf16ToUtf8(CDataProvider::kCounterUnreadText))
      << "a member whose counters were not read would be used";
  member.reset();
  std::unique_ptr<CSyncDataProvider> readable(CSyncDataProvider::CreateFromDataProvider(m_store.get(), TRUE));
  ASSERT_NE(readable, nullptr);
  EXPECT_EQ(Text(readable->GetLastErrorText()), "");
}

// A file that keeps no counter (no row, or one without a value) falls back
// on the newest stamp its rows carry, whichever call reads it.
TEST_P(CounterReadFailureTest, AFileThatKeepsNoCounterFallsBackOnItsRows) {
  const struct {
    const char* name;
    const char* noCounter;  // what the file holds in place of the counter
  } cases[] = {
      {"no row", "delete from VorbelSys where PropName = 'NEXTVER'"},
      {"no value", "update VorbelSys set PropValue = null where PropName = 'NEXTVER'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(m_store->SetSysProperty(u"NEXTVER", SysAllocString(u"500")), S_OK);
    Raw()->Exec(c.noCounter);
    EXPECT_EQ(m_store->InitCounters(), S_OK);
    EXPECT_EQ(m_store->GetCurrentVersion(), kNewestRow);
    ASSERT_EQ(m_store->SetSysProperty(u"NEXTVER", SysAllocString(u"500")), S_OK);
    ASSERT_EQ(m_store->InitCounters(), S_OK);
    Raw()->Exec(c.noCounter);
    LONGLONG next = -1;
    EXPECT_EQ(m_store->ReloadNextVersion(&next), S_OK);
    EXPECT_EQ(next, kNewestRow + 1);
    EXPECT_EQ(TakeStamp(), kNewestRow + 1);
  }
}

// An open that reads the counters and cannot: it fails and leaves the file
// closed, so that no stamp is handed out from a counter never read. An open
// that was not asked for them stands.
TEST_P(CounterReadFailureTest, AnOpenWhoseCountersCannotBeReadFails) {
  const struct {
    const char* name;
    HRESULT (*open)(CDataProvider& store, LPCTSTR path);
    bool stands;
  } opens[] = {
      {"Open", [](CDataProvider& store, LPCTSTR path) { return store.Open(path, u"", u"", -1, FALSE); }, false},
      {"Open with the structure check",
       [](CDataProvider& store, LPCTSTR path) { return store.Open(path, u"", u"", -1, TRUE); }, false},
      {"OpenWithoutCheck with the counters",
       [](CDataProvider& store, LPCTSTR path) { return store.OpenWithoutCheck(path, u"", u"", -1, TRUE); }, false},
      {"OpenWithoutCheck without the counters",
       [](CDataProvider& store, LPCTSTR path) { return store.OpenWithoutCheck(path, u"", u"", -1, FALSE); }, true},
  };
  m_store.reset();
  for (const auto& o : opens) {
    SCOPED_TRACE(o.name);
    std::unique_ptr<CDataProvider> store(GetParam().make());
    m_refusal.Refuse(true);
    const HRESULT hr = o.open(*store, m_path.c_str());
    m_refusal.Refuse(false);
    if (o.stands) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_TRUE(store->IsOpen());
    } else {
      EXPECT_TRUE(FAILED(hr)) << "answered 0x" << std::hex << hr;
      EXPECT_FALSE(store->IsOpen());
      EXPECT_NE(Text(store->GetLastErrorText()), "") << "no words for the failure";
    }
    store->Close();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStore, CounterReadFailureTest, ::testing::ValuesIn(kStores),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace counter_read_failure
