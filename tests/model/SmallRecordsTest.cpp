/*
 * Checks the small data items one by one: the ID and state marks they share through CDataItem, and
 * the byte record each type writes and reads. Most tests fill an item with known values, compare
 * its bytes with a fixture and read the fixture into a fresh item. ExpectTruncationsRefused then
 * feeds the same record cut at each length to an item that already holds data. The remaining tests
 * cover what a byte comparison cannot show, such as generated UIDs, fields left out of the record
 * and refused versions.
 */
#include "RecordFixtures.h"

#include "model/BookmarkItem.h"
#include "model/ColorCodingItem.h"
#include "model/DeletedItem.h"
#include "model/FlagItem.h"
#include "model/NoteItem.h"
#include "model/PlaceRelationItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoViewIndexItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using model_test::LoadFixture;
using model_test::ReadsWhole;
using model_test::ToBytes;

namespace {

// Every truncation of a good record is refused and leaves the target as it was.
void ExpectTruncationsRefused(CDataItem& target, const std::vector<BYTE>& record) {
  // The target may hold anything beforehand, even the very values of the record; its own bytes are
  // the reference.
  const std::vector<BYTE> before = ToBytes(target);
  for (size_t length = 0; length < record.size(); ++length) {
    // The cut record gets a buffer of its own, so a read past the cut leaves the allocation
    // instead of quietly finding the rest of the good record.
    std::vector<BYTE> shortRecord(record.begin(), record.begin() + static_cast<ptrdiff_t>(length));
    EXPECT_EQ(target.FromByteArray(shortRecord.data(), shortRecord.data() + length), nullptr) << length;
    EXPECT_EQ(ToBytes(target), before) << "changed by a record cut at " << length;
  }
}

TEST(DataItem, StateFlagsFollowTheID) {
  CNoteItem note;
  EXPECT_EQ(note.GetID(), 0);
  EXPECT_TRUE(note.IsNew());
  EXPECT_FALSE(note.IsDeleted());
  EXPECT_FALSE(note.IsDirty());
  EXPECT_EQ(note.m_pSpare, nullptr);
  note.SetID(5);
  EXPECT_FALSE(note.IsNew());
  // Being new follows the ID in both directions: 5 clears it and going back to 0 restores it, so
  // it is no mark that stays cleared once an ID was given.
  note.SetID(0);
  EXPECT_TRUE(note.IsNew());
  note.SetID(9);
  note.SetDeleted(TRUE);
  note.SetDirty();
  note.ResetState();
  EXPECT_EQ(note.GetID(), 0);
  EXPECT_TRUE(note.IsNew());
  EXPECT_FALSE(note.IsDeleted());
}

TEST(DataItem, CopyCarriesIDAndDeletedMarkButNotDirty) {
  CNoteItem note;
  note.SetID(12);
  note.SetNote(u"text");
  note.SetDeleted(TRUE);
  note.SetDirty();
  // Clone hands back an owning base pointer, which the unique_ptr takes over. The copy has the
  // source's type, so the cast further down is valid.
  std::unique_ptr<CDataItem> copy(note.Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetID(), 12);
  EXPECT_FALSE(copy->IsNew());
  EXPECT_TRUE(copy->IsDeleted());
  EXPECT_FALSE(copy->IsDirty());
  EXPECT_EQ(static_cast<CNoteItem*>(copy.get())->GetNote(), CString(u"text"));
}

TEST(LinkRecords, MatchTheFrozenLayout) {
  const std::vector<BYTE> frozen = LoadFixture("TodoLinkRecord.hex");
  ASSERT_EQ(frozen.size(), 12u);
  // The three link types share one layout of 12 bytes: a 4-byte version and two 4-byte IDs.
  // Filling each with 7 and then 12 must therefore give the same fixture, and swapped IDs would
  // show.
  CTodoItemPlace place;
  place.SetTodoItemID(7);
  place.SetPlaceID(12);
  EXPECT_EQ(ToBytes(place), frozen);
  CTodoLink link;
  link.SetTodoItemID(7);
  link.SetLinkedItemID(12);
  EXPECT_EQ(ToBytes(link), frozen);
  CPlaceRelationItem relation;
  relation.SetPlaceID(7);
  relation.SetParentPlaceID(12);
  EXPECT_EQ(ToBytes(relation), frozen);

  CTodoLink read;
  EXPECT_TRUE(ReadsWhole(read, frozen));
  EXPECT_EQ(read.GetTodoItemID(), 7);
  EXPECT_EQ(read.GetLinkedItemID(), 12);
  ExpectTruncationsRefused(link, frozen);
}

TEST(LinkRecords, DefaultsAndVersionZero) {
  CTodoItemPlace place;
  EXPECT_EQ(place.GetTodoItemID(), -1);
  EXPECT_EQ(place.GetPlaceID(), -1);
  place.SetTodoItemID(3);
  place.SetPlaceID(4);
  // A version of 0 means an empty record: its 4 bytes are consumed and the fields keep 3 and 4.
  // The 0xEE behind it shows that reading stops there, since the returned pointer is empty + 4 and
  // not the end.
  const BYTE empty[] = {0, 0, 0, 0, 0xEE};
  EXPECT_EQ(place.FromByteArray(empty, empty + sizeof empty), empty + 4);
  EXPECT_EQ(place.GetTodoItemID(), 3);
  EXPECT_EQ(place.GetPlaceID(), 4);
  EXPECT_EQ(place.FromByteArray(empty), empty + 4) << "the unbounded form";
  EXPECT_EQ(place.FromByteArray(nullptr), nullptr);
  EXPECT_EQ(place.ToByteArray(nullptr), nullptr);
}

TEST(ViewIndexRecord, MatchesTheFrozenLayoutAndDropsTheUID) {
  const std::vector<BYTE> frozen = LoadFixture("TodoViewIndexRecord.hex");
  CTodoViewIndexItem entry;
  entry.SetViewID(1);
  entry.SetTodoItemID(42);
  entry.SetItemIndex(1500);
  // The halves of the version number differ, so writing them in the wrong order would not match
  // the fixture.
  entry.SetVer(0x0000000200000001LL);
  entry.SetUID(u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
  EXPECT_EQ(ToBytes(entry), frozen);

  CTodoViewIndexItem copy;
  // The UID lives in memory and follows a copy, but the record has no place for it; after reading,
  // it is empty.
  entry.CopyTo(&copy);
  EXPECT_EQ(copy.GetUID(), entry.GetUID());

  CTodoViewIndexItem read;
  EXPECT_TRUE(ReadsWhole(read, frozen));
  EXPECT_EQ(read.GetItemIndex(), 1500);
  EXPECT_EQ(read.GetVer(), 0x0000000200000001LL);
  EXPECT_TRUE(read.IsUIDEmpty());
  ExpectTruncationsRefused(read, frozen);
}

TEST(BookmarkRecord, MatchesTheFrozenLayout) {
  const std::vector<BYTE> frozen = LoadFixture("BookmarkRecord.hex");
  CBookmarkItem bookmark;
  EXPECT_EQ(bookmark.GetTodoItemID(), -1);
  EXPECT_EQ(bookmark.GetBookmarkIndex(), -1);
  bookmark.SetTodoItemID(42);
  bookmark.SetBookmarkIndex(3);
  bookmark.SetUID(u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
  bookmark.SetVer(0x7FFFFFFFFFFFFFFFLL);
  // The fixed part takes 24 bytes and the UID 2 bytes for each of its 38 units, 100 in all.
  EXPECT_EQ(bookmark.GetByteSize(), 24u + 2 * 38);
  EXPECT_EQ(ToBytes(bookmark), frozen);
  CBookmarkItem read;
  EXPECT_TRUE(ReadsWhole(read, frozen));
  EXPECT_EQ(ToBytes(read), frozen);
  ExpectTruncationsRefused(read, frozen);
}

TEST(BookmarkRecord, EmptyUIDComesBackAsANewOne) {
  // A bookmark without a UID does not round-trip byte for byte: reading supplies a fresh one. Its
  // value is unpredictable, so just the form is checked, two braces around 36 upper-case hex
  // digits and hyphens.
  CBookmarkItem bookmark;
  CBookmarkItem read;
  EXPECT_TRUE(ReadsWhole(read, ToBytes(bookmark)));
  const CString uid = read.GetUID();
  ASSERT_EQ(uid.GetLength(), 38);
  EXPECT_EQ(uid[0], u'{');
  EXPECT_EQ(uid[37], u'}');
  EXPECT_EQ(uid.Mid(1, 36).SpanIncluding(u"0123456789ABCDEF-").GetLength(), 36);
}

TEST(NoteRecord, MatchesTheFrozenLayoutWithNonAsciiText) {
  const std::vector<BYTE> frozen = LoadFixture("NoteRecord.hex");
  CNoteItem note;
  // The text is counted in UTF-16 units, not in bytes of another encoding: these 6 characters take
  // 12 bytes after the 8 of an empty note.
  note.SetNote(u"Caf\u00e9 \u0436");
  EXPECT_EQ(ToBytes(note), frozen);
  CNoteItem read;
  EXPECT_TRUE(ReadsWhole(read, frozen));
  EXPECT_EQ(read.GetNote(), note.GetNote());
  ExpectTruncationsRefused(read, frozen);

  CNoteItem empty;
  EXPECT_EQ(empty.GetByteSize(), 8u);
  // An empty text in the record has to replace the old one, not be passed over as nothing to read.
  read.SetNote(u"old");
  EXPECT_TRUE(ReadsWhole(read, ToBytes(empty)));
  EXPECT_TRUE(read.IsEmpty());
}

TEST(FlagRecord, MatchesTheFrozenLayout) {
  const std::vector<BYTE> frozen = LoadFixture("FlagRecord.hex");
  CFlagItem flag;
  flag.SetCaption(u"Red");
  flag.SetHideInSelector(1);
  flag.SetIndex(2);
  flag.SetShortcut(53);
  const BYTE icon[] = {0x89, 0x50, 0x4E};
  flag.SetIcon(icon, 3);
  flag.SetUID(u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  flag.SetVer(5);
  EXPECT_EQ(ToBytes(flag), frozen);
  CFlagItem read;
  EXPECT_TRUE(ReadsWhole(read, frozen));
  EXPECT_EQ(ToBytes(read), frozen);
  ExpectTruncationsRefused(read, frozen);
}

TEST(FlagRecord, IconRoundTripsOrIsAbsent) {
  CFlagItem flag;
  flag.SetCaption(u"Blue");
  flag.GenerateUID();
  CFlagItem read;
  const BYTE icon[] = {1};
  // The target starts with an icon, so that reading a record without one must remove it.
  read.SetIcon(icon, 1);
  EXPECT_TRUE(ReadsWhole(read, ToBytes(flag)));
  EXPECT_EQ(read.GetIcon(), nullptr);
  EXPECT_EQ(read.GetIconLength(), 0u);
  EXPECT_EQ(read.GetUID(), flag.GetUID());

  std::vector<BYTE> big(200);
  // Since 7 is odd, the 200 values modulo 256 all differ (i = 37 gives 259, stored as 3), and a
  // shifted or repeated byte is noticed.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i * 7);
  flag.SetIcon(big.data(), 200);
  // Here 236 is 36 fixed bytes plus the 200 of the icon; the 4 units of the caption and 38 of the
  // UID add 84, which makes 320.
  EXPECT_EQ(flag.GetByteSize(), 236u + 2 * (4 + 38));
  EXPECT_TRUE(ReadsWhole(read, ToBytes(flag)));
  ASSERT_EQ(read.GetIconLength(), 200u);
  EXPECT_EQ(std::vector<BYTE>(read.GetIcon(), read.GetIcon() + 200), big);
  // Without data the given length of 77 is ignored, so the length never promises bytes that are
  // not there.
  flag.SetIcon(nullptr, 77);
  EXPECT_EQ(flag.GetIconLength(), 0u);
}

TEST(FlagRecord, HostileIconLengthIsRefused) {
  std::vector<BYTE> record = LoadFixture("FlagRecord.hex");
  // The icon length follows 20 fixed bytes and the 6 of the caption Red. With the next patch it
  // reads 0x7F0000FF, which is still positive as a signed 32-bit number, so a test for negative
  // lengths would not catch it.
  record[20 + 6] = 0xFF;  // icon length 0x000000FF... beyond the record
  record[20 + 6 + 3] = 0x7F;
  CFlagItem read;
  read.SetCaption(u"kept");
  EXPECT_EQ(read.FromByteArray(record.data(), record.data() + record.size()), nullptr);
  EXPECT_EQ(read.GetCaption(), CString(u"kept"));
}

TEST(ColorCodingRecord, MatchesTheFrozenLayout) {
  const std::vector<BYTE> frozen = LoadFixture("ColorCodingRecord.hex");
  CColorCodingItem coding;
  EXPECT_EQ(coding.GetSize(), -1);
  EXPECT_EQ(coding.GetIndentRowLineAndBackground(), -1);
  coding.SetTodoItemID(42);
  coding.SetFont(u"Tahoma");
  coding.SetSize(9);
  coding.SetBold(1);
  coding.SetFontColor(0xFF);
  // Unset is -1 in these fields, so 0 is a real value and has to be kept apart from it.
  coding.SetIndentRowLineAndBackground(0);
  EXPECT_EQ(coding.GetByteSize(), 88u + 2 * 6);
  EXPECT_EQ(ToBytes(coding), frozen);
  CColorCodingItem read;
  EXPECT_TRUE(ReadsWhole(read, frozen));
  EXPECT_EQ(read.GetSize(), 9);
  EXPECT_EQ(read.GetBold(), 1);
  EXPECT_EQ(read.GetItalic(), -1);
  EXPECT_EQ(ToBytes(read), frozen);
  ExpectTruncationsRefused(read, frozen);
}

TEST(DeletedItem, HasNoByteRecordAndCopiesAllFields) {
  CDeletedItem tombstone;
  tombstone.SetUID(u"{X}");
  tombstone.SetObjectType(2);
  tombstone.SetDeleteDate(40000.5);
  tombstone.SetVer(77);
  EXPECT_EQ(tombstone.GetByteSize(), 0u);
  // Left uninitialised on purpose: with a record of 0 bytes both calls return the pointer they
  // were given.
  BYTE buffer[4];
  EXPECT_EQ(tombstone.ToByteArray(buffer), buffer);
  EXPECT_EQ(tombstone.FromByteArray(buffer), buffer);
  CDeletedItem copy;
  tombstone.CopyTo(&copy);
  EXPECT_EQ(copy.GetUID(), CString(u"{X}"));
  EXPECT_EQ(copy.GetObjectType(), 2);
  EXPECT_EQ(copy.GetDeleteDate(), 40000.5);
  EXPECT_EQ(copy.GetVer(), 77);
}

TEST(SmallRecords, NewerVersionsAreRefused) {
  // Behind the version stands a complete pair of IDs, so for CTodoItemPlace the length is right
  // and nothing but the version 2 can cause the refusal.
  const BYTE version2[] = {2, 0, 0, 0, 7, 0, 0, 0, 12, 0, 0, 0};
  std::vector<std::unique_ptr<CDataItem>> records;
  records.emplace_back(new CTodoItemPlace);
  records.emplace_back(new CTodoViewIndexItem);
  records.emplace_back(new CBookmarkItem);
  records.emplace_back(new CNoteItem);
  records.emplace_back(new CFlagItem);
  records.emplace_back(new CColorCodingItem);
  for (auto& record : records) EXPECT_EQ(record->FromByteArray(version2, version2 + sizeof version2), nullptr);
}

}  // namespace
