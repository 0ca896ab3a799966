#include "batch_plan.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "batch_run.h"
#include "collections.h"
#include "encrypted_store.h"
#include "file_names.h"
#include "folder_naming.h"
#include "imdb_index.h"
#include "log.h"
#include "look_ahead.h"
#include "markers.h"
#include "media_artwork.h"
#include "nfo_writer.h"
#include "paths.h"
#include "poster_store.h"
#include "proxy_settings.h"
#include "rerender.h"
#include "text.h"
#include "title_lookup.h"
#include "title_record.h"
#include "tmdb_client.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;
using metadata::TitleRecord;

// The stored index, read only: no lock file, and a damaged index is not
// moved aside (the real build does that and tells the user).
Json read_index_only() {
  const auto read = store::read_encrypted_file(IMDB_INDEX_FILE);
  if (read.status == store::StoreReadStatus::ok && read.document->is_object()) return *read.document;
  if (read.status != store::StoreReadStatus::missing)
    common::log_warning("پیش\u200cنمایش: فهرست IMDb خوانده نشد: " + read.error);
  return Json::object();
}

class Planner {
 public:
  Planner(const BatchOptions& options, const BatchState& state, BatchInteraction& ui)
      : options_(options),
        handled_(state.processed_imdb_ids),
        ui_(ui),
        lookups_(settings::user_proxy(), options.stop, options.look_ahead) {}

  std::vector<PlannedTitle> execute();

 private:
  void plan_link(const std::string& link);
  std::vector<fs::path> filed_folders(const std::string& id);
  void plan_title(PlannedTitle planned, const TitleRecord& record);
  fs::path free_folder(const std::string& name, std::string* error);
  std::vector<std::string> files_for(const TitleRecord& record, const std::string& mode,
                                     bool main_title) const;
  bool handled(const std::string& id) const {
    return std::find(handled_.begin(), handled_.end(), id) != handled_.end();
  }
  void mark(const std::string& id) {
    if (!handled(id)) handled_.push_back(id);
  }

  const BatchOptions& options_;
  std::vector<std::string> handled_;  // a copy: the caller's run state is left alone
  BatchInteraction& ui_;
  fs::path save_path_;
  Json index_;
  LookAhead lookups_;  // the same look-ahead as the build's
  std::set<fs::path> planned_folders_;
  std::vector<PlannedTitle> plan_;
};

std::vector<PlannedTitle> Planner::execute() {
  const auto inputs = accept_run_inputs(options_, ui_);
  if (!inputs) return {};
  const auto& links = inputs->links;
  save_path_ = inputs->save_path;
  index_ = read_index_only();
  metadata::setup_cache();
  for (std::size_t i = 0; i < links.size(); ++i) {
    const auto& link = links[i];
    lookups_.want_links(links, i, [this](const std::string& id) { return handled(id); });
    try {
      plan_link(link);
    } catch (const std::exception& e) {
      PlannedTitle failed;
      failed.link = link;
      failed.skipped = true;
      failed.note = e.what();
      plan_.push_back(std::move(failed));
    }
  }
  return std::move(plan_);
}

// What the index and the markers on disk already hold for the id.
std::vector<fs::path> Planner::filed_folders(const std::string& id) {
  std::vector<fs::path> folders;
  for (const auto& item : get_imdb_items(index_, id))
    if (item.path) folders.push_back(common::utf8_path(*item.path));
  if (const auto on_disk = find_existing_folder_by_imdb(save_path_, id);
      on_disk && std::find(folders.begin(), folders.end(), *on_disk) == folders.end())
    folders.push_back(*on_disk);
  return folders;
}

void Planner::plan_link(const std::string& link) {
  PlannedTitle planned;
  planned.link = link;
  const auto id = extract_imdb_id_from_url(link);
  if (!id) {
    planned.skipped = true;
    planned.note = metadata::no_imdb_id_text(link);
    plan_.push_back(std::move(planned));
    return;
  }
  planned.imdb_id = *id;
  if (handled(*id)) {
    planned.skipped = true;
    planned.note = "مورد تکراری (همان اجرا)";
    plan_.push_back(std::move(planned));
    return;
  }
  mark(*id);
  planned.duplicate_of = filed_folders(*id);
  ui_.log("در حال دریافت اطلاعات: " + common::ltr_isolated(link));
  const auto lookup = lookups_.take(*id);
  const auto& record = lookup.record;
  if (!record) {
    planned.skipped = true;
    planned.note = metadata::lookup_failure_text(lookup.failure, *id);
    plan_.push_back(std::move(planned));
    return;
  }
  plan_title(planned, *record);

  const auto collection_id = record->collection_id();
  if (!options_.collection || !collection_id || record->media_type() != "movie") return;
  const auto films = metadata::get_collection_movies(*collection_id, settings::user_proxy());
  std::vector<std::string> film_ids;
  for (const auto& film : films)
    if (film.imdb_id && !film.imdb_id->empty() && !handled(*film.imdb_id)) film_ids.push_back(*film.imdb_id);
  for (const auto& film : films) {
    if (!film.imdb_id || film.imdb_id->empty() || handled(*film.imdb_id)) continue;
    lookups_.want(film_ids);
    const auto film_lookup = lookups_.take(*film.imdb_id);
    const auto& film_record = film_lookup.record;
    if (!film_record) {
      ui_.log("⚠️ فیلم کالکشن " + *film.imdb_id + ": " +
              metadata::lookup_failure_text(film_lookup.failure, *film.imdb_id));
      continue;
    }
    mark(*film.imdb_id);
    PlannedTitle member;
    member.link = link;
    member.imdb_id = *film.imdb_id;
    member.collection_title = true;
    member.duplicate_of = filed_folders(*film.imdb_id);
    // As in the build: a collection film filed already is passed over.
    if (!get_imdb_items(index_, *film.imdb_id).empty()) {
      member.title_en = film_record->title_en();
      member.skipped = true;
      member.note = "فیلم کالکشن تکراری";
      plan_.push_back(std::move(member));
      continue;
    }
    plan_title(member, *film_record);
  }
}

