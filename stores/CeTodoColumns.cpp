#include "stores/CeTodoColumns.h"

#include "platform/base/Utf.h"
#include "storage/TodoColumnText.h"

namespace {

// Keeps the field's own NULL rule. It is spelled out where a column needs a read rule, because
// that argument comes after it.
constexpr auto kTable = TodoNullRule::Table;
// A NULL in the file leaves the item's value as it is.
constexpr auto kPresent = TodoReadRule::WhenPresent;
// Reads as 0 or 1, whatever number the engine uses for true.
constexpr auto kFlag = TodoReadRule::Flag;

// Rows are read by position, so moving or inserting an entry shifts every column after it. UID
// stands at position 41 counted from 0, which kCeTodoUidPosition repeats. Ver is listed twice, low
// half first, and the second entry needs its own column name: version 4294967301 is Ver 5 and
// VerHi 1.
const TodoColumn kColumns[] = {
    {TodoField::TodoItemID, "INTEGER"},
    {TodoField::ParentItemID, "INTEGER", kTable, kPresent},
    {TodoField::ItemIndex, "INTEGER", kTable, kPresent},
    {TodoField::Caption, "VARCHAR(255)"},
    {TodoField::IsComplete, "Bit", kTable, kFlag},
    {TodoField::Importance, "INTEGER", TodoNullRule::BelowZero},
    {TodoField::Urgency, "INTEGER", TodoNullRule::BelowZero},
    {TodoField::HideInToDo, "Bit", kTable, kFlag},
    {TodoField::HideInToDoThisTask, "Bit", kTable, kFlag},
    {TodoField::GoalFor, "INTEGER"},
    {TodoField::ScheduleType, "INTEGER"},
    {TodoField::CompletionDateTime, "Datetime"},
    {TodoField::DueDateTime, "Datetime"},
    {TodoField::LeadTime, "Float"},
    {TodoField::EstimateMin, "Float", kTable, kPresent},
    {TodoField::EstimateMax, "Float", kTable, kPresent},
    {TodoField::RecType, "INTEGER"},
    {TodoField::RecStartDate, "Datetime"},
    {TodoField::RecEndDate, "Datetime"},
    {TodoField::RecOccurrences, "INTEGER"},
    {TodoField::RecInterval, "INTEGER"},
    {TodoField::RecInstance, "INTEGER"},
    {TodoField::RecDOWMask, "INTEGER"},
    {TodoField::RecDayOfMonth, "INTEGER"},
    {TodoField::RecMonthOfYear, "INTEGER"},
    {TodoField::RecUseCompletionDate, "Bit", kTable, kFlag},
    {TodoField::RecUncompleteSubtasks, "Bit"},
    {TodoField::RecGeneratedCount, "INTEGER"},
    {TodoField::CompleteInOrder, "Bit", kTable, kFlag},
    {TodoField::Effort, "INTEGER", kTable, kPresent},
    {TodoField::Satisfaction, "INTEGER"},
    {TodoField::IsProject, "Bit", kTable, kFlag},
    {TodoField::ProjectStatus, "INTEGER", TodoNullRule::BelowOne, kPresent},
    {TodoField::NoteID, "INTEGER", kTable, kPresent},
    {TodoField::CreatedDate, "Datetime"},
    {TodoField::LastModified, "Datetime"},
    {TodoField::IsExpanded, "Bit", kTable, kFlag},
    {TodoField::RecUncomplIfCompl, "Bit"},
    {TodoField::RecHourDelta, "Float", kTable, kPresent},
    {TodoField::RecDNCCCopy, "Bit", kTable, kFlag},
    {TodoField::RecRecurWSC, "INTEGER", kTable, kPresent},
    {TodoField::UID, "Varchar(38)", TodoNullRule::EmptyText},
    {TodoField::Ver, "INTEGER", kTable, TodoReadRule::Table, TodoColumn::Low32},
    {TodoField::Ver, "INTEGER", kTable, TodoReadRule::Table, TodoColumn::High32, "VerHi"},
    {TodoField::DependOper, "INTEGER", kTable, kPresent},
    {TodoField::StartDateTime, "Datetime"},
    {TodoField::FlagID, "INTEGER", kTable, TodoReadRule::Positive},
    {TodoField::Starred, "Bit", kTable, kFlag},
    {TodoField::StarToggleDateTime, "Datetime"},
};
// Guards the number of columns only; two swapped entries would still compile.
static_assert(std::size(kColumns) == 49);

std::string NoType(TodoKind, int) { return {}; }

}  // namespace

// A view of the constant list, valid for the whole run of the program.
std::span<const TodoColumn> CeTodoItemColumns() { return kColumns; }

// Built anew on each call; CeSchemaText::Statement uses it for the 5th statement.
std::u16string CeTodoItemsCreateStatement() {
  return platform::Utf8ToUtf16("create table TodoItems (" + TodoColumnDefinitions(kColumns, &NoType) + ")");
}
