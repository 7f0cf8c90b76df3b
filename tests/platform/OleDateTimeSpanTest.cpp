/*
 * Checks a time span stored as a double counting days: its parts and totals, arithmetic, status
 * and text. The parts are whole numbers taken after rounding to the second, while the totals keep
 * their fraction. Results of arithmetic carry the operands' status along, so a null or invalid
 * span shows up in the sum.
 */
#include "platform/base/OleDateTimeSpan.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(OleDateTimeSpan, PartsAreRoundedToTheSecond) {
  // The sign goes to the parts: -1.25 days is -1 day and -6 hours. Rounding can carry all the way
  // up, so 0.99999999 is one day and not 23:59:59.
  struct Case {
    double span;
    LONG days, hours, minutes, seconds;
  } cases[] = {
      {1.0 / 24, 0, 1, 0, 0},  // exactly one hour, not 0:59:59
      {1.5, 1, 12, 0, 0},
      {0.75, 0, 18, 0, 0},
      {9.5, 9, 12, 0, 0},
      {0.99999999, 1, 0, 0, 0},
      {1.0 / 86400 * 3661, 0, 1, 1, 1},
      {-1.25, -1, -6, 0, 0},
      {-(1.0 / 24 + 1.0 / 1440), 0, -1, -1, 0},
  };
  for (const Case& c : cases) {
    const COleDateTimeSpan s(c.span);
    EXPECT_EQ(s.GetDays(), c.days) << c.span;
    EXPECT_EQ(s.GetHours(), c.hours) << c.span;
    EXPECT_EQ(s.GetMinutes(), c.minutes) << c.span;
    EXPECT_EQ(s.GetSeconds(), c.seconds) << c.span;
  }
}

TEST(OleDateTimeSpan, ConstructionFromPartsAndTotals) {
  const COleDateTimeSpan s(1, 12, 30, 15);
  EXPECT_EQ(s.GetStatus(), COleDateTimeSpan::valid);
  EXPECT_DOUBLE_EQ(s.m_span, 1 + (12 * 3600 + 30 * 60 + 15) / 86400.0);
  EXPECT_DOUBLE_EQ(s.GetTotalHours(), 36.5 + 15 / 3600.0);
  EXPECT_DOUBLE_EQ(s.GetTotalMinutes(), 2190.25);
  // 36.5 hours are 131400 seconds, plus the 15.
  EXPECT_DOUBLE_EQ(s.GetTotalSeconds(), 131415);
  EXPECT_DOUBLE_EQ(COleDateTimeSpan(0, 25, 0, 0).GetTotalDays(), 25.0 / 24);  // hours carry into days
  EXPECT_EQ(COleDateTimeSpan(0, 25, 0, 0).GetDays(), 1);
  EXPECT_DOUBLE_EQ(COleDateTimeSpan(1.0 / 24).GetTotalHours(), 1.0);
}

TEST(OleDateTimeSpan, ArithmeticAndComparison) {
  const COleDateTimeSpan a(1, 0, 0, 0), b(0, 12, 0, 0);
  EXPECT_DOUBLE_EQ((a + b).m_span, 1.5);
  EXPECT_DOUBLE_EQ((a - b).m_span, 0.5);
  EXPECT_DOUBLE_EQ((-a).m_span, -1.0);
  EXPECT_DOUBLE_EQ((b * 3).m_span, 1.5);
  EXPECT_DOUBLE_EQ((a / 4).m_span, 0.25);
  COleDateTimeSpan c = a;
  c += b;
  c -= a;
  EXPECT_DOUBLE_EQ(c.m_span, 0.5);
  EXPECT_TRUE(b < a);
  EXPECT_TRUE(a > b);
  EXPECT_TRUE(a >= a);
  EXPECT_TRUE(a == COleDateTimeSpan(1.0));
  EXPECT_TRUE(a != b);
}

TEST(OleDateTimeSpan, StatusPropagation) {
  COleDateTimeSpan valid(1.0), null(1.0), invalid(1.0);
  null.SetStatus(COleDateTimeSpan::null);
  invalid.SetStatus(COleDateTimeSpan::invalid);
  EXPECT_EQ((valid + null).GetStatus(), COleDateTimeSpan::null);
  EXPECT_EQ((null - valid).GetStatus(), COleDateTimeSpan::null);
  EXPECT_EQ((valid + invalid).GetStatus(), COleDateTimeSpan::invalid);
  // When both kinds meet, invalid outranks null.
  EXPECT_EQ((null + invalid).GetStatus(), COleDateTimeSpan::invalid);
  EXPECT_EQ((-invalid).GetStatus(), COleDateTimeSpan::invalid);
  // Division by zero is reported through the status, not as an infinite span.
  EXPECT_EQ((valid / 0).GetStatus(), COleDateTimeSpan::invalid);
  EXPECT_EQ(COleDateTimeSpan(std::nan("")).GetStatus(), COleDateTimeSpan::invalid);
  COleDateTimeSpan reset = invalid;
  // Setting a new value clears the earlier invalid status.
  reset.SetDateTimeSpan(0, 1, 0, 0);
  EXPECT_EQ(reset.GetStatus(), COleDateTimeSpan::valid);
}

TEST(OleDateTimeSpan, Format) {
  // %D writes the day count without padding; the other codes write two digits.
  EXPECT_EQ(COleDateTimeSpan(1, 2, 3, 4).Format(u"%D days %H:%M:%S"), CString(u"1 days 02:03:04"));
  EXPECT_EQ(COleDateTimeSpan(12, 0, 0, 0).Format(u"%D%%"), CString(u"12%"));
  EXPECT_EQ(COleDateTimeSpan(1.0 / 24).Format(u"%H:%M:%S"), CString(u"01:00:00"));
  COleDateTimeSpan null;
  null.SetStatus(COleDateTimeSpan::null);
  // A null span formats as empty text whatever the format says.
  EXPECT_EQ(null.Format(u"%D"), CString());
}
