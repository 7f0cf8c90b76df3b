// The engine-independent part of the data provider: version stamps, typed
// properties over the two property primitives, backup name, resource and
// error texts, progress messages, child-row attachment and the text helpers.
#include "model/ColorCodingItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "storage/ProgressMessages.h"
#include "tests/storage/LogCapture.h"
#include "tests/storage/MemoryDataProvider.h"
#include "tests/storage/StorageTestStrings.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorbel::test::PlatformPathOfHost;

// Owns a BSTR for the length of a check.
struct Text {
  // Takes over the string a provider call returns, so a Text built inside an EXPECT frees it when
  // that statement ends.
  explicit Text(BSTR value) : bstr(value) {}
  explicit Text(CBstr value) : bstr(std::move(value)) {}
  // Returns a copy, which stays valid after a temporary Text has gone.
  std::u16string str() const { return bstr.Text(); }
  CBstr bstr;
};


// Character i is the digit i % 10, so a cut in the wrong place shows in the length and in the last
// digit: Digits(12) is "012345678901", Digits(127) ends in 6 and Digits(511) in 0.
std::u16string Digits(size_t count) {
  std::u16string text;
  for (size_t i = 0; i < count; ++i) text += static_cast<char16_t>(u'0' + i % 10);
  return text;
}

TEST(DataProviderTest, FreshProviderHoldsEmptyTextsAndUnspecifiedOptions) {
  CMemoryDataProvider provider;
  EXPECT_EQ(Text(provider.GetLastErrorText()).str(), u"");
  // A std::u16string must not be built from a null pointer, so the path is checked first. Before
  // Open the path is an empty text, whereas login and password are null.
  ASSERT_NE(provider.GetFilePath(), nullptr);
  EXPECT_EQ(std::u16string(provider.GetFilePath()), u"");
  EXPECT_EQ(provider.GetLogin(), nullptr);
  EXPECT_EQ(provider.GetPassword(), nullptr);
  // -1 stands for options nobody has given.
  EXPECT_EQ(provider.GetOpenOptions(), -1);
  EXPECT_EQ(provider.GetCurrentVersion(), 0);
  EXPECT_TRUE(provider.GetReleaseConnection());
  EXPECT_EQ(provider.GetProgressWindow(), nullptr);
}

TEST(DataProviderTest, OpenKeepsPathLoginPasswordAndOptions) {
  CMemoryDataProvider provider;
  ASSERT_EQ(provider.Open(u"\\My Documents\\Work.vbd", u"ann", u"secret", 7, TRUE), S_OK);
  EXPECT_EQ(std::u16string(provider.GetFilePath()), u"\\My Documents\\Work.vbd");
  EXPECT_EQ(std::u16string(provider.GetLogin()), u"ann");
  EXPECT_EQ(std::u16string(provider.GetPassword()), u"secret");
  EXPECT_EQ(provider.GetOpenOptions(), 7);
  provider.SetReleaseConnection(FALSE);
  EXPECT_FALSE(provider.GetReleaseConnection());
}

TEST(DataProviderTest, NextVersionHandsOutTheCounterAndStoresTheNextOne) {
  CMemoryDataProvider provider;
  provider.SetRow(u"NEXTVER", u"41");
  // Reads the stored 41 into memory. From here GetNextVersion works on the counter in memory and
  // writes the row after it.
  ASSERT_EQ(provider.InitCounters(), S_OK);
  LONGLONG stamp = 0;
  EXPECT_EQ(provider.GetNextVersion(&stamp), S_OK);
  EXPECT_EQ(stamp, 41);
  EXPECT_EQ(provider.Row(u"NEXTVER"), u"42");
  EXPECT_EQ(provider.GetNextVersion(&stamp), S_OK);
  EXPECT_EQ(stamp, 42);
  // The current version is the counter less one: two stamps have moved it from 41 to 43.
  EXPECT_EQ(provider.GetCurrentVersion(), 42);
}

TEST(DataProviderTest, NextVersionAdvancesEvenWhenTheWriteFails) {
  CMemoryDataProvider provider;
  provider.SetRow(u"NEXTVER", u"5");
  provider.LoadNextVersion();
  // Set after the load, so that the counter is known and only its storing fails.
  provider.failWrites = true;
  LONGLONG stamp = 0;
  // The stamp is delivered along with the error, and the counter moves on in memory. The next call
  // then gives 6 rather than 5 again, so no stamp is used twice.
  EXPECT_EQ(provider.GetNextVersion(&stamp), E_FAIL);
  EXPECT_EQ(stamp, 5);
  EXPECT_EQ(provider.GetNextVersion(&stamp), E_FAIL);
  EXPECT_EQ(stamp, 6);
}

TEST(DataProviderTest, CurrentVersionIsTheLatestStamp) {
  const struct {
    const char16_t* stored;
    LONGLONG current;
  } cases[] = {{u"0", 0}, {u"1", 0}, {u"10", 9}};
  for (const auto& c : cases) {
    CMemoryDataProvider provider;
    provider.SetRow(u"NEXTVER", c.stored);
    provider.LoadNextVersion();
    // Two units can be read from the one-digit texts as well, because the second is then the
    // terminator.
    EXPECT_EQ(provider.GetCurrentVersion(), c.current) << std::string(c.stored, c.stored + 2);
  }
}

TEST(DataProviderTest, DecrementNextVersionGivesBackAStampAboveOne) {
  CMemoryDataProvider provider;
  provider.SetRow(u"NEXTVER", u"1");
  provider.LoadNextVersion();
  // With the counter at 1 there is no stamp to give back: the call succeeds, writes nothing and
  // leaves the counter alone.
  EXPECT_EQ(provider.DecrementNextVersion(), S_OK);
  EXPECT_TRUE(provider.writtenKeys.empty());
  EXPECT_EQ(provider.GetCurrentVersion(), 0);

  provider.SetRow(u"NEXTVER", u"5");
  // SetRow changes only the stored row; the counter in memory follows when it is loaded again.
  EXPECT_EQ(provider.LoadNextVersion(), 5);
  EXPECT_EQ(provider.DecrementNextVersion(), S_OK);
  EXPECT_EQ(provider.Row(u"NEXTVER"), u"4");
}

