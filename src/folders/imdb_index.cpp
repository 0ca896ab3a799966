#include "folders/imdb_index.h"

#include <mutex>
#include <utility>

#include "common/app_data.h"
#include "common/atomic_file.h"
#include "common/log.h"
#include "common/text.h"
#include "folders/folder_naming.h"
#include "folders/markers.h"
#include "store/encrypted_store.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view LOCK_FILE = ".imdb_index.lock";
constexpr std::string_view ADD_FAILED = "به\u200cروزرسانی imdb_index ناموفق: ";

std::mutex notice_mutex;
std::optional<std::string> pending_notice;

std::optional<std::string> text_member(const Json& entry, const char* name) {
  auto found = entry.find(name);
  if (found == entry.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// An empty mode says nothing about the folder; callers show it as unknown.
std::optional<std::string> known_mode(std::optional<std::string> mode) {
  if (mode && common::strip_white_space(*mode).empty()) return std::nullopt;
  return mode;
}

Json item_json(const ImdbItem& item) {
  Json entry = Json::object();
  entry["path"] = item.path ? Json(*item.path) : Json(nullptr);
  entry["mode"] = item.mode ? Json(*item.mode) : Json(nullptr);
  return entry;
}

// An index file that exists but cannot be used (damaged, made under another
// key, or not an object) is renamed aside so the next save cannot destroy it,
// and the user is told once. Called with the index lock held.
bool keep_unusable_index(const std::string& why, std::string* error) {
  const fs::path file = common::get_app_data_dir() / std::string(IMDB_INDEX_FILE);
  std::string reason;
  const auto kept = common::keep_aside(file, &reason);
  if (!kept) {
    common::log_error("فهرست IMDb خوانده نشد و کنار گذاشتن آن هم ناموفق بود: " + reason);
    if (error) *error = why + "; it is left in place because " + reason;
    return false;
  }
  const std::string kept_name = common::path_utf8(kept->filename());
  common::log_warning("فهرست IMDb خوانده نشد (" + why + ") و با نام " + kept_name + " نگه داشته شد");
  std::lock_guard lock(notice_mutex);
  pending_notice = "فهرست IMDb (" + common::ltr_isolated(IMDB_INDEX_FILE) +
                   ") خوانده نشد؛ خراب بود یا با کلید دیگری ساخته شده بود. نسخهٔ قبلی با نام " +
                   common::ltr_isolated(kept_name) +
                   " در پوشهٔ برنامه نگه داشته شد و فهرست تازه\u200cای شروع شد.";
  return true;
}

// The stored index for a change: an empty object when there is none or the
// old one was kept aside; nothing, with the reason, when the file is there
// but must not be replaced (a folder, refused, or ".key" unusable). Called
// with the index lock held.
std::optional<Json> load_for_change(std::string* error) {
  const store::StoreRead read = store::read_encrypted_file(IMDB_INDEX_FILE);
  switch (read.status) {
    case store::StoreReadStatus::ok:
      if (read.document->is_object()) return *read.document;
      if (!keep_unusable_index("the stored document is not an object", error)) return std::nullopt;
      return Json::object();
    case store::StoreReadStatus::missing:
      return Json::object();
    case store::StoreReadStatus::undecryptable:
      if (!keep_unusable_index(read.error, error)) return std::nullopt;
      return Json::object();
    case store::StoreReadStatus::unreadable:
    case store::StoreReadStatus::key_unusable:
      break;
  }
  if (error) *error = read.error;
  return std::nullopt;
}

}  // namespace

std::optional<common::FileLock> lock_imdb_index(std::string* error) {
  const auto dir = common::ensure_app_data_dir(error);
  if (!dir) return std::nullopt;
  return common::FileLock::acquire(*dir / std::string(LOCK_FILE), error);
}

Json load_imdb_index() {
  std::string error;
  const auto lock = lock_imdb_index(&error);
  if (!lock) {
    // Without the lock nothing is moved; a later save fails the same way.
    common::log_error("قفل فهرست IMDb گرفته نشد: " + error);
    auto document = store::load_encrypted_file(IMDB_INDEX_FILE);
    return document && document->is_object() ? std::move(*document) : Json::object();
  }
  if (auto index = load_for_change(&error)) return std::move(*index);
  common::log_error("فهرست IMDb خوانده نشد: " + error);
  return Json::object();
}

std::optional<std::string> take_index_notice() {
  std::lock_guard lock(notice_mutex);
  return std::exchange(pending_notice, std::nullopt);
}

bool save_imdb_index(const Json& index_data, std::string* error) {
  if (!index_data.is_object()) return true;
  std::string reason;
  const auto lock = lock_imdb_index(&reason);
  // What is stored now is checked again: a file that cannot be read is kept
  // aside or, when even that fails, not replaced.
  if (!lock || !load_for_change(&reason)) {
    common::log_error("ذخیرهٔ فهرست IMDb ناموفق: " + reason);
    if (error) *error = reason;
    return false;
  }
  return store::save_encrypted_file(IMDB_INDEX_FILE, index_data, error);
}

bool update_imdb_index(const std::function<void(Json&)>& change, std::string* error) {
  std::string reason;
  const auto lock = lock_imdb_index(&reason);
  std::optional<Json> index;
  if (lock) index = load_for_change(&reason);
  if (!index) {
    if (error) *error = reason;
    return false;
  }
  change(*index);
  // Read under the same lock just now: no second check of the stored file.
  if (!index->is_object()) return true;
  return store::save_encrypted_file(IMDB_INDEX_FILE, *index, error);
}

std::vector<ImdbItem> get_imdb_items(const Json& index_data, std::string_view imdb_code) {
  std::vector<ImdbItem> items;
  if (!index_data.is_object()) return items;
  auto found = index_data.find(imdb_code);
  if (found == index_data.end() || !found->is_array()) return items;
  for (const auto& entry : *found) {
    if (entry.is_object()) {
      items.push_back({text_member(entry, "path"), known_mode(text_member(entry, "mode"))});
    } else if (entry.is_string()) {
      const std::string path = entry.get<std::string>();
      items.push_back({path, known_mode(read_mode_from_folder(common::utf8_path(path)))});
    }
  }
  return items;
}

bool add_imdb_to_index(std::string_view imdb_code, std::string_view folder_path,
                       std::optional<std::string_view> mode, std::string* error) {
  std::string reason;
  bool ok = false;
  try {
    ok = update_imdb_index(
        [&](Json& index) {
          std::vector<ImdbItem> items = get_imdb_items(index, imdb_code);
          const bool has_mode = mode && !mode->empty();
          bool found = false;
          for (auto& item : items) {
            if (item.path && *item.path == folder_path) {
              if (has_mode) item.mode = std::string(*mode);
              found = true;
              break;
            }
          }
          if (!found) {
            items.push_back(
                {std::string(folder_path), has_mode ? std::optional<std::string>(*mode) : std::nullopt});
          }
          Json list = Json::array();
          for (const auto& item : items) list.push_back(item_json(item));
          index[std::string(imdb_code)] = std::move(list);
        },
        &reason);
  } catch (const std::exception& e) {
    reason = e.what();
  }
  if (ok) return true;
  common::log_debug(std::string(ADD_FAILED) + reason);
  if (error) *error = std::move(reason);
  return false;
}

}  // namespace vidorel::folders
