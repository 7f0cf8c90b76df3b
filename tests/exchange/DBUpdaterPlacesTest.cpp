// The database updater's context and flag steps on real SQLite data files:
// new, changed, conflicting and deleted contexts and flags, context
// relations, notes, open hours, and the tombstone rules.
#include "exchange/DBUpdater.h"

#include "tests/exchange/DBUpdaterFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using exchange_test::kHeader;
using exchange_test::U;

// The order of these columns has to match PlaceRow, which writes UID and caption first and the
// other seven fields from its last argument.
const char kPlaceColumns[] = "[Places]\r\nUID,Caption,HideFromTodo,HideFromItemProps,OpenHours,Latitude,Longitude,"
                             "Radius,Note\r\n";

// The caption goes in as it is, so one with a comma or a quote has to arrive already quoted. The
// default rest stands for a visible context without open hours, location or note; -999.0 and -1
// are the values for no location and no radius.
std::string PlaceRow(int uid, const std::string& caption, const std::string& rest = "0,0,,-999.0,-999.0,-1,") {
  return U(uid) + "," + caption + "," + rest + "\r\n";
}

class DBUpdaterPlacesTest : public exchange_test::UpdaterTest {
 protected:
  void SetUp() override {
    UpdaterTest::SetUp();
    // The next run stamps what it writes with 100. Rows put in by the tests carry lower stamps, so
    // a Ver of 100 shows what the updater touched.
    SetNextVer(100);
  }
  // Context n with ID n, caption "P<n>", stamped `ver`.
  void PutPlace(int n, LONGLONG ver, const std::string& extra = "") {
    Exec("insert into Places (PlaceID, Caption, NoteID, HideFromTodo, HideFromItemProps, UID, Ver, Latitude, "
         "Longitude, Radius) values (" + std::to_string(n) + ", 'P" + std::to_string(n) + "', -1, 0, 0, '" + U(n) +
         "', " + std::to_string(ver) + ", -999.0, -999.0, -1)");
    // Runs after the insert, so it may change the new row.
    if (!extra.empty()) Exec(extra);
  }
  std::string Hex(int n) { return Value("select hex(OpenHours) from Places where UID = '" + U(n) + "'"); }
};

TEST_F(DBUpdaterPlacesTest, NewContextsArriveWithNotesOpenHoursAndRelations) {
  PutPlace(1, 5);
  // The stored open hours are 84 bytes, which makes 168 hexadecimal digits.
  std::string allF(168, 'F');
  std::string text = std::string(kHeader) + kPlaceColumns +
                     PlaceRow(10, "Home", "1,0," + allF + ",1.5,-2.25,100,\"Key under the mat, \"\"left\"\"\"") +
                     PlaceRow(11, "\"Office, 2nd\"", "0,1,00,-999.0,-999.0,-1,") +
                     PlaceRow(12, "Shop", "0,0,0123456789xFF,-999.0,-999.0,-1,") +
                     "[PlaceRelations]\r\nPlaceUID,ParentPlaceUID\r\n" + U(1) + "," + U(10) + "\r\n" + U(11) + "," +
                     U(10) + "\r\n" + U(99) + "," + U(10) + "\r\n" + U(10) + "," + U(98) + "\r\n" + U(12) + "," +
                     U(12) + "\r\n";
  ASSERT_TRUE(Apply(text));
  EXPECT_EQ(Count(CDBUpdater::kPlacesSaved), 3);
  // Five relations come in and two are kept. The others name an unknown child, an unknown parent,
  // or the same context on both sides. U(1) counts although it is only in the database and not in
  // the dataset.
  EXPECT_EQ(Count(CDBUpdater::kPlaceRelations), 2);
  EXPECT_EQ(Rows("select Caption, HideFromTodo, HideFromItemProps, Latitude, Longitude, Radius, Ver from Places "
                 "where PlaceID > 1 order by Caption"),
            (std::vector<std::string>{"Home|1|0|1.5|-2.25|100|100", "Office, 2nd|0|1|NULL|NULL|NULL|100",
                                      "Shop|0|0|NULL|NULL|NULL|100"}));
  EXPECT_EQ(Value("select n.Note from Places p join Notes n on n.NoteID = p.NoteID where p.UID = '" + U(10) + "'"),
            "Key under the mat, \"left\"");
  // The dataset carries the bits inverted, so all F is stored as all zero.
  EXPECT_EQ(Hex(10), std::string(168, '0'));
  EXPECT_EQ(Hex(11), "FF" + std::string(166, '0'));
  // Decoding inverts each byte, 01 to FE and 23 to DC, and stops at the x. The FF behind it is not
  // used, and the bytes without digits become 00.
  EXPECT_EQ(Hex(12), "FEDCBA9876" + std::string(158, '0'));
  std::string home = Value("select PlaceID from Places where UID = '" + U(10) + "'");
  std::string office = Value("select PlaceID from Places where UID = '" + U(11) + "'");
  EXPECT_EQ(Rows("select PlaceID from PlaceRelations where ParentPlaceID = " + home + " order by PlaceID"),
            (std::vector<std::string>{"1", office}));
  EXPECT_EQ(Value("select count(*) from PlaceRelations"), "2");
  // The whole run uses up one version, however many rows it writes.
  EXPECT_EQ(NextVer(), 101);
}

