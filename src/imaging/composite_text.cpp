#include "imaging/composite_text.h"

#include <QChar>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>

#include "common/text.h"
#include "metadata/info_labels.h"

namespace vidorel::imaging {
namespace {

constexpr int TEXT_TOP = 72;  // 50 + 12 + 10
constexpr int SUMMARY_WIDTH = 1260;
constexpr int KEEP_OFF_GAP = 12;  // between a line's ink and the logo or a caption
// A word longer than this is measured in pieces, so no text is laid out whole.
constexpr size_t LONGEST_WORD = 1024;
constexpr int CAST_SIZE = 80, CAST_NAME_Y = 1465;
// A name's ink stays within its photo's slot less 2 pixels on either side.
constexpr int NAME_LEFT = -8, NAME_RIGHT = CAST_SIZE + 7;

struct Style {
  int size;  // font size in pixels
  int step;  // y advance of a line at that size
  Rgba shadow;
  double blur;
  double least;   // the smallest share of size it shrinks to
  int max_lines;  // when wrapped
};

constexpr Style TITLE{48, 70, {0, 0, 0, 80}, 3, 0.8, 3};
constexpr Style FACT{36, 45, {0, 0, 0, 70}, 2, 0.8, 3};
constexpr Style HEADING{48, 60, {0, 0, 0, 80}, 3, 1.0, 1};
constexpr Style SUMMARY{32, 40, {0, 0, 0, 60}, 2, 0.75, 0};
constexpr int NAME_SIZE = 16;
constexpr double NAME_LEAST = 0.7;

struct FactRow {
  std::string_view label;
  std::string_view key;
};
constexpr FactRow FACT_ROWS[] = {
    {metadata::INFO_RATING, metadata::INFO_RATING},
    {metadata::INFO_VOTE_COUNT, metadata::INFO_VOTE_COUNT},
    {metadata::INFO_GENRES, metadata::INFO_GENRES},
    {metadata::INFO_LANGUAGE, metadata::INFO_LANGUAGE},
    {"کشور سازنده", metadata::INFO_COUNTRY},
    {"سال ساخت", metadata::INFO_YEAR},
    {metadata::INFO_BUDGET, metadata::INFO_BUDGET},
    {metadata::INFO_REVENUE, metadata::INFO_REVENUE},
    {metadata::INFO_DIRECTOR, metadata::INFO_DIRECTOR},
    {metadata::INFO_ACTORS, metadata::INFO_ACTORS},
    {metadata::INFO_PRODUCTION_COMPANY, metadata::INFO_PRODUCTION_COMPANY},
    {"مدت زمان", metadata::INFO_RUNTIME},
    {metadata::INFO_AGE_RATING, metadata::INFO_AGE_RATING},
    {metadata::INFO_WORLD_SALES, metadata::INFO_WORLD_SALES},
    {metadata::INFO_WEEK_SALES, metadata::INFO_WEEK_SALES},
};

int smallest_size(int size, double least) { return static_cast<int>(std::ceil(size * least - 1e-9)); }
int step_at(const Style& style, int size) {
  return static_cast<int>(std::lround(static_cast<double>(style.step) * size / style.size));
}

// The value as the line shows it; nothing for empty, zero, "-" or null.
std::optional<std::string> fact_text(const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) {
    const auto& s = value.get_ref<const std::string&>();
    if (s.empty() || s == "-") return std::nullopt;
    return s;
  }
  if (value.is_number()) {
    if (value.get<double>() == 0.0) return std::nullopt;
    return value.dump();
  }
  if (value.is_boolean()) return value.get<bool>() ? std::optional<std::string>("True") : std::nullopt;
  if (value.empty()) return std::nullopt;
  return value.dump();
}

// A line as it would be drawn, right-aligned at the area's right edge.
struct Line {
  std::string text;  // logical
  std::u32string display;
  int x = 0, y = 0;
  QRect ink;  // on the canvas
};

Line place(std::string text, const Font& font, int y, Direction direction, const TextArea& area) {
  Line line;
  line.display = display_form(text, direction);
  line.text = std::move(text);
  line.x = static_cast<int>(std::lround(area.right - font.width(line.display)));
  line.y = y;
  for (const auto& glyph : font.layout(line.display)) line.ink = line.ink.united(glyph.ink);
  line.ink.translate(line.x, y);
  return line;
}

int left_limit(const TextArea& area, int top, int bottom) {
  int left = area.left;
  for (const QRect& r : area.keep_off)
    if (r.top() <= bottom && r.bottom() >= top) left = std::max(left, r.right() + 1 + KEEP_OFF_GAP);
  return left;
}

bool fits_across(const Line& line, const TextArea& area) {
  return line.ink.isEmpty() || line.ink.left() >= left_limit(area, line.ink.top(), line.ink.bottom());
}
bool fits_down(const Line& line, const TextArea& area) {
  return line.ink.isEmpty() || (line.ink.top() >= area.top && line.ink.bottom() <= area.bottom);
}
bool fits(const Line& line, const TextArea& area) { return fits_across(line, area) && fits_down(line, area); }

void draw(QImage& canvas, const Line& line, const Font& font, const Style& style) {
  draw_text_with_soft_shadow(canvas, line.display, {line.x, line.y}, font, {255, 255, 255}, style.shadow,
                             {2, 2}, style.blur);
}

bool is_mark(char32_t c) {
  const auto category = QChar::category(c);
  return c >= 0x300 && (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing);
}

// The most code points of text that still fit (one at least, so that a line
// always takes something); a piece never ends just before a combining mark.
size_t fitting_prefix(std::u32string_view text, const std::function<bool(std::u32string_view)>& fits) {
  if (text.size() <= 1 || fits(text)) return text.size();
  size_t lo = 1, hi = text.size() - 1;  // lo: assumed to be taken; hi: the most that may fit
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (fits(text.substr(0, mid)))
      lo = mid;
    else
      hi = mid - 1;
  }
  while (lo > 1 && is_mark(text[lo])) --lo;
  return lo;
}

