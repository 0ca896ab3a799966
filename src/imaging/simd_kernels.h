#pragma once

// Weighted sums of whole rows, the inner loops of the resampler and the blur,
// and the blends that draw text.
// AVX2 where the processor has it (chosen at run time), SSE2 where the
// compiler targets it (every x86-64), plain loops elsewhere; all three give
// the same sums, except the vertical word pass, whose AVX2 form is within a
// level. Weights are 14-bit fixed point and fit in 16 bits.

#include <cstdint>

namespace vidorel::imaging::kernels {

inline constexpr int PRECISION = 14;
// The word rows between the two resampling passes hold each channel × 2^WORD_BITS.
inline constexpr int WORD_BITS = 7;

// Whether this processor can run the AVX2 kernels, and whether they are used.
bool avx2_supported();
bool avx2_active();
// Tests compare the paths: false forces SSE2; true is ignored without AVX2.
void set_avx2_for_testing(bool enabled);

// out[i] = clamp((Σ_k w[k] · rows[k][i] + half) >> PRECISION) for i < length.
void weighted_rows_u8(const std::uint8_t* const* rows, const std::int16_t* w, int n, int length,
                      std::uint8_t* out);

// The same, each byte then blended with a constant colour as blend_constant
// does, so a darkened resize writes its rows once.
void weighted_rows_u8_blend(const std::uint8_t* const* rows, const std::int16_t* w, int n, int length,
                            std::uint8_t* out, const std::uint8_t colour[4], std::uint8_t alpha);

// The same kept with 7 fractional bits: out[i] = (Σ_k w[k] · rows[k][i] + 64) >> 7.
void weighted_rows_u8_to_fixed(const std::uint8_t* const* rows, const std::int16_t* w, int n, int length,
                               std::int16_t* out);

// Back from 7 fractional bits: out[i] = clamp((Σ_k w[k] · rows[k][i] + 2^20) >> 21).
void weighted_fixed_rows_u8(const std::int16_t* const* rows, const std::int16_t* w, int n, int length,
                            std::uint8_t* out);

// Two 16-bit weights in one 32-bit value, the first in the low half.
std::int32_t pack_pair(std::int16_t a, std::int16_t b);

// One row of 32-bit pixels resampled channel by channel: out[x] is the sum of
// count[x] pixels from in + 4 first[x] (a row of in_width pixels);
// pairs + x × pair_stride holds their weights packed two by two. pair_stride
// is even and the pairs past count[x] are zero, so taps can be read four at
// a time.
void weighted_pixel_row(const std::uint8_t* in, int in_width, const int* first, const int* count,
                        const std::int32_t* pairs, int pair_stride, int width, std::uint32_t* out);

// The same with each channel kept as a 16-bit word, its value in [0, 255]
// shifted up by WORD_BITS, four a pixel, so the vertical pass after it reads
// them without widening bytes again.
void weighted_pixel_row_words(const std::uint8_t* in, int in_width, const int* first, const int* count,
                              const std::int32_t* pairs, int pair_stride, int width, std::uint16_t* out);

// The vertical pass over such words, for m output rows that read the same n
// source rows (an enlargement gives several in a row; neighbours of a
// reduction share most of theirs), row r with the weights w + r × w_stride:
//   outs[r][i] = clamp((Σ_k w[k] · rows[k][i] + half) >> (PRECISION + WORD_BITS)),
// then blended as blend_constant does when colour is set. The AVX2 form
// rounds each tap and may differ by one level.
// Filters of up to MOST_SHARED_TAPS taps group up to MOST_SHARED_ROWS rows
// with the same window; longer ones up to MOST_OVERLAPPING_ROWS rows whose
// windows reach at most MOST_SHARED_EXTRA_TAPS rows past the first's.
inline constexpr int MOST_SHARED_TAPS = 7, MOST_SHARED_ROWS = 16;
inline constexpr int MOST_OVERLAPPING_ROWS = 4, MOST_SHARED_EXTRA_TAPS = 4;
void weighted_word_rows_u8(const std::uint16_t* const* rows, const std::int16_t* w, int n, int w_stride,
                           int m, int length, std::uint8_t* const* outs, const std::uint8_t* colour = nullptr,
                           std::uint8_t alpha = 0);

// out = (colour × alpha + out × (255 − alpha)) / 255 on every byte, colour
// given per byte of a 32-bit pixel (little-endian B, G, R, A).
void blend_constant(std::uint8_t* data, int length, const std::uint8_t colour[4], std::uint8_t alpha);

// Coverage blends of text and shadows over 32-bit pixels, each pixel's four
// bytes towards colour (per byte, B, G, R, A) by its coverage value a:
// mix:  out = (colour × a + out × (255 − a)) / 255, rounded once;
// over: out = colour × a / 255 + out × (255 − a) / 255, each rounded, as a
//       premultiplied layer of that colour is composited.
enum class CoverageBlend { mix, over };
void blend_coverage(std::uint8_t* pixels, const std::uint8_t* coverage, int count,
                    const std::uint8_t colour[4], CoverageBlend blend);

}  // namespace vidorel::imaging::kernels
