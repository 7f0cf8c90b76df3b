/*
 * Gives each row's task a buffer that ranks it, then orders the rows by those buffers. A pass
 * starts with BeginPass, which rereads the settings and empties the caches; CalculateRowTasks then
 * works through m_rowTasks, and EndPass frees the buffers of ancestors that are not rows
 * themselves. Sort type 0 builds a classic byte key, other types an array of scores, and both
 * recurse into the parent first because a task builds on its parent's result. The buffers live on
 * the tasks, so SortRows can read them before or after EndPass.
 */
#include "model/TodoPriorityCalculator.h"

#include "model/ScheduledDates.h"
#include "model/TodoItem.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/WideString.h"
#include "storage/DatabaseConfig.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// ln(1000 + i/4) / ln(1025) rounded to 9 decimals for 0..100; above 100 the
// mirror 2 - F(200 - i), so that F(100 + k) + F(100 - k) is exactly 2.
constexpr double kFactors[201] = {
    0.996438111, 0.996474168, 0.996510217, 0.996546257,
    0.996582288, 0.996618309, 0.996654322, 0.996690326,
    0.996726321, 0.996762307, 0.996798284, 0.996834251,
    0.99687021, 0.99690616, 0.996942101, 0.996978033,
    0.997013956, 0.997049871, 0.997085776, 0.997121672,
    0.997157559, 0.997193438, 0.997229307, 0.997265168,
    0.99730102, 0.997336862, 0.997372696, 0.997408521,
    0.997444337, 0.997480144, 0.997515943, 0.997551732,
    0.997587513, 0.997623284, 0.997659047, 0.997694801,
    0.997730546, 0.997766282, 0.99780201, 0.997837728,
    0.997873438, 0.997909139, 0.997944831, 0.997980514,
    0.998016188, 0.998051854, 0.99808751, 0.998123158,
    0.998158797, 0.998194428, 0.998230049, 0.998265662,
    0.998301266, 0.998336861, 0.998372447, 0.998408025,
    0.998443593, 0.998479153, 0.998514705, 0.998550247,
    0.998585781, 0.998621306, 0.998656822, 0.99869233,
    0.998727828, 0.998763318, 0.9987988, 0.998834272,
    0.998869736, 0.998905191, 0.998940638, 0.998976075,
    0.999011504, 0.999046925, 0.999082336, 0.999117739,
    0.999153133, 0.999188519, 0.999223896, 0.999259264,
    0.999294624, 0.999329974, 0.999365317, 0.99940065,
    0.999435975, 0.999471291, 0.999506599, 0.999541898,
    0.999577188, 0.99961247, 0.999647743, 0.999683007,
    0.999718263, 0.99975351, 0.999788749, 0.999823979,
    0.9998592, 0.999894413, 0.999929617, 0.999964813,
    1.0, 1.000035187, 1.000070383, 1.000105587,
    1.0001408, 1.0001760210000001, 1.000211251, 1.0002464899999999,
    1.000281737, 1.000316993, 1.0003522569999999, 1.00038753,
    1.000422812, 1.000458102, 1.000493401, 1.0005287090000001,
    1.000564025, 1.0005993499999999, 1.000634683, 1.0006700259999999,
    1.000705376, 1.000740736, 1.000776104, 1.000811481,
    1.000846867, 1.000882261, 1.0009176640000002, 1.000953075,
    1.000988496, 1.0010239250000001, 1.001059362, 1.001094809,
    1.001130264, 1.0011657280000001, 1.0012012000000001, 1.001236682,
    1.001272172, 1.00130767, 1.001343178, 1.001378694,
    1.001414219, 1.0014497530000002, 1.0014852950000002, 1.001520847,
    1.001556407, 1.001591975, 1.001627553, 1.0016631390000001,
    1.001698734, 1.001734338, 1.001769951, 1.0018055719999999,
    1.0018412030000001, 1.0018768420000002, 1.00191249, 1.0019481460000002,
    1.001983812, 1.002019486, 1.0020551690000001, 1.002090861,
    1.002126562, 1.002162272, 1.00219799, 1.002233718,
    1.002269454, 1.002305199, 1.002340953, 1.0023767160000001,
    1.002412487, 1.002448268, 1.002484057, 1.0025198560000002,
    1.0025556629999999, 1.002591479, 1.002627304, 1.002663138,
    1.00269898, 1.002734832, 1.002770693, 1.002806562,
    1.0028424409999999, 1.002878328, 1.002914224, 1.002950129,
    1.002986044, 1.003021967, 1.0030578989999999, 1.00309384,
    1.00312979, 1.0031657489999999, 1.003201716, 1.003237693,
    1.0032736789999999, 1.003309674, 1.003345678, 1.003381691,
    1.003417712, 1.0034537430000001, 1.003489783, 1.003525832,
    1.003561889,};