// The longest start of text that fits with "…" after it: cut after a word
// where whole words allow (by_words), else inside the text.
std::string cut_to_fit(std::string_view text, bool by_words,
                       const std::function<bool(const std::string&)>& fits) {
  const std::u32string chars = common::utf8_to_u32(common::strip_white_space(text));
  if (by_words) {
    for (size_t end = chars.size(); end > 0;) {
      const size_t space = chars.find_last_of(U" \t\n", end - 1);
      if (space == std::u32string::npos) break;
      const std::string candidate = with_ellipsis(common::u32_to_utf8(chars.substr(0, space)));
      if (fits(candidate)) return candidate;
      end = space;
    }
  }
  const size_t n = fitting_prefix(
      chars, [&](std::u32string_view p) { return fits(with_ellipsis(common::u32_to_utf8(p))); });
  return with_ellipsis(common::u32_to_utf8(chars.substr(0, n)));
}

std::vector<std::u32string> split_words(std::string_view text) {
  std::vector<std::u32string> words(1);
  for (char32_t c : common::utf8_to_u32(text)) {
    if (!common::is_unicode_space(c))
      words.back().push_back(c);
    else if (!words.back().empty())
      words.emplace_back();
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

std::u32string joined(const std::vector<std::u32string>& words, size_t from) {
  std::u32string out;
  for (size_t k = from; k < words.size(); ++k) out += (out.empty() ? U"" : U" ") + words[k];
  return out;
}

// Lines at most max_lines, each as full as fits at its own height; a word
// wider than a line is split, and the last line ends with "…" when text is left.
std::vector<Line> wrap_fitting(const std::string& text, const Font& font, int y, int step, int max_lines,
                               const TextArea& area) {
  const Direction direction = paragraph_direction(text);
  std::vector<std::u32string> words = split_words(text);
  std::vector<Line> lines;
  size_t next = 0;
  while (next < words.size() && static_cast<int>(lines.size()) < max_lines) {
    const int row = y + static_cast<int>(lines.size()) * step;
    auto line_of = [&](std::u32string_view s) {
      return place(common::u32_to_utf8(s), font, row, direction, area);
    };
    if (static_cast<int>(lines.size()) + 1 == max_lines) {
      Line whole = line_of(joined(words, next));
      if (!fits(whole, area)) {
        whole = place(cut_to_fit(whole.text, true,
                                 [&](const std::string& s) {
                                   return fits(place(s, font, row, direction, area), area);
                                 }),
                      font, row, direction, area);
      }
      if (fits_down(whole, area)) lines.push_back(std::move(whole));
      break;
    }
    std::u32string current;
    while (next < words.size()) {
      const std::u32string candidate = current.empty() ? words[next] : current + U' ' + words[next];
      if (!fits(line_of(candidate), area)) break;
      current = candidate;
      ++next;
    }
    if (current.empty()) {
      const std::u32string& word = words[next];
      const size_t n = fitting_prefix(word, [&](std::u32string_view p) { return fits(line_of(p), area); });
      current = word.substr(0, n);
      if (n < word.size())
        words[next] = word.substr(n);
      else
        ++next;
    }
    Line line = line_of(current);
    if (!fits_down(line, area)) break;
    lines.push_back(std::move(line));
  }
  return lines;
}

// One line at the style's size where it fits, else at the largest smaller
// size down to the least that fits, else wrapped at the least size. Gives
// the y below it.
int draw_fitted(QImage& canvas, FontSizes& fonts, const std::string& text, int y, const Style& style,
                const TextArea& area) {
  const Line full = place(text, fonts.at(style.size), y, Direction::automatic, area);
  if (fits(full, area)) {
    draw(canvas, full, fonts.at(style.size), style);
    return y + style.step;
  }
  const int least = smallest_size(style.size, style.least);
  auto at_size = [&](int size) { return place(text, fonts.at(size), y, Direction::automatic, area); };
  if (least < style.size && !full.ink.isEmpty()) {
    // Widths grow with the size, so the width asked for gives the first size to try.
    const int room = area.right - left_limit(area, full.ink.top(), full.ink.bottom());
    const double scale = static_cast<double>(room) / std::max(1, area.right - full.ink.left());
    int size = std::clamp(static_cast<int>(std::floor(style.size * scale)), least, style.size - 1);
    if (fits(at_size(size), area)) {
      while (size + 1 < style.size && fits(at_size(size + 1), area)) ++size;
    } else {
      while (size > least && !fits(at_size(size), area)) --size;
    }
    if (const Line line = at_size(size); fits(line, area)) {
      draw(canvas, line, fonts.at(size), style);
      return y + style.step;
    }
  }
  const int step = step_at(style, least);
  const auto lines = wrap_fitting(text, fonts.at(least), y, step, style.max_lines, area);
  for (const Line& line : lines) draw(canvas, line, fonts.at(least), style);
  return y + style.step + step * std::max(0, static_cast<int>(lines.size()) - 1);
}

// The words of a text one after the other, without reading ahead.
class WordCursor {
 public:
  explicit WordCursor(std::string_view text) : text_(text) {}

  // The next word (empty at the end) and the byte where it starts.
  std::string_view next(size_t& start) {
    size_t pos = pos_;
    while (pos < text_.size()) {
      size_t after = pos;
      if (!common::is_unicode_space(common::next_code_point(text_, after))) break;
      pos = after;
    }
    start = pos;
    while (pos < text_.size() && pos - start < LONGEST_WORD) {
      size_t after = pos;
      if (common::is_unicode_space(common::next_code_point(text_, after))) break;
      pos = after;
    }
    pos_ = pos;
    return text_.substr(start, pos - start);
  }
  void rewind(size_t to) { pos_ = to; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// At most max_bytes of text, ending between two code points.
std::string_view text_start(std::string_view text, size_t max_bytes) {
  size_t end = 0;
  while (end < text.size()) {
    size_t after = end;
    common::next_code_point(text, after);
    if (after > max_bytes) break;
    end = after;
  }
  return text.substr(0, end);
}

// The bytes of the first n code points.
size_t code_point_bytes(std::string_view text, size_t n) {
  size_t pos = 0;
  for (size_t k = 0; k < n && pos < text.size(); ++k) common::next_code_point(text, pos);
  return pos;
}

struct Taken {
  std::string_view word;
  size_t start;
};

std::string joined(const std::vector<Taken>& words) {
  std::string out;
  for (const auto& w : words) out.append(out.empty() ? "" : " ").append(w.word);
  return out;
}

struct SummaryFit {
  std::vector<Line> lines;
  size_t rest = 0;  // where the text left out starts
  bool complete = false;
};

// The summary's lines at one size, as far as the area holds them. Words are
// taken as the line breaker measures them (unshaped, each with a space, at
// most SUMMARY_WIDTH); a drawn line too wide gives its last words to the next.
SummaryFit fit_summary(std::string_view summary, const Font& font, int y, int step, const TextArea& area) {
  SummaryFit fit;
  WordCursor words(summary);
  const double space = font.width(U" ");
  for (int row = y;; row += step) {
    const int room = area.right - left_limit(area, row, row + step - 1);
    const double max_width = std::min<double>(SUMMARY_WIDTH, room + space);
    std::vector<Taken> taken;
    double width = 0;
    size_t start = 0;
    for (std::string_view word = words.next(start); !word.empty(); word = words.next(start)) {
      const double w = font.width(common::utf8_to_u32(word) + U" ");
      if (!taken.empty() && width + w > max_width) {
        words.rewind(start);
        break;
      }
      taken.push_back({word, start});
      width += w;
    }
    if (taken.empty()) {
      fit.complete = true;
      return fit;
    }
    Line line = place(joined(taken), font, row, Direction::automatic, area);
    while (taken.size() > 1 && !fits_across(line, area)) {
      words.rewind(taken.back().start);
      taken.pop_back();
      line = place(joined(taken), font, row, Direction::automatic, area);
    }
    if (!fits_across(line, area)) {
      const std::u32string word = common::utf8_to_u32(taken[0].word);
      const size_t n = fitting_prefix(word, [&](std::u32string_view p) {
        return fits_across(place(common::u32_to_utf8(p), font, row, Direction::automatic, area), area);
      });
      const std::string_view piece = taken[0].word.substr(0, code_point_bytes(taken[0].word, n));
      words.rewind(taken[0].start + piece.size());
      line = place(std::string(piece), font, row, Direction::automatic, area);
    }
    if (!fits_down(line, area)) {
      fit.rest = taken[0].start;
      return fit;
    }
    fit.lines.push_back(std::move(line));
  }
}

// The summary at the largest size, down to 75 %, at which all of it fits;
// else as much as fits at 75 %, its last line ending with "…".
void draw_summary(QImage& canvas, FontSizes& fonts, const std::string& summary, int y, const TextArea& area) {
  const int least = smallest_size(SUMMARY.size, SUMMARY.least);
  auto fit_at = [&](int size) {
    return fit_summary(summary, fonts.at(size), y, step_at(SUMMARY, size), area);
  };
  int size = SUMMARY.size;
  SummaryFit fit = fit_at(size);
  if (!fit.complete) {
    // The largest smaller size that holds it all, by halving: smaller
    // letters and steps hold more.
    SummaryFit at_least;
    int lo = least, hi = size - 1;
    size = -1;
    while (lo <= hi) {
      const int mid = (lo + hi) / 2;
      SummaryFit candidate = fit_at(mid);
      if (candidate.complete) {
        size = mid, fit = std::move(candidate);
        lo = mid + 1;
      } else {
        if (mid == least) at_least = std::move(candidate);
        hi = mid - 1;
      }
    }
    if (size < 0) size = least, fit = std::move(at_least);
  }
  const Font& font = fonts.at(size);
  if (!fit.complete && !fit.lines.empty()) {
    Line& last = fit.lines.back();
    // The line takes what follows as far as it holds, then the "…".
    const std::string text =
        last.text + " " + std::string(text_start(summary.substr(fit.rest), LONGEST_WORD));
    const int row = last.y;
    last = place(cut_to_fit(text, true,
                            [&](const std::string& s) {
                              return fits(place(s, font, row, Direction::automatic, area), area);
                            }),
                 font, row, Direction::automatic, area);
  }
  for (const Line& line : fit.lines) draw(canvas, line, font, SUMMARY);
}

}  // namespace

void draw_info_column(QImage& canvas, const Json& info_dict, const std::string& summary,
                      const TextArea& area) {
  FontSizes fonts;
  int y = TEXT_TOP;
  const Json title = info_dict.value(metadata::INFO_TITLE, Json());
  const std::string title_text = title.is_string() ? title.get<std::string>()
                                 : title.is_null() ? ""
                                                   : title.dump();
  if (!title_text.empty()) y = draw_fitted(canvas, fonts, title_text, y, TITLE, area);
  for (const auto& row : FACT_ROWS) {
    const auto value = fact_text(info_dict.value(row.key, Json()));
    if (!value) continue;
    y = draw_fitted(canvas, fonts, std::string(row.label) + ": " + *value, y, FACT, area);
  }
  if (summary.empty()) return;
  y += 30;
  const Line heading = place("خلاصه داستان:", fonts.at(HEADING.size), y, Direction::automatic, area);
  if (!fits(heading, area)) return;
  draw(canvas, heading, fonts.at(HEADING.size), HEADING);
  draw_summary(canvas, fonts, summary, y + HEADING.step, area);
}

void draw_cast_name(QImage& canvas, const std::string& name, int photo_x, FontSizes& fonts) {
  auto fits_slot = [&](const std::u32string& display, const Font& font) {
    QRect ink;
    for (const auto& glyph : font.layout(display)) ink = ink.united(glyph.ink);
    const int x = static_cast<int>(std::floor((CAST_SIZE - font.width(display)) / 2));
    return ink.isEmpty() || (x + ink.left() >= NAME_LEFT && x + ink.right() <= NAME_RIGHT);
  };
  const int least = smallest_size(NAME_SIZE, NAME_LEAST);
  int size = NAME_SIZE;
  std::u32string display = display_form(name);
  while (size > least && !fits_slot(display, fonts.at(size))) --size;
  if (!fits_slot(display, fonts.at(size))) {
    display = display_form(cut_to_fit(
        name, false, [&](const std::string& s) { return fits_slot(display_form(s), fonts.at(size)); }));
  }
  const Font& font = fonts.at(size);
  const TextMask mask = font.render(display);
  const int x = photo_x + static_cast<int>(std::floor((CAST_SIZE - font.width(display)) / 2));
  // A smaller name sits at the middle of the row the full size takes.
  const int y = CAST_NAME_Y + (NAME_SIZE - size) / 2;
  draw_mask(canvas, mask, {x + 1, y + 1}, {40, 40, 40});
  draw_mask(canvas, mask, {x, y}, {255, 255, 255});
}

}  // namespace vidorel::imaging
