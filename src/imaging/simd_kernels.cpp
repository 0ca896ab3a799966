/*
 * Computes weighted sums of pixel rows and of runs of neighbouring pixels, and blends a solid
 * colour into 32-bit pixels, with integer arithmetic throughout. Most entry points work in tiers
 * that share one index: an AVX2 kernel, if switched on, returns how far it got, an SSE2 loop
 * continues from there in whole blocks, and a scalar loop finishes the tail. Weights are 16-bit
 * fixed point, packed two to a 32-bit value so that one madd instruction applies two taps. A
 * horizontal pass over pixels can write scaled words, which the pass over word rows then combines
 * vertically and scales back to bytes.
 */
#include "imaging/simd_kernels.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "imaging/simd_kernels_avx2.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vidorel::imaging::kernels {
namespace {

// Weights may be negative, so a sum can fall below 0 or rise above 255; a plain cast would wrap it
// to an unrelated value.
inline std::uint8_t clamp_byte(std::int32_t v) {
  return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Mixes value towards colour and divides by 255 with shifts, rounding to nearest. For value 100,
// colour 200, alpha 128 the sum is 25600 + 12700 + 128 = 38428; adding 38428 >> 8 = 150 gives
// 38578, and >> 8 gives 150 (exactly 150.2).
inline std::uint8_t blend_byte(std::uint32_t value, std::uint32_t colour, std::uint32_t alpha) {
  const std::uint32_t v = colour * alpha + value * (255u - alpha) + 128;
  return static_cast<std::uint8_t>((v + (v >> 8)) >> 8);
}

bool detect_avx2() {
#if VIDOREL_HAVE_AVX2_KERNELS
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// Process-wide flag, set from the CPU check on first use and changed afterwards only through
// set_avx2_for_testing.
std::atomic<bool>& avx2_switch() {
  static std::atomic<bool> on{avx2_supported()};
  return on;
}

// The macro comes first, so a build without the AVX2 kernels never reads the flag. Relaxed order
// is enough because the flag publishes no other data.
bool use_avx2() { return VIDOREL_HAVE_AVX2_KERNELS && avx2_switch().load(std::memory_order_relaxed); }

// The weights of taps 2j and 2j + 1 packed in one value (0 past the last tap);
// short filters stay on the stack.
class PackedPairs {
 public:
  // Five weights give three pairs, the last being (w[4], 0). The local array holds 32 pairs, so
  // more than 64 taps go to the heap.
  PackedPairs(const std::int16_t* w, int n) {
    const int count = (n + 1) / 2;
    if (count > static_cast<int>(sizeof(local_) / sizeof(local_[0]))) {
      heap_.resize(count);
      data_ = heap_.data();
    }
    for (int j = 0; j < count; ++j) data_[j] = pack_pair(w[2 * j], 2 * j + 1 < n ? w[2 * j + 1] : 0);
  }
  const std::int32_t* data() const { return data_; }
  std::int32_t operator[](int j) const { return data_[j]; }

 private:
  std::int32_t local_[32];
  std::vector<std::int32_t> heap_;
  // Points into the object itself unless the heap is used, so a member-wise copy would still refer
  // to the original's array. The kernels build one in place and pass it by reference.
  std::int32_t* data_ = local_;
};

#if defined(__SSE2__)
// Sixteen bytes of each row, two rows at a time through madd, into four
// vectors of 32-bit sums.
template <int Shift, typename Store>
inline void rows_u8_block(const std::uint8_t* const* rows, const PackedPairs& pw, int n, int i,
                          std::int32_t init, Store&& store) {
  const __m128i zero = _mm_setzero_si128();
  __m128i acc0 = _mm_set1_epi32(init), acc1 = acc0, acc2 = acc0, acc3 = acc0;
  int k = 0;
  for (; k + 1 < n; k += 2) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i));
    const __m128i wv = _mm_set1_epi32(pw[k / 2]);
    const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
    const __m128i blo = _mm_unpacklo_epi8(b, zero), bhi = _mm_unpackhi_epi8(b, zero);
    // Interleaving gives a0 b0 a1 b1 …, so madd yields a0 × w[k] + b0 × w[k + 1] in each 32-bit
    // lane. The zero-extended bytes stay positive in the signed 16-bit multiply.
    acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(alo, blo), wv));
    acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(alo, blo), wv));
    acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(ahi, bhi), wv));
    acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(ahi, bhi), wv));
  }
  // With an odd count the last row has no partner; it is interleaved with zeros, matching the 0
  // that PackedPairs puts in the upper half.
  if (k < n) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
    const __m128i wv = _mm_set1_epi32(pw[k / 2]);
    const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
    acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(alo, zero), wv));
    acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(alo, zero), wv));
    acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(ahi, zero), wv));
    acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(ahi, zero), wv));
  }
  store(_mm_srai_epi32(acc0, Shift), _mm_srai_epi32(acc1, Shift), _mm_srai_epi32(acc2, Shift),
        _mm_srai_epi32(acc3, Shift));
}

