#pragma once

#include "cli/command.h"

namespace vidorel::cli {

// Prints the effective installation configuration, the TMDB key masked.
class ConfigCommand : public Command {
 public:
  std::string name() const override { return "config"; }
  std::string summary() const override { return "show the installation configuration in force"; }
  int execute(const std::vector<std::string>& args, CommandIo& io) override;
};

}  // namespace vidorel::cli
