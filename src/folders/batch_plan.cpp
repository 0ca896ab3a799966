/*
 * Works out what a build would do with the given options and returns it as a list of titles, which
 * plan_text turns into readable lines. A Planner serves one call: execute accepts the inputs,
 * loads the index and walks the links in order, plan_link resolves a link with its collection
 * films, and plan_title picks a title's folder and files. They share a private run state, the
 * index and the set of folders planned so far, so a later title takes account of earlier ones.
 * Skipped and failed titles stay in the list with a note.
 */
#include "folders/batch_plan.h"

#include <set>

#include "common/log.h"
#include "common/paths.h"
#include "common/text.h"
#include "folders/batch_run.h"
#include "folders/imdb_index.h"
#include "folders/link_plan.h"
#include "folders/look_ahead.h"
#include "metadata/tmdb_client.h"
#include "settings/proxy_settings.h"
#include "store/encrypted_store.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;

// The stored index, read only: no lock file, and a damaged index is not
// moved aside (the real build does that and tells the user).
Json read_index_only() {
  // An absent index quietly counts as empty; one that can't be used is logged first, and the plan
  // then goes on as if nothing were filed.
  const auto read = store::read_encrypted_file(IMDB_INDEX_FILE);
  if (read.status == store::StoreReadStatus::ok && read.document->is_object()) return *read.document;
  if (read.status != store::StoreReadStatus::missing)
    common::log_warning("پیش\u200cنمایش: فهرست IMDb خوانده نشد: " + read.error);
  return Json::object();
}

// Holds references to the options and the interaction, so both must outlive it. execute moves
// plan_ out, so each run needs a new object.
class Planner {
 public:
  Planner(const BatchOptions& options, const BatchState& state, BatchInteraction& ui)
      : options_(options),
        run_(state),
        ui_(ui),
        lookups_(settings::user_proxy(), options.stop, options.look_ahead),
        mode_(run_mode(options)) {}

  std::vector<PlannedTitle> execute();

 private:
  void plan_link(const std::string& link);
  void plan_title(PlannedTitle planned, const LinkTitle& title, const std::optional<fs::path>& unfinished);
  std::vector<fs::path> filed_folders(const Filings& filings) const;

  const BatchOptions& options_;
  BatchState run_;  // a copy: the caller's run state is left alone
  BatchInteraction& ui_;
  LookAhead lookups_;  // the same look-ahead as the build's
  const std::string mode_;
  fs::path save_path_;
  Json index_;
  std::set<fs::path> planned_folders_;  // made by the build before it names the next
  std::vector<PlannedTitle> plan_;
};

std::vector<PlannedTitle> Planner::execute() {
  // Refused inputs give an empty plan, before the index is read or a lookup is begun.
  const auto inputs = accept_run_inputs(options_, ui_);
  if (!inputs) return {};
  const auto& links = inputs->links;
  save_path_ = inputs->save_path;
  index_ = read_index_only();
  metadata::setup_cache();
  for (std::size_t i = 0; i < links.size(); ++i) {
    const auto& link = links[i];
    // Must come before plan_link takes its record, so the look-ahead knows where the walk stands;
    // the callback lets it ask whether an id was already handled.
    lookups_.want_links(links, i, [this](const std::string& id) { return run_.processed(id); });
    try {
      plan_link(link);
    } catch (const std::exception& e) {
      // An exception costs only the rest of this link: its titles already added stay in the plan,
      // and the next link is still tried. The entry has no id, so plan_text labels it with the
      // link.
      PlannedTitle failed;
      failed.link = link;
      failed.skipped = true;
      failed.note = e.what();
      plan_.push_back(std::move(failed));
    }
  }
  // A member is not moved on return by itself; a plain return would copy the whole plan.
  return std::move(plan_);
}

std::vector<fs::path> Planner::filed_folders(const Filings& filings) const {
  std::vector<fs::path> folders;
  // Items without a path are left out, so the result can be empty although filings exist.
  for (const auto& item : filings.items)
    if (item.path) folders.push_back(common::utf8_path(*item.path));
  return folders;
}

