#include "simd_kernels.h"

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vidorel::imaging::kernels {
namespace {

inline std::uint8_t clamp_byte(std::int32_t v) {
  return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

#if defined(__SSE2__)
inline __m128i pair_weights(std::int16_t a, std::int16_t b) {
  return _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(a)) |
                                         (static_cast<std::uint32_t>(static_cast<std::uint16_t>(b)) << 16)));
}

// The weights of taps 2j and 2j + 1 in every 32-bit lane, for madd.
struct PairWeights {
  struct Lane {
    __m128i v;
  };
  std::vector<Lane> lanes;
  PairWeights(const std::int16_t* weights, int n) : lanes((n + 1) / 2) {
    for (size_t j = 0; j < lanes.size(); ++j)
      lanes[j].v = pair_weights(weights[2 * j], static_cast<int>(2 * j + 1) < n ? weights[2 * j + 1] : 0);
  }
  __m128i operator[](int j) const { return lanes[j].v; }
};

// Sixteen bytes of each row, two rows at a time through madd, into four
// vectors of 32-bit sums.
template <int Shift, typename Store>
inline void rows_u8_block(const std::uint8_t* const* rows, const PairWeights& pw, int n, int i,
                          std::int32_t init, Store&& store) {
  const __m128i zero = _mm_setzero_si128();
  __m128i acc0 = _mm_set1_epi32(init), acc1 = acc0, acc2 = acc0, acc3 = acc0;
  int k = 0;
  for (; k + 1 < n; k += 2) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i));
    const __m128i wv = pw[k / 2];
    const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
    const __m128i blo = _mm_unpacklo_epi8(b, zero), bhi = _mm_unpackhi_epi8(b, zero);
    acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(alo, blo), wv));
    acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(alo, blo), wv));
    acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(ahi, bhi), wv));
    acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(ahi, bhi), wv));
  }
  if (k < n) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
    const __m128i wv = pw[k / 2];
    const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
    acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(alo, zero), wv));
    acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(alo, zero), wv));
    acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(ahi, zero), wv));
    acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(ahi, zero), wv));
  }
  store(_mm_srai_epi32(acc0, Shift), _mm_srai_epi32(acc1, Shift), _mm_srai_epi32(acc2, Shift),
        _mm_srai_epi32(acc3, Shift));
}
#endif

}  // namespace

void weighted_rows_u8(const std::uint8_t* const* rows, const std::int16_t* w, int n, int length,
                      std::uint8_t* out) {
  int i = 0;
#if defined(__SSE2__)
  const PairWeights pw(w, n);
  for (; i + 16 <= length; i += 16) {
    rows_u8_block<PRECISION>(
        rows, pw, n, i, 1 << (PRECISION - 1), [&](__m128i a, __m128i b, __m128i c, __m128i d) {
          const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
        });
  }
#endif
  for (; i < length; ++i) {
    std::int32_t acc = 1 << (PRECISION - 1);
    for (int k = 0; k < n; ++k) acc += w[k] * rows[k][i];
    out[i] = clamp_byte(acc >> PRECISION);
  }
}

void weighted_rows_u8_to_fixed(const std::uint8_t* const* rows, const std::int16_t* w, int n, int length,
                               std::int16_t* out) {
  int i = 0;
#if defined(__SSE2__)
  const PairWeights pw(w, n);
  for (; i + 16 <= length; i += 16) {
    rows_u8_block<7>(rows, pw, n, i, 64, [&](__m128i a, __m128i b, __m128i c, __m128i d) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_packs_epi32(c, d));
    });
  }
#endif
  for (; i < length; ++i) {
    std::int32_t acc = 64;
    for (int k = 0; k < n; ++k) acc += w[k] * rows[k][i];
    out[i] = static_cast<std::int16_t>(acc >> 7);
  }
}

