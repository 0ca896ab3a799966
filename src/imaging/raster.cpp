#include "imaging/raster.h"

#include <turbojpeg.h>

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "common/atomic_file.h"
#include "common/paths.h"
#include "imaging/simd_kernels.h"

namespace vidorel::imaging {
namespace {

// Weights are stored as int16_t, so 1 << PRECISION itself has to fit in one: a single tap can
// carry the whole sum.
constexpr int PRECISION = kernels::PRECISION;  // fixed-point bits of every filter weight

// Premultiplied colours are already scaled by alpha, so no colour may exceed its pixel's alpha.
bool is_premultiplied(const QImage& image) { return image.format() == QImage::Format_ARGB32_Premultiplied; }

// sinc(x) * sinc(x / 3), cut off at three. The zero test avoids 0 / 0. The curve dips below zero,
// about -0.135 at x = 1.5, which is why resized edges can overshoot.
double lanczos3(double x) {
  if (x == 0.0) return 1.0;
  if (x <= -3.0 || x >= 3.0) return 0.0;
  const double px = std::numbers::pi * x;
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// For every output position: the first source index, the number of taps and
// their weights, which sum to exactly 1 << PRECISION.
struct Coefficients {
  // Row width of weights. A position cut off by an image edge uses fewer taps (count), and the
  // rest of its row stays zero.
  int taps = 0;
  std::vector<int> first;
  std::vector<int> count;
  std::vector<std::int16_t> weights;  // taps per output position
  // Pairs per output position in the table below, padding included.
  int pair_stride = 0;
  std::vector<std::int32_t> pairs;  // the same packed two by two
};

// The weights of one output position over its window [lo, lo + n), rounded
// so that they sum to exactly 1 << PRECISION.
void position_weights(double center, int lo, int n, double filter_scale, std::vector<double>& w,
                      std::int16_t* out) {
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    // The distance from the centre of source pixel lo + k to the output centre, measured in filter
    // units.
    w[k] = lanczos3((k + lo - center + 0.5) / filter_scale);
    sum += w[k];
  }
  // Rounding each weight alone can miss the total by a few units. The remainder goes to the
  // largest weight, where it changes the filter least; without it flat areas would shift in
  // brightness and opaque alpha would leave 255.
  std::int32_t total = 0;
  int biggest = 0;
  for (int k = 0; k < n; ++k) {
    out[k] = static_cast<std::int16_t>(std::lround(w[k] / (sum == 0.0 ? 1.0 : sum) * (1 << PRECISION)));
    total += out[k];
    if (out[k] > out[biggest]) biggest = k;
  }
  out[biggest] = static_cast<std::int16_t>(out[biggest] + (1 << PRECISION) - total);
}

Coefficients compute_lanczos_coefficients(int in_size, int out_size) {
  const double scale = static_cast<double>(in_size) / out_size;
  const double filter_scale = std::max(scale, 1.0);
  const double support = 3.0 * filter_scale;
  Coefficients c;
  c.taps = static_cast<int>(std::ceil(support)) * 2 + 1;
  c.first.resize(out_size);
  c.count.resize(out_size);
  c.weights.assign(static_cast<size_t>(out_size) * c.taps, 0);
  std::vector<double> w(c.taps);
  // Centres (2i + 1) in / 2 out that differ by whole source pixels see the
  // same window shifted, so away from the edges each phase is worked out once.
  std::vector<int> first_of_phase(2 * static_cast<size_t>(out_size), -1);
  for (int i = 0; i < out_size; ++i) {
    const double center = (i + 0.5) * scale;
    const double from = center - support + 0.5, to = center + support + 0.5;
    const int lo = std::max(static_cast<int>(from), 0);
    const int hi = std::min(static_cast<int>(to), in_size);
    const int n = std::min(hi - lo, c.taps);
    std::int16_t* out = &c.weights[static_cast<size_t>(i) * c.taps];
    c.first[i] = lo;
    c.count[i] = n;
    const bool inside = from >= 0.0 && to <= in_size;
    const auto phase = static_cast<size_t>((2 * static_cast<std::int64_t>(i) + 1) * in_size % (2 * out_size));
    const int j = inside ? first_of_phase[phase] : -1;
    const std::int64_t shift = j < 0 ? 0 : static_cast<std::int64_t>(i - j) * in_size / out_size;
    if (j >= 0 && c.count[j] == n && c.first[j] + shift == lo) {
      std::copy_n(&c.weights[static_cast<size_t>(j) * c.taps], c.taps, out);
      continue;
    }
    position_weights(center, lo, n, filter_scale, w, out);
    if (inside && j < 0) first_of_phase[phase] = i;
  }
  // An even number of pairs, so the kernels may read taps four at a time.
  c.pair_stride = ((c.taps + 1) / 2 + 1) & ~1;
  c.pairs.assign(static_cast<size_t>(out_size) * c.pair_stride, 0);
  for (int i = 0; i < out_size; ++i) {
    const std::int16_t* w = &c.weights[static_cast<size_t>(i) * c.taps];
    auto tap = [&](int k) { return k < c.taps ? w[k] : std::int16_t{0}; };
    for (int j = 0; j < c.pair_stride; ++j)
      c.pairs[static_cast<size_t>(i) * c.pair_stride + j] = kernels::pack_pair(tap(2 * j), tap(2 * j + 1));
  }
  return c;
}

// A composite resizes the same sizes every time, so each thread keeps the
// filters it has worked out; shared, so that a filter in use outlives a reset.
std::shared_ptr<const Coefficients> lanczos_coefficients(int in_size, int out_size) {
  constexpr size_t MOST_KEPT = 64;
  thread_local std::map<std::pair<int, int>, std::shared_ptr<const Coefficients>> kept;
  const auto key = std::pair(in_size, out_size);
  if (auto it = kept.find(key); it != kept.end()) return it->second;
  if (kept.size() >= MOST_KEPT) kept.clear();
  auto made = std::make_shared<const Coefficients>(compute_lanczos_coefficients(in_size, out_size));
  kept.emplace(key, made);
  return made;
}

// Rows of 32-bit pixels, channel by channel.
void resize_horizontal(const QImage& src, QImage& dst, const Coefficients& c) {
  // Rows map one to one, so dst needs at least as many rows as src, and both must hold 32-bit
  // pixels.
  const int width = dst.width(), height = src.height();
  for (int y = 0; y < height; ++y)
    kernels::weighted_pixel_row(src.constScanLine(y), src.width(), c.first.data(), c.count.data(),
                                c.pairs.data(), c.pair_stride, width,
                                reinterpret_cast<std::uint32_t*>(dst.scanLine(y)));
}

// The overlay's colour per byte of a 32-bit pixel (B, G, R, A), as
// blend_constant takes it; the alpha byte stays 255.
std::array<std::uint8_t, 4> overlay_bytes(const Rgba* overlay) {
  // Only a placeholder: the callers hand these bytes to a kernel only when there is an overlay.
  if (!overlay) return {0, 0, 0, 255};
  return {overlay->b, overlay->g, overlay->r, 255};
}

// Whole rows at a time, so the inner loop runs over contiguous bytes; with an
// overlay, each row is darkened (or tinted) as it is written.
void resize_vertical(const QImage& src, QImage& dst, const Coefficients& c, const Rgba* overlay = nullptr) {
  const int n_bytes = dst.width() * 4;
  const auto bytes = overlay_bytes(overlay);
  // Refilled for each output row; only the first count[y] pointers are current, so the kernel is
  // given that count and not taps.
  std::vector<const std::uint8_t*> rows(c.taps);
  for (int y = 0; y < dst.height(); ++y) {
    for (int k = 0; k < c.count[y]; ++k) rows[k] = src.constScanLine(c.first[y] + k);
    const std::int16_t* w = &c.weights[static_cast<size_t>(y) * c.taps];
    if (overlay)
      kernels::weighted_rows_u8_blend(rows.data(), w, c.count[y], n_bytes, dst.scanLine(y), bytes.data(),
                                      overlay->a);
    else
      kernels::weighted_rows_u8(rows.data(), w, c.count[y], n_bytes, dst.scanLine(y));
  }
}

// Both passes over the part of dst: the horizontal one keeps 16-bit words,
// which the vertical one reads without widening bytes again; the sums are
// those of the byte passes (within a level on AVX2). Source rows are
// resampled as the output rows come to need them, into a ring of as many
// rows as a group of output rows reads, which stays in cache where whole
// intermediate images would not.
void resize_both(const QImage& src, QImage& dst, const Coefficients& h, const Coefficients& v,
                 const Rgba* overlay, const QRect& part) {
  const int x0 = part.left(), width = part.width(), ring = v.taps + kernels::MOST_SHARED_EXTRA_TAPS;
  const size_t n = static_cast<size_t>(width) * 4;
  const auto words = std::make_unique_for_overwrite<std::uint16_t[]>(n * ring);
  const auto bytes = overlay_bytes(overlay);
  std::vector<const std::uint16_t*> rows(ring);
  std::vector<std::int16_t> union_weights;
  std::array<std::uint8_t*, kernels::MOST_SHARED_ROWS> outs{};
  auto end_of = [&](int y) { return v.first[y] + v.count[y]; };
  int next = v.first[part.top()];  // the next source row to resample
  for (int y = part.top(); y <= part.bottom();) {
    // The output rows from y that read the same source rows, or, for a
    // long filter, a few whose windows overlap.
    const bool long_filter = v.count[y] > kernels::MOST_SHARED_TAPS;
    const int most = long_filter ? kernels::MOST_OVERLAPPING_ROWS : kernels::MOST_SHARED_ROWS;
    int m = 1;
    while (y + m <= part.bottom() && m < most && v.first[y + m] == v.first[y] && v.count[y + m] == v.count[y])
      ++m;
    const bool overlapping = m == 1 && long_filter;
    if (overlapping)
      while (y + m <= part.bottom() && m < kernels::MOST_OVERLAPPING_ROWS &&
             end_of(y + m) - v.first[y] <= v.count[y] + kernels::MOST_SHARED_EXTRA_TAPS)
        ++m;
    const int lo = v.first[y], span = end_of(y + m - 1) - lo;
    // Windows only move down, so the rows they leave behind are not needed again.
    for (; next < lo + span; ++next)
      kernels::weighted_pixel_row_words(src.constScanLine(next), src.width(), h.first.data() + x0,
                                        h.count.data() + x0,
                                        h.pairs.data() + static_cast<size_t>(x0) * h.pair_stride,
                                        h.pair_stride, width, &words[n * (next % ring)]);
    for (int k = 0; k < span; ++k) rows[k] = &words[n * ((lo + k) % ring)];
    for (int r = 0; r < m; ++r) outs[r] = dst.scanLine(y + r) + 4 * x0;
    const std::int16_t* weights = &v.weights[static_cast<size_t>(y) * v.taps];
    int stride = v.taps;
    if (overlapping && m > 1) {
      // Each row's weights spread over the union of the windows.
      union_weights.assign(static_cast<size_t>(m) * span, 0);
      for (int r = 0; r < m; ++r)
        std::copy_n(&v.weights[static_cast<size_t>(y + r) * v.taps], v.count[y + r],
                    &union_weights[static_cast<size_t>(r) * span + (v.first[y + r] - lo)]);
      weights = union_weights.data();
      stride = span;
    }
    kernels::weighted_word_rows_u8(rows.data(), weights, span, stride, m, static_cast<int>(n), outs.data(),
                                   overlay ? bytes.data() : nullptr, overlay ? overlay->a : 0);
    y += m;
  }
}

// The pixels of area outside every hidden rectangle, as rectangles: bands
// between the hidden rectangles' top and bottom edges, cut across by them.
std::vector<QRect> uncovered(const QRect& area, std::span<const QRect> hidden) {
  std::vector<int> edges = {area.top(), area.bottom() + 1};
  for (const QRect& r : hidden) {
    edges.push_back(std::clamp(r.top(), area.top(), area.bottom() + 1));
    edges.push_back(std::clamp(r.bottom() + 1, area.top(), area.bottom() + 1));
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<QRect> parts;
  for (size_t b = 0; b + 1 < edges.size(); ++b) {
    const int top = edges[b], bottom = edges[b + 1] - 1;
    std::vector<std::pair<int, int>> cuts;  // columns [first, last] hidden in the whole band
    for (const QRect& r : hidden)
      if (r.top() <= top && r.bottom() >= bottom) cuts.emplace_back(r.left(), r.right());
    std::sort(cuts.begin(), cuts.end());
    int x = area.left();
    for (const auto& [first, last] : cuts) {
      if (first > x)
        parts.push_back(QRect(QPoint(x, top), QPoint(std::min(first - 1, area.right()), bottom)));
      x = std::max(x, last + 1);
    }
    if (x <= area.right()) parts.push_back(QRect(QPoint(x, top), QPoint(area.right(), bottom)));
  }
  return parts;
}

// source (of target's format) resampled into target, and the overlay, if
// any, composited over each pixel as it is written. Pixels inside hidden may
// be left as they were.
void resize_into(const QImage& source, QImage& target, const Rgba* overlay = nullptr,
                 std::span<const QRect> hidden = {}) {
  const int width = target.width(), height = target.height();
  if (source.width() != width && source.height() != height) {
    // Words pay off with AVX2's wide vertical sums; SSE2 does better on
    // bytes, unless parts are left out, which only the word passes can do.
    if (kernels::avx2_active() || !hidden.empty()) {
      const auto h = lanczos_coefficients(source.width(), width);
      const auto v = lanczos_coefficients(source.height(), height);
      for (const QRect& part : uncovered(target.rect(), hidden))
        resize_both(source, target, *h, *v, overlay, part);
      return;
    }
    QImage wide(width, source.height(), source.format());
    resize_horizontal(source, wide, *lanczos_coefficients(source.width(), width));
    resize_vertical(wide, target, *lanczos_coefficients(source.height(), height), overlay);
  } else if (source.height() != height) {
    resize_vertical(source, target, *lanczos_coefficients(source.height(), height), overlay);
  } else {
    if (source.width() != width)
      resize_horizontal(source, target, *lanczos_coefficients(source.width(), width));
    else
      for (int y = 0; y < height; ++y) std::memcpy(target.scanLine(y), source.constScanLine(y), 4 * width);
    if (overlay) overlay_colour(target, *overlay);
  }
}

// Opaque sources keep alpha 255 through the filters (the weights sum to one
// exactly); premultiplied ones may ring above their alpha, which is clamped.
void fix_channels(QImage& image) {
  // A colour above its alpha would break later compositing. With alpha 100 and red 108, paste_over
  // onto red 255 would add 155 to 108 and get 263, which wraps to 7 in eight bits.
  if (!is_premultiplied(image)) return;
  const int width = image.width(), height = image.height();
  for (int y = 0; y < height; ++y) {
    auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int a = qAlpha(p[x]);
      // No byte can exceed an alpha of 255, so opaque pixels need no clamp.
      if (a == 255) continue;
      p[x] = qRgba(std::min(qRed(p[x]), a), std::min(qGreen(p[x]), a), std::min(qBlue(p[x]), a), a);
    }
  }
}

// Three sigmas to each side, and at least one pixel: sigma 2 gives radius 6 and 13 weights. Sigma
// must be above zero, which blur_interleaved checks, since it is a divisor here.
std::vector<std::int16_t> gaussian_weights(double sigma, int& radius) {
  radius = std::max(1, static_cast<int>(std::ceil(3.0 * sigma)));
  std::vector<double> w(2 * radius + 1);
  double sum = 0.0;
  for (int i = -radius; i <= radius; ++i) {
    w[i + radius] = std::exp(-(i * i) / (2.0 * sigma * sigma));
    sum += w[i + radius];
  }
  std::vector<std::int16_t> fixed(w.size());
  std::int32_t total = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    fixed[i] = static_cast<std::int16_t>(std::lround(w[i] / sum * (1 << PRECISION)));
    total += fixed[i];
  }
  // The centre weight is the largest, so it takes the rounding remainder, as in position_weights.
  fixed[radius] = static_cast<std::int16_t>(fixed[radius] + (1 << PRECISION) - total);
  return fixed;
}

// Interleaved channels: a horizontal pass into rows with 7 fractional bits,
// then a vertical pass; both are weighted sums of whole (shifted) rows.
void blur_interleaved(std::uint8_t* data, int width, int height, int stride, int channels, double sigma) {
  // A null image has no width and ends here, and a sigma of zero or less leaves the pixels as they
  // are.
  if (width <= 0 || height <= 0 || sigma <= 0.0) return;
  int radius = 0;
  const auto weights = gaussian_weights(sigma, radius);
  const int taps = 2 * radius + 1;
  const int n = width * channels;
  // With 7 fractional bits a full byte becomes 255 * 128 = 32640, which still fits in int16_t. The
  // extra bits keep the first pass from rounding to whole levels.
  std::vector<std::int16_t> rows(static_cast<size_t>(n) * height);
  std::vector<std::uint8_t> padded(static_cast<size_t>(width + 2 * radius) * channels);
  std::vector<const std::uint8_t*> shifted(taps);
  // Pointer k starts k pixels into the padded row, so byte i of all the pointers together covers
  // the same channel of the pixels from radius before to radius after. The pointers stay valid for
  // every row because only the contents of padded change.
  for (int k = 0; k < taps; ++k) shifted[k] = &padded[static_cast<size_t>(k) * channels];

  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = data + static_cast<size_t>(y) * stride;
    std::memcpy(&padded[static_cast<size_t>(radius) * channels], in, n);
    // The first and last pixels are repeated outwards, so the edges don't darken towards zero.
    for (int x = 0; x < radius; ++x) {
      std::memcpy(&padded[static_cast<size_t>(x) * channels], in, channels);
      std::memcpy(&padded[static_cast<size_t>(width + radius + x) * channels], in + (width - 1) * channels,
                  channels);
    }
    kernels::weighted_rows_u8_to_fixed(shifted.data(), weights.data(), taps, n,
                                       &rows[static_cast<size_t>(y) * n]);
  }