void Planner::plan_link(const std::string& link) {
  PlannedTitle planned;
  planned.link = link;
  const auto start = begin_link(link, run_);
  if (!start.imdb_id || start.done_this_run) {
    // A repeated link keeps its id in the plan, while a refused one has none and carries the
    // refusal as its note.
    planned.imdb_id = start.imdb_id.value_or("");
    planned.skipped = true;
    planned.note = start.imdb_id ? "مورد تکراری (همان اجرا)" : start.refusal;
    plan_.push_back(std::move(planned));
    return;
  }
  const auto& id = *start.imdb_id;
  planned.imdb_id = id;
  // The unlisted folder on disk is named, not listed: a dry run writes no index.
  const auto filings = filings_of(index_, save_path_, id, mode_, true);
  planned.duplicate_of = filed_folders(filings);
  ui_.log("در حال دریافت اطلاعات: " + common::ltr_isolated(link));
  auto lookup = lookups_.take(id);
  if (!lookup.record) {
    planned.skipped = true;
    planned.note = metadata::lookup_failure_text(lookup.failure, id);
    plan_.push_back(std::move(planned));
    return;
  }
  const LinkTitle main_title{id, *lookup.record, false, lookup.missing};
  const auto members = collection_members(main_title, options_, run_, lookups_, ui_);
  // The main title goes first so that its folder is in planned_folders_ before a collection film
  // picks one. Folders already filed don't skip it, since a build would ask; they are only shown
  // through duplicate_of.
  plan_title(std::move(planned), main_title, filings.unfinished);

  for (const auto& member : members) {
    PlannedTitle planned_member;
    planned_member.link = link;
    planned_member.imdb_id = member.imdb_id;
    planned_member.collection_title = true;
    planned_member.duplicate_of = filed_folders(filings_of(index_, save_path_, member.imdb_id, mode_, true));
    // As the build decides: by the index alone.
    const auto member_filings = filings_of(index_, save_path_, member.imdb_id, mode_, false);
    // A film whose folder is known from the disk but not from the index therefore shows a
    // duplicate and is still planned.
    if (member_filed_already(member_filings)) {
      planned_member.title_en = member.record.title_en();
      planned_member.skipped = true;
      planned_member.note = "فیلم کالکشن تکراری";
      plan_.push_back(std::move(planned_member));
      continue;
    }
    plan_title(std::move(planned_member), member, member_filings.unfinished);
  }
}

void Planner::plan_title(PlannedTitle planned, const LinkTitle& title,
                         const std::optional<fs::path>& unfinished) {
  planned.title_en = title.record.title_en();
  if (unfinished) {
    planned.folder = *unfinished;  // completed in place
  } else {
    // A dry run makes no folders, so the disk can't show that an earlier title took a name; the
    // set passed along tells of it.
    const auto choice =
        choose_title_folder(save_path_, title_folder_name(title.record, options_), planned_folders_);
    planned.folder = choice.folder;
    if (!choice.error.empty()) {
      planned.skipped = true;
      planned.note = choice.error;
    }
  }
  // Without a folder there is nothing to reserve, and the file list stays empty.
  if (!planned.folder.empty()) {
    planned_folders_.insert(planned.folder);
    const FolderJob job{title.record,           planned.folder, mode_,
                        title.collection_title, title.imdb_id,  std::nullopt};
    planned.files = title_files(job, options_);
  }
  plan_.push_back(std::move(planned));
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
    // With title Heat and id tt0113277 the label is "Heat (tt0113277)"; without a title it is the
    // id alone, and without both the link.
    const auto label = title.title_en.empty() ? (title.imdb_id.empty() ? title.link : title.imdb_id)
                                              : title.title_en + " (" + title.imdb_id + ")";
    text += (title.collection_title ? "• کالکشن: " : "• ") + label + "\n";
    // Counts entries that have a folder, including unfinished ones completed in place, so three
    // entries of which one has no folder give 2 in the closing line.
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
