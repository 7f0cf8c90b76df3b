/*
 * Holds a reminder's byte record to a stored fixture and checks how the system's alert settings
 * are taken from the registry. A reminder filled with fixed values must write the fixture's bytes
 * and get the same values back from them, while cut or damaged copies must leave the target as it
 * was. The alert tests put values under HKEY_CURRENT_USER, the state they share, and
 * LoadSystemAlertDefaults turns these into action flags and an audio path.
 */
#include "RecordFixtures.h"

#include "model/ReminderItem.h"
#include "platform/system/Registry.h"

#include <gtest/gtest.h>

using model_test::LoadFixture;
using model_test::ReadsWhole;
using model_test::ToBytes;

namespace {

// These values have to agree with ReminderRecord.hex; changing one here without the fixture breaks
// the byte comparison.
void FillFixtureReminder(CReminderItem& reminder) {
  reminder.SetTodoItemID(42);
  reminder.SetReminderDateTime(40179.5);
  reminder.SetNextAlertDateTime(40179.75);
  reminder.SetIsAutoAlertEnabled(TRUE);
  reminder.SetAutoAlertDelta(0.0104166666666667);
  reminder.SetLimitAutoAlertCount(TRUE);
  reminder.SetMaxAutoAlertCount(3);
  reminder.SetAutoAlertIndex(1);
  reminder.SetReminderState(REMINDER_STATE_ACTIVE);
  reminder.SetAlertAction(0x30001);
  reminder.SetEmail(u"a@b.c");
  reminder.SetPPCAudioFile(u"\\Windows\\Alarm1.wav");
}

TEST(ReminderRecord, MatchesTheFrozenLayout) {
  const std::vector<BYTE> frozen = LoadFixture("ReminderRecord.hex");
  CReminderItem reminder;
  FillFixtureReminder(reminder);
  EXPECT_EQ(ToBytes(reminder), frozen);
  CReminderItem read;
  // Set before reading, so that an ID brought in by the record would show up as a change from 77.
  read.SetID(77);
  EXPECT_TRUE(ReadsWhole(read, frozen));
  EXPECT_EQ(read.GetID(), 77) << "the ID is not part of the record";
  EXPECT_EQ(read.GetAutoAlertDelta(), 0.0104166666666667);
  EXPECT_EQ(read.GetPPCAudioFile(), CString(u"\\Windows\\Alarm1.wav"));
  EXPECT_EQ(ToBytes(read), frozen);
}

TEST(ReminderRecord, DefaultsAndEmptyTexts) {
  CReminderItem reminder;
  EXPECT_EQ(reminder.GetAlertAction(), 1u);
  EXPECT_EQ(reminder.GetReminderState(), REMINDER_STATE_OFF);
  EXPECT_EQ(reminder.GetByteSize(), 72u);
  EXPECT_EQ(ToBytes(reminder).size(), 72u);
}

TEST(ReminderRecord, DatesTravelAsTheyStand) {
  CReminderItem reminder;
  // A task record reads 50.0 as not set; a reminder applies no such lower limit, so even a
  // negative date comes back unchanged.
  reminder.SetReminderDateTime(-3.25);
  reminder.SetNextAlertDateTime(50.0);
  CReminderItem read;
  EXPECT_TRUE(ReadsWhole(read, ToBytes(reminder)));
  EXPECT_EQ(read.GetReminderDateTime(), -3.25);
  EXPECT_EQ(read.GetNextAlertDateTime(), 50.0);
}

TEST(ReminderRecord, ShortAndHostileRecordsAreRefused) {
  const std::vector<BYTE> frozen = LoadFixture("ReminderRecord.hex");
  CReminderItem target;
  FillFixtureReminder(target);
  target.SetEmail(u"kept");
  const std::vector<BYTE> before = ToBytes(target);
  for (size_t length = 0; length < frozen.size(); ++length)
    EXPECT_EQ(target.FromByteArray(frozen.data(), frozen.data() + length), nullptr) << length;
  std::vector<BYTE> hostile = frozen;
  hostile[56 + 3] = 0x40;  // Email count 0x40000005
  EXPECT_EQ(target.FromByteArray(hostile.data(), hostile.data() + hostile.size()), nullptr);
  EXPECT_EQ(ToBytes(target), before);
}

// A null options or wave leaves that value unwritten; it does not delete one already there. A
// failed ASSERT_EQ leaves just this helper, not the calling test.
void SetNotificationValues(LPCTSTR keyName, const DWORD* options, const std::u16string* wave) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, keyName, 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  if (options)
    RegSetValueEx(key, u"Options", 0, REG_DWORD, reinterpret_cast<const BYTE*>(options), sizeof *options);
  // The size of REG_SZ data is in bytes and includes the terminator: the 19 units of the Alarm1
  // path give 2 * 20 = 40.
  if (wave)
    RegSetValueEx(key, u"Wave", 0, REG_SZ, reinterpret_cast<const BYTE*>(wave->c_str()),
                  static_cast<DWORD>(2 * (wave->size() + 1)));
  RegCloseKey(key);
}

TEST(ReminderDefaults, WithoutNotificationKeysOnlyVibrate) {
  CReminderItem reminder;
  // Starting with the sound flag shows that loading replaces both flags: sound goes, vibrate comes
  // and the low bit stays. The test counts on neither notification key being there.
  reminder.SetAlertAction(1 | ALERT_ACTION_SOUND);
  reminder.LoadSystemAlertDefaults();
  EXPECT_EQ(reminder.GetAlertAction(), 1u | ALERT_ACTION_VIBRATE);
}

TEST(ReminderDefaults, OptionsAndWaveOfTheRemindersKey) {
  const DWORD options = 3;
  const std::u16string wave = u"\\Windows\\Alarm1.wav";
  SetNotificationValues(u"ControlPanel\\Notifications\\Reminders", &options, &wave);
  CReminderItem reminder;
  reminder.LoadSystemAlertDefaults();
  EXPECT_EQ(reminder.GetAlertAction(), 1u | ALERT_ACTION_SOUND | ALERT_ACTION_VIBRATE);
  EXPECT_EQ(reminder.GetPPCAudioFile(), CString(wave));
}

TEST(ReminderDefaults, TheDeviceKeyComesFirstAndOverlongWavesAreIgnored) {
  const DWORD none = 0;
  SetNotificationValues(u"ControlPanel\\Notifications\\Reminders", &none, nullptr);
  const DWORD sound = 1;
  const std::u16string longWave(400, u'x');  // 802 bytes: more than the 520 read
  // The 520 bytes are 260 UTF-16 units, so 400 and a terminator do not fit. The path is then
  // dropped whole rather than cut, which leaves it empty below.
  SetNotificationValues(u"ControlPanel\\Notifications\\{15F11F90-8A5F-454c-89FC-BA9B7AAB0CAD}", &sound, &longWave);
  CReminderItem reminder;
  reminder.LoadSystemAlertDefaults();
  EXPECT_EQ(reminder.GetAlertAction(), 1u);
  EXPECT_TRUE(reminder.GetPPCAudioFile().IsEmpty());
}

}  // namespace
