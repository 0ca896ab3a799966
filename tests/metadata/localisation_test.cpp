/*
 * Checks how English genre names, language codes and country names become Persian text, and that
 * the tables behind them hold distinct keys. Genre names must match exactly, while language and
 * country input is tidied first. An unknown name or code passes through untranslated, and an empty
 * or "-" language or country becomes the Persian word for unknown.
 */
#include "metadata/localisation.h"

#include <gtest/gtest.h>

#include <set>

namespace vidorel::metadata {
namespace {

TEST(LocalisationTest, TablesHoldEveryRowOnce) {
  const std::pair<const std::vector<NamePair>*, std::size_t> tables[] = {
      {&genre_table(), 30}, {&language_table(), 38}, {&country_table(), 87}};
  // A repeated key leaves size() right but makes the set smaller, so both are compared. A row
  // added to a table needs its count raised here.
  for (const auto& [table, size] : tables) {
    EXPECT_EQ(table->size(), size);
    std::set<std::string_view> keys;
    for (const auto& row : *table) keys.insert(row.first);
    EXPECT_EQ(keys.size(), size);
  }
}

TEST(LocalisationTest, GenreTranslate) {
  const std::pair<const char*, const char*> cases[] = {
      {"Action", "اکشن"},
      {"Science Fiction", "علمی\u200cتخیلی"},
      {"Sci-Fi & Fantasy", "علمی\u200cتخیلی و فانتزی"},
      {"Documentary & History", "مستند و تاریخی"},
      {"Kids", "Kids"},
      {"War & Politics", "War & Politics"},
      {"action", "action"},    // case counts
      {"Action ", "Action "},  // and so do blanks
  };
  for (const auto& [name, persian] : cases) EXPECT_EQ(genre_translate(name), persian) << name;
}

// Codes are trimmed and lower-cased before the lookup, and an unknown one comes back in that form:
// " XX " gives "xx".
TEST(LocalisationTest, LanguageName) {
  const std::pair<const char*, const char*> cases[] = {
      {"en", "انگلیسی"}, {"EN ", "انگلیسی"}, {" Fa\t", "فارسی"}, {"ko", "کره\u200cای"}, {"lt", "لیتوانیایی"},
      {"xx", "xx"},      {" XX ", "xx"},     {"", "نامشخص"},     {"-", "نامشخص"},
  };
  for (const auto& [code, persian] : cases) EXPECT_EQ(get_language_name(code), persian) << code;
}

TEST(LocalisationTest, CountryName) {
  // A comma-separated value is translated part by part and rejoined with ", ", so uneven spacing
  // disappears.
  const std::pair<const char*, const char*> cases[] = {
      {"United Kingdom", "انگلستان"},
      {"USA", "ایالات متحده آمریکا"},
      {"United States of America", "ایالات متحده آمریکا"},
      {"  UAE ", "امارات متحده عربی"},
      {"Sri Lanka", "سری\u200cلانکا"},
      {"Hong Kong", "Hong Kong"},
      {" Hong Kong ", "Hong Kong"},
      {"UK,France", "انگلستان, فرانسه"},
      {"Japan , Hong Kong,  Iran", "ژاپن, Hong Kong, ایران"},
      {"انگلستان, فرانسه", "انگلستان, فرانسه"},  // a second pass changes nothing
      {"-", "نامشخص"},
      {"", "نامشخص"},
      {"\u00a0Iran\u3000", "ایران"},  // Unicode blanks are trimmed too
  };
  for (const auto& [name, persian] : cases) EXPECT_EQ(get_country_name(name), persian) << name;
}

}  // namespace
}  // namespace vidorel::metadata
