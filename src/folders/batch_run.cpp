// How a run goes, and on which thread each step runs:
//
//   save_movies                               the caller's thread ("the run's")
//     └ each link: begin_link, filings_of,    run's thread; lookups come from the
//       duplicate question, lookup            look-ahead, begun on the worker pool
//         └ collection_members                run's thread (their lookups likewise)
//         └ each title: make_title_folder     run's thread, under the index lock
//           └ TitleJob → fill                 worker pool (look-ahead on; else the
//               └ fill_title_folder           run's thread), FILLS_AT_ONCE at most;
//                   (posters: worker pool)    reports and state changes come back
//                                             through OrderedOutput in link order
//     └ finish: wait for the fills, summary, movie_saved   run's thread
//
// The dry run (batch_plan.cpp) takes the same link decisions (link_plan.h)
// and lists the files the fill's steps would write.
#include "folders/batch_run.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <system_error>

#include "common/atomic_file.h"
#include "common/log.h"
#include "common/text.h"
#include "common/worker_pool.h"
#include "folders/folder_contents.h"
#include "folders/folder_naming.h"
#include "folders/history_store.h"
#include "folders/imdb_index.h"
#include "folders/link_plan.h"
#include "folders/look_ahead.h"
#include "folders/markers.h"
#include "folders/ordered_output.h"
#include "folders/rerender.h"
#include "imaging/poster_store.h"
#include "metadata/collections.h"
#include "metadata/title_lookup.h"
#include "metadata/title_record.h"
#include "metadata/tmdb_client.h"
#include "settings/proxy_settings.h"
#include "settings/settings_store.h"
#include "sharing/community_links.h"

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

// One title on its way through the run: what it is, the link it came from,
// the filings known when the user was asked, and once made, its folder.
struct TitleJob {
  LinkTitle title;
  std::string link;
  std::size_t link_index = 0;
  std::string mode;  // "dub" or "sub"
  // A folder an earlier run left unfinished, completed in place.
  std::optional<fs::path> unfinished_folder;
  // The folders filed for the id when the user was asked (or none was).
  std::vector<std::string> known_paths;
  fs::path folder;

  std::string where() const { return "save_movies > link " + link + " > title " + title.imdb_id; }
};

std::vector<std::string> paths_of(const std::vector<ImdbItem>& items) {
  std::vector<std::string> paths;
  for (const auto& item : items)
    if (item.path) paths.push_back(*item.path);
  return paths;
}

// A title as the run's lines name it: "Title (tt…)".
std::string title_label(const TitleRecord& record, const std::string& imdb_id) {
  // A record without an English title is named by its bare id, with no brackets.
  const auto name = record.title_en();
  return name.empty() ? imdb_id : name + " (" + imdb_id + ")";
}

// The title a front end shows for the link under way.
std::string shown_title(const TitleRecord& record) {
  const auto english = common::strip_white_space(record.text_or("title_en", ""));
  return english.empty() ? common::strip_white_space(record.text_or("title_fa", "")) : english;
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
  // A folder without a readable mode is still listed, with no mode; entry_lines() then shows it as
  // unknown.
  const auto mode = read_mode_from_folder(folder);
  return add_imdb_to_index(imdb_id, common::path_utf8(folder),
                           mode ? std::optional<std::string_view>(*mode) : std::nullopt, error);
}

// The id's index entries as dialog lines: path, "  —  (", mode name, ")".
std::string entry_lines(const std::vector<ImdbItem>& items) {
  std::string lines;
  // Six entries at most, to keep the dialog short: eight items give six lines with five line
  // breaks between them, and the last two are left out.
  for (size_t i = 0; i < items.size() && i < 6; ++i) {
    if (i) lines += "\n";
    lines += common::ltr_isolated(items[i].path.value_or("")) + "  —  (" +
             (items[i].mode ? get_dubsub_human(*items[i].mode) : "نامشخص") + ")";
  }
  return lines;
}

