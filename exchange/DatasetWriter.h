// CDatasetWriter: builds the lines of a modification dataset and writes them
// to a CTextFile in large pieces (a dataset of a whole file has hundreds of
// thousands of lines; one system call per line would dominate an export).
//
// Callers append to the current line with the value helpers of
// DatasetFormat.h through Line(), end it with EndLine() (CR LF), and must
// Flush() before they hand the file to anyone else or read its error. Text
// goes into the file in the file's own encoding (CTextFile::SetUTF8).
//
// Errors: the first failed write is kept; every later call does nothing and
// returns it, as 0x80070000 combined with the file's error code.
//
// Thread rules: one thread per writer and file.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"

#include <string>

class CTextFile;

class CDatasetWriter {
 public:
  explicit CDatasetWriter(CTextFile* file);
  // Flushes what is left (its error is lost: call Flush to see it).
  ~CDatasetWriter();
  CDatasetWriter(const CDatasetWriter&) = delete;
  CDatasetWriter& operator=(const CDatasetWriter&) = delete;

  // The current line (and any finished lines not yet written).
  std::u16string& Line() { return m_buffer; }
  // Appends CR LF; writes the buffer out once it is large.
  HRESULT EndLine();
  // The text and CR LF as one line.
  HRESULT WriteLine(LPCTSTR text);
  // Writes everything buffered.
  HRESULT Flush();
  HRESULT GetError() const { return m_hrError; }

  // A text-file error code as an HRESULT (0 stays 0).
  static HRESULT FileErrorToHResult(DWORD code);

 private:
  CTextFile* m_pFile;
  std::u16string m_buffer;
  std::string m_bytes;  // the UTF-8 form of m_buffer, reused
  HRESULT m_hrError = S_OK;
};
