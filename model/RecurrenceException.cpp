/*
 * Stores the message cut to the array's size and a UTF-8 copy made up front, so that what() has
 * nothing to convert.
 */
#include "model/RecurrenceException.h"

#include "platform/base/String.h"

CRecurrenceException::CRecurrenceException(LPCTSTR message) {
  int length = 0;
  if (message != nullptr) {
    while (length < MaxMessage - 1 && message[length] != 0) {
      m_szMessage[length] = message[length];
      ++length;
    }
  }
  m_szMessage[length] = 0;
  m_utf8 = CString(m_szMessage).ToUtf8();
}

BOOL CRecurrenceException::GetErrorMessage(LPTSTR buffer, UINT max) const {
  if (buffer == nullptr || max == 0) return FALSE;
  UINT i = 0;
  // A max of 4 copies at most three characters and the terminator.
  for (; i + 1 < max && m_szMessage[i] != 0; ++i) buffer[i] = m_szMessage[i];
  buffer[i] = 0;
  return TRUE;
}
