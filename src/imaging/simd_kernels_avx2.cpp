#include "imaging/simd_kernels_avx2.h"

#if VIDOREL_HAVE_AVX2_KERNELS
#include <immintrin.h>

// Only the functions marked here use AVX2; the rest of the file is built for
// the baseline, so nothing it shares with other files can carry AVX2 code.
#define VIDOREL_AVX2 __attribute__((target("avx2")))

namespace vidorel::imaging::kernels::avx2 {
namespace {

// Thirty-two bytes of each row, two rows at a time through madd, into four
// vectors of 32-bit sums (lane by lane, which the packs undo in order).
template <int Shift, typename Store>
VIDOREL_AVX2 inline void rows_u8_block(const std::uint8_t* const* rows, const std::int32_t* pairs, int n,
                                       int i, std::int32_t init, const Store& store) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i acc0 = _mm256_set1_epi32(init), acc1 = acc0, acc2 = acc0, acc3 = acc0;
  int k = 0;
  for (; k + 1 < n; k += 2) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + i));
    const __m256i wv = _mm256_set1_epi32(pairs[k / 2]);
    const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
    const __m256i blo = _mm256_unpacklo_epi8(b, zero), bhi = _mm256_unpackhi_epi8(b, zero);
    acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi16(alo, blo), wv));
    acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi16(alo, blo), wv));
    acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi16(ahi, bhi), wv));
    acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi16(ahi, bhi), wv));
  }
  if (k < n) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i));
    const __m256i wv = _mm256_set1_epi32(pairs[k / 2]);
    const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
    acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi16(alo, zero), wv));
    acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi16(alo, zero), wv));
    acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi16(ahi, zero), wv));
    acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi16(ahi, zero), wv));
  }
  store(_mm256_srai_epi32(acc0, Shift), _mm256_srai_epi32(acc1, Shift), _mm256_srai_epi32(acc2, Shift),
        _mm256_srai_epi32(acc3, Shift));
}

// (colour × alpha + v × keep) / 255 on sixteen words already in [0, 255],
// rounded as blend_constant rounds.
VIDOREL_AVX2 inline __m256i blend_words(__m256i v, __m256i keep, __m256i add) {
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(v, keep), add);
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

struct StoreBytes {
  std::uint8_t* out;
  VIDOREL_AVX2 void operator()(__m256i a, __m256i b, __m256i c, __m256i d) const {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d)));
  }
};

// Clamped to bytes, then blended with a constant colour on the way out.
struct StoreBlended {
  std::uint8_t* out;
  __m256i keep, add;
  VIDOREL_AVX2 void operator()(__m256i a, __m256i b, __m256i c, __m256i d) const {
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255);
    const __m256i lo = _mm256_min_epi16(_mm256_max_epi16(_mm256_packs_epi32(a, b), zero), top);
    const __m256i hi = _mm256_min_epi16(_mm256_max_epi16(_mm256_packs_epi32(c, d), zero), top);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_packus_epi16(blend_words(lo, keep, add), blend_words(hi, keep, add)));
  }
};

// packs works within each 128-bit lane: the lanes are put back in order.
struct StoreFixed {
  std::int16_t* out;
  VIDOREL_AVX2 void operator()(__m256i a, __m256i b, __m256i c, __m256i d) const {
    const __m256i ab = _mm256_packs_epi32(a, b), cd = _mm256_packs_epi32(c, d);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(ab, cd, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), _mm256_permute2x128_si256(ab, cd, 0x31));
  }
};

}  // namespace

VIDOREL_AVX2 int weighted_rows_u8(const std::uint8_t* const* rows, const std::int32_t* pairs, int n,
                                  int length, std::uint8_t* out) {
  int i = 0;
  for (; i + 32 <= length; i += 32)
    rows_u8_block<PRECISION>(rows, pairs, n, i, 1 << (PRECISION - 1), StoreBytes{out + i});
  return i;
}