  std::vector<const std::int16_t*> source(taps);
  // The input now lives entirely in rows, so the result can overwrite data in place. This needs
  // the first pass to be complete, as each output row draws on rows below it. Clamping repeats the
  // top and bottom rows.
  for (int y = 0; y < height; ++y) {
    for (int k = 0; k < taps; ++k)
      source[k] = &rows[static_cast<size_t>(std::clamp(y + k - radius, 0, height - 1)) * n];
    kernels::weighted_fixed_rows_u8(source.data(), weights.data(), taps, n,
                                    data + static_cast<size_t>(y) * stride);
  }
}

// The rows [first, last] in which rounded_span gives the whole width of rect.
std::pair<int, int> straight_rows(const QRect& rect, int radius) {
  if (rect.width() <= 0 || rect.height() <= 0) return {1, 0};
  const int r = std::clamp(radius, 0, std::min(rect.width(), rect.height()) / 2);
  return {rect.top() + r, rect.bottom() - r};
}

// The columns [left, right] of row y that lie inside the rounded rectangle;
// false when the row is outside it. Pixel centres decide.
bool rounded_span(const QRect& rect, int radius, int y, int& left, int& right) {
  if (y < rect.top() || y > rect.bottom() || rect.width() <= 0 || rect.height() <= 0) return false;
  // A radius beyond half the shorter side would make the corner circles overlap.
  const double r = std::clamp(radius, 0, std::min(rect.width(), rect.height()) / 2);
  left = rect.left();
  right = rect.right();
  if (r <= 0) return true;
  const double py = y + 0.5;
  const double top_centre = rect.top() + r;
  // QRect::bottom() is the last row inside, so the geometric edge lies one further; the same holds
  // for right() below.
  const double bottom_centre = rect.bottom() + 1 - r;
  double dy = 0.0;
  if (py < top_centre)
    dy = top_centre - py;
  else if (py > bottom_centre)
    dy = py - bottom_centre;
  else
    return true;
  if (dy > r) return false;
  // Half the chord of the corner circle at this row. For a 100 by 100 rectangle at the origin with
  // radius 10, row 0 has dy 9.5 and dx about 3.12, so the span is columns 7 to 92.
  const double dx = std::sqrt(r * r - dy * dy);
  left = static_cast<int>(std::ceil(rect.left() + r - dx - 0.5));
  right = static_cast<int>(std::floor(rect.right() + 1 - r + dx - 0.5));
  return left <= right;
}

