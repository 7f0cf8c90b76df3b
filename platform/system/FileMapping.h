// Files mapped for reading: CreateFileForMapping, CreateFileMapping,
// MapViewOfFile, UnmapViewOfFile.
//
// A view is a private copy of the file's bytes, read when the view is made,
// not a shared host mapping: another process that truncates or rewrites the
// file meanwhile cannot fault the reader, it only goes unseen. Each view ends
// in two zero bytes past its length, and an empty file maps to an empty view
// (a valid, non-null address), so text readers see the end at once.
// Only read-only mappings of files are offered; that is all the system maps.
//
// Thread-safe.
#pragma once

#include "platform/system/File.h"

#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08

#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

// The same as CreateFile; the handle may be given to CreateFileMapping.
HANDLE CreateFileForMapping(LPCTSTR file_name, DWORD desired_access, DWORD share_mode,
                            LPSECURITY_ATTRIBUTES security, DWORD creation_disposition,
                            DWORD flags_and_attributes, HANDLE template_file);
// Null on failure. `file` must be a file handle with read access; `protect`
// PAGE_READONLY or PAGE_WRITECOPY; a size of 0 means the whole file; named
// mappings are not shared between processes (ERROR_NOT_SUPPORTED).
HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximum_size_high,
                         DWORD maximum_size_low, LPCTSTR name);
// Null on failure; 0 bytes maps to the end of the mapping. The view stays
// valid after the mapping and file handles close, until UnmapViewOfFile.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desired_access, DWORD file_offset_high, DWORD file_offset_low,
                     SIZE_T bytes_to_map);
BOOL UnmapViewOfFile(LPCVOID base_address);

#define CreateFileMappingW CreateFileMapping