TEST_F(DBUpdaterPlacesTest, ChangesAreComparedWithTolerancesAndByFileVersion) {
  PutPlace(1, 5, "update Places set Latitude = 10.0, Longitude = 20.0, Radius = 5 where PlaceID = 1");
  // Writes its own header instead of kHeader because the file version has to vary. The other
  // fields equal the stored row, so the latitude alone decides whether it is saved.
  auto apply = [&](const char* version, const std::string& latitude) {
    std::string text = std::string("[SysVersions]\r\nFileVersion\r\n") + version + "\r\n" + kPlaceColumns +
                       PlaceRow(1, "P1", "0,0,," + latitude + ",20.0,5,");
    return Apply(text);
  };
  // A difference of 0.0000005 degrees counts as equal, while 0.00001 in the next call is a change.
  ASSERT_TRUE(apply("3", "10.0000005"));
  EXPECT_EQ(Count(CDBUpdater::kPlacesSaved), 0);
  ASSERT_TRUE(apply("3", "10.00001"));
  EXPECT_EQ(Count(CDBUpdater::kPlacesSaved), 1);
  EXPECT_EQ(Value("select Latitude from Places where PlaceID = 1"), "10.00001");
  // Version 2 carries no location: the stored one stays.
  ASSERT_TRUE(apply("2", "55.0"));
  EXPECT_EQ(Count(CDBUpdater::kPlacesSaved), 0);
  EXPECT_EQ(Value("select Latitude from Places where PlaceID = 1"), "10.00001");
}

TEST_F(DBUpdaterPlacesTest, ConflictsFollowTheRuleAndTheLastSyncStamp) {
  // The stored row has stamp 20. With a last sync of 10 it was changed here too, and only rule 0
  // lets the incoming row win. With a last sync of 50 there is no conflict, so rules 1 and 2 write
  // as well.
  struct Case {
    int rule;
    LONGLONG lastSync;
    bool written;
  } cases[] = {{0, 10, true}, {1, 10, false}, {2, 10, false}, {2, 50, true}, {1, 50, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rule) + "/" + std::to_string(c.lastSync));
    // A written row gets a new stamp above 50, so each case has to start from a fresh one.
    Exec("delete from Places");
    PutPlace(1, 20);  // changed here after stamp 10, before stamp 50
    ASSERT_TRUE(Apply(std::string(kHeader) + kPlaceColumns + PlaceRow(1, "Renamed"), 0, c.rule, c.lastSync));
    EXPECT_EQ(Value("select Caption from Places where PlaceID = 1"), c.written ? "Renamed" : "P1");
    EXPECT_EQ(Count(CDBUpdater::kPlacesSaved), c.written ? 1 : 0);
  }
}

TEST_F(DBUpdaterPlacesTest, DeletionsRemoveTheContextWithItsNoteAndLeaveTombstones) {
  PutPlace(1, 5, "insert into Notes (NoteID, Note) values (7, 'n')");
  Exec("update Places set NoteID = 7 where PlaceID = 1");
  PutPlace(2, 5);
  // The context appears once as child and once as parent, and both rows have to go.
  Exec("insert into PlaceRelations (PlaceID, ParentPlaceID) values (1, 2), (2, 1)");
  Exec("insert into TodoItems (TodoItemID, Caption, UID, Ver) values (1, 't', '" + U(50) + "', 5)");
  Exec("insert into TodoItemPlaces (TodoItemID, PlaceID) values (1, 1)");
  // This tombstone is already there with stamp 3, to show that a repeated deletion leaves it
  // alone.
  Exec("insert into DeletedItems (UID, ObjectType, DeleteDate, Ver) values ('" + U(4) + "', 2, 40000, 3)");
  std::string text = std::string(kHeader) + "[Places.Deleted]\r\nPlaceUID\r\n" + U(1) + "\r\n" + U(3) + "\r\n" +
                     U(4) + "\r\n" + U(1) + "\r\n";
  // Changed locally after the last sync: a deletion still wins.
  ASSERT_TRUE(Apply(text, 0, 2, 0));
  // U(1) and U(3) count; U(3) was never stored here but still gets a tombstone. U(4) and the
  // second U(1) already have one and are not counted again.
  EXPECT_EQ(Count(CDBUpdater::kDeletedPlaces), 2);
  EXPECT_EQ(Rows("select PlaceID from Places"), std::vector<std::string>{"2"});
  EXPECT_EQ(Value("select count(*) from Notes"), "0");
  EXPECT_EQ(Value("select count(*) from PlaceRelations"), "0");
  EXPECT_EQ(Value("select count(*) from TodoItemPlaces"), "0");
  EXPECT_EQ(Rows("select UID, ObjectType, Ver from DeletedItems order by UID"),
            (std::vector<std::string>{U(1) + "|2|100", U(3) + "|2|100", U(4) + "|2|3"}));
}

