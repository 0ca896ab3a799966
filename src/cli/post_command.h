#pragma once

#include "cli/command.h"

namespace vidorel::cli {

// post [--status TEXT] — the social post of the last title `build` filed.
class PostCommand : public Command {
 public:
  std::string name() const override { return "post"; }
  std::string summary() const override { return "print the social post of the last filed title"; }
  int execute(const std::vector<std::string>& args, CommandIo& io) override;
};

}  // namespace vidorel::cli
