// Text conversion and case-insensitive comparison: every record text crosses
// UTF-8/UTF-16 at the database and file boundaries, and UID lookups compare
// without case.
#include "platform/base/String.h"
#include "platform/base/Utf.h"

#include <benchmark/benchmark.h>

namespace {

// Whole words are added until the byte count is reached, so no character is cut and the text may
// run over: 64 gives 76 bytes, a mix of one-, two- and three-byte characters.
std::string SampleUtf8(size_t units) {
  std::string s;
  const char* words[] = {"Task ", "\xD0\x97\xD0\xB0\xD0\xB4\xD0\xB0\xD1\x87\xD0\xB0 ", "\xC3\xA4rger ", "\xE4\xBB\xBB "};
  for (size_t i = 0; s.size() < units; ++i) s += words[i % 4];
  return s;
}

void BM_Utf8ToUtf16(benchmark::State& state) {
  std::string text = SampleUtf8(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(platform::Utf8ToUtf16(text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8ToUtf16)->Arg(64)->Arg(4096);

void BM_Utf16ToUtf8(benchmark::State& state) {
  std::u16string text = platform::Utf8ToUtf16(SampleUtf8(static_cast<size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(platform::Utf16ToUtf8(text));
  // Counts the input at two bytes a unit: the 76-byte sample becomes 52 units, so 104 bytes an
  // iteration.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * 2));
}
BENCHMARK(BM_Utf16ToUtf8)->Arg(64)->Arg(4096);

void BM_CompareNoCaseUid(benchmark::State& state) {
  // The two differ only in case, so no early mismatch can end the comparison before all 38
  // characters are compared.
  CString a(u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  CString b(u"{6b29fc40-ca47-1067-b31d-00dd010662da}");
  for (auto _ : state) benchmark::DoNotOptimize(a.CompareNoCase(b));
}
BENCHMARK(BM_CompareNoCaseUid);

}  // namespace