// The same dataset is applied twice, and only the direction differs. With direction 0 the
// tombstone keeps the context out; with direction 1 the context is written.
TEST_F(DBUpdaterPlacesTest, AContextDeletedHereComesBackOnlyFromTheDesktop) {
  Exec("insert into DeletedItems (UID, ObjectType, DeleteDate, Ver) values ('" + U(1) + "', 2, 40000, 3)");
  std::string text = std::string(kHeader) + kPlaceColumns + PlaceRow(1, "Back");
  ASSERT_TRUE(Apply(text, 0));
  EXPECT_EQ(Value("select count(*) from Places"), "0");
  ASSERT_TRUE(Apply(text, 1));
  EXPECT_EQ(Value("select Caption from Places"), "Back");
  // The tombstone has to go with the return, or the UID would be both present and deleted.
  EXPECT_EQ(Value("select count(*) from DeletedItems"), "0");
}

TEST_F(DBUpdaterPlacesTest, RelationsAreMergedNotReplaced) {
  for (int n = 1; n <= 4; ++n) PutPlace(n, 5);
  Exec("insert into PlaceRelations (PlaceID, ParentPlaceID) values (2, 1), (3, 1)");
  std::string text = std::string(kHeader) + kPlaceColumns + PlaceRow(1, "P1") +
                     "[PlaceRelations]\r\nPlaceUID,ParentPlaceUID\r\n" + U(2) + "," + U(1) + "\r\n" + U(4) + "," +
                     U(1) + "\r\n";
  ASSERT_TRUE(Apply(text));
  EXPECT_EQ(Rows("select PlaceID from PlaceRelations where ParentPlaceID = 1 order by PlaceID"),
            (std::vector<std::string>{"2", "4"}));
  EXPECT_EQ(Count(CDBUpdater::kPlaceRelations), 2);  // 3 removed, 4 added
  // The context row itself equals the stored one, so it is the changed set of relations that makes
  // it count as saved.
  EXPECT_EQ(Count(CDBUpdater::kPlacesSaved), 1);
}

TEST_F(DBUpdaterPlacesTest, NotesAreUpdatedInPlaceOrRemoved) {
  PutPlace(1, 5, "insert into Notes (NoteID, Note) values (7, 'old')");
  PutPlace(2, 5, "insert into Notes (NoteID, Note) values (8, 'gone')");
  // Gives context 1 note 7 and context 2 note 8.
  Exec("update Places set NoteID = PlaceID + 6");
  std::string text = std::string(kHeader) + kPlaceColumns + PlaceRow(1, "P1", "0,0,,-999.0,-999.0,-1,new") +
                     PlaceRow(2, "P2");
  ASSERT_TRUE(Apply(text));
  // The changed note keeps its ID 7. The empty note field of the second row removes note 8 and
  // clears the reference to it.
  EXPECT_EQ(Rows("select NoteID, Note from Notes"), std::vector<std::string>{"7|new"});
  EXPECT_EQ(Rows("select PlaceID, NoteID from Places order by PlaceID"), (std::vector<std::string>{"1|7", "2|NULL"}));
}

