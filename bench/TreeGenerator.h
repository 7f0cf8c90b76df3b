// Realistic task trees for benchmarks: nested projects and subtasks a few
// levels deep, contexts with office hours and inclusions, due and start
// dates around "now", recurring tasks, predecessor links, hidden branches
// and folders, completed work. The same seed and size always give the same
// tree, so runs compare.
// Thread rules: none; each call fills the objects it is given.
#pragma once

#include "model/ColorCodingItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/PlaceRelationItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoViewIndexItem.h"
#include "platform/base/Printf.h"
#include "storage/SQLiteDataProvider.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// Deterministic on every platform (the standard distributions are not).
class SeededRandom {
 public:
  explicit SeededRandom(uint64_t seed) : m_state(seed * 2654435761u + 0x9E3779B97F4A7C15ull) {}
  uint64_t Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  bool Percent(int p) { return Below(100) < p; }

 private:
  uint64_t m_state;
};

struct GeneratedTree {
  // Top-level tasks; each owns its subtree (the caller hands them to a tree
  // or deletes them).
  std::vector<CTodoItem*> topLevel;
  std::vector<CTodoItem*> all;  // every task, in creation (pre-)order
};

// Contexts 1..count: a third open at all times, a third open on weekdays
// 9:00-17:00, the rest in the evenings and at weekends; every fifth
// includes the next one.
inline void GeneratePlaces(CPlaceItems* places, int count) {
  for (int id = 1; id <= count; ++id) {
    auto* place = new CPlaceItem();
    place->SetID(id);
    place->SetCaption(u"Context");
    if (id % 3 != 0) {
      int closed[OPEN_HOURS_SLOTS];
      for (int slot = 0; slot < OPEN_HOURS_SLOTS; ++slot) {
        const int day = slot / 96;  // 0 = Sunday
        const int hour = (slot % 96) / 4;
        const bool weekday = day >= 1 && day <= 5;
        const bool open = id % 3 == 1 ? weekday && hour >= 9 && hour < 17 : !weekday || hour >= 18;
        closed[slot] = open ? 0 : 1;
      }
      place->SetOpenHoursArray(closed);
    }
    if (id % 5 == 0 && id < count) {
      auto* relation = new CPlaceRelationItem();
      relation->SetPlaceID(id + 1);
      relation->SetParentPlaceID(id);
      place->AddRelation(relation);
    }
    places->Add(place);
  }
}