// What a store's InitCounters runs: "NEXTVER", else one above the newest
// stamp the file carries (its rows', its settings'); a reload that fails
// leaves the counter handing out stamps from where it stood, never from 0.
TEST(DataProviderTest, ReloadedCountersComeFromTheFileOrTheNewestStampAndAFailureKeepsThem) {
  // The using-declaration makes ReloadCounters, inherited from CDataProvider, a public member that
  // the test can call.
  struct CReloadingProvider : CMemoryDataProvider {
    using CDataProvider::ReloadCounters;
  } provider;
  provider.SetRow(u"NEXTVER", u"41");
  provider.newestStamp = 7;
  EXPECT_EQ(provider.ReloadCounters(), S_OK);
  EXPECT_EQ(provider.GetCurrentVersion(), 40);
  // With a usable "NEXTVER" the rows are not asked for their newest stamp, so the 7 set above
  // plays no part.
  EXPECT_EQ(provider.newestAsked, 0);
  provider.rows.erase(u"NEXTVER");
  provider.newestStamp = 9;
  EXPECT_EQ(provider.ReloadCounters(), S_OK);
  // Newest stamp 9 puts the counter at 10, hence a current version of 9.
  EXPECT_EQ(provider.GetCurrentVersion(), 9);
  // The settings' stamp counts as one the file carries.
  provider.SetRow(u"CFGVER", u"12");
  EXPECT_EQ(provider.ReloadCounters(), S_OK);
  // The higher of the two stamps counts: 12 from the settings against 9 from the rows, so the
  // counter becomes 13.
  EXPECT_EQ(provider.GetCurrentVersion(), 12);
  provider.rows.erase(u"CFGVER");
  provider.newestStamp = 3;
  provider.newestResult = E_FAIL;
  EXPECT_EQ(provider.ReloadCounters(), E_FAIL);
  // The counter stays at 13. Had the 3 been used in spite of the error, stamps already given out
  // would come round again.
  EXPECT_EQ(provider.GetCurrentVersion(), 12);
  // The store's own counters go first; their failure ends the reload.
  provider.newestResult = S_OK;
  provider.SetRow(u"NEXTVER", u"100");
  // The stored 100 would make the current version 99. That it stays 12 shows that the failed
  // callback ended the reload before the counter was taken over.
  EXPECT_EQ(provider.ReloadCounters([] { return E_ACCESSDENIED; }), E_ACCESSDENIED);
  EXPECT_EQ(provider.GetCurrentVersion(), 12);
  // The second, third and fourth reloads asked for the newest stamp. The first had a stored
  // counter, and the last ended before asking.
  EXPECT_EQ(provider.newestAsked, 3);
  EXPECT_TRUE(provider.writtenKeys.empty());  // a fallback stamp is stored by the next one taken
}

