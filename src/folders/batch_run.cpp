#include "batch_run.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <system_error>

#include "atomic_file.h"
#include "collections.h"
#include "community_links.h"
#include "folder_contents.h"
#include "folder_naming.h"
#include "history_store.h"
#include "imdb_index.h"
#include "log.h"
#include "look_ahead.h"
#include "markers.h"
#include "ordered_output.h"
#include "poster_store.h"
#include "proxy_settings.h"
#include "rerender.h"
#include "settings_store.h"
#include "text.h"
#include "title_lookup.h"
#include "title_record.h"
#include "tmdb_client.h"
#include "worker_pool.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;

// A failure that ends one link; `where` says at which step it arose.
class LinkFailure : public std::runtime_error {
 public:
  LinkFailure(const std::string& message, std::string where)
      : std::runtime_error(message), where_(std::move(where)) {}
  const std::string& where() const { return where_; }

 private:
  std::string where_;
};

using metadata::TitleRecord;

struct Title {
  std::string imdb_id;
  TitleRecord record;
  bool collection_title = false;
  std::vector<metadata::MissingPart> missing;  // parts of the record that did not come
  // A folder an earlier run left unfinished, completed in place.
  std::optional<fs::path> unfinished_folder;
  // The folders filed for the id when the user was asked (or none was).
  std::vector<std::string> known_paths;
};

std::vector<std::string> paths_of(const std::vector<ImdbItem>& items) {
  std::vector<std::string> paths;
  for (const auto& item : items)
    if (item.path) paths.push_back(*item.path);
  return paths;
}

// An unfinished folder of the id in the current mode and save folder, to
// complete rather than file the title again.
std::optional<fs::path> unfinished_folder(const std::vector<ImdbItem>& items, const std::string& mode,
                                          const fs::path& save_path) {
  for (const auto& item : items) {
    if (!item.path) continue;
    const auto folder = common::utf8_path(*item.path);
    std::error_code ec;
    if (!fs::is_directory(folder, ec) || !read_incomplete_marker(folder)) continue;
    if (!fs::equivalent(folder.parent_path(), save_path, ec) || ec) continue;
    if (read_mode_from_folder(folder).value_or(mode) == mode) return folder;
  }
  return std::nullopt;
}

// A folder of exactly the name that holds nothing (a run stopped before its
// markers) is taken again rather than numbered.
bool is_empty_folder(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder, ec) && fs::is_empty(folder, ec) && !ec;
}

// A title as the run's lines name it: "Title (tt…)".
std::string title_label(const TitleRecord& record, const std::string& imdb_id) {
  const auto name = record.title_en();
  return name.empty() ? imdb_id : name + " (" + imdb_id + ")";
}

// Takes back a title folder the run has just made and could not file, so no
// unlisted half-made folder stays behind. Only what the run put there goes.
void remove_new_folder(const fs::path& folder) {
  std::error_code ec;
  for (const auto marker : {IMDB_ID_MARKER, MODE_MARKER, COLLECTION_MARKER, INCOMPLETE_MARKER})
    fs::remove(folder / std::string(marker), ec);
  fs::remove(folder, ec);
}

// The folder found on disk for the id, added to the index: one read, change
// and write of the index file.
bool list_folder_on_disk(const std::string& imdb_id, const fs::path& folder, std::string* error) {
  const auto mode = read_mode_from_folder(folder);
  return add_imdb_to_index(imdb_id, common::path_utf8(folder),
                           mode ? std::optional<std::string_view>(*mode) : std::nullopt, error);
}

// The id's index entries as dialog lines: path, "  —  (", mode name, ")".
std::string entry_lines(const std::vector<ImdbItem>& items) {
  std::string lines;
  for (size_t i = 0; i < items.size() && i < 6; ++i) {
    if (i) lines += "\n";
    lines += common::ltr_isolated(items[i].path.value_or("")) + "  —  (" +
             (items[i].mode ? get_dubsub_human(*items[i].mode) : "نامشخص") + ")";
  }
  return lines;
}