// `count` tasks with IDs 1..count under about count/40 top-level projects,
// depth up to `maxDepth`, dates spread around `now`.
inline GeneratedTree GenerateTasks(int count, uint64_t seed, DATE now, int placeCount, int maxDepth = 7) {
  SeededRandom random(seed);
  GeneratedTree result;
  result.all.reserve(static_cast<size_t>(count));
  std::vector<CTodoItem*> path;  // the latest task at each depth
  const DATE today = static_cast<double>(static_cast<long long>(now));
  // Deep outlines come from long chains of subtasks.
  const int deeper = maxDepth > 7 ? 65 : 35;
  for (int id = 1; id <= count; ++id) {
    // Go one deeper, stay, or climb back: outlines are a few levels deep.
    int depth = static_cast<int>(path.size());
    const int step = random.Below(100);
    // Else the depth stays: a child of the latest task.
    if (path.empty() || random.Below(40) == 0)
      depth = 0;
    else if (step >= deeper || depth >= maxDepth)
      depth = 1 + random.Below(depth);
    CTodoItem* parent = depth == 0 ? nullptr : path[static_cast<size_t>(depth - 1)];
    auto* task = new CTodoItem(parent);
    task->SetID(id);
    task->SetCaption(u"Task");
    if (parent != nullptr) {
      task->SetParentItemID(parent->GetID());
      parent->AddChild(std::unique_ptr<CTodoItem>(task));
    } else {
      result.topLevel.push_back(task);
      task->SetIsProject(random.Percent(60));
    }
    task->SetItemIndex(id);
    path.resize(static_cast<size_t>(depth));
    path.push_back(task);
    result.all.push_back(task);

    task->SetImportance(random.Percent(50) ? 100 : random.Below(201));
    task->SetUrgency(random.Percent(60) ? 100 : random.Below(201));
    task->SetSatisfaction(random.Percent(80) ? -1 : random.Below(100));
    task->SetIsComplete(random.Percent(30));
    task->SetHideInToDo(random.Percent(2));
    task->SetHideInToDoThisTask(random.Percent(3));  // a folder
    task->SetCompleteInOrder(random.Percent(4));
    if (depth > 0 && random.Percent(3)) task->SetIsProject(TRUE);
    if (random.Percent(4)) task->SetGoalFor(1 + random.Below(3));
    if (random.Percent(15)) task->SetEstimateMin((1 + random.Below(16)) / 96.0);
    if (random.Percent(35)) {
      double due = today - 10 + random.Below(70);
      if (random.Percent(30)) due += (8 + random.Below(10)) / 24.0;
      task->SetDueDateTime(COleDateTime(due));
      if (random.Percent(40)) task->SetStartDateTime(COleDateTime(due - random.Below(5)));
    } else if (random.Percent(10)) {
      task->SetStartDateTime(COleDateTime(today - 5 + random.Below(15)));
    }
    if (random.Percent(5)) {
      task->SetRecType(random.Below(2));
      task->SetRecInterval(1 + random.Below(3));
      if (task->IsDueDateTimeNull()) task->SetDueDateTime(COleDateTime(today + random.Below(7)));
    }
    const int placeLinks = random.Percent(40) ? 0 : 1 + random.Below(2);
    for (int i = 0; i < placeLinks && placeCount > 0; ++i) {
      const LONG placeId = 1 + random.Below(placeCount);
      if (task->FindPlace(placeId) != nullptr) continue;
      auto* link = new CTodoItemPlace();
      link->SetTodoItemID(id);
      link->SetPlaceID(placeId);
      task->AddPlace(link);
    }
    // Predecessors among earlier tasks, now and then one that no longer exists.
    if (id > 1 && random.Percent(10)) {
      task->SetDependOper(random.Percent(20) ? 1 : 0);
      const int links = 1 + random.Below(2);
      for (int i = 0; i < links; ++i) {
        auto* link = new CTodoLink();
        link->SetTodoItemID(id);
        link->SetLinkedItemID(random.Percent(5) ? count + 1 + i : 1 + random.Below(id - 1));
        task->AddPredecessor(link);
      }
    }
  }
  return result;
}

// What a person's file holds beyond the tree's shape: captions of a few
// words (2 to 12, now and then with letters beyond ASCII), a UID and a
// version stamp on every task (stamps 1..count in creation order), created
// and changed dates, a reminder on about one task in thirty and a colour
// coding on one in fifty.
inline void GiveTexts(GeneratedTree& tree, uint64_t seed, DATE now) {
  static const char16_t* const kWords[] = {
      u"call",    u"Anna",      u"about",   u"the",      u"quarterly", u"report", u"buy",     u"milk",
      u"fix",     u"bike",      u"brakes",  u"draft",    u"proposal",  u"for",    u"review",  u"budget",
      u"meeting", u"notes",     u"send",    u"invoice",  u"to",        u"client", u"book",    u"flights",
      u"Zürich",  u"Überweisung", u"prüfen", u"позвонить", u"маме",     u"garden", u"tidy",    u"garage",
      u"renew",   u"passport",  u"plan",    u"week",     u"and",       u"check",  u"backups", u"server"};
  constexpr int kWordCount = static_cast<int>(sizeof kWords / sizeof kWords[0]);
  SeededRandom random(seed ^ 0x5EED7E57ull);
  LONGLONG stamp = 0;
  for (CTodoItem* task : tree.all) {
    std::u16string caption;
    const int words = 2 + random.Below(11);
    for (int i = 0; i < words; ++i) {
      if (i > 0) caption += u' ';
      caption += kWords[random.Below(kWordCount)];
    }
    caption[0] = caption[0] >= u'a' && caption[0] <= u'z' ? static_cast<char16_t>(caption[0] - 32) : caption[0];
    task->SetCaption(caption.c_str());
    const uint64_t a = random.Next(), b = random.Next();
    std::u16string uid;
    platform::FormatAppend(uid, u"{%.8X-%.4X-%.4X-%.4X-%.4X%.8X}", static_cast<unsigned>(a >> 32),
                           static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                           static_cast<unsigned>(b >> 48), static_cast<unsigned>((b >> 32) & 0xFFFF),
                           static_cast<unsigned>(b & 0xFFFFFFFF));
    task->SetUID(uid.c_str());
    task->SetVer(++stamp);
    task->SetCreatedDate(COleDateTime(now - 400 + random.Below(400)));
    task->SetLastModified(COleDateTime(now - random.Below(30)));
    if (random.Percent(3)) {
      auto* reminder = new CReminderItem();
      reminder->SetReminderDateTime(now + random.Below(20));
      reminder->SetReminderState(REMINDER_STATE_ACTIVE);
      task->SetReminder(std::unique_ptr<CReminderItem>(reminder));
    }
    if (random.Percent(2)) {
      auto* coding = new CColorCodingItem();
      coding->SetValue(CColorCodingItem::kFontColor, 0x0000C0);
      task->SetColorCoding(std::unique_ptr<CColorCodingItem>(coding));
    }
  }
}

