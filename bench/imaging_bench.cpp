// The composite poster's hot paths. Run on one core, e.g.
//   taskset -c 2 vidorel-bench --benchmark_filter=Imaging
//     --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// Rows with /avx2:1 and /avx2:0 run the same work on the AVX2 and the SSE2
// kernels (on a processor without AVX2 both are SSE2).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImageWriter>
#include <cmath>
#include <span>
#include <vector>

#include "common/resources.h"
#include "imaging/composite_poster.h"
#include "imaging/decorations.h"
#include "imaging/persian_text.h"
#include "imaging/raster.h"
#include "imaging/simd_kernels.h"

namespace {

using namespace vidorel::imaging;

// A poster-like picture: smooth gradients with some fine texture.
QImage synthetic_poster(int w, int h, int seed) {
  // QImage leaves its pixels uninitialised here, so the loops below must write each one; the same
  // size and seed then give the same picture again.
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // The sine and cosine product stays within -1 to 1, so red runs from 7 to 247 and needs no
      // clamp.
      const int r = static_cast<int>(127 + 120 * std::sin((x + seed * 37) * 0.013) * std::cos(y * 0.009));
      // Green wraps at 256 instead of saturating, which puts hard edges into the gradient: with w
      // 500, seed 1, x 250 and y 300 it is 127 + 100 + 50 = 277, stored as 21.
      const int g = (x * 255 / w + y / 3 + seed * 50) % 256;
      // The XOR pattern repeats every 32 pixels and gives 100 to 224 in steps of 4; x 5 and y 3
      // give 6 * 4 + 100 = 124. The seed plays no part in it.
      const int b = ((x ^ y) & 31) * 4 + 100;
      p[x] = qRgb(r, g, b);
    }
  }
  return image;
}

