// The SQL dialect of SQL Server Compact, as the translator reads it.
#include "platform/base/SystemTime.h"
#include "platform/base/Utf.h"
#include "platform/data/SqlCeTranslator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::data::ParseSqlCeColumnType;
using platform::data::SqlCeBinding;
using platform::data::SqlCeColumnType;
using platform::data::SqlCePlan;
using platform::data::TranslateSqlCe;

// Two tables: T (ID INT, Name NVARCHAR(20), Made Datetime, Ver BIGINT, Icon IMAGE, Note NTEXT) and U (ID, Made).
SqlCeColumnType LookupSqlCe(const std::u16string& table, const std::u16string& column) {
  // Both names are lowered first, so t.ID, T.id and T.ID find the same column whatever case the
  // statement uses.
  std::string t = platform::Utf16ToUtf8(table), c = platform::Utf16ToUtf8(column);
  for (char& ch : t) ch = static_cast<char>(std::tolower(ch));
  for (char& ch : c) ch = static_cast<char>(std::tolower(ch));
  // A table or column outside the two gets a default-made type, and the lookup itself reports no
  // error.
  if (t != "t" && t != "u") return {};
  if (c == "id") return ParseSqlCeColumnType("INT");
  if (c == "made") return ParseSqlCeColumnType("Datetime");
  // ID and Made are answered above this line because both tables have them; what follows belongs
  // to T alone, so U.Name gets the default type.
  if (t == "u") return {};
  if (c == "name") return ParseSqlCeColumnType("NVARCHAR(20)");
  if (c == "ver") return ParseSqlCeColumnType("BIGINT");
  if (c == "icon") return ParseSqlCeColumnType("IMAGE");
  if (c == "note") return ParseSqlCeColumnType("NTEXT");
  return {};
}

// For texts that must translate. A failure is recorded with the translator's message but does not
// stop the test, and the plan comes back as it is, so check sizes with ASSERT before indexing into
// its lists.
SqlCePlan Translate(const char16_t* text) {
  SqlCePlan plan;
  std::u16string error;
  HRESULT hr = TranslateSqlCe(text, &LookupSqlCe, &plan, &error);
  EXPECT_EQ(hr, S_OK) << platform::Utf16ToUtf8(text) << ": " << platform::Utf16ToUtf8(error);
  return plan;
}

// The texts are compared exactly, spacing included: tokens end up one space apart, tabs and the
// closing semicolon go, and keywords keep their case. Quoted texts, @@identity and ? each become a
// ?, while plain numbers such as 5 and 7 stay in the SQL.
TEST(SqlCeTranslatorTest, StatementsBecomeSQLiteTextWithEveryValueBound) {
  const struct {
    const char16_t* in;
    const char* out;
  } cases[] = {
      {u"select * from T where Name = 'O''Brien'", "select * from T where Name = ?"},
      {u"update T set \tName=?,\tVer=?where ID = ?", "update T set Name = ? , Ver = ? where ID = ?"},
      {u"select cast(@@identity as int)", "select cast ( ? as int )"},
      {u"select [Index] from T", "select \"Index\" from T"},
      {u"delete from T where ID not in (select ID from U)", "delete from T where ID not in ( select ID from U )"},
      {u"select count(1) from T where ID=5 AND Ver>7 or ID IS NULL;",
       "select count ( 1 ) from T where ID = 5 AND Ver > 7 or ID IS NULL"},
      {u"DROP INDEX T.idx_T", "DROP INDEX idx_T"},
  };
  for (const auto& c : cases) EXPECT_EQ(Translate(c.in).sql, c.out) << platform::Utf16ToUtf8(c.in);
}

