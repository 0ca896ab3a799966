/*
 * Builds the composite poster picture from two posters, the film's facts and two strips of small
 * pictures, and saves it as a JPEG. The strips are fetched in parallel, from a prefetch where it
 * holds the answer, and gathered with the texts into one set of inputs. The renderer then paints
 * in a fixed order, from the background to the outer frame, straight into one pixel buffer, so a
 * later step covers an earlier one. Helpers work on views into that buffer, which hold only while
 * it is neither copied nor released. A strip picture that fails is logged and left out, while a
 * failure in drawing, encoding or writing ends the work with an exception.
 */
#include "imaging/composite_poster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "common/atomic_file.h"
#include "common/install_config.h"
#include "common/log.h"
#include "common/paths.h"
#include "imaging/composite_text.h"
#include "imaging/decorations.h"
#include "imaging/image_fetch.h"
#include "imaging/image_prefetch.h"
#include "imaging/persian_text.h"
#include "imaging/poster_store.h"
#include "imaging/raster.h"
#include "settings/proxy_settings.h"

namespace vidorel::imaging {
namespace {

// A thumbnail with its frame is 236 × 346, so five with their gaps take 5 × 236 + 4 × 30 = 1300 of
// the 2000 columns.
constexpr int THUMB_W = 220, THUMB_H = 330, THUMB_FRAME = 8, THUMB_Y = 1055, THUMB_GAP = 30;
// The cast row starts at 1380, while framed thumbnails reach down to row 1400, so the cast has to
// be drawn after them.
constexpr int CAST_SIZE = 80, CAST_Y = 1380, CAST_GAP = 20;
const QRect LOGO_AREA(60, 60, 100, 100);
// Covers columns 1300 to 1949 and rows 50 to 1024; the frame coordinates in the renderer repeat
// these numbers and must change with them.
const QRect POSTER2_AREA(1300, 50, 650, 975);
constexpr Rgb FRAME_BASE{100, 200, 255};

constexpr Rgb THUMB_COLOURS[] = {{255, 140, 0}, {128, 0, 255}, {255, 0, 80}, {255, 220, 0}, {0, 150, 255}};
constexpr Rgb SITE_ACCENTS[] = {{150, 200, 255}, {200, 150, 255}, {150, 255, 150}, {255, 255, 150}};
constexpr Rgb SYSTEM_ACCENTS[] = {{255, 180, 180}, {255, 200, 150}, {255, 220, 150}, {255, 150, 150}};

// Rounds down for negative values too, where plain integer division rounds towards zero: -3 / 2
// gives -2, not -1. Centring gives a negative offset when a poster is smaller than the piece cut
// from it.
int floor_div(int a, int b) { return static_cast<int>(std::floor(static_cast<double>(a) / b)); }

// Colour of the k-th of the 18 frame outlines: full, then two fading ramps.
Rgb frame_colour(int k) {
  // Outlines 0 to 5 keep the full colour. From 6 to 11 f falls from 125 to about 21, then it
  // starts again at 100 for 12 and ends near 17. At k = 6 the base {100, 200, 255} becomes {49,
  // 98, 125}.
  double f = 255.0;
  if (k >= 12)
    f = 100.0 * (1.0 - (k - 12) / 6.0);
  else if (k >= 6)
    f = 250.0 * (1.0 - k / 12.0);
  auto scale = [f](std::uint8_t c) { return static_cast<std::uint8_t>(c * f / 255.0); };
  return {scale(FRAME_BASE.r), scale(FRAME_BASE.g), scale(FRAME_BASE.b)};
}

// Both corner points belong to the frame, as a QRect made from two points includes them: 1300 to
// 1950 is 651 pixels wide.
void draw_frame(QImage& canvas, int x0, int y0, int x1, int y1) {
  std::array<Rgb, 18> colours;
  for (int k = 0; k < 18; ++k) colours[k] = frame_colour(k);
  draw_nested_outlines(canvas, QRect(QPoint(x0, y0), QPoint(x1, y1)), 20, colours);
}

// A line of text ready to draw. The accents are a view, so they must point at colours that outlive
// the caption, as the constant tables above do.
struct Caption {
  std::u32string display;
  QPoint at;
  std::span<const Rgb> accents;
};

// The site address and the program's name beside the logo; without a site
// address the second moves up into its place.
std::vector<Caption> captions(const std::optional<std::string>& site_caption) {
  std::vector<Caption> out;
  int y = 70;
  // An empty address counts as none, so no blank line is left above the program's name.
  if (site_caption && !site_caption->empty()) {
    out.push_back({display_form(*site_caption), {180, y}, SITE_ACCENTS});
    y = 120;
  }
  out.push_back({display_form(SYSTEM_CAPTION), {180, y}, SYSTEM_ACCENTS});
  return out;
}

// Counts failed slots as well, so a picture that did not arrive leaves a gap and does not shift
// the others.
int thumbnail_count(const CompositeInputs& in) {
  return std::min<int>(MAX_THUMBNAILS, static_cast<int>(in.thumbnails.size()));
}

// The left edge of each thumbnail slot, the strip centred.
int thumbnail_x(int count, int i) {
  // For five slots the strip starts at (2000 - 1300) / 2 = 350 and the second slot at 350 + 266 =
  // 616; a single slot starts at 882.
  const int framed_w = THUMB_W + 2 * THUMB_FRAME;
  const int start = floor_div(COMPOSITE_WIDTH - (framed_w * count + THUMB_GAP * (count - 1)), 2);
  return start + (framed_w + THUMB_GAP) * i;
}

// Where the background never shows: the second poster and each thumbnail
// drawn, less the columns their rounded corners cut.
std::vector<QRect> covered_background(const CompositeInputs& in) {
  // Must not be smaller than the corner radius the pictures are drawn with, also 20, or background
  // that shows at the corners would be listed as hidden.
  constexpr int CORNER = 20;
  std::vector<QRect> covered = {QRect(QPoint(POSTER2_AREA.left() + CORNER, POSTER2_AREA.top()),
                                      QPoint(POSTER2_AREA.right() - CORNER, POSTER2_AREA.bottom()))};
  const int n = thumbnail_count(in);
  for (int i = 0; i < n; ++i)
    if (in.thumbnails[i] && !in.thumbnails[i]->isNull()) {
      const int x = thumbnail_x(n, i);
      // The right and bottom edges are inclusive, hence the - 1: a slot at x = 350 ends at column
      // 585, so columns 370 to 565 are listed.
      covered.emplace_back(QPoint(x + CORNER, THUMB_Y), QPoint(x + THUMB_W + 2 * THUMB_FRAME - 1 - CORNER,
                                                               THUMB_Y + THUMB_H + 2 * THUMB_FRAME - 1));
    }
  return covered;
}

// A view on the pixels of area, which lies inside canvas.
QImage view_of(QImage& canvas, const QRect& area) {
  // Borrows the memory of canvas at 4 bytes a pixel and keeps its line length, so drawing into the
  // view changes canvas. The view must not outlive those pixels or be copied before it is written
  // to, since QImage would then detach and write to a private copy.
  return QImage(canvas.bits() + area.top() * canvas.bytesPerLine() + 4 * area.left(), area.width(),
                area.height(), canvas.bytesPerLine(), canvas.format());
}

// What lies under the corners of a rounded rectangle, put back after the
// rectangle is drawn square: the same as drawing it through a rounded mask,
// without the copies the mask's paste needs.
class RoundedCorners {
 public:
  // Has to be made before anything is drawn in area, as it copies the first and last radius rows
  // as they are now. The area must be at least two radii tall.
  RoundedCorners(const QImage& canvas, const QRect& area, int radius)
      : area_(area),
        radius_(radius),
        // Only the corner rows are read: a mask two radii tall has them all.
        mask_(rounded_rect_mask(area.width(), 2 * radius, radius)),
        top_(canvas.copy(area.left(), area.top(), area.width(), radius)),
        bottom_(canvas.copy(area.left(), area.bottom() + 1 - radius, area.width(), radius)) {}