TEST_F(DBUpdaterPlacesTest, HostileRowsAreSkippedAndNothingElseIsTouched) {
  PutPlace(1, 5);
  std::string longCaption(200000, 'x');
  // The first two rows have no well-formed UID and are skipped. The row for U(2) ends after its
  // caption and is still written, with its apostrophes and quotes stored as plain text.
  std::string text = std::string(kHeader) + kPlaceColumns + "x' or ''='',Evil,0,0,,0,0,0,\r\n" +
                     ",NoUid,0,0,,0,0,0,\r\n" + "\"" + U(2) + "\",\"It's \"\"quoted\"\", O'Hara\"\r\n" +
                     PlaceRow(3, longCaption) + PlaceRow(2, "Duplicate") +
                     "\"unterminated,quote\r\n\r\n,,,,,,,,,,,,,,,,,,\r\n" +
                     "[Places.Deleted]\r\nPlaceUID\r\n' or 1=1 --\r\n" + U(1).substr(0, 37) + "\r\n";
  ASSERT_TRUE(Apply(text));
  // For U(2) the first row stands, and the later one with the caption Duplicate changes nothing.
  // The long caption has to come back uncut.
  EXPECT_EQ(Rows("select Caption from Places where PlaceID > 1 order by PlaceID"),
            (std::vector<std::string>{"It's \"quoted\", O'Hara", longCaption}));
  EXPECT_EQ(Value("select Caption from Places where PlaceID = 1"), "P1");
  // Neither deletion line is a whole UID, the second lacking just its closing brace, so no
  // tombstone is written and context 1 stays.
  EXPECT_EQ(Value("select count(*) from DeletedItems"), "0");
}

const char kFlagColumns[] = "[Flags]\r\nUID,Caption,HideInSelector,Index,Shortcut,Icon\r\n";

TEST_F(DBUpdaterPlacesTest, FlagsAreAddedChangedDeletedAndTheirIconsDecoded) {
  // Index is a keyword in SQL, so the column name needs quotes.
  Exec("insert into Flags (FlagID, Caption, HideInSelector, \"Index\", Shortcut, Icon, UID, Ver) values "
       "(1, 'Red', 0, 1, 0, x'00FF', '" + U(1) + "', 5), (2, 'Blue', 0, 2, 0, null, '" + U(2) + "', 5), "
       "(3, 'Old', 0, 3, 0, null, '" + U(3) + "', 5)");
  // Icons come inverted like open hours, so FF00 equals the stored 00FF and this flag is not
  // written.
  std::string text = std::string(kHeader) + kFlagColumns + U(1) + ",Red,0,1,0,FF00\r\n" +  // identical
                     U(2) + ",Blue,0,7,0,\r\n" +                                               // index only
                     U(4) + ",New,1,4,66,0F0F0\r\n" + U(5) + ",One digit,0,5,0,A\r\n" +
                     "[Flags.Deleted]\r\nFlagUID\r\n" + U(3) + "\r\n" + U(6) + "\r\n" + U(4) + "\r\n";
  ASSERT_TRUE(Apply(text));
  // Blue, New and One digit are saved; Red is unchanged and keeps stamp 5.
  EXPECT_EQ(Count(CDBUpdater::kFlagsSaved), 3);
  // U(3) and the unknown U(6) count. U(4) arrives in the same dataset, so its deletion is passed
  // over and it gets no tombstone.
  EXPECT_EQ(Count(CDBUpdater::kDeletedFlags), 2);
  // Only whole pairs of digits make a byte: 0F0F0 becomes F0F0 without its last digit, and a
  // single A gives no byte. SQLite's hex() shows a null icon as empty text too.
  EXPECT_EQ(Rows("select Caption, HideInSelector, \"Index\", Shortcut, hex(Icon), Ver from Flags order by \"Index\""),
            (std::vector<std::string>{"Red|0|1|0|00FF|5", "New|1|4|66|F0F0|100", "One digit|0|5|0||100",
                                      "Blue|0|7|0||100"}));
  EXPECT_EQ(Rows("select UID, ObjectType from DeletedItems order by UID"),
            (std::vector<std::string>{U(3) + "|3", U(6) + "|3"}));
}

TEST_F(DBUpdaterPlacesTest, AFlagChangedOnBothSidesIsWrittenOnlyWhenTheDesktopWins) {
  // Stamp 30 lies after the last sync at 10, so both sides have changed the flag. Rule 2 keeps the
  // local Red, and rule 0 takes the incoming Green.
  for (int rule : {2, 0}) {
    Exec("delete from Flags");
    Exec("insert into Flags (FlagID, Caption, HideInSelector, \"Index\", Shortcut, UID, Ver) values (1, 'Red', 0, 1, "
         "0, '" + U(1) + "', 30)");
    ASSERT_TRUE(Apply(std::string(kHeader) + kFlagColumns + U(1) + ",Green,0,1,0,\r\n", 0, rule, 10));
    EXPECT_EQ(Value("select Caption from Flags"), rule == 0 ? "Green" : "Red");
  }
}

}  // namespace