class Run {
 public:
  Run(const BatchOptions& options, BatchState& state, BatchInteraction& user)
      : options_(options),
        state_(state),
        user_(user),
        output_(user),
        ui_(output_.here()),
        lookups_(settings::user_proxy(), options.stop, options.look_ahead),
        save_path_(run_save_path(options)),
        mode_(run_mode(options)) {}
  ~Run();

  BatchResult execute();

 private:
  void process_links(const std::vector<std::string>& links);
  void process_link(const std::string& link);
  void report_link_failure(OrderedOutput::Channel& out, std::size_t link_index, const std::string& link,
                           const std::string& error, const std::string& where);
  void tell_title(const TitleRecord& record);
  bool confirm_duplicate(const std::string& id, const std::vector<ImdbItem>& items);
  void list_unlisted_folder(const std::string& id, const fs::path& on_disk);
  std::optional<fs::path> make_title_folder(const TitleJob& job, const std::string& name);
  void record_history(const TitleRecord& record, const std::string& id);
  void build_title(TitleJob job);
  void start_fill(TitleJob job);
  void fill(const TitleJob& job, OrderedOutput::Section& out);
  void report_missing_parts(const TitleJob& job, const std::vector<metadata::MissingPart>& missing,
                            OrderedOutput::Section& out);
  void file_folder(const fs::path& folder, const TitleJob& job);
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
  const fs::path save_path_;
  const std::string mode_;
  std::vector<common::PoolTask<void>> fills_;
  std::size_t link_index_ = 0;  // the link under way, by row
  std::set<std::size_t> failed_links_;
  BatchResult result_;
  int maximum_ = 1;
  int progress_count_ = 0;
  bool index_notice_shown_ = false;
  std::optional<LinkTitle> last_main_title_;
};

// A run left by an exception still waits for its fills, which report to it.
Run::~Run() {
  // wait() and not get(): get() would rethrow a fill's exception out of a destructor. A future
  // whose result execute() has already fetched is no longer valid and is passed over.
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
    ui_.then([this, i, total = links.size(), link] { user_.link_begun(i, total, link); });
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
  // The count waits for its turn because this also runs on a fill's thread, while failed_links_
  // and result_ belong to the run. insert() reports true only for a new index: three failing
  // titles of one link add one to links_failed.
  out.then([this, link_index] {
    if (failed_links_.insert(link_index).second) ++result_.links_failed;
  });
  out.error("خطا در پردازش فیلم", text);
  out.log(text);
}

void Run::tell_title(const TitleRecord& record) {
  ui_.then([this, title = shown_title(record)] { user_.title_known(title); });
}

void Run::process_link(const std::string& link) {
  ui_.log("در حال پردازش لینک: " + common::ltr_isolated(link));
  const auto start = begin_link(link, state_);
  if (!start.imdb_id) throw LinkFailure(start.refusal, "save_movies > extract_imdb_id_from_url");
  const auto& id = *start.imdb_id;
  if (start.done_this_run) {
    ui_.log("⛔ مورد تکراری رد شد (همان اجرا): " + id);
    return;
  }
  ui_.log("در حال دریافت اطلاعات: " + common::ltr_isolated(link));

  auto filings = filings_of(load_index(), save_path_, id, mode_, true);
  // A marked folder on disk that the index lacks is listed first: it is a
  // filing of the title like any other.
  if (filings.unlisted) list_unlisted_folder(id, *filings.unlisted);
  if (filings.unfinished) {
    ui_.log("🔧 پوشهٔ ناتمام این عنوان کامل می‌شود: " +
            common::ltr_isolated(common::path_utf8(*filings.unfinished)));
  } else if (!confirm_duplicate(id, filings.items)) {
    lookups_.drop(id);
    return;
  }

  ui_.log("در حال اتصال به TMDB و دریافت اطلاعات فیلم...");
  auto lookup = lookups_.take(id);
  if (!lookup.record)
    throw LinkFailure(metadata::lookup_failure_text(lookup.failure, id),
                      "save_movies > get_movie_or_tv_info(" + id + ") gave no title record");
  const auto& record = *lookup.record;
  ui_.log("اطلاعات فیلم دریافت شد: " + record.text_or("title_en", "") + " / " +
          record.text_or("title_fa", ""));
  tell_title(record);

  record_history(record, id);

  LinkTitle main_title{id, record, false, lookup.missing};
  last_main_title_ = main_title;
  auto members = collection_members(main_title, options_, state_, lookups_, ui_);
  build_title(TitleJob{
      std::move(main_title), link, link_index_, mode_, filings.unfinished, paths_of(filings.items), {}});
  for (auto& member : members) build_title(TitleJob{std::move(member), link, link_index_, mode_, {}, {}, {}});
}

