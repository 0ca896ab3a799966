#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vidorel::i18n {

// Key → text, in the table's own order.
using TranslationTable = std::vector<std::pair<std::string, std::string>>;

// "fa" and "en", with the same keys.
const std::map<std::string, TranslationTable>& TRANSLATIONS();

// The language in force: "fa" at start. Read and changed on the interface thread only.
const std::string& CURRENT_LANGUAGE();
void set_current_language(std::string code);

// The key's text in the current language ("fa" for an unknown language); the
// key itself when the table has no such key.
std::string t(std::string_view key);

}  // namespace vidorel::i18n