// The tasks met in one pass: open addressing over a power-of-two table, no
// allocation per entry (a node-based set cost more than the keys).
class TaskSet {
 public:
  // Starts at no more than half full for the expected count: 100 tasks get 256 slots, since 128 is
  // below 200.
  explicit TaskSet(size_t expected) {
    size_t size = 16;
    while (size < expected * 2) size <<= 1;
    m_slots.assign(size, nullptr);
  }
  // Null marks an empty slot, so task must not be null here or in Insert.
  bool Contains(const CTodoItem* task) const { return m_slots[Find(task)] == task; }
  // False when the task was there already.
  bool Insert(const CTodoItem* task) {
    size_t slot = Find(task);
    if (m_slots[slot] == task) return false;
    // Keeps the table at most half full, so Find meets an empty slot and ends. With 16 slots the
    // ninth task triggers growth, as 18 exceeds 16. The slot is then looked up again because the
    // mask has changed.
    if ((m_count + 1) * 2 > m_slots.size()) {
      Grow();
      slot = Find(task);
    }
    m_slots[slot] = task;
    ++m_count;
    return true;
  }

 private:
  size_t Find(const CTodoItem* task) const {
    const size_t mask = m_slots.size() - 1;
    // The shift by 4 drops address bits that alignment tends to leave zero. Multiplying spreads
    // the rest upwards, so the slot is taken from higher bits of the product. Collisions step to
    // the next slot and wrap through the mask, which needs a power-of-two size.
    size_t slot = (reinterpret_cast<uintptr_t>(task) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;
    while (m_slots[slot] != nullptr && m_slots[slot] != task) slot = (slot + 1) & mask;
    return slot;
  }
  void Grow() {
    std::vector<const CTodoItem*> old(m_slots.size() * 2, nullptr);
    // The larger table must be in place before reinserting, because Find probes m_slots. The count
    // stays the same.
    old.swap(m_slots);
    for (const CTodoItem* task : old)
      if (task != nullptr) m_slots[Find(task)] = task;
  }

  std::vector<const CTodoItem*> m_slots;
  size_t m_count = 0;
};

// Copies bytes rather than casting the pointer, so the buffer needs no alignment for double.
void ReadScores(const BYTE* buffer, double values[CTodoPriorityCalculator::kScoreCount]) {
  std::memcpy(values, buffer, CTodoPriorityCalculator::kScoreSize);
}

}  // namespace

CTodoPriorityCalculator::CTodoPriorityCalculator(CDatabaseConfig* config, const CTodoItem* zoomItem)
    : m_pConfig(config), m_pZoomItem(zoomItem) {
  // ReadSettings does not reread the sort type, so BeginPass alone does not pick up a change to
  // it.
  m_nSortType = m_pConfig != nullptr ? m_pConfig->GetSortType() : 0;
  ReadSettings();
}

CTodoPriorityCalculator::~CTodoPriorityCalculator() = default;

void CTodoPriorityCalculator::ReadSettings() {
  // One reading of the clock serves the whole pass, so tasks are measured against the same moment.
  // Without a config the method and weights keep the values they had.
  m_dtNow = COleDateTime::GetCurrentTime().m_dt;
  if (m_pConfig != nullptr) {
    m_nMethod = m_pConfig->GetComputedSortPriority();
    m_dDueDateWeight = m_pConfig->GetDueDateWeight();
    m_dStartDateWeight = m_pConfig->GetStartDateWeight();
    m_dWeeklyGoalWeight = m_pConfig->GetWeeklyGoalWeight();
    m_bOverdueBoost = m_pConfig->GetOverdueBoost();
  }
  m_nBaseLevel = m_pZoomItem != nullptr ? m_pZoomItem->GetLevel() : 0;
}

