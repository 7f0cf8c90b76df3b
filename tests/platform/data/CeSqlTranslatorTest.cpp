// The CE dialect turned into SQLite's: literals become bound values, dates
// become OLE dates, types are checked and kept.
#include "platform/base/Utf.h"
#include "platform/data/AdoCe.h"
#include "platform/data/CeSqlTranslator.h"

#include <gtest/gtest.h>

namespace {

using platform::data::CeColumnType;
using platform::data::CeStatementPlan;
using platform::data::CeType;
using platform::data::TranslateCeSql;

// Due and delete dates are Datetime columns; the rest is not known.
CeColumnType Lookup(const std::u16string& table, const std::u16string& column) {
  // Names are compared exactly, including case. The entry for DueDateTime is what lets the quoted
  // '1900-01-01' in the first test be bound as the date 2.0 instead of as text.
  if ((table == u"TodoItems" && column == u"DueDateTime") || (table == u"DeletedItems" && column == u"DeleteDate")) {
    return {CeType::kDatetime, 0};
  }
  if (table == u"TodoItems" && column == u"Caption") return {CeType::kText, 255};
  // An empty answer means the column is not known; the translator must still accept statements
  // that use such columns, as most of the cases below do.
  return {};
}

// Writes the bound values in order, parted by semicolons. Text stands in quotes and numbers carry
// six decimals. Quotes inside a text are not doubled, so O'Brien reads 'O'Brien'.
std::string Values(const CeStatementPlan& plan) {
  std::string text;
  for (const auto& value : plan.values) {
    if (!text.empty()) text += ";";
    text += value.isText ? "'" + platform::Utf16ToUtf8(value.text) + "'" : std::to_string(value.number);
  }
  return text;
}

// The expected texts fix the output form: tokens are parted by one space, keywords keep their
// case, [Index] becomes "Index" and a closing semicolon is dropped. Whole numbers such as 17 stay
// in the text, while strings and dates become question marks. VARCHAR columns gain COLLATE NOCASE.
// Dates count days from 1899-12-30, so 1900-01-01 is 2 and 2011/03/15 is 40617.
TEST(CeSqlTranslatorTest, StatementsOfTheStoresBecomeSQLiteTextWithBoundValues) {
  const struct {
    const char16_t* ce;
    const char* sqlite;
    const char* values;
  } cases[] = {
      {u"select * from MSysTables where TableName = \"InetSync\"", "select * from MSysTables where TableName = ?",
       "'InetSync'"},
      {u"select * from TodoItems where Caption = 'O''Brien' and (ParentItemID IS NULL or ParentItemID <= 0)",
       "select * from TodoItems where Caption = ? and ( ParentItemID IS NULL or ParentItemID <= 0 )", "'O'Brien'"},
      {u"delete from DeletedItems where DeleteDate < #2011/03/15#", "delete from DeletedItems where DeleteDate < ?",
       "40617.000000"},
      {u"select TodoItemID, DueDateTime from TodoItems where DueDateTime is not null and DueDateTime > '1900-01-01'",
       "select TodoItemID , DueDateTime from TodoItems where DueDateTime is not null and DueDateTime > ?",
       "2.000000"},
      {u"select FlagID, [Index] from Flags order by FlagID, SequenceNo",
       "select FlagID , \"Index\" from Flags order by FlagID , SequenceNo", ""},
      {u"delete from ColorCoding where ColorCodingID=17", "delete from ColorCoding where ColorCodingID = 17", ""},
      {u"select * from Notes where NoteID < 0;", "select * from Notes where NoteID < 0", ""},
      {u"create table Flags (FlagID INTEGER, Caption VARCHAR(100), [Index] INTEGER, Icon LONG VARBINARY)",
       "create table Flags ( FlagID INTEGER , Caption VARCHAR(100) COLLATE NOCASE , \"Index\" INTEGER , "
       "Icon LONG VARBINARY )",
       ""},
      {u"ALTER TABLE Places ADD OpenHours Varbinary(84)", "ALTER TABLE Places ADD OpenHours Varbinary(84)", ""},
      {u"ALTER TABLE Reminders ADD PPCAudioFile VARCHAR(255)",
       "ALTER TABLE Reminders ADD PPCAudioFile VARCHAR(255) COLLATE NOCASE", ""},
      {u"create index idx_Notes_NoteID on Notes (NoteID)", "create index idx_Notes_NoteID on Notes ( NoteID )", ""},
  };
  for (const auto& c : cases) {
    CeStatementPlan plan;
    // ASSERT ends the test at the first statement that is refused, since its plan would have
    // nothing to compare.
    ASSERT_EQ(TranslateCeSql(c.ce, Lookup, &plan), S_OK) << platform::Utf16ToUtf8(c.ce);
    EXPECT_EQ(plan.sql, c.sqlite);
    EXPECT_EQ(Values(plan), c.values) << platform::Utf16ToUtf8(c.ce);
  }
}

// Each doubled quote is one quote of the value, so the whole tail is a single literal: x' or
// '1'='1. The outer quotes in the last expectation are added by Values.
TEST(CeSqlTranslatorTest, AQuoteInAValueCannotEndTheValue) {
  CeStatementPlan plan;
  ASSERT_EQ(TranslateCeSql(u"select * from VorbelSys where PropName = 'x'' or ''1''=''1'", Lookup, &plan), S_OK);
  EXPECT_EQ(plan.sql, "select * from VorbelSys where PropName = ?");
  EXPECT_EQ(Values(plan), "'x' or '1'='1'");
}

// Each entry breaks one rule: no statement, an unsupported statement, a second statement, a
// comment, a parameter mark, an open string, an impossible date, an unknown type, a missing
// length, a stray comma, leftover words, or a number run into letters. All give the same error
// code. A semicolon is refused only when more text follows it, as the Notes case of the first test
// shows.
TEST(CeSqlTranslatorTest, WhatTheDialectDoesNotHaveIsRefused) {
  const char16_t* refused[] = {
      u"",
      u"pragma writable_schema = 1",
      u"attach database 'x' as y",
      u"select * from Notes; delete from Notes",
      u"select * from Notes -- comment",
      u"select * from Notes where NoteID = ?",
      u"select * from Notes where Note = 'unterminated",
      u"delete from DeletedItems where DeleteDate < #2011/13/45#",
      u"create table T (a Blob)",
      u"create table T (a Varchar)",
      u"create table T (a INTEGER,)",
      u"create table T (a INTEGER) extra",
      u"ALTER TABLE T ADD b INTEGER c",
      u"select 12abc from T",
  };
  for (const char16_t* text : refused) {
    CeStatementPlan plan;
    EXPECT_EQ(TranslateCeSql(text, Lookup, &plan), DB_E_ERRORSINCOMMAND) << platform::Utf16ToUtf8(text);
  }
}

// For a plain select the plan also holds the column list and everything after the table name, in
// translated form. Counts, distinct, joins and deletes still translate with S_OK, but are marked
// as not walkable.
TEST(CeSqlTranslatorTest, PlainSelectsOfOneTableCanBeWalkedRowByRow) {
  const struct {
    const char16_t* ce;
    bool single;
    const char* columns;
    const char* rest;
  } cases[] = {
      {u"select * from Notes where NoteID = 5 order by SequenceNo", true, "*", "where NoteID = 5 order by SequenceNo"},
      {u"select ParentItemID, Ver, VerHi from TodoItems where ParentItemID IS NULL or ParentItemID <= 0", true,
       "ParentItemID , Ver , VerHi", "where ParentItemID IS NULL or ParentItemID <= 0"},
      {u"select * from InetSync", true, "*", ""},
      {u"select count(*) from TodoItems", false, "", ""},
      {u"select distinct UID from TodoItems", false, "", ""},
      {u"select TodoItems.UID, ViewIndexes.ItemIndex FROM ViewIndexes INNER JOIN TodoItems ON "
       u"TodoItems.TodoItemID = ViewIndexes.TodoItemID WHERE ViewIndexes.ViewID = 2",
       false, "", ""},
      {u"delete from Notes where NoteID = 5", false, "", ""},
  };
  for (const auto& c : cases) {
    CeStatementPlan plan;
    ASSERT_EQ(TranslateCeSql(c.ce, Lookup, &plan), S_OK) << platform::Utf16ToUtf8(c.ce);
    EXPECT_EQ(plan.singleTable, c.single) << platform::Utf16ToUtf8(c.ce);
    // The two parts are compared only for walkable statements; the empty strings in the other
    // cases are fillers.
    if (c.single) {
      EXPECT_EQ(plan.columns, c.columns);
      EXPECT_EQ(plan.rest, c.rest);
    }
  }
}

// The year may come first, with slashes or hyphens, or the month may come first. The time is a
// fraction of a day: 18:00 is 18/24 = 0.75, and 06:00:30 is 21630/86400. February 30, a date of
// two parts and trailing text are refused.
TEST(CeSqlTranslatorTest, DateLiteralsInTheirWritings) {
  const struct {
    const char16_t* text;
    bool ok;
    double date;
  } cases[] = {
      {u"2011/03/15", true, 40617.0},    {u"2011-03-15", true, 40617.0},     {u"3/15/2011", true, 40617.0},
      {u"1900-01-01", true, 2.0},        {u"2011/03/15 18:00", true, 40617.75},
      {u"2011/03/15 06:00:30", true, 40617.0 + (6 * 3600 + 30) / 86400.0},
      {u"2011/02/30", false, 0},         {u"15.03", false, 0},               {u"2011/03/15 x", false, 0},
  };
  for (const auto& c : cases) {
    DATE date = 0;
    EXPECT_EQ(platform::data::ParseCeDateLiteral(c.text, &date), c.ok) << platform::Utf16ToUtf8(c.text);
    if (c.ok) {
      // The tolerance of 1e-9 days is less than a tenth of a millisecond, so a time wrong by one
      // second cannot pass.
      EXPECT_NEAR(date, c.date, 1e-9) << platform::Utf16ToUtf8(c.text);
    }
  }
}

}  // namespace
