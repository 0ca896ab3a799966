#pragma once

#include "cli/command.h"

namespace vidorel::cli {

// Reads the encrypted IMDb index:
//   index list [--json]          every entry, one "ID<TAB>MODE<TAB>PATH" line
//   index find ID|LINK [--in DIR] the id's entries, and with --in a folder in
//                                 DIR that carries the id's marker
// Exit codes: 0 entries shown, 1 none, 2 usage, 3 the store cannot be read.
class IndexCommand : public Command {
 public:
  std::string name() const override { return "index"; }
  std::string summary() const override { return "list the IMDb index or find the folders of one id"; }
  int execute(const std::vector<std::string>& args, CommandIo& io) override;
};

}  // namespace vidorel::cli
