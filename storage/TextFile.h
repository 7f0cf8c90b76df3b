// CTextFile: the one reader and writer of text files (change-set datasets,
// internet sync bodies and status, answer files, reminder lists).
//
// Opened with read access, the whole file is taken into memory at once and
// handed out a line at a time; the copy is private, so another process that
// truncates or rewrites the file meanwhile cannot disturb the reader. Opened
// for writing only, strings, bytes and line ends go straight to the file.
// The encoding is the caller's choice (UTF-16LE by default, UTF-8 after
// SetUTF8), not detected; only a UTF-16 byte-order mark is skipped on opening.
//
// Lines end in CR LF, a lone CR or a lone LF; lines written end in CR LF.
// Positions and lengths count characters: 16-bit units for UTF-16, bytes for
// UTF-8. A file counts as ended when at most one character is left (IsEOF).
//
// Errors are the system's (GetErrorCode): 0 after success, 6 for an operation
// on a file that is not open. Thread rules: one object per user; not shared.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/Handle.h"

#include <memory>

class CTextFile {
 public:
  // Opens with the platform's file-open call and these arguments.
  CTextFile(LPCTSTR path, DWORD access, DWORD shareMode, DWORD creationDisposition, DWORD flagsAndAttributes);
  virtual ~CTextFile();
  CTextFile(const CTextFile&) = delete;
  CTextFile& operator=(const CTextFile&) = delete;

  void Close();
  void SetUTF8(BOOL utf8) { m_utf8 = utf8 ? TRUE : FALSE; }
  BOOL IsUTF8() const { return m_utf8; }
  // At position 0 of an open file, skips a leading FF FE or FE FF (UTF-16 position only).
  void SkipByteOrderMark();

  DWORD GetErrorCode() const { return m_lastError; }
  BOOL IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
  // The file's contents are in memory for reading.
  BOOL IsMapped() const { return m_view != nullptr; }

  DWORD GetPosition();
  void Seek(DWORD position);
  void SeekBytes(DWORD position);
  // Characters: the size in bytes, halved for UTF-16.
  DWORD GetLength();
  // Bytes: the size at opening when read into memory, the current size when writing.
  DWORD GetSize();
  BOOL IsEOF();

  // Results: bytes (WriteBytes) or characters written; 0 on failure.
  DWORD WriteBytes(const void* bytes, DWORD count);
  // `count` -1: up to the terminator.
  int WriteString(LPCTSTR text, int count = -1);
  // The text, then CR LF; the characters written including the line end.
  int WriteLine(LPCTSTR text, int count = -1);

  // The next line's length in characters (0 at the end and for an empty
  // line); with `text`, also a new terminated copy of it, freed by the caller
  // with delete[] (null at the end).
  int ReadLine(LPTSTR* text);
  // UTF-8 files: copies up to `count` bytes from the position and moves past them.
  DWORD ReadBytes(void* buffer, DWORD count);

  // The number (from 1) of the first line that is not text in the chosen
  // encoding, 0 when every line is: UTF-8 with a broken, overlong or
  // surrogate sequence, UTF-16 with an unpaired surrogate or a byte left over
  // at the end. ReadLine would hand such a line out with U+FFFD in place of
  // the bytes (or, for a surrogate, the text would turn into it when
  // stored), so a caller that must not lose text asks first. Counts from the
  // start of the text, past a UTF-16 byte-order mark; the read position
  // stays where it is.
  DWORD FindInvalidLine() const;

 private:
  bool TakeContents();
  // The text starts with FF FE or FE FF.
  bool HasByteOrderMark() const;
  // The text unit at a byte offset: a byte (UTF-8) or a 16-bit unit (UTF-16).
  char16_t UnitAt(size_t offset) const;
  // From the byte offset `start`, where the line ends (`stop`, before its
  // line end) and where the next one starts (`next`, past the line end).
  void FindLineEnd(size_t start, size_t* stop, size_t* next) const;

  HANDLE m_file = INVALID_HANDLE_VALUE;
  std::unique_ptr<BYTE[]> m_data;  // the file's bytes and two zero bytes
  const BYTE* m_view = nullptr;    // start of the contents; null when not read in
  size_t m_pos16 = 0;              // byte offset of the next UTF-16 character
  size_t m_pos8 = 0;               // byte offset of the next UTF-8 byte
  size_t m_end = 0;                // bytes of contents, the same for both encodings
  DWORD m_size = 0;                // size in bytes at opening
  DWORD m_lastError = 0;
  BOOL m_utf8 = FALSE;
};