VIDOREL_AVX2 int weighted_rows_u8_blend(const std::uint8_t* const* rows, const std::int32_t* pairs, int n,
                                        int length, std::uint8_t* out, const std::uint8_t colour[4],
                                        std::uint8_t alpha) {
  short add[16];
  for (int c = 0; c < 16; ++c) add[c] = static_cast<short>(colour[c % 4] * alpha + 128);
  StoreBlended store{out, _mm256_set1_epi16(static_cast<short>(255 - alpha)),
                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(add))};
  int i = 0;
  for (; i + 32 <= length; i += 32) {
    store.out = out + i;
    rows_u8_block<PRECISION>(rows, pairs, n, i, 1 << (PRECISION - 1), store);
  }
  return i;
}

VIDOREL_AVX2 int weighted_rows_u8_to_fixed(const std::uint8_t* const* rows, const std::int32_t* pairs, int n,
                                           int length, std::int16_t* out) {
  int i = 0;
  for (; i + 32 <= length; i += 32) rows_u8_block<7>(rows, pairs, n, i, 64, StoreFixed{out + i});
  return i;
}

namespace {

// Sixteen 16-bit values of each row, two rows at a time through madd, with
// half the divisor added; the sums shifted back and packed to words. unpack
// and packs both work lane by lane, so the order comes back.
template <int Shift, typename Word>
VIDOREL_AVX2 inline __m256i madd_rows_block(const Word* const* rows, const std::int32_t* pairs, int n,
                                            int i) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i lo = _mm256_set1_epi32(1 << (Shift - 1)), hi = lo;
  int k = 0;
  for (; k + 1 < n; k += 2) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + i));
    const __m256i wv = _mm256_set1_epi32(pairs[k / 2]);
    lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), wv));
    hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), wv));
  }
  if (k < n) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i));
    const __m256i wv = _mm256_set1_epi32(pairs[k / 2]);
    lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, zero), wv));
    hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, zero), wv));
  }
  return _mm256_packs_epi32(_mm256_srai_epi32(lo, Shift), _mm256_srai_epi32(hi, Shift));
}

}  // namespace

VIDOREL_AVX2 int weighted_fixed_rows_u8(const std::int16_t* const* rows, const std::int32_t* pairs, int n,
                                        int length, std::uint8_t* out) {
  int i = 0;
  for (; i + 16 <= length; i += 16) {
    // Lane by lane: words 0–7 and 8–15 end up in the low eight bytes of each lane.
    const __m256i words = madd_rows_block<21>(rows, pairs, n, i);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const __m256i ordered = _mm256_permute4x64_epi64(bytes, 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(ordered));
  }
  return i;
}

namespace {

// Sums of one output pixel over groups of four taps: the four pixels' bytes
// in both lanes, spread to blue and green of taps 0–3 in the low lane and red
// and alpha in the high one; the four weights, read as they lie in the packed
// pairs, are the same for both. Gives [B01 B23 G01 G23 | R01 R23 A01 A23].
template <int Groups>
VIDOREL_AVX2 inline __m256i pixel_sums(const std::uint8_t* p, const std::int32_t* w) {
  const __m256i spread = _mm256_setr_epi8(0, -1, 4, -1, 8, -1, 12, -1, 1, -1, 5, -1, 9, -1, 13, -1,  //
                                          2, -1, 6, -1, 10, -1, 14, -1, 3, -1, 7, -1, 11, -1, 15, -1);
  __m256i acc = _mm256_setzero_si256();
  for (int g = 0; g < Groups; ++g) {
    const __m256i px = _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g))), spread);
    const __m256i wv = _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 2 * g)));
    acc = _mm256_add_epi32(acc, _mm256_madd_epi16(px, wv));
  }
  return acc;
}