// Title folders filled at once: the one being finished while the next
// title is prepared.
constexpr std::size_t FILLS_AT_ONCE = 2;

class Run {
 public:
  Run(const BatchOptions& options, BatchState& state, BatchInteraction& user)
      : options_(options),
        state_(state),
        user_(user),
        output_(user),
        ui_(output_.here()),
        lookups_(settings::user_proxy(), options.stop, options.look_ahead) {}
  ~Run();

  BatchResult execute();

 private:
  void process_links(const std::vector<std::string>& links);
  void process_link(const std::string& link);
  void report_link_failure(OrderedOutput::Channel& out, std::size_t link_index, const std::string& link,
                           const std::string& error, const std::string& where);
  bool confirm_duplicate(const std::string& id, const std::vector<ImdbItem>& items);
  void list_unlisted_folder(const std::string& id, std::vector<ImdbItem>& items);
  std::optional<fs::path> make_title_folder(const Title& title, const std::string& name,
                                            const std::string& mode, const std::string& where);
  void record_history(const TitleRecord& record, const std::string& id);
  std::vector<Title> expand_collection(const std::string& link, const Title& main_title);
  void build_title(const Title& title, const std::string& link);
  void start_fill(const Title& title, const std::string& link, const fs::path& folder,
                  const std::string& mode);
  void fill(const Title& title, const std::string& link, std::size_t link_index, const fs::path& folder,
            const std::string& mode, OrderedOutput::Section& out);
  void report_missing_parts(const Title& title, const fs::path& folder,
                            const std::vector<metadata::MissingPart>& missing, OrderedOutput::Section& out);
  void file_folder(const fs::path& folder, const Title& title, const std::string& mode,
                   const std::string& where);
  Json load_index();
  void show_index_notice();
  void report_usage();

  const BatchOptions& options_;
  BatchState& state_;
  BatchInteraction& user_;  // only from steps taken in turn
  // Everything the user hears goes through the output, in the order of a
  // run taking one step at a time; ui_ is what the run's thread says now.
  OrderedOutput output_;
  OrderedOutput::Channel& ui_;
  LookAhead lookups_;
  std::vector<common::PoolTask<void>> fills_;
  std::size_t link_index_ = 0;  // the link under way, by row
  std::set<std::size_t> failed_links_;
  BatchResult result_;
  int maximum_ = 1;
  int progress_count_ = 0;
  bool index_notice_shown_ = false;
  std::optional<Title> last_main_title_;
};

// A run left by an exception still waits for its fills, which report to it.
Run::~Run() {
  for (auto& filling : fills_)
    if (filling.valid()) filling.wait();
}

BatchResult Run::execute() {
  const auto inputs = accept_run_inputs(options_, ui_);
  if (!inputs) return result_;
  const auto& links = inputs->links;
  result_.started = true;
  result_.links_total = static_cast<int>(links.size());
  try {
    maximum_ = std::max(1, 5 * static_cast<int>(links.size()));
    ui_.progress(0, maximum_);
    metadata::setup_cache();

    process_links(links);
    output_.finish();
    for (auto& filling : fills_) filling.get();
    fills_.clear();

    // A stopped run keeps what it made but does not call itself done.
    if (!result_.stopped && result_.folders_created > 0 && result_.titles_incomplete > 0) {
      ui_.log(
          "⚠️ پوشه‌ها ساخته شد، اما " + std::to_string(result_.titles_incomplete) +
          " عنوان ناقص است؛ اجرای دوبارهٔ همان لینک‌ها کامل‌شان می‌کند.");
    } else if (!result_.stopped && result_.folders_created > 0) {
      ui_.log("✅ عملیات موفق: پوشه فیلم‌ها ساخته شد!");
      ui_.log("عملیات با موفقیت انجام شد.");
    } else if (!result_.stopped) {
      ui_.log("❌ هیچ پوشه‌ای ساخته نشد.");
    }
    const int full = std::max({maximum_, progress_count_, 1});
    ui_.progress(std::max(progress_count_, maximum_), full);
    report_usage();
    ui_.log("🗑 پوستر کاستوم ریست شد");
    common::log_info("حافظه پاک‌سازی شد");
  } catch (const std::exception& failure) {
    output_.finish();
    const auto text = std::string("خطای کلی در عملیات ذخیره:\n") + failure.what() +
                      "\n\nجزئیات خطا:\nsave_movies > outside the link steps";
    common::log_error(text);
    ui_.error("خطای غیرمنتظره", text);
    ui_.log(text);
  }
  return result_;
}

