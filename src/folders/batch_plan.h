#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "folders/batch_interaction.h"
#include "folders/batch_options.h"
#include "folders/batch_state.h"

namespace vidorel::folders {

// One title folder a build would make, as a dry run sees it.
struct PlannedTitle {
  std::string link;
  std::string imdb_id;
  std::string title_en;  // empty when the lookup failed
  bool collection_title = false;
  // The folder that would be made; empty when none would be (see skipped).
  std::filesystem::path folder;
  // The folders already filed for the id (the index and the markers on disk):
  // a build would ask before making another; a collection title is skipped.
  std::vector<std::filesystem::path> duplicate_of;
  bool skipped = false;
  std::string note;  // why it is skipped or failed; empty otherwise
  // What would go in, relative to folder, in the order a build writes it.
  std::vector<std::string> files;
};

// What the build button would do with these options, without writing
// anything but the response cache and the log: no folder, no index entry,
// no history, no usage event. The state is only read (the ids already
// handled this program run); the caller's state stays as it was. The
// interaction hears the lookup's log lines; it is never asked anything.
std::vector<PlannedTitle> plan_movies(const BatchOptions& options, const BatchState& state,
                                      BatchInteraction& interaction);

// The plan as lines for the terminal and the preview window.
std::string plan_text(const std::vector<PlannedTitle>& plan);

}  // namespace vidorel::folders
