// CRecurrenceException: what the next-occurrence computation throws when a
// pattern has no rule to step by (an unknown recurrence type, a weekly
// pattern without days). It carries a short message for the user.
//
// It never leaves the model: whoever starts work that computes occurrences
// (completing a task, the recurrence editors) catches it, shows the message
// and changes nothing. CRecurrencePattern::ValidateRule answers the same
// question without throwing, before anything is written.
//
// Thread rules: a value; no shared state.
#pragma once

#include <exception>
#include <string>

#include "platform/base/Types.h"

class CRecurrenceException : public std::exception {
 public:
  static constexpr int MaxMessage = 128;  // in TCHARs, with the terminator

  // Keeps at most 127 characters of the text; null gives an empty message.
  explicit CRecurrenceException(LPCTSTR message);

  LPCTSTR GetMessage() const { return m_szMessage; }
  // Copies the message into buffer (at most max - 1 characters, terminated).
  BOOL GetErrorMessage(LPTSTR buffer, UINT max) const;
  const char* what() const noexcept override { return m_utf8.c_str(); }

 private:
  TCHAR m_szMessage[MaxMessage];
  std::string m_utf8;
};
