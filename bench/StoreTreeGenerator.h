// The store benchmarks' tree: plain new tasks with captions, dates, context links,
// reminders and colour codings, ready for a bulk insert.
// A generator of realistic to-do trees for the benchmarks: a fixed seed
// gives the same tree every time. About one task in twenty is a top-level
// project; the rest hang below, three levels deep at most, in runs of
// siblings. Captions vary in length and language, about half the tasks have
// dates, a third have a context link, one in twenty a reminder and one in
// fifty a colour coding; a quarter are complete.
//
// Thread rules: one generator per thread.
#pragma once

#include "model/TodoItem.h"
#include "platform/base/String.h"

#include <cstdint>
#include <list>
#include <random>
#include <string>
#include <vector>

class CTreeGenerator {
 public:
  explicit CTreeGenerator(uint32_t seed = 20240601) : m_random(seed) {}

  // `count` new tasks as a list of top-level tasks owning their subtrees;
  // every task is new (no ID). The caller deletes the top-level tasks.
  std::list<CTodoItem*> Generate(int count) {
    std::list<CTodoItem*> topLevel;
    std::vector<CTodoItem*> open;  // tasks that may still take children
    for (int n = 0; n < count; ++n) {
      CTodoItem* parent = nullptr;
      if (!open.empty() && Chance(95)) parent = open[Pick(open.size())];
      auto* task = new CTodoItem(parent);
      Fill(task, n);
      if (parent == nullptr) {
        task->SetItemIndex(static_cast<LONG>(topLevel.size()) * 500);
        task->SetIsProject(TRUE);
        topLevel.push_back(task);
      } else {
        task->SetItemIndex(parent->GetChildCount() * 500);
        parent->AddChild(task);
      }
      if (task->GetLevel() < 3) open.push_back(task);
      if (open.size() > 64) open.erase(open.begin());
    }
    return topLevel;
  }

 private:
  bool Chance(int percent) { return static_cast<int>(m_random() % 100) < percent; }
  size_t Pick(size_t size) { return static_cast<size_t>(m_random() % size); }

  void Fill(CTodoItem* task, int n) {
    static const char16_t* const words[] = {u"Call",    u"write",  u"report", u"Angebot", u"prüfen", u"会議",
                                            u"budget",  u"review", u"draft",  u"meeting", u"order",  u"Überblick",
                                            u"contract", u"plan",  u"send",   u"invoice"};
    std::u16string caption;
    int length = 2 + static_cast<int>(m_random() % 8);
    for (int i = 0; i < length; ++i) {
      if (i > 0) caption += u' ';
      caption += words[m_random() % 16];
    }
    caption += u" #" + std::u16string(CString(std::to_string(n).c_str()).GetString());
    task->SetCaption(caption.c_str());
    task->SetImportance(static_cast<LONG>(m_random() % 201));
    task->SetUrgency(static_cast<LONG>(m_random() % 201));
    task->SetEffort(static_cast<LONG>(m_random() % 101));
    task->SetCreatedDate(COleDateTime(44000.0 + n * 0.01));
    task->SetLastModified(COleDateTime(45000.0 + n * 0.01));
    task->SetUID((u"{00000000-0000-4000-8000-" + std::u16string(12 - std::min<size_t>(12, std::to_string(n).size()), u'0') +
                  std::u16string(CString(std::to_string(n).c_str()).GetString()) + u"}")
                     .c_str());
    task->SetVer(n + 1);
    if (Chance(50)) {
      double due = 45000.0 + static_cast<double>(m_random() % 400);
      task->SetDueDateTime(COleDateTime(due));
      if (Chance(50)) task->SetStartDateTime(COleDateTime(due - 3.0));
    }
    if (Chance(25)) {
      task->SetIsComplete(TRUE);
      task->SetCompletionDateTime(COleDateTime(45100.0));
    }
    if (Chance(33)) {
      auto* link = new CTodoItemPlace();
      link->SetPlaceID(1 + static_cast<LONG>(m_random() % 12));
      task->AddPlace(link);
    }
    if (Chance(5)) {
      auto* reminder = new CReminderItem();
      reminder->SetReminderDateTime(45200.5);
      reminder->SetReminderState(REMINDER_STATE_ACTIVE);
      task->SetReminder(reminder);
    }
    if (Chance(2)) {
      auto* coding = new CColorCodingItem();
      coding->SetBold(1);
      coding->SetFontColor(0x0000FF);
      task->SetColorCoding(coding);
    }
  }

  std::mt19937 m_random;
};
