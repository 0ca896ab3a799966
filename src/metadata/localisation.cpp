/*
 * Translates English genre names, language codes and country names into Persian through three
 * constant arrays. Each array is turned once into an ordered table, which callers can list, and
 * from that into a sorted index, which the lookups search. Both are function-local statics built
 * on first use, an initialisation C++ makes safe between threads, and they are only read
 * afterwards. The lookups differ in how much they tidy their input: genres not at all, languages
 * by case and outer spaces, countries by outer spaces and commas.
 */
#include "metadata/localisation.h"

#include <map>

#include "common/text.h"

namespace vidorel::metadata {
namespace {

// Bare pointers to string literals let the arrays below be constexpr; the literals live as long as
// the program, so views of them never dangle.
struct TextPair {
  const char* from;
  const char* to;
};

// Paired names need rows of their own, because genre_translate matches the whole text and never
// splits at "&".
constexpr TextPair GENRES[] = {
    {"Action", "اکشن"},
    {"Adventure", "ماجراجویی"},
    {"Animation", "انیمیشن"},
    {"Comedy", "کمدی"},
    {"Crime", "جنایی"},
    {"Documentary", "مستند"},
    {"Drama", "درام"},
    {"Family", "خانوادگی"},
    {"Fantasy", "فانتزی"},
    {"History", "تاریخی"},
    {"Horror", "ترسناک"},
    {"Music", "موسیقی"},
    {"Mystery", "رمزآلود"},
    {"Romance", "عاشقانه"},
    {"Science Fiction", "علمی‌تخیلی"},
    {"TV Movie", "تلویزیونی"},
    {"Thriller", "هیجانی"},
    {"War", "جنگی"},
    {"Western", "وسترن"},
    {"Action & Adventure", "اکشن و ماجراجویی"},
    {"Sci-Fi & Fantasy", "علمی‌تخیلی و فانتزی"},
    {"Drama & Romance", "درام و عاشقانه"},
    {"Crime & Drama", "جنایی و درام"},
    {"Comedy & Drama", "کمدی و درام"},
    {"Action & Comedy", "اکشن و کمدی"},
    {"Horror & Thriller", "ترسناک و هیجانی"},
    {"Mystery & Thriller", "رمزآلود و هیجانی"},
    {"Romance & Drama", "عاشقانه و درام"},
    {"Family & Animation", "خانوادگی و انیمیشن"},
    {"Documentary & History", "مستند و تاریخی"},
};
// Keys must be lower case: get_language_name lowers its input before the search, so a key with a
// capital would never be found.
constexpr TextPair LANGUAGES[] = {
    {"en", "انگلیسی"},  {"fa", "فارسی"},      {"ar", "عربی"},       {"es", "اسپانیایی"},
    {"fr", "فرانسوی"},  {"de", "آلمانی"},     {"it", "ایتالیایی"},  {"pt", "پرتغالی"},
    {"ru", "روسی"},     {"zh", "چینی"},       {"ja", "ژاپنی"},      {"ko", "کره‌ای"},
    {"hi", "هندی"},     {"tr", "ترکی"},       {"nl", "هلندی"},      {"sv", "سوئدی"},
    {"no", "نروژی"},    {"da", "دانمارکی"},   {"fi", "فنلاندی"},    {"pl", "لهستانی"},
    {"cs", "چکی"},      {"hu", "مجاری"},      {"ro", "رومانیایی"},  {"el", "یونانی"},
    {"he", "عبری"},     {"th", "تایلندی"},    {"vi", "ویتنامی"},    {"id", "اندونزیایی"},
    {"ms", "مالایی"},   {"uk", "اوکراینی"},   {"bg", "بلغاری"},     {"hr", "کرواتی"},
    {"sr", "صربی"},     {"sk", "اسلواکی"},    {"sl", "اسلوونیایی"}, {"et", "استونیایی"},
    {"lv", "لتونیایی"}, {"lt", "لیتوانیایی"},
};
// Several spellings may share one Persian name, as "USA" and "United States" do. Keys must have no
// outer spaces, since the input is stripped first, and no comma, since a list is split there and
// such a key would not be found inside one.
constexpr TextPair COUNTRIES[] = {
    {"United States of America", "ایالات متحده آمریکا"},
    {"United States", "ایالات متحده آمریکا"},
    {"USA", "ایالات متحده آمریکا"},
    {"United Kingdom", "انگلستان"},
    {"UK", "انگلستان"},
    {"Canada", "کانادا"},
    {"Australia", "استرالیا"},
    {"Germany", "آلمان"},
    {"France", "فرانسه"},
    {"Italy", "ایتالیا"},
    {"Spain", "اسپانیا"},
    {"Japan", "ژاپن"},
    {"South Korea", "کره جنوبی"},
    {"China", "چین"},
    {"India", "هند"},
    {"Russia", "روسیه"},
    {"Brazil", "برزیل"},
    {"Mexico", "مکزیک"},
    {"Argentina", "آرژانتین"},
    {"Turkey", "ترکیه"},
    {"Iran", "ایران"},
    {"Saudi Arabia", "عربستان سعودی"},
    {"Egypt", "مصر"},
    {"United Arab Emirates", "امارات متحده عربی"},
    {"UAE", "امارات متحده عربی"},
    {"Netherlands", "هلند"},
    {"Belgium", "بلژیک"},
    {"Switzerland", "سوئیس"},
    {"Austria", "اتریش"},
    {"Sweden", "سوئد"},
    {"Norway", "نروژ"},
    {"Denmark", "دانمارک"},
    {"Finland", "فنلاند"},
    {"Poland", "لهستان"},
    {"Czech Republic", "جمهوری چک"},
    {"Hungary", "مجارستان"},
    {"Romania", "رومانی"},
    {"Greece", "یونان"},
    {"Israel", "اسرائیل"},
    {"South Africa", "آفریقای جنوبی"},
    {"Nigeria", "نیجریه"},
    {"Kenya", "کنیا"},
    {"Thailand", "تایلند"},
    {"Vietnam", "ویتنام"},
    {"Indonesia", "اندونزی"},
    {"Malaysia", "مالزی"},
    {"Singapore", "سنگاپور"},
    {"Philippines", "فیلیپین"},
    {"New Zealand", "نیوزیلند"},
    {"Ireland", "ایرلند"},
    {"Portugal", "پرتغال"},
    {"Ukraine", "اوکراین"},
    {"Bulgaria", "بلغارستان"},
    {"Croatia", "کرواسی"},
    {"Serbia", "صربستان"},
    {"Slovakia", "اسلواکی"},
    {"Slovenia", "اسلوونی"},
    {"Estonia", "استونی"},
    {"Latvia", "لتونی"},
    {"Lithuania", "لیتوانی"},
    {"Iceland", "ایسلند"},
    {"Luxembourg", "لوکزامبورگ"},
    {"Monaco", "موناکو"},
    {"Malta", "مالت"},
    {"Cyprus", "قبرس"},
    {"Lebanon", "لبنان"},
    {"Jordan", "اردن"},
    {"Iraq", "عراق"},
    {"Syria", "سوریه"},
    {"Pakistan", "پاکستان"},
    {"Bangladesh", "بنگلادش"},
    {"Sri Lanka", "سری‌لانکا"},
    {"Nepal", "نپال"},
    {"Afghanistan", "افغانستان"},
    {"Kazakhstan", "قزاقستان"},
    {"Uzbekistan", "ازبکستان"},
    {"Azerbaijan", "آذربایجان"},
    {"Armenia", "ارمنستان"},
    {"Georgia", "گرجستان"},
    {"Chile", "شیلی"},
    {"Colombia", "کلمبیا"},
    {"Peru", "پرو"},
    {"Venezuela", "ونزوئلا"},
    {"Ecuador", "اکوادور"},
    {"Bolivia", "بولیوی"},
    {"Paraguay", "پاراگوئه"},
    {"Uruguay", "اروگوئه"},
};

// N is deduced from the array, so a new row needs no count changed here. The pairs hold views of
// the literals, not copies of the text.
template <std::size_t N>
std::vector<NamePair> to_table(const TextPair (&rows)[N]) {
  std::vector<NamePair> table;
  table.reserve(N);
  for (const auto& row : rows) table.emplace_back(row.from, row.to);
  return table;
}

using Index = std::map<std::string_view, std::string_view, std::less<>>;

// Sorts by key for the search, while the table keeps the written order for listing. emplace
// ignores a key already present, so the first of two equal rows would win.
Index to_index(const std::vector<NamePair>& table) {
  Index index;
  for (const auto& [from, to] : table) index.emplace(from, to);
  return index;
}

// The first call builds genre_table's static as well; the table never calls back into the index,
// so the two initialisations cannot wait on each other.
const Index& genre_index() {
  static const Index index = to_index(genre_table());
  return index;
}

const Index& language_index() {
  static const Index index = to_index(language_table());
  return index;
}

const Index& country_index() {
  static const Index index = to_index(country_table());
  return index;
}

bool is_unknown_value(std::string_view value) { return value.empty() || value == "-"; }

}  // namespace

// The reference stays valid for the rest of the program, and the rows never move because nothing
// changes the table after it is built.
const std::vector<NamePair>& genre_table() {
  static const std::vector<NamePair> table = to_table(GENRES);
  return table;
}

const std::vector<NamePair>& language_table() {
  static const std::vector<NamePair> table = to_table(LANGUAGES);
  return table;
}

const std::vector<NamePair>& country_table() {
  static const std::vector<NamePair> table = to_table(COUNTRIES);
  return table;
}

// Nothing is tidied first: "Drama" is translated, but "drama" or "Drama " comes back as it was
// given.
std::string genre_translate(std::string_view genre_name) {
  const auto& index = genre_index();
  auto found = index.find(genre_name);
  return std::string(found != index.end() ? found->second : genre_name);
}

std::string get_language_name(std::string_view code) {
  if (is_unknown_value(code)) return std::string(UNKNOWN_TEXT);
  // " EN " becomes "en" and is found. An unknown code is returned in this form too, so "XX" gives
  // "xx".
  const std::string normalised = common::strip_white_space(common::ascii_lower(code));
  const auto& index = language_index();
  auto found = index.find(normalised);
  return found != index.end() ? std::string(found->second) : normalised;
}

std::string get_country_name(std::string_view name) {
  if (is_unknown_value(name)) return std::string(UNKNOWN_TEXT);
  const std::string trimmed = common::strip_white_space(name);
  const auto& index = country_index();
  // The whole text is tried first, so the usual single country needs no splitting.
  if (auto found = index.find(trimmed); found != index.end()) return std::string(found->second);
  // Searching for the byte ',' is sound in UTF-8, where no byte of a longer character equals an
  // ASCII one; the Persian comma "،" therefore does not split.
  if (trimmed.find(',') == std::string::npos) return trimmed;

  std::string joined;
  std::size_t start = 0;
  // For "France, Atlantis" the first pass takes bytes 0 to 5 and moves start to 7; the second
  // finds no comma, takes the rest, strips its space and leaves, giving "فرانسه, Atlantis".
  while (true) {
    const std::size_t comma = trimmed.find(',', start);
    const std::string part = common::strip_white_space(std::string_view(trimmed).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start));
    // start > 0 covers an empty first part: for ",USA" joined is still empty on the second pass,
    // yet the separator is due. The result thus has as many separators as the input has commas.
    if (!joined.empty() || start > 0) joined += ", ";
    auto found = index.find(part);
    joined += found != index.end() ? std::string(found->second) : part;
    if (comma == std::string::npos) break;
    // After a trailing comma start equals the length, which substr allows; the last part is then
    // empty and the loop ends on the next pass.
    start = comma + 1;
  }
  return joined;
}

}  // namespace vidorel::metadata