void Run::process_links(const std::vector<std::string>& links) {
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (options_.stop.stop_requested()) {
      result_.stopped = true;
      ui_.log("⏹ اجرا به درخواست کاربر متوقف شد؛ " +
              std::to_string(links.size() - i) + " لینک پردازش نشد.");
      return;
    }
    lookups_.want_links(links, i, [this](const std::string& id) { return state_.processed(id); });
    link_index_ = i;
    const auto& link = links[i];
    try {
      process_link(link);
    } catch (const LinkFailure& failure) {
      report_link_failure(ui_, i, link, failure.what(), failure.where());
    } catch (const std::exception& failure) {
      report_link_failure(ui_, i, link, failure.what(),
                          "save_movies > link " + link + " > unexpected failure");
    }
  }
}

// A link fails once, however many of its titles fail.
void Run::report_link_failure(OrderedOutput::Channel& out, std::size_t link_index, const std::string& link,
                              const std::string& error, const std::string& where) {
  const auto text = failure_text("خطا در پردازش فیلم " + common::ltr_isolated(link) + ":", error, where);
  common::log_error(text);
  out.then([this, link_index] {
    if (failed_links_.insert(link_index).second) ++result_.links_failed;
  });
  out.error("خطا در پردازش فیلم", text);
  out.log(text);
}

void Run::process_link(const std::string& link) {
  ui_.log("در حال پردازش لینک: " + common::ltr_isolated(link));
  const auto id = extract_imdb_id_from_url(link);
  if (!id) throw LinkFailure(metadata::no_imdb_id_text(link), "save_movies > extract_imdb_id_from_url");
  if (state_.processed(*id)) {
    ui_.log("⛔ مورد تکراری رد شد (همان اجرا): " + *id);
    return;
  }
  state_.mark_processed(*id);
  ui_.log("در حال دریافت اطلاعات: " + common::ltr_isolated(link));

  auto items = get_imdb_items(load_index(), *id);
  // A marked folder on disk that the index lacks is listed first: it is a
  // filing of the title like any other.
  list_unlisted_folder(*id, items);
  const std::string mode = options_.dub ? "dub" : "sub";
  const auto unfinished =
      unfinished_folder(items, mode, common::utf8_path(common::strip_white_space(options_.save_path)));
  if (unfinished) {
    ui_.log("🔧 پوشهٔ ناتمام این عنوان کامل می‌شود: " +
            common::ltr_isolated(common::path_utf8(*unfinished)));
  } else if (!confirm_duplicate(*id, items)) {
    lookups_.drop(*id);
    return;
  }

  ui_.log("در حال اتصال به TMDB و دریافت اطلاعات فیلم...");
  auto lookup = lookups_.take(*id);
  if (!lookup.record)
    throw LinkFailure(metadata::lookup_failure_text(lookup.failure, *id),
                      "save_movies > get_movie_or_tv_info(" + *id + ") gave no title record");
  auto& record = lookup.record;
  const auto field = [&](std::string_view name) { return record->text_or(name, ""); };
  ui_.log("اطلاعات فیلم دریافت شد: " + field("title_en") + " / " + field("title_fa"));

  record_history(*record, *id);

  auto titles =
      expand_collection(link, Title{*id, *record, false, lookup.missing, unfinished, paths_of(items)});
  last_main_title_ = titles.front();
  for (const auto& title : titles) build_title(title, link);
}

bool Run::confirm_duplicate(const std::string& id, const std::vector<ImdbItem>& items) {
  if (items.empty()) return true;
  const auto lines = entry_lines(items);
  ui_.log("⛔ فیلم تکراری (IMDb): " + id + " -> " + lines);
  const auto answer =
      ui_.ask("فیلم تکراری", "این IMDb قبلاً ذخیره شده است:\n" + id + "\n\nموارد یافت‌شده:\n" +
                                 lines + "\n\nآیا مایلید پوشهٔ جدید ساخته شود؟");
  return answer == Answer::yes;
}

