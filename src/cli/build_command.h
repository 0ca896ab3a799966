#pragma once

#include "cli/command.h"

namespace vidorel::cli {

// Every link filed, but a title lacks a part of its record or pictures.
inline constexpr int EXIT_INCOMPLETE = 4;

// Files titles into folders: the desktop program's build button, headless.
class BuildCommand : public Command {
 public:
  std::string name() const override { return "build"; }
  std::string summary() const override { return "file IMDb links into title folders under a save path"; }
  int execute(const std::vector<std::string>& args, CommandIo& io) override;
};

}  // namespace vidorel::cli