// LoadNextVersion reads the counter as InitCounters does: without a stored
// counter (none, empty, 0, negative or no number) the next stamp lies above
// the newest one the file carries, never at 0; when that cannot be read the
// counter stays where it stood.
TEST(DataProviderTest, LoadNextVersionWithoutAStoredCounterHandsOutAStampAboveTheNewest) {
  const struct {
    const char* name;
    const char16_t* stored;  // null: no row
    // The newest stamp the rows carry; the next field is the stamp that must be handed out first.
    LONGLONG newest;
    LONGLONG first;
  } cases[] = {
      {"no row, no rows", nullptr, 0, 1}, {"no row", nullptr, 41, 42}, {"empty", u"", 41, 42},
      {"zero", u"0", 41, 42},             {"negative", u"-1", 41, 42}, {"not a number", u"abc", 41, 42},
      {"stored", u"7", 41, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMemoryDataProvider provider;
    if (c.stored != nullptr) provider.SetRow(u"NEXTVER", c.stored);
    provider.newestStamp = c.newest;
    // The result is the counter itself, that is, the next stamp: with 41 as the newest it is 42.
    // In the last row a stored 7 is taken as it is, although the rows already carry 41; lifting a
    // counter that lies behind them is the work of RaiseNextVersion.
    EXPECT_EQ(provider.LoadNextVersion(), c.first);
    // Starts at a value no case expects, so a stamp that was not written would be noticed.
    LONGLONG stamp = -1;
    EXPECT_EQ(provider.GetNextVersion(&stamp), S_OK);
    EXPECT_EQ(stamp, c.first);
    // Loading alone stores nothing; the row appears with the first stamp taken and holds the one
    // after it. For a first stamp of 42 it reads "43".
    EXPECT_EQ(provider.Row(u"NEXTVER"), platform::Utf8ToUtf16(std::to_string(c.first + 1)));
  }
  CMemoryDataProvider provider;
  provider.SetRow(u"NEXTVER", u"30");
  ASSERT_EQ(provider.LoadNextVersion(), 30);
  // With the row gone the counter has to come from the newest stamp, and that read now fails too.
  // The 30 in memory is all that is left.
  provider.rows.erase(u"NEXTVER");
  provider.newestResult = E_FAIL;
  EXPECT_EQ(provider.LoadNextVersion(), 30);
  // No stamp from a counter not read; once it can be, the file's.
  LONGLONG stamp = -1;
  EXPECT_EQ(provider.GetNextVersion(&stamp), E_FAIL);
  EXPECT_EQ(stamp, -1);
  provider.newestResult = S_OK;
  provider.newestStamp = 44;
  // No reload is called in between: after a failed read GetNextVersion itself reads the counter
  // again before it hands out a stamp. Newest stamp 44 gives 45.
  EXPECT_EQ(provider.GetNextVersion(&stamp), S_OK);
  EXPECT_EQ(stamp, 45);
}

// A stored counter that cannot be read is an error, not "no counter": the
// reload fails and the counter stays where it stood, above the stamps handed
// out, where "no counter" would fall back on the newest stamp the rows carry
// and hand out one below them. The settings' stamp, read when the file keeps
// no counter, the same. No stamp is handed out until the counter is read
// again: another connection may have moved it on.
TEST(DataProviderTest, ACounterThatCannotBeReadFailsTheReloadAndStaysWhereItStood) {
  struct CReloadingProvider : CMemoryDataProvider {
    using CDataProvider::ReloadCounters;
  };
  const struct {
    const char* name;
    const char16_t* unreadable;  // the property whose read fails
    const char16_t* counter;     // "NEXTVER" as stored (null: no row)
    // A lambda without captures converts to this pointer, so each row chooses the reload it goes
    // through. ReloadNextVersion accepts null when the counter itself is not wanted.
    HRESULT (*reload)(CReloadingProvider&);
  } cases[] = {
      {"InitCounters, the counter", u"NEXTVER", u"500", [](CReloadingProvider& p) { return p.ReloadCounters(); }},
      {"LoadNextVersion, the counter", u"NEXTVER", u"500",
       [](CReloadingProvider& p) { return p.ReloadNextVersion(nullptr); }},
      {"InitCounters, the settings' stamp", u"CFGVER", nullptr,
       [](CReloadingProvider& p) { return p.ReloadCounters(); }},
      {"LoadNextVersion, the settings' stamp", u"CFGVER", nullptr,
       [](CReloadingProvider& p) { return p.ReloadNextVersion(nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CReloadingProvider provider;
    // Both kinds of row start at 500: either "NEXTVER" holds it, or the settings' 499 beats the
    // rows' 41 and one is added.
    provider.newestStamp = 41;
    provider.SetRow(u"CFGVER", u"499");
    if (c.counter != nullptr) provider.SetRow(u"NEXTVER", c.counter);
    ASSERT_EQ(provider.ReloadCounters(), S_OK);
    LONGLONG stamp = -1;
    ASSERT_EQ(provider.GetNextVersion(&stamp), S_OK);
    ASSERT_EQ(stamp, 500);
    provider.newestStamp = 500;  // a row carries it
    // GetNextVersion has just stored "501" under "NEXTVER". Without this erase the reload would
    // find that counter and not get as far as the unreadable "CFGVER".
    if (c.counter == nullptr) provider.rows.erase(u"NEXTVER");  // the file keeps none of its own again

    provider.failReadOf = c.unreadable;
    EXPECT_EQ(c.reload(provider), E_FAIL);
    // LoadNextVersion has no way to report the failure and simply returns the counter it kept.
    // ReloadNextVersion below delivers the same 501 together with the error.
    EXPECT_EQ(provider.LoadNextVersion(), 501) << "the counter as it stood";
    LONGLONG next = -1;
    EXPECT_EQ(provider.ReloadNextVersion(&next), E_FAIL);
    EXPECT_EQ(next, 501);
    stamp = -1;
    EXPECT_EQ(provider.GetNextVersion(&stamp), E_FAIL) << "a stamp from a counter not read";
    // On this failure the caller's variable is left untouched, unlike a failed write, where the
    // stamp is delivered.
    EXPECT_EQ(stamp, -1);
    provider.failReadOf.clear();
    EXPECT_EQ(provider.GetNextVersion(&stamp), S_OK);
    // Both ways lead to 501 again: the stored counter says so, and without one it is the rows' 500
    // plus one.
    EXPECT_EQ(stamp, 501);
  }
}

// A counter found behind the file's rows is raised, never lowered, in
// memory even when the file refuses to store it.
TEST(DataProviderTest, RaiseNextVersionRaisesTheCounterAndStoresIt) {
  CMemoryDataProvider provider;
  provider.SetRow(u"NEXTVER", u"10");
  ASSERT_EQ(provider.LoadNextVersion(), 10);
  EXPECT_EQ(provider.RaiseNextVersion(42), S_OK);
  EXPECT_EQ(provider.Row(u"NEXTVER"), u"42");
  // 30 lies below the 42 already reached; the call still reports success and the row keeps its
  // value.
  EXPECT_EQ(provider.RaiseNextVersion(30), S_OK);
  EXPECT_EQ(provider.Row(u"NEXTVER"), u"42") << "never lowered";
  provider.failWrites = true;
  EXPECT_EQ(provider.RaiseNextVersion(60), E_FAIL);
  LONGLONG stamp = -1;
  // The result is not checked because writes still fail here. Only the stamp matters: it is 60, so
  // the raise took effect in memory.
  provider.GetNextVersion(&stamp);
  EXPECT_EQ(stamp, 60);
}

TEST(DataProviderTest, PropertyStringFallsBackToTheDefault) {
  CMemoryDataProvider provider;
  EXPECT_EQ(Text(provider.GetPropertyString(u"K", u"dflt")).str(), u"dflt");
  EXPECT_EQ(Text(provider.GetPropertyString(u"K", nullptr)).str(), u"");
  // A stored empty text is a value of its own and does not bring in the default; only a row that
  // is absent or cannot be read does.
  provider.SetRow(u"K", u"");
  EXPECT_EQ(Text(provider.GetPropertyString(u"K", u"dflt")).str(), u"");
  provider.SetRow(u"K", u"value");
  EXPECT_EQ(Text(provider.GetPropertyString(u"K", u"dflt")).str(), u"value");
  provider.failReads = true;
  // The default hides a failed read, so from this result a caller cannot tell it from an absent
  // row.
  EXPECT_EQ(Text(provider.GetPropertyString(u"K", u"dflt")).str(), u"dflt");
}

TEST(DataProviderTest, PropertyIntReadsTheWholeTextOrGivesTheDefault) {
  const struct {
    const char16_t* stored;  // null: no row
    // Blanks around the number are allowed, other text after it is not: " 7 " gives 7 and "12abc"
    // the default. A number too large for a LONG also gives the default rather than a clipped
    // value, while 2147483647, the largest, still passes.
    LONG expected;
  } cases[] = {
      {u"12", 12},         {u"-5", -5},        {u" 7 ", 7},         {u"12abc", 99},
      {u"", 99},           {nullptr, 99},      {u"abc", 99},        {u"99999999999", 99},
      {u"2147483647", 2147483647},
  };
  for (const auto& c : cases) {
    CMemoryDataProvider provider;
    if (c.stored != nullptr) provider.SetRow(u"K", c.stored);
    EXPECT_EQ(provider.GetPropertyInt(u"K", 99), c.expected)
        << (c.stored != nullptr ? platform::Utf16ToUtf8(c.stored) : "(no row)");
  }
}

TEST(DataProviderTest, PropertyInt64TruncatesTowardZero) {
  const struct {
    const char16_t* stored;
    // Unlike GetPropertyInt this one accepts a fraction and drops it, so -12.9 becomes -12 and not
    // -13. 1e30 is a number too, but it does not fit 64 bits and gives the default.
    LONGLONG expected;
  } cases[] = {
      {u"70000000", 70000000},   {u"4000050000", 4000050000LL}, {u"12.9", 12}, {u"-12.9", -12},
      {u"-1", -1},               {u"12abc", 99},                 {u"", 99},     {u"1e30", 99},
  };
  for (const auto& c : cases) {
    CMemoryDataProvider provider;
    provider.SetRow(u"K", c.stored);
    EXPECT_EQ(provider.GetPropertyInt64(u"K", 99), c.expected) << platform::Utf16ToUtf8(c.stored);
    LONGLONG value = -1;
    // S_OK says only that the row was read. For "12abc" and for an empty text it comes with the
    // default as the value.
    EXPECT_EQ(provider.ReadPropertyInt64(u"K", 99, &value), S_OK) << platform::Utf16ToUtf8(c.stored);
    EXPECT_EQ(value, c.expected) << platform::Utf16ToUtf8(c.stored);
  }
  // The default for no row and for a row that cannot be read, which
  // ReadPropertyInt64 tells apart.
  CMemoryDataProvider unreadable;
  LONGLONG value = -1;
  // S_FALSE marks an absent row, E_FAIL below a read that failed. The value is set to the default
  // in both cases, so it can be used without looking at the result.
  EXPECT_EQ(unreadable.ReadPropertyInt64(u"K", 99, &value), S_FALSE);
  EXPECT_EQ(value, 99);
  unreadable.SetRow(u"K", u"5");
  unreadable.failReads = true;
  EXPECT_EQ(unreadable.GetPropertyInt64(u"K", 99), 99);
  EXPECT_EQ(unreadable.ReadPropertyInt64(u"K", 99, &value), E_FAIL);
  EXPECT_EQ(value, 99);
}

TEST(DataProviderTest, PropertyIntListKeepsTheFirstOfEachNumber) {
  const struct {
    const char16_t* stored;  // null: no row
    std::vector<LONG> expected;
  } cases[] = {
      {u"5  3 5 9", {5, 3, 9}},
      {u"", {}},
      {nullptr, {}},
      {u"x5 3", {}},
      {u"-111 4 -222 ", {-111, 4, -222}},
      {u"7 x 8", {7}},
      {u"1 2 3", {1, 2, 3}},
  };
  for (const auto& c : cases) {
    CMemoryDataProvider provider;
    if (c.stored != nullptr) provider.SetRow(u"L", c.stored);
    // The list is new and belongs to the caller. Without a row it is an empty list, not null.
    std::unique_ptr<CIntList> list(provider.GetPropertyIntList(u"L"));
    ASSERT_NE(list, nullptr);
    std::vector<LONG> values;
    for (int i = 0; i < list->GetCount(); ++i) values.push_back(list->GetAt(i));
    EXPECT_EQ(values, c.expected) << (c.stored != nullptr ? platform::Utf16ToUtf8(c.stored) : "(no row)");
  }
}

TEST(DataProviderTest, PropertyIntListIsWrittenAsNumberAndBlankPairs) {
  CMemoryDataProvider provider;
  // A null list is stored like an empty one, as an empty text, and does not leave the old value
  // standing.
  EXPECT_EQ(provider.SetPropertyIntList(u"L", nullptr), S_OK);
  EXPECT_EQ(provider.Row(u"L"), u"");
  CIntList list;
  EXPECT_EQ(provider.SetPropertyIntList(u"L", &list), S_OK);
  EXPECT_EQ(provider.Row(u"L"), u"");
  list.Add(1);
  list.Add(2);
  EXPECT_EQ(provider.SetPropertyIntList(u"L", &list), S_OK);
  // Each number is followed by a blank, the last one too; the reader accepts that trailing blank,
  // as the round trip below shows.
  EXPECT_EQ(provider.Row(u"L"), u"1 2 ");
  std::unique_ptr<CIntList> back(provider.GetPropertyIntList(u"L"));
  EXPECT_EQ(back->GetCount(), 2);
}

TEST(DataProviderTest, NegativeIntegersAreWrittenOnlyWhenAllowed) {
  CMemoryDataProvider provider;
  // S_FALSE means the value was refused and nothing was written. It passes SUCCEEDED, so a caller
  // who cares has to compare with S_OK.
  EXPECT_EQ(provider.SetPropertyInt(u"A", -1, FALSE), S_FALSE);
  EXPECT_FALSE(provider.Row(u"A").has_value());
  EXPECT_EQ(provider.SetPropertyInt(u"A", -1, TRUE), S_OK);
  EXPECT_EQ(provider.Row(u"A"), u"-1");
  EXPECT_EQ(provider.SetPropertyInt(u"A", 42, FALSE), S_OK);
  EXPECT_EQ(provider.Row(u"A"), u"42");

  // 64-bit values below -1 are never written, whatever the flag.
  EXPECT_EQ(provider.SetPropertyInt64(u"B", -2, TRUE), S_FALSE);
  EXPECT_FALSE(provider.Row(u"B").has_value());
  // -1 is stored even though the flag is FALSE, which SetPropertyInt refuses above.
  EXPECT_EQ(provider.SetPropertyInt64(u"B", -1, FALSE), S_OK);
  EXPECT_EQ(provider.Row(u"B"), u"-1");
  EXPECT_EQ(provider.SetPropertyInt64(u"B", 1234567890123LL, FALSE), S_OK);
  EXPECT_EQ(provider.Row(u"B"), u"1234567890123");
}

TEST(DataProviderTest, SetPropertyStringTakesTheTextAndReportsTheWrite) {
  CMemoryDataProvider provider;
  // The text is allocated here and not freed here: SetPropertyString takes it over, in the failing
  // call below as well.
  EXPECT_EQ(provider.SetPropertyString(u"S", SysAllocString(u"abc")), S_OK);
  EXPECT_EQ(provider.Row(u"S"), u"abc");
  EXPECT_EQ(provider.SetPropertyString(u"S", nullptr), S_OK);
  EXPECT_EQ(provider.Row(u"S"), u"");
  provider.failWrites = true;
  EXPECT_EQ(provider.SetPropertyString(u"S", SysAllocString(u"lost")), E_FAIL);
  // The failed write leaves the row as the null text before it had made it: empty.
  EXPECT_EQ(provider.Row(u"S"), u"");
}

TEST(DataProviderTest, DatedPropertiesKeepTheDateTimesHundredThousand) {
  CMemoryDataProvider provider;
  // Without a row the date is 0 and its status is still valid, so callers have to compare the
  // value to find out that nothing was stored.
  EXPECT_EQ(provider.GetLastPurgeDate().m_dt, 0.0);
  EXPECT_EQ(provider.GetLastPurgeDate().GetStatus(), COleDateTime::valid);
  EXPECT_EQ(provider.SetLastSyncReadDate(40000.5), S_OK);
  // The day number times 100000 needs the 64-bit property: 4000050000 does not fit a LONG. One
  // unit is 0.864 seconds.
  EXPECT_EQ(provider.Row(u"LASTSYNCR"), u"4000050000");
  EXPECT_EQ(provider.SetLastSyncWriteDate(40000.123456789), S_OK);
  // 40000.123456789 * 100000 is 4000012345.6789; the fraction is cut off, not rounded up to
  // 4000012346.
  EXPECT_EQ(provider.Row(u"LASTSYNCW"), u"4000012345");
  EXPECT_EQ(provider.SetLastPurgeDate(40000.25), S_OK);
  EXPECT_EQ(provider.Row(u"LASTPURGE"), u"4000025000");
  EXPECT_DOUBLE_EQ(provider.GetLastPurgeDate().m_dt, 40000.25);
}

TEST(DataProviderTest, BackupFileLivesInTheDocumentsFolder) {
  std::u16string documents = PlatformPathOfHost(vorbel::test::DocumentsDir());
  const struct {
    const char16_t* path;
    const char16_t* name;
  } cases[] = {
      {u"\\Storage Card\\work.vbd", u"work.vbbackup"},
      {u"\\x\\data", u"data.vbbackup"},
      {u"\\x\\a.b.c", u"a.b.vbbackup"},
      {u"plain.vbd", u"plain.vbbackup"},
  };
  for (const auto& c : cases) {
    CMemoryDataProvider provider;
    // The backup name depends only on the stored path, so the arguments are set without opening
    // anything.
    provider.StoreOpenArguments(c.path, nullptr, nullptr, -1);
    EXPECT_EQ(Text(provider.GetBackupFileName()).str(), documents + u"\\" + c.name)
        << platform::Utf16ToUtf8(c.path);
  }
}

TEST(DataProviderTest, ResourceStringsAreCutAt511Characters) {
  CMemoryDataProvider provider;
  EXPECT_EQ(Text(provider.LoadResourceString(kStringMessage)).str(), u"Unable to save the task.");
  EXPECT_EQ(Text(provider.LoadResourceString(kStringMissing)).str(), u"");
  // 511 characters and the terminator fill 512. The long text follows the pattern of Digits, so
  // the comparison also shows that its beginning is what was kept.
  EXPECT_EQ(Text(provider.LoadResourceString(kStringLong)).str(), Digits(511));
}

TEST(DataProviderTest, LastErrorTextComesFromTheResourceOrTheFallback) {
  CMemoryDataProvider provider;
  provider.SetLastErrorText(kStringMessage, u"Error saving the to-do item, hr = -1");
  EXPECT_EQ(Text(provider.GetLastErrorText()).str(), u"Unable to save the task.");
  // The fallback is used only when the resource has no text; in the call above the resource won
  // although a fallback was given.
  provider.SetLastErrorText(kStringMissing, u"Error saving the to-do item, hr = -1");
  EXPECT_EQ(Text(provider.GetLastErrorText()).str(), u"Error saving the to-do item, hr = -1");
  // With neither text the old message is replaced by an empty one, so an earlier error does not
  // linger.
  provider.SetLastErrorText(kStringMissing, nullptr);
  EXPECT_EQ(Text(provider.GetLastErrorText()).str(), u"");
  provider.SetLastErrorText(kStringMessage, nullptr);
  provider.ClearLastErrorText();
  EXPECT_EQ(Text(provider.GetLastErrorText()).str(), u"");
}

// Records what the provider posts; the text buffers are taken as the
// progress window takes them.
struct PostedMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::u16string text;
};
// These are globals because the poster is a plain function, which has no object to keep its
// records in.
std::vector<PostedMessage> g_posted;
bool g_postFails = false;

BOOL RecordPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Returns before the text is taken, as a real failed post would: the buffer then still belongs
  // to the provider.
  if (g_postFails) return FALSE;
  PostedMessage posted{window, message, wParam, lParam, {}};
  if (message == WM_PROGRESS_SETTEXT) {
    // A successful post hands the buffer to the receiver, so it must be taken here or it would
    // leak. It is freed at the end of this block, after which wParam is only a number.
    std::unique_ptr<TCHAR[]> text = AcceptProgressText(wParam);
    if (text) posted.text = text.get();
  }
  g_posted.push_back(posted);
  return TRUE;
}

class ProgressTest : public ::testing::Test {
 protected:
  // The records outlive each test, and one test leaves g_postFails set; without this reset the
  // tests after it would record nothing.
  void SetUp() override {
    g_posted.clear();
    g_postFails = false;
  }

  // Held by the fixture, so that RecordPost serves its tests alone; ProgressWindowTest below needs
  // posts that reach a real queue.
  CScopedProgressPoster poster_{&RecordPost};
  // No window stands behind this value. It is only compared, and must not be null, since the
  // provider posts nothing without a window.
  HWND window_ = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1230));
};