// A folder made outside the index (or one the index lost) is listed; the
// link goes on whether or not that write succeeds, but the user hears of it.
void Run::list_unlisted_folder(const std::string& id, std::vector<ImdbItem>& items) {
  const auto on_disk =
      find_existing_folder_by_imdb(common::utf8_path(common::strip_white_space(options_.save_path)), id);
  if (!on_disk) return;
  const auto on_disk_text = common::path_utf8(*on_disk);
  if (std::any_of(items.begin(), items.end(), [&](const auto& item) { return item.path == on_disk_text; }))
    return;
  items.push_back(ImdbItem{on_disk_text, read_mode_from_folder(*on_disk)});
  std::string error;
  const bool listed = list_folder_on_disk(id, *on_disk, &error);
  show_index_notice();
  if (listed) return;
  const auto line = "⚠️ پوشهٔ موجود " + common::ltr_isolated(on_disk_text) + " برای " + id +
                    " در فهرست IMDb ثبت نشد: " + error;
  common::log_error(line);
  ui_.log(line);
}

void Run::record_history(const TitleRecord& record, const std::string& id) {
  std::string error;
  const bool saved = save_to_history(record.text_or("title_fa", ""), record.text_or("title_en", ""), id,
                                     record.text_or("release_year", ""), &error);
  if (auto notice = take_history_reset_notice()) ui_.log(*notice);
  if (saved) return;
  const auto line = "⚠️ تاریخچه برای " + title_label(record, id) + " ذخیره نشد: " + error;
  common::log_error(line);
  ui_.log(line);
}

Json Run::load_index() {
  Json index = load_imdb_index();
  show_index_notice();
  // A damaged file reset to defaults is told once (the stores logged it).
  for (const auto& notice :
       {settings::take_reset_notice(), take_history_reset_notice(), sharing::take_community_links_notice()})
    if (notice) ui_.log(*notice);
  return index;
}

void Run::show_index_notice() {
  auto notice = take_index_notice();
  if (!notice || index_notice_shown_) return;
  index_notice_shown_ = true;
  common::log_warning(*notice);
  ui_.log(*notice);
}

std::vector<Title> Run::expand_collection(const std::string&, const Title& main_title) {
  std::vector<Title> titles{main_title};
  const TitleRecord& record = main_title.record;
  const auto collection_id = record.collection_id();
  if (!collection_id || record.media_type() != "movie") return titles;

  const std::string name = record.collection_display_name();
  ui_.log("این فیلم بخشی از کالکشن '" + name + "' است.");
  if (!options_.collection) return titles;

  ui_.log("در حال دریافت لیست فیلم‌های کالکشن '" + name + "'...");
  const auto films = metadata::get_collection_movies(*collection_id, settings::user_proxy());
  if (films.empty()) {
    ui_.log(
        "خطا در دریافت لیست فیلم‌های کالکشن یا کالکشن خالی "
        "است.");
    return titles;
  }
  ui_.log("تعداد " + std::to_string(films.size()) + " فیلم در کالکشن یافت شد.");
  std::vector<metadata::CollectionMovie> picked;
  for (const auto& film : films)
    if (film.imdb_id && !film.imdb_id->empty() && !state_.processed(*film.imdb_id)) picked.push_back(film);
  if (picked.empty()) {
    ui_.log("همه فیلم‌های کالکشن قبلاً پردازش شده‌اند.");
    return titles;
  }
  ui_.log("تعداد " + std::to_string(picked.size()) + " فیلم جدید برای پردازش در کالکشن یافت شد.");
  std::vector<std::string> film_ids;
  for (const auto& film : picked) film_ids.push_back(*film.imdb_id);
  for (std::size_t i = 0; i < picked.size(); ++i) {
    const auto& film = picked[i];
    const auto& film_id = *film.imdb_id;
    const auto label = film.title_en.empty() ? film_id : film.title_en;
    lookups_.want(
        std::vector<std::string>(film_ids.begin() + static_cast<std::ptrdiff_t>(i), film_ids.end()));
    ui_.log("در حال دریافت اطلاعات فیلم کالکشن: " + label);
    try {
      auto film_lookup = lookups_.take(film_id);
      if (!film_lookup.record) {
        const auto line = "⚠️ فیلم کالکشن " + label +
                          " ساخته نشد: " + metadata::lookup_failure_text(film_lookup.failure, film_id);
        common::log_error(line);
        ui_.log(line);
        continue;
      }
      titles.push_back(Title{film_id, *film_lookup.record, true, film_lookup.missing, std::nullopt, {}});
      state_.mark_processed(film_id);
    } catch (const std::exception& e) {
      common::log_error("خطا در دریافت اطلاعات فیلم کالکشن " + film_id + ": " + e.what());
      ui_.log("خطا در دریافت اطلاعات فیلم کالکشن: " + label);
    }
  }
  return titles;
}