// Stops the benchmark run when a store write for its data fails: a file
// that cannot be written leaves nothing to measure.
inline void Written(HRESULT hr) {
  if (FAILED(hr)) {
    std::fprintf(stderr, "The generated data file could not be written (0x%.8x).\n", static_cast<unsigned>(hr));
    std::abort();
  }
}

// A new SQLite data file at `path` (a platform path) holding `count`
// generated tasks with their texts, `placeCount` contexts, context and
// predecessor links, reminders, colour codings and a starred order.
inline void WriteTaskFile(const std::u16string& path, int count, uint64_t seed, DATE now, int placeCount) {
  CSQLiteDataProvider store;
  store.CreateDatabase(path.c_str(), u"", u"");
  store.Open(path.c_str(), u"", u"", -1, TRUE);
  store.BeginTransaction();
  CPlaceItems places;
  places.SetAutoDelete(TRUE);
  GeneratePlaces(&places, placeCount);
  for (int i = 0; i < places.GetCount(); ++i) {
    CPlaceItem* place = places.GetAt(i);
    place->GenerateUID();
    place->SetVer(1);
    Written(store.SavePlace(place));
    for (int r = 0; r < place->GetRelationCount(); ++r) Written(store.SavePlaceRelation(place->GetRelationAt(r)));
  }
  GeneratedTree tree = GenerateTasks(count, seed, now, placeCount);
  GiveTexts(tree, seed, now);
  Written(store.InsertTodoItemList(CTodoItemList(tree.topLevel.begin(), tree.topLevel.end()), count));
  // The generator's IDs were 1..count in creation order; the insert gave new ones.
  LONG item = 0;
  for (CTodoItem* task : tree.all) {
    for (int i = 0; i < task->GetPredecessorCount(); ++i) {
      CTodoLink* link = task->GetPredecessor(i);
      const LONG linked = link->GetLinkedItemID();
      link->SetTodoItemID(task->GetID());
      if (linked >= 1 && linked <= count) link->SetLinkedItemID(tree.all[static_cast<size_t>(linked - 1)]->GetID());
      Written(store.SaveTodoPredecessor(link));
    }
    if (task->GetStarred()) {
      CTodoViewIndexItem entry;
      entry.SetViewID(1);
      entry.SetTodoItemID(task->GetID());
      entry.SetUID(task->GetUID());
      entry.SetItemIndex(++item * 500);
      entry.SetVer(task->GetVer());
      Written(store.SaveViewIndex(&entry));
    }
  }
  Written(store.SetPropertyInt64(u"NEXTVER", count + 1, TRUE));
  Written(store.CommitTransaction());
  store.Close();
  for (CTodoItem* top : tree.topLevel) delete top;
}

}  // namespace bench