TEST_F(ProgressTest, NothingIsPostedWithoutAWindow) {
  CMemoryDataProvider provider;
  provider.PostProgressRange(0, 10);
  provider.PostProgressPos(5);
  provider.PostProgressText(kStringProgress);
  EXPECT_TRUE(g_posted.empty());
}

TEST_F(ProgressTest, RangePositionAndTextGoToTheWindow) {
  CMemoryDataProvider provider;
  provider.SetProgressWindow(window_);
  provider.PostProgressRange(2, 300);
  provider.PostProgressPos(17);
  provider.PostProgressText(kStringProgress);
  ASSERT_EQ(g_posted.size(), 3u);
  EXPECT_EQ(g_posted[0].window, window_);
  // The plain numbers pin the values of the messages; a comparison with the constants would not
  // notice if those were changed.
  EXPECT_EQ(g_posted[0].message, 0x467u);
  EXPECT_EQ(g_posted[0].wParam, 2u);
  EXPECT_EQ(g_posted[0].lParam, 300);
  EXPECT_EQ(g_posted[1].message, 0x468u);
  EXPECT_EQ(g_posted[1].wParam, 17u);
  EXPECT_EQ(g_posted[1].lParam, 0);
  EXPECT_EQ(g_posted[2].message, 0x469u);
  // Tells only that a pointer was sent. RecordPost has already freed the buffer, so it must not be
  // read through this value; the text was copied first.
  EXPECT_NE(g_posted[2].wParam, 0u);
  EXPECT_EQ(g_posted[2].lParam, 0);
  EXPECT_EQ(g_posted[2].text, u"Loading To-Do items...");
}