void Run::build_title(const Title& title_in, const std::string& link) {
  Title title = title_in;
  const TitleRecord& record = title.record;
  const std::string mode = options_.dub ? "dub" : "sub";
  if (title.collection_title) {
    ui_.log("در حال پردازش فیلم کالکشن: " + record.title_en());
    const auto items = get_imdb_items(load_index(), title.imdb_id);
    title.unfinished_folder =
        unfinished_folder(items, mode, common::utf8_path(common::strip_white_space(options_.save_path)));
    if (!items.empty() && !title.unfinished_folder) {
      ui_.log("⛔ فیلم کالکشن تکراری (IMDb): " + title.imdb_id + " -> " + entry_lines(items));
      return;
    }
  }
  std::optional<std::string> custom;
  if (options_.use_custom_name) custom = get_custom_folder_name(options_.custom_title);
  const std::string name = custom ? *custom : get_title_folder_name(record, mode);
  const auto where = "save_movies > link " + link + " > title " + title.imdb_id;
  ui_.log("در حال ساخت پوشه: " + record.title_en());
  const auto folder = make_title_folder(title, name, mode, where);
  if (!folder) return;
  ++result_.folders_created;
  result_.folders.push_back(*folder);
  state_.last_movie_folder = *folder;

  start_fill(title, link, *folder, mode);
}

// The title's folder, made, marked and listed under one hold of the index
// lock, so two runs at once cannot both file the title; an unfinished folder
// is marked again and kept. Nothing when the user declines a filing that
// another run made meanwhile.
std::optional<fs::path> Run::make_title_folder(const Title& title, const std::string& name,
                                               const std::string& mode, const std::string& where) {
  if (title.unfinished_folder) {
    common::clean_stale_temporaries(*title.unfinished_folder);
    std::string error;
    if (!write_incomplete_marker(*title.unfinished_folder, FILL_UNDER_WAY, &error))
      throw LinkFailure("نوشتن نشانگر در پوشه " +
                            common::ltr_isolated(common::path_utf8(*title.unfinished_folder)) +
                            " ناموفق بود: " + error,
                        where + " > write_incomplete_marker");
    return title.unfinished_folder;
  }
  const fs::path save_path = common::utf8_path(common::strip_white_space(options_.save_path));
  auto known = title.known_paths;
  for (;;) {
    std::string lock_error;
    auto lock = lock_imdb_index(&lock_error);
    if (!lock) common::log_warning("قفل فهرست IMDb گرفته نشد: " + lock_error);
    const auto items = get_imdb_items(load_index(), title.imdb_id);
    const bool filed_meanwhile = std::any_of(items.begin(), items.end(), [&](const auto& item) {
      return item.path && std::find(known.begin(), known.end(), *item.path) == known.end();
    });
    if (filed_meanwhile) {
      // Never ask with the lock held: another run would wait on the answer.
      lock.reset();
      if (title.collection_title) {
        ui_.log("⛔ فیلم کالکشن تکراری (IMDb): " + title.imdb_id + " -> " + entry_lines(items));
        return std::nullopt;
      }
      if (!confirm_duplicate(title.imdb_id, items)) return std::nullopt;
      known = paths_of(items);
      continue;
    }
    fs::path folder = save_path / common::utf8_path(name);
    std::error_code ec;
    if (!is_empty_folder(folder)) {
      const auto unique = get_unique_folder_path(save_path, name);
      if (!unique.ok()) throw LinkFailure(unique.error, where + " > get_unique_folder_path");
      folder = unique.path;
      // Only a folder made here and now is this title's: one that appeared
      // since the look belongs to someone else.
      const bool made = fs::create_directory(folder, ec);
      if (ec || !made)
        throw LinkFailure("ساخت پوشه " + common::ltr_isolated(common::path_utf8(folder)) + " ناموفق بود: " +
                              (ec ? ec.message() : std::string("the name was taken meanwhile")),
                          where + " > create_directory");
    }
    file_folder(folder, title, mode, where);
    return folder;
  }
}