double CTodoPriorityCalculator::GetFactor(int index) {
  // An index outside 0..200 is neutral. Inside, 100 gives 1.0 and 120 gives 1.000705376.
  return index >= 0 && index <= 200 ? kFactors[index] : 1.0;
}

void CTodoPriorityCalculator::BeginPass() {
  ReadSettings();
  m_rowTasks.clear();
  m_openChildCounts.clear();
  m_pLastParent = nullptr;
}

// A long list does not fit the caches: while one row's task is computed,
// the task a few rows on and the parent of a nearer one are fetched.
void CTodoPriorityCalculator::CalculateRowTasks() {
  constexpr size_t kTaskDistance = 16;
  // The parent's distance is shorter because finding it reads the row's task, which was requested
  // eight rows earlier.
  constexpr size_t kParentDistance = 8;
  auto prefetch = [](const CTodoItem* item) {
    const char* bytes = reinterpret_cast<const char*>(item);
    for (size_t offset = 0; offset < sizeof(CTodoItem); offset += 64) __builtin_prefetch(bytes + offset);
  };
  // The entries must not be null: the look-ahead and EndPass call GetParent on them without a
  // test.
  const size_t count = m_rowTasks.size();
  m_openChildCounts.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    if (i + kTaskDistance < count) prefetch(m_rowTasks[i + kTaskDistance]);
    if (i + kParentDistance < count)
      if (const CTodoItem* parent = m_rowTasks[i + kParentDistance]->GetParent()) prefetch(parent);
    if (m_nSortType == 0)
      BuildSortKey(m_rowTasks[i]);
    else
      CalculatePriority(m_rowTasks[i]);
  }
}

// Ancestors' buffers were only needed while their descendants were computed.
// A row task keeps its own even when it is an ancestor of another row.
void CTodoPriorityCalculator::EndPass() {
  TaskSet rows(m_rowTasks.size());
  // Every row must be in the set before the first release, or an ancestor listed later as a row
  // would lose its buffer.
  for (const CTodoItem* task : m_rowTasks) rows.Insert(task);
  // Sized by the rows only; Insert grows it when there are more ancestors than that.
  TaskSet released(m_rowTasks.size());
  for (CTodoItem* task : m_rowTasks) {
    for (CTodoItem* item = task->GetParent(); item != nullptr; item = item->GetParent()) {
      // Skips the row but keeps climbing, since ancestors above it may still need releasing.
      if (rows.Contains(item)) continue;
      // Everything above an ancestor already released was released with it.
      if (!released.Insert(item)) break;
      item->FreeSortKey(FALSE);
    }
  }
  m_rowTasks.clear();
  m_openChildCounts.clear();
  m_pLastParent = nullptr;
}

int CTodoPriorityCalculator::OpenChildCountOf(const CTodoItem* parent) {
  // Neighbouring rows often share a parent, so the last answer is tried before the map. The parent
  // must not be null: after BeginPass a null would match m_pLastParent and return an old count.
  if (parent == m_pLastParent) return m_nLastOpenChildCount;
  m_pLastParent = parent;
  auto found = m_openChildCounts.find(parent);
  if (found != m_openChildCounts.end()) return m_nLastOpenChildCount = found->second;
  const int count = parent->GetOpenChildCount();
  m_openChildCounts.emplace(parent, count);
  return m_nLastOpenChildCount = count;
}

