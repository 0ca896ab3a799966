/*
 * Checks the translation tables against each other, then the lookup t(), which reads the language
 * set by set_current_language.
 */
#include "i18n/translations.h"

#include <gtest/gtest.h>

#include <set>

namespace vidorel::i18n {
namespace {

std::vector<std::string> keys_of(const TranslationTable& table) {
  std::vector<std::string> keys;
  for (const auto& [key, text] : table) keys.push_back(key);
  return keys;
}

TEST(Translations, BothLanguagesHoldTheSameKeysInTheSameOrder) {
  const auto& tables = TRANSLATIONS();
  ASSERT_EQ(tables.size(), 2u);
  // keys_of keeps the table's order, so comparing the lists checks order as well as content. A
  // repeated key makes the set smaller than the list.
  const auto fa = keys_of(tables.at("fa"));
  EXPECT_EQ(fa, keys_of(tables.at("en")));
  EXPECT_EQ(std::set<std::string>(fa.begin(), fa.end()).size(), fa.size()) << "duplicate key";
}

TEST(Translations, LookupAndFallbacks) {
  struct Case {
    const char* language;
    const char* key;
    const char* expected;
  } cases[] = {
      {"fa", "history", "📜 تاریخچه فیلم\u200cها"},
      {"en", "history", "📜 Movie History"},
      {"fa", "movie_info_share_title", "📋 اطلاعات فیلم برای اشتراک\u200cگذاری"},
      {"en", "persian", "فارسی"},
      {"fa", "english", "English"},
      {"de", "exit", "خروج"},
      {"fa", "no_such_key", "no_such_key"},
      {"en", "no_such_key", "no_such_key"},
  };
  // An unknown language such as de falls back to Persian, and an unknown key comes back as itself.
  for (const auto& c : cases) {
    set_current_language(c.language);
    EXPECT_EQ(t(c.key), c.expected) << c.language << "/" << c.key;
  }
  // The language is shared state, so the test leaves it at fa for whatever runs next.
  set_current_language("fa");
  EXPECT_EQ(CURRENT_LANGUAGE(), "fa");
}

}  // namespace
}  // namespace vidorel::i18n