// Same contract as rounded_span, with inclusive columns chosen by pixel centres. In a 10 by 10
// rectangle at the origin, row 0 has dy -0.9 and dx about 2.18, giving columns 3 to 6.
bool ellipse_span(const QRect& rect, int y, int& left, int& right) {
  if (y < rect.top() || y > rect.bottom() || rect.width() <= 0 || rect.height() <= 0) return false;
  const double rx = rect.width() / 2.0, ry = rect.height() / 2.0;
  const double cx = rect.left() + rx, cy = rect.top() + ry;
  const double dy = (y + 0.5 - cy) / ry;
  if (dy * dy > 1.0) return false;
  const double dx = rx * std::sqrt(1.0 - dy * dy);
  left = static_cast<int>(std::ceil(cx - dx - 0.5));
  right = static_cast<int>(std::floor(cx + dx - 0.5));
  // A very thin ellipse can pass between two pixel centres; the row then counts as outside, so
  // callers never get a negative length.
  return left <= right;
}

// Source and target rectangles clipped to both images.
bool clip_paste(const QImage& target, const QImage& source, QPoint at, QRect& src_rect) {
  // The target is expressed in source coordinates. A 100 by 100 source placed at (-10, 5) on a 50
  // by 50 target leaves source columns 10 to 59 and rows 0 to 44.
  src_rect = QRect(QPoint(0, 0), source.size()).intersected(QRect(-at, target.size()));
  return !src_rect.isEmpty();
}

