// CTodoPriorityCalculator: gives every task of the to-do list the value the
// list is ordered by, cached in the task's sort buffer (CTodoItem::AllocSortKey).
//
// SORT_TYPE 0 (hierarchical priority): a 30-byte key, compared as unsigned
// bytes from byte 0, the larger first:
//   0: 176 | 1: 50 | 2: 50 for a weekly goal, else 0
//   3..18: importance path, byte 3+j = min(Importance / 2, 99) of the task or
//          ancestor at relative depth j (fillers 50, 55 in byte 17)
//   8: also the due-date closeness (0..30), at most 99
//   19: 50 | 20: Satisfaction in 0..99 | 21: 99 - open children of the parent
//   22..28: 50 | 29: 94
// SORT_TYPE 1 (computed score): six doubles: importance product P_i, urgency
// product P_u, the score (compared, larger first), P_i, P_u + D, P_i x P_u + D,
// where D is the date term and the products run down the outline.
//
// An existing buffer counts as computed, so shared ancestors are evaluated
// once per pass. A calculator serves one rebuild of the list.
// Thread rules: the user-interface thread, like the tree it reads.
#pragma once

#include "model/TodoListRow.h"
#include "platform/base/Types.h"

#include <unordered_map>
#include <vector>

class CDatabaseConfig;
class CTodoItem;

class CTodoPriorityCalculator {
 public:
  static constexpr int kSortKeySize = 30;
  static constexpr int kScoreCount = 6;
  static constexpr int kScoreSize = kScoreCount * static_cast<int>(sizeof(double));
  static constexpr int kScoreIndex = 2;

  // Reads the sort settings of the file (defaults without a config). The
  // zoom item is the item the outline is zoomed into, or null; relative
  // depths of the classic key count from its level.
  explicit CTodoPriorityCalculator(CDatabaseConfig* config, const CTodoItem* zoomItem = nullptr);
  virtual ~CTodoPriorityCalculator();

  // Fills the sort buffers of the row tasks (header rows are skipped), then
  // releases the buffers of their ancestors, except those of ancestors that
  // are rows themselves: every row keeps a value to be compared by.
  template <class Rows>
  void CalculateRows(const Rows& rows) {
    BeginPass();
    for (CTodoListRow* row : rows)
      if (row != nullptr && row->GetTodoItem() != nullptr) m_rowTasks.push_back(row->GetTodoItem());
    CalculateRowTasks();
    EndPass();
  }

  void BuildSortKey(CTodoItem* task);
  void CalculatePriority(CTodoItem* task);

  // F(i) = ln(1000 + i/4) / ln(1025) to 9 decimals for i <= 100, 2 - F(200 - i)
  // above; 1.0 outside 0..200.
  static double GetFactor(int index);

  LONG GetSortType() const { return m_nSortType; }
  // The score of a task's computed buffer; false when it has none (or a classic key).
  static bool GetScore(const CTodoItem* task, double* score);
  static bool GetScores(const CTodoItem* task, double values[kScoreCount]);

  // The order of the list, a strict weak ordering: rows with a larger group
  // order first (project headers; every other row has -1); then item rows
  // before headers; item rows by their buffers (larger first; rows without
  // a buffer last, and all equal under an unknown sort type); headers by
  // their texts, case-insensitively.
  static bool RowLess(const CTodoListRow* a, const CTodoListRow* b, LONG sortType);
  // Stable sort of a row list in that order.
  static void SortRows(std::vector<CTodoListRow*>& rows, LONG sortType);

 private:
  void ReadSettings();
  void BeginPass();
  void CalculateRowTasks();
  void EndPass();
  int OpenChildCountOf(const CTodoItem* parent);

  CDatabaseConfig* m_pConfig;
  const CTodoItem* m_pZoomItem;
  LONG m_nSortType = 0;
  int m_nBaseLevel = 0;
  DATE m_dtNow = 0.0;
  LONG m_nMethod = 2;
  double m_dDueDateWeight = 3.0;
  double m_dStartDateWeight = 2.0;
  double m_dWeeklyGoalWeight = 5.0;
  BOOL m_bOverdueBoost = FALSE;

  // One pass: the row tasks, and the open-child count of each family met
  // (counted again for every sibling, a large family would be quadratic).
  std::vector<CTodoItem*> m_rowTasks;
  std::unordered_map<const CTodoItem*, int> m_openChildCounts;
  // The family asked last: rows come in the tree's order, siblings together.
  const CTodoItem* m_pLastParent = nullptr;
  int m_nLastOpenChildCount = 0;
};
