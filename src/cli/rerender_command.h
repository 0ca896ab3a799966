#pragma once

#include "cli/command.h"

namespace vidorel::cli {

// Makes filed title folders' contents again in place, or completes the ones an
// interrupted run left half made.
class RerenderCommand : public Command {
 public:
  std::string name() const override { return "rerender"; }
  std::string summary() const override { return "rebuild posters and icons of filed title folders in place"; }
  int execute(const std::vector<std::string>& args, CommandIo& io) override;
};

}  // namespace vidorel::cli