// A run of positions posts only those that move the bar: a wide range a few
// hundred, a narrow one each, an empty (hidden) one the first; the run's last
// position always goes out when it reaches the end.
TEST_F(ProgressTest, PositionsArePostedWhenTheBarWouldShowThemDifferently) {
  struct Case {
    const char* name;
    bool setRange;
    LONG low, high;
    LONG first, last;
    size_t expected;
  };
  // The steps are thousandths of the range. For 0 to 100000 a step is 100 positions and for 500000
  // it is 500, so both runs give 1001 posts: the first position and one for each thousandth. Of
  // the range 0 to 13 all fifteen positions from 0 to 14 go out, the one past its end included.
  const Case cases[] = {
      {"no range known: every position", false, 0, 0, 1, 50, 50},
      {"range narrower than the steps: every position", true, 0, 13, 0, 14, 15},
      {"empty range: the first only", true, 0, 0, 1, 100000, 1},
      {"wide range: a thousandth at a time and the end", true, 0, 100000, 1, 100000, 1001},
      {"reversed ends count as the same range", true, 500000, 0, 1, 500000, 1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_posted.clear();
    CMemoryDataProvider provider;
    provider.SetProgressWindow(window_);
    if (c.setRange) provider.PostProgressRange(c.low, c.high);
    std::vector<LONG> positions;
    for (LONG p = c.first; p <= c.last; ++p) provider.PostProgressPos(p);
    for (const PostedMessage& m : g_posted) {
      // Skips the range message, which is recorded in the same list.
      if (m.message == WM_PROGRESS_SETPOS) positions.push_back(static_cast<LONG>(m.wParam));
    }
    // front() and back() below need at least one position, so the test must stop when the count is
    // wrong.
    ASSERT_EQ(positions.size(), c.expected);
    EXPECT_EQ(positions.front(), c.first);
    // In an empty range only the first position is posted, so the run's last one cannot be
    // expected there.
    if (c.expected > 1) {
      EXPECT_EQ(positions.back(), c.last);
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  }
}

TEST_F(ProgressTest, ANewRangeOrWindowPostsTheNextPositionAgain) {
  CMemoryDataProvider provider;
  provider.SetProgressWindow(window_);
  provider.PostProgressRange(0, 0);
  provider.PostProgressPos(1);
  provider.PostProgressPos(2);  // hidden bar: nothing new to show
  // Setting a range makes the provider forget the position it last posted, so 2 goes out now
  // although it was held back a moment ago.
  provider.PostProgressRange(0, 10);
  provider.PostProgressPos(2);
  provider.PostProgressPos(2);  // the same position again
  // Setting the window has the same effect, even when it is the same one: a third position message
  // follows with the value 2.
  provider.SetProgressWindow(window_);
  provider.PostProgressPos(2);
  std::vector<std::pair<UINT, WPARAM>> seen;
  // Keeps wParam only. For a range that is its lower end, which is why both range messages show 0.
  for (const PostedMessage& m : g_posted) seen.emplace_back(m.message, m.wParam);
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, WPARAM>>{{WM_PROGRESS_SETRANGE, 0},
                                                        {WM_PROGRESS_SETPOS, 1},
                                                        {WM_PROGRESS_SETRANGE, 0},
                                                        {WM_PROGRESS_SETPOS, 2},
                                                        {WM_PROGRESS_SETPOS, 2}}));
}

