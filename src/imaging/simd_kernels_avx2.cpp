#include "imaging/simd_kernels_avx2.h"

#if VIDOREL_HAVE_AVX2_KERNELS
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <iterator>

// Only the functions marked here use AVX2; the rest of the file is built for
// the baseline, so nothing it shares with other files can carry AVX2 code.
#define VIDOREL_AVX2 __attribute__((target("avx2")))

namespace vidorel::imaging::kernels::avx2 {
namespace {

// The start of the block after the one at i, for blocks of step over
// [0, length): the last block is moved back to end at length, so no tail is
// left; the outputs it overlaps are written twice, the same. Only for
// kernels whose output is not one of their inputs.
constexpr int next_block(int i, int length, int step) {
  return i + step >= length ? length : std::min(i + step, length - step);
}

// v / 255 rounded half away from zero.
constexpr int rounded_div255(int v) { return v >= 0 ? (v + 127) / 255 : -((127 - v) / 255); }

inline std::uint8_t blend_byte(std::uint32_t value, std::uint32_t colour, std::uint32_t alpha) {
  const std::uint32_t v = colour * alpha + value * (255u - alpha) + 128;
  return static_cast<std::uint8_t>((v + (v >> 8)) >> 8);
}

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
  if (length < 32) return 0;
  for (int i = 0; i < length; i = next_block(i, length, 32))
    rows_u8_block<PRECISION>(rows, pairs, n, i, 1 << (PRECISION - 1), StoreBytes{out + i});
  return length;
}

VIDOREL_AVX2 int weighted_rows_u8_blend(const std::uint8_t* const* rows, const std::int32_t* pairs, int n,
                                        int length, std::uint8_t* out, const std::uint8_t colour[4],
                                        std::uint8_t alpha) {
  short add[16];
  for (int c = 0; c < 16; ++c) add[c] = static_cast<short>(colour[c % 4] * alpha + 128);
  StoreBlended store{out, _mm256_set1_epi16(static_cast<short>(255 - alpha)),
                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(add))};
  if (length < 32) return 0;
  for (int i = 0; i < length; i = next_block(i, length, 32)) {
    store.out = out + i;
    rows_u8_block<PRECISION>(rows, pairs, n, i, 1 << (PRECISION - 1), store);
  }
  return length;
}

VIDOREL_AVX2 int weighted_rows_u8_to_fixed(const std::uint8_t* const* rows, const std::int32_t* pairs, int n,
                                           int length, std::int16_t* out) {
  if (length < 32) return 0;
  for (int i = 0; i < length; i = next_block(i, length, 32))
    rows_u8_block<7>(rows, pairs, n, i, 64, StoreFixed{out + i});
  return length;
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
  if (length < 16) return 0;
  for (int i = 0; i < length; i = next_block(i, length, 16)) {
    // Lane by lane: words 0–7 and 8–15 end up in the low eight bytes of each lane.
    const __m256i words = madd_rows_block<21>(rows, pairs, n, i);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const __m256i ordered = _mm256_permute4x64_epi64(bytes, 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(ordered));
  }
  return length;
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
// Four pixels' sums, shifted back: [BaGaRaAa BbGbRbAb | BcGcRcAc BdGdRdAd]
// as 16-bit words.
template <int Groups>
VIDOREL_AVX2 inline __m256i four_pixels(const std::uint8_t* in, const int* first, const std::int32_t* pairs,
                                        int pair_stride) {
  const __m256i half = _mm256_set1_epi32(1 << (PRECISION - 1));
  __m256i s[4];
  for (int j = 0; j < 4; ++j)
    s[j] = pixel_sums<Groups>(in + 4 * first[j], pairs + static_cast<size_t>(j) * pair_stride);
  // Pairwise adds give [Ba Ga Bb Gb | Ra Aa Rb Ab] and the same for c, d.
  const __m256i ab = _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(s[0], s[1]), half), PRECISION);
  const __m256i cd = _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(s[2], s[3]), half), PRECISION);
  const __m256i words = _mm256_packs_epi32(ab, cd);  // [BaGa BbGb BcGc BdGd | RaAa RbAb RcAc RdAd]
  return _mm256_permutevar8x32_epi32(words, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

template <typename Out>
VIDOREL_AVX2 inline void store_four(__m256i pixels, Out* out) {
  if constexpr (sizeof(Out) == 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi16(_mm256_castsi256_si128(pixels), _mm256_extracti128_si256(pixels, 1)));
  } else {
    const __m256i clamped =
        _mm256_min_epi16(_mm256_max_epi16(pixels, _mm256_setzero_si256()), _mm256_set1_epi16(255));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_slli_epi16(clamped, WORD_BITS));
  }
}

