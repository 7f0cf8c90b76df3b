/*
 * Checks typed settings stored in the registry under a key built from two names. The first test
 * pins that key's form, and the others pass it to the write, read and delete calls. Values go in
 * through the Write functions, come back through the Get functions, and are also looked up with
 * plain registry calls to confirm where they lie.
 */
#include "platform/system/Profile.h"

#include "platform/base/HResult.h"
#include "platform/system/Registry.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace platform;

TEST(ProfileTest, SettingsKeyIsBuiltLikeTheApplicationObjectDoes) {
  EXPECT_EQ(ProfileSettingsKey(u"VBQ", u"VBQ"), u"Software\\VBQ\\VBQ");
  EXPECT_EQ(ProfileSettingsKey(u"VBQ", u"VBQNewMenu"), u"Software\\VBQ\\VBQNewMenu");
}

TEST(ProfileTest, ValuesRoundTripAndMissingOnesGiveTheDefault) {
  const std::u16string app = ProfileSettingsKey(u"VBQ", u"VBQ");
  EXPECT_EQ(GetProfileInt(app, u"Appearance", u"Color", 42), 42u);
  EXPECT_EQ(GetProfileString(app, u"Appearance", u"Font", u"Tahoma"), u"Tahoma");
  // Starts both outputs as junk, so the checks below prove that a failed read resets them to null
  // and 0.
  BYTE* data = reinterpret_cast<BYTE*>(1);
  UINT bytes = 9;
  EXPECT_FALSE(GetProfileBinary(app, u"InetSync", u"Password", &data, &bytes));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(bytes, 0u);

  // A negative number survives because the unsigned result is cast back to int below.
  ASSERT_TRUE(WriteProfileInt(app, u"Appearance", u"Color", -5));
  ASSERT_TRUE(WriteProfileString(app, u"Appearance", u"Font", u"DejaVu Sans"));
  const BYTE secret[] = {1, 2, 0, 3};
  ASSERT_TRUE(WriteProfileBinary(app, u"InetSync", u"Password", secret, sizeof(secret)));
  ASSERT_TRUE(WriteProfileString(app, nullptr, u"LastUsedDataFile", u"\\Work.vbd"));  // no section

  // Section and entry are spelled in lower case here to show that lookup ignores case.
  EXPECT_EQ(static_cast<int>(GetProfileInt(app, u"appearance", u"color", 0)), -5);
  EXPECT_EQ(GetProfileString(app, u"Appearance", u"Font", nullptr), u"DejaVu Sans");
  // An empty section reads what a null section wrote, so both mean the application key itself.
  EXPECT_EQ(GetProfileString(app, u"", u"LastUsedDataFile", nullptr), u"\\Work.vbd");
  ASSERT_TRUE(GetProfileBinary(app, u"InetSync", u"Password", &data, &bytes));
  // The caller owns the returned array and must release it with delete[].
  std::unique_ptr<BYTE[]> owned(data);
  EXPECT_EQ(std::vector<BYTE>(data, data + bytes), std::vector<BYTE>(secret, secret + sizeof(secret)));

  // The values sit where other readers of the registry look for them.
  HKEY key;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ\\Appearance", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueEx(key, u"Color", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  RegCloseKey(key);

  // A value of another type reads as the default.
  EXPECT_EQ(GetProfileInt(app, u"Appearance", u"Font", 7), 7u);
  EXPECT_EQ(GetProfileString(app, u"Appearance", u"Color", u"d"), u"d");
}

TEST(ProfileTest, NullsDeleteEntriesAndSections) {
  const std::u16string app = ProfileSettingsKey(u"VBQ", u"VBQ");
  ASSERT_TRUE(WriteProfileString(app, u"Reminders", u"Sound", u"a.wav"));
  ASSERT_TRUE(WriteProfileInt(app, u"Reminders", u"Snooze", 5));
  // A null value deletes one entry; Snooze, its neighbour, must stay.
  ASSERT_TRUE(WriteProfileString(app, u"Reminders", u"Sound", nullptr));
  EXPECT_EQ(GetProfileString(app, u"Reminders", u"Sound", u"none"), u"none");
  EXPECT_EQ(GetProfileInt(app, u"Reminders", u"Snooze", 0), 5u);
  // A null entry name deletes the whole section, key included, which the open below confirms.
  ASSERT_TRUE(WriteProfileString(app, u"Reminders", nullptr, nullptr));
  EXPECT_EQ(GetProfileInt(app, u"Reminders", u"Snooze", 0), 0u);
  HKEY key;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ\\Reminders", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
}

}  // namespace