void CTodoPriorityCalculator::BuildSortKey(CTodoItem* task) {
  // An existing buffer counts as finished, so shared ancestors are computed once. To recompute a
  // task, its buffer must be freed first.
  if (task == nullptr || task->GetSortKey() != nullptr) return;
  BYTE* key = task->AllocSortKey(kSortKeySize);
  if (key == nullptr) return;
  // 50 is what importance 100 writes, so levels below a task's own read as average. With byte 2
  // equal, a task with 60 at byte 3 has 50 at byte 4 and sorts before its child holding 60 and 40.
  std::memset(key, 50, kSortKeySize);
  key[0] = 176;
  key[17] = 55;
  key[29] = 94;

  const int depth = task->GetLevel() - m_nBaseLevel;
  // A task above the zoom item's level keeps just the filler and the fixed bytes.
  if (depth < 0) return;
  CTodoItem* parent = task->GetParent();
  if (depth > 0 && parent != nullptr) {
    BuildSortKey(parent);
    const BYTE* parentKey = parent->GetSortKey();
    // Takes over one importance byte per level from the base down to the parent: depth 2 copies
    // bytes 3 and 4. Beyond depth 16 nothing is copied.
    if (parentKey != nullptr && depth <= 16) std::memcpy(key + 3, parentKey + 3, static_cast<size_t>(depth));
  }

  int closeness = 0;
  if (task->HasDueDateInherited()) {
    const CScheduledDates dates(task);
    const double due = dates.GetDue();
    if (dates.IsOverdue(m_dtNow)) {
      closeness = 30;
    } else {
      // A start-only schedule reads as due on day 0, far in the past.
      const double days = std::floor(due - std::floor(m_dtNow));
      // Counts from the start of today: now 100.9 and due 103.2 give floor(3.2) = 3 days and
      // closeness 27. Testing the limits as doubles first keeps the cast within range for distant
      // dates.
      closeness = days >= 30.0 ? 0 : days <= 0.0 ? 30 : 30 - static_cast<int>(days);
    }
  }

  key[20] = static_cast<BYTE>(std::clamp<LONG>(task->GetSatisfaction(), 0, 99));
  // Fewer open children under the parent rank higher: 3 give 96, and 99 or more give 0.
  key[21] = parent != nullptr ? static_cast<BYTE>(std::max(0, 99 - OpenChildCountOf(parent))) : 0;
  // Bytes 0 and 1 are the same in each key, so this byte decides first: a weekly goal outranks
  // importance.
  key[2] = task->IsWeeklyGoal() ? 50 : 0;
  // Importance 200 halves to 100 and is capped at 99.
  if (depth <= 15) key[3 + depth] = static_cast<BYTE>(std::min<LONG>(task->GetImportance() / 2, 99));
  if (closeness > 0) {
    // Must follow the importance byte, because at depth 5 that is byte 8 too: importance 120 with
    // closeness 27 gives 60 + 27 = 87. At depth 0 or 1 closeness replaces the byte instead of
    // adding to it.
    int byte8 = depth >= 2 ? key[8] + closeness : closeness;
    key[8] = static_cast<BYTE>(std::min(byte8, 99));
  }
}

