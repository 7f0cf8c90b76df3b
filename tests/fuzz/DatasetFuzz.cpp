// Modification datasets from peers: the section reader over a text file, its
// line splitter and typed fields, and the dataset's hex and date texts.
// Input: one byte of settings (bit 0: UTF-8, else UTF-16; bits 1-2: the
// locale, en-US, de-DE, ru-RU or the host's), then the file's bytes.
//
// Properties: reading ends (every section step moves on or stops), stays in
// the file and never fails loudly; a line is found not to be text exactly
// when the converters would change the text; and what the writer writes the
// reader reads back: a quoted field splits into that field, hex bytes read
// back as the bytes, a dataset date text reads back as the date.
// fuzz-link: exchange
#include "exchange/CsvDataset.h"
#include "exchange/CsvLine.h"
#include "exchange/DBUpdater.h"
#include "exchange/DatasetFormat.h"
#include "model/DateUtils.h"
#include "platform/base/Locale.h"
#include "platform/base/Utf.h"
#include "platform/system/File.h"
#include "platform/system/Path.h"
#include "storage/TextFile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const LCID kLocales[] = {LCID_EN_US, LCID_DE_DE, LCID_RU_RU};

// The writer's quoting and the splitter undo each other.
void CheckQuoting(std::u16string value) {
  std::erase(value, u'\0');
  std::u16string line;
  AppendQuotedValue(line, value.data(), value.size());
  std::vector<std::u16string> fields;
  FUZZ_CHECK(SplitCsvFields(line.data(), line.size(), &fields) == S_OK);
  FUZZ_CHECK(fields.size() == 1 && fields[0] == value);
}

void CheckHex(const std::u16string& field) {
  // Into exactly as many bytes as the reader may write.
  const int max = static_cast<int>(std::min<size_t>(field.size() / 2, 64));
  std::unique_ptr<BYTE[]> bytes(new BYTE[max + 1]);
  const int read = ReadHexBytes(field.c_str(), bytes.get(), max, field.size() % 3 == 0);
  FUZZ_CHECK(read >= 0 && read <= max);
  std::u16string text;
  AppendHex(text, bytes.get(), static_cast<size_t>(read), false);
  std::unique_ptr<BYTE[]> again(new BYTE[read + 1]);
  FUZZ_CHECK(ReadHexBytes(text.c_str(), again.get(), read, false) == read);
  FUZZ_CHECK(std::equal(bytes.get(), bytes.get() + read, again.get()));
}

void CheckDate(const std::u16string& field) {
  DATE date = 0;
  if (!ParseDateTimeString(field.c_str(), &date)) return;
  std::u16string text;
  if (!AppendDateText(text, date)) return;  // outside the years a dataset writes
  DATE again = 0;
  FUZZ_CHECK(ParseDateTimeString(text.c_str(), &again));
  FUZZ_CHECK(std::fabs(again - date) < 1.5 / 86400.0);
}

void ReadSection(CCsvDataset& section) {
  for (int i = 0; i < section.GetColumnCount(); ++i) FUZZ_CHECK(section.GetColumnName(i) != nullptr);
  section.GetColumnIndex(u"UID");
  for (int row = 0; section.ReadRecord(); ++row) {
    for (int i = -1; i <= section.GetFieldCount(); ++i) {
      LPCTSTR text = section.GetStringAt(i);
      FUZZ_CHECK((text != nullptr) == (i >= 0 && i < section.GetFieldCount()));
      section.GetIntAt(i, -7);
      section.GetInt64At(i, -7);
      section.GetDateAt(i);
      section.GetDoubleAt(i, 0.5);  // last: it may rewrite the field's decimal point
      if (text != nullptr && row < 4) {
        const std::u16string field = section.GetStringAt(i);
        CheckQuoting(field);
        CheckHex(field);
        CheckDate(field);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseScratchFolders();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  const unsigned locale = (data[0] >> 1) & 3;
  std::optional<platform::ScopedTestLocale> scoped;
  if (locale < std::size(kLocales)) scoped.emplace(kLocales[locale]);

  const std::filesystem::path host = fuzz::UseScratchFolders() / "tmp" / "dataset.csv";
  {
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const std::u16string path = platform::PlatformPath(host);
  CTextFile file(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  FUZZ_CHECK(file.IsOpen());
  file.SetUTF8(utf8 ? TRUE : FALSE);
  if (!utf8) file.SkipByteOrderMark();

  // The check for text that is not valid agrees with the converters on the
  // whole text: a line end is never part of a UTF-8 sequence or a pair.
  {
    const bool mark = !utf8 && size >= 3 && ((data[1] == 0xFF && data[2] == 0xFE) || (data[1] == 0xFE && data[2] == 0xFF));
    const std::string text(data + 1 + (mark ? 2 : 0), data + size);
    bool valid = false;
    if (utf8) {
      valid = platform::Utf16ToUtf8(platform::Utf8ToUtf16(text)) == text;
    } else if (text.size() % 2 == 0) {
      std::u16string units(text.size() / 2, u'\0');
      if (!units.empty()) std::memcpy(units.data(), text.data(), text.size());
      valid = platform::Utf8ToUtf16(platform::Utf16ToUtf8(units)) == units;
    }
    FUZZ_CHECK((file.FindInvalidLine() == 0) == valid);
  }

  // Section after section, as the updater walks a file.
  for (int sections = 0; sections < 64; ++sections) {
    const DWORD before = file.GetPosition();
    CCsvDataset section(&file);
    if (section.GetName().IsEmpty()) break;
    ReadSection(section);
    FUZZ_CHECK(file.GetPosition() <= file.GetLength() + 1);
    if (FAILED(section.GetError()) || file.GetPosition() == before) break;
  }
  // The section finder, from wherever the walk ended.
  for (LPCTSTR name : {u"TodoItems", u"places"}) {
    std::unique_ptr<CCsvDataset> found(CDBUpdater::GetDataset(&file, name));
    if (found) ReadSection(*found);
  }
  // The line splitter on the whole text as one line.
  std::u16string whole;
  if (utf8) {
    whole = platform::Utf8ToUtf16(std::string(data + 1, data + size));
  } else {
    whole.resize((size - 1) / 2);
    std::memcpy(whole.data(), data + 1, whole.size() * 2);
  }
  if (LPTSTR* fields = SplitCsvLine(whole.c_str())) FreeCsvLine(fields);
  return 0;
}
