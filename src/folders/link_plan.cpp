/*
 * Works out what one link of a batch run leads to: its id, the folders already filed for it,
 * further films of its collection, and the name, path and file list of a title's folder.
 * begin_link comes first and notes the id in BatchState, which collection_members consults so that
 * a film handled earlier in the run is not picked again. Choosing a folder only looks at the disk;
 * creating it is left to the caller.
 */
#include "folders/link_plan.h"

#include <algorithm>
#include <system_error>

#include "common/log.h"
#include "common/paths.h"
#include "common/text.h"
#include "folders/folder_naming.h"
#include "folders/look_ahead.h"
#include "folders/markers.h"
#include "folders/rerender.h"
#include "metadata/collections.h"
#include "metadata/title_lookup.h"
#include "metadata/tmdb_client.h"
#include "settings/proxy_settings.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;

// The directory test is needed because is_empty also accepts a regular file and is true for one of
// zero length. An error in either call counts as not empty.
bool is_empty_folder(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder, ec) && fs::is_empty(folder, ec) && !ec;
}

// An unfinished folder of the id in this mode and save folder.
std::optional<fs::path> unfinished_folder(const std::vector<ImdbItem>& items, const std::string& mode,
                                          const fs::path& save_path) {
  for (const auto& item : items) {
    if (!item.path) continue;
    const auto folder = common::utf8_path(*item.path);
    std::error_code ec;
    if (!fs::is_directory(folder, ec) || !read_incomplete_marker(folder)) continue;
    // equivalent compares the folders themselves, so another spelling of the save path still
    // matches. When either cannot be checked, the entry is skipped.
    if (!fs::equivalent(folder.parent_path(), save_path, ec) || ec) continue;
    // A folder with no known mode counts as this run's mode; one marked "sub" is passed over in a
    // "dub" run. The first match in list order wins.
    if (read_mode_from_folder(folder).value_or(mode) == mode) return folder;
  }
  return std::nullopt;
}

}  // namespace

std::string run_mode(const BatchOptions& options) { return options.dub ? "dub" : "sub"; }

fs::path run_save_path(const BatchOptions& options) {
  return common::utf8_path(common::strip_white_space(options.save_path));
}

LinkStart begin_link(const std::string& link, BatchState& run) {
  LinkStart start;
  const auto id = extract_imdb_id_from_url(link);
  if (!id) {
    start.refusal = metadata::no_imdb_id_text(link);
    return start;
  }
  start.imdb_id = *id;
  // Must be read before the id is marked, or the first link of a title would already look done.
  // The same link given twice yields false, then true.
  start.done_this_run = run.processed(*id);
  run.mark_processed(*id);
  return start;
}

Filings filings_of(const Json& index, const fs::path& save_path, const std::string& imdb_id,
                   const std::string& mode, bool look_on_disk) {
  Filings filings;
  filings.items = get_imdb_items(index, imdb_id);
  if (look_on_disk) {
    if (const auto on_disk = find_existing_folder_by_imdb(save_path, imdb_id)) {
      const auto text = common::path_utf8(*on_disk);
      // Paths are compared as text, and an entry without a path never matches. A folder found only
      // on disk joins the list before the unfinished search below, so it can be picked there too.
      if (std::none_of(filings.items.begin(), filings.items.end(),
                       [&](const auto& item) { return item.path == text; })) {
        filings.items.push_back(ImdbItem{text, read_mode_from_folder(*on_disk)});
        filings.unlisted = *on_disk;
      }
    }
  }
  filings.unfinished = unfinished_folder(filings.items, mode, save_path);
  return filings;
}

