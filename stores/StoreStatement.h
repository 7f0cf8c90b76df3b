// The statement text of the stores whose statements are put together from
// fixed pieces, numbers and quoted texts (the Windows CE database stores and
// the SQL Server Compact store). A quoted text has every quote doubled, and
// both engines bind a quoted text as a value, so no value can change what a
// statement does.
//
// Thread rules: a value type; any thread.
#pragma once

#include "platform/base/Types.h"

#include <string>
#include <string_view>

class StoreStatement {
 public:
  explicit StoreStatement(std::u16string_view text = {}) : m_text(text) {}
  StoreStatement& operator<<(std::u16string_view piece);
  StoreStatement& operator<<(LONG number);
  StoreStatement& operator<<(LONGLONG number);
  // 'value' with every single quote doubled.
  StoreStatement& Quoted(std::u16string_view value);
  // The date's day as the CE dialect's #yyyy/mm/dd#; false (nothing added)
  // for a date out of range.
  bool DateLiteral(DATE date);
  const std::u16string& Text() const { return m_text; }
  LPCTSTR c_str() const { return m_text.c_str(); }

 private:
  std::u16string m_text;
};
