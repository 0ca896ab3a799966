#pragma once

#include "cli/command.h"

namespace vidorel::cli {

// download URL [--dir DIR] [--idm] — fetches a direct link into a folder (the
// current one by default), or hands it to Internet Download Manager.
class DownloadCommand : public Command {
 public:
  std::string name() const override { return "download"; }
  std::string summary() const override { return "download a direct link into a folder"; }
  int execute(const std::vector<std::string>& args, CommandIo& io) override;
};

}  // namespace vidorel::cli