// Four output pixels a step, every one over the same number of tap groups
// (the weights past a pixel's own taps are zero), so the loop runs the same
// way each time. Out is 32-bit pixels or four 16-bit words a pixel.
template <int Groups, typename Out>
VIDOREL_AVX2 int pixel_row(const std::uint8_t* in, int in_width, const int* first, const std::int32_t* pairs,
                           int pair_stride, int width, Out* out) {
  const __m256i half = _mm256_set1_epi32(1 << (PRECISION - 1));
  int x = 0;
  // The loads stop short of the row's end; the last pixels are left to the caller.
  for (; x + 4 <= width && first[x + 3] + 4 * Groups <= in_width; x += 4) {
    __m256i s[4];
    for (int j = 0; j < 4; ++j)
      s[j] = pixel_sums<Groups>(in + 4 * first[x + j], pairs + static_cast<size_t>(x + j) * pair_stride);
    // Pairwise adds give [Ba Ga Bb Gb | Ra Aa Rb Ab] and the same for c, d.
    const __m256i ab = _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(s[0], s[1]), half), PRECISION);
    const __m256i cd = _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(s[2], s[3]), half), PRECISION);
    const __m256i words = _mm256_packs_epi32(ab, cd);  // [BaGa BbGb BcGc BdGd | RaAa RbAb RcAc RdAd]
    const __m128i blue_green = _mm256_castsi256_si128(words), red_alpha = _mm256_extracti128_si256(words, 1);
    const __m128i first_two = _mm_unpacklo_epi32(blue_green, red_alpha);
    const __m128i last_two = _mm_unpackhi_epi32(blue_green, red_alpha);
    if constexpr (sizeof(Out) == 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(first_two, last_two));
    } else {
      const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x),
                       _mm_min_epi16(_mm_max_epi16(first_two, zero), top));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 8),
                       _mm_min_epi16(_mm_max_epi16(last_two, zero), top));
    }
  }
  return x;
}

template <typename Out>
VIDOREL_AVX2 int pixel_row_any(const std::uint8_t* in, int in_width, const int* first,
                               const std::int32_t* pairs, int pair_stride, int width, Out* out) {
  // pair_stride is even and covers every tap: pair_stride / 2 groups of four.
  switch (pair_stride / 2) {
    case 1:
      return pixel_row<1>(in, in_width, first, pairs, pair_stride, width, out);
    case 2:
      return pixel_row<2>(in, in_width, first, pairs, pair_stride, width, out);
    case 3:
      return pixel_row<3>(in, in_width, first, pairs, pair_stride, width, out);
    case 4:
      return pixel_row<4>(in, in_width, first, pairs, pair_stride, width, out);
    case 5:
      return pixel_row<5>(in, in_width, first, pairs, pair_stride, width, out);
    case 6:
      return pixel_row<6>(in, in_width, first, pairs, pair_stride, width, out);
    default:
      return 0;  // strong reductions: the SSE2 loop
  }
}

// Sixteen words of each row back to words in order.
VIDOREL_AVX2 inline __m256i word_rows_block(const std::uint16_t* const* rows, const std::int32_t* pairs,
                                            int n, int i) {
  return madd_rows_block<PRECISION>(rows, pairs, n, i);
}

}  // namespace

VIDOREL_AVX2 int weighted_pixel_row(const std::uint8_t* in, int in_width, const int* first, const int*,
                                    const std::int32_t* pairs, int pair_stride, int width,
                                    std::uint32_t* out) {
  return pixel_row_any(in, in_width, first, pairs, pair_stride, width, out);
}

VIDOREL_AVX2 int weighted_pixel_row_words(const std::uint8_t* in, int in_width, const int* first, const int*,
                                          const std::int32_t* pairs, int pair_stride, int width,
                                          std::uint16_t* out) {
  return pixel_row_any(in, in_width, first, pairs, pair_stride, width, out);
}

VIDOREL_AVX2 int weighted_word_rows_u8(const std::uint16_t* const* rows, const std::int32_t* pairs, int n,
                                       int length, std::uint8_t* out, const std::uint8_t* colour,
                                       std::uint8_t alpha) {
  short add[16];
  for (int c = 0; c < 16; ++c) add[c] = colour ? static_cast<short>(colour[c % 4] * alpha + 128) : 0;
  const __m256i keep = _mm256_set1_epi16(static_cast<short>(255 - alpha));
  const __m256i adds = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(add));
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255);
  int i = 0;
  for (; i + 32 <= length; i += 32) {
    __m256i a = word_rows_block(rows, pairs, n, i), b = word_rows_block(rows, pairs, n, i + 16);
    if (colour) {
      a = blend_words(_mm256_min_epi16(_mm256_max_epi16(a, zero), top), keep, adds);
      b = blend_words(_mm256_min_epi16(_mm256_max_epi16(b, zero), top), keep, adds);
    }
    // packus interleaves the two halves lane by lane: put the quarters back.
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), bytes);
  }
  return i;
}

}  // namespace vidorel::imaging::kernels::avx2

#endif