TEST_F(ProgressTest, ATextIsCutTo127CharactersAndAMissingOneIsNotPosted) {
  CMemoryDataProvider provider;
  provider.SetProgressWindow(window_);
  // An identifier without text sends nothing at all, so an earlier text stays in the window and is
  // not blanked.
  provider.PostProgressText(kStringMissing);
  EXPECT_TRUE(g_posted.empty());
  provider.PostProgressText(kStringLong);
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].text, Digits(127));
}

TEST_F(ProgressTest, AFailedPostKeepsNoBuffer) {
  // The leak checker of the test build sees a buffer that a failed post left behind.
  CMemoryDataProvider provider;
  provider.SetProgressWindow(window_);
  // RecordPost now refuses the message before it takes the buffer, so the provider is still the
  // owner and has to free it.
  g_postFails = true;
  provider.PostProgressText(kStringProgress);
  EXPECT_TRUE(g_posted.empty());
}

TEST(ProgressTextTest, OnlyLiveBuffersOfThisProcessAreAccepted) {
  EXPECT_EQ(AcceptProgressText(0), nullptr);
  // An array on the stack: if either function tried to delete it, the test would break. Both have
  // to look the pointer up among the live buffers before they touch it.
  TCHAR foreign[kProgressTextSize] = u"not ours";
  EXPECT_EQ(AcceptProgressText(reinterpret_cast<WPARAM>(foreign)), nullptr);
  FreeProgressText(foreign);  // left alone

  LPTSTR text = AllocProgressText();
  ASSERT_NE(text, nullptr);
  text[0] = u'x';
  WPARAM wParam = reinterpret_cast<WPARAM>(text);
  // The holder stays alive to the end of the test, so the same address cannot be given to a new
  // buffer while the later calls present it again.
  std::unique_ptr<TCHAR[]> taken = AcceptProgressText(wParam);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(std::u16string(taken.get()), u"x");
  // The same pointer a second time (a repeated or forged message) is dropped.
  EXPECT_EQ(AcceptProgressText(wParam), nullptr);
  FreeProgressText(text);  // already handed over: left alone
}

