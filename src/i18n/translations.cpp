/*
 * Looks up the interface texts by key in the language now in force. Two constant tables, Persian
 * and English, are copied once into a map under their language codes, and one string shared by the
 * whole unit holds the code in use. A lookup reads that string afresh, so a change of language
 * affects later lookups only; text already handed out stays as it was. No lock guards the string,
 * so reads and changes have to stay on one thread.
 */
#include "i18n/translations.h"

namespace vidorel::i18n {
namespace {

// Also the table used when the language code has no table of its own. A key added here has to be
// added to EN too, because a lookup searches one table and does not go on to the other.
const TranslationTable FA = {
    {"app_name", "Vidorel 🎬"},
    {"file_menu", "فایل"},
    {"history", "📜 تاریخچه فیلم‌ها"},
    {"reset", "🔄 ریست برنامه"},
    {"exit", "خروج"},
    {"settings_menu", "تنظیمات"},
    {"theme", "تم"},
    {"light_theme", "تم روشن"},
    {"dark_theme", "تم تیره"},
    {"web_theme", "حالت وب"},
    {"help_menu", "راهنما"},
    {"about", "درباره"},
    {"help", "راهنما"},
    {"language_menu", "زبان"},
    {"persian", "فارسی"},
    {"english", "English"},
    {"share_menu", "اشتراک"},
    {"ready", "🎬 Vidorel آماده استفاده است!"},
    {"reset_success", "برنامه با موفقیت ریست شد!"},
    {"log_cleared", "لاگ پاک شد"},
    {"all_links_cleared", "تمام لینک‌ها پاک شدند"},
    {"history_title", "📜 تاریخچه فیلم‌ها"},
    {"no_history", "هیچ فیلمی در تاریخچه ثبت نشده است."},
    {"select_movie", "لطفاً یک فیلم را انتخاب کنید."},
    {"no_imdb", "کد IMDb یافت نشد."},
    {"added_to_list", "✅ فیلم به لیست اضافه شد!"},
    {"delete_confirm", "آیا از حذف این فیلم از تاریخچه اطمینان دارید؟"},
    {"clear_confirm", "آیا از پاک کردن کل تاریخچه اطمینان دارید؟"},
    {"history_cleared", "✅ تاریخچه پاک شد."},
    {"add_to_list", "✅ اضافه به لیست"},
    {"delete", "🗑 حذف"},
    {"clear_all", "🗑 پاک کردن همه"},
    {"close", "❌ بستن"},
    {"movie_info", "اطلاعات"},
    {"process_first", "لطفاً ابتدا یک فیلم را پردازش کنید."},
    {"movie_info_title", "📋 اطلاعات فیلم"},
    {"movie_info_share_title", "📋 اطلاعات فیلم برای اشتراک‌گذاری"},
    {"status_select", "🔖 انتخاب پیام وضعیت (اختیاری):"},
    {"error", "خطا"},
    {"warning", "هشدار"},
    {"info", "اطلاعات"},
    {"success", "موفق"},
    {"proxy_settings", "تنظیمات پروکسی"},
    {"enable_proxy", "فعال کردن پروکسی"},
    {"proxy_type", "نوع پروکسی"},
    {"proxy_host", "آدرس پروکسی"},
    {"proxy_port", "پورت پروکسی"},
    {"proxy_username", "نام کاربری (اختیاری)"},
    {"proxy_password", "رمز عبور (اختیاری)"},
    {"save_proxy", "ذخیره تنظیمات پروکسی"},
    {"proxy_saved", "تنظیمات پروکسی با موفقیت ذخیره شد!"},
    {"socks_required",
     "برای استفاده از پروکسی SOCKS یک مؤلفه شبکه (libcurl با پشتیبانی SOCKS) لازم است که روی این سیستم نصب "
     "نیست.\n\nلطفاً آن را نصب کنید و برنامه را دوباره اجرا کنید.\n\nدستور نصب: sudo apt-get install "
     "libcurl4"},
    {"confirm", "تأیید"},
    {"idm_not_found", "IDM پیدا نشد. لطفاً IDM را نصب کنید یا مسیر IDMan.exe را به PATH اضافه کنید."},
    {"idm_windows_only",
     "IDM (Internet Download Manager) فقط روی ویندوز اجرا می‌شود و روی این سیستم پیدا نشد."},
};

// A key left out here would show as the bare key in English, not as the Persian text. The two
// language names read the same in both tables, so a user finds their own language whichever one is
// in force.
const TranslationTable EN = {
    {"app_name", "Vidorel 🎬"},
    {"file_menu", "File"},
    {"history", "📜 Movie History"},
    {"reset", "🔄 Reset Program"},
    {"exit", "Exit"},
    {"settings_menu", "Settings"},
    {"theme", "Theme"},
    {"light_theme", "Light Theme"},
    {"dark_theme", "Dark Theme"},
    {"web_theme", "Web Mode"},
    {"help_menu", "Help"},
    {"about", "About"},
    {"help", "Help"},
    {"language_menu", "Language"},
    {"persian", "فارسی"},
    {"english", "English"},
    {"share_menu", "Share"},
    {"ready", "🎬 Vidorel is ready to use!"},
    {"reset_success", "Program reset successfully!"},
    {"log_cleared", "Log cleared"},
    {"all_links_cleared", "All links cleared"},
    {"history_title", "📜 Movie History"},
    {"no_history", "No movies in history."},
    {"select_movie", "Please select a movie."},
    {"no_imdb", "IMDb code not found."},
    {"added_to_list", "✅ Movie added to list!"},
    {"delete_confirm", "Are you sure you want to delete this movie from history?"},
    {"clear_confirm", "Are you sure you want to clear all history?"},
    {"history_cleared", "✅ History cleared."},
    {"add_to_list", "✅ Add to List"},
    {"delete", "🗑 Delete"},
    {"clear_all", "🗑 Clear All"},
    {"close", "❌ Close"},
    {"movie_info", "Information"},
    {"process_first", "Please process a movie first."},
    {"movie_info_title", "📋 Movie Information"},
    {"movie_info_share_title", "📋 Movie Information for Sharing"},
    {"status_select", "🔖 Select Status Message (Optional):"},
    {"error", "Error"},
    {"warning", "Warning"},
    {"info", "Information"},
    {"success", "Success"},
    {"proxy_settings", "Proxy Settings"},
    {"enable_proxy", "Enable Proxy"},
    {"proxy_type", "Proxy Type"},
    {"proxy_host", "Proxy Host"},
    {"proxy_port", "Proxy Port"},
    {"proxy_username", "Username (Optional)"},
    {"proxy_password", "Password (Optional)"},
    {"save_proxy", "Save Proxy Settings"},
    {"proxy_saved", "Proxy settings saved successfully!"},
    {"socks_required",
     "SOCKS proxies need a networking component (libcurl with SOCKS support) that is not installed on this "
     "system.\n\nPlease install it and start the program again.\n\nInstall command: sudo apt-get install "
     "libcurl4"},
    {"confirm", "Confirm"},
    {"idm_not_found", "IDM was not found. Please install IDM or add the folder of IDMan.exe to PATH."},
    {"idm_windows_only",
     "IDM (Internet Download Manager) runs on Windows only and was not found on this system."},
};

std::string current_language = "fa";

}  // namespace

// Gives the same map at every call, so references and iterators into it stay valid while the
// program runs.
const std::map<std::string, TranslationTable>& TRANSLATIONS() {
  // Built at the first call by copying FA and EN, so that call must come after this unit's own
  // constants are set up, not from another unit's static initialiser.
  static const std::map<std::string, TranslationTable> tables = {{"fa", FA}, {"en", EN}};
  return tables;
}

// Refers to the live string: a caller that needs the old code after a change must copy it first.
const std::string& CURRENT_LANGUAGE() { return current_language; }

// The code is stored unchecked. After "de", CURRENT_LANGUAGE() gives "de" while t() answers in
// Persian.
void set_current_language(std::string code) { current_language = std::move(code); }

std::string t(std::string_view key) {
  const auto& tables = TRANSLATIONS();
  auto table = tables.find(current_language);
  // "fa" is in the map from the start, so the table used below exists whatever code was set.
  if (table == tables.end()) table = tables.find("fa");
  // A linear search over a few dozen entries; if a key stood twice, the first entry would win.
  for (const auto& [name, text] : table->second)
    if (name == key) return text;
  // A misspelt key shows up on screen as itself: t("no_such") gives "no_such".
  return std::string(key);
}

}  // namespace vidorel::i18n
