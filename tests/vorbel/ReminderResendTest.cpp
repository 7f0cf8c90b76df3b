// The reminder service's stand-in (a real process, in the services host) and
// a dismiss or snooze whose send to the notify window went without an answer:
// the program's window was gone for a while; the program did not begin the
// request before the send timed out; or it carried the request out and its
// answer was held past the time-out. Each time the service keeps the request
// and what came after it, and sends them again in order once the program
// answers, leaving out what the program already holds: the file and the
// program hold each action exactly once.
#include "tests/vorbel/ReminderServiceFixture.h"

#include <atomic>
#include <thread>

using namespace notify_test;
using namespace reminder_test;

// What the service reads of the program's requests agrees with the program's protocol.
static_assert(REM_PROGRAM_DISMISS == REM_DISMISS_REMINDER && REM_PROGRAM_UPDATE == REM_UPDATE_REMINDER &&
              REM_PROGRAM_GET_LIST == LP_REM_GETLIST_MESSAGE_DATA);
static_assert(REM_PROGRAM_DISMISS_ID_OFFSET == REM_DISMISS_REMINDER_OFFSET &&
              REM_PROGRAM_DISMISS_TODO_OFFSET == REM_DISMISS_TODO_OFFSET &&
              REM_PROGRAM_DISMISS_FILE_OFFSET == REM_DISMISS_FILE_OFFSET &&
              REM_PROGRAM_DISMISS_SIZE == REM_DISMISS_MESSAGE_DATA_SIZE);
static_assert(REM_PROGRAM_UPDATE_FILE_OFFSET == NOTIFY_FILE_OFFSET &&
              REM_PROGRAM_UPDATE_SIZE_OFFSET == REM_UPDATE_LENGTH_OFFSET &&
              REM_PROGRAM_UPDATE_RECORD_OFFSET == REM_UPDATE_RECORD_OFFSET);
static_assert(REM_PROGRAM_GET_LIST_FILE_OFFSET == NOTIFY_FILE_OFFSET &&
              REM_PROGRAM_GET_LIST_ANSWER_OFFSET == REM_GETLIST_ANSWER_OFFSET &&
              REM_PROGRAM_GET_LIST_STAMP_OFFSET == REM_GETLIST_STAMP_OFFSET &&
              REM_PROGRAM_GET_LIST_SIZE == REM_GETLIST_MESSAGE_DATA_SIZE);

namespace reminder_resend_test {

enum class Loss { WindowGone, NotBegun, AnsweredLate };
enum class First { Dismiss, Snooze };

struct Case {
  Loss loss;
  First first;
};

class ReminderResendTest : public ReminderServiceFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void TearDown() override {
    m_store->beforeTaskSave = nullptr;
    ReminderServiceFixture::TearDown();
  }

  // The two actions in the case's order: the first is the one whose send goes unanswered.
  std::vector<std::pair<ULONG_PTR, Bytes>> Actions() {
    std::pair<ULONG_PTR, Bytes> dismiss{REM_DISMISS_REMINDER, DismissGamma()};
    std::pair<ULONG_PTR, Bytes> update{REM_UPDATE_REMINDER, SnoozeDelta()};
    if (GetParam().first == First::Dismiss) return {dismiss, update};
    return {update, dismiss};
  }

  static bool SentMessageWaiting() { return HIWORD(GetQueueStatus(QS_SENDMESSAGE)) != 0; }
};

std::string Describe(const Case& c) {
  const char* loss = c.loss == Loss::WindowGone ? "WindowGone" : c.loss == Loss::NotBegun ? "NotBegun" : "AnsweredLate";
  return std::string(loss) + (c.first == First::Dismiss ? "_DismissFirst" : "_SnoozeFirst");
}
void PrintTo(const Case& c, std::ostream* out) { *out << Describe(c); }
std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return Describe(info.param); }

INSTANTIATE_TEST_SUITE_P(, ReminderResendTest,
                         ::testing::Values(Case{Loss::WindowGone, First::Dismiss},
                                           Case{Loss::WindowGone, First::Snooze},
                                           Case{Loss::NotBegun, First::Dismiss}, Case{Loss::NotBegun, First::Snooze},
                                           Case{Loss::AnsweredLate, First::Dismiss},
                                           Case{Loss::AnsweredLate, First::Snooze}),
                         CaseName);