// A table definition is written anew from its parsed parts, hence the upper-case keywords and
// tight brackets, while create index keeps its own words and spaced tokens. SQLite allows
// AUTOINCREMENT only on an INTEGER PRIMARY KEY, so INT IDENTITY PRIMARY KEY changes its type name
// too. Only the text columns get COLLATE NOCASE; Icon and Index do not.
TEST(SqlCeTranslatorTest, TablesGetTheirTypesIdentityAndCaseBlindTexts) {
  SqlCePlan plan = Translate(
      u"create table T (\t ID INT IDENTITY PRIMARY KEY NOT NULL,\t Name NVARCHAR(20),\t Note NTEXT,\t Icon IMAGE,"
      u"\t [Index] INT,\t constraint pkT PRIMARY KEY (Name, Note)\t )");
  EXPECT_EQ(plan.kind, SqlCePlan::Kind::kSchema);
  EXPECT_EQ(plan.sql,
            "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, Name NVARCHAR(20) COLLATE NOCASE, "
            "Note NTEXT COLLATE NOCASE, Icon IMAGE, \"Index\" INT, CONSTRAINT pkT PRIMARY KEY (Name, Note))");
  EXPECT_EQ(Translate(u"create index v3_idx on T (ID)").sql, "create index v3_idx on T ( ID )");
  EXPECT_EQ(Translate(u"ALTER TABLE T ADD Extra BIGINT NOT NULL").sql, "ALTER TABLE T ADD COLUMN Extra BIGINT NOT NULL");
}

TEST(SqlCeTranslatorTest, ParametersTakeTheTypeOfTheirColumn) {
  // In an insert the place in the values list picks the column: the third ? meets Icon. The 5 for
  // Ver stays in the SQL, which leaves four parameters.
  SqlCePlan insert = Translate(u"insert into T (Name, Made, Icon, Note, Ver) values (?, ?, ?, ?, 5)");
  ASSERT_EQ(insert.parameters.size(), 4u);
  EXPECT_EQ(insert.parameters[0].type, DBTYPE_WSTR);
  // The 20 comes from NVARCHAR(20).
  EXPECT_EQ(insert.parameters[0].size, 20u);
  EXPECT_EQ(insert.parameters[1].type, DBTYPE_DBTIMESTAMP);
  EXPECT_EQ(insert.parameters[2].type, DBTYPE_BYTES);
  EXPECT_TRUE(insert.parameters[2].isLong);
  EXPECT_TRUE(insert.parameters[3].isLong);
  EXPECT_EQ(insert.table, u"T");
  // The aliases t and u must lead back to T and U, and the column may stand on either side of the
  // comparison.
  SqlCePlan joined = Translate(u"select t.ID from T t join U u on u.ID = t.ID where ? < t.Ver and u.Made = ?");
  ASSERT_EQ(joined.parameters.size(), 2u);
  EXPECT_EQ(joined.parameters[0].type, DBTYPE_I8);
  EXPECT_EQ(joined.parameters[1].type, DBTYPE_DBTIMESTAMP);
  // No column stands beside this ?, so its type stays unknown.
  EXPECT_FALSE(Translate(u"select ? from T").parameters[0].known);
  // Parameters and values are bound in the order of the text.
  SqlCePlan mixed = Translate(u"select * from T where Name = 'a' and ID = ? and @@identity = ID");
  // Bindings count every ? of the translated text, parameters only those of the caller: here the
  // sole parameter is binding 1, between the text 'a' and the identity.
  ASSERT_EQ(mixed.bindings.size(), 3u);
  EXPECT_EQ(mixed.bindings[0].kind, SqlCeBinding::Kind::kLiteral);
  EXPECT_EQ(mixed.bindings[1].kind, SqlCeBinding::Kind::kParameter);
  EXPECT_EQ(mixed.bindings[2].kind, SqlCeBinding::Kind::kIdentity);
}