// With look-ahead the folder is filled on the worker pool while the run
// goes on; its reports and its share of the run's state come in turn.
void Run::start_fill(const Title& title, const std::string& link, const fs::path& folder,
                     const std::string& mode) {
  if (!options_.look_ahead) {
    const auto section = output_.branch();
    fill(title, link, link_index_, folder, mode, *section);
    section->close();
    return;
  }
  output_.wait_for_open_branches(FILLS_AT_ONCE - 1);
  std::erase_if(fills_, [](auto& filling) { return filling.ready(); });
  auto section = output_.branch();
  fills_.push_back(
      common::shared_pool().submit([this, title, link, index = link_index_, folder, mode, section] {
        fill(title, link, index, folder, mode, *section);
        section->close();
      }));
}

// Touches nothing of the run but through out's turns: another title may be
// under way on the run's thread meanwhile.
void Run::fill(const Title& title, const std::string& link, std::size_t link_index, const fs::path& folder,
               const std::string& mode, OrderedOutput::Section& out) {
  // The fact sheet goes to the run's state at this title's turn.
  BatchState title_state;
  const auto hand_over = [&] {
    if (title_state.last_movie_info)
      out.then([this, info = *title_state.last_movie_info] { state_.last_movie_info = info; });
  };
  try {
    const TitleRecord& record = title.record;
    FolderJob job{record, folder, mode, title.collection_title, title.imdb_id, std::nullopt};
    const auto filled = fill_title_folder(job, options_, title_state, out, [this, &out] {
      out.then([this] {
        ++progress_count_;
        user_.progress(progress_count_, maximum_);
      });
    });
    if ((filled.poster_jobs > 0 && filled.poster_successes == 0) || filled.write_failures > 0)
      out.then([this] { ++result_.posters_failed; });
    auto missing = title.missing;
    missing.insert(missing.end(), filled.missing.begin(), filled.missing.end());
    report_missing_parts(title, folder, missing, out);
    std::error_code custom_ec;
    const bool custom_poster =
        options_.custom_poster_path && fs::is_regular_file(*options_.custom_poster_path, custom_ec);
    std::string error;
    if (!record_filing(folder, title.collection_title, custom_poster ? filled.first_poster : std::string(),
                       &error)) {
      const auto line = "⚠️ نشانگر ساخت پوشه " +
                        common::ltr_isolated(common::path_utf8(folder)) + " نوشته نشد: " + error;
      common::log_warning(line);
      out.log(line);
    }
    hand_over();
  } catch (const LinkFailure& failure) {
    hand_over();
    report_link_failure(out, link_index, link, failure.what(), failure.where());
  } catch (const std::exception& failure) {
    hand_over();
    report_link_failure(out, link_index, link, failure.what(),
                        "save_movies > link " + link + " > unexpected failure");
  }
}