TEST_P(ReminderResendTest, AnActionWithoutAnAnswerIsKeptAndStoredOnceInOrder) {
  const auto actions = Actions();
  const std::string first = std::to_string(actions[0].first);
  const std::string second = std::to_string(actions[1].first);
  LRESULT taken[2] = {0, 0};
  bool armedOnce = false;
  switch (GetParam().loss) {
    case Loss::WindowGone: {
      CNotifyWIndow::DestroyNotifyWindow();
      for (int i = 0; i < 2; ++i) taken[i] = PersonActs(actions[i].first, actions[i].second);
      // Held away until the service has tried and found no window.
      ASSERT_TRUE(vorbel::test::WaitUntil("the service to find no window", [&] {
        return Journaled("unsent " + first);
      }));
      ASSERT_NE(CNotifyWIndow::CreateNotifyWindow(), nullptr);
      break;
    }
    case Loss::NotBegun: {
      // This thread serves the notify window; it takes no message until the
      // listener has taken the send back, unbegun, after the time-out.
      std::thread person([&] {
        for (int i = 0; i < 2; ++i) taken[i] = PersonActs(actions[i].first, actions[i].second);
      });
      const bool arrived = vorbel::test::WaitUntil("the send to wait for the notify window", SentMessageWaiting);
      const bool timedOut = vorbel::test::WaitUntil("the service to give up on its send", [&] {
        return Journaled("unanswered " + first);
      });
      const bool takenBack = vorbel::test::WaitUntil("the send taken back", [] { return !SentMessageWaiting(); });
      person.join();
      ASSERT_TRUE(arrived && timedOut && takenBack);
      ASSERT_EQ(m_ui.Count(WM_REMINDER_DISMISSED) + m_ui.Count(WM_REMINDER_UPDATED), 0) << "begun after all";
      break;
    }
    case Loss::AnsweredLate: {
      // The program's listener holds the first action's reply until the
      // service has given up on it.
      const std::string gaveUp = "unanswered " + first;
      ReplyHold held([gaveUp](const std::atomic<bool>& ending) {
        EXPECT_TRUE(vorbel::test::WaitUntil("the service to give up on its send",
                                            [&] { return ending.load() || Journaled(gaveUp); }));
      });
      // The first action's store arms the hold of its reply.
      m_store->beforeTaskSave = [&] {
        if (!std::exchange(armedOnce, true)) held.Arm();
      };
      for (int i = 0; i < 2; ++i) taken[i] = PersonActs(actions[i].first, actions[i].second);
      const bool timedOut =
          vorbel::test::PumpUntil("the service to give up on its send", [&] { return Journaled(gaveUp); });
      m_store->beforeTaskSave = nullptr;
      ASSERT_TRUE(timedOut);
      ASSERT_TRUE(armedOnce) << "the program did not carry the first action out";
      break;
    }
  }
  EXPECT_EQ(taken[0], 1);
  EXPECT_EQ(taken[1], 1);

  // Sent again (or found stored) once the program answers; the second waits
  // behind the first.
  ASSERT_TRUE(vorbel::test::PumpUntil("the second action done", [&] {
    return Journaled("answered " + second + " 1") || Journaled("found " + second);
  }));
  const std::vector<std::string> journal = Journal();
  const int lost = Find(journal, GetParam().loss == Loss::WindowGone ? "unsent " + first : "unanswered " + first);
  const int answered = Find(journal, "answered " + first + " 1", lost);
  // Found stored: the program had carried out a send that went unanswered
  // (the held one, or under load a later one that timed out too).
  const int found = Find(journal, "found " + first, lost);
  EXPECT_GE(lost, 0);
  if (GetParam().loss == Loss::AnsweredLate) {
    EXPECT_GT(found, lost) << "the program's list was not read";
    EXPECT_LT(answered, 0) << "sent again though the program held it";
  }
  const int done = answered >= 0 ? answered : found;
  EXPECT_GT(done, lost) << "the first action was not sent again";
  const int secondAnswered = Find(journal, "answered " + second + " 1");
  EXPECT_GT(secondAnswered >= 0 ? secondAnswered : Find(journal, "found " + second), done) << "sent out of order";

  EXPECT_EQ(GammaInFile(), Dismissed());
  EXPECT_EQ(DeltaInFile(), Snoozed());
  EXPECT_EQ(m_delta->GetReminder()->GetReminderDateTime(), kSnoozed);
  // Each stored exactly once.
  EXPECT_EQ(m_ui.Count(WM_REMINDER_DISMISSED), 1);
  EXPECT_EQ(m_ui.Count(WM_REMINDER_UPDATED), 1);
}

}  // namespace reminder_resend_test