TEST(ProgressTextTest, ABufferWithoutTerminatorIsEndedInsideIt) {
  LPTSTR text = AllocProgressText();
  ASSERT_NE(text, nullptr);
  // Fills every element, the last one too, so the text has no end of its own and reading it as a
  // string would run past the buffer.
  for (int i = 0; i < kProgressTextSize; ++i) text[i] = u'a';
  std::unique_ptr<TCHAR[]> taken = AcceptProgressText(reinterpret_cast<WPARAM>(text));
  ASSERT_NE(taken, nullptr);
  // The last character is given up for the terminator, which leaves one fewer than the buffer's
  // size.
  EXPECT_EQ(std::u16string(taken.get()).size(), static_cast<size_t>(kProgressTextSize - 1));
}

TEST(DataProviderTextTest, FormatDoubleWritesExactlyTheDecimalsAsked) {
  const struct {
    double value;
    int decimals;
    // Values exactly halfway go to the even digit: 1.5 and 2.5 both give "2", and -0.25 gives
    // "-0.2". The number of decimals is held between 0 and 16, so -3 counts as 0 and 20 as 16.
    const char16_t* text;
  } cases[] = {
      {1.5, 0, u"2"},       {3.14159, 2, u"3.14"},  {-0.25, 1, u"-0.2"}, {1.0, 16, u"1.0000000000000000"},
      {2.5, -3, u"2"},      {0.5, 20, u"0.5000000000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text(CDataProvider::FormatDouble(c.value, c.decimals)).str(), c.text) << c.value << " " << c.decimals;
  }
}

TEST(DataProviderTextTest, BytesToHexWritesTwoUpperCaseDigitsPerByte) {
  const BYTE bytes[] = {0x00, 0xAB, 0x7F, 0x10};
  // A zero byte and a leading zero keep both digits, so the text is twice as long as the byte
  // count: 4 bytes give 8 characters.
  EXPECT_EQ(Text(CDataProvider::BytesToHex(bytes, 4)).str(), u"00AB7F10");
  EXPECT_EQ(Text(CDataProvider::BytesToHex(bytes, 0)).str(), u"");
}

// A stand-in for the to-do item: records what the Attach functions hand it.
struct FakeTodoItem {
  LONG id = 0;
  std::vector<std::unique_ptr<CTodoItemPlace>> places;
  std::vector<std::unique_ptr<CTodoLink>> predecessors;
  std::unique_ptr<CReminderItem> reminder;
  std::unique_ptr<CColorCodingItem> colorCoding;
  // Counts the calls, because the pointer above shows only the last reminder handed over.
  int reminderSets = 0;

  // The Attach functions compare this with each row's to-do item ID. Together with the adders and
  // setters below it is all they ask of an item.
  LONG GetID() const { return id; }
  // Takes over the raw pointer: a row moved into the item is freed with it and must no longer be
  // in the list.
  void AddPlace(CTodoItemPlace* place) { places.emplace_back(place); }
  void AddPredecessor(CTodoLink* link) { predecessors.emplace_back(link); }
  void SetReminder(std::unique_ptr<CReminderItem> item) {
    reminder = std::move(item);
    ++reminderSets;
  }
  void SetColorCoding(std::unique_ptr<CColorCodingItem> item) { colorCoding = std::move(item); }
};

// The list it goes into holds plain pointers. A row is therefore freed by the item it is attached
// to or, if it stays behind, by DeleteAll.
CTodoItemPlace* Place(LONG todoItemID, LONG placeID) {
  auto* place = new CTodoItemPlace;
  place->SetTodoItemID(todoItemID);
  place->SetPlaceID(placeID);
  return place;
}

std::vector<LONG> Owners(const CTodoItemPlaceList& rows) {
  std::vector<LONG> owners;
  // A null row is shown as 0, an ID that no row in these tests has.
  for (const CTodoItemPlace* row : rows) owners.push_back(row != nullptr ? row->GetTodoItemID() : 0);
  return owners;
}

void DeleteAll(CTodoItemPlaceList& rows) {
  // Deleting a null pointer does nothing, so a list with null rows needs no special case.
  for (CTodoItemPlace* row : rows) delete row;
  rows.clear();
}

TEST(DataProviderAttachTest, TheItemsRunOfRowsMovesIntoIt) {
  // The null entry stands before the item's rows and must neither end the search nor be removed.
  // Rows 20 and 21 leave the list, and the owners 1, 0 and 3 remain in their order.
  CTodoItemPlaceList rows{Place(1, 10), nullptr, Place(2, 20), Place(2, 21), Place(3, 30)};
  FakeTodoItem item;
  item.id = 2;
  CDataProvider::AttachTodoItemPlaces(&item, rows);
  ASSERT_EQ(item.places.size(), 2u);
  EXPECT_EQ(item.places[0]->GetPlaceID(), 20);
  EXPECT_EQ(item.places[1]->GetPlaceID(), 21);
  EXPECT_EQ(Owners(rows), (std::vector<LONG>{1, 0, 3}));
  DeleteAll(rows);
}

TEST(DataProviderAttachTest, TheWalkEndsAfterTheFirstRun) {
  // The rows of item 2 are not next to each other here. Only the first is attached and 22 stays in
  // the list, so callers have to pass rows grouped by item if none is to be left over.
  CTodoItemPlaceList rows{Place(2, 20), Place(3, 30), Place(2, 22)};
  FakeTodoItem item;
  item.id = 2;
  CDataProvider::AttachTodoItemPlaces(&item, rows);
  ASSERT_EQ(item.places.size(), 1u);
  EXPECT_EQ(Owners(rows), (std::vector<LONG>{3, 2}));

  FakeTodoItem none;
  none.id = 9;
  CDataProvider::AttachTodoItemPlaces(&none, rows);
  // An item without rows gets nothing, and the list keeps both of its rows.
  EXPECT_TRUE(none.places.empty());
  EXPECT_EQ(rows.size(), 2u);
  DeleteAll(rows);
}

TEST(DataProviderAttachTest, RemindersAndColourCodingsReplaceTheOneHeld) {
  // Rows in descending order, as the whole-file load reads them.
  CReminderItemList reminders;
  // The row of item 7 comes first and is passed over; the two of item 5 follow and are both taken.
  for (LONG owner : {7, 5, 5}) {
    auto* reminder = new CReminderItem;
    reminder->SetTodoItemID(owner);
    reminders.push_back(reminder);
  }
  FakeTodoItem item;
  item.id = 5;
  CDataProvider::AttachReminder(&item, reminders);
  // Both rows are handed over in turn. The second replaces the first, which the item's unique_ptr
  // frees, so an item ends up with one reminder however many rows it has.
  EXPECT_EQ(item.reminderSets, 2);
  ASSERT_NE(item.reminder, nullptr);
  ASSERT_EQ(reminders.size(), 1u);
  EXPECT_EQ(reminders.front()->GetTodoItemID(), 7);
  // What was not attached still belongs to the list's owner, here the test.
  delete reminders.front();

  CColorCodingItemList codings{new CColorCodingItem};
  codings.front()->SetTodoItemID(5);
  CDataProvider::AttachColorCoding(&item, codings);
  EXPECT_NE(item.colorCoding, nullptr);
  EXPECT_TRUE(codings.empty());

  CTodoLinkList links{new CTodoLink};
  links.front()->SetTodoItemID(5);
  CDataProvider::AttachTodoPredecessors(&item, links);
  EXPECT_EQ(item.predecessors.size(), 1u);
  EXPECT_TRUE(links.empty());
}

}  // namespace