void CTodoPriorityCalculator::CalculatePriority(CTodoItem* task) {
  if (task == nullptr || task->GetSortKey() != nullptr) return;
  BYTE* buffer = task->AllocSortKey(kScoreSize);
  if (buffer == nullptr) return;
  double values[kScoreCount] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
  CTodoItem* parent = task->GetParent();
  // The root is neutral, so its children start from products of 1.0. Unlike BuildSortKey, this
  // recursion climbs to the root whatever the zoom item.
  if (parent == nullptr) {
    std::memcpy(buffer, values, kScoreSize);
    return;
  }

  CalculatePriority(parent);
  double parentValues[kScoreCount] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
  GetScores(parent, parentValues);
  const double importance = parentValues[0] * GetFactor(task->GetImportance());
  // The goal weight is added, not multiplied: a weight of 10 adds 0.1, far more than the whole
  // spread of the factor table. Descendants inherit it through the urgency product.
  const double urgencyFactor = task->IsWeeklyGoal() ? m_dWeeklyGoalWeight * 0.01 + GetFactor(task->GetUrgency())
                                                    : GetFactor(task->GetUrgency());
  const double urgency = parentValues[1] * urgencyFactor;

  const CScheduledDates dates(task);
  const double due = dates.GetDue();
  const double start = dates.GetStart();
  // A date of 0.0 means none. Case 1 has a start only, case 2 a due date only or one equal to the
  // start, case 3 two different dates.
  int dateCase;
  if (m_dDueDateWeight == 0.0 && m_dStartDateWeight == 0.0)
    dateCase = 0;
  else if (due == 0.0)
    dateCase = start == 0.0 ? 0 : 1;
  else if (start == 0.0 || due - start == 0.0)
    dateCase = 2;
  else
    dateCase = 3;

  // With the boost a task not yet due loses with the square of its distance.
  double boost = 1.0;
  // With weight 100, a task due in 4 days has boost 1 and loses 0.8; one due in 8 days has boost 2
  // and loses 3.2. Once due, the boost stays 1 and the gain is linear. Without a due date the
  // condition is false.
  if (m_bOverdueBoost && m_dtNow - due < 0.0) boost = 0.25 * (due - m_dtNow);
  double dateTerm = 0.0;
  switch (dateCase) {
    case 1:
      dateTerm = m_dStartDateWeight * (m_dtNow - start) * 0.002;
      break;
    case 2:
      dateTerm = m_dDueDateWeight * boost * (m_dtNow - due) * 0.002;
      break;
    case 3:
      dateTerm = (m_dDueDateWeight * boost * (m_dtNow - due) + m_dStartDateWeight * (m_dtNow - start)) * 0.002;
      break;
    default:
      break;
  }

  // Children multiply onto entries 0 and 1 only, so these stay free of the date term; otherwise a
  // parent's dates would leak into its descendants' products.
  values[0] = importance;
  values[1] = urgency;
  values[3] = importance;
  values[4] = urgency + dateTerm;
  values[5] = importance * urgency + dateTerm;
  // Methods 0 and 1 select importance and dated urgency; any other value selects their product
  // with the date term.
  values[2] = m_nMethod == 0 ? values[3] : m_nMethod == 1 ? values[4] : values[5];
  std::memcpy(buffer, values, kScoreSize);
}

bool CTodoPriorityCalculator::GetScores(const CTodoItem* task, double values[kScoreCount]) {
  // A classic key left from another sort type is not read as scores.
  if (task == nullptr || task->GetSortKeySize() != kScoreSize) return false;
  ReadScores(task->GetSortKey(), values);
  return true;
}

bool CTodoPriorityCalculator::GetScore(const CTodoItem* task, double* score) {
  double values[kScoreCount];
  if (!GetScores(task, values)) return false;
  *score = values[kScoreIndex];
  return true;
}

// Ties return false both ways, as a strict ordering needs. SortRows uses ReadRowOrder and
// OrderLess for the same order, so a change here belongs there too.
bool CTodoPriorityCalculator::RowLess(const CTodoListRow* a, const CTodoListRow* b, LONG sortType) {
  if (a->GetGroupOrder() != b->GetGroupOrder()) return a->GetGroupOrder() > b->GetGroupOrder();
  const bool aItem = a->GetRowType() == TODOLIST_ROW_ITEM;
  const bool bItem = b->GetRowType() == TODOLIST_ROW_ITEM;
  if (aItem != bItem) return aItem;
  if (!aItem) {
    const LPCTSTR empty = u"";
    return _wcsicmp(a->GetText() ? a->GetText() : empty, b->GetText() ? b->GetText() : empty) < 0;
  }
  const BYTE* aKey = a->GetTodoItem() ? a->GetTodoItem()->GetSortKey() : nullptr;
  const BYTE* bKey = b->GetTodoItem() ? b->GetTodoItem()->GetSortKey() : nullptr;
  if (aKey == nullptr || bKey == nullptr) return aKey != nullptr && bKey == nullptr;
  // Key sizes are not checked, so the buffers must have been built for this sortType.
  if (sortType == 0) return std::memcmp(aKey, bKey, kSortKeySize) > 0;
  if (sortType == 1) {
    double aScore = 0.0;
    double bScore = 0.0;
    std::memcpy(&aScore, aKey + kScoreIndex * sizeof(double), sizeof(double));
    std::memcpy(&bScore, bKey + kScoreIndex * sizeof(double), sizeof(double));
    // A score that is not a number sorts last.
    if (std::isnan(aScore) || std::isnan(bScore)) return !std::isnan(aScore) && std::isnan(bScore);
    return aScore > bScore;
  }
  return false;
}