// Eight output pixels a step (two independent fours, so one's sums run while
// the other's are packed), every one over the same number of tap groups
// (the weights past a pixel's own taps are zero). Out is 32-bit pixels or
// four 16-bit words a pixel.
template <int Groups, typename Out>
VIDOREL_AVX2 int pixel_row(const std::uint8_t* in, int in_width, const int* first, const std::int32_t* pairs,
                           int pair_stride, int width, Out* out) {
  constexpr int PER_PIXEL = sizeof(Out) == 4 ? 1 : 4;
  int x = 0;
  // The loads stop short of the row's end; the last pixels are left to the caller.
  for (; x + 8 <= width && first[x + 7] + 4 * Groups <= in_width; x += 8) {
    const __m256i a =
        four_pixels<Groups>(in, first + x, pairs + static_cast<size_t>(x) * pair_stride, pair_stride);
    const __m256i b =
        four_pixels<Groups>(in, first + x + 4, pairs + static_cast<size_t>(x + 4) * pair_stride, pair_stride);
    store_four(a, out + PER_PIXEL * x);
    store_four(b, out + PER_PIXEL * (x + 4));
  }
  for (; x + 4 <= width && first[x + 3] + 4 * Groups <= in_width; x += 4)
    store_four(four_pixels<Groups>(in, first + x, pairs + static_cast<size_t>(x) * pair_stride, pair_stride),
               out + PER_PIXEL * x);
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

namespace {

// mulhrs of a word (7 fractional bits) and a 14-bit weight keeps 6
// fractional bits, each product rounded: sixteen sums a multiply and an add,
// with no widening. The rounding of each tap may move a result by one level
// from the exact sums of the other paths. An overlay is folded into the
// weights and the rounding term, and the clamp keeps the blend's range.
struct WordFinish {
  __m256i adds, lows, highs;
  bool clamp;
  // Sixteen sums to sixteen bytes in the low half, in order.
  VIDOREL_AVX2 __m256i bytes(__m256i a, __m256i b) const {
    a = _mm256_srai_epi16(a, 6);
    b = _mm256_srai_epi16(b, 6);
    if (clamp) {
      a = _mm256_min_epi16(_mm256_max_epi16(a, lows), highs);
      b = _mm256_min_epi16(_mm256_max_epi16(b, lows), highs);
    }
    // packus interleaves the two halves lane by lane: put the quarters back.
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
  }
};

// Rows that share their source rows (an enlargement gives several in a row):
// the N source vectors are loaded once for all of them.
template <int N>
VIDOREL_AVX2 int shared_word_rows(const std::uint16_t* const* rows, const __m256i* weights, int m, int length,
                                  std::uint8_t* const* outs, const WordFinish& finish) {
  if (length < 32) return 0;
  for (int i = 0; i < length; i = next_block(i, length, 32)) {
    __m256i lo[N], hi[N];
    for (int k = 0; k < N; ++k) {
      lo[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i));
      hi[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i + 16));
    }
    for (int r = 0; r < m; ++r) {
      const __m256i* w = weights + r * N;
      __m256i a = finish.adds, b = finish.adds;
      for (int k = 0; k < N; ++k) {
        a = _mm256_add_epi16(a, _mm256_mulhrs_epi16(lo[k], w[k]));
        b = _mm256_add_epi16(b, _mm256_mulhrs_epi16(hi[k], w[k]));
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(outs[r] + i), finish.bytes(a, b));
    }
  }
  return length;
}

// Longer filters: M rows whose windows overlap read the rows of their
// union once, each with its own weights over it (zero outside its window).
template <int M>
VIDOREL_AVX2 int streamed_word_rows(const std::uint16_t* const* rows, const __m256i* weights, int n,
                                    int length, std::uint8_t* const* outs, const WordFinish& finish) {
  if (length < 32) return 0;
  for (int i = 0; i < length; i = next_block(i, length, 32)) {
    __m256i a[M], b[M];
    for (int r = 0; r < M; ++r) a[r] = b[r] = finish.adds;
    for (int k = 0; k < n; ++k) {
      const auto* row = reinterpret_cast<const __m256i*>(rows[k] + i);
      const __m256i lo = _mm256_loadu_si256(row), hi = _mm256_loadu_si256(row + 1);
      for (int r = 0; r < M; ++r) {
        a[r] = _mm256_add_epi16(a[r], _mm256_mulhrs_epi16(lo, weights[r * n + k]));
        b[r] = _mm256_add_epi16(b[r], _mm256_mulhrs_epi16(hi, weights[r * n + k]));
      }
    }
    for (int r = 0; r < M; ++r)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(outs[r] + i), finish.bytes(a[r], b[r]));
  }
  return length;
}

// The kernels by their number of taps (shared) or rows (streamed), from one.
using WordRowsKernel = int (*)(const std::uint16_t* const*, const __m256i*, int, int, std::uint8_t* const*,
                               const WordFinish&);
constexpr WordRowsKernel SHARED_KERNELS[] = {shared_word_rows<1>, shared_word_rows<2>, shared_word_rows<3>,
                                             shared_word_rows<4>, shared_word_rows<5>, shared_word_rows<6>,
                                             shared_word_rows<7>};
