/*
 * Cuts a line into fields at its commas and cleans each piece as it is cut. SplitCsvFields finds
 * the raw pieces and has UnquoteCsvField rewrite them in place. SplitCsvLine copies its result
 * into plain arrays for callers that want pointers, and FreeCsvLine releases those.
 */
#include "exchange/CsvLine.h"

#include <cstring>
#include <new>

void UnquoteCsvField(std::u16string* field) {
  std::u16string& f = *field;
  if (f.size() < 2) return;
  size_t begin = 0;
  size_t end = f.size();
  bool quoted = f.front() == u'"' && f.back() == u'"';
  if (quoted) {
    ++begin;
    --end;
  }
  // One left-to-right scan: "\\n" is a backslash and an "n", never a line feed.
  std::u16string out;
  out.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    TCHAR ch = f[i];
    // The outer quotes lie outside begin and end, so only an inner pair is halved: "a""b" in
    // quotes comes out as a"b.
    if (quoted && ch == u'"' && i + 1 < end && f[i + 1] == u'"') {
      out += u'"';
      ++i;
    } else if (ch == u'\\' && i + 1 < end) {
      TCHAR next = f[i + 1];
      if (next == u'\\') {
        out += u'\\';
        ++i;
      } else if (next == u'n' || next == u'N') {
        out += u'\n';
        ++i;
      } else if (next == u'r' || next == u'R') {
        out += u'\r';
        ++i;
      } else {
        out += ch;
      }
    } else {
      out += ch;
    }
  }
  f.swap(out);
}

HRESULT SplitCsvFields(const TCHAR* line, size_t length, std::vector<std::u16string>* fields) {
  fields->clear();
  if (line == nullptr) return S_OK;
  if (length > kMaxCsvLineLength) return E_CSV_MALFORMED;
  try {
    size_t start = 0;
    for (;;) {
      // Tested before a field is added, so a line with exactly kMaxCsvFields fields passes and one
      // more field refuses it.
      if (fields->size() >= kMaxCsvFields) {
        fields->clear();
        return E_CSV_MALFORMED;
      }
      size_t stop = start;
      if (stop < length && line[stop] == u'"') {
        // In "a,b",c the first comma follows one quote and belongs to the field; the second
        // follows two and ends it. A doubled quote adds two and leaves the parity as it was.
        size_t quotes = 0;
        while (stop < length) {
          if (line[stop] == u'"') {
            ++quotes;
          } else if (line[stop] == u',' && quotes % 2 == 0) {
            break;
          }
          ++stop;
        }
      } else {
        while (stop < length && line[stop] != u',') ++stop;
      }
      fields->emplace_back(line + start, stop - start);
      UnquoteCsvField(&fields->back());
      if (stop >= length) break;
      start = stop + 1;  // past the comma; a trailing comma gives a last empty field
    }
  } catch (const std::bad_alloc&) {
    fields->clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

LPTSTR* SplitCsvLine(LPCTSTR text) {
  if (text == nullptr || text[0] == 0) return nullptr;
  size_t length = 0;
  while (text[length] != 0) ++length;
  std::vector<std::u16string> fields;
  if (FAILED(SplitCsvFields(text, length, &fields))) return nullptr;
  // The extra entry and the zeroed array keep the list null-terminated while it is being filled,
  // so FreeCsvLine can release a half-built one.
  LPTSTR* result = new (std::nothrow) LPTSTR[fields.size() + 1]();
  if (result == nullptr) return nullptr;
  for (size_t i = 0; i < fields.size(); ++i) {
    result[i] = new (std::nothrow) TCHAR[fields[i].size() + 1];
    if (result[i] == nullptr) {
      FreeCsvLine(result);
      return nullptr;
    }
    std::memcpy(result[i], fields[i].c_str(), (fields[i].size() + 1) * sizeof(TCHAR));
  }
  return result;
}

void FreeCsvLine(LPTSTR* fields) {
  if (fields == nullptr) return;
  for (LPTSTR* p = fields; *p != nullptr; ++p) delete[] *p;
  delete[] fields;
}
