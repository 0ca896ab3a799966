#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "folders/batch_interaction.h"
#include "folders/batch_options.h"
#include "folders/batch_result.h"
#include "folders/batch_state.h"

namespace vidorel::folders {

// Title folders filled at once with look-ahead. A fill mostly waits on its
// pictures' answers: two kept a long list to a third of what the rate limit
// allows, five keep the lookups' pace, at a composite canvas (~12 MB) each.
// The run goes at most this many links ahead of what it has reported, so a
// stop finishes up to this many titles.
inline constexpr std::size_t FILLS_AT_ONCE = 5;

// The build button's run: every link becomes one or more title folders under
// the save path. Reports through the interaction, never throws. The caller
// clears its custom poster afterwards: a chosen custom poster serves one run.
BatchResult save_movies(const BatchOptions& options, BatchState& state, BatchInteraction& interaction);

// The links (trimmed) and the save path of a run, or nothing when a link row
// is empty or the save path does not exist; the interaction has then been told.
struct RunInputs {
  std::vector<std::string> links;
  std::filesystem::path save_path;
};
std::optional<RunInputs> accept_run_inputs(const BatchOptions& options, BatchInteraction& interaction);

}  // namespace vidorel::folders
