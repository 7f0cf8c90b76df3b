#include "stores/CeSchemaText.h"

#include "stores/CeTodoColumns.h"

namespace CeSchemaText {
namespace {

// Column types are the engine's type words, written as they stand.
const char16_t* const kStatements[kStatementCount] = {
    // 1
    u"create table VorbelSys (PropName Varchar(50), PropValue Varchar(255))",
    // 2
    u"create table Notes (NoteID INTEGER, Note Long Varbinary, SequenceNo INTEGER)",
    // 3
    u"create table Places (PlaceID INTEGER, Caption Varchar(100), NoteID INTEGER, HideFromTodo Bit, "
    u"HideFromItemProps Bit, OpenHours Varbinary(84), UID Varchar(38), Ver INTEGER, VerHi INTEGER, "
    u"Latitude FLOAT, Longitude FLOAT, Radius INTEGER)",
    // 4
    u"create table PlaceRelations (PlaceID INTEGER, ParentPlaceID INTEGER)",
    // 5: the TodoItems table, made from its column list (stores/CeTodoColumns.h)
    nullptr,
    // 6
    u"create table TodoItemPlaces (TodoItemID INTEGER, PlaceID INTEGER)",
    // 7
    u"create table DeletedItems (UID Varchar(38), ObjectType SmallInt, DeleteDate Datetime, Ver INTEGER, "
    u"VerHi INTEGER)",
    // 8
    u"create index idx_Notes_NoteID on Notes (NoteID)",
    // 9
    u"create index idx_VorbelSys_PropName on VorbelSys (PropName)",
    // 10
    u"create index pk_TodoItems on TodoItems (TodoItemID)",
    // 11
    u"create index idx_TodoItems_ParentID on TodoItems (ParentItemID)",
    // 12
    u"create index idx_PlaceRel_PlD on PlaceRelations (PlaceID)",
    // 13
    u"create index idx_PlaceRel_ParentPlID on PlaceRelations (ParentPlaceID)",
    // 14
    u"create index idx_TIP_TodoItemID on TodoItemPlaces (TodoItemID)",
    // 15
    u"create table Reminders (ReminderID INTEGER, TodoItemID INTEGER, Reminder Float, NextAlert Float, "
    u"AutoAlert Bit, AutoAlertDelta Float, LimitAutoAlertCount INTEGER, MaxAutoAlertCount INTEGER, "
    u"AutoAlertIndex INTEGER, ReminderState INTEGER, AlertAction INTEGER, Email VARCHAR(255), "
    u"AppPath VARCHAR(255), AudioFile VARCHAR(255), PPCAudioFile VARCHAR(255))",
    // 16
    u"create index idx_Reminders_TodoItemID on Reminders (TodoItemID)",
    // 17
    u"create table TodoPredecessors (TodoItemID INTEGER, LinkedItemID INTEGER)",
    // 18
    u"create index idx_TodoPredecessors_TodoItemID on TodoPredecessors (TodoItemID)",
    // 19
    u"create table Flags (FlagID INTEGER, SequenceNo INTEGER, Caption VARCHAR(100), HideInSelector Bit, "
    u"[Index] INTEGER, Shortcut INTEGER, Icon LONG VARBINARY, UID VARCHAR(38), Ver INTEGER, VerHi INTEGER)",
    // 20
    u"create table ColorCoding (ColorCodingID INTEGER, TodoItemID INTEGER, Font VARCHAR(50), Size INTEGER, "
    u"Bold INTEGER, Italic INTEGER, Underline INTEGER, StrikeThrough INTEGER, FontColor INTEGER, "
    u"HighlightColor INTEGER, ChildrenIheritColorCoding INTEGER, UnderlineColor INTEGER, SideBarColor INTEGER, "
    u"BackgroundColor1_1 INTEGER, BackgroundColor1_2 INTEGER, BackgroundColor2_1 INTEGER, "
    u"BackgroundColor2_2 INTEGER, UnderlineEntireRowColor INTEGER, UnderlineEntireRowthickness INTEGER, "
    u"UnderlineDotted INTEGER, BackgroundGradientToCenter INTEGER, IndentRowLineAndBackground INTEGER)",
    // 21
    u"create index idx_ColorCoding_TodoItemID on ColorCoding (TodoItemID)",
    // 22
    u"create table ViewIndexes (ViewID INTEGER, TodoItemID INTEGER, ItemIndex INTEGER, Ver INTEGER, VerHi INTEGER)",
    // 23
    u"create index idx_ViewIndexes_ViewID on ViewIndexes (ViewID)",
    // 24
    u"create index idx_ViewIndexes_TodoItemID on ViewIndexes (TodoItemID)",
};

}  // namespace

std::u16string Statement(int index) {
  // An index outside the script, such as -1 or 24, gives empty text instead of reading past the
  // table.
  if (index < 0 || index >= kStatementCount) return u"";
  return kStatements[index] != nullptr ? kStatements[index] : CeTodoItemsCreateStatement();
}

}  // namespace CeSchemaText