namespace {

// A progress window as the dialogs will have one: it takes each text it is posted.
std::vector<std::u16string> g_shownTexts;
// Lists the message numbers in order of arrival, to show that the queue keeps the order of
// posting.
std::vector<UINT> g_progressMessages;

LRESULT ProgressWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PROGRESS_SETTEXT) {
    // Takes the buffer before anything else, as the receiver has to. A pointer that is not
    // accepted adds no text, though the message itself is still listed below.
    if (std::unique_ptr<TCHAR[]> text = AcceptProgressText(wParam)) g_shownTexts.push_back(text.get());
  }
  // The range check relies on the three message numbers following one another: 0x467, 0x468 and
  // 0x469.
  if (message >= WM_PROGRESS_SETRANGE && message <= WM_PROGRESS_SETTEXT) g_progressMessages.push_back(message);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST(ProgressWindowTest, TheMessagesReachARealWindowThroughItsQueue) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ProgressWndProc;
  wc.lpszClassName = u"StorageProgressTestWindow";
  // RegisterClass returns 0 on failure; a class left over from an earlier run would cause that,
  // hence the UnregisterClass at the end.
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND window = CreateWindowEx(0, wc.lpszClassName, u"Progress", WS_CAPTION, 0, 0, 200, 60, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  g_shownTexts.clear();
  g_progressMessages.clear();

  CMemoryDataProvider provider;
  provider.SetProgressWindow(window);
  provider.PostProgressRange(0, 10);
  provider.PostProgressText(kStringProgress);
  provider.PostProgressPos(3);
  // The posts only lie in this thread's queue until the loop below dispatches them. PeekMessage
  // returns at once when the queue is empty, where GetMessage would wait for ever.
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  // The text was posted before the position and arrives before it.
  EXPECT_EQ(g_progressMessages, (std::vector<UINT>{WM_PROGRESS_SETRANGE, WM_PROGRESS_SETTEXT, WM_PROGRESS_SETPOS}));
  EXPECT_EQ(g_shownTexts, (std::vector<std::u16string>{u"Loading To-Do items..."}));

  // A window that is gone gets nothing; the text is freed by the sender.
  DestroyWindow(window);
  provider.PostProgressText(kStringProgress);
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  // Still the one text from before: the second never reached the window procedure.
  EXPECT_EQ(g_shownTexts.size(), 1u);
  // A class can be unregistered only when no window of it is left, so the window has to be
  // destroyed first.
  EXPECT_TRUE(UnregisterClass(wc.lpszClassName, nullptr));  // the test can run again in this process
}

}  // namespace
