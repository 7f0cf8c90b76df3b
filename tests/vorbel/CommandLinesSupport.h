// The queue of second starts' command lines for a test that plays the
// program in its own process: opened in the test's home, served from the
// file given, carried out from the test thread's loop by the program's own
// runner; the runner lets go of it with the object.
#pragma once

#include "tests/support/Wait.h"
#include "vorbel/CommandLineQueue.h"
#include "vorbel/CommandLineRunner.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vorbel::test {

class CTestCommandLines {
 public:
  explicit CTestCommandLines(LPCTSTR servedFile) {
    EXPECT_EQ(m_queue.Open(), S_OK);
    EXPECT_EQ(m_queue.SetServed(ServedState::kFile, servedFile), S_OK);
    CCommandLineRunner::SetQueue(&m_queue);
    CCommandLineRunner::Started();
  }
  ~CTestCommandLines() { CCommandLineRunner::SetQueue(nullptr); }
  CTestCommandLines(const CTestCommandLines&) = delete;
  CTestCommandLines& operator=(const CTestCommandLines&) = delete;

  CCommandLineQueue& Queue() { return m_queue; }
  // Runs this thread's loop until no line waits: the program carried them
  // out (or they wait for what holds them, and the wait ran out: false).
  bool CarryOut() {
    return PumpUntil("the command lines carried out", [&] {
      BOOL waiting = TRUE;
      return m_queue.HasWaiting(&waiting) == S_OK && !waiting && !IsCarrying();
    });
  }
  // Whether the lines still wait after the runner has looked at them a few
  // times, this thread's loop run meanwhile: held back by what holds them.
  bool StillWait() {
    const auto looks = std::chrono::milliseconds(CCommandLineRunner::kTimerMs * 5);
    PumpUntil("nothing", [] { return false; }, looks);
    BOOL waiting = FALSE;
    return m_queue.HasWaiting(&waiting) == S_OK && waiting;
  }
  // What the line queued `n`-th (from 1) came to.
  COMMAND_LINE Line(LONGLONG n) {
    COMMAND_LINE line;
    EXPECT_EQ(m_queue.Read(n, &line), S_OK);
    return line;
  }

 private:
  bool IsCarrying() {
    for (LONGLONG id = 1;; ++id) {
      COMMAND_LINE line;
      if (m_queue.Read(id, &line) != S_OK) return false;
      if (line.state == LineState::kCarrying) return true;
    }
  }

  CCommandLineQueue m_queue;
};

}  // namespace vorbel::test