void Planner::plan_title(PlannedTitle planned, const TitleRecord& record) {
  planned.title_en = record.title_en();
  const std::string mode = options_.dub ? "dub" : "sub";
  std::optional<std::string> custom;
  if (options_.use_custom_name) custom = get_custom_folder_name(options_.custom_title);
  std::string error;
  planned.folder = free_folder(custom ? *custom : get_title_folder_name(record, mode), &error);
  if (planned.folder.empty()) {
    planned.skipped = true;
    planned.note = error;
  } else {
    planned.files = files_for(record, mode, !planned.collection_title);
  }
  plan_.push_back(std::move(planned));
}

// The name get_unique_folder_path gives, numbered on past the folders this
// plan has handed out already (the build makes each before naming the next).
fs::path Planner::free_folder(const std::string& name, std::string* error) {
  const auto unique = get_unique_folder_path(save_path_, name);
  if (!unique.ok()) {
    *error = unique.error;
    return {};
  }
  fs::path folder = unique.path;
  for (int n = 2; planned_folders_.count(folder); ++n) {
    std::error_code ec;
    folder = save_path_ / common::utf8_path(get_numbered_folder_name(name, n));
    if (fs::exists(folder, ec)) folder = unique.path;  // taken on disk: keep counting
  }
  planned_folders_.insert(folder);
  return folder;
}

// The files fill_title_folder and the poster store would write, by name.
std::vector<std::string> Planner::files_for(const TitleRecord& record, const std::string& mode,
                                            bool main_title) const {
  std::vector<std::string> files{std::string(IMDB_ID_MARKER), std::string(MODE_MARKER)};
  const auto direct = common::strip_white_space(options_.direct_url);
  if (main_title && !direct.empty()) files.push_back("⬇ " + direct);
  const auto urls = record.poster_urls();
  const bool icons = options_.make_icon;
  if (record.is_series()) {
    const auto seasons = record.number_of_seasons();
    for (std::int64_t s = 1; seasons && s <= std::min(*seasons, MAX_SEASON_FOLDERS); ++s) {
      const auto season = get_season_folder_name(record.title_en(), mode, static_cast<int>(s));
      files.push_back(season + "/");
      if (options_.nfo) files.push_back(season + "/" + std::string(SEASON_NFO));
      if (icons && !urls.empty()) {
        files.push_back(season + "/foldericon.jpg");
        files.push_back(season + "/foldericon.ico");
        files.push_back(season + "/desktop.ini");
      }
    }
  }
  if (options_.nfo) files.emplace_back(record.is_series() ? TVSHOW_NFO : MOVIE_NFO);
  if (!main_title) files.emplace_back(COLLECTION_MARKER);
  std::error_code ec;
  const bool custom_poster =
      options_.custom_poster_path && fs::is_regular_file(*options_.custom_poster_path, ec);
  if (custom_poster) files.emplace_back(CUSTOM_POSTER_MARKER);
  // The media servers' pictures come after the poster they copy.
  const auto with_media_files = [&](std::vector<std::string> listed) {
    if (!options_.nfo) return listed;
    for (auto& file : media_artwork_files(record, mode, custom_poster || !urls.empty()))
      listed.push_back(std::move(file));
    return listed;
  };
  if (!custom_poster && urls.empty()) return with_media_files(std::move(files));
  const auto poster = common::poster_file_name(record.title_en(), 1);
  files.push_back(poster);
  const auto trailers = record.trailer_urls();
  const auto shortcut = common::trailer_shortcut_name(record.title_fa());
  // The first poster's extras bring the composite and the shortcut along.
  const bool rich = main_title && !options_.use_custom_name;
  if (rich && !custom_poster) files.push_back(common::composite_file_name(poster));
  if (icons) {
    files.emplace_back("foldericon.ico");
    files.emplace_back("desktop.ini");
  }
  if (main_title && !trailers.empty() && (options_.trailer || rich)) files.push_back(shortcut);
  return with_media_files(std::move(files));
}

}  // namespace

std::vector<PlannedTitle> plan_movies(const BatchOptions& options, const BatchState& state,
                                      BatchInteraction& interaction) {
  Planner planner(options, state, interaction);
  return planner.execute();
}

std::string plan_text(const std::vector<PlannedTitle>& plan) {
  std::string text;
  int folders = 0;
  for (const auto& title : plan) {
    const auto label = title.title_en.empty() ? (title.imdb_id.empty() ? title.link : title.imdb_id)
                                              : title.title_en + " (" + title.imdb_id + ")";
    text += (title.collection_title ? "• کالکشن: " : "• ") + label + "\n";
    if (!title.folder.empty()) {
      ++folders;
      text += "  📁 " + common::path_utf8(title.folder) + "\n";
    }
    for (const auto& existing : title.duplicate_of)
      text += "  ⚠️ تکراری؛ پوشهٔ موجود: " + common::path_utf8(existing) + "\n";
    if (title.skipped) text += "  ⛔ ساخته نمی‌شود: " + title.note + "\n";
    for (const auto& file : title.files) text += "    - " + file + "\n";
  }
  text += "\n" + std::to_string(folders) +
          " پوشه ساخته می‌شود (پیش‌نمایش؛ چیزی ساخته نشد).\n";
  return text;
}

}  // namespace vidorel::folders
