// Table look-ups by AVX-512 byte permutes: four registers hold the table, two permutes and a blend map 64 bytes.
#include "byte_tables.h"

#include <immintrin.h>

namespace jwapp {
namespace {

void look_up_each(const uchar* in, uchar* out, int count, const uchar* table) {
  for (int i = 0; i < count; ++i) out[i] = table[in[i]];
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void look_up_by_64(const uchar* in, uchar* out, int count,
                                                                          const uchar* table) {
  const __m512i quarters[4] = {_mm512_loadu_si512(table), _mm512_loadu_si512(table + 64),
                               _mm512_loadu_si512(table + 128), _mm512_loadu_si512(table + 192)};
  int i = 0;
  for (; i + 64 <= count; i += 64) {
    // Each permute picks by the low seven bits from a half of the table; the top bit picks the half.
    const __m512i index = _mm512_loadu_si512(in + i);
    const __m512i low = _mm512_permutex2var_epi8(quarters[0], index, quarters[1]);
    const __m512i high = _mm512_permutex2var_epi8(quarters[2], index, quarters[3]);
    _mm512_storeu_si512(out + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high));
  }
  look_up_each(in + i, out + i, count - i, table);
}

}  // namespace

void look_up_bytes(const uchar* in, uchar* out, int count, const uchar* table) {
  static const bool by_64 = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
  (by_64 ? look_up_by_64 : look_up_each)(in, out, count, table);
}

}  // namespace jwapp
