#pragma once

#include "cli/command.h"

namespace vidorel::cli {

// Draws the composite information poster of a title record from image files:
// render-composite --record FILE.json --poster A.jpg --poster2 B.jpg --out OUT.jpg
//   [--thumbnail FILE]... [--cast NAME=FILE]... [--fetch]
// The first poster is decorated as a downloaded poster would be; --fetch takes
// the thumbnails and cast photos from the record's addresses instead.
class RenderCompositeCommand : public Command {
 public:
  std::string name() const override { return "render-composite"; }
  std::string summary() const override { return "draw a title's composite poster from image files"; }
  int execute(const std::vector<std::string>& args, CommandIo& io) override;
};

}  // namespace vidorel::cli
