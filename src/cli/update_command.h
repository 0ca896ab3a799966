#pragma once

#include "cli/command.h"

namespace vidorel::cli {

// `update check` runs the check on demand (download, and installation where
// the system allows it); `update status` shows what the update notice says.
// Questions are answered by --yes / --no, else on the terminal, else "no".
class UpdateCommand : public Command {
 public:
  std::string name() const override { return "update"; }
  std::string summary() const override { return "check for a newer release on the publisher site"; }
  int execute(const std::vector<std::string>& args, CommandIo& io) override;
};

}  // namespace vidorel::cli