// Callers run this before they load the logo or a font. The path is joined by literal
// concatenation, so VIDOREL_SOURCE_DIR has to be a string literal.
void use_repo_resources() { vidorel::common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources"); }

// The kernels a row asks for through its avx2 argument, back to AVX2 after.
struct KernelChoice {
  // Reads the row's first argument, so only benchmarks registered with one may create this. It has
  // to be a named local that lives through the timing loop, since a temporary would switch the
  // kernels back at once.
  explicit KernelChoice(benchmark::State& state) {
    kernels::set_avx2_for_testing(state.range(0) != 0);
    // The label marks a row that asked for AVX2 but did not get it, so that its time is not read
    // as an AVX2 result.
    if (state.range(0) != 0 && !kernels::avx2_active()) state.SetLabel("no AVX2");
  }
  // The switch outlives the row: without this reset, BM_Imaging_ResizeLogo, which makes no choice
  // of its own, would inherit the setting of the /avx2:0 row registered before it.
  ~KernelChoice() { kernels::set_avx2_for_testing(true); }
};

// Persian with a Latin name and a number in it, so shaping and layout meet both writing directions
// within one paragraph.
const char* SUMMARY =
    "ناخدای پیری که سال‌ها از دریا دور بوده، برای یافتن برادر گمشده‌اش به بندری کوچک در "
    "جنوب "
    "بازمی‌گردد. "
    "او در میان مه و باران با رازهایی روبه‌رو می‌شود که مردم شهر سال‌ها پنهان کرده‌اند و هر قدم "
    "او "
    "را به "
    "حقیقتی تلخ نزدیک‌تر می‌کند. Captain Nour و دخترش در سال 1998 از آن‌جا رفته بودند و کسی "
    "نمی‌داند "
    "چرا.";

// Values are numbers, strings and "-" side by side. BM_Imaging_CompositeTextColumnLongTexts
// replaces three entries under these same keys, so a key changed here has to change there too.
vidorel::Json sample_info_dict() {
  return vidorel::Json{{"عنوان", "بندر آرام"},
                       {"امتیاز IMDb", 7.853},
                       {"تعداد رأی‌ها", 1234},
                       {"ژانر", "درام, رازآلود"},
                       {"زبان", "فارسی"},
                       {"کشور", "ایران, فرانسه"},
                       {"سال", "2021"},
                       {"بودجه", 2500000},
                       {"درآمد", "-"},
                       {"کارگردان", "سارا احمدی"},
                       {"بازیگران", "علی رضایی, مینا کریمی, Jean Dupont"},
                       {"شرکت سازنده", "Harbour Films, Studio Mehr"},
                       {"زمان", 118},
                       {"رده سنی", "-"},
                       {"فروش جهانی", "-"},
                       {"فروش هفتگی", "-"}};
}

CompositeInputs sample_inputs() {
  use_repo_resources();
  CompositeInputs in;
  // Poster 1 goes in with its logo, caption and border already drawn, which keeps that work out of
  // the composite's timings.
  in.poster1 =
      add_neon_border(add_logo_and_text(synthetic_poster(500, 750, 1), logo_file(), "quorvel.example"));
  in.poster2 = synthetic_poster(500, 750, 2);
  in.info_dict = sample_info_dict();
  in.summary = SUMMARY;
  // Seeds 3 to 7 here and 10 to 13 for the cast keep the pictures different from each other and
  // from both posters.
  for (int i = 0; i < 5; ++i) in.thumbnails.emplace_back(synthetic_poster(500, 750, 3 + i));
  for (int i = 0; i < 4; ++i)
    in.cast.push_back({synthetic_poster(185, 278, 10 + i), "بازیگر " + std::to_string(i)});
  in.site_caption = "quorvel.example";
  return in;
}

// The source is built once before the loop, so the time covers the resize and the allocation of
// its result, not the drawing of the picture.
void resize_case(benchmark::State& state, int sw, int sh, int dw, int dh) {
  const KernelChoice choice(state);
  const QImage source = synthetic_poster(sw, sh, 1);
  for (auto _ : state) benchmark::DoNotOptimize(resize_lanczos(source, dw, dh));
}

// The source has the size of the strip cropped from poster 1 in darkened_background_case. It grows
// 4 times in width but about 4.6 times in height, so the two directions use different scales.
void BM_Imaging_ResizeBackground(benchmark::State& s) { resize_case(s, 500, 325, 2000, 1500); }
void BM_Imaging_ResizeSecondPoster(benchmark::State& s) { resize_case(s, 500, 750, 650, 975); }
void BM_Imaging_ResizeThumbnail(benchmark::State& s) { resize_case(s, 500, 750, 220, 330); }
// Width shrinks to about 0.43 and height to about 0.29: the square target does not keep the
// photo's proportions.
void BM_Imaging_ResizeCastPhoto(benchmark::State& s) { resize_case(s, 185, 278, 80, 80); }

// The composite's first step: the centre of poster 1 enlarged into the
// canvas and darkened as it is written, leaving out what covered hides.
void darkened_background_case(benchmark::State& state, std::span<const QRect> covered) {
  const KernelChoice choice(state);
  // 532 x 782 is a 500 x 750 poster with a 16 pixel border on each side.
  const QImage poster1 = synthetic_poster(532, 782, 1);
  QImage framed(2024, 1524, QImage::Format_RGB32);
  // The canvas is a view into framed, not a copy: it starts 12 rows down and 48 bytes (12 pixels
  // of 4 bytes) in, and keeps framed's row stride so that rows line up. That leaves a 12 pixel
  // margin all round. It owns no memory, so framed must outlive it and keep its buffer.
  QImage canvas(framed.bits() + 12 * framed.bytesPerLine() + 48, 2000, 1500, framed.bytesPerLine(),
                QImage::Format_RGB32);
  for (auto _ : state) {
    // The crop skips the 16 pixel border and centres 325 rows in the 750 inside it: (750 - 325) /
    // 2 = 212, plus 16 is 228. Black at alpha 180 leaves (255 - 180) / 255, about 29 percent, of
    // the brightness.
    resize_lanczos_into(crop(poster1, QRect(16, 228, 500, 325)), canvas, {0, 0, 0, 180}, covered);
    benchmark::DoNotOptimize(framed.constBits());
  }
}

// An empty list of covered rectangles means that the whole canvas is written.
void BM_Imaging_DarkenedBackground(benchmark::State& state) { darkened_background_case(state, {}); }

// As the composite draws it: without what the second poster and five
// thumbnails cover.
void BM_Imaging_DarkenedBackgroundUncovered(benchmark::State& state) {
  // The poster is pasted at x 1300, 650 wide, with corners of radius 20 through which the
  // background shows. Only the columns clear of those corners count as covered: 1300 + 20 = 1320,
  // and 650 - 40 = 610 wide, at full height.
  std::vector<QRect> covered = {QRect(1320, 50, 610, 975)};
  // The same inset for the thumbnails: each is 236 wide, so 236 - 40 = 196 columns are covered,
  // the first from 370.
  for (int i = 0; i < 5; ++i) covered.emplace_back(350 + 266 * i + 20, 1055, 196, 346);
  darkened_background_case(state, covered);
}

// The same in two passes, as a resize and then an overlay of the canvas.
void BM_Imaging_BackgroundThenOverlay(benchmark::State& state) {
  const KernelChoice choice(state);
  const QImage poster1 = synthetic_poster(532, 782, 1);
  QImage canvas(2000, 1500, QImage::Format_RGB32);
  for (auto _ : state) {
    // Rewrites the whole canvas in each iteration, so the overlay below does not darken an already
    // darkened picture.
    resize_lanczos_into(crop(poster1, QRect(16, 228, 500, 325)), canvas);
    overlay_colour(canvas, {0, 0, 0, 180});
    benchmark::DoNotOptimize(canvas.constBits());
  }
}

// Every paste, outline and disc of the composite, on resized inputs: the
// second poster, both frames, five thumbnails, four cast photos, the frame.
void BM_Imaging_CompositeBlends(benchmark::State& state) {
  const QImage poster2 = synthetic_poster(650, 975, 2);
  // A border of 8 on each side turns 220 x 330 into 236 x 346, the size that thumb_mask is made
  // for.
  const QImage thumb = add_neon_border(synthetic_poster(220, 330, 3), 8, {255, 140, 0});
  const QImage photo = synthetic_poster(80, 80, 4);
  const QImage poster_mask = rounded_rect_mask(650, 975, 20), thumb_mask = rounded_rect_mask(236, 346, 20);
  const QImage disc = ellipse_mask(80, 80);
  QImage framed = synthetic_poster(2024, 1524, 5);
  QImage canvas(framed.bits() + 12 * framed.bytesPerLine() + 48, 2000, 1500, framed.bytesPerLine(),
                QImage::Format_RGB32);
  for (auto _ : state) {
    paste_with_mask(canvas, poster2, {1300, 50}, poster_mask);
    // Eighteen outlines one pixel wide, each a pixel further in, build up a thick frame: the
    // poster's left edge moves from x 1300 to 1317. QRect built from two points includes both
    // corners, so the first outline is 651 pixels wide, not 650.
    for (int k = 0; k < 18; ++k) {
      draw_rounded_rect_outline(canvas, QRect(QPoint(1300 + k, 50 + k), QPoint(1950 - k, 1025 - k)), 20, 1,
                                {100, 200, 255});
      draw_rounded_rect_outline(canvas, QRect(QPoint(10 + k, 50 + k), QPoint(1300 - k, 1025 - k)), 20, 1,
                                {100, 200, 255});
    }
    for (int i = 0; i < 5; ++i) {
      // The step of 266 is a thumbnail's 236 plus a gap of 30, so the five start at 350, 616, 882,
      // 1148 and 1414.
      const int x = 350 + 266 * i;
      paste_with_mask(canvas, thumb, {x, 1055}, thumb_mask);
      draw_rounded_rect_outline(canvas, QRect(QPoint(x, 1055), QPoint(x + 236, 1401)), 20, 3, {255, 140, 0});
    }
    for (int j = 0; j < 4; ++j) {
      const int x = 810 + 100 * j;
      // The translucent disc has to come before the photo; drawn after it, it would darken the
      // face.
      fill_ellipse_over(canvas, QRect(QPoint(x, 1380), QPoint(x + 80, 1460)), {0, 0, 0, 100});
      paste_with_mask(canvas, photo, {x, 1380}, disc);
    }
    // Painted on framed, not on canvas, because the 12 pixel frame lies in the margin outside the
    // view.
    paint_neon_frame(framed, 12, NEON_BLUE);
    benchmark::DoNotOptimize(framed.constBits());
  }
}

void BM_Imaging_ResizeLogo(benchmark::State& state) {
  use_repo_resources();
  // The result is dereferenced without a check, so the resource folder must be set first. Loading
  // and conversion stay outside the timing.
  const QImage logo = to_rgba(*load_image(logo_file()));
  for (auto _ : state) benchmark::DoNotOptimize(resize_lanczos(logo, 100, 100));
}

void BM_Imaging_BlurWholeLayer(benchmark::State& state) {
  const KernelChoice choice(state);
  QImage layer(2000, 1500, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels. A fully transparent layer also stays the same when
  // blurred in place, so each iteration gets equal input.
  layer.fill(Qt::transparent);
  for (auto _ : state) {
    gaussian_blur(layer, 2.0);
    benchmark::DoNotOptimize(layer.constBits());
  }
}

// The plane a fact line's shadow blurs: its box grown by 3 sigma + 1.
void BM_Imaging_BlurCaptionRegion(benchmark::State& state) {
  use_repo_resources();
  const Font font = Font::load(36);
  const TextMask mask = font.render(display_form("بازیگران: علی رضایی, مینا کریمی, Jean Dupont"));
  // With sigma 2 the margin is 3 * 2 + 1 = 7 pixels on each side, hence 14 in both directions.
  const int w = mask.box.width() + 14, h = mask.box.height() + 14;
  // Only the size comes from the text: the mask is not copied in, and the plane stays zero through
  // the repeated blurs.
  std::vector<std::uint8_t> plane(static_cast<size_t>(w) * h, 0);
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
  for (auto _ : state) {
    gaussian_blur_plane(plane.data(), w, h, w, 2.0);
    benchmark::DoNotOptimize(plane.data());
  }
}

void shadowed_summary_line(benchmark::State& state, ShadowLayer layer) {
  use_repo_resources();
  const Font font = Font::load(32);
  // The summary is wrapped first and only then is the chosen line put into display form. Just the
  // first line is drawn, so the wrapping must yield at least one.
  const auto lines = wrap_text(SUMMARY, font, 1260);
  const auto line = display_form(lines.front());
  QImage canvas = synthetic_poster(2000, 1500, 4);
  for (auto _ : state) {
    draw_text_with_soft_shadow(canvas, line, {1278 - static_cast<int>(font.width(line)), 600}, font,
                               {255, 255, 255}, {0, 0, 0, 60}, {2, 2}, 2, layer);
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
void BM_Imaging_ShadowedSummaryLine(benchmark::State& s) {
  shadowed_summary_line(s, ShadowLayer::reachable_region);
}
void BM_Imaging_ShadowedSummaryLineWholeCanvas(benchmark::State& s) {
  shadowed_summary_line(s, ShadowLayer::whole_canvas);
}

// Every text of the composite's column: fonts, shaping, layout, shadows.
void BM_Imaging_CompositeTextColumn(benchmark::State& state) {
  const KernelChoice choice(state);
  use_repo_resources();
  const auto info = sample_info_dict();
  QImage canvas = synthetic_poster(2000, 1500, 4);
  for (auto _ : state) {
    draw_info_column(canvas, info, SUMMARY);
    benchmark::DoNotOptimize(canvas.constBits());
  }
}

// The same column with texts too wide and long for the box: titles and facts
// shrink and wrap, a summary of some 2500 characters is fitted and cut.
void BM_Imaging_CompositeTextColumnLongTexts(benchmark::State& state) {
  use_repo_resources();
  auto info = sample_info_dict();
  info["عنوان"] =
      "نگهبان پیر فانوس دریایی و راز کشتی‌های گمشده در شب‌های طوفانی دریای شمال و بازگشت ناخدای "
      "فراموش‌شده";
  info["بازیگران"] =
      "Marguerite Bonham-Delacroix, Alexander Whitmore-Kingsley, Seraphina Castellanos-Reed, "
      "Maximilian Okonkwo-Hartley, Genevieve Larkspur-Montague";
  info["شرکت سازنده"] =
      "Northwind Lantern Pictures, Regency Harbour Entertainment, The Linwood Company, Twentieth "
      "Meridian Studios, Taurus Bay Film";
  // size() counts UTF-8 bytes, and Persian letters take two each, so 4800 bytes come to roughly
  // 2500 characters. Whole copies are appended, so the text ends somewhat past the limit.
  std::string summary;
  while (summary.size() < 4800) summary += std::string(SUMMARY) + " ";
  QImage canvas = synthetic_poster(2000, 1500, 4);
  for (auto _ : state) {
    draw_info_column(canvas, info, summary);
    benchmark::DoNotOptimize(canvas.constBits());
  }
}

void BM_Imaging_CompositeRender(benchmark::State& state) {
  // Built after the kernel choice but before the loop, so only the rendering is timed.
  const KernelChoice choice(state);
  const CompositeInputs in = sample_inputs();
  for (auto _ : state) benchmark::DoNotOptimize(render_composite_poster(in));
}

// encode_jpeg (TurboJPEG) and Qt's writer at the same quality and 4:2:0.
void BM_Imaging_JpegEncodeComposite(benchmark::State& state) {
  const QImage picture = render_composite_poster(sample_inputs());
  for (auto _ : state) benchmark::DoNotOptimize(encode_jpeg(picture));
  // Encodes once more after the loop, outside the timing, just to report the size beside the
  // speed.
  state.SetLabel(std::to_string(encode_jpeg(picture).size()) + " bytes");
}

QByteArray qt_writer_jpeg(const QImage& picture) {
  QByteArray bytes;
  // The buffer writes straight into bytes, so bytes has to be declared first and outlive it.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The format is named because a buffer has no file name from which the writer could tell it.
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(IMAGE_QUALITY);
  writer.write(picture);
  return bytes;
}

void BM_Imaging_JpegEncodeCompositeQtWriter(benchmark::State& state) {
  // The same inputs as in BM_Imaging_JpegEncodeComposite, so the times and byte counts in the
  // labels compare directly.
  const QImage picture = render_composite_poster(sample_inputs());
  for (auto _ : state) benchmark::DoNotOptimize(qt_writer_jpeg(picture));
  state.SetLabel(std::to_string(qt_writer_jpeg(picture).size()) + " bytes");
}

// The goal: decoded inputs to JPEG bytes.
void BM_Imaging_CompositeToJpeg(benchmark::State& state) {
  const KernelChoice choice(state);
  const CompositeInputs in = sample_inputs();
  for (auto _ : state) benchmark::DoNotOptimize(encode_jpeg(render_composite_poster(in)));
}

}  // namespace

// Both kernel paths where the kernels matter.
#define VIDOREL_BOTH_PATHS(name) \
  BENCHMARK(name)->ArgName("avx2")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)

// Benchmarks listed through this macro must read the argument through a KernelChoice; otherwise
// their two rows would measure the same thing.
VIDOREL_BOTH_PATHS(BM_Imaging_ResizeBackground);
VIDOREL_BOTH_PATHS(BM_Imaging_DarkenedBackground);
VIDOREL_BOTH_PATHS(BM_Imaging_DarkenedBackgroundUncovered);
VIDOREL_BOTH_PATHS(BM_Imaging_BackgroundThenOverlay);
VIDOREL_BOTH_PATHS(BM_Imaging_ResizeSecondPoster);
VIDOREL_BOTH_PATHS(BM_Imaging_ResizeThumbnail);
VIDOREL_BOTH_PATHS(BM_Imaging_ResizeCastPhoto);
// Registered without an argument, so its function must not create a KernelChoice, which would read
// an argument that is not there. The same goes for the other plain BENCHMARK lines below.
BENCHMARK(BM_Imaging_ResizeLogo)->Unit(benchmark::kMillisecond);
VIDOREL_BOTH_PATHS(BM_Imaging_BlurWholeLayer);
BENCHMARK(BM_Imaging_BlurCaptionRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Imaging_ShadowedSummaryLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Imaging_ShadowedSummaryLineWholeCanvas)->Unit(benchmark::kMillisecond);
VIDOREL_BOTH_PATHS(BM_Imaging_CompositeTextColumn);
BENCHMARK(BM_Imaging_CompositeTextColumnLongTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Imaging_CompositeBlends)->Unit(benchmark::kMillisecond);
VIDOREL_BOTH_PATHS(BM_Imaging_CompositeRender);
BENCHMARK(BM_Imaging_JpegEncodeComposite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Imaging_JpegEncodeCompositeQtWriter)->Unit(benchmark::kMillisecond);
VIDOREL_BOTH_PATHS(BM_Imaging_CompositeToJpeg);
