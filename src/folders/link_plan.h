#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "folders/batch_interaction.h"
#include "folders/batch_options.h"
#include "folders/batch_state.h"
#include "folders/folder_contents.h"
#include "folders/imdb_index.h"
#include "metadata/lookup_failure.h"
#include "metadata/title_record.h"

namespace vidorel::folders {

class LookAhead;

// The decisions one link takes, alike for the build and the dry run: its id,
// whether this run had it already, what is filed for it, the other films of
// its collection and each title's folder and files. The build acts on them
// (asks, writes); the dry run only lists them.

// "dub" or "sub".
std::string run_mode(const BatchOptions& options);
std::filesystem::path run_save_path(const BatchOptions& options);

// A link's id, taken for this run: nothing, with why, when the link names
// none; done_this_run when an earlier link of the run had the id.
struct LinkStart {
  std::optional<std::string> imdb_id;
  std::string refusal;
  bool done_this_run = false;
};
LinkStart begin_link(const std::string& link, BatchState& run);

// What is filed for an id: the index's entries, plus a marked folder on disk
// that the index lacks (the build lists it, the dry run only names it), and
// among them an unfinished folder of this mode to complete in place.
struct Filings {
  std::vector<ImdbItem> items;
  std::optional<std::filesystem::path> unlisted;
  std::optional<std::filesystem::path> unfinished;
};
Filings filings_of(const Json& index, const std::filesystem::path& save_path, const std::string& imdb_id,
                   const std::string& mode, bool look_on_disk);

// One title a link files: its own, or a film of its collection.
struct LinkTitle {
  std::string imdb_id;
  metadata::TitleRecord record;
  bool collection_title = false;
  std::vector<metadata::MissingPart> missing;  // parts of the record that did not come
};

// The other films of the main title's collection that this run has not had,
// looked up in order and taken for the run; failures are told and skipped.
std::vector<LinkTitle> collection_members(const LinkTitle& main_title, const BatchOptions& options,
                                          BatchState& run, LookAhead& lookups, BatchInteraction& ui);

// A collection film filed already is passed over, unless it is unfinished.
bool member_filed_already(const Filings& filings);

// The folder name of a title: the custom name, else the title's own.
std::string title_folder_name(const metadata::TitleRecord& record, const BatchOptions& options);

// Where a title folder of this name goes: the name itself when free or an
// empty folder (a run stopped before its markers), else the next free
// number; folders in taken (a dry run's earlier answers) count as made.
struct FolderChoice {
  std::filesystem::path folder;
  bool reuse_empty = false;
  std::string error;  // set when no name is free
};
FolderChoice choose_title_folder(const std::filesystem::path& save_path, const std::string& name,
                                 const std::set<std::filesystem::path>& taken = {});

// Every file the build leaves in a title folder when each step succeeds,
// relative to it, in the order it writes them: the markers, the fill's files
// and the custom poster's marker.
std::vector<std::string> title_files(const FolderJob& job, const BatchOptions& options);

}  // namespace vidorel::folders