// Eight 16-bit values of each row, two rows at a time through madd, with
// half the divisor added; the sums shifted back and packed to words.
template <int Shift, typename Word>
inline __m128i madd_rows_block(const Word* const* rows, const PackedPairs& pw, int n, int i) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = _mm_set1_epi32(1 << (Shift - 1)), hi = lo;
  int k = 0;
  for (; k + 1 < n; k += 2) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i));
    const __m128i wv = _mm_set1_epi32(pw[k / 2]);
    lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), wv));
    hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), wv));
  }
  if (k < n) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
    const __m128i wv = _mm_set1_epi32(pw[k / 2]);
    lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, zero), wv));
    hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, zero), wv));
  }
  return _mm_packs_epi32(_mm_srai_epi32(lo, Shift), _mm_srai_epi32(hi, Shift));
}

// (colour × alpha + v × keep) / 255 on eight words already in [0, 255].
inline __m128i blend_words(__m128i v, __m128i keep, __m128i add) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, keep), add);
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Computes the constant part of the blend, rounding term included, for two pixels. Sums above
// 32767 become negative shorts, but the bits are unchanged and blend_words treats them as
// unsigned.
inline __m128i blend_addends(const std::uint8_t colour[4], std::uint8_t alpha) {
  auto add = [&](int c) { return static_cast<short>(colour[c] * alpha + 128); };
  return _mm_setr_epi16(add(0), add(1), add(2), add(3), add(0), add(1), add(2), add(3));
}
#endif

inline std::int32_t row_sum(const std::uint8_t* const* rows, const std::int16_t* w, int n, int i,
                            std::int32_t init) {
  std::int32_t acc = init;
  for (int k = 0; k < n; ++k) acc += w[k] * rows[k][i];
  return acc;
}

}  // namespace

// The CPU is queried once and the answer kept for later calls.
bool avx2_supported() {
  static const bool supported = detect_avx2();
  return supported;
}

bool avx2_active() { return use_avx2(); }

// Masked with the CPU check, so asking for AVX2 on a machine without it leaves the switch off
// instead of running illegal instructions.
void set_avx2_for_testing(bool enabled) { avx2_switch().store(enabled && avx2_supported()); }

void weighted_rows_u8(const std::uint8_t* const* rows, const std::int16_t* w, int n, int length,
                      std::uint8_t* out) {
  const PackedPairs pw(w, n);
  int i = 0;
#if VIDOREL_HAVE_AVX2_KERNELS
  if (use_avx2()) i = avx2::weighted_rows_u8(rows, pw.data(), n, length, out);
#endif
#if defined(__SSE2__)
  for (; i + 16 <= length; i += 16) {
    rows_u8_block<PRECISION>(
        rows, pw, n, i, 1 << (PRECISION - 1), [&](__m128i a, __m128i b, __m128i c, __m128i d) {
          // The two saturating packs, first to signed words and then to unsigned bytes, clamp
          // exactly as clamp_byte does in the tail loop.
          const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
        });
  }
#endif
  for (; i < length; ++i) out[i] = clamp_byte(row_sum(rows, w, n, i, 1 << (PRECISION - 1)) >> PRECISION);
}

