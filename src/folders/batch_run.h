#pragma once

#include "batch_interaction.h"
#include "batch_options.h"

namespace vidorel::folders {

// The build button's run: every link becomes one or more title folders under
// the save path. Reports through the interaction, never throws. The caller
// clears its custom poster afterwards: a chosen custom poster serves one run.
BatchResult save_movies(const BatchOptions& options, BatchState& state, BatchInteraction& interaction);

}  // namespace vidorel::folders