// Gives the source the target's alpha convention, so that the two can be mixed channel by channel.
QImage matching(const QImage& target, const QImage& source) {
  return target.format() == QImage::Format_ARGB32_Premultiplied ? to_rgba(source) : to_rgb(source);
}

// Spans of one colour on an image, its pixels looked up once: the frames
// draw some seventy thousand short spans.
class SpanFill {
 public:
  SpanFill(QImage& image, Rgb colour)
      : bits_(image.bits()),
        stride_(image.bytesPerLine()),
        width_(image.width()),
        height_(image.height()),
        grey_(image.format() == QImage::Format_Grayscale8),
        colour_(colour) {}

  void operator()(int y, int left, int right) const {
    left = std::max(left, 0);
    right = std::min(right, width_ - 1);
    if (y < 0 || y >= height_ || left > right) return;
    std::uint8_t* row = bits_ + y * stride_;
    if (grey_) {
      std::memset(row + left, colour_.r, right - left + 1);
      return;
    }
    auto* p = reinterpret_cast<QRgb*>(row);
    std::fill(p + left, p + right + 1, to_qrgb(colour_));
  }

 private:
  std::uint8_t* bits_;
  qsizetype stride_;
  int width_, height_;
  bool grey_;
  Rgb colour_;
};

}  // namespace

