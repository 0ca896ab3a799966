#pragma once

#include "cli/command.h"

namespace vidorel::cli {

// vidorel-cli lookup IMDB_ID [--json]: looks one title up and prints its
// record, as "field: value" lines or as JSON.
class LookupCommand : public Command {
 public:
  std::string name() const override { return "lookup"; }
  std::string summary() const override { return "look a title up on TMDB by IMDb id and print its record"; }
  int execute(const std::vector<std::string>& args, CommandIo& io) override;
};

}  // namespace vidorel::cli
