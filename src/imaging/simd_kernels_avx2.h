#pragma once

// The AVX2 forms of the row kernels, for the dispatch in simd_kernels.cpp
// only. Each does the whole blocks it can and returns how far it got; the
// caller finishes the rest with the SSE2 or plain loop, which gives the same
// sums (but for weighted_word_rows_u8, below). Weights come packed two by two
// (pack_pair) unless said otherwise.

#include <cstdint>

#include "imaging/simd_kernels.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VIDOREL_HAVE_AVX2_KERNELS 1
#else
#define VIDOREL_HAVE_AVX2_KERNELS 0
#endif

#if VIDOREL_HAVE_AVX2_KERNELS
namespace vidorel::imaging::kernels::avx2 {

int weighted_rows_u8(const std::uint8_t* const* rows, const std::int32_t* pairs, int n, int length,
                     std::uint8_t* out);
int weighted_rows_u8_blend(const std::uint8_t* const* rows, const std::int32_t* pairs, int n, int length,
                           std::uint8_t* out, const std::uint8_t colour[4], std::uint8_t alpha);
int weighted_rows_u8_to_fixed(const std::uint8_t* const* rows, const std::int32_t* pairs, int n, int length,
                              std::int16_t* out);
int weighted_fixed_rows_u8(const std::int16_t* const* rows, const std::int32_t* pairs, int n, int length,
                           std::uint8_t* out);
// Four pixels at a time over pair_stride / 2 groups of four taps; stops where
// the loads would pass in_width, or at once for filters of more than 24 taps.
int weighted_pixel_row(const std::uint8_t* in, int in_width, const int* first, const int* count,
                       const std::int32_t* pairs, int pair_stride, int width, std::uint32_t* out);
int weighted_pixel_row_words(const std::uint8_t* in, int in_width, const int* first, const int* count,
                             const std::int32_t* pairs, int pair_stride, int width, std::uint16_t* out);
// Takes the weights one by one; up to MOST_SHARED_ROWS rows at once for
// short filters, MOST_OVERLAPPING_ROWS for long ones; colour may be null: no
// blend. Within one level of the other paths, not equal to them.
inline constexpr int MOST_STREAMED_TAPS = 64;
int weighted_word_rows_u8(const std::uint16_t* const* rows, const std::int16_t* w, int n, int w_stride, int m,
                          int length, std::uint8_t* const* outs, const std::uint8_t* colour,
                          std::uint8_t alpha);

int blend_coverage(std::uint8_t* pixels, const std::uint8_t* coverage, int count,
                   const std::uint8_t colour[4], CoverageBlend blend);

}  // namespace vidorel::imaging::kernels::avx2
#endif
