#include "devsync/DatasetCheck.h"

#include "exchange/CsvDataset.h"
#include "platform/base/Utf.h"
#include "platform/system/File.h"

#include <string>
#include <vector>

namespace {

// The sections the difference extractor writes and the database updater reads.
constexpr std::u16string_view kDatasetSections[] = {
    u"SysVersions", u"Places",         u"PlaceRelations",       u"Places.Deleted",    u"Flags",  u"Flags.Deleted",
    u"TodoItems",   u"TodoItemPlaces", u"TodoItems.Dependency", u"TodoItems.Deleted", u"Config",
    u"TodoView.ManualOrdering.Starred"};

// A dataset's head is a few lines; a section line longer than this is none of ours.
constexpr DWORD kHeadBytes = 4096;

}  // namespace

bool IsDatasetSection(std::u16string_view name) {
  for (std::u16string_view section : kDatasetSections) {
    if (platform::CompareNoCase(name, section) == 0) return true;
  }
  return false;
}

bool GetSectionName(std::u16string_view line, std::u16string_view* name) {
  if (!CCsvDataset::IsSectionLine(line.data(), line.size())) return false;
  *name = line.substr(1, line.size() - 2);
  return true;
}

HRESULT CheckDatasetFile(LPCTSTR path, BOOL bUTF8) {
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
  }
  std::vector<BYTE> head(kHeadBytes);
  DWORD read = 0;
  BOOL ok = ReadFile(file, head.data(), kHeadBytes, &read, nullptr);
  CloseHandle(file);
  if (!ok) return E_INVALIDARG;
  head.resize(read);

  // The head as text, as the dataset reader takes it: section names are
  // ASCII, so a UTF-8 byte stands for itself; only a UTF-16 byte-order mark
  // is skipped.
  std::u16string text;
  size_t at = 0;
  if (bUTF8) {
    for (; at < head.size(); ++at) text.push_back(head[at] < 0x80 ? head[at] : u'\xFFFD');
  } else {
    for (; at + 1 < head.size(); at += 2) text.push_back(static_cast<char16_t>(head[at] | (head[at + 1] << 8)));
    if (!text.empty() && (text[0] == 0xFEFF || text[0] == 0xFFFE)) text.erase(0, 1);
  }
  size_t start = text.find_first_not_of(u"\r\n");
  if (start == std::u16string::npos) return E_INVALIDARG;
  size_t end = text.find_first_of(u"\r\n", start);
  if (end == std::u16string::npos) {
    if (read == kHeadBytes) return E_INVALIDARG;  // the first line does not end within the head
    end = text.size();
  }
  std::u16string_view name;
  if (!GetSectionName(std::u16string_view(text).substr(start, end - start), &name)) return E_INVALIDARG;
  return IsDatasetSection(name) ? S_OK : E_INVALIDARG;
}
