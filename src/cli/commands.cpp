/*
 * Creates one object of each subcommand class and hands the whole list to the caller, who owns it
 * through the unique_ptrs. The objects are made anew on each call, so no state passes from one
 * list to the next.
 */
#include "cli/build_command.h"
#include "cli/command.h"
#include "cli/config_command.h"
#include "cli/download_command.h"
#include "cli/history_command.h"
#include "cli/index_command.h"
#include "cli/lookup_command.h"
#include "cli/post_command.h"
#include "cli/render_composite_command.h"
#include "cli/rerender_command.h"
#include "cli/services_command.h"
#include "cli/update_command.h"

namespace vidorel::cli {

// Every subcommand, in the order `vidorel-cli --help` lists them.
std::vector<std::unique_ptr<Command>> all_commands() {
  // A new subcommand needs its header above and a push_back here, placed where the help should
  // show it; the order has no other meaning in this function.
  std::vector<std::unique_ptr<Command>> commands;
  commands.push_back(std::make_unique<BuildCommand>());
  commands.push_back(std::make_unique<ConfigCommand>());
  commands.push_back(std::make_unique<PostCommand>());
  commands.push_back(std::make_unique<HistoryCommand>());
  commands.push_back(std::make_unique<DownloadCommand>());
  commands.push_back(std::make_unique<RenderCompositeCommand>());
  commands.push_back(std::make_unique<RerenderCommand>());
  commands.push_back(std::make_unique<IndexCommand>());
  commands.push_back(std::make_unique<ServicesCommand>());
  commands.push_back(std::make_unique<UpdateCommand>());
  commands.push_back(std::make_unique<LookupCommand>());
  return commands;
}

}  // namespace vidorel::cli