// Drops alpha instead of blending it. Going through straight ARGB32 undoes premultiplication
// first, so half-transparent white becomes white, not grey. An RGB32 image is returned as a shared
// copy without touching its pixels.
QImage to_rgb(const QImage& image) {
  if (image.format() == QImage::Format_RGB32) return image;
  QImage source = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                          : image.convertToFormat(QImage::Format_RGB32);
  if (source.format() == QImage::Format_RGB32) return source;
  QImage out(source.size(), QImage::Format_RGB32);
  const int width = source.width(), height = source.height();
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < width; ++x) o[x] = in[x] | 0xff000000u;
  }
  return out;
}

QImage to_rgba(const QImage& image) {
  if (image.format() == QImage::Format_ARGB32_Premultiplied) return image;
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Returns a null image for a null input or a size that isn't positive. At an unchanged size the
// image is only converted, never filtered.
QImage resize_lanczos(const QImage& image, int width, int height) {
  if (image.isNull() || width <= 0 || height <= 0) return {};
  const QImage source = image.hasAlphaChannel() ? to_rgba(image) : to_rgb(image);
  if (source.width() == width && source.height() == height) return source;
  QImage out(width, height, source.format());
  resize_into(source, out);
  fix_channels(out);
  return out;
}

// The target's own size and format decide the result, so it must be allocated beforehand as RGB32
// or premultiplied ARGB32.
void resize_lanczos_into(const QImage& image, QImage& target) {
  const QImage source = target.hasAlphaChannel() ? to_rgba(image) : to_rgb(image);
  resize_into(source, target);
  fix_channels(target);
}

void resize_lanczos_into(const QImage& image, QImage& target, Rgba overlay, std::span<const QRect> hidden) {
  // Premultiplied targets clamp before the overlay; they take the two steps.
  if (target.hasAlphaChannel()) {
    resize_lanczos_into(image, target);
    overlay_colour(target, overlay);
    return;
  }
  resize_into(to_rgb(image), target, &overlay, hidden);
}

void gaussian_blur(QImage& image, double sigma) {
  // The blur below assumes four bytes per pixel. A conversion replaces the caller's image, so its
  // format may differ afterwards.
  if (image.depth() != 32) image = image.hasAlphaChannel() ? to_rgba(image) : to_rgb(image);
  blur_interleaved(image.bits(), image.width(), image.height(), static_cast<int>(image.bytesPerLine()), 4,
                   sigma);
  fix_channels(image);
}

// Blurs a single channel in place; stride is in bytes and may be larger than width.
void gaussian_blur_plane(std::uint8_t* data, int width, int height, int stride, double sigma) {
  blur_interleaved(data, width, height, stride, 1, sigma);
}

QImage crop(const QImage& image, const QRect& rect) {
  const QImage source = image.hasAlphaChannel() ? to_rgba(image) : to_rgb(image);
  QImage out(rect.size(), source.format());
  // The rectangle may reach beyond the image; whatever the copy below doesn't cover keeps this
  // fill.
  out.fill(source.hasAlphaChannel() ? QColor(Qt::transparent) : QColor(Qt::black));
  QRect src;
  if (clip_paste(out, source, -rect.topLeft(), src)) {
    for (int y = src.top(); y <= src.bottom(); ++y)
      std::memcpy(out.scanLine(y - rect.top()) + 4 * (src.left() - rect.left()),
                  source.constScanLine(y) + 4 * src.left(), 4 * src.width());
  }
  return out;
}

void overlay_colour(QImage& image, Rgba colour) {
  if (image.depth() != 32) image = image.hasAlphaChannel() ? to_rgba(image) : to_rgb(image);
  // The same sum for all four bytes: the colour's own alpha byte is 255.
  const std::uint8_t bytes[4] = {colour.b, colour.g, colour.r, 255};
  const int width = image.width(), height = image.height();
  for (int y = 0; y < height; ++y) kernels::blend_constant(image.scanLine(y), 4 * width, bytes, colour.a);
}

// The source's alpha is ignored and its pixels land fully opaque. The target must hold 32-bit
// pixels; parts outside it are cut off.
void paste(QImage& target, const QImage& source, QPoint position) {
  const QImage s = to_rgb(source);
  QRect src;
  if (!clip_paste(target, s, position, src)) return;
  for (int y = src.top(); y <= src.bottom(); ++y)
    std::memcpy(target.scanLine(y + position.y()) + 4 * (src.left() + position.x()),
                s.constScanLine(y) + 4 * src.left(), 4 * src.width());
}

// Source-over blending: the source is already multiplied by its alpha, so it is added whole and
// only the target is scaled. Red 128 at alpha 128 over red 200 gives 128 + 200 * 127 / 255, about
// 228.
void paste_over(QImage& target, const QImage& source, QPoint position) {
  const QImage s = to_rgba(source);
  QRect src;
  if (!clip_paste(target, s, position, src)) return;
  const bool opaque_target = !is_premultiplied(target);
  for (int y = src.top(); y <= src.bottom(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(s.constScanLine(y));
    // Shifted by the paste position, so in and out share the index x, which counts source columns.
    auto* out = reinterpret_cast<QRgb*>(target.scanLine(y + position.y())) + position.x();
    for (int x = src.left(); x <= src.right(); ++x) {
      const QRgb p = in[x];
      const std::uint32_t keep = 255 - qAlpha(p);
      if (keep == 0) {
        out[x] = p;
        continue;
      }
      const QRgb d = out[x];
      out[x] = qRgba(qRed(p) + div255(qRed(d) * keep), qGreen(p) + div255(qGreen(d) * keep),
                     qBlue(p) + div255(qBlue(d) * keep),
                     opaque_target ? 255 : qAlpha(p) + div255(qAlpha(d) * keep));
    }
  }
}

// The mask lines up with the source, not the target, and alone decides how much of each pixel is
// taken. The source's alpha is mixed like a colour and doesn't act as coverage.
void paste_with_mask(QImage& target, const QImage& source, QPoint position, const QImage& mask) {
  const QImage s = matching(target, source);
  const QImage m =
      mask.format() == QImage::Format_Grayscale8 ? mask : mask.convertToFormat(QImage::Format_Grayscale8);
  QRect src;
  if (!clip_paste(target, s, position, src)) return;
  // A mask smaller than the source leaves the target unchanged beyond its edges.
  src = src.intersected(QRect(QPoint(0, 0), m.size()));
  for (int y = src.top(); y <= src.bottom(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(s.constScanLine(y));
    const std::uint8_t* mk = m.constScanLine(y);
    auto* out = reinterpret_cast<QRgb*>(target.scanLine(y + position.y())) + position.x();
    for (int x = src.left(); x <= src.right(); ++x) {
      const std::uint32_t w = mk[x];
      if (w == 0) continue;
      if (w == 255) {
        // Masks are mostly long runs of 255: copy each run at once.
        int end = x + 1;
        while (end <= src.right() && mk[end] == 255) ++end;
        std::memcpy(out + x, in + x, 4 * static_cast<size_t>(end - x));
        // The loop adds one itself. For a run from 10 to 19, end is 20, ten pixels are copied, and
        // x becomes 19 so that the next step looks at 20.
        x = end - 1;
        continue;
      }
      const std::uint32_t keep = 255 - w;
      const QRgb p = in[x], d = out[x];
      out[x] = qRgba(div255(qRed(p) * w + qRed(d) * keep), div255(qGreen(p) * w + qGreen(d) * keep),
                     div255(qBlue(p) * w + qBlue(d) * keep), div255(qAlpha(p) * w + qAlpha(d) * keep));
    }
  }
}

// Values are only 0 or 255, so pasting through the mask copies or skips whole pixels.
QImage rounded_rect_mask(int width, int height, int radius) {
  QImage mask(width, height, QImage::Format_Grayscale8);
  mask.fill(0);
  fill_rounded_rect(mask, QRect(0, 0, width, height), radius, {255, 255, 255});
  return mask;
}

QImage ellipse_mask(int width, int height) {
  QImage mask(width, height, QImage::Format_Grayscale8);
  mask.fill(0);
  const QRect rect(0, 0, width, height);
  for (int y = 0; y < height; ++y) {
    int left = 0, right = 0;
    if (ellipse_span(rect, y, left, right)) std::memset(mask.scanLine(y) + left, 255, right - left + 1);
  }
  return mask;
}

void fill_rounded_rect(QImage& image, const QRect& rect, int radius, Rgb colour) {
  const SpanFill fill_span(image, colour);
  for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), image.height() - 1); ++y) {
    int left = 0, right = 0;
    if (rounded_span(rect, radius, y, left, right)) fill_span(y, left, right);
  }
}

