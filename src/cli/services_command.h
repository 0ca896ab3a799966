#pragma once

#include "cli/command.h"

namespace vidorel::cli {

// `services status`: the machine identifier, the usage events waiting to be
// sent and the update notice.
class ServicesCommand : public Command {
 public:
  std::string name() const override { return "services"; }
  std::string summary() const override {
    return "status of the publisher services (identifier, usage queue, update)";
  }
  int execute(const std::vector<std::string>& args, CommandIo& io) override;
};

}  // namespace vidorel::cli
