// Fixes the user's locale for a test and reloads the model's cached day and
// month words for it, before and after (the caches live for the process).
#pragma once

#include "model/DateUtils.h"
#include "platform/base/Locale.h"

class InLocale {
 public:
  explicit InLocale(LCID lcid) : m_locale(lcid) { ResetDateTextCaches(); }
  ~InLocale() { ResetDateTextCaches(); }
  InLocale(const InLocale&) = delete;
  InLocale& operator=(const InLocale&) = delete;

 private:
  platform::ScopedTestLocale m_locale;
};
