// A SQLite database kept inside the file of another engine: the file starts
// with that engine's header (so that whoever tells files apart by their first
// bytes sees the engine it expects, never "SQLite format") and the database
// follows it. A small SQLite VFS of ours shifts every read, write, size and
// truncation of the main database file past the header; journals, the
// write-ahead log and temporary files pass through to the host's VFS as they
// are, so a crash leaves what SQLite would leave, beside the container.
//
// One VFS is registered per container format (the Windows CE database
// volume, the SQL Server Compact file, ...), under the format's own name;
// open a container with sqlite3_open_v2(..., ContainerVfsName(format)). A
// main database file whose first bytes are not the format's header is
// refused (SQLITE_NOTADB), so no plain SQLite file or foreign file is ever
// written through a container VFS. A container is made with
// CreateContainerFile, which writes the header alone: an empty database.
//
// Thread rules: every function may be called from any thread; registration
// happens once per format.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace platform::data {

// Describes one engine's container. The header is `headerSize` bytes: the
// significant bytes of `signature` first, zeros after them. Formats are
// constants that live as long as the program.
struct ContainerFormat {
  const char* vfsName;          // unique, e.g. "vorbel-cedb"
  std::string_view signature;   // the bytes a container starts with
  size_t headerSize;            // where the database starts; >= signature.size()
};

// Registers the format's VFS on first use and returns its name; null when
// SQLite cannot register it.
const char* ContainerVfsName(const ContainerFormat& format);

// Writes a new container holding only the header. Fails, leaving any file at
// the path untouched, when one exists (ERROR_FILE_EXISTS); returns the Win32
// error, 0 on success. The file is flushed before it is reported.
DWORD CreateContainerFile(const std::filesystem::path& hostPath, const ContainerFormat& format);

// Whether the file is a container of this format (its header is complete and
// starts with the signature). Also sets the last error: 0 when the file could
// be read, else the host error.
bool IsContainerFile(const std::filesystem::path& hostPath, const ContainerFormat& format);

}  // namespace platform::data