void weighted_rows_u8_blend(const std::uint8_t* const* rows, const std::int16_t* w, int n, int length,
                            std::uint8_t* out, const std::uint8_t colour[4], std::uint8_t alpha) {
  const PackedPairs pw(w, n);
  int i = 0;
#if VIDOREL_HAVE_AVX2_KERNELS
  if (use_avx2()) i = avx2::weighted_rows_u8_blend(rows, pw.data(), n, length, out, colour, alpha);
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
  // add begins with channel 0, so i must be a multiple of 4 on entering this loop, including when
  // the AVX2 kernel has advanced it; colour[i & 3] in the tail likewise expects the row to start
  // on a pixel boundary.
  const __m128i keep = _mm_set1_epi16(static_cast<short>(255 - alpha)), add = blend_addends(colour, alpha);
  for (; i + 16 <= length; i += 16) {
    rows_u8_block<PRECISION>(
        rows, pw, n, i, 1 << (PRECISION - 1), [&](__m128i a, __m128i b, __m128i c, __m128i d) {
          // Clamped here, before the blend, because the final pack would come too late:
          // blend_words needs its input in [0, 255].
          const __m128i lo = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(a, b), zero), top);
          const __m128i hi = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(c, d), zero), top);
          const __m128i bytes = _mm_packus_epi16(blend_words(lo, keep, add), blend_words(hi, keep, add));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
        });
  }
#endif
  for (; i < length; ++i) {
    const std::uint8_t v = clamp_byte(row_sum(rows, w, n, i, 1 << (PRECISION - 1)) >> PRECISION);
    out[i] = blend_byte(v, colour[i & 3], alpha);
  }
}

// First half of a two-pass filter that keeps fraction bits between the passes. With non-negative
// weights summing to 1 << 14, a row of 255 gives 255 × 16384 >> 7 = 32640, that is 255 with 7
// fraction bits, which just fits in an int16_t. The added 64 is half of 1 << 7.
void weighted_rows_u8_to_fixed(const std::uint8_t* const* rows, const std::int16_t* w, int n, int length,
                               std::int16_t* out) {
  const PackedPairs pw(w, n);
  int i = 0;
#if VIDOREL_HAVE_AVX2_KERNELS
  if (use_avx2()) i = avx2::weighted_rows_u8_to_fixed(rows, pw.data(), n, length, out);
#endif
#if defined(__SSE2__)
  for (; i + 16 <= length; i += 16) {
    rows_u8_block<7>(rows, pw, n, i, 64, [&](__m128i a, __m128i b, __m128i c, __m128i d) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_packs_epi32(c, d));
    });
  }
#endif
  for (; i < length; ++i) out[i] = static_cast<std::int16_t>(row_sum(rows, w, n, i, 64) >> 7);
}

// Second half, from fixed-point rows to bytes. The shifts of 7 and 21 add up to 28, cancelling two
// sets of weights that each sum to 1 << 14: 32640 × 16384 plus the rounding 1 << 20, shifted by
// 21, gives 255 again. Changing one shift means changing the other.
void weighted_fixed_rows_u8(const std::int16_t* const* rows, const std::int16_t* w, int n, int length,
                            std::uint8_t* out) {
  const PackedPairs pw(w, n);
  int i = 0;
#if VIDOREL_HAVE_AVX2_KERNELS
  if (use_avx2()) i = avx2::weighted_fixed_rows_u8(rows, pw.data(), n, length, out);
#endif
#if defined(__SSE2__)
  for (; i + 8 <= length; i += 8) {
    const __m128i words = madd_rows_block<21>(rows, pw, n, i);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
  }
#endif
  for (; i < length; ++i) {
    std::int32_t acc = 1 << 20;
    for (int k = 0; k < n; ++k) acc += w[k] * rows[k][i];
    out[i] = clamp_byte(acc >> 21);
  }
}

