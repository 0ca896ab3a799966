#pragma once

#include "cli/command.h"

namespace vidorel::cli {

// history list | remove ID | clear | requeue ID — the title history. ID is an
// IMDb id or a row number as `list` prints it; requeue prints the IMDb title
// page to hand to `build`.
class HistoryCommand : public Command {
 public:
  std::string name() const override { return "history"; }
  std::string summary() const override { return "list, remove, clear or requeue titles of the history"; }
  int execute(const std::vector<std::string>& args, CommandIo& io) override;
};

}  // namespace vidorel::cli
