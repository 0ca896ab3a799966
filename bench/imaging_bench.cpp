// The composite poster's hot paths. Run on one core, e.g.
//   taskset -c 0 vidorel-bench --benchmark_filter=Imaging
#include <benchmark/benchmark.h>

#include <cmath>

#include "composite_poster.h"
#include "decorations.h"
#include "persian_text.h"
#include "raster.h"
#include "resources.h"

namespace {

using namespace vidorel::imaging;

// A poster-like picture: smooth gradients with some fine texture.
QImage synthetic_poster(int w, int h, int seed) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int r = static_cast<int>(127 + 120 * std::sin((x + seed * 37) * 0.013) * std::cos(y * 0.009));
      const int g = (x * 255 / w + y / 3 + seed * 50) % 256;
      const int b = ((x ^ y) & 31) * 4 + 100;
      p[x] = qRgb(r, g, b);
    }
  }
  return image;
}

void use_repo_resources() { vidorel::common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources"); }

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
  in.poster1 =
      add_neon_border(add_logo_and_text(synthetic_poster(500, 750, 1), logo_file(), "quorvel.example"));
  in.poster2 = synthetic_poster(500, 750, 2);
  in.info_dict = sample_info_dict();
  in.summary = SUMMARY;
  for (int i = 0; i < 5; ++i) in.thumbnails.emplace_back(synthetic_poster(500, 750, 3 + i));
  for (int i = 0; i < 4; ++i)
    in.cast.push_back({synthetic_poster(185, 278, 10 + i), "بازیگر " + std::to_string(i)});
  in.site_caption = "quorvel.example";
  return in;
}

void resize_case(benchmark::State& state, int sw, int sh, int dw, int dh) {
  const QImage source = synthetic_poster(sw, sh, 1);
  for (auto _ : state) benchmark::DoNotOptimize(resize_lanczos(source, dw, dh));
}

void BM_Imaging_ResizeBackground(benchmark::State& s) { resize_case(s, 500, 325, 2000, 1500); }
void BM_Imaging_ResizeSecondPoster(benchmark::State& s) { resize_case(s, 500, 750, 650, 975); }
void BM_Imaging_ResizeThumbnail(benchmark::State& s) { resize_case(s, 500, 750, 220, 330); }
void BM_Imaging_ResizeCastPhoto(benchmark::State& s) { resize_case(s, 185, 278, 80, 80); }

void BM_Imaging_ResizeLogo(benchmark::State& state) {
  use_repo_resources();
  const QImage logo = to_rgba(*load_image(logo_file()));
  for (auto _ : state) benchmark::DoNotOptimize(resize_lanczos(logo, 100, 100));
}

void BM_Imaging_BlurWholeLayer(benchmark::State& state) {
  QImage layer(2000, 1500, QImage::Format_ARGB32_Premultiplied);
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
  const int w = mask.box.width() + 14, h = mask.box.height() + 14;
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
  use_repo_resources();
  const auto info = sample_info_dict();
  QImage canvas = synthetic_poster(2000, 1500, 4);
  for (auto _ : state) {
    draw_info_column(canvas, info, SUMMARY);
    benchmark::DoNotOptimize(canvas.constBits());
  }
}

void BM_Imaging_CompositeRender(benchmark::State& state) {
  const CompositeInputs in = sample_inputs();
  for (auto _ : state) benchmark::DoNotOptimize(render_composite_poster(in));
}

void BM_Imaging_JpegEncodeComposite(benchmark::State& state) {
  const QImage picture = render_composite_poster(sample_inputs());
  for (auto _ : state) benchmark::DoNotOptimize(encode_jpeg(picture));
}

// The goal: decoded inputs to JPEG bytes.
void BM_Imaging_CompositeToJpeg(benchmark::State& state) {
  const CompositeInputs in = sample_inputs();
  for (auto _ : state) benchmark::DoNotOptimize(encode_jpeg(render_composite_poster(in)));
}

}  // namespace

BENCHMARK(BM_Imaging_ResizeBackground)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Imaging_ResizeSecondPoster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Imaging_ResizeThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Imaging_ResizeCastPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Imaging_ResizeLogo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Imaging_BlurWholeLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Imaging_BlurCaptionRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Imaging_ShadowedSummaryLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Imaging_ShadowedSummaryLineWholeCanvas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Imaging_CompositeTextColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Imaging_CompositeRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Imaging_JpegEncodeComposite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Imaging_CompositeToJpeg)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