namespace {

// One outline of a rounded rectangle, row by row.
class Outline {
 public:
  Outline(QImage& image, const QRect& rect, int radius, int width, Rgb colour)
      : rect_(rect),
        inner_(rect.adjusted(width, width, -width, -width)),
        radius_(radius),
        inner_radius_(std::max(radius - width, 0)),
        fill_span_(image, colour) {
    // Between the corners of both edges every row takes the same two spans.
    const auto [outer_from, outer_to] = straight_rows(rect_, radius_);
    const auto [inner_from, inner_to] =
        inner_.isValid() ? straight_rows(inner_, inner_radius_) : std::pair(1, 0);
    straight_from_ = std::max(outer_from, inner_from);
    straight_to_ = std::min(outer_to, inner_to);
  }

  // The rows in which both edges are straight, and the columns drawn there.
  int straight_from() const { return straight_from_; }
  int straight_to() const { return straight_to_; }
  int left_end() const { return inner_.left() - 1; }
  int right_start() const { return inner_.right() + 1; }

  void draw_row(int y) const {
    if (y >= straight_from_ && y <= straight_to_) {
      fill_span_(y, rect_.left(), inner_.left() - 1);
      fill_span_(y, inner_.right() + 1, rect_.right());
      return;
    }
    int left = 0, right = 0;
    if (!rounded_span(rect_, radius_, y, left, right)) return;
    int in_left = 0, in_right = 0;
    if (inner_.isValid() && rounded_span(inner_, inner_radius_, y, in_left, in_right)) {
      fill_span_(y, left, in_left - 1);
      fill_span_(y, in_right + 1, right);
    } else {
      fill_span_(y, left, right);
    }
  }