std::vector<LinkTitle> collection_members(const LinkTitle& main_title, const BatchOptions& options,
                                          BatchState& run, LookAhead& lookups, BatchInteraction& ui) {
  const auto& record = main_title.record;
  const auto collection_id = record.collection_id();
  if (!collection_id || record.media_type() != "movie") return {};
  const std::string name = record.collection_display_name();
  ui.log("این فیلم بخشی از کالکشن '" + name + "' است.");
  if (!options.collection) return {};

  ui.log("در حال دریافت لیست فیلم‌های کالکشن '" + name + "'...");
  const auto films = metadata::get_collection_movies(*collection_id, settings::user_proxy());
  if (films.empty()) {
    ui.log(
        "خطا در دریافت لیست فیلم‌های کالکشن یا کالکشن خالی "
        "است.");
    return {};
  }
  ui.log("تعداد " + std::to_string(films.size()) + " فیلم در کالکشن یافت شد.");
  std::vector<metadata::CollectionMovie> picked;
  for (const auto& film : films)
    if (film.imdb_id && !film.imdb_id->empty() && !run.processed(*film.imdb_id)) picked.push_back(film);
  if (picked.empty()) {
    ui.log("همه فیلم‌های کالکشن قبلاً پردازش شده‌اند.");
    return {};
  }
  ui.log("تعداد " + std::to_string(picked.size()) + " فیلم جدید برای پردازش در کالکشن یافت شد.");
  std::vector<std::string> film_ids;
  for (const auto& film : picked) film_ids.push_back(*film.imdb_id);
  std::vector<LinkTitle> members;
  for (std::size_t i = 0; i < picked.size(); ++i) {
    const auto& film_id = film_ids[i];
    const auto label = picked[i].title_en.empty() ? film_id : picked[i].title_en;
    // Hands over the ids still to come, starting with the one taken next: for films a, b, c the
    // second round passes b and c.
    lookups.want(std::vector<std::string>(film_ids.begin() + static_cast<std::ptrdiff_t>(i), film_ids.end()));
    ui.log("در حال دریافت اطلاعات فیلم کالکشن: " + label);
    try {
      auto lookup = lookups.take(film_id);
      if (!lookup.record) {
        log_and_tell(ui, common::LogLevel::error,
                     "⚠️ فیلم کالکشن " + label +
                         " ساخته نشد: " + metadata::lookup_failure_text(lookup.failure, film_id));
        continue;
      }
      members.push_back(LinkTitle{film_id, std::move(*lookup.record), true, std::move(lookup.missing)});
      // Marked only once its record is there, so a film whose lookup failed can still be tried
      // through a later link of the run.
      run.mark_processed(film_id);
    } catch (const std::exception& e) {
      common::log_error("خطا در دریافت اطلاعات فیلم کالکشن " + film_id + ": " + e.what());
      ui.log("خطا در دریافت اطلاعات فیلم کالکشن: " + label);
    }
  }
  return members;
}

// Entries of either mode count: a finished "sub" folder alone makes this true in a "dub" run. An
// unfinished folder of the run's own mode and save folder makes it false.
bool member_filed_already(const Filings& filings) { return !filings.items.empty() && !filings.unfinished; }

// A custom name that is blank once stripped falls back to the composed one. Otherwise each record
// gets the same name, and choose_title_folder has to keep their folders apart.
std::string title_folder_name(const metadata::TitleRecord& record, const BatchOptions& options) {
  std::optional<std::string> custom;
  if (options.use_custom_name) custom = get_custom_folder_name(options.custom_title);
  return custom ? *custom : get_title_folder_name(record, run_mode(options));
}

FolderChoice choose_title_folder(const fs::path& save_path, const std::string& name,
                                 const std::set<fs::path>& taken) {
  FolderChoice choice;
  choice.folder = save_path / common::utf8_path(name);
  if (!taken.count(choice.folder) && is_empty_folder(choice.folder)) {
    choice.reuse_empty = true;
    return choice;
  }
  const auto unique = get_unique_folder_path(save_path, name);
  if (!unique.ok()) {
    choice.error = unique.error;
    choice.folder.clear();
    return choice;
  }
  choice.folder = unique.path;
  // Skips paths in taken, which need not exist on disk yet. With "A" in use on disk, "A (2)" in
  // taken and "A (3)" on disk, n = 3 falls back to unique.path, itself in taken, so the loop runs
  // on to "A (4)".
  for (int n = 2; taken.count(choice.folder); ++n) {
    std::error_code ec;
    choice.folder = save_path / common::utf8_path(get_numbered_folder_name(name, n));
    if (fs::exists(choice.folder, ec)) choice.folder = unique.path;  // taken on disk: keep counting
  }
  return choice;
}

// The markers come first, and names from fill_files that repeat one are dropped. The poster marker
// is listed only when the chosen poster is an existing regular file.
std::vector<std::string> title_files(const FolderJob& job, const BatchOptions& options) {
  std::vector<std::string> files{std::string(IMDB_ID_MARKER), std::string(MODE_MARKER)};
  if (job.collection_title) files.emplace_back(COLLECTION_MARKER);
  for (auto& file : fill_files(job, options))
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
  std::error_code ec;
  if (options.custom_poster_path && fs::is_regular_file(*options.custom_poster_path, ec))
    files.emplace_back(CUSTOM_POSTER_MARKER);
  return files;
}

}  // namespace vidorel::folders