TEST(SqlCeTranslatorTest, TextsGivenToDatetimeColumnsAreDates) {
  // The same text is given to two columns, so only the column's type can decide which one becomes
  // a date.
  SqlCePlan plan = Translate(u"delete from T where Made < '2010-03-15' and Name = '2010-03-15'");
  ASSERT_EQ(plan.bindings.size(), 2u);
  // A DATE counts days from 30 December 1899, which makes 15 March 2010 the number 40252.
  DATE expected = 0;
  ASSERT_TRUE(platform::OleDateFromParts(2010, 3, 15, 0, 0, 0, &expected));
  EXPECT_FALSE(plan.bindings[0].literal.isText);
  EXPECT_DOUBLE_EQ(plan.bindings[0].literal.number, expected);
  EXPECT_TRUE(plan.bindings[1].literal.isText);
  // Slashes and a time of day are read as well, and the column is found by position. The 1 needs
  // no binding, so the date is binding 0.
  SqlCePlan insert = Translate(u"insert into U (ID, Made) values (1, '2011/03/15 10:30')");
  ASSERT_EQ(insert.bindings.size(), 1u);
  EXPECT_FALSE(insert.bindings[0].literal.isText);

  // Translate expects S_OK, so a failure has to be tested by calling the translator directly.
  SqlCePlan failed;
  std::u16string error;
  // A text that is no date has its own error code, apart from the one for statements that cannot
  // be read.
  EXPECT_EQ(TranslateSqlCe(u"select * from T where Made > 'soon'", &LookupSqlCe, &failed, &error), DB_E_CANTCONVERTVALUE);
  EXPECT_NE(error, u"");
}

TEST(SqlCeTranslatorTest, ExpressionsOfASelectListHaveTypes) {
  SqlCePlan plan = Translate(
      u"select t.*, cast(Max(Ver) as bigint), count(*) n, (case when ID is null then 0 else 1 end) as flag, "
      u"max(t.Made), t.Name as Alias, 2.5, cast(@@identity as int), Name || 'x' from T t");
  // The list has nine items, but t.* and t.Name as Alias are plain columns and add no entry, even
  // under another name. Entry 0 is therefore the cast to bigint and entry 6 the joined text.
  ASSERT_EQ(plan.expressionColumns.size(), 7u);
  EXPECT_EQ(plan.expressionColumns[0].type, DBTYPE_I8);
  EXPECT_EQ(plan.expressionColumns[1].type, DBTYPE_I4);
  EXPECT_EQ(plan.expressionColumns[2].type, DBTYPE_I4);
  // Max takes the type of the column inside it, found through the alias t.
  EXPECT_EQ(plan.expressionColumns[3].type, DBTYPE_DBTIMESTAMP);
  EXPECT_EQ(plan.expressionColumns[4].type, DBTYPE_R8);
  EXPECT_EQ(plan.expressionColumns[5].type, DBTYPE_I4);
  EXPECT_EQ(plan.expressionColumns[6].type, DBTYPE_WSTR);  // no type to tell: text
}

TEST(SqlCeTranslatorTest, WhatCannotBeReadIsRefused) {
  // SQLite itself would accept some of these, such as the comment, randomblob, replace and the
  // with clause, so the translator has to stop them. A lone closing semicolon is fine; a second
  // statement after it is not.
  for (const char16_t* text : {u"", u"select * from T; delete from T", u"select * from T -- comment",
                               u"exec something", u"select @@version", u"select * from T where Made = #2010/01/01#",
                               u"create table X (A INT IDENTITY NOT NULL)", u"create table X (A NVARCHAR(0))",
                               u"create table X (A INT IDENTITY(5,1) PRIMARY KEY)", u"create table X (A MONEY)",
                               u"create table X (A INT) extra", u"create table X (A INT DEFAULT 1)",
                               u"create table X (A NVARCHAR(20) PRIMARY KEY, 'oops' INT)",
                               u"select randomblob(1000000000)", u"select * from T where Name = replace('a', 'b', 'c')",
                               u"with x as (select 1) select * from x",
                               u"select * from T where Name = 'unclosed"}) {
    // Plan and error are new for each text, so nothing left from the one before can satisfy the
    // checks.
    SqlCePlan plan;
    std::u16string error;
    EXPECT_EQ(TranslateSqlCe(text, &LookupSqlCe, &plan, &error), DB_E_ERRORSINCOMMAND) << platform::Utf16ToUtf8(text);
    EXPECT_NE(error, u"") << platform::Utf16ToUtf8(text);
    // A refused statement leaves no half-translated SQL that a caller could run.
    EXPECT_EQ(plan.sql, "");
  }
}

}  // namespace