namespace {

// A row's place in the order, read once before sorting so that comparing
// touches neither the row nor its task. `words` hold the classic key
// big-endian (compared as numbers, they compare as the bytes do), or the
// score's order-preserving bits.
struct RowOrder {
  uint64_t words[4];
  LONG groupOrder;
  int kind;  // 0 item with a value, 1 item without, 2 header
  // Borrowed from the row, which must stay alive during the sort.
  LPCTSTR text;
  size_t index;
};

uint64_t ScoreBits(double score) {
  // Larger first: a number's bits made to compare as the numbers do.
  uint64_t bits = 0;
  std::memcpy(&bits, &score, sizeof bits);
  // Setting the top bit lifts positives above negatives, and inverting a negative puts larger
  // magnitudes lower: 1.0 becomes 0xBFF0... and -1.0 becomes 0x400F..., so 1.0 compares higher.
  return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
}

RowOrder ReadRowOrder(const CTodoListRow* row, LONG sortType, size_t index) {
  RowOrder order{{0, 0, 0, 0}, row->GetGroupOrder(), 2, nullptr, index};
  if (row->GetRowType() != TODOLIST_ROW_ITEM) {
    order.text = row->GetText() ? row->GetText() : u"";
    return order;
  }
  const BYTE* key = row->GetTodoItem() ? row->GetTodoItem()->GetSortKey() : nullptr;
  order.kind = key != nullptr ? 0 : 1;
  if (key == nullptr) return order;
  if (sortType == 0) {
    // The zero padding is equal in each row, so it cannot affect the order.
    BYTE bytes[32] = {};
    std::memcpy(bytes, key, CTodoPriorityCalculator::kSortKeySize);
    for (int w = 0; w < 4; ++w)
      for (int b = 0; b < 8; ++b) order.words[w] = order.words[w] << 8 | bytes[w * 8 + b];
  } else if (sortType == 1) {
    double score = 0.0;
    std::memcpy(&score, key + CTodoPriorityCalculator::kScoreIndex * sizeof(double), sizeof score);
    // A score that is not a number sorts after every number (whose bits
    // are never 0); the two zeros are equal.
    if (score == 0.0) score = 0.0;
    order.words[0] = std::isnan(score) ? 0 : ScoreBits(score);
  }
  // For sort types other than 0 and 1 the words stay zero, so items with a buffer tie and fall
  // back to list position.
  return order;
}

// RowLess over the read values, with the list position breaking ties.
bool OrderLess(const RowOrder& a, const RowOrder& b) {
  if (a.groupOrder != b.groupOrder) return a.groupOrder > b.groupOrder;
  const bool aItem = a.kind != 2;
  const bool bItem = b.kind != 2;
  if (aItem != bItem) return aItem;
  if (!aItem) {
    const int text = _wcsicmp(a.text, b.text);
    if (text != 0) return text < 0;
  } else if (a.kind != b.kind) {
    return a.kind == 0;
  } else if (a.kind == 0) {
    for (int w = 0; w < 4; ++w)
      if (a.words[w] != b.words[w]) return a.words[w] > b.words[w];
  }
  // Makes the order total, so std::sort, which is not stable by itself, leaves equal rows in their
  // earlier sequence.
  return a.index < b.index;
}

}  // namespace

void CTodoPriorityCalculator::SortRows(std::vector<CTodoListRow*>& rows, LONG sortType) {
  std::vector<RowOrder> orders;
  orders.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) orders.push_back(ReadRowOrder(rows[i], sortType, i));
  std::sort(orders.begin(), orders.end(), OrderLess);
  std::vector<CTodoListRow*> sorted;
  sorted.reserve(rows.size());
  // The indexes refer to the original sequence, so rows stays unchanged until the new list is
  // complete. Only pointers move; ownership of the rows does not.
  for (const RowOrder& order : orders) sorted.push_back(rows[order.index]);
  rows.swap(sorted);
}