void weighted_fixed_rows_u8(const std::int16_t* const* rows, const std::int16_t* w, int n, int length,
                            std::uint8_t* out) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i init = _mm_set1_epi32(1 << 20);
  const PairWeights pw(w, n);
  for (; i + 8 <= length; i += 8) {
    __m128i lo = init, hi = init;
    int k = 0;
    for (; k + 1 < n; k += 2) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i));
      const __m128i wv = pw[k / 2];
      lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), wv));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), wv));
    }
    if (k < n) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
      const __m128i wv = pw[k / 2];
      const __m128i zero = _mm_setzero_si128();
      lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, zero), wv));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, zero), wv));
    }
    const __m128i words = _mm_packs_epi32(_mm_srai_epi32(lo, 21), _mm_srai_epi32(hi, 21));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
  }
#endif
  for (; i < length; ++i) {
    std::int32_t acc = 1 << 20;
    for (int k = 0; k < n; ++k) acc += w[k] * rows[k][i];
    out[i] = clamp_byte(acc >> 21);
  }
}

std::int32_t pack_pair(std::int16_t a, std::int16_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(a)) |
                                   (static_cast<std::uint32_t>(static_cast<std::uint16_t>(b)) << 16));
}

namespace {

// One pixel from n consecutive pixels; pairs[j] holds the weights of taps 2j
// and 2j + 1 (the second 0 past the last tap).
inline std::uint32_t weighted_pixels(const std::uint8_t* p, const std::int32_t* pairs, int n) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = _mm_set1_epi32(1 << (PRECISION - 1));
  int k = 0;
  for (; k + 1 < n; k += 2) {
    __m128i px = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4 * k)), zero);
    px = _mm_unpacklo_epi16(px, _mm_srli_si128(px, 8));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(pairs[k / 2])));
  }
  if (k < n) {
    std::int32_t one;
    std::memcpy(&one, p + 4 * k, 4);
    const __m128i px = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(one), zero), zero);
    acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(pairs[k / 2])));
  }
  acc = _mm_srai_epi32(acc, PRECISION);
  const __m128i words = _mm_packs_epi32(acc, acc);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
  std::int32_t a[4] = {1 << (PRECISION - 1), 1 << (PRECISION - 1), 1 << (PRECISION - 1),
                       1 << (PRECISION - 1)};
  for (int k = 0; k < n; ++k) {
    const auto w = static_cast<std::int16_t>(k % 2 ? pairs[k / 2] >> 16 : pairs[k / 2] & 0xFFFF);
    for (int c = 0; c < 4; ++c) a[c] += w * p[4 * k + c];
  }
  std::uint32_t out = 0;
  for (int c = 0; c < 4; ++c) out |= static_cast<std::uint32_t>(clamp_byte(a[c] >> PRECISION)) << (8 * c);
  return out;
#endif
}

}  // namespace

void weighted_pixel_row(const std::uint8_t* in, const int* first, const int* count, const std::int32_t* pairs,
                        int pair_stride, int width, std::uint32_t* out) {
  for (int x = 0; x < width; ++x)
    out[x] = weighted_pixels(in + 4 * first[x], pairs + static_cast<size_t>(x) * pair_stride, count[x]);
}

void blend_constant(std::uint8_t* data, int length, const std::uint8_t colour[4], std::uint8_t alpha) {
  const std::uint32_t keep = 255u - alpha;
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep16 = _mm_set1_epi16(static_cast<short>(keep));
  __m128i add = _mm_setr_epi16(
      static_cast<short>(colour[0] * alpha + 128), static_cast<short>(colour[1] * alpha + 128),
      static_cast<short>(colour[2] * alpha + 128), static_cast<short>(colour[3] * alpha + 128),
      static_cast<short>(colour[0] * alpha + 128), static_cast<short>(colour[1] * alpha + 128),
      static_cast<short>(colour[2] * alpha + 128), static_cast<short>(colour[3] * alpha + 128));
  for (; i + 16 <= length; i += 16) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), keep16), add);
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), keep16), add);
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(data + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < length; ++i) {
    std::uint32_t v = colour[i & 3] * alpha + data[i] * keep + 128;
    data[i] = static_cast<std::uint8_t>((v + (v >> 8)) >> 8);
  }
}

}  // namespace vidorel::imaging::kernels
