#include "imdb_index.h"

#include "encrypted_store.h"
#include "folder_naming.h"
#include "log.h"
#include "markers.h"

namespace vidorel::folders {
namespace {

std::optional<std::string> text_member(const Json& entry, const char* name) {
  auto found = entry.find(name);
  if (found == entry.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

Json item_json(const ImdbItem& item) {
  Json entry = Json::object();
  entry["path"] = item.path ? Json(*item.path) : Json(nullptr);
  entry["mode"] = item.mode ? Json(*item.mode) : Json(nullptr);
  return entry;
}

constexpr std::string_view ADD_FAILED = "به\u200cروزرسانی imdb_index ناموفق: ";

}  // namespace

Json load_imdb_index() {
  auto document = load_encrypted_file(IMDB_INDEX_FILE);
  if (document && document->is_object()) return std::move(*document);
  return Json::object();
}

std::optional<std::string> take_index_notice() { return std::nullopt; }

bool save_imdb_index(const Json& index_data, std::string* error) {
  if (!index_data.is_object()) return true;
  return save_encrypted_file(IMDB_INDEX_FILE, index_data, error);
}

std::vector<ImdbItem> get_imdb_items(const Json& index_data, std::string_view imdb_code) {
  std::vector<ImdbItem> items;
  if (!index_data.is_object()) return items;
  auto found = index_data.find(imdb_code);
  if (found == index_data.end() || !found->is_array()) return items;
  for (const auto& entry : *found) {
    if (entry.is_object()) {
      items.push_back({text_member(entry, "path"), text_member(entry, "mode")});
    } else if (entry.is_string()) {
      const std::string path = entry.get<std::string>();
      items.push_back({path, read_mode_from_folder(utf8_path(path))});
    }
  }
  return items;
}

bool add_imdb_to_index(std::string_view imdb_code, std::string_view folder_path,
                       std::optional<std::string_view> mode, std::string* error) {
  const auto fail = [&](std::string reason) {
    common::log_debug(std::string(ADD_FAILED) + reason);
    if (error) *error = std::move(reason);
    return false;
  };
  try {
    const StoreRead read = read_encrypted_file(IMDB_INDEX_FILE);
    if (read.status == StoreReadStatus::unreadable) return fail(std::string(IMDB_INDEX_FILE) + " cannot be read");
    Json index = read.document && read.document->is_object() ? *read.document : Json::object();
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
      items.push_back({std::string(folder_path), has_mode ? std::optional<std::string>(*mode) : std::nullopt});
    }
    Json list = Json::array();
    for (const auto& item : items) list.push_back(item_json(item));
    index[std::string(imdb_code)] = std::move(list);
    std::string save_error;
    if (!save_imdb_index(index, &save_error)) return fail(save_error);
    return true;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace vidorel::folders
