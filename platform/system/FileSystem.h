// Whole-file and folder operations by path: CopyFile, MoveFile, DeleteFile,
// CreateDirectory, RemoveDirectory, GetFileAttributes, SetFileAttributes.
//
// Errors are the platform's: 2 file not found, 3 path not found, 5 access
// denied (deleting a read-only file or a folder as a file), 80 the copy's
// target exists, 183 the move's target or the new folder exists, 145 the
// folder is not empty, 112 disk full. Read-only is the owner write bit
// (see File.h). Thread-safe; nothing is cached.
#pragma once

#include "platform/system/File.h"

constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_DIRECTORY = 267;

// Copies the bytes and the read-only state. The target is replaced unless
// `fail_if_exists`; a failed copy leaves no partial target behind.
BOOL CopyFile(LPCTSTR existing_file, LPCTSTR new_file, BOOL fail_if_exists);
// Renames a file or folder; fails when the target exists. Across host file
// systems a file is copied and the original deleted.
BOOL MoveFile(LPCTSTR existing_file, LPCTSTR new_file);
BOOL DeleteFile(LPCTSTR file_name);
BOOL CreateDirectory(LPCTSTR path_name, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectory(LPCTSTR path_name);
// FILE_ATTRIBUTE_DIRECTORY or FILE_ATTRIBUTE_ARCHIVE, plus FILE_ATTRIBUTE_READONLY;
// INVALID_FILE_ATTRIBUTES with the last error when the path is not there.
DWORD GetFileAttributes(LPCTSTR file_name);
// Only FILE_ATTRIBUTE_READONLY has an effect; other bits are accepted.
BOOL SetFileAttributes(LPCTSTR file_name, DWORD attributes);

#define GetFileAttributesW GetFileAttributes
#define SetFileAttributesW SetFileAttributes
#define DeleteFileW DeleteFile