  // Only the first and last radius rows have pixels outside the corners.
  void put_back(QImage& canvas) const {
    // The mask is shorter than the area, so the bottom rows have one index in the mask and another
    // on the canvas. With radius 20 and height 975, k = 0 restores mask row 20 at row 955 of the
    // area.
    for (int k = 0; k < radius_; ++k) {
      put_back_row(canvas, top_, k, k, k);
      put_back_row(canvas, bottom_, k, radius_ + k, area_.height() - radius_ + k);
    }
  }

 private:
  void put_back_row(QImage& canvas, const QImage& kept, int kept_row, int mask_row, int y) const {
    // The mask has one byte a pixel, and only pixels where it is zero get their old colour back.
    // The canvas and the kept rows are read as 32-bit pixels, so the canvas must have such a
    // format.
    const std::uint8_t* inside = mask_.constScanLine(mask_row);
    const auto* in = reinterpret_cast<const QRgb*>(kept.constScanLine(kept_row));
    auto* out = reinterpret_cast<QRgb*>(canvas.scanLine(area_.top() + y)) + area_.left();
    for (int x = 0; x < area_.width(); ++x)
      if (!inside[x]) out[x] = in[x];
  }

  QRect area_;
  int radius_;
  QImage mask_, top_, bottom_;
};

// The picture resampled straight into area with rounded corners; a
// translucent one still goes through the mask's paste and its conversions.
void draw_rounded_picture(QImage& canvas, const QImage& picture, const QRect& area, int radius) {
  if (picture.hasAlphaChannel()) {
    paste_with_mask(canvas, resize_lanczos(picture, area.width(), area.height()), area.topLeft(),
                    rounded_rect_mask(area.width(), area.height(), radius));
    return;
  }
  // The order matters: the resize fills the whole square area, so the corners are kept before it
  // and restored after it.
  const RoundedCorners corners(canvas, area, radius);
  QImage target = view_of(canvas, area);
  resize_lanczos_into(picture, target);
  corners.put_back(canvas);
}

// A thumbnail in its neon border, as add_neon_border frames it, with rounded
// corners; an empty or translucent picture takes add_neon_border itself.
void draw_thumbnail(QImage& canvas, const QImage& picture, const QRect& framed, int radius, Rgb colour) {
  if (picture.isNull() || picture.hasAlphaChannel()) {
    paste_with_mask(canvas, add_neon_border(resize_lanczos(picture, THUMB_W, THUMB_H), THUMB_FRAME, colour),
                    framed.topLeft(), rounded_rect_mask(framed.width(), framed.height(), radius));
    return;
  }
  // Kept for the framed area, not the picture alone, because it is the border that reaches the
  // rounded corners.
  const RoundedCorners corners(canvas, framed, radius);
  // The frame's 8 pixels off each side leave exactly THUMB_W × THUMB_H for the picture.
  QImage inner = view_of(canvas, framed.adjusted(THUMB_FRAME, THUMB_FRAME, -THUMB_FRAME, -THUMB_FRAME));
  resize_lanczos_into(picture, inner);
  QImage border = view_of(canvas, framed);
  paint_neon_frame(border, THUMB_FRAME, colour);
  corners.put_back(canvas);
}

// Accepts one slash followed by a plain file name, since the result is appended to the image
// address: "/abc.jpg" passes, while "/", "/a/b.jpg", "/a?b" and "/a..b" do not.
bool safe_profile_path(const std::string& path) {
  if (path.size() < 2 || path[0] != '/' || path.find("..") != std::string::npos) return false;
  return std::all_of(path.begin() + 1, path.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

bool http_address(const std::string& url) {
  return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

// The logo at its size on the composite, decoded and scaled once per process
// (again when the file changes); empty without a readable logo.
QImage scaled_logo() {
  struct Kept {
    std::filesystem::path file;
    std::filesystem::file_time_type written{};
    QImage image;
  };
  // Shared by all callers; the mutex guards kept and is not held while the logo is decoded. Two
  // threads may therefore both decode it at first, and the later one's result stays.
  static std::mutex mutex;
  static Kept kept;
  const auto file = logo_file();
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(file, ec);
  // Without a file time there is no logo to draw; what was kept before stays untouched.
  if (ec) return {};
  {
    std::lock_guard lock(mutex);
    if (kept.file == file && kept.written == written) return kept.image;
  }
  // Stays null when the file cannot be decoded. That null is kept too, so a broken logo is not
  // tried again until its path or write time changes.
  QImage scaled;
  if (auto image = load_image(file))
    scaled = resize_lanczos(to_rgba(*image), LOGO_AREA.width(), LOGO_AREA.height());
  std::lock_guard lock(mutex);
  kept = {file, written, scaled};
  return scaled;
}

// Keeps transparency only where the picture has it, because the drawing functions above choose
// their path by the alpha channel.
QImage decoded_colour(const QImage& image) {
  return image.hasAlphaChannel() ? to_rgba(image) : to_rgb(image);
}

}  // namespace

QImage render_composite_poster(const CompositeInputs& in) {
  if (in.poster1.isNull() || in.poster2.isNull()) throw std::invalid_argument("a poster image is empty");
  const int F = COMPOSITE_FRAME;
  // This image owns the pixels, and canvas below only borrows them, offset by the frame's width.
  // Copying framed before the drawing is done could make a later write detach it from canvas. The
  // memory starts out uninitialised, so the background has to fill whatever no later step paints.
  QImage framed(COMPOSITE_WIDTH + 2 * F, COMPOSITE_HEIGHT + 2 * F, QImage::Format_RGB32);
  if (framed.isNull()) throw std::runtime_error("out of memory");
  // Drawn straight into the framed picture so the frame step copies nothing.
  QImage canvas(framed.bits() + F * framed.bytesPerLine() + 4 * F, COMPOSITE_WIDTH, COMPOSITE_HEIGHT,
                framed.bytesPerLine(), QImage::Format_RGB32);

  // 1. Background: the centre of poster 1, enlarged and darkened.
  const QRect centre(floor_div(in.poster1.width() - 500, 2), floor_div(in.poster1.height() - 325, 2), 500,
                     325);
  // A 1000 × 1500 poster gives the piece at (250, 587). Its 500 × 325 pixels fill 2000 × 1500, so
  // it is stretched a little more in height than in width. The list of covered areas relies on the
  // poster and thumbnails being drawn afterwards.
  resize_lanczos_into(crop(in.poster1, centre), canvas, {0, 0, 0, 180}, covered_background(in));

  // 2–4. Second poster with rounded corners, both frames.
  draw_rounded_picture(canvas, in.poster2, POSTER2_AREA, 20);
  // Drawn after the poster, so that the outlines lie over its edge. The second frame surrounds the
  // text column and shares column 1300 with this one.
  draw_frame(canvas, 1300, 50, 1950, 1025);
  draw_frame(canvas, 10, 50, 1300, 1025);

  // 5–7. Title, facts, summary, clear of the logo and captions drawn next.
  const Font caption_font = Font::load(32);
  // Worked out before the text although drawn after it, because the text column needs the
  // captions' boxes to keep clear of them.
  const auto caption_lines = captions(in.site_caption);
  TextArea area;
  area.keep_off.push_back(LOGO_AREA);
  for (const auto& caption : caption_lines) {
    // The outline reaches one pixel past the text.
    const QRect box = caption_font.render(caption.display).box;
    if (!box.isEmpty()) area.keep_off.push_back(box.translated(caption.at).adjusted(-1, -1, 1, 1));
  }
  draw_info_column(canvas, in.info_dict, in.summary, area);

  // 8–9. Logo and captions.
  if (const QImage logo = scaled_logo(); !logo.isNull()) paste_over(canvas, logo, LOGO_AREA.topLeft());
  for (const auto& caption : caption_lines)
    draw_outlined_caption(canvas, caption.display, caption.at, caption_font, pick_accent(caption.accents),
                          {255, 255, 255});

  // 10. Thumbnail strip, centred; a failed slot stays empty.
  const int n = thumbnail_count(in);
  if (n > 0) {
    const int framed_w = THUMB_W + 2 * THUMB_FRAME, framed_h = THUMB_H + 2 * THUMB_FRAME;
    for (int i = 0; i < n; ++i) {
      // The slot's x comes from its index, so skipping it leaves its place free and keeps the
      // colours of the others.
      if (!in.thumbnails[i]) continue;
      const int x = thumbnail_x(n, i);
      const Rgb colour = THUMB_COLOURS[i % 5];
      draw_thumbnail(canvas, *in.thumbnails[i], QRect(x, THUMB_Y, framed_w, framed_h), 20, colour);
      // The outline's corners are inclusive and so reach one pixel past the framed picture on the
      // right and at the bottom: column 586 for a slot that ends at 585.
      draw_rounded_rect_outline(canvas, QRect(QPoint(x, THUMB_Y), QPoint(x + framed_w, THUMB_Y + framed_h)),
                                20, 3, colour);
    }
  }

  // 11. Cast strip, closed up over the photos kept.
  const int m = std::min<int>(MAX_CAST, static_cast<int>(in.cast.size()));
  if (m > 0) {
    FontSizes name_fonts;
    // Centred over the photos present: four take 380 pixels and start at 810, a single one starts
    // at 960.
    const int start = floor_div(COMPOSITE_WIDTH - (CAST_SIZE * m + CAST_GAP * (m - 1)), 2);
    const QImage disc = ellipse_mask(CAST_SIZE, CAST_SIZE);
    for (int j = 0; j < m; ++j) {
      const int x = start + (CAST_SIZE + CAST_GAP) * j;
      // A translucent dark disc goes under the photo first, one pixel larger to the right and
      // below.
      fill_ellipse_over(canvas, QRect(QPoint(x, CAST_Y), QPoint(x + CAST_SIZE, CAST_Y + CAST_SIZE)),
                        {0, 0, 0, 100});
      paste_with_mask(canvas, resize_lanczos(in.cast[j].photo, CAST_SIZE, CAST_SIZE), {x, CAST_Y}, disc);
      draw_cast_name(canvas, in.cast[j].name, x, name_fonts);
    }
  }

  // 12. The final frame around the canvas already in place.
  paint_neon_frame(framed, F, NEON_BLUE);
  return framed;
}

namespace {

// Used by the prefetch and the direct fetch alike, so a picture gets the same time limit on either
// way.
constexpr std::chrono::seconds THUMBNAIL_TIMEOUT{15};
constexpr std::chrono::seconds CAST_PHOTO_TIMEOUT{10};

common::HttpResponse fetch_strip_image(const char* step, const std::string& url, std::chrono::seconds timeout,
                                       const common::ProxyChoice& proxy, ImagePrefetch* prefetch) {
  // Without a prefetch, or when it has no answer under this step and address, the picture is
  // fetched here and now.
  if (prefetch)
    if (auto answer = prefetch->take(ImagePrefetch::key(step, url))) return std::move(*answer);
  return fetch_url(url, timeout, proxy);
}

// A strip picture with the posters' attempts, the prefetch's answer first.
FetchedPicture fetch_strip_picture(const char* step, const std::string& url, std::chrono::seconds timeout,
                                   const common::ProxyChoice& proxy, ImagePrefetch* prefetch) {
  // Only the first attempt may use the prefetched answer; a retry goes to the network, since that
  // answer has already proved unusable.
  return fetch_picture_with_attempts(
      [&](int attempt) {
        return attempt == 1 ? fetch_strip_image(step, url, timeout, proxy, prefetch)
                            : fetch_url(url, timeout, proxy);
      },
      1024);
}

// The photo address of a cast entry; empty when it has none, throws when its
// path is not a plain image path.
std::string cast_photo_url(const Json& entry) {
  // An entry without a usable path is no error and gives an empty address, whereas an odd path
  // throws. With "/abc.jpg" the result is the configured base followed by "/t/p/w185/abc.jpg".
  if (!entry.is_object()) return {};
  const Json profile = entry.value("profile_path", Json());
  if (!profile.is_string() || profile.get_ref<const std::string&>().empty()) return {};
  const std::string path = profile.get<std::string>();
  if (!safe_profile_path(path)) throw std::runtime_error("unexpected profile path " + path);
  return common::install_config().tmdb_image_base + "/t/p/w185" + path;
}

// Points into credits_data without copying, so the result is valid only as long as that object
// lives unchanged. The key is checked first because operator[] on a constant object requires it to
// exist.
const Json* cast_list(const Json& credits_data) {
  if (!credits_data.is_object() || !credits_data.contains("cast") || !credits_data["cast"].is_array())
    return nullptr;
  return &credits_data["cast"];
}

}  // namespace

std::vector<std::optional<QImage>> fetch_thumbnails(const std::vector<std::string>& urls,
                                                    const common::ProxyChoice& proxy, ImagePrefetch* prefetch,
                                                    std::vector<std::string>* missing) {
  const size_t n = std::min<size_t>(MAX_THUMBNAILS, urls.size());
  // Sized before the workers start, so each writes only to the element of its own index and needs
  // no lock.
  std::vector<std::optional<QImage>> thumbs(n);
  if (n == 0) return thumbs;
  std::vector<DeferredLog> logs(n);
  run_parallel(n, MAX_PARALLEL_FETCHES, [&](size_t i) {
    // Caught inside the worker, so one bad address or picture costs its own slot and not the
    // others.
    try {
      if (!http_address(urls[i])) throw std::runtime_error("not a web address: " + urls[i]);
      const auto picture = fetch_strip_picture("thumbnail", urls[i], THUMBNAIL_TIMEOUT, proxy, prefetch);
      if (picture.too_small) {
        logs[i].add(common::LogLevel::warning, "پوستر کوچک دریافتی خیلی کوچک یا خالی است.");
        return;
      }
      if (!picture.image) throw std::runtime_error(picture.reason.empty() ? "not an image" : picture.reason);
      thumbs[i] = decoded_colour(*picture.image);
    } catch (const std::exception& e) {
      logs[i].add(common::LogLevel::error, std::string("خطا در باز کردن یا تبدیل عکس کوچک: ") + e.what());
    }
  });
  // Written only after the parallel run, which puts the lines in slot order whatever order the
  // fetches ended in.
  for (const auto& log : logs) log.flush();
  if (missing)
    for (size_t i = 0; i < n; ++i)
      if (!thumbs[i]) missing->push_back("پوستر کوچک " + std::to_string(i + 1) + " پوستر ترکیبی");
  return thumbs;
}

std::vector<CastPhoto> fetch_cast_photos(const Json& credits_data, const common::ProxyChoice& proxy,
                                         ImagePrefetch* prefetch, std::vector<std::string>* missing) {
  std::vector<CastPhoto> kept;
  const Json* cast = cast_list(credits_data);
  if (!cast) return kept;
  // The limit applies before photos are looked at: when one of the first four has none, the fifth
  // member does not move up.
  const size_t n = std::min<size_t>(MAX_CAST, cast->size());
  if (n == 0) return kept;
  std::vector<std::optional<CastPhoto>> photos(n);
  // Tells a photo that failed from one that was never there. It is char and not bool because
  // vector<bool> packs its elements into shared bytes, which parallel writes would corrupt. Only
  // object entries can be marked, as others give an empty address, so reading the name by key
  // below does not throw.
  std::vector<char> failed(n, 0);
  std::vector<DeferredLog> logs(n);
  run_parallel(n, MAX_PARALLEL_FETCHES, [&](size_t i) {
    const Json& entry = (*cast)[i];
    const std::string name = entry.is_object() && entry.value("name", Json()).is_string()
                                 ? entry["name"].get<std::string>()
                                 : std::string();
    try {
      const std::string url = cast_photo_url(entry);
      // A member without a photo is neither drawn nor reported as missing.
      if (url.empty()) return;
      const auto picture = fetch_strip_picture("cast", url, CAST_PHOTO_TIMEOUT, proxy, prefetch);
      if (picture.too_small) {
        failed[i] = 1;  // dropped without a line, but still missing
        return;
      }
      if (!picture.image) throw std::runtime_error(picture.reason.empty() ? "not an image" : picture.reason);
      photos[i] = CastPhoto{decoded_colour(*picture.image), name};
    } catch (const std::exception& e) {
      failed[i] = 1;
      logs[i].add(common::LogLevel::error, "خطا در دریافت عکس بازیگر " + name + ": " + e.what());
    }
  });
  for (const auto& log : logs) log.flush();
  if (missing)
    for (size_t i = 0; i < n; ++i)
      if (failed[i])
        missing->push_back("عکس بازیگر " + std::string((*cast)[i].value("name", Json("")).is_string()
                                                           ? (*cast)[i]["name"].get<std::string>()
                                                           : std::string()));
  // Closes the gaps but keeps the order: if the second of four has no photo, the first, third and
  // fourth are returned, each with its own name.
  for (auto& photo : photos)
    if (photo) kept.push_back(std::move(*photo));
  return kept;
}

// Step names, addresses and limits must match those of the two fetch functions, or their lookup
// would miss and the picture would be fetched twice.
void prefetch_strips(ImagePrefetch& prefetch, const std::vector<std::string>& urls, const Json& credits_data,
                     const common::ProxyChoice& proxy) {
  for (size_t i = 0; i < std::min<size_t>(MAX_THUMBNAILS, urls.size()); ++i) {
    if (!http_address(urls[i])) continue;
    // The address and proxy are captured by value, as the fetch may still run after this function
    // has returned.
    prefetch.add(ImagePrefetch::key("thumbnail", urls[i]),
                 [url = urls[i], proxy] { return fetch_url(url, THUMBNAIL_TIMEOUT, proxy); });
  }
  const Json* cast = cast_list(credits_data);
  if (!cast) return;
  for (size_t i = 0; i < std::min<size_t>(MAX_CAST, cast->size()); ++i) {
    std::string url;
    try {
      url = cast_photo_url((*cast)[i]);
    } catch (const std::exception&) {
      continue;  // refused again, and reported, when the strip is drawn
    }
    if (url.empty()) continue;
    prefetch.add(ImagePrefetch::key("cast", url),
                 [url, proxy] { return fetch_url(url, CAST_PHOTO_TIMEOUT, proxy); });
  }
}

QImage create_composite_poster(const QImage& poster1_img, const QImage& poster2_img, const Json& info_dict,
                               const std::string& summary, const std::filesystem::path& output_path,
                               const std::vector<std::string>& extra_posters_urls, const Json& credits_data,
                               ImagePrefetch* prefetch, std::vector<std::string>* missing) {
  CompositeInputs inputs;
  inputs.poster1 = poster1_img;
  inputs.poster2 = poster2_img;
  // The drawing code reads facts by key, which throws on anything but an object; an empty object
  // simply yields no facts.
  inputs.info_dict = info_dict.is_object() ? info_dict : Json::object();
  inputs.summary = summary;
  inputs.site_caption = publisher_caption();
  // Read once, so both strips use the same proxy even if the settings change in between.
  const auto proxy = settings::user_proxy();
  inputs.thumbnails = fetch_thumbnails(extra_posters_urls, proxy, prefetch, missing);
  inputs.cast = fetch_cast_photos(credits_data, proxy, prefetch, missing);
  QImage image = render_composite_poster(inputs);
  // Encoded in memory before the output is touched, so a failure in drawing or encoding leaves a
  // file already at output_path as it was.
  const QByteArray encoded = encode_jpeg(image);
  if (encoded.isEmpty()) throw std::runtime_error("the composite could not be encoded");
  std::string error;
  if (!common::write_file_atomically(output_path, std::string_view(encoded.constData(), encoded.size()),
                                     &error)) {
    common::log_error("خطا در ذخیره پوستر ترکیبی: " + error + " | مسیر: " + common::path_utf8(output_path) +
                      " | حالت تصویر: RGB");
    // A type of its own lets the caller tell a failed write from a failed drawing.
    throw WriteError(error);
  }
  return image;
}

}  // namespace vidorel::imaging