// Puts a in the low half and b in the high half, the order in which madd meets them. The casts
// through uint16_t stop a negative a from spreading its sign into b: (-1, 2) packs to 0x0002FFFF.
std::int32_t pack_pair(std::int16_t a, std::int16_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(a)) |
                                   (static_cast<std::uint32_t>(static_cast<std::uint16_t>(b)) << 16));
}

namespace {

// One pixel from n consecutive pixels; pairs[j] holds the weights of taps 2j
// and 2j + 1 (the second 0 past the last tap).
#if defined(__SSE2__)
// The four channel sums, shifted back to whole values.
inline __m128i pixel_sums(const std::uint8_t* p, const std::int32_t* pairs, int n) {
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = _mm_set1_epi32(1 << (PRECISION - 1));
  int k = 0;
  for (; k + 1 < n; k += 2) {
    __m128i px = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4 * k)), zero);
    // Moves the second pixel beside the first, channel by channel, so each madd lane sums one
    // channel over two taps.
    px = _mm_unpacklo_epi16(px, _mm_srli_si128(px, 8));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(pairs[k / 2])));
  }
  if (k < n) {
    std::int32_t one;
    // Copies just four bytes; an eight-byte load for an odd last tap could run past the end of the
    // source row.
    std::memcpy(&one, p + 4 * k, 4);
    const __m128i px = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(one), zero), zero);
    acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(pairs[k / 2])));
  }
  return _mm_srai_epi32(acc, PRECISION);
}

inline std::uint32_t weighted_pixels(const std::uint8_t* p, const std::int32_t* pairs, int n) {
  const __m128i words = _mm_packs_epi32(pixel_sums(p, pairs, n), _mm_setzero_si128());
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

inline void weighted_pixel_words(const std::uint8_t* p, const std::int32_t* pairs, int n,
                                 std::uint16_t* out) {
  // Clamps to whole byte values before scaling up by WORD_BITS, so the words carry no extra
  // fraction and are never negative. weighted_word_rows_u8 removes the scale with its larger
  // shift.
  const __m128i words = _mm_packs_epi32(pixel_sums(p, pairs, n), _mm_setzero_si128());
  const __m128i clamped = _mm_min_epi16(_mm_max_epi16(words, _mm_setzero_si128()), _mm_set1_epi16(255));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_slli_epi16(clamped, WORD_BITS));
}
#else
inline std::uint32_t weighted_pixels(const std::uint8_t* p, const std::int32_t* pairs, int n) {
  std::int32_t a[4] = {1 << (PRECISION - 1), 1 << (PRECISION - 1), 1 << (PRECISION - 1),
                       1 << (PRECISION - 1)};
  for (int k = 0; k < n; ++k) {
    // Undoes pack_pair: odd taps sit in the upper half, even ones in the lower, and the cast to
    // int16_t restores the sign.
    const auto w = static_cast<std::int16_t>(k % 2 ? pairs[k / 2] >> 16 : pairs[k / 2] & 0xFFFF);
    for (int c = 0; c < 4; ++c) a[c] += w * p[4 * k + c];
  }
  std::uint32_t out = 0;
  for (int c = 0; c < 4; ++c) out |= static_cast<std::uint32_t>(clamp_byte(a[c] >> PRECISION)) << (8 * c);
  return out;
}

inline void weighted_pixel_words(const std::uint8_t* p, const std::int32_t* pairs, int n,
                                 std::uint16_t* out) {
  const std::uint32_t bytes = weighted_pixels(p, pairs, n);
  for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint16_t>(((bytes >> (8 * c)) & 0xFF) << WORD_BITS);
}
#endif

}  // namespace

