/*
 * Makes text fit for a terminal: it replaces characters a terminal would act on, measures text in
 * screen cells and cuts it to a width. Text is walked by code point with next_code_point, which
 * moves the position on, so a multi-byte character is kept or replaced whole. Replace control
 * characters before measuring, since a tab or an escape counts as one cell here whatever the
 * terminal does with it. The remaining functions format durations and ask about the terminal
 * behind standard error.
 */
#include "cli/terminal_text.h"

#include <algorithm>
#include <iterator>

#include "common/text.h"

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace vidorel::cli {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
// fit_columns sets aside one column for this, so it must stay one cell wide.
constexpr std::string_view ELLIPSIS = "\u2026";
constexpr int FALLBACK_COLUMNS = 80;

// Direction marks, embeddings, overrides and isolates, which can change the order in which the
// text around them is shown.
bool is_bidi_control(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// A line break is refused only where one line is wanted. The other control characters, tab and
// carriage return included, are refused in both modes, so an escape sequence loses its lead
// character and the rest shows as plain text.
bool obeyed_by_terminal(char32_t c, Lines lines) {
  if (c == U'\n') return lines == Lines::one;
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || is_bidi_control(c);
}

// Both ends belong to the range. The tables must stay sorted by first and free of overlaps, or the
// binary search in in_ranges can miss characters.
struct Range {
  char32_t first, last;
};

// Combining marks of the scripts titles come in (Latin accents, Hebrew and
// Arabic points, Persian's joiners), and the invisible format characters.
constexpr Range ZERO_WIDTH[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF},   {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F},   {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED},   {0x0711, 0x0711},
    {0x0730, 0x074A}, {0x08D3, 0x08E1}, {0x08E3, 0x08FF}, {0x0900, 0x0902},   {0x093C, 0x093C},
    {0x0941, 0x0948}, {0x094D, 0x094D}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x2060, 0x2064},   {0x20D0, 0x20FF},
    {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

// East Asian wide and full-width characters, and the emoji shown in two cells.
constexpr Range WIDE[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},
    {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},
    {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},
    {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},
    {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},
    {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    {0x1F200, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF},
    {0x1FA70, 0x1FAFF}, {0x20000, 0x3FFFD},
};

template <std::size_t N>
bool in_ranges(const Range (&ranges)[N], char32_t c) {
  // Finds the first range that starts after c, so only the one before it can hold c. U+0301 lands
  // just past {0x0300, 0x036F} and is within its end, giving true; for 'A' every range starts
  // later, so there is none before it and the answer is false.
  const auto after = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                      [](char32_t value, const Range& r) { return value < r.first; });
  return after != std::begin(ranges) && c <= std::prev(after)->last;
}

}  // namespace

std::string terminal_safe(std::string_view text, Lines lines) {
  std::string out;
  // Only a first estimate: a one-byte control character grows to the three bytes of the
  // replacement.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = common::next_code_point(text, pos);
    // A malformed byte decodes as U+FFFD too; a real U+FFFD is three bytes.
    const bool malformed = c == 0xFFFD && text.substr(start, pos - start) != REPLACEMENT;
    if (malformed || obeyed_by_terminal(c, lines))
      out += REPLACEMENT;
    else
      out.append(text.substr(start, pos - start));
  }
  return out;
}

std::string terminal_message(std::string_view text, Lines lines) {
  // What strip_isolates removes is gone without trace; terminal_safe would show a leftover
  // direction control as a replacement character.
  return terminal_safe(common::strip_isolates(text), lines);
}

int display_columns(char32_t c) {
  if (in_ranges(ZERO_WIDTH, c)) return 0;
  return in_ranges(WIDE, c) ? 2 : 1;
}

int display_columns(std::string_view text) {
  int columns = 0;
  for (std::size_t pos = 0; pos < text.size();)
    columns += display_columns(common::next_code_point(text, pos));
  return columns;
}

// Text that fits is returned unchanged. Otherwise whole characters are kept, so a wide one may
// leave a column unused: three wide characters need 6 cells; in 5 columns two stay and the
// ellipsis fills the fifth, in 4 columns only one stays and 3 cells are used.
std::string fit_columns(std::string_view text, int columns) {
  if (columns <= 0) return {};
  if (display_columns(text) <= columns) return std::string(text);
  // Room for the ellipsis; the marks after the last letter kept go with it.
  const int room = columns - 1;
  int used = 0;
  std::size_t cut = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = common::next_code_point(text, pos);
    const int width = display_columns(c);
    if (used + width > room) break;
    used += width;
    cut = pos;
  }
  return std::string(text.substr(0, cut)) + std::string(ELLIPSIS);
}

// Negative durations count as zero, and hours appear only when there are some: 35 seconds give
// "0:35", 3725 give "1:02:05".
std::string clock_text(std::chrono::seconds duration) {
  const long long total = std::max<long long>(0, duration.count());
  const auto two_digits = [](long long n) {
    std::string digits(n < 10 ? "0" : "");
    digits += std::to_string(n);
    return digits;
  };
  const long long hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
  if (hours > 0) return std::to_string(hours) + ":" + two_digits(minutes) + ":" + two_digits(seconds);
  return std::to_string(minutes) + ":" + two_digits(seconds);
}

#ifdef _WIN32
bool stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

int stderr_columns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return FALLBACK_COLUMNS;
  // Left and Right are both inside the window, hence the added one: 0 to 119 is 120 columns.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : FALLBACK_COLUMNS;
}
#else
bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) != 0; }

int stderr_columns() {
  winsize size{};
  // The call fails when standard error is no terminal, and a terminal may report a width of 0;
  // both get the fallback, so the result is never below 1.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return FALLBACK_COLUMNS;
  return size.ws_col;
}
#endif

}  // namespace vidorel::cli