bool Run::confirm_duplicate(const std::string& id, const std::vector<ImdbItem>& items) {
  // With no entry there is nothing to ask. Otherwise only an explicit yes goes on; any other
  // answer declines the link.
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
void Run::list_unlisted_folder(const std::string& id, const fs::path& on_disk) {
  std::string error;
  const bool listed = list_folder_on_disk(id, on_disk, &error);
  show_index_notice();
  if (listed) return;
  log_and_tell(ui_, common::LogLevel::error,
               "⚠️ پوشهٔ موجود " + common::ltr_isolated(common::path_utf8(on_disk)) + " برای " +
                   id + " در فهرست IMDb ثبت نشد: " + error);
}

void Run::record_history(const TitleRecord& record, const std::string& id) {
  std::string error;
  const bool saved = save_to_history(record.text_or("title_fa", ""), record.text_or("title_en", ""), id,
                                     record.text_or("release_year", ""), &error);
  if (auto notice = take_history_reset_notice()) ui_.log(*notice);
  if (saved) return;
  log_and_tell(ui_, common::LogLevel::error,
               "⚠️ تاریخچه برای " + title_label(record, id) + " ذخیره نشد: " + error);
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
  log_and_tell(ui_, common::LogLevel::warning, *notice);
}

void Run::build_title(TitleJob job) {
  const TitleRecord& record = job.title.record;
  if (job.title.collection_title) {
    ui_.log("در حال پردازش فیلم کالکشن: " + record.title_en());
    tell_title(record);
    const auto filings = filings_of(load_index(), save_path_, job.title.imdb_id, job.mode, false);
    job.unfinished_folder = filings.unfinished;
    if (member_filed_already(filings)) {
      ui_.log("⛔ فیلم کالکشن تکراری (IMDb): " + job.title.imdb_id + " -> " + entry_lines(filings.items));
      return;
    }
  }
  const std::string name = title_folder_name(record, options_);
  ui_.log("در حال ساخت پوشه: " + record.title_en());
  const auto folder = make_title_folder(job, name);
  if (!folder) return;
  ++result_.folders_created;
  result_.folders.push_back(*folder);
  state_.last_movie_folder = *folder;
  job.folder = *folder;
  start_fill(std::move(job));
}

// The title's folder, made, marked and listed under one hold of the index
// lock, so two runs at once cannot both file the title; an unfinished folder
// is marked again and kept. Nothing when the user declines a filing that
// another run made meanwhile.
std::optional<fs::path> Run::make_title_folder(const TitleJob& job, const std::string& name) {
  const auto where = job.where();
  if (job.unfinished_folder) {
    common::clean_stale_temporaries(*job.unfinished_folder);
    std::string error;
    if (!write_incomplete_marker(*job.unfinished_folder, FILL_UNDER_WAY, &error))
      throw LinkFailure("نوشتن نشانگر در پوشه " +
                            common::ltr_isolated(common::path_utf8(*job.unfinished_folder)) +
                            " ناموفق بود: " + error,
                        where + " > write_incomplete_marker");
    return job.unfinished_folder;
  }
  auto known = job.known_paths;
  for (;;) {
    std::string lock_error;
    auto lock = lock_imdb_index(&lock_error);
    if (!lock) common::log_warning("قفل فهرست IMDb گرفته نشد: " + lock_error);
    const auto items = get_imdb_items(load_index(), job.title.imdb_id);
    const bool filed_meanwhile = std::any_of(items.begin(), items.end(), [&](const auto& item) {
      return item.path && std::find(known.begin(), known.end(), *item.path) == known.end();
    });
    if (filed_meanwhile) {
      // Never ask with the lock held: another run would wait on the answer.
      lock.reset();
      if (job.title.collection_title) {
        ui_.log("⛔ فیلم کالکشن تکراری (IMDb): " + job.title.imdb_id + " -> " + entry_lines(items));
        return std::nullopt;
      }
      if (!confirm_duplicate(job.title.imdb_id, items)) return std::nullopt;
      known = paths_of(items);
      continue;
    }
    const auto choice = choose_title_folder(save_path_, name);
    if (!choice.error.empty()) throw LinkFailure(choice.error, where + " > get_unique_folder_path");
    if (!choice.reuse_empty) {
      // Only a folder made here and now is this title's: one that appeared
      // since the look belongs to someone else.
      std::error_code ec;
      const bool made = fs::create_directory(choice.folder, ec);
      if (ec || !made)
        throw LinkFailure(
            "ساخت پوشه " + common::ltr_isolated(common::path_utf8(choice.folder)) +
                " ناموفق بود: " + (ec ? ec.message() : std::string("the name was taken meanwhile")),
            where + " > create_directory");
    }
    file_folder(choice.folder, job);
    return choice.folder;
  }
}

// With look-ahead the folder is filled on the worker pool while the run
// goes on; its reports and its share of the run's state come in turn.
void Run::start_fill(TitleJob job) {
  if (!options_.look_ahead) {
    const auto section = output_.branch();
    fill(job, *section);
    section->close();
    return;
  }
  output_.wait_for_open_branches(FILLS_AT_ONCE - 1);
  std::erase_if(fills_, [](auto& filling) { return filling.ready(); });
  auto section = output_.branch();
  fills_.push_back(common::shared_pool().submit([this, job = std::move(job), section] {
    fill(job, *section);
    section->close();
  }));
}

// Touches nothing of the run but through out's turns: another title may be
// under way on the run's thread meanwhile.
void Run::fill(const TitleJob& job, OrderedOutput::Section& out) {
  try {
    const auto& title = job.title;
    FolderJob folder_job{title.record,           job.folder,    job.mode,
                         title.collection_title, title.imdb_id, std::nullopt};
    const auto filled = fill_title_folder(folder_job, options_, out, [this, &out] {
      out.then([this] {
        ++progress_count_;
        user_.progress(progress_count_, maximum_);
      });
    });
    if ((filled.poster_jobs > 0 && filled.poster_successes == 0) || filled.write_failures > 0)
      out.then([this] { ++result_.posters_failed; });
    auto missing = title.missing;
    missing.insert(missing.end(), filled.missing.begin(), filled.missing.end());
    report_missing_parts(job, missing, out);
    std::error_code custom_ec;
    const bool custom_poster =
        options_.custom_poster_path && fs::is_regular_file(*options_.custom_poster_path, custom_ec);
    std::string error;
    if (!record_filing(job.folder, title.collection_title,
                       custom_poster ? filled.first_poster : std::string(), &error))
      log_and_tell(out, common::LogLevel::warning,
                   "⚠️ نشانگر ساخت پوشه " +
                       common::ltr_isolated(common::path_utf8(job.folder)) + " نوشته نشد: " + error);
    // The fact sheet goes to the run's state at this title's turn.
    if (filled.fact_sheet) out.then([this, info = *filled.fact_sheet] { state_.last_movie_info = info; });
  } catch (const LinkFailure& failure) {
    report_link_failure(out, job.link_index, job.link, failure.what(), failure.where());
  } catch (const std::exception& failure) {
    report_link_failure(out, job.link_index, job.link, failure.what(),
                        "save_movies > link " + job.link + " > unexpected failure");
  }
}

// A title filed without a part says so, counts as incomplete and stays
// marked, so the next run of its link completes the folder in place.
void Run::report_missing_parts(const TitleJob& job, const std::vector<metadata::MissingPart>& missing,
                               OrderedOutput::Section& out) {
  std::string error;
  if (missing.empty()) {
    if (!clear_incomplete_marker(job.folder, &error))
      common::log_warning("نشانگر " + std::string(INCOMPLETE_MARKER) + " از " +
                          common::path_utf8(job.folder) + " پاک نشد: " + error);
    return;
  }
  std::string parts;
  for (const auto& part : missing) parts += part.part + "\n";
  if (!write_incomplete_marker(job.folder, parts, &error))
    common::log_warning("نشانگر " + std::string(INCOMPLETE_MARKER) + " در " + common::path_utf8(job.folder) +
                        " نوشته نشد: " + error);
  log_and_tell(out, common::LogLevel::warning,
               "⚠️ " + title_label(job.title.record, job.title.imdb_id) +
                   " ناقص ذخیره شد؛ دریافت نشد: " + metadata::missing_parts_text(missing) +
                   ". اجرای دوبارهٔ همین لینک پوشه را کامل می‌کند.");
  out.then([this] { ++result_.titles_incomplete; });
}

// Markers and the index entry make the folder this title's; without either a
// later run could not find it, so the link fails and the folder goes again.
void Run::file_folder(const fs::path& folder, const TitleJob& job) {
  const auto where = job.where();
  std::string error;
  // What the folder is, and that its fill is under way, go with the markers:
  // a run killed during the fill leaves a folder the next run completes.
  if (!write_folder_markers(folder, job.title.imdb_id, job.mode, &error) ||
      !record_filing(folder, job.title.collection_title, std::string(), &error) ||
      !write_incomplete_marker(folder, FILL_UNDER_WAY, &error)) {
    remove_new_folder(folder);
    throw LinkFailure("نوشتن فایل‌های نشانگر در پوشه " +
                          common::ltr_isolated(common::path_utf8(folder)) + " ناموفق بود: " + error,
                      where + " > write_folder_markers");
  }
  const bool indexed = add_imdb_to_index(job.title.imdb_id, common::path_utf8(folder), job.mode, &error);
  show_index_notice();
  if (!indexed) {
    remove_new_folder(folder);
    throw LinkFailure(
        "ثبت پوشه " + common::ltr_isolated(common::path_utf8(folder)) + " در فهرست IMDb ناموفق بود: " + error,
        where + " > add_imdb_to_index");
  }
}

void Run::report_usage() {
  // Called once per run with the main title of the last link that gave a record, even if its
  // folder could not be made afterwards.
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
  // Keeps the list free of duplicates and in the order the ids were first met.
  if (!processed(id)) processed_imdb_ids.push_back(id);
}

std::optional<RunInputs> accept_run_inputs(const BatchOptions& options, BatchInteraction& interaction) {
  RunInputs inputs;
  for (const auto& row : options.links) inputs.links.push_back(common::strip_white_space(row));
  // One blank row refuses the whole run instead of being skipped: "   " is trimmed to nothing and
  // fails the test. Rows are not removed, so an index into links is also the row's number.
  if (inputs.links.empty() ||
      std::any_of(inputs.links.begin(), inputs.links.end(), [](const auto& l) { return l.empty(); })) {
    interaction.error("خطا", "لطفاً لینک‌های فیلم را وارد کنید.");
    return std::nullopt;
  }
  const std::string save_path = common::strip_white_space(options.save_path);
  std::error_code ec;
  // With an error_code, exists() does not throw; a path that cannot be examined is treated as one
  // that does not exist.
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
  // The run's destructor waits for any fill still going, so nothing uses options, state or
  // interaction after this function returns.
  Run run(options, state, interaction);
  return run.execute();
}

}  // namespace vidorel::folders