// Output pixel x is the weighted sum of count[x] source pixels starting at first[x], with its
// weights at pairs + x × pair_stride; at a stride of 4, pixel 3 starts at pairs[12]. The scalar
// and SSE2 code does not check bounds, so first[x] + count[x] must not exceed the source width.
void weighted_pixel_row(const std::uint8_t* in, int in_width, const int* first, const int* count,
                        const std::int32_t* pairs, int pair_stride, int width, std::uint32_t* out) {
  int x = 0;
#if VIDOREL_HAVE_AVX2_KERNELS
  if (use_avx2()) x = avx2::weighted_pixel_row(in, in_width, first, count, pairs, pair_stride, width, out);
#else
  (void)in_width;
#endif
  for (; x < width; ++x)
    out[x] = weighted_pixels(in + 4 * first[x], pairs + static_cast<size_t>(x) * pair_stride, count[x]);
}

void weighted_pixel_row_words(const std::uint8_t* in, int in_width, const int* first, const int* count,
                              const std::int32_t* pairs, int pair_stride, int width, std::uint16_t* out) {
  int x = 0;
#if VIDOREL_HAVE_AVX2_KERNELS
  if (use_avx2())
    x = avx2::weighted_pixel_row_words(in, in_width, first, count, pairs, pair_stride, width, out);
#else
  (void)in_width;
#endif
  for (; x < width; ++x)
    weighted_pixel_words(in + 4 * first[x], pairs + static_cast<size_t>(x) * pair_stride, count[x],
                         out + 4 * x);
}

// Produces m output rows from the same n input rows, with row r using the weights at r × w_stride.
// A null colour means no blend, and alpha then has no effect on the result.
void weighted_word_rows_u8(const std::uint16_t* const* rows, const std::int16_t* weights, int n, int w_stride,
                           int m, int length, std::uint8_t* const* outs, const std::uint8_t* colour,
                           std::uint8_t alpha) {
  int done = 0;
#if VIDOREL_HAVE_AVX2_KERNELS
  if (use_avx2())
    done = avx2::weighted_word_rows_u8(rows, weights, n, w_stride, m, length, outs, colour, alpha);
#endif
  for (int r = 0; r < m; ++r) {
    const std::int16_t* w = weights + static_cast<size_t>(r) * w_stride;
    std::uint8_t* out = outs[r];
    // The AVX2 kernel reports one progress value for the whole group of rows, so each row resumes
    // from the same byte.
    int i = done;
#if defined(__SSE2__)
    const PackedPairs pw(w, n);
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
    const std::uint8_t none[4] = {0, 0, 0, 0};
    const __m128i keep = _mm_set1_epi16(static_cast<short>(255 - alpha));
    // The zero colour stands in for a null pointer, since the addends are computed even when no
    // blend follows.
    const __m128i add = blend_addends(colour ? colour : none, alpha);
    for (; i + 8 <= length; i += 8) {
      __m128i words = madd_rows_block<PRECISION + WORD_BITS>(rows, pw, n, i);
      // Only the blend needs words in [0, 255] beforehand; without it the unsigned pack below does
      // the clamping.
      if (colour) words = blend_words(_mm_min_epi16(_mm_max_epi16(words, zero), top), keep, add);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
    }
#endif
    for (; i < length; ++i) {
      std::int32_t acc = 1 << (PRECISION + WORD_BITS - 1);
      for (int k = 0; k < n; ++k) acc += w[k] * rows[k][i];
      const std::uint8_t v = clamp_byte(acc >> (PRECISION + WORD_BITS));
      out[i] = colour ? blend_byte(v, colour[i & 3], alpha) : v;
    }
  }
}

