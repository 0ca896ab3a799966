/*
 * Keeps one JSON object on disk between runs, turning a std::exception on the way into a log
 * record and a plain false or nothing, so callers test the result instead of catching.
 */
#include "sharing/last_movie_store.h"

#include <exception>
#include <system_error>

#include "common/app_data.h"
#include "common/atomic_file.h"
#include "common/log.h"

namespace vidorel::sharing {

std::filesystem::path LAST_MOVIE_INFO_FILE() { return common::get_app_data_dir() / "last_movie_info.json"; }

bool save_last_movie_info(const Json& last_movie_info) {
  try {
    std::string error;
    if (common::write_file_atomically(LAST_MOVIE_INFO_FILE(),
                                      common::dump_json(last_movie_info, common::INDENTED_LAYOUT), &error))
      return true;
    common::log_error("خطا در ذخیره اطلاعات آخرین فیلم: " + error);
  } catch (const std::exception& e) {
    common::log_error(std::string("خطا در ذخیره اطلاعات آخرین فیلم: ") + e.what());
  }
  return false;
}

std::optional<Json> load_last_movie_info() {
  try {
    std::error_code ec;
    // With an error code, exists() gives false instead of throwing when the look-up itself fails,
    // so a missing file and a failed look-up both end here without a warning.
    if (!std::filesystem::exists(LAST_MOVIE_INFO_FILE(), ec)) return std::nullopt;
    std::string text;
    if (!common::read_file(LAST_MOVIE_INFO_FILE(), text)) return std::nullopt;
    auto parsed = common::parse_json(text);
    if (parsed && parsed->is_object()) return parsed;
    common::log_warning("فایل اطلاعات آخرین فیلم خوانا نیست");
  } catch (const std::exception& e) {
    common::log_warning(std::string("فایل اطلاعات آخرین فیلم خوانا نیست: ") + e.what());
  }
  return std::nullopt;
}

}  // namespace vidorel::sharing
