// Round trips of text through the conversions: UTF-16 to UTF-8 and back, and through the
// locale's narrow encoding, on a mixed Latin and Chinese text.
#include <tul/tul.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::u16string mixed_text(std::size_t units) {
  const std::u16string piece = u"Scan page \u626B\u63CF 01 caf\u00E9 ";
  std::u16string text;
  while (text.size() < units) {
    text += piece;
  }
  text.resize(units);
  return text;
}

template <char* (*ToNarrow)(const char16_t*), char16_t* (*ToWide)(const char*)>
void BM_RoundTrip(benchmark::State& state) {
  const std::u16string text = mixed_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    char* narrow = ToNarrow(text.c_str());
    char16_t* wide = ToWide(narrow);
    // Read only: the read-write form lets GCC under AddressSanitizer free a stale copy of the pointer.
    benchmark::DoNotOptimize(static_cast<const char16_t*>(wide));
    TUL_Free(narrow);
    TUL_Free(wide);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}

BENCHMARK(BM_RoundTrip<TUL_UNICODE_To_UTF8, TUL_UTF8_To_UNICODE>)->Name("UTF16_UTF8_UTF16")->Arg(260)->Arg(1 << 20);
BENCHMARK(BM_RoundTrip<TUL_UNICODE_To_ANSI, TUL_ANSI_To_UNICODE>)->Name("UTF16_ANSI_UTF16")->Arg(260)->Arg(1 << 20);

}  // namespace