// Blends in place. The input is already bytes, so no clamp is needed before blend_words.
void blend_constant(std::uint8_t* data, int length, const std::uint8_t colour[4], std::uint8_t alpha) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep = _mm_set1_epi16(static_cast<short>(255 - alpha)), add = blend_addends(colour, alpha);
  for (; i + 16 <= length; i += 16) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i lo = blend_words(_mm_unpacklo_epi8(d, zero), keep, add);
    const __m128i hi = blend_words(_mm_unpackhi_epi8(d, zero), keep, add);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(data + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < length; ++i) data[i] = blend_byte(data[i], colour[i & 3], alpha);
}

namespace {

inline std::uint32_t div255_rounded(std::uint32_t v) {
  v += 128;
  return (v + (v >> 8)) >> 8;
}

// mix rounds the combined sum once; otherwise each term is rounded separately, which can differ by
// one. With c = 1, d = 2, a = 128, mix gives 382 / 255 → 1, while the separate terms 128 / 255 and
// 254 / 255 both round to 1 and give 2. The separate terms cannot exceed a and 255 - a, so their
// sum still fits in a byte.
inline std::uint8_t coverage_byte(std::uint32_t d, std::uint32_t c, std::uint32_t a, CoverageBlend blend) {
  const std::uint32_t keep = 255 - a;
  return static_cast<std::uint8_t>(blend == CoverageBlend::mix
                                       ? div255_rounded(c * a + d * keep)
                                       : div255_rounded(c * a) + div255_rounded(d * keep));
}

#if defined(__SSE2__)
inline __m128i div255_words(__m128i v) {
  v = _mm_add_epi16(v, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
}

// Eight bytes of two pixels as words, with their coverage spread to match.
inline __m128i coverage_words(__m128i d, __m128i c, __m128i a, CoverageBlend blend) {
  const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), a);
  if (blend == CoverageBlend::mix)
    return div255_words(_mm_add_epi16(_mm_mullo_epi16(c, a), _mm_mullo_epi16(d, keep)));
  return _mm_add_epi16(div255_words(_mm_mullo_epi16(c, a)), div255_words(_mm_mullo_epi16(d, keep)));
}
#endif

}  // namespace

void blend_coverage(std::uint8_t* pixels, const std::uint8_t* coverage, int count,
                    const std::uint8_t colour[4], CoverageBlend blend) {
  int x = 0;
#if VIDOREL_HAVE_AVX2_KERNELS
  if (use_avx2()) x = avx2::blend_coverage(pixels, coverage, count, colour, blend);
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i c =
      _mm_set_epi16(colour[3], colour[2], colour[1], colour[0], colour[3], colour[2], colour[1], colour[0]);
  for (; x + 4 <= count; x += 4) {
    std::uint32_t four;
    std::memcpy(&four, coverage + x, 4);
    // Zero coverage leaves a pixel unchanged in either blend mode, so four empty pixels are
    // skipped without touching their memory.
    if (four == 0) continue;
    // a0 a0 a0 a0 a1 a1 a1 a1 …: each pixel's coverage on its four bytes.
    __m128i a = _mm_cvtsi32_si128(static_cast<int>(four));
    a = _mm_unpacklo_epi8(a, a);
    a = _mm_unpacklo_epi16(a, a);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4 * x));
    // The low halves hold pixels x and x + 1, the high halves x + 2 and x + 3; coverage is widened
    // the same way so each word meets its own pixel's value.
    const __m128i lo = coverage_words(_mm_unpacklo_epi8(d, zero), c, _mm_unpacklo_epi8(a, zero), blend);
    const __m128i hi = coverage_words(_mm_unpackhi_epi8(d, zero), c, _mm_unpackhi_epi8(a, zero), blend);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 4 * x), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < count; ++x) {
    const std::uint32_t a = coverage[x];
    if (a == 0) continue;
    // The fourth byte is blended like the other three, towards colour[3].
    for (int b = 0; b < 4; ++b) pixels[4 * x + b] = coverage_byte(pixels[4 * x + b], colour[b], a, blend);
  }
}

}  // namespace vidorel::imaging::kernels