// A title filed without a part says so, counts as incomplete and stays
// marked, so the next run of its link completes the folder in place.
void Run::report_missing_parts(const Title& title, const fs::path& folder,
                               const std::vector<metadata::MissingPart>& missing,
                               OrderedOutput::Section& out) {
  std::string error;
  if (missing.empty()) {
    if (!clear_incomplete_marker(folder, &error))
      common::log_warning("نشانگر " + std::string(INCOMPLETE_MARKER) + " از " + common::path_utf8(folder) +
                          " پاک نشد: " + error);
    return;
  }
  std::string parts;
  for (const auto& part : missing) parts += part.part + "\n";
  if (!write_incomplete_marker(folder, parts, &error))
    common::log_warning("نشانگر " + std::string(INCOMPLETE_MARKER) + " در " + common::path_utf8(folder) +
                        " نوشته نشد: " + error);
  const auto line = "⚠️ " + title_label(title.record, title.imdb_id) +
                    " ناقص ذخیره شد؛ دریافت نشد: " + metadata::missing_parts_text(missing) +
                    ". اجرای دوبارهٔ همین لینک پوشه را کامل می‌کند.";
  common::log_warning(line);
  out.log(line);
  out.then([this] { ++result_.titles_incomplete; });
}

// Markers and the index entry make the folder this title's; without either a
// later run could not find it, so the link fails and the folder goes again.
void Run::file_folder(const fs::path& folder, const Title& title, const std::string& mode,
                      const std::string& where) {
  std::string error;
  // What the folder is, and that its fill is under way, go with the markers:
  // a run killed during the fill leaves a folder the next run completes.
  if (!write_folder_markers(folder, title.imdb_id, mode, &error) ||
      !record_filing(folder, title.collection_title, std::string(), &error) ||
      !write_incomplete_marker(folder, FILL_UNDER_WAY, &error)) {
    remove_new_folder(folder);
    throw LinkFailure("نوشتن فایل‌های نشانگر در پوشه " +
                          common::ltr_isolated(common::path_utf8(folder)) + " ناموفق بود: " + error,
                      where + " > write_folder_markers");
  }
  const bool indexed = add_imdb_to_index(title.imdb_id, common::path_utf8(folder), mode, &error);
  show_index_notice();
  if (!indexed) {
    remove_new_folder(folder);
    throw LinkFailure(
        "ثبت پوشه " + common::ltr_isolated(common::path_utf8(folder)) + " در فهرست IMDb ناموفق بود: " + error,
        where + " > add_imdb_to_index");
  }
}

void Run::report_usage() {
  if (!last_main_title_ || !options_.movie_saved) return;
  try {
    options_.movie_saved(last_main_title_->record.doc, last_main_title_->imdb_id);
  } catch (const std::exception& e) {
    common::log_debug(std::string("خطا در ذخیره لاگ SEO: ") + e.what());
  }
}

}  // namespace

bool BatchState::processed(const std::string& id) const {
  return std::find(processed_imdb_ids.begin(), processed_imdb_ids.end(), id) != processed_imdb_ids.end();
}

void BatchState::mark_processed(const std::string& id) {
  if (!processed(id)) processed_imdb_ids.push_back(id);
}

std::optional<RunInputs> accept_run_inputs(const BatchOptions& options, BatchInteraction& interaction) {
  RunInputs inputs;
  for (const auto& row : options.links) inputs.links.push_back(common::strip_white_space(row));
  if (inputs.links.empty() ||
      std::any_of(inputs.links.begin(), inputs.links.end(), [](const auto& l) { return l.empty(); })) {
    interaction.error("خطا", "لطفاً لینک‌های فیلم را وارد کنید.");
    return std::nullopt;
  }
  const std::string save_path = common::strip_white_space(options.save_path);
  std::error_code ec;
  if (save_path.empty() || !fs::exists(common::utf8_path(save_path), ec)) {
    interaction.error(
        "خطا",
        "لطفاً یک مسیر معتبر برای ذخیره فایل‌ها انتخاب کنید.");
    return std::nullopt;
  }
  inputs.save_path = common::utf8_path(save_path);
  return inputs;
}

BatchResult save_movies(const BatchOptions& options, BatchState& state, BatchInteraction& interaction) {
  Run run(options, state, interaction);
  return run.execute();
}

}  // namespace vidorel::folders