constexpr WordRowsKernel STREAMED_KERNELS[] = {streamed_word_rows<1>, streamed_word_rows<2>,
                                               streamed_word_rows<3>, streamed_word_rows<4>};
static_assert(std::size(SHARED_KERNELS) == MOST_SHARED_TAPS);
static_assert(std::size(STREAMED_KERNELS) == MOST_OVERLAPPING_ROWS);

}  // namespace

VIDOREL_AVX2 int weighted_word_rows_u8(const std::uint16_t* const* rows, const std::int16_t* w, int n,
                                       int w_stride, int m, int length, std::uint8_t* const* outs,
                                       const std::uint8_t* colour, std::uint8_t alpha) {
  if (n < 1 || n > MOST_STREAMED_TAPS || m < 1 || m > MOST_SHARED_ROWS) return 0;
  const bool shared = n <= MOST_SHARED_TAPS;
  if (!shared && m > MOST_OVERLAPPING_ROWS) return 0;
  const int keep = colour ? 255 - alpha : 255;
  __m256i weights[std::max(MOST_SHARED_ROWS * MOST_SHARED_TAPS, MOST_OVERLAPPING_ROWS * MOST_STREAMED_TAPS)];
  for (int r = 0; r < m; ++r)
    for (int k = 0; k < n; ++k) {
      const int weight = w[r * w_stride + k];
      weights[r * n + k] =
          _mm256_set1_epi16(static_cast<short>(colour ? rounded_div255(weight * keep) : weight));
    }
  short add[16], low[16], high[16];
  for (int c = 0; c < 16; ++c) {
    const int tint = colour ? colour[c % 4] * alpha : 0;
    add[c] = static_cast<short>(32 + rounded_div255(tint * 64));
    low[c] = static_cast<short>(colour ? blend_byte(0, colour[c % 4], alpha) : 0);
    high[c] = static_cast<short>(colour ? blend_byte(255, colour[c % 4], alpha) : 255);
  }
  const WordFinish finish{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(add)),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low)),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(high)), colour != nullptr};
  return shared ? SHARED_KERNELS[n - 1](rows, weights, m, length, outs, finish)
                : STREAMED_KERNELS[m - 1](rows, weights, n, length, outs, finish);
}

namespace {

VIDOREL_AVX2 inline __m256i div255_words(__m256i v) {
  v = _mm256_add_epi16(v, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(v, _mm256_srli_epi16(v, 8)), 8);
}

// The same arithmetic as the SSE2 form, on sixteen words of four pixels.
VIDOREL_AVX2 inline __m256i coverage_words(__m256i d, __m256i c, __m256i a, CoverageBlend blend) {
  const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  if (blend == CoverageBlend::mix)
    return div255_words(_mm256_add_epi16(_mm256_mullo_epi16(c, a), _mm256_mullo_epi16(d, keep)));
  return _mm256_add_epi16(div255_words(_mm256_mullo_epi16(c, a)), div255_words(_mm256_mullo_epi16(d, keep)));
}

}  // namespace

VIDOREL_AVX2 int blend_coverage(std::uint8_t* pixels, const std::uint8_t* coverage, int count,
                                const std::uint8_t colour[4], CoverageBlend blend) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i c = _mm256_setr_epi16(colour[0], colour[1], colour[2], colour[3], colour[0], colour[1],
                                      colour[2], colour[3], colour[0], colour[1], colour[2], colour[3],
                                      colour[0], colour[1], colour[2], colour[3]);
  // unpack spreads pixels 0, 1 | 4, 5 (low) and 2, 3 | 6, 7 (high) to words:
  // each pixel's coverage goes to its four words the same way.
  const __m256i low_spread = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1,  //
                                              4, -1, 4, -1, 4, -1, 4, -1, 5, -1, 5, -1, 5, -1, 5, -1);
  const __m256i high_spread = _mm256_setr_epi8(2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1,  //
                                               6, -1, 6, -1, 6, -1, 6, -1, 7, -1, 7, -1, 7, -1, 7, -1);
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    std::int64_t eight;
    std::memcpy(&eight, coverage + x, 8);
    if (eight == 0) continue;
    const __m256i a = _mm256_set1_epi64x(eight);
    auto* p = reinterpret_cast<__m256i*>(pixels + 4 * x);
    const __m256i d = _mm256_loadu_si256(p);
    const __m256i lo =
        coverage_words(_mm256_unpacklo_epi8(d, zero), c, _mm256_shuffle_epi8(a, low_spread), blend);
    const __m256i hi =
        coverage_words(_mm256_unpackhi_epi8(d, zero), c, _mm256_shuffle_epi8(a, high_spread), blend);
    _mm256_storeu_si256(p, _mm256_packus_epi16(lo, hi));
  }
  return x;
}

}  // namespace vidorel::imaging::kernels::avx2

#endif