 private:
  QRect rect_, inner_;
  int radius_, inner_radius_;
  SpanFill fill_span_;
  int straight_from_ = 1, straight_to_ = 0;
};

}  // namespace

void draw_rounded_rect_outline(QImage& image, const QRect& rect, int radius, int width, Rgb colour) {
  const Outline outline(image, rect, radius, width, colour);
  for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), image.height() - 1); ++y)
    outline.draw_row(y);
}

void draw_nested_outlines(QImage& image, const QRect& rect, int radius, std::span<const Rgb> colours) {
  std::vector<Outline> outlines;
  outlines.reserve(colours.size());
  for (size_t k = 0; k < colours.size(); ++k) {
    const int inset = static_cast<int>(k);
    outlines.emplace_back(image, rect.adjusted(inset, inset, -inset, -inset), radius, 1, colours[k]);
  }
  // Where every outline is straight, a row is its left and right bands,
  // the same from row to row: drawn once, then copied.
  int from = rect.top(), to = rect.bottom(), left_end = rect.left(), right_start = rect.right();
  for (const Outline& outline : outlines) {
    from = std::max(from, outline.straight_from());
    to = std::min(to, outline.straight_to());
    left_end = std::max(left_end, outline.left_end());
    right_start = std::min(right_start, outline.right_start());
  }
  const int bytes = image.depth() / 8;
  const auto copy_bands = [&](int y, int drawn) {
    for (auto [first, last] : {std::pair(rect.left(), left_end), std::pair(right_start, rect.right())}) {
      first = std::max(first, 0);
      last = std::min(last, image.width() - 1);
      if (first <= last)
        std::memcpy(image.scanLine(y) + bytes * first, image.constScanLine(drawn) + bytes * first,
                    static_cast<size_t>(bytes) * (last - first + 1));
    }
  };
  // Row by row, so each row is visited once for all of them; the later
  // outline still wins where two meet.
  int drawn = -1;  // the first such row, once drawn
  for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), image.height() - 1); ++y) {
    const bool straight = y >= from && y <= to && left_end < right_start;
    if (straight && drawn >= 0) {
      // Rows lie far apart, too far for the processor to fetch them ahead.
      if (const int ahead = y + 16; ahead <= to && ahead < image.height()) {
        __builtin_prefetch(image.constScanLine(ahead) + bytes * std::max(rect.left(), 0), 1);
        __builtin_prefetch(image.constScanLine(ahead) + bytes * std::max(right_start, 0), 1);
      }
      copy_bands(y, drawn);
      continue;
    }
    for (const Outline& outline : outlines) outline.draw_row(y);
    if (straight) drawn = y;
  }
}

// The colour comes with straight channels and is multiplied by its alpha here, unlike the source
// of paste_over. The image must have 32-bit pixels.
void fill_ellipse_over(QImage& image, const QRect& rect, Rgba colour) {
  const std::uint32_t a = colour.a, keep = 255 - a;
  const bool premultiplied = is_premultiplied(image);
  for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), image.height() - 1); ++y) {
    int left = 0, right = 0;
    if (!ellipse_span(rect, y, left, right)) continue;
    auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
    const int last = std::min(right, image.width() - 1);
    for (int x = std::max(left, 0); x <= last; ++x) {
      const QRgb d = p[x];
      p[x] =
          qRgba(div255(colour.r * a + qRed(d) * keep), div255(colour.g * a + qGreen(d) * keep),
                div255(colour.b * a + qBlue(d) * keep), premultiplied ? a + div255(qAlpha(d) * keep) : 255);
    }
  }
}

// Only pixels inside the ellipse are copied onto the transparent canvas, and their own alpha is
// kept. An image that isn't square gives an ellipse.
QImage circular_crop(const QImage& image) {
  QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  paste_with_mask(out, image, {0, 0}, ellipse_mask(image.width(), image.height()));
  return out;
}

