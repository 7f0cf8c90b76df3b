// The request and response files between the remote functions of the
// device sync library and the utility program vbqutil: UTF-16 text, one value
// a line, lines ended by CR LF (a reader skips a leading byte-order mark).
// The response is written over the request file.
//
// Request lines: 1 data file, 2 the library's path, 3 the response file,
// then by verb: 4 the newer-than or last sync stamp, 5 the dataset file,
// 6 the encoding ("1" = UTF-8).
//
// A value never spans lines: a path holding a line break or another control
// character is refused (it could add request lines), and the line breaks of
// an error text are written as blanks.
//
// Thread rules: plain functions over the caller's files.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <memory>
#include <vector>

class CTextFile;

// Writes the lines (create anew, shared for reading). S_OK, E_INVALIDARG for
// a value with a control character, else the file's error as an HRESULT.
HRESULT WriteUtilLines(LPCTSTR path, const std::vector<CString>& lines);
// Reads the lines up to the first one that cannot be read (the end of the
// file); an empty line counts as read. FALSE with *pError when the file does
// not open.
BOOL ReadUtilLines(LPCTSTR path, std::vector<CString>* lines, HRESULT* pError);

// The same reading a line at a time, for a reader that says what it reads.
class CUtilLineReader {
 public:
  explicit CUtilLineReader(LPCTSTR path);
  ~CUtilLineReader();
  CUtilLineReader(const CUtilLineReader&) = delete;
  CUtilLineReader& operator=(const CUtilLineReader&) = delete;

  // FALSE with *pError (when given) when the file did not open.
  BOOL IsOpen(HRESULT* pError) const;
  // The next line; FALSE at the end of the file or when it is not open.
  BOOL ReadLine(CString* line);

 private:
  std::unique_ptr<CTextFile> m_file;
};

// TRUE when the text holds a character below 0x20 (a line break, a tab, ...):
// no path the library takes from outside may hold one.
bool HasControlCharacter(const CString& text);

// A response value: the text with each CR and LF turned into a blank.
CString OneLine(LPCTSTR text);
// Decimal numbers of the files: "%i" HRESULTs and "%I64i" stamps; false for
// anything else (a path, an empty line, trailing characters).
bool ParseUtilNumber(const CString& line, LONGLONG* value);