// An empty array signals failure, and save_bytes turns it into an error message.
QByteArray encode_jpeg(const QImage& image, int quality) {
  if (image.isNull()) return {};
  // An RGB32 pixel is 0xffRRGGBB, so its bytes run B, G, R, X on little-endian.
  constexpr int PIXEL_FORMAT = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;
  const QImage rgb = to_rgb(image);
  const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
  if (!handle) return {};
  // With a null pointer and size zero, TurboJPEG allocates the output itself, so it has to be
  // released with tjFree, after the bytes have been copied out.
  unsigned char* data = nullptr;
  unsigned long size = 0;
  // Baseline, 4:2:0 and the accurate DCT, as libjpeg's defaults give.
  const int failed = tjCompress2(handle.get(), rgb.constBits(), rgb.width(),
                                 static_cast<int>(rgb.bytesPerLine()), rgb.height(), PIXEL_FORMAT, &data,
                                 &size, TJSAMP_420, std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT);
  QByteArray bytes;
  if (!failed) bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  tjFree(data);
  return bytes;
}

QByteArray encode_png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The format is named because a memory buffer has no file extension to choose it by.
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) return {};
  return bytes;
}

namespace {
bool save_bytes(const QByteArray& bytes, const std::filesystem::path& file, std::string* error) {
  // Stops before the write, so a failed encoding can't replace an existing file with an empty one.
  if (bytes.isEmpty()) {
    if (error) *error = "the image could not be encoded";
    return false;
  }
  return common::write_file_atomically(file, std::string_view(bytes.constData(), bytes.size()), error);
}
}  // namespace

bool save_jpeg(const QImage& image, const std::filesystem::path& file, std::string* error) {
  return save_bytes(encode_jpeg(image), file, error);
}

bool save_png(const QImage& image, const std::filesystem::path& file, std::string* error) {
  return save_bytes(encode_png(image), file, error);
}

// Compares leading signatures only; a match doesn't mean that decode_image will succeed.
bool looks_like_image(std::string_view b) {
  auto starts = [&](std::string_view prefix, size_t at = 0) {
    return b.size() >= at + prefix.size() && b.substr(at, prefix.size()) == prefix;
  };
  using namespace std::string_view_literals;
  if (starts("\xFF\xD8\xFF"sv) || starts("\x89PNG\r\n\x1A\n"sv) || starts("GIF87a"sv) || starts("GIF89a"sv))
    return true;
  // RIFF is a container for other kinds of media too, so the type at offset 8 must match as well.
  if (starts("RIFF"sv) && starts("WEBP"sv, 8)) return true;
  if (starts("BM"sv) && b.size() >= 26) return true;
  // The sv suffix keeps the zero bytes inside these signatures; as plain C strings they would end
  // at the first one.
  if (starts("II*\0"sv) || starts("MM\0*"sv) || starts("\0\0\1\0"sv)) return true;
  if (starts("\xFF\x0A"sv) || starts("\0\0\0\x0CJXL \r\n\x87\n"sv)) return true;
  // This box also opens video files such as MP4, so the brand after it has to be one of the still
  // or animated image brands.
  if (starts("ftyp"sv, 4)) {
    for (auto brand : {"avif"sv, "avis"sv, "heic"sv, "heix"sv, "mif1"sv, "msf1"sv})
      if (starts(brand, 8)) return true;
  }
  return false;
}

namespace {

bool is_jpeg(std::string_view bytes) { return bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF"; }

std::optional<QImage> refuse(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return std::nullopt;
}

std::string too_large(std::int64_t width, std::int64_t height) {
  return "the picture is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, too large";
}

// TurboJPEG tells a damaged or cut-short stream apart, warnings included.
std::optional<QImage> decode_jpeg(std::string_view bytes, std::string* error, std::int64_t max_pixels) {
  const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
  if (!handle) return refuse(error, "cannot start the JPEG decoder");
  auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto size = static_cast<unsigned long>(bytes.size());
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colourspace) != 0)
    return refuse(error, std::string("not a readable JPEG: ") + tjGetErrorStr2(handle.get()));
  if (width <= 0 || height <= 0) return refuse(error, "the JPEG has no pixels");
  if (static_cast<std::int64_t>(width) * height > max_pixels) return refuse(error, too_large(width, height));
  QImage image(width, height, QImage::Format_RGB888);
  if (image.isNull()) return refuse(error, "no memory for the picture");
  if (tjDecompress2(handle.get(), data, size, image.bits(), width, static_cast<int>(image.bytesPerLine()),
                    height, TJPF_RGB, TJFLAG_STOPONWARNING) != 0)
    return refuse(error, std::string("the JPEG does not decode: ") + tjGetErrorStr2(handle.get()));
  return image;
}

}  // namespace

std::optional<QImage> decode_image(std::string_view bytes, std::string* error, std::int64_t max_pixels) {
  if (is_jpeg(bytes)) return decode_jpeg(bytes, error, max_pixels);
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  if (const QSize size = reader.size();
      size.isValid() && static_cast<std::int64_t>(size.width()) * size.height() > max_pixels)
    return refuse(error, too_large(size.width(), size.height()));
  QImage image = reader.read();
  if (image.isNull()) return refuse(error, reader.errorString().toStdString());
  return image;
}

std::optional<QImage> load_image(const std::filesystem::path& file, std::string* error,
                                 std::int64_t max_pixels) {
  std::string bytes;
  if (!common::read_file(file, bytes)) {
    if (error) *error = "cannot read " + common::path_utf8(file);
    return std::nullopt;
  }
  return decode_image(bytes, error, max_pixels);
}

}  // namespace vidorel::imaging
